#include "ftpclient/ftp_url.h"
#include "ftpclient/server_details.h"
#include "platform/node_tree.h"
#include "search/results.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include "support/test_files.h"

// gtest finds this next to FtpLink, in the global namespace.
void PrintTo(const FtpLink &l, std::ostream *out)
{
    for (const QByteArray *piece : {&l.user, &l.password, &l.host, &l.port, &l.path, &l.file})
        *out << piece->toStdString() << " | ";
}

namespace {

using namespace Qt::StringLiterals;

// Each node of a links list as "parent's text picture:key:text", in the order of addition.
QStringList listed(const NodeTree &t)
{
    QStringList out;
    for (int n = 1; n <= t.count(); ++n)
        out << t.text(t.parentOf(n)) + t.picture(n) + u':' + t.key(n) + u':' + t.text(n);
    return out;
}

// "FTP" and "HTTP" roots with one server each, and a links list under the model checker.
class ServerDetailsTest : public ::testing::Test
{
protected:
    int addServer(const QByteArray &url, const QString &host, int root)
    {
        const int record = servers.add(url);
        servers[record].addEntry("/a/", "1.mp3");
        servers[record].addEntry("/b/", "2.mp3");
        servers[record].addEntry("/a/", "3.mp3");
        const int node = ftpList.add(QString::fromLatin1(url), host, root, u"Untested"_s);
        ftpList.setTag(node, record);
        return node;
    }
    SearchInfo show(int node, int layout) { return ShowServerDetails(ftpList, node, servers, layout, linksList); }

    NodeTree ftpList, linksList;
    QAbstractItemModelTester checker{&linksList, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ServerTable servers;
    const int ftpRoot = ftpList.add(u"FTP"_s, u"FTP"_s);
    const int httpRoot = ftpList.add(u"HTTP"_s, u"HTTP"_s);
    const int ftpServer = addServer("ftp://bob:pw:x@srv:2121", u"srv"_s, ftpRoot);
    const int httpServer = addServer("http://web", u"web"_s, httpRoot);
};

TEST_F(ServerDetailsTest, ListsTheFilesInEachLayoutAndShowsTheLoginOfFtpServersOnly)
{
    const QString f = u"File:ftp://bob:pw:x@srv:2121"_s;
    const struct { int layout; QStringList expected; } cases[] = {
        {1, {f + "/a/1.mp3:1.mp3", f + "/b/2.mp3:2.mp3", f + "/a/3.mp3:3.mp3"}},
        {2, {f + "/a/1.mp3:/a/1.mp3", f + "/b/2.mp3:/b/2.mp3", f + "/a/3.mp3:/a/3.mp3"}},
        {3, {"Path:/a/:/a/", "/a/" + f + "/a/1.mp3:1.mp3", "Path:/b/:/b/", "/b/" + f + "/b/2.mp3:2.mp3",
             "/a/" + f + "/a/3.mp3:3.mp3"}},
        {0, {}}, {4, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(show(ftpServer, c.layout), (SearchInfo{u"srv"_s, u"2121"_s, u"bob"_s, u"pw:x"_s})) << c.layout;
        EXPECT_EQ(listed(linksList), c.expected) << c.layout;
    }
    for (const int root : {ftpRoot, httpRoot, 0}) {
        EXPECT_EQ(show(root, 3), SearchInfo{}) << root;
        EXPECT_EQ(linksList.count(), 0) << root;
    }
    EXPECT_EQ(show(httpServer, 1), SearchInfo{});
    EXPECT_EQ(linksList.count(), 3);
}

const QByteArray kAnon = "anonymous";
const QByteArray kDefault = kDefaultFtpPassword.toByteArray();

TEST(ParseFtpUrl, SplitsLinksIntoTheirSixPieces)
{
    const struct { const char *url; FtpLink expected; } cases[] = {
        {"ftp://srv/pub/mp3/a.mp3", {kAnon, kDefault, "srv", "21", "/pub/mp3/", "a.mp3"}},
        {"ftp://srv", {kAnon, kDefault, "srv", "21", "/", ""}},
        {"ftp://h", {kAnon, kDefault, "h", "21", "/", ""}},
        {"ftp:///a", {kAnon, kDefault, "", "21", "/", "a"}},
        {"ftp://@srv/f", {"", kDefault, "srv", "21", "/", "f"}},
        {"ftp://srv/", {kAnon, kDefault, "srv", "21", "/", ""}},
        {"ftp://srv:2121", {kAnon, kDefault, "srv", "2121", "/", ""}},
        {"ftp://srv:2121/x/", {kAnon, kDefault, "srv", "2121", "/x/", ""}},
        {"ftp://srv/dir:1/f", {kAnon, kDefault, "srv", "21", "/dir:1/", "f"}},
        {"ftp://srv:abc/f", {kAnon, kDefault, "srv", "abc", "/", "f"}},
        {"ftp://:2121/f", {kAnon, kDefault, "", "2121", "/", "f"}},
        // The scheme is skipped unseen; nothing is folded or decoded.
        {"FTP://SRV/a%20b/c%41.mp3", {kAnon, kDefault, "SRV", "21", "/a%20b/", "c%41.mp3"}},
        // No colon keeps the default password; the first colon splits, later ones are the password's.
        {"ftp://bob@srv/f", {"bob", kDefault, "srv", "21", "/", "f"}},
        {"ftp://bob:se:cr:et@10.0.0.7:21/d/f", {"bob", "se:cr:et", "10.0.0.7", "21", "/d/", "f"}},
        {"ftp://:@srv/f", {"", "", "srv", "21", "/", "f"}},
        // The login ends at the last "@" before the first "/": an "@" in the path is the path's,
        // one in the login (an unescaped "%40") is the password's.
        {"ftp://srv/a@b/c", {kAnon, kDefault, "srv", "21", "/a@b/", "c"}},
        {"ftp://u:p@srv/a@b/c@d", {"u", "p", "srv", "21", "/a@b/", "c@d"}},
        {"ftp://127.0.0.1:2121/dir/song.mp3@127.0.0.2/evil",
         {kAnon, kDefault, "127.0.0.1", "2121", "/dir/song.mp3@127.0.0.2/", "evil"}},
        {"ftp://user:p@ss@at.example/a/1.mp3", {"user", "p@ss", "at.example", "21", "/a/", "1.mp3"}},
        {"ftp://a@b@c:7@d", {"a@b@c", "7", "d", "21", "/", ""}},
        {"ftp://u,1:p,2@srv/f", {"u,1", "p,2", "srv", "21", "/", "f"}},
        // A bracketed IPv6 literal is one host; its port follows "]:".
        {"ftp://[::1]:2121/a.mp3", {kAnon, kDefault, "[::1]", "2121", "/", "a.mp3"}},
        {"ftp://u:p@[fe80::1:2]/d/", {"u", "p", "[fe80::1:2]", "21", "/d/", ""}},
        {"ftp://[::1]x:5/a", {kAnon, kDefault, "[::1]x", "5", "/", "a"}},
        {"ftp://[::1/a", {kAnon, kDefault, "[::1", "21", "/", "a"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ParseFTPURL(QByteArray(c.url)), c.expected) << c.url;
        // A link that names no file leaves the caller's file as it was.
        QByteArray user, password, host, port, path, file = "before";
        ParseFTPURL(QByteArray(c.url), user, password, host, port, path, file);
        EXPECT_EQ(file, c.expected.file.isEmpty() ? QByteArray("before") : c.expected.file) << c.url;
    }
}

} // namespace
