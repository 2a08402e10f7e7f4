#include "tester/server_tester.h"

#include "platform/node_tree.h"
#include "platform/status_line.h"
#include "prefs/preferences.h"
#include "search/search_state.h"
#include "search/status.h"

#include <QAbstractItemModelTester>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/peers.h"
#include "support/test_files.h"

using namespace std::chrono_literals;

// gtest's own container printer does not cope with QList.
void PrintTo(const QList<int> &list, std::ostream *out)
{
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", " : "") << list[i];
    *out << '}';
}

namespace {

// Accepts every connection on 127.0.0.1 (or the given loopback address) and counts them.
class OpenListener final
{
public:
    explicit OpenListener(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0)
    {
        m_server.setListenBacklogSize(1024);
        m_listening = m_server.listen(address, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++accepted;
                socket->deleteLater();
            }
        });
    }
    bool listening() const { return m_listening; }
    int port() const { return m_server.serverPort(); }
    int accepted = 0;

private:
    QTcpServer m_server;
    bool m_listening = false;
};

// A listener whose accept queue is full: the kernel drops every further SYN, so a connect to it
// neither succeeds nor fails until the listener is closed (the next SYN then meets a reset).
class SilentListener final
{
public:
    SilentListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_ready = ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), length) == 0;
    }
    ~SilentListener() { close(); }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    void close()
    {
        for (int *fd : {&m_listener, &m_filler}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
    bool m_ready = false;
};

QString server(int port, const QString &user = {})
{
    const QString login = user.isEmpty() ? QString() : user + u'@';
    return QStringLiteral("ftp://") + login + QStringLiteral("127.0.0.1:") + QString::number(port);
}

// The result tree with its two roots, the state the tester shares, and a record of the tests as
// the tree shows them: the order in which nodes went under test and how many were at once.
struct Rig
{
    explicit Rig(int maxTest, std::chrono::milliseconds answerTime = 30s)
        : tester(state, ftpList, preferences, status, TimeLimits{.serverTest = answerTime})
    {
        preferences.maxTest = maxTest;
        ftpRoot = ftpList.add(QStringLiteral("FTP"), QStringLiteral("FTP"), 0, QStringLiteral("Engine"));
        httpRoot = ftpList.add(QStringLiteral("HTTP"), QStringLiteral("HTTP"), 0, QStringLiteral("Engine"));
        QObject::connect(&ftpList, &QAbstractItemModel::dataChanged, [this](const QModelIndex &index) {
            const int node = ftpList.nodeIndex(index);
            const bool nowUnderTest = ftpList.picture(node) == u"QuestionMark";
            if (nowUnderTest == marked.contains(node))
                return;
            if (nowUnderTest) {
                marked.insert(node);
                started.append(node);
                mostAtOnce = std::max(mostAtOnce, int(marked.size()));
            } else {
                marked.remove(node);
            }
        });
    }

    int addFtp(const QString &key) { return ftpList.add(key, key, ftpRoot, QStringLiteral("Untested")); }
    int addHttp(const QString &key) { return ftpList.add(key, key, httpRoot, QStringLiteral("Working")); }
    QString picture(int node) const { return ftpList.picture(node); }
    QString panel() const { return status.text(QStringLiteral("TSockets")); }
    // Every node's picture, for failure messages.
    std::string pictures() const
    {
        QStringList all;
        for (int i = 1; i <= ftpList.count(); ++i)
            all << QStringLiteral("%1:%2").arg(i).arg(picture(i));
        return all.join(u' ').toStdString();
    }
    bool settled(std::chrono::milliseconds timeout = 10s)
    {
        return QTest::qWaitFor(
            [this] {
                for (int i = 1; i <= ftpList.count(); ++i) {
                    if (picture(i) == u"Untested" || picture(i) == u"QuestionMark")
                        return false;
                }
                return state.activeTestSockets == 0;
            },
            int(timeout.count()));
    }

    SearchState state;
    NodeTree ftpList;
    QAbstractItemModelTester modelTester{&ftpList, QAbstractItemModelTester::FailureReportingMode::Fatal};
    Preferences preferences;
    StatusLine status{statusPanelKeys()};
    ServerTester tester;
    int ftpRoot = 0;
    int httpRoot = 0;
    QList<int> started;
    QSet<int> marked;
    int mostAtOnce = 0;
};

TEST(ServerTester, MarksAnsweringServersCheckMarkAndFailingOnesDead)
{
    QTemporaryDir root;
    FtpPeer ftp(root.path());
    ASSERT_TRUE(ftp.start()) << ftp.output().toStdString();
    OpenListener open;
    OpenListener withLogin;
    SilentListener silent;
    ASSERT_TRUE(open.listening() && withLogin.listening() && silent.ready());

    Rig rig(10, 300ms);
    const int pyftpd = rig.addFtp(server(ftp.port()));
    const int plain = rig.addFtp(server(open.port()));
    const int login = rig.addFtp(QStringLiteral("ftp://user:pass@127.0.0.1:%1").arg(withLogin.port()));
    const int closed = rig.addFtp(server(freePort()));
    const int unanswered = rig.addFtp(server(silent.port()));
    const int noHost = rig.addFtp(QStringLiteral("ftp://user:pass@:2121"));
    const int web = rig.addHttp(QStringLiteral("http://127.0.0.1:1"));

    rig.tester.StartTests();
    EXPECT_EQ(rig.picture(noHost), u"Dead"); // no socket spent on it
    EXPECT_EQ(rig.state.activeTestSockets, 5);
    ASSERT_TRUE(rig.settled()) << rig.pictures();

    EXPECT_EQ(rig.picture(pyftpd), u"CheckMark");
    EXPECT_EQ(rig.picture(plain), u"CheckMark");
    EXPECT_EQ(rig.picture(login), u"CheckMark");
    EXPECT_EQ(withLogin.accepted, 1); // the port after the colon, behind user and password
    EXPECT_EQ(rig.picture(closed), u"Dead");
    EXPECT_EQ(rig.picture(unanswered), u"Dead"); // its time ran out
    EXPECT_EQ(rig.picture(web), u"Working");
    EXPECT_EQ(rig.picture(rig.ftpRoot), u"Engine");
    EXPECT_EQ(rig.picture(rig.httpRoot), u"Engine");
    EXPECT_FALSE(rig.started.contains(noHost));
    EXPECT_EQ(rig.panel(), u"Active Test Sockets: 0");
    EXPECT_EQ(rig.tester.testSlots(), (QVector<int>{0, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0}));
}

TEST(ServerTester, KeysWithoutAUsablePortAreTestedOnPort21)
{
    // Port 21 on an address of loopback's own that nothing else uses.
    const QHostAddress address(QStringLiteral("127.45.0.21"));
    OpenListener port21(address, 21);
    if (!port21.listening())
        GTEST_SKIP() << "cannot listen on 127.45.0.21:21 here";

    Rig rig(10);
    const int bare = rig.addFtp(QStringLiteral("ftp://127.45.0.21"));
    const int word = rig.addFtp(QStringLiteral("ftp://anonymous:me@127.45.0.21:ftp"));
    const int outOfRange = rig.addFtp(QStringLiteral("ftp://127.45.0.21:65536"));
    rig.tester.StartTests();
    ASSERT_TRUE(rig.settled()) << rig.pictures();
    for (int node : {bare, word, outOfRange})
        EXPECT_EQ(rig.picture(node), u"CheckMark") << node;
    EXPECT_EQ(port21.accepted, 3);
}

TEST(ServerTester, TakesServersInNodeOrderNeverMoreThanMaxTestAtOnce)
{
    OpenListener open;
    SilentListener silent;
    ASSERT_TRUE(open.listening() && silent.ready());
    const int closedPort = freePort();

    Rig rig(10, 200ms);
    QList<int> servers;
    for (int i = 0; i < 25; ++i) {
        // A mix of quick answers, refusals and silence, each key its own server.
        const int port = i % 3 == 0 ? open.port() : i % 3 == 1 ? closedPort : silent.port();
        servers.append(rig.addFtp(server(port, QStringLiteral("u%1").arg(i))));
    }

    rig.tester.StartTests();
    EXPECT_EQ(rig.started, servers.mid(0, 10));
    for (int i = 10; i < 25; ++i)
        EXPECT_EQ(rig.picture(servers[i]), u"Untested");
    EXPECT_EQ(rig.panel(), u"Active Test Sockets: 10");

    // Raising the limit in the options while tests run does not outgrow the slot table.
    rig.preferences.maxTest = 50;
    ASSERT_TRUE(rig.settled()) << rig.pictures();
    EXPECT_EQ(rig.started, servers);
    EXPECT_EQ(rig.mostAtOnce, 10);
    EXPECT_EQ(rig.tester.testSlots().size(), 11);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(rig.picture(servers[i]), i % 3 == 0 ? u"CheckMark" : u"Dead") << i;
    EXPECT_EQ(rig.panel(), u"Active Test Sockets: 0");
}

TEST(ServerTester, AFinishedSlotIsTheNextOneTaken)
{
    OpenListener open;
    SilentListener first;
    SilentListener third;
    SilentListener later;
    ASSERT_TRUE(open.listening() && first.ready() && third.ready() && later.ready());

    Rig rig(3);
    const int a = rig.addFtp(server(first.port()));
    const int b = rig.addFtp(server(open.port()));
    const int c = rig.addFtp(server(third.port()));
    const int d = rig.addFtp(server(later.port(), QStringLiteral("d")));
    const int e = rig.addFtp(server(later.port(), QStringLiteral("e")));

    rig.tester.StartTests();
    EXPECT_EQ(rig.tester.testSlots(), (QVector<int>{0, a, b, c}));
    // b answers at once; the only slot it frees is 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.picture(b) == u"CheckMark"; }, 5000));
    EXPECT_EQ(rig.tester.testSlots(), (QVector<int>{0, a, d, c}));
    // c fails once its listener is gone, while slots 1 and 2 stay busy.
    third.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.picture(c) == u"Dead"; }, 10000));
    EXPECT_EQ(rig.tester.testSlots(), (QVector<int>{0, a, d, e}));
    EXPECT_EQ(rig.panel(), u"Active Test Sockets: 3");
}

