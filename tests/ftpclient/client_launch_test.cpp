#include "catalogue/engine_catalogue.h"
#include "ftpclient/client_launch.h"
#include "platform/status_line.h"
#include "prefs/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/test_files.h"

namespace {

using namespace Qt::StringLiterals;

// A program folder whose client 1 has these "Args" and, unless nullopt, this script template.
struct HandOff
{
    explicit HandOff(const QString &args = u"-f %s"_s, const std::optional<QByteArray> &scriptTemplate = "get %f",
                     const QString &subfolder = u"home"_s)
        : folder(root.filePath(subfolder)), profile(folder)
    {
        QDir().mkpath(folder);
        preferences.ftpClient = 1;
        preferences.ftpPath = u"/opt/Some Client/bin/client"_s;
        preferences.ftpLocal = root.filePath(u"downloads"_s);
        preferences.scriptPath = QDir(folder).filePath(u"script.scr"_s);
        profile.WriteProfile(kSettingsFile, u"Clients"_s, u"Client1"_s, "Client One");
        profile.WriteProfile(kSettingsFile, u"Client One"_s, u"Args"_s, args);
        if (scriptTemplate) writeBytes(profile.pathOf(u"Client One.scr"_s), *scriptTemplate);
    }
    HandOffResult launch(QByteArrayView link, bool get = true) { return last = LaunchClient(link, get ? ::HandOff::GetFile : ::HandOff::Connect, preferences, profile, launcher, status); }

    QTemporaryDir root;
    QString folder;
    Profile profile;
    Preferences preferences;
    RecordingLauncher launcher;
    StatusLine status{{u"Results"_s, u"Stats"_s}};
    HandOffResult last;
};

// "<R>" stands for the temporary root and "<S>" for the script's file name.
TEST(LaunchClient, StartsTheClientWithTheExpandedArgsAndScript)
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
         {"<R>/home/<S>", u"été"_s, u"♪.mp3"_s}, "/\xe9/\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3\r\n\r\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandOff h(c.args, c.tmpl, c.folder);
        ASSERT_TRUE(h.launch(c.link, c.getFile));
        EXPECT_EQ(h.launcher.starts.value(0).program, h.preferences.ftpPath); // one path, blanks and all
        QStringList arguments = h.launcher.starts.value(0).arguments.replaceInStrings(h.root.path(), u"<R>"_s);
        if (!h.last.script.isEmpty()) arguments.replaceInStrings(QFileInfo(h.last.script).fileName(), u"<S>"_s);
        EXPECT_EQ(arguments, c.arguments);
        EXPECT_EQ(QFile::exists(h.last.script) ? std::optional(readBytes(h.last.script).replace(h.root.path().toUtf8(), "<R>")) : std::nullopt,
                  c.script);
        EXPECT_TRUE(h.status.text(u"Stats"_s).isEmpty() && h.last.reason.isEmpty());
        // Owner-only, as it may carry the link's password. (Qt's "User" bits mirror the owner's.)
        EXPECT_TRUE(!c.script || (QFile::permissions(h.last.script) & 0x7077) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

// Only an owner-only file named like our scripts ("script-", six letters or digits, ".scr") older than their lifetime is deleted.
TEST(LaunchClient, AHandOffDeletesOnlyOurStaleScripts)
{
    const struct { const char *name; int age; bool deleted; QFileDevice::Permissions extra = {}; } files[] = {
        {"script-Stale1.scr", 3700, true}, {"script-Fresh1.scr", 3500, false}, {"script-other.scr", 9999, false},
        {"Script-Stale2.scr", 9999, false}, {"script-Stale3.SCR", 9999, false}, {"script-Mine_1.scr", 9999, false},
        {"script.scr", 9999, false}, {"script-Mine22.scr", 9999, false, QFileDevice::ReadOther}};
    HandOff h;
    for (const auto &f : files) {
        QFile file(QDir(h.folder).filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-f.age), QFileDevice::FileModificationTime);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | f.extra);
    }
    ASSERT_TRUE(h.launch("ftp://srv/a.mp3"));
    for (const auto &f : files) EXPECT_NE(QFile::exists(QDir(h.folder).filePath(f.name)), f.deleted) << f.name;
}

