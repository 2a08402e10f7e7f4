// `kestrune search|get|connect` from the outside, with real nginx, tinyproxy, pyftpdlib and lftp.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "e2e/cli_fixture.h"

namespace {

using namespace Qt::StringLiterals;

TEST_F(CliTest, SearchPrintsEveryEntryInTheOrderFound)
{
    setEngines({"one", "two", "THREE"});
    setPreference(u"max_search"_s, u"1"_s); // one page at a time: a fixed order
    const Outcome run = kestrune(u"search madonna"_s);
    EXPECT_EQ(run.out, QByteArray("FTP\talpha.example\tftp://alpha.example\t/pub/madonna/\tlike.mp3\n"
                                  "FTP\talpha.example\tftp://alpha.example\t/b/\tmadonna two.mp3\n"
                                  "FTP\tBeta.example\tFTP://Beta.example\t/\xc3\xa9t\xc3\xa9/\tmadonna.mp3\n"
                                  "HTTP\tweb.example\thttp://web.example\t/files/\tmadonna-live.ogg\n"
                                  "FTP\tgamma.example\tftp://gamma.example\t/x/\tmadonna.mp3\n"));
    EXPECT_EQ(run.err, QByteArray("kestrune: 5 results from 2 of 2 engines\n"));
    EXPECT_EQ(run.status, 0);
}

// The one run through a real proxy (nginx logs after answering): only the engine named is asked,
// active or not, the catalogue is left as it was, and "link" is each link as found, byte for byte.
TEST_F(CliTest, JsonThroughARealProxyGivesEachLinkAsFound)
{
    TinyproxyPeer proxy;
    ASSERT_TRUE(proxy.start()) << proxy.output().toStdString();
    setEngines({"ONE", "two"});
    const QByteArray catalogue = readBytes(catalogueFile());
    const Outcome run = kestrune(u"search --json --engine ONE --proxy 127.0.0.1:%1 madonna"_s.arg(proxy.port()));
    QByteArrayList fields;
    for (const QByteArray &line : run.out.trimmed().split('\n')) {
        for (const char *name : {"root", "host", "server", "path", "file", "link"})
            fields << QJsonDocument::fromJson(line).object().value(QLatin1String(name)).toString().toLatin1();
    }
    EXPECT_EQ(fields.join('|'), QByteArray("FTP|alpha.example|ftp://alpha.example|/pub/madonna/|like.mp3|ftp://alpha.example/pub/madonna/like.mp3|"
                                           "FTP|alpha.example|ftp://alpha.example|/b/|madonna two.mp3|ftp://user:pw@alpha.example:2121/b/madonna two.mp3|"
                                           "FTP|Beta.example|FTP://Beta.example|/\xc3\xa9t\xc3\xa9/|madonna.mp3|FTP://Beta.example/\xc3\xa9t\xc3\xa9/madonna.mp3|"
                                           "HTTP|web.example|http://web.example|/files/|madonna-live.ogg|http://web.example/files/madonna-live.ogg"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return nginx.accessLog().contains("tinyproxy"); }, 10000)) << nginx.accessLog().toStdString();
    EXPECT_EQ(readBytes(catalogueFile()), catalogue);
}

// The search waits for the tests: every FTP server is marked before the program ends.
TEST_F(CliTest, TestMarksEachFtpServerAliveOrDeadBeforeItEnds)
{
    QTemporaryDir ftpRoot;
    FtpPeer ftp(ftpRoot.path());
    ASSERT_TRUE(ftp.start()) << ftp.output().toStdString();
    writeBytes(pages.filePath(u"one"_s), u"<a href=\"ftp://127.0.0.1:%1/a.mp3\"></a><a href=\"ftp://localhost:%2/b.mp3\"></a>"_s.arg(ftp.port()).arg(freePort()).toLatin1());
    setEngines({"one"});
    const Outcome run = kestrune(u"search --test --max-test 1 x"_s); // a limit of 1: each test waits for the one before
    EXPECT_TRUE(run.out.endsWith("#test\t127.0.0.1\talive\n#test\tlocalhost\tdead\n")) << run.out.toStdString() << run.err.toStdString();
}