TEST(ServerTester, SwitchingTestingOffGivesBackTheServersUnderTest)
{
    OpenListener open;
    SilentListener silent;
    ASSERT_TRUE(open.listening() && silent.ready());

    Rig rig(3, 400ms);
    QSignalSpy ticks(&rig.tester, &ServerTester::testingEnabledChanged);
    const int alive = rig.addFtp(server(open.port()));
    const int dead = rig.addFtp(server(freePort()));
    const int quiet1 = rig.addFtp(server(silent.port(), QStringLiteral("1")));
    const int quiet2 = rig.addFtp(server(silent.port(), QStringLiteral("2")));
    const int quiet3 = rig.addFtp(server(silent.port(), QStringLiteral("3")));

    EXPECT_TRUE(rig.tester.ToggleTestResults(false));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.picture(alive) == u"CheckMark" && rig.picture(dead) == u"Dead" && rig.marked.size() == 3; },
        5000));

    EXPECT_FALSE(rig.tester.ToggleTestResults(false));
    EXPECT_FALSE(rig.preferences.testingEnabled);
    EXPECT_EQ(ticks.size(), 2);
    EXPECT_EQ(ticks.at(1).at(0).toBool(), false);
    EXPECT_EQ(rig.panel(), u"Active Test Sockets: 0");
    // Their time-outs are gone with their sockets: nothing changes afterwards.
    QTest::qWait(600);
    EXPECT_EQ(rig.picture(alive), u"CheckMark");
    EXPECT_EQ(rig.picture(dead), u"Dead");
    for (int node : {quiet1, quiet2, quiet3})
        EXPECT_EQ(rig.picture(node), u"Untested") << node;
    EXPECT_EQ(rig.state.activeTestSockets, 0);
    EXPECT_EQ(rig.started.size(), 5);
}

