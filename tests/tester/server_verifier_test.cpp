#include "tester/server_verifier.h"

#include "platform/node_tree.h"
#include "platform/socket_array.h"
#include "platform/status_line.h"
#include "prefs/preferences.h"
#include "search/results.h"
#include "search/search_state.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "support/peers.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// An FTP server on a loopback address whose answers a test scripts: the greeting, then one answer
// per command. It keeps the commands, each with the time it came.
struct FakeFtp
{
    explicit FakeFtp(const char *address = "127.0.0.1")
    {
        server.listen(QHostAddress(QString::fromLatin1(address)));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            ++connections;
            socket->write(greeting);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    const QByteArray command = socket->readLine().trimmed();
                    commands << command;
                    at << clock.elapsed();
                    socket->write(command == "QUIT" ? "221 bye\r\n" : answer(command));
                }
            });
        });
        clock.start();
    }

    QTcpServer server;
    QByteArray greeting = "220 fake\r\n";
    std::function<QByteArray(const QByteArray &)> answer = [](const QByteArray &command) {
        for (const auto &[start, reply] : {std::pair("USER", "331 password"), {"PASS", "230 in"}, {"SIZE /pub/a", "213 1234"}, {"MDTM /pub/a", "213 20240501123456"},
                                           {"SIZE", "550 no such file"}, {"MDTM", "550 no such file"}, {"", "200 ok"}})
            if (command.startsWith(start)) return QByteArray(reply) + "\r\n";
        return QByteArray();
    };
    QList<QByteArray> commands;
    QList<qint64> at;
    int connections = 0;
    QElapsedTimer clock;
};

// A result tree made by the search's own Results from links, and a verifier over it. The login is
// read from the server URL here with QUrl, apart from the hand-off's reading.
struct Rig
{
    explicit Rig(int maxTest, TimeLimits limits = {.serverTest = 5s, .verifyPause = 0ms})
        : verifier(ftpList, state, preferences, status, login, limits)
    {
        preferences.maxTest = maxTest;
        results.startSearch();
    }
    static VerifyLogin login(QByteArrayView serverURL)
    {
        const QUrl url(QString::fromLatin1(serverURL));
        return {url.host().toLatin1(), url.port(21), url.userName().isEmpty() ? "anonymous" : url.userName().toLatin1(),
                url.password().isEmpty() ? "guest@" : url.password().toLatin1()};
    }
    QString pictures() const
    {
        QStringList all;
        for (int i = 3; i <= ftpList.count(); ++i) all << pictureKey(ftpList.picture(i));
        return all.join(u' ');
    }
    // Size and date of each entry of `record`, as "size/date" words.
    QString facts(int record) const
    {
        QStringList all;
        for (int j = 1; j <= state.servers[record].entryCount(); ++j) {
            const FileFact fact = state.facts.file(record, j);
            all << (fact.missing() ? u"missing"_s : QString::number(fact.size)) + u'/' + QDateTime::fromSecsSinceEpoch(fact.modified, Qt::UTC).toString(Qt::ISODate);
        }
        return all.join(u' ');
    }
    bool finished() { return QTest::qWaitFor([this] { return !verifier.running(); }, 20000); }

    SearchState state;
    NodeTree ftpList;
    Preferences preferences;
    StatusLine status{statusPanelKeys()};
    Results results{state, ftpList, status};
    ServerVerifier verifier;
};

