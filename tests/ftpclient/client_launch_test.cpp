#include "catalogue/engine_catalogue.h"
#include "catalogue/profile.h"
#include "catalogue/program_folder.h"
#include "ftpclient/client_launch.h"
#include "platform/status_line.h"
#include "prefs/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/test_files.h"

namespace {

const QByteArray kOldScript = "old script\r\n";

// One program folder with one client, and everything a hand-off touches.
struct HandOff
{
    explicit HandOff(const QString &subfolder = QStringLiteral("home"))
        : folder(QDir(root.path()).filePath(subfolder))
        , profile(folder)
    {
        QDir().mkpath(folder);
        preferences.ftpClient = 1;
        preferences.ftpPath = QStringLiteral("/opt/Some Client/bin/client");
        preferences.ftpLocal = QDir(root.path()).filePath(QStringLiteral("downloads"));
        preferences.scriptPath = QDir(folder).filePath(QStringLiteral("script.scr"));
        writeBytes(preferences.scriptPath, kOldScript);
    }

    void defineClient(const QString &args, const std::optional<QByteArray> &scriptTemplate)
    {
        profile.edit(kSettingsFile, [&](IniDocument &settings) {
            settings.setValue(QStringLiteral("Clients"), QStringLiteral("Count"), QStringLiteral("1"));
            settings.setValue(QStringLiteral("Clients"), QStringLiteral("Client1"), QStringLiteral("Client One"));
            settings.setValue(QStringLiteral("Client One"), QStringLiteral("Args"), args);
        });
        if (scriptTemplate)
            writeBytes(profile.pathOf(QStringLiteral("Client One.scr")), *scriptTemplate);
    }

    bool launch(const QByteArray &link, bool getFile)
    {
        return LaunchClient(link, getFile, preferences, profile, launcher, status);
    }

    QByteArray script() const { return readBytes(preferences.scriptPath); }
    bool reportedFailure() const { return status.text(QStringLiteral("Stats")) == kClientFailureText; }
    QStringList arguments() const { return launcher.starts.isEmpty() ? QStringList() : launcher.starts.last().arguments; }

