#include "catalogue/engine_catalogue.h"
#include "catalogue/program_folder.h"
#include "ftpclient/client_launch.h"
#include "platform/process_launcher.h"
#include "platform/status_line.h"
#include "prefs/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/peers.h"
#include "support/test_files.h"

namespace {

using namespace Qt::StringLiterals;

// A program folder whose client 1 has these "Args" and, unless nullopt, this script template.
struct HandOff
{
    explicit HandOff(const QString &args = u"-f %s"_s, const std::optional<QByteArray> &scriptTemplate = "get %f",
                     const QString &subfolder = u"home"_s)
        : folder(root.filePath(subfolder))
        , profile(folder)
    {
        QDir().mkpath(folder);
        preferences.ftpClient = 1;
        preferences.ftpPath = u"/opt/Some Client/bin/client"_s;
        preferences.ftpLocal = root.filePath(u"downloads"_s);
        preferences.scriptPath = QDir(folder).filePath(u"script.scr"_s);
        profile.WriteProfile(kSettingsFile, u"Clients"_s, u"Client1"_s, "Client One");
        profile.WriteProfile(kSettingsFile, u"Client One"_s, u"Args"_s, args);
        if (scriptTemplate)
            writeBytes(profile.pathOf(u"Client One.scr"_s), *scriptTemplate);
    }
    HandOffResult launch(QByteArrayView link, bool getFile)
    {
        return last = LaunchClient(link, getFile, preferences, profile, launcher, status);
    }
    QByteArray script() const { return readBytes(last.script); }
    // The hand-offs' scripts in the program folder.
    QStringList scripts() const
    {
        QStringList names = QDir(folder).entryList({u"script*"_s}, QDir::Files | QDir::CaseSensitive);
        names += QDir(folder).entryList({u"Script*"_s}, QDir::Files | QDir::CaseSensitive);
        names.sort();
        return names;
    }
    QStringList arguments() const { return launcher.starts.isEmpty() ? QStringList() : launcher.starts.last().arguments; }

