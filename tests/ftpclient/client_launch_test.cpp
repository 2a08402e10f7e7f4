#include "catalogue/engine_catalogue.h"
#include "catalogue/program_folder.h"
#include "ftpclient/client_launch.h"
#include "platform/process_launcher.h"
#include "platform/status_line.h"
#include "prefs/preferences.h"

#include <QDateTime>
#include <QDir>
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
        return last = LaunchClient(link, getFile ? ::HandOff::GetFile : ::HandOff::Connect, preferences, profile, launcher, status);
    }
    std::optional<QByteArray> script() const
    {
        return QFile::exists(last.script) ? std::optional(readBytes(last.script).replace(root.path().toUtf8(), "<R>"))
                                          : std::nullopt;
    }
    QStringList scripts() const
    {
        return QDir(folder).entryList({u"script*"_s, u"Script*"_s}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    }

    QTemporaryDir root;
    QString folder;
    Profile profile;
    Preferences preferences;
    RecordingLauncher launcher;
    StatusLine status{{u"Results"_s, u"Stats"_s}};
    HandOffResult last;
};

// "<R>" stands for the temporary root and "<S>" for the script's file name.
TEST(LaunchClient, StartsTheProgramWithTheExpandedArgsAndWritesTheScript)
{
    const QString a = u"-u %u --pass=%p -p %o \"%s\" %h[ -g]"_s;
    const QByteArray t = "get \"%r%f\"\r\n[to %l]";
    const QStringList login{"-u", "anonymous", "--pass=kestrune@example.org", "-p", "2121", "<R>/home/<S>", "srv"};
    const struct { const char *name; QString args; std::optional<QByteArray> tmpl; QString folder; QByteArray link;
                   bool getFile; QStringList arguments; std::optional<QByteArray> script; } cases[] = {
        {"Get File keeps the optional parts", a, t, u"home"_s, "ftp://srv:2121/pub/mp3/a b.mp3", true, login + QStringList{"-g"},
         "get \"/pub/mp3/a b.mp3\"\r\nto <R>/downloads/\r\n\r\n"},
        {"Connect drops them; the scheme in any case", a, t, u"home"_s, "FTP://srv:2121/pub/mp3/a b.mp3", false, login,
         "get \"/pub/mp3/a b.mp3\"\r\n\r\n\r\n"},
        {"markup in the program folder's name; \"%S\" is the marker, a second \"%s\" not", u"-x \"%S\" %s%f"_s, "T %f",
         u"p%hq[r"_s, "ftp://srv/d/a.mp3", true, {"-x", "<R>/psrvqr/<S>", "a.mp3"}, "T a.mp3\r\n\r\n"},
        {"no marker, no script", u"--host=%h \"%r%f\""_s, std::nullopt, u"home"_s, "ftp://srv/pub/a b.mp3", true,
         {"--host=srv", "/pub/a b.mp3"}, std::nullopt},
        // Written all the same, so that the client cannot read an earlier hand-off's script instead.
        {"an empty script", u"-f %s"_s, "", u"home"_s, "ftp://srv/pub/", true, {"-f", "<R>/home/<S>"}, ""},
        {"the link's bytes as they are", u"%s %f"_s, "%r%f", u"home"_s, "ftp://srv/\xe9/\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3", true,
         {"<R>/home/<S>", u"été"_s, u"♪.mp3"_s}, "/\xe9/\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3\r\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandOff h(c.args, c.tmpl, c.folder);
        ASSERT_TRUE(h.launch(c.link, c.getFile));
        EXPECT_EQ(h.launcher.starts.value(0).program, h.preferences.ftpPath); // one path, blanks and all
        QStringList arguments = h.launcher.starts.value(0).arguments.replaceInStrings(h.root.path(), u"<R>"_s);
        if (!h.last.script.isEmpty())
            arguments.replaceInStrings(QFileInfo(h.last.script).fileName(), u"<S>"_s);
        EXPECT_EQ(arguments, c.arguments);
        EXPECT_EQ(h.script(), c.script);
        EXPECT_TRUE(h.status.text(u"Stats"_s).isEmpty() && h.last.reason.isEmpty());
    }
}

TEST(LaunchClient, EachHandOffHasAnOwnerOnlyScriptAndOnlyOurStaleScriptsGo)
{
    HandOff h;
    // Only the first is a stale script of ours; the rest are fresh or not what a hand-off leaves.
    const struct { const char *name; int age; QFileDevice::Permissions extra = {}; } files[] = {
        {"script-Stale1.scr", 3700}, {"script-Fresh1.scr", 3500}, {"script-other.scr", 9999}, {"Script-Stale2.scr", 9999},
        {"script-Stale3.SCR", 9999}, {"script-Mine_1.scr", 9999}, {"script.scr", 9999},
        {"script-Mine22.scr", 9999, QFileDevice::ReadOther}};
    QStringList expected;
    for (const auto &f : files) {
        QFile file(QDir(h.folder).filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-f.age), QFileDevice::FileModificationTime);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | f.extra);
        expected << f.name;
    }
    ASSERT_TRUE(h.launch("ftp://srv/a.mp3", true));
    const QString first = h.last.script;
    ASSERT_TRUE(h.launch("ftp://srv/b.mp3", true));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(h.folder).absoluteFilePath());
    EXPECT_EQ(readBytes(first) + readBytes(h.last.script), QByteArray("get a.mp3\r\n\r\nget b.mp3\r\n\r\n"));
    for (const QString &script : {first, h.last.script}) {
        EXPECT_TRUE(QFileInfo(script).fileName().contains(QRegularExpression(u"^script-\\w{6}\\.scr$"_s))) << script.toStdString();
        // Owner-only: the script may carry the link's password. (Qt's "User" bits mirror the owner's.)
        EXPECT_EQ(QFile::permissions(script) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner) << script.toStdString();
        expected << QFileInfo(script).fileName();
    }
    expected.removeFirst();
    expected.sort();
    EXPECT_EQ(h.scripts(), expected);
}