TEST(ServerTester, NothingStartsWhileASearchRunsOrWithoutSlots)
{
    OpenListener open;
    ASSERT_TRUE(open.listening());
    Rig rig(2);
    QSignalSpy ticks(&rig.tester, &ServerTester::testingEnabledChanged);
    rig.tester.haltForSearch();
    for (int i = 0; i < 4; ++i)
        rig.addFtp(server(open.port(), QStringLiteral("u%1").arg(i)));

    EXPECT_TRUE(rig.tester.ToggleTestResults(true));
    EXPECT_EQ(ticks.size(), 1);
    QTest::qWait(100);
    EXPECT_TRUE(rig.started.isEmpty());
    EXPECT_EQ(rig.panel(), u"Active Test Sockets: 0");

    rig.tester.resumeAfterSearch();
    ASSERT_TRUE(rig.settled()) << rig.pictures();
    EXPECT_EQ(open.accepted, 4);
    EXPECT_EQ(rig.mostAtOnce, 2);

    // The next search clears the tree; its servers are tested from the first node again.
    rig.tester.haltForSearch();
    rig.ftpList.clear();
    rig.ftpRoot = rig.ftpList.add(QStringLiteral("FTP"), QStringLiteral("FTP"), 0, QStringLiteral("Engine"));
    const int again = rig.addFtp(server(open.port()));
    rig.tester.resumeAfterSearch();
    ASSERT_TRUE(rig.settled()) << rig.pictures();
    EXPECT_EQ(rig.picture(again), u"CheckMark");

    // No slots, no tests.
    rig.preferences.maxTest = 0;
    rig.addFtp(server(open.port(), QStringLiteral("late")));
    rig.tester.StartTests();
    QTest::qWait(100);
    EXPECT_EQ(rig.state.activeTestSockets, 0);
    EXPECT_EQ(open.accepted, 5);
    EXPECT_EQ(rig.tester.testSlots(), QVector<int>{0});
}