TEST_F(CliTest, AFailedWriteExitsWithOneAndSaysWhy)
{
    setEngines({"one"});
    const Outcome run = kestrune(u"search madonna > /dev/full"_s);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("kestrune: the results could not be written: ")) << run.err.toStdString();
}

// The search ends when the reader leaves, not when the silent engine's time is up (a minute).
TEST_F(CliTest, AReaderThatLeavesStopsTheSearch)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    setEngines({"one", "silent"}, {{"silent", silent.serverPort()}});
    const Outcome run = kestrune(u"search madonna | head -1"_s, 30000);
    EXPECT_EQ(run.out.count('\n'), 1);
    EXPECT_TRUE(run.status == 0 && run.err.contains("(stopped: output closed)")) << run.err.toStdString();
}

// Ctrl-C once the search is asking the silent engine.
TEST_F(CliTest, CtrlCStopsTheSearch)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    setEngines({"silent"}, {{"silent", silent.serverPort()}});
    QProcess run;
    run.start(QStringLiteral(KESTRUNE_BINARY), {u"--home"_s, home.path(), u"search"_s, u"x"_s});
    ASSERT_TRUE(silent.waitForNewConnection(30000));
    ::kill(pid_t(run.processId()), SIGINT);
    EXPECT_TRUE(run.waitForFinished(30000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0);
    EXPECT_EQ(run.readAllStandardError(), QByteArray("kestrune: 0 results from 0 of 1 engines (stopped)\n"));
}

// No catalogue: the program seeds the default one, whose client 1 is lftp for downloads. The file's
// name would make a shell create "marker" in its working folder.
TEST_F(CliTest, GetHandsTheLinkToLftpAndTheFileArrives)
{
    const QByteArray name = "x;y $(touch marker) `touch marker` & | !touch marker #'~*?{a,b}<>%%h.mp3";
    QTemporaryDir ftpRoot, downloads;
    writeBytes(ftpRoot.filePath(QFile::decodeName(name)), "ID3 bytes");
    FtpPeer ftp(ftpRoot.path());
    ASSERT_TRUE(ftp.start()) << ftp.output().toStdString();
    for (const auto &[key, value] : {std::pair{u"FTP_CLIENT"_s, u"1"_s}, {u"FTP_PATH"_s, u"/usr/bin/lftp"_s}, {u"FTP_LOCAL"_s, downloads.path()}})
        setPreference(key, value);
    qputenv("LINK", "ftp://127.0.0.1:" + QByteArray::number(ftp.port()) + "/" + name);
    const Outcome run = kestrune(u"get \"$LINK\""_s);
    EXPECT_TRUE(run.status == 0 && run.out.isEmpty() && run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(downloads.filePath(QFile::decodeName(name))) == "ID3 bytes"; }, 20000));
    EXPECT_FALSE(QFile::exists(home.filePath(u"marker"_s)));
}