// Rows with a reason are refused, saying why and leaving no script; the others start the client.
TEST(LaunchClient, RefusesOnlyWhatCannotBeHandedOff)
{
    struct Case { QByteArray link; QString reason; std::function<void(HandOff &)> arrange = {}; bool started = false; };
    QList<Case> cases = {
        {"ftp://srv/a", u"Client2"_s, [](HandOff &h) { h.preferences.ftpClient = 2; }}, // beyond the list
        {"ftp://srv/a", u"Client One.scr"_s, [](HandOff &h) { QFile::remove(h.profile.pathOf(u"Client One.scr"_s)); }},
        {"ftp://srv/a", u"\"../x\" cannot name"_s, [](HandOff &h) {
             h.profile.WriteProfile(kSettingsFile, u"Clients"_s, u"Client1"_s, "../x") && h.profile.WriteProfile(kSettingsFile, u"../x"_s, u"Args"_s, "%s"); }},
        {"ftp://srv/a", u"FTP_PATH"_s, [](HandOff &h) { h.preferences.ftpPath.clear(); }},
        {"ftp://srv/a", u"no/s.scr"_s, [](HandOff &h) { h.preferences.scriptPath = h.root.filePath(u"no/s.scr"_s); }},
        {"ftp://srv/a", u"cannot be started"_s, [](HandOff &h) { h.launcher.result = false; }, true}};
    // Bytes that could leave the quotes a template puts around each value are refused too.
    const struct { QString reason; QList<QByteArray> links; } refused[] = {
        {{}, {"ftp://srv:65535/a.mp3", "ftp://a-b_c.D9:1/x/", "ftp://AZaz09:00021/x", "ftp://[::]/a", "ftp://[FE80::AF09]/a",
              "ftp://10.1.2.3/a;b $(c) `d` & | !e.mp3", "ftp://srv/\x80\xff.mp3", "ftp://u s;e$r:p a;s$s@srv/a.mp3",
              "ftp://[::1]:2121/a.mp3", "ftp://[fe80::1:2.3.4.5]/a", "Ftp://u,1:p,2@srv/a"}},
        {u"ftp://"_s, {"ftp:/127.0.0.1:2121/f", "http://srv/a", "ftp:\\\\srv/a", "ftp", "", "sftp://srv/a"}},
        {u"host"_s, {"ftp://", "ftp://s;rv/a", "ftp://s rv/a", "ftp:///a", "ftp://-ebye/a", "ftp://[::1/a", "ftp://[g::1]/a",
                     "ftp://[::1]x/a", "ftp://[::1\"]/a", "ftp://[127.0.0.1]/a", "ftp://[]/a", "ftp://s$(x)/a"}},
        {u"port"_s, {"ftp://srv:0/a", "ftp://srv:65536/a", "ftp://srv:abc/a", "ftp://srv:/a", "ftp://srv:-1/a",
                     "ftp://srv:2 1/a", "ftp://srv:99999999999/a"}}};
    for (const auto &group : refused)
        for (const QByteArray &link : group.links) cases.append({link, group.reason, {}, group.reason.isEmpty()});
    for (const QByteArray bad : {"\"", "\\", "\n", "\r", "\x01", "\x1f", "\x7f"})
        for (const QByteArray link : {"ftp://u#:p@srv/d/f", "ftp://u:p#@srv/d/f", "ftp://s#/d/f", "ftp://srv/d#/f", "ftp://s/f#"})
            cases.append({QByteArray(link).replace('#', bad), link.contains("s#") ? u"host"_s : u"double quote"_s});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toPercentEncoding().toStdString());
        HandOff h;
        if (c.arrange) c.arrange(h);
        EXPECT_EQ(bool(h.launch(c.link)), c.reason.isEmpty());
        EXPECT_EQ(h.launcher.starts.size(), c.started ? 1 : 0);
        if (c.reason.isEmpty()) continue;
        EXPECT_EQ(h.status.text(u"Stats"_s), kClientFailureText);
        EXPECT_TRUE(h.last.reason.contains(c.reason)) << h.last.reason.toStdString();
        EXPECT_EQ(QDir(h.folder).entryList({u"script*"_s}, QDir::Files), QStringList());
    }
}

} // namespace