TEST(ServerTester, ReTestPutsEveryServerBackAndTestsAgain)
{
    OpenListener open;
    ASSERT_TRUE(open.listening());
    Rig rig(2);
    const int alive = rig.addFtp(server(open.port()));
    const int web = rig.addHttp(QStringLiteral("http://127.0.0.1:1"));
    const int dead = rig.addFtp(server(freePort()));
    rig.tester.StartTests();
    ASSERT_TRUE(rig.settled()) << rig.pictures();
    ASSERT_EQ(open.accepted, 1);

    // While a search runs the marks go back, and the tests wait for the search's end.
    QSignalSpy ticks(&rig.tester, &ServerTester::testingEnabledChanged);
    EXPECT_TRUE(rig.tester.ReTestResults(true));
    EXPECT_EQ(ticks.size(), 1);
    EXPECT_EQ(rig.picture(alive), u"Untested");
    EXPECT_EQ(rig.picture(dead), u"Untested");
    QTest::qWait(100);
    EXPECT_EQ(rig.picture(alive), u"Untested");

    rig.started.clear();
    EXPECT_TRUE(rig.tester.ReTestResults(false));
    EXPECT_EQ(ticks.size(), 1); // it was ticked already
    EXPECT_EQ(rig.started, (QList<int>{alive, dead}));
    ASSERT_TRUE(rig.settled()) << rig.pictures();
    EXPECT_EQ(rig.picture(alive), u"CheckMark");
    EXPECT_EQ(rig.picture(dead), u"Dead");
    EXPECT_EQ(open.accepted, 2);
    EXPECT_EQ(rig.picture(web), u"Working");
    EXPECT_EQ(rig.picture(rig.ftpRoot), u"Engine");
    EXPECT_EQ(rig.picture(rig.httpRoot), u"Engine");
}

} // namespace