TEST(ServerVerifier, LogsInAsTheLinkSaysAsksEachFileAndQuits)
{
    FakeFtp ftp;
    Rig rig(2, {.serverTest = 5s, .verifyPause = 150ms});
    const QString server = u"ftp://fan:se%20cret@127.0.0.1:%1"_s.arg(ftp.server.serverPort());
    for (const char *file : {"/pub/a.mp3", "/pub/gone.mp3", "/pub/a2.mp3"}) rig.results.AddResult((server + QLatin1String(file)).toLatin1(), false);
    QSignalSpy files(&rig.verifier, &ServerVerifier::fileVerified);
    ASSERT_TRUE(rig.verifier.start());
    ASSERT_TRUE(rig.finished());
    EXPECT_EQ(ftp.commands, (QList<QByteArray>{"USER fan", "PASS se cret", "TYPE I", "SIZE /pub/a.mp3", "MDTM /pub/a.mp3", "SIZE /pub/gone.mp3",
                                               "SIZE /pub/a2.mp3", "MDTM /pub/a2.mp3", "QUIT"}));
    EXPECT_EQ(rig.facts(1), u"1234/2024-05-01T12:34:56Z missing/ 1234/2024-05-01T12:34:56Z"_s);
    EXPECT_EQ(std::pair(ftp.connections, int(files.count())), std::pair(1, 3));
    EXPECT_GE(std::min(ftp.at[5] - ftp.at[4], ftp.at[6] - ftp.at[5]), 140); // a pause between two files, none inside one
    EXPECT_EQ(rig.ftpList.toolTip(3), u"127.0.0.1\nGreeting: 220 fake\nLogin: 230 in"_s);
    EXPECT_TRUE(rig.pictures() == u"CheckMark" && rig.state.facts.outcome(1) == VerifyOutcome::Alive);
}

// Replies in pieces, preliminary and multi-line ones, and a server that knows one of the two commands.
TEST(ServerVerifier, FollowsTheServersWaysOfAnswering)
{
    FakeFtp noSize, noMdtm;
    noSize.greeting = "120 soon\r\n220-Hello\r\n22";
    QObject::connect(&noSize.server, &QTcpServer::newConnection, [&] {
        QTimer::singleShot(50, [&] { noSize.server.findChild<QTcpSocket *>()->write("0 ready\r\n"); });
    });
    const auto base = noSize.answer;
    noSize.answer = [base](const QByteArray &c) { return c.startsWith("SIZE") ? "502 what\r\n" : c.startsWith("USER") ? "230-No\r\n password\r\n230 needed\r\n" : base(c); };
    noMdtm.answer = [base](const QByteArray &c) { return c.startsWith("MDTM") ? "500 what\r\n" : base(c); };
    Rig rig(2);
    for (const char *file : {"/pub/a.mp3", "/pub/gone.mp3"}) rig.results.AddResult(u"ftp://127.0.0.1:%1%2"_s.arg(noSize.server.serverPort()).arg(QLatin1String(file)).toLatin1(), false);
    for (const char *file : {"/pub/a.mp3", "/pub/a2.mp3"}) rig.results.AddResult(u"ftp://localhost:%1%2"_s.arg(noMdtm.server.serverPort()).arg(QLatin1String(file)).toLatin1(), false);
    ASSERT_TRUE(rig.verifier.start());
    ASSERT_TRUE(rig.finished());
    EXPECT_EQ(noSize.commands, (QList<QByteArray>{"USER anonymous", "TYPE I", "SIZE /pub/a.mp3", "MDTM /pub/a.mp3", "MDTM /pub/gone.mp3", "QUIT"}));
    EXPECT_EQ(noMdtm.commands.mid(2), (QList<QByteArray>{"TYPE I", "SIZE /pub/a.mp3", "MDTM /pub/a.mp3", "SIZE /pub/a2.mp3", "QUIT"}));
    EXPECT_EQ(rig.facts(1) + u" | "_s + rig.facts(2), u"-1/2024-05-01T12:34:56Z missing/ | 1234/ 1234/"_s);
    EXPECT_EQ(rig.ftpList.toolTip(3), u"127.0.0.1\nGreeting: 220 ready\nLogin: 230 needed"_s);
}