    QTemporaryDir root;
    QString folder;
    Profile profile;
    Preferences preferences;
    RecordingLauncher launcher;
    StatusLine status{{u"Results"_s, u"Stats"_s}};
    HandOffResult last;
};

TEST(LaunchClient, StartsTheProgramPreferenceWithTheExpandedArgsAndWritesTheScript)
{
    HandOff h(u"-u %u --pass=%p -p %o \"%s\" %h[ -g]"_s, "get \"%r%f\"\r\n[to %l]");
    ASSERT_TRUE(h.launch("ftp://srv:2121/pub/mp3/a b.mp3", true));
    EXPECT_EQ(h.launcher.starts.value(0).program, h.preferences.ftpPath); // one path, blanks and all
    EXPECT_EQ(h.arguments(), (QStringList{"-u", "anonymous", "--pass=kestrune@example.org", "-p", "2121",
                                          h.last.script, "srv", "-g"}));
    EXPECT_EQ(h.script(), "get \"/pub/mp3/a b.mp3\"\r\nto " + QFile::encodeName(h.preferences.ftpLocal) + "\r\n\r\n");
    EXPECT_TRUE(h.status.text(u"Stats"_s).isEmpty());
    EXPECT_TRUE(h.last.reason.isEmpty());

    ASSERT_TRUE(h.launch("FTP://srv:2121/pub/mp3/a b.mp3", false)); // the scheme in any case
    EXPECT_EQ(h.arguments().last() + h.script(), u"srvget \"/pub/mp3/a b.mp3\"\r\n\r\n\r\n"_s);
    EXPECT_EQ(h.preferences.ftpLocal, h.root.filePath(u"downloads/"_s)); // one "/" added, for good
}

TEST(LaunchClient, EachHandOffHasAScriptOfItsOwnAndOldScriptsGo)
{
    HandOff h(u"-f %s"_s, "get %f");
    const auto age = [&h](const QString &name, int seconds, bool ownerOnly = true) {
        QFile file(QDir(h.folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
        file.setPermissions(ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    };
    age(u"script-Stale1.scr"_s, 3700);
    age(u"script-Fresh1.scr"_s, 3500);
    // Not what a hand-off leaves: other names, other letter case, readable by others.
    age(u"script-other.scr"_s, 9999);
    age(u"Script-Stale2.scr"_s, 9999);
    age(u"script-Stale3.SCR"_s, 9999);
    age(u"script-Mine_1.scr"_s, 9999);
    age(u"script-Mine22.scr"_s, 9999, false);
    age(u"script.scr"_s, 9999);

    ASSERT_TRUE(h.launch("ftp://srv/a.mp3", true));
    const QString first = h.last.script;
    ASSERT_TRUE(h.launch("ftp://srv/b.mp3", true));
    const QString second = h.last.script;
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(h.folder).absoluteFilePath());
    EXPECT_EQ(readBytes(first) + readBytes(second), QByteArray("get a.mp3\r\n\r\nget b.mp3\r\n\r\n"));
    for (const QString &script : {first, second}) {
        EXPECT_TRUE(QFileInfo(script).fileName().contains(QRegularExpression(u"^script-\\w{6}\\.scr$"_s))) << script.toStdString();
        // Owner-only: the script may carry the link's password. (Qt's "User" bits mirror the owner's.)
        EXPECT_EQ(QFile::permissions(script) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner) << script.toStdString();
    }
    QStringList expected{u"Script-Stale2.scr"_s, u"script-Fresh1.scr"_s, u"script-Mine22.scr"_s, u"script-Mine_1.scr"_s,
                         u"script-Stale3.SCR"_s, u"script-other.scr"_s, u"script.scr"_s, QFileInfo(first).fileName(),
                         QFileInfo(second).fileName()};
    expected.sort();
    EXPECT_EQ(h.scripts(), expected);
}

TEST(LaunchClient, ScriptPathMarkupAndLinkBytesAndNoScriptUnlessAskedFor)
{
    // A "%h" and a "[" in the program folder's own name; "%S" counts, a second "%s" not.
    HandOff h(u"-x \"%S\" %s%f"_s, "T %f", u"p%hq[r"_s);
    ASSERT_TRUE(h.launch("ftp://srv/d/a.mp3", true));
    EXPECT_EQ(h.arguments(), (QStringList{"-x", h.root.filePath(u"psrvqr/"_s) + QFileInfo(h.last.script).fileName(), "a.mp3"}));
    EXPECT_EQ(h.script(), QByteArray("T a.mp3\r\n\r\n"));

    HandOff withoutMarker(u"--host=%h \"%r%f\""_s, std::nullopt);
    EXPECT_TRUE(withoutMarker.launch("ftp://srv/pub/a b.mp3", true));
    EXPECT_EQ(withoutMarker.arguments(), (QStringList{"--host=srv", "/pub/a b.mp3"}));
    EXPECT_TRUE(withoutMarker.last.script.isEmpty() && withoutMarker.scripts().isEmpty());

    // A script that expands to nothing is still the hand-off's own: empty, not an earlier one.
    HandOff emptyTemplate(u"-f %s"_s, "");
    EXPECT_TRUE(emptyTemplate.launch("ftp://srv/pub/", true));
    EXPECT_EQ(emptyTemplate.arguments(), (QStringList{"-f", emptyTemplate.last.script}));
    EXPECT_TRUE(QFile::exists(emptyTemplate.last.script) && emptyTemplate.script().isEmpty());

    // The link's bytes reach script and arguments unchanged.
    HandOff bytes(u"%f %s"_s, "%f");
    ASSERT_TRUE(bytes.launch("ftp://srv/d/\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3", true));
    EXPECT_EQ(bytes.arguments(), (QStringList{u"été"_s, u"♪.mp3"_s, bytes.last.script}));
    ASSERT_TRUE(bytes.launch("ftp://srv/d/\xe9t\xe9.mp3", true));
    EXPECT_EQ(bytes.script(), QByteArray("\xe9t\xe9.mp3\r\n\r\n"));
}

TEST(LaunchClient, FailuresAndRefusalsReportAndStartOrLeaveNothing)
{
    struct Case { QByteArray link; std::function<void(HandOff &)> arrange; bool reachesLauncher = false; QString reason = {}; };
    QList<Case> cases = {
        {"ftp://srv/a", [](HandOff &h) { h.preferences.ftpClient = 0; }},
        {"ftp://srv/a", [](HandOff &h) { h.preferences.ftpClient = 2; }}, // beyond the list
        {"ftp://srv/a", [](HandOff &h) { QFile::remove(h.profile.pathOf(u"Client One.scr"_s)); }, false,
         u"Client One.scr"_s},
        {"ftp://srv/a", [](HandOff &h) { h.preferences.ftpPath.clear(); }},
        {"ftp://srv/a", [](HandOff &h) { h.preferences.scriptPath = h.root.filePath(u"no/s.scr"_s); }},
        {"ftp://srv/a", [](HandOff &h) { h.launcher.result = false; }, true},
    };
    // Refused: a link without the scheme, a host that is no host name or IP address, a port
    // outside 1..65535, and a byte that could leave the quotes in the user, password, host, path
    // or file.
    for (const char *refused : {"ftp:/127.0.0.1:2121/f", "http://srv/a", "ftp:\\\\srv/a", "ftp", "", "sftp://srv/a"})
        cases.append(Case{refused, {}, false, u"ftp://"_s});
    cases.append(Case{"ftp://", {}, false, u"host"_s});
    for (const char *refused : {"ftp://s;rv/a", "ftp://s rv/a", "ftp:///a", "ftp://-ebye/a", "ftp://[::1/a",
                                "ftp://[g::1]/a", "ftp://[::1]x/a", "ftp://[127.0.0.1]/a", "ftp://[]/a", "ftp://s$(x)/a",
                                "ftp://srv:0/a", "ftp://srv:65536/a", "ftp://srv:abc/a", "ftp://srv:/a", "ftp://srv:-1/a",
                                "ftp://srv:2 1/a", "ftp://srv:99999999999/a"})
        cases.append(Case{refused, {}});
    for (const QByteArray bad : {"\"", "\\", "\n", "\r", "\x01", "\x1f", "\x7f"}) {
        for (const char *link : {"ftp://u#:p@srv/d/f", "ftp://u:p#@srv/d/f", "ftp://s#/d/f", "ftp://srv/d#/f", "ftp://srv/d/f#"})
            cases.append(Case{QByteArray(link).replace('#', bad), {}});
    }
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].link.toStdString());
        HandOff h;
        if (cases[i].arrange)
            cases[i].arrange(h);
        EXPECT_FALSE(h.launch(cases[i].link, true));
        EXPECT_EQ(h.status.text(u"Stats"_s), kClientFailureText);
        EXPECT_TRUE(h.last.reason.contains(cases[i].reason) && !h.last.reason.isEmpty()) << h.last.reason.toStdString();
        EXPECT_EQ(h.launcher.starts.size(), cases[i].reachesLauncher ? 1 : 0);
        EXPECT_EQ(h.scripts(), QStringList());
    }
    for (const char *accepted : {"ftp://srv:65535/a.mp3", "ftp://a-b_c.D9:1/x/", "ftp://AZaz09:00021/x", "ftp://[::]/a",
                                 "ftp://[FE80::AF09]/a", "ftp://10.1.2.3/a;b $(c) `d` & | !e.mp3",
                                 "ftp://u s;e$r:p a;s$s@srv/a.mp3", "ftp://srv/\x80\xff.mp3", "ftp://[::1]:2121/a.mp3",
                                 "ftp://[fe80::1:2.3.4.5]/a", "Ftp://u,1:p,2@srv/a"})
        EXPECT_TRUE(HandOff().launch(accepted, true)) << accepted;
}