    QTemporaryDir root;
    QString folder;
    Profile profile;
    Preferences preferences;
    RecordingLauncher launcher;
    StatusLine status{{QStringLiteral("Results"), QStringLiteral("Stats")}};
};

TEST(LaunchClient, StartsTheLocationPreferenceWithTheExpandedArgsAndWritesTheScript)
{
    HandOff h;
    h.defineClient(QStringLiteral("-u %u --pass=%p -p %o \"%s\" %h"), QByteArray("get \"%r%f\"\r\n[to %l]"));

    ASSERT_TRUE(h.launch("ftp://srv:2121/pub/mp3/a b.mp3", true));
    ASSERT_EQ(h.launcher.starts.size(), 1);
    EXPECT_EQ(h.launcher.starts[0].program, h.preferences.ftpPath); // one path, blanks and all
    EXPECT_EQ(h.arguments(), (QStringList{QStringLiteral("-u"), QStringLiteral("anonymous"),
                                          QStringLiteral("--pass=kestrune@example.org"), QStringLiteral("-p"),
                                          QStringLiteral("2121"), h.preferences.scriptPath, QStringLiteral("srv")}));
    EXPECT_EQ(h.script(), "get \"/pub/mp3/a b.mp3\"\r\nto " + QFile::encodeName(h.preferences.ftpLocal) + "\r\n\r\n");
    EXPECT_TRUE(h.preferences.ftpLocal.endsWith(QStringLiteral("/downloads/")));
    EXPECT_TRUE(h.status.text(QStringLiteral("Stats")).isEmpty());

    ASSERT_TRUE(h.launch("ftp://srv:2121/pub/mp3/a b.mp3", false));
    EXPECT_EQ(h.script(), QByteArray("get \"/pub/mp3/a b.mp3\"\r\n\r\n\r\n"));
    EXPECT_TRUE(h.preferences.ftpLocal.endsWith(QStringLiteral("/downloads/")));
}

TEST(LaunchClient, ScriptPathGoesInBeforeExpansionSoItsMarkupCounts)
{
    // A "%h" and an unclosed "[" in the program folder's own name.
    for (const bool getFile : {true, false}) {
        HandOff h(QStringLiteral("p%hq[r"));
        h.defineClient(QStringLiteral("-x \"%S\" %s%f"), QByteArray("T %f"));
        ASSERT_TRUE(h.launch("ftp://srv/d/a.mp3", getFile));
        const QString root = h.root.path();
        if (getFile)
            EXPECT_EQ(h.arguments(), (QStringList{QStringLiteral("-x"), root + QStringLiteral("/psrvqr/script.scr"),
                                                  QStringLiteral("a.mp3")}));
        else
            EXPECT_EQ(h.arguments(), (QStringList{QStringLiteral("-x"), root + QStringLiteral("/psrvq")}));
        EXPECT_EQ(h.script(), QByteArray("T a.mp3\r\n\r\n"));
    }
}

TEST(LaunchClient, ScriptIsLeftAloneWithoutMarkerOrWhenTheTemplateIsEmpty)
{
    HandOff withoutMarker;
    withoutMarker.defineClient(QStringLiteral("--host=%h \"%r%f\""), std::nullopt);
    EXPECT_TRUE(withoutMarker.launch("ftp://srv/pub/a b.mp3", true));
    EXPECT_EQ(withoutMarker.arguments(), (QStringList{QStringLiteral("--host=srv"), QStringLiteral("/pub/a b.mp3")}));
    EXPECT_EQ(withoutMarker.script(), kOldScript);

    HandOff emptyTemplate;
    emptyTemplate.defineClient(QStringLiteral("-f %s"), QByteArray(""));
    EXPECT_TRUE(emptyTemplate.launch("ftp://srv/pub/", true));
    EXPECT_EQ(emptyTemplate.arguments(), (QStringList{QStringLiteral("-f"), emptyTemplate.preferences.scriptPath}));
    EXPECT_EQ(emptyTemplate.script(), kOldScript);
}

TEST(LaunchClient, LinkBytesReachScriptAndArgumentsUnchanged)
{
    HandOff h;
    h.defineClient(QStringLiteral("%f %s"), QByteArray("%f"));
    ASSERT_TRUE(h.launch("ftp://srv/d/\xc3\xa9t\xc3\xa9 \xe2\x99\xaa.mp3", true));
    EXPECT_EQ(h.arguments().value(0), QStringLiteral(u"été"));
    EXPECT_EQ(h.arguments().value(1), QStringLiteral(u"♪.mp3"));

    ASSERT_TRUE(h.launch("ftp://srv/d/\xe9t\xe9.mp3", true));
    EXPECT_EQ(h.script(), QByteArray("\xe9t\xe9.mp3\r\n\r\n"));
}

TEST(LaunchClient, FailuresReportAndStartNothing)
{
    const struct
    {
        const char *what;
        std::function<void(HandOff &)> arrange;
        bool reachesLauncher; // and so has written the script
    } cases[] = {
        {"no client chosen", [](HandOff &h) { h.preferences.ftpClient = 0; }, false},
        {"client number beyond the list", [](HandOff &h) { h.preferences.ftpClient = 2; }, false},
        {"template missing", [](HandOff &h) { QFile::remove(h.profile.pathOf(QStringLiteral("Client One.scr"))); }, false},
        {"no program", [](HandOff &h) { h.preferences.ftpPath.clear(); }, false},
        {"script cannot be written",
         [](HandOff &h) { h.preferences.scriptPath = h.root.filePath(QStringLiteral("missing/script.scr")); }, false},
        {"program does not start", [](HandOff &h) { h.launcher.result = false; }, true},
    };
    for (const auto &c : cases) {
        HandOff h;
        h.defineClient(QStringLiteral("-f %s"), QByteArray("get %f"));
        c.arrange(h);
        EXPECT_FALSE(h.launch("ftp://srv/a.mp3", true)) << c.what;
        EXPECT_TRUE(h.reportedFailure()) << c.what;
        EXPECT_EQ(h.launcher.starts.size(), c.reachesLauncher ? 1 : 0) << c.what;
        if (!c.reachesLauncher && QFile::exists(h.preferences.scriptPath)) {
            EXPECT_EQ(h.script(), kOldScript) << c.what;
        }
    }
}

TEST(LaunchClient, RefusesLinksWhosePiecesCouldLeaveTheirQuotes)
{
    const QByteArray refused[] = {
        // file, path, user, password
        "ftp://srv/pub/a\"b.mp3", "ftp://srv/pub/a\\b.mp3", "ftp://srv/pub/a\nb.mp3", "ftp://srv/pub/a\rb.mp3",
        "ftp://srv/pub/a\tb.mp3", "ftp://srv/pub/a\x7f" "b.mp3", "ftp://srv/pub/a\x01" "b.mp3",
        "ftp://srv/p\"ub/a.mp3", "ftp://srv/p\nub/a.mp3", "ftp://srv/p\\ub/a.mp3",
        "ftp://b\"ob:pw@srv/a.mp3", "ftp://b\\ob@srv/a.mp3", "ftp://bob:p\"w@srv/a.mp3", "ftp://bob:p\nw@srv/a.mp3",
        // host
        "ftp://s;rv/a.mp3", "ftp://s rv/a.mp3", "ftp:///a.mp3", "ftp://-ebye/a.mp3", "ftp://[::1]:21/a.mp3",
        "ftp://s$(x)/a.mp3", "ftp://s\"rv/a.mp3",
        // port
        "ftp://srv:0/a.mp3", "ftp://srv:65536/a.mp3", "ftp://srv:abc/a.mp3", "ftp://srv:/a.mp3",
        "ftp://srv:-1/a.mp3", "ftp://srv:2 1/a.mp3", "ftp://srv:99999999999/a.mp3",
    };
    for (const QByteArray &link : refused) {
        HandOff h;
        h.defineClient(QStringLiteral("-f %s"), QByteArray("get %f"));
        QFile::remove(h.preferences.scriptPath);
        EXPECT_FALSE(h.launch(link, true)) << link.toStdString();
        EXPECT_TRUE(h.reportedFailure()) << link.toStdString();
        EXPECT_TRUE(h.launcher.starts.isEmpty()) << link.toStdString();
        EXPECT_FALSE(QFile::exists(h.preferences.scriptPath)) << link.toStdString();
    }

    for (const char *accepted : {"ftp://srv:65535/a.mp3", "ftp://a-b_c.D9:1/x/", "ftp://10.1.2.3/a;b $(c) `d` & | !e.mp3",
                                 "ftp://u s;e$r:p a;s$s@srv/a.mp3"}) {
        HandOff h;
        h.defineClient(QStringLiteral("-f %s"), QByteArray("get %f"));
        EXPECT_TRUE(h.launch(accepted, true)) << accepted;
    }
}

// lftp itself shows the rest (see the hand-off tests with a real server).
TEST(LaunchClient, ShippedLftpClientOnlyConnectsOnConnect)
{
    HandOff h;
    ASSERT_TRUE(SeedProgramFolder(h.folder));
    ASSERT_TRUE(h.launch("ftp://srv:2121/pub/a b.mp3", false));
    EXPECT_EQ(h.arguments(), (QStringList{QStringLiteral("-f"), h.preferences.scriptPath}));
    EXPECT_TRUE(h.script().contains("\r\ncd \"/pub/\"\r\n"));
    EXPECT_FALSE(h.script().contains("get "));
}

} // namespace