TEST(LaunchClient, FailuresAndRefusalsReportWhyAndLeaveNoScript)
{
    struct Case { QByteArray link; QString reason; std::function<void(HandOff &)> arrange = {}; bool started = false; };
    QList<Case> cases = {
        {"ftp://srv/a", u"Client2"_s, [](HandOff &h) { h.preferences.ftpClient = 2; }}, // beyond the list
        {"ftp://srv/a", u"Client One.scr"_s, [](HandOff &h) { QFile::remove(h.profile.pathOf(u"Client One.scr"_s)); }},
        {"ftp://srv/a", u"FTP_PATH"_s, [](HandOff &h) { h.preferences.ftpPath.clear(); }},
        {"ftp://srv/a", u"no/s.scr"_s, [](HandOff &h) { h.preferences.scriptPath = h.root.filePath(u"no/s.scr"_s); }},
        {"ftp://srv/a", u"cannot be started"_s, [](HandOff &h) { h.launcher.result = false; }, true},
    };
    // Bytes that could leave the quotes a template puts around each value are refused too.
    const struct { QString reason; QList<QByteArray> links; } refused[] = {
        {u"ftp://"_s, {"ftp:/127.0.0.1:2121/f", "http://srv/a", "ftp:\\\\srv/a", "ftp", "", "sftp://srv/a"}},
        {u"host"_s, {"ftp://", "ftp://s;rv/a", "ftp://s rv/a", "ftp:///a", "ftp://-ebye/a", "ftp://[::1/a", "ftp://[g::1]/a",
                     "ftp://[::1]x/a", "ftp://[::1\"]/a", "ftp://[127.0.0.1]/a", "ftp://[]/a", "ftp://s$(x)/a"}},
        {u"port"_s, {"ftp://srv:0/a", "ftp://srv:65536/a", "ftp://srv:abc/a", "ftp://srv:/a", "ftp://srv:-1/a",
                     "ftp://srv:2 1/a", "ftp://srv:99999999999/a"}},
    };
    for (const auto &group : refused) {
        for (const QByteArray &link : group.links)
            cases.append({link, group.reason});
    }
    for (const QByteArray bad : {"\"", "\\", "\n", "\r", "\x01", "\x1f", "\x7f"}) {
        for (const QByteArray link : {"ftp://u#:p@srv/d/f", "ftp://u:p#@srv/d/f", "ftp://s#/d/f", "ftp://srv/d#/f", "ftp://s/f#"})
            cases.append({QByteArray(link).replace('#', bad), link.contains("s#") ? u"host"_s : u"double quote"_s});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toPercentEncoding().toStdString());
        HandOff h;
        if (c.arrange)
            c.arrange(h);
        EXPECT_FALSE(h.launch(c.link, true));
        EXPECT_EQ(h.status.text(u"Stats"_s), kClientFailureText);
        EXPECT_TRUE(h.last.reason.contains(c.reason)) << h.last.reason.toStdString();
        EXPECT_EQ(h.launcher.starts.size(), c.started ? 1 : 0);
        EXPECT_EQ(h.scripts(), QStringList());
    }
}

TEST(LaunchClient, AcceptsHostsPortsAndLoginsAtTheirBounds)
{
    for (const char *accepted : {"ftp://srv:65535/a.mp3", "ftp://a-b_c.D9:1/x/", "ftp://AZaz09:00021/x", "ftp://[::]/a",
                                 "ftp://[FE80::AF09]/a", "ftp://10.1.2.3/a;b $(c) `d` & | !e.mp3", "ftp://srv/\x80\xff.mp3",
                                 "ftp://u s;e$r:p a;s$s@srv/a.mp3", "ftp://[::1]:2121/a.mp3", "ftp://[fe80::1:2.3.4.5]/a",
                                 "Ftp://u,1:p,2@srv/a"})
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
    bool get(const QByteArray &link) { return LaunchClient(link, ::HandOff::GetFile, h.preferences, h.profile, launcher, h.status).started; }
    bool arrives(const QByteArray &name, const QByteArray &bytes)
    {
        return QTest::qWaitFor([&] { return readBytes(h.preferences.ftpLocal + QFile::decodeName(name)) == bytes; }, 30000);
    }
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

// Each client reads a script of its own, even when started before the other has read its.
TEST_F(LftpHandOffTest, GetFilesStartedBackToBackBothArriveWhateverTheName)
{
    writeBytes(h.preferences.ftpLocal + u"/a b.mp3"_s, "stale");
    ASSERT_TRUE(get(link("a b.mp3")) && get(link(kHostileName)));
    EXPECT_TRUE(arrives("a b.mp3", "tune one") && arrives(kHostileName, "tune two"));
    EXPECT_FALSE(markerAnywhere());
}

TEST_F(LftpHandOffTest, ALoginKeepsItsCommasAndTheAtOfItsPassword)
{
    writeBytes(serverRoot.filePath(u"c.mp3"_s), "tune three");
    FtpPeer login(serverRoot.path(), u"a,b"_s, u"p,q@x:y"_s);
    ASSERT_TRUE(login.start()) << login.output().toStdString();
    ASSERT_TRUE(get("ftp://a,b:p,q@x:y@127.0.0.1:" + QByteArray::number(login.port()) + "/c.mp3"));
    EXPECT_TRUE(arrives("c.mp3", "tune three"));
}

} // namespace