// The shipped clients, handing off to a real lftp against a real FTP server on loopback.
class LftpHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeBytes(serverRoot.filePath(u"a b.mp3"_s), "tune one");
        writeBytes(serverRoot.filePath(QFile::decodeName(kHostileName)), "tune two");
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        QFile::remove(h.profile.pathOf(kSettingsFile));
        ASSERT_TRUE(SeedProgramFolder(h.folder));
        h.preferences.ftpPath = u"/usr/bin/lftp"_s;
        QDir().mkpath(h.preferences.ftpLocal);
        QDir().mkpath(work);
        QDir::setCurrent(work); // where a shell started by a client would run
    }
    void TearDown() override { QDir::setCurrent(previousDirectory); }

    QByteArray link(const QByteArray &file) const { return "ftp://127.0.0.1:" + QByteArray::number(server.port()) + "/" + file; }
    // Starts the client for real and waits until it is gone or a zombie (it is no child of ours).
    bool getFile(const QByteArray &file)
    {
        return LaunchClient(link(file), true, h.preferences, h.profile, launcher, h.status) && QTest::qWaitFor([this] {
            const QByteArray stat = readBytes(u"/proc/%1/stat"_s.arg(launcher.lastProcessId()));
            return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
        }, 30000);
    }
    QByteArray downloaded(const QByteArray &name) const { return readBytes(h.preferences.ftpLocal + QFile::decodeName(name)); }
    bool markerAnywhere() const { return QFile::exists(work + u"/marker"_s) || QFile::exists(h.folder + u"/marker"_s); }

    // A shell running any of these would create "marker" in its working directory.
    inline static const QByteArray kHostileName = "x;y $(touch marker) `touch marker` & | !touch marker #'~*?{a,b}<>%%h.mp3";
    QTemporaryDir serverRoot;
    FtpPeer server{serverRoot.path()};
    HandOff h;
    const QString work = h.root.filePath(u"work"_s);
    const QString previousDirectory = QDir::currentPath();
    ProcessLauncher launcher;
};