// Outcomes other than a login: refused, closed, silent at each step, not FTP; never more than maxTest at once.
TEST(ServerVerifier, EachServerEndsWithItsOutcomeWithinTheTimeLimit)
{
    const struct { QByteArray greeting, passReply; const char *outcome, *toolTip; } cases[] = {
        {"220 fake\r\n", "530 Login incorrect\r\n", "Flag", "Greeting: 220 fake\nLogin: 530 Login incorrect"},
        {"421 Too many users\r\n", "", "Dead", "Greeting: 421 Too many users"},
        {"", "", "Dead", "Ended: no answer in 0.4 s"},
        {"220 fake\r\n", "", "Flag", "Greeting: 220 fake\nEnded: no answer in 0.4 s"},
        {"SSH-2.0-OpenSSH\r\n", "", "Dead", "Ended: the server's answer is not FTP"},
        {"close", "", "Dead", "Ended: the server closed the connection"},
    };
    std::vector<std::unique_ptr<FakeFtp>> servers;
    Rig rig(3, {.serverTest = 400ms, .verifyPause = 0ms});
    EXPECT_FALSE(rig.verifier.start() || rig.verifier.running()); // no server yet
    for (const auto &c : cases) {
        auto &ftp = servers.emplace_back(std::make_unique<FakeFtp>(QByteArray("127.0.0." + QByteArray::number(servers.size() + 1)).constData()));
        ftp->greeting = c.greeting;
        ftp->answer = [&c](const QByteArray &command) { return command.startsWith("USER") ? QByteArray("331 password\r\n") : c.passReply; };
        if (c.greeting == "close") QObject::connect(&ftp->server, &QTcpServer::newConnection, [s = &ftp->server] { s->findChild<QTcpSocket *>()->abort(); });
        rig.results.AddResult(u"ftp://%1:%2/x.mp3"_s.arg(ftp->server.serverAddress().toString()).arg(ftp->server.serverPort()).toLatin1(), false);
    }
    ASSERT_TRUE(rig.verifier.start());
    EXPECT_EQ(rig.pictures(), u"QuestionMark QuestionMark QuestionMark Untested Untested Untested"_s); // maxTest at once
    ASSERT_TRUE(rig.finished());
    EXPECT_EQ(rig.pictures() + u' ' + rig.status.text(u"TSockets"_s), u"Flag Dead Dead Flag Dead Dead Active Test Sockets: 0"_s);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.ftpList.toolTip(3 + i), u"127.0.0.%1\n"_s.arg(i + 1) + QLatin1String(cases[i].toolTip));
    EXPECT_EQ(servers[0]->commands, (QList<QByteArray>{"USER anonymous", "PASS guest@", "QUIT"})); // a refused login says goodbye too
}

// Stopped, every server under way gets back its mark, and nothing comes from it later.
TEST(ServerVerifier, StoppingGivesBackTheMarksItTook)
{
    FakeFtp ftp;
    ftp.greeting.clear();
    Rig rig(1, {.serverTest = 300ms});
    rig.results.AddResult(u"ftp://127.0.0.1:%1/a.mp3"_s.arg(ftp.server.serverPort()).toLatin1(), false);
    rig.results.AddResult(u"ftp://localhost:%1/a.mp3"_s.arg(ftp.server.serverPort()).toLatin1(), false);
    rig.ftpList.setPicture(3, Picture::CheckMark);
    QSignalSpy finished(&rig.verifier, &ServerVerifier::finished);
    ASSERT_TRUE(rig.verifier.start());
    // Events for slots without a session (none, beyond the table) change nothing.
    for (const int slot : {0, 2, -1}) emit rig.verifier.findChild<SocketArray *>()->closed(slot);
    EXPECT_EQ(rig.pictures(), u"QuestionMark Untested"_s);
    rig.verifier.stop();
    QTest::qWait(500);
    EXPECT_EQ(rig.pictures() + u' ' + rig.status.text(u"TSockets"_s), u"CheckMark Untested Active Test Sockets: 0"_s);
    ASSERT_TRUE(rig.verifier.start());
    rig.results.startSearch(); // a new search: the nodes are gone, and so is the verify
    EXPECT_FALSE(rig.verifier.running());
    EXPECT_EQ(finished.count(), 0);
}

} // namespace