// nginx also speaks TLS with certificates made for the test: on `tls` for localhost from a CA the
// program trusts for this run (KESTRUNE_CA_FILE), on `wrongName` for another name from that CA, on
// `untrusted` from a CA it does not know. `hops` redirects: /up to https, /rel by a path, /loop to itself.
struct HttpsTest : CliTest
{
    void SetUp() override
    {
        const QString d = certs.path();
        for (const auto &[name, ca, names] : {std::tuple{"ca", "", ""}, {"stranger", "", ""}, {"good", "ca", "DNS:localhost"},
                                              {"wrong", "ca", "DNS:wrong.example"}, {"untrusted", "stranger", "DNS:localhost"}})
            ASSERT_TRUE(makeCertificate(d, QString::fromLatin1(name), QString::fromLatin1(ca), QString::fromLatin1(names)));
        qputenv("KESTRUNE_CA_FILE", QFile::encodeName(certs.filePath(u"ca.crt"_s)));
        QString conf;
        for (const auto &[port, cert] : {std::pair{tls, u"good"_s}, {wrongName, u"wrong"_s}, {untrusted, u"untrusted"_s}})
            conf += u"server { listen 127.0.0.1:%1 ssl; ssl_certificate %2/%3.crt; ssl_certificate_key %2/%3.key; root %4; }\n"_s.arg(port).arg(d, cert, pages.path());
        conf += u"server { listen 127.0.0.1:%1; root %3; absolute_redirect off; location /up { return 301 https://localhost:%2/two; }"
                " location /rel { return 302 /one; } location /loop { return 307 /loop; } }\n"_s.arg(hops).arg(tls).arg(pages.path());
        nginx.setExtraConfig(conf);
        CliTest::SetUp();
    }
    void TearDown() override { qunsetenv("KESTRUNE_CA_FILE"); CliTest::TearDown(); }
    void setEngines(const QList<std::pair<QByteArray, QByteArray>> &namesAndAddresses)
    {
        QList<CatalogueEngine> engines;
        for (const auto &[name, address] : namesAndAddresses) engines.append({name, address + "?q=%s"});
        writeBytes(catalogueFile(), catalogueText(engines));
    }
    QByteArray at(int port, const char *scheme = "https") const { return scheme + "://localhost:"_ba + QByteArray::number(port); }
    // Each engine's --verbose line, sorted, with "N bytes" (nginx's header varies) and the time left out.
    static QByteArrayList engineLines(const QByteArray &err)
    {
        QByteArrayList lines;
        static const QRegularExpression lengthAndTime(u"; \\d+ bytes|, [0-9.]+ s$"_s);
        for (const QByteArray &line : err.split('\n')) {
            if (line.startsWith("kestrune: engine \"")) lines << QString::fromLatin1(line).remove(lengthAndTime).toLatin1();
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    QTemporaryDir certs;
    // Four different ports: each is free when taken, but the same one could come back.
    const QList<int> ports = [] { QList<int> p; while (p.size() < 4) if (const int f = freePort(); f && !p.contains(f)) p << f; return p; }();
    const int tls = ports[0], wrongName = ports[1], untrusted = ports[2], hops = ports[3];
};

TEST_F(HttpsTest, HttpsAndRedirectedEnginesGiveThePlainEnginesResults)
{
    setEngines({{"one", at(nginx.port(), "http") + "/one"}, {"two", at(nginx.port(), "http") + "/two"}});
    QByteArrayList plain = kestrune(u"search madonna"_s).out.split('\n');
    setEngines({{"tls", at(tls) + "/one"}, {"up", at(hops, "http") + "/up"}, {"rel", at(hops, "HTTP") + "/rel"}});
    setPreference(u"max_search"_s, u"1"_s); // in this order, so each engine's count of new results is known
    const Outcome run = kestrune(u"search --verbose madonna"_s);
    QByteArrayList found = run.out.split('\n');
    std::sort(plain.begin(), plain.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, plain);
    EXPECT_EQ(plain.size(), 6); // five entries and the end
    EXPECT_EQ(engineLines(run.err), (QByteArrayList{"kestrune: engine \"rel\": HTTP/1.1 200 OK, 5 links, 0 results",
                                                    "kestrune: engine \"tls\": HTTP/1.1 200 OK, 5 links, 4 results",
                                                    "kestrune: engine \"up\": HTTP/1.1 200 OK, 2 links, 1 results"}))
        << run.err.toStdString();
}

TEST_F(HttpsTest, EachFailureIsNamedAndGivesNoResult)
{
    setEngines({{"wrong", at(wrongName) + "/one"}, {"untrusted", at(untrusted) + "/one"}, {"pl\x1b" "ain", at(nginx.port()) + "/one"},
                {"loop", at(hops, "http") + "/loop"}});
    const Outcome run = kestrune(u"search --verbose madonna"_s);
    EXPECT_EQ(run.out, "");
    const QByteArrayList lines = engineLines(run.err);
    ASSERT_EQ(lines.size(), 4) << run.err.toStdString();
    EXPECT_EQ(lines[0], "kestrune: engine \"loop\": too many redirects, 0 links, 0 results");
    EXPECT_EQ(lines[1], "kestrune: engine \"pl?ain\": TLS handshake failed, 0 links, 0 results"); // no escape reaches a terminal
    EXPECT_TRUE(lines[2].startsWith("kestrune: engine \"untrusted\": certificate not trusted: The issuer certificate")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("kestrune: engine \"wrong\": certificate not trusted: The host name did not match")) << lines[3].toStdString();
    // The first request and five redirects (nginx logs after answering).
    EXPECT_TRUE(QTest::qWaitFor([&] { return nginx.accessLog().count("GET /loop") == 6; }, 5000)) << nginx.accessLog().toStdString();
}

// tinyproxy opens tunnels to the trusted server's port only. The certificate is checked against the
// engine's host name, not the proxy's address; a redirect to https goes through a tunnel too.
TEST_F(HttpsTest, ThroughTheProxyTheTunnelCarriesTlsWhereTheProxyAllowsIt)
{
    TinyproxyPeer proxy({tls});
    ASSERT_TRUE(proxy.start()) << proxy.output().toStdString();
    setEngines({{"tls", at(tls) + "/two"}, {"untrusted", at(untrusted) + "/one"}, {"up", at(hops, "http") + "/up"}});
    setPreference(u"max_search"_s, u"1"_s);
    const Outcome run = kestrune(u"search --verbose --proxy 127.0.0.1:%1 madonna"_s.arg(proxy.port()));
    EXPECT_EQ(run.out, "FTP\talpha.example\tftp://alpha.example\t/pub/madonna/\tlike.mp3\n"
                       "FTP\tgamma.example\tftp://gamma.example\t/x/\tmadonna.mp3\n");
    EXPECT_EQ(engineLines(run.err), (QByteArrayList{"kestrune: engine \"tls\": HTTP/1.1 200 OK, 2 links, 2 results",
                                                    "kestrune: engine \"untrusted\": tunnel refused by proxy: HTTP/1.0 403 Access violation, 0 links, 0 results",
                                                    "kestrune: engine \"up\": HTTP/1.1 200 OK, 2 links, 0 results"}))
        << run.err.toStdString();
}

// The example resources of the README, served by nginx: what each exchange offers, and --apply.
TEST_F(CliTest, UpdatePrintsTheOfferAndAppliesIt)
{
    QDir(pages.path()).mkpath(u"~quenmar/cgi-bin"_s);
    for (const char *name : {"searchup.cgi", "enginesup.cgi", "clients.txt"})
        writeBytes(pages.filePath(u"~quenmar/cgi-bin/"_s + QLatin1String(name)), readBytes(QStringLiteral(KESTRUNE_RESOURCES "/update/") + QLatin1String(name)));
    qputenv("KESTRUNE_UPDATE_SERVER", "127.0.0.1:" + QByteArray::number(nginx.port()));
    const Outcome check = kestrune(u"update check"_s), engines = kestrune(u"update engines"_s), clients = kestrune(u"update clients --apply"_s);
    qunsetenv("KESTRUNE_UPDATE_SERVER");
    EXPECT_EQ(check.status + engines.status + clients.status, 0) << check.err.toStdString() << engines.err.toStdString() << clients.err.toStdString();
    EXPECT_EQ(check.out, "") << "the example is this version";
    EXPECT_EQ(engines.out, "Mojeek\thttps://www.mojeek.com/\thttps://www.mojeek.com/search?q=%s+ftp\n"
                           "DuckDuckGo Lite\thttps://lite.duckduckgo.com/\thttps://lite.duckduckgo.com/lite/?q=%s+ftp\n");
    EXPECT_EQ(clients.out, "lftp whole folder\t-f \"%s\"\n");
    const Profile profile(home.path());
    EXPECT_EQ(profile.ReadProfile(kSettingsFile, u"Clients"_s, u"Client3"_s, {}), u"lftp whole folder"_s);
    EXPECT_TRUE(readBytes(home.filePath(u"lftp whole folder.scr"_s)).startsWith("set net:max-retries 3\r\nopen -p \"%o\" -- \"%h\"\r\n"));
}

// A command that cannot run: its exit status, and a reason on standard error.
TEST_F(CliTest, ACommandThatCannotRunExitsWithItsStatusAndSaysWhy)
{
    const auto stored = [&](const QString &key) { return [&, key] { setEngines({"one"}); setPreference(key, u"0"_s); }; };
    const struct { const char *what; std::function<void()> arrange; QString args; int status; QByteArray reason; } cases[] = {
        {"no engine listed", [&] { writeBytes(catalogueFile(), "[Clients]\r\n"); }, u"search x"_s, 1, "lists no engine"},
        // A folder that cannot be made, so neither can its catalogue: the reason goes with it.
        {"no catalogue", [&] { writeBytes(catalogueFile(), ""); }, u"--home \"$1/settings.dat/sub\" search x"_s, 1,
         "settings.dat/sub/lftp.scr cannot be written"},
        {"unknown engine", [&] { setEngines({"one"}); }, u"search --engine nobody x"_s, 2, "\"nobody\""},
        {"stored max_search 0", stored(u"max_search"_s), u"search x"_s, 2, "at least 1"},
        {"stored max_test 0", stored(u"max_test"_s), u"search --test x"_s, 2, "at least 1"},
        {"hand-off refused", [] {}, u"connect 'ftp://bad;host/a.mp3'"_s, 1, "Client: the link's host is not a host name or an IP address\n"},
        {"update server refuses", [] { qputenv("KESTRUNE_UPDATE_SERVER", "127.0.0.1:" + QByteArray::number(freePort())); },
         u"update check"_s, 1, "update failed: Connection refused\n"},
        {"update server not HOST:PORT", [] { qputenv("KESTRUNE_UPDATE_SERVER", "127.0.0.1"); }, u"update engines"_s, 2, "HOST:PORT"},
        {"a limit of 0", [] { qputenv("KESTRUNE_LIMITS", "pageSilence=10,pageCap=0"); }, u"search x"_s, 2, "\"pageCap=0\""},
        {"a time too long for a timer", [] { qputenv("KESTRUNE_LIMITS", "serverTest=2147483648"); }, u"search x"_s, 2, "serverTest"},
        {"an unknown limit", [] { qputenv("KESTRUNE_LIMITS", "pageSilence=10,pagecap=5"); }, u"search x"_s, 2, "\"pagecap=5\""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *variable : {"KESTRUNE_UPDATE_SERVER", "KESTRUNE_LIMITS"}) qunsetenv(variable);
        for (const QString &file : {catalogueFile(), confFile()}) QFile::remove(file);
        c.arrange();
        const Outcome run = kestrune(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.isEmpty() && run.err.startsWith("kestrune: ") && run.err.contains(c.reason)) << run.err.toStdString();
    }
}

// An installed copy keeps each user's catalogue in the user's data folder, never beside itself.
TEST(InstallTest, TheInstalledProgramKeepsItsFilesPerUser)
{
    QTemporaryDir prefix, user;
    QProcess install;
    install.start(QStringLiteral(CMAKE_COMMAND), {u"--install"_s, QStringLiteral(KESTRUNE_BUILD_DIR), u"--prefix"_s, prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000) && install.exitCode() == 0) << install.readAll().toStdString();
    for (const char *file : {"bin/kestrune", "share/applications/kestrune.desktop", "share/icons/hicolor/scalable/apps/kestrune.svg",
                             "share/kestrune/documentation.html"})
        EXPECT_TRUE(QFile::exists(prefix.filePath(QString::fromLatin1(file)))) << file;
    const QString bin = prefix.filePath(u"bin"_s);
    const ReadOnlyFolder readOnly(bin);
    QProcess run;
    run.setEnvironment(QProcess::systemEnvironment() << u"XDG_DATA_HOME="_s + user.path() << u"XDG_CONFIG_HOME="_s + user.path());
    run.start(bin + u"/kestrune"_s, {u"get"_s, u"ftp://127.0.0.1/song.mp3"_s});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_TRUE(QFile::exists(user.filePath(u"Kestrune/settings.dat"_s)));
    EXPECT_EQ(QDir(bin).entryList(QDir::Files), QStringList{u"kestrune"_s});
}

} // namespace

// Two real FTP servers, one anonymous and one with a login, beside one that closes at once and one that never greets.
TEST_F(CliTest, VerifyGivesEachFilesSizeAndDateAndEachServersOutcome)
{
    QTemporaryDir ftpRoot;
    writeSong(ftpRoot.path());
    FtpPeer anonymous(ftpRoot.path()), login(ftpRoot.path(), u"fan"_s, u"secret"_s, u"127.0.0.2"_s);
    HostilePeer closing(u"close"_s, u"127.0.0.3"_s), silent(u"silent"_s, u"127.0.0.4"_s);
    ASSERT_TRUE(anonymous.start() && login.start() && closing.start() && silent.start())
        << anonymous.output().toStdString() << login.output().toStdString() << closing.output().toStdString() << silent.output().toStdString();
    const QString a = QString::number(anonymous.port());
    writeBytes(pages.filePath(u"one"_s), (u"<a href=\"ftp://127.0.0.1:%1/pub/song.mp3\"></a><a href=\"ftp://127.0.0.1:%1/pub/gone.mp3\"></a>"
                                          "<a href=\"ftp://fan:wrong@localhost:%1/pub/song.mp3\"></a><a href=\"ftp://fan:secret@127.0.0.2:%2/pub/song.mp3\"></a>"
                                          "<a href=\"ftp://127.0.0.3:%3/pub/song.mp3\"></a><a href=\"ftp://127.0.0.4:%4/pub/song.mp3\"></a>"
                                          "<a href=\"http://web.example/song.mp3\"></a>"_s).arg(a).arg(login.port()).arg(closing.port()).arg(silent.port()).toLatin1());
    setEngines({"one"});
    // The wrong password's refusal comes after pyftpdlib's 3 s pause, within the 5 s limit.
    const Outcome text = kestrune(u"search --verify --max-test 10 song"_s, 60000, u"KESTRUNE_LIMITS=serverTest=5000 "_s);
    EXPECT_EQ(QString::fromLatin1(text.out), u"FTP\t127.0.0.1\tftp://127.0.0.1:%1\t/pub/\tsong.mp3\t1234\t2024-05-01T12:34:56Z\n"
                                             "FTP\t127.0.0.1\tftp://127.0.0.1:%1\t/pub/\tgone.mp3\tmissing\t\n"
                                             "FTP\tlocalhost\tftp://fan:wrong@localhost:%1\t/pub/\tsong.mp3\t\t\n"
                                             "FTP\t127.0.0.2\tftp://fan:secret@127.0.0.2:%2\t/pub/\tsong.mp3\t1234\t2024-05-01T12:34:56Z\n"
                                             "FTP\t127.0.0.3\tftp://127.0.0.3:%3\t/pub/\tsong.mp3\t\t\n"
                                             "FTP\t127.0.0.4\tftp://127.0.0.4:%4\t/pub/\tsong.mp3\t\t\n"
                                             "HTTP\tweb.example\thttp://web.example\t/\tsong.mp3\t\t\n"
                                             "#verify\t127.0.0.1\talive\n#verify\tlocalhost\tlogin refused\n#verify\t127.0.0.2\talive\n"
                                             "#verify\t127.0.0.3\tdead\n#verify\t127.0.0.4\tdead\n"_s.arg(a, QString::number(login.port())).arg(closing.port()).arg(silent.port()))
        << text.err.toStdString();
    const Outcome json = kestrune(u"search --verify --json --engine one song"_s, 60000, u"KESTRUNE_LIMITS=serverTest=5000 "_s);
    for (const QByteArray &line : QList<QByteArray>{"\"file\":\"song.mp3\",\"link\":\"ftp://127.0.0.1:" + a.toLatin1() + "/pub/song.mp3\",\"size\":1234,\"date\":\"2024-05-01T12:34:56Z\"}\n",
                                  "/pub/gone.mp3\",\"size\":\"missing\",\"date\":null}\n", "web.example/song.mp3\",\"size\":null,\"date\":null}\n",
                                  "{\"verify\":\"localhost\",\"outcome\":\"login refused\"}\n{\"verify\":\"127.0.0.2\",\"outcome\":\"alive\"}\n"})
        EXPECT_TRUE(json.out.contains(line)) << line.toStdString() << "\nin\n" << json.out.toStdString();
}