// Connect only changes directory; shell metacharacters in a file name stay part of the name.
TEST_F(LftpHandOffTest, ConnectOnlyChangesDirectoryAndGetFileDownloadsWhateverTheName)
{
    ASSERT_TRUE(h.launch(link("a b.mp3"), false));
    EXPECT_TRUE(h.script().contains("\r\ncd \"/\"\r\n") && !h.script().contains("get ")) << h.script().toStdString();

    // No terminal here: run what the terminal would run, its "-e" command, with our own input.
    h.preferences.ftpClient = 2;
    ASSERT_TRUE(h.launch(link("a b.mp3"), false));
    const QStringList command = h.arguments();
    ASSERT_EQ(command.value(0), u"-e"_s);
    QProcess lftp;
    lftp.start(command.value(1), command.mid(2));
    lftp.write("ls\nbye\n");
    lftp.closeWriteChannel();
    ASSERT_TRUE(lftp.waitForFinished(30000));
    EXPECT_TRUE(lftp.readAllStandardOutput().contains(" a b.mp3\n"));
    EXPECT_TRUE(downloaded("a b.mp3").isEmpty());

    // Get File: into the local folder, over an old copy, whatever the name.
    h.preferences.ftpClient = 1;
    ASSERT_TRUE(getFile("a b.mp3"));
    EXPECT_EQ(downloaded("a b.mp3"), QByteArray("tune one"));
    writeBytes(h.preferences.ftpLocal + u"a b.mp3"_s, "stale");
    ASSERT_TRUE(getFile("a b.mp3"));
    EXPECT_EQ(downloaded("a b.mp3"), QByteArray("tune one"));
    ASSERT_TRUE(getFile(kHostileName));
    EXPECT_EQ(downloaded(kHostileName), QByteArray("tune two"));
    EXPECT_FALSE(markerAnywhere());

    // Command-line values reach the program as single arguments.
    h.profile.WriteProfile(kSettingsFile, u"Clients"_s, u"Client1"_s, "touch");
    // Not "\"%f\"" alone: the profile reader takes a pair of enclosing quotes off a value.
    h.profile.WriteProfile(kSettingsFile, u"touch"_s, u"Args"_s, "-- \"%f\"");
    h.preferences.ftpPath = u"/usr/bin/touch"_s;
    const QByteArray name = "\xc3\xa9t\xc3\xa9 $(touch marker); `touch marker` & | !touch marker";
    ASSERT_TRUE(getFile(name));
    EXPECT_TRUE(QFile::exists(work + u'/' + QString::fromUtf8(name)));
    EXPECT_FALSE(markerAnywhere());
}

// Two clients started before either has read its script each get their own file; a login keeps
// its commas and an "@" of its password.
TEST_F(LftpHandOffTest, GetFilesInQuickSuccessionAllArriveAndLoginsReachTheServerWhole)
{
    ASSERT_TRUE(LaunchClient(link("a b.mp3"), true, h.preferences, h.profile, launcher, h.status));
    ASSERT_TRUE(LaunchClient(link(kHostileName), true, h.preferences, h.profile, launcher, h.status));
    EXPECT_TRUE(QTest::qWaitFor([&] { return downloaded("a b.mp3") == "tune one" && downloaded(kHostileName) == "tune two"; },
                                30000));

    QTemporaryDir privateRoot;
    writeBytes(privateRoot.filePath(u"c.mp3"_s), "tune three");
    FtpPeer login(privateRoot.path(), u"a,b"_s, u"p,q@x:y"_s);
    ASSERT_TRUE(login.start()) << login.output().toStdString();
    const QByteArray link = "ftp://a,b:p,q@x:y@127.0.0.1:" + QByteArray::number(login.port()) + "/c.mp3";
    ASSERT_TRUE(LaunchClient(link, true, h.preferences, h.profile, launcher, h.status));
    EXPECT_TRUE(QTest::qWaitFor([&] { return downloaded("c.mp3") == "tune three"; }, 30000));
}

} // namespace
