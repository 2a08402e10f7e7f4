#include "ftpclient/detail/ftp_url.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace {

// Pieces as "user|password|host|port|path|file"; "D": the default password, "?": no file named, the caller's left as it was.
TEST(ParseFtpUrl, SplitsLinksIntoTheirSixPieces)
{
    const struct { const char *url, *pieces; } cases[] = {
        {"ftp://srv/pub/mp3/a.mp3", "anonymous|D|srv|21|/pub/mp3/|a.mp3"}, {"ftp://h", "anonymous|D|h|21|/|?"},
        {"ftp:///a", "anonymous|D||21|/|a"}, {"ftp://:2121/f", "anonymous|D||2121|/|f"},
        {"ftp://srv:2121", "anonymous|D|srv|2121|/|?"}, {"ftp://srv/dir:1/f", "anonymous|D|srv|21|/dir:1/|f"},
        // The scheme is skipped unseen; nothing is folded or decoded.
        {"FTP://SRV/a%20b/c%41.mp3", "anonymous|D|SRV|21|/a%20b/|c%41.mp3"},
        // No colon keeps the default password; the first colon splits, later ones are the password's.
        {"ftp://bob@srv/f", "bob|D|srv|21|/|f"}, {"ftp://:@srv/f", "||srv|21|/|f"}, {"ftp://@srv/f", "|D|srv|21|/|f"},
        {"ftp://bob:se:cr:et@10.0.0.7:21/d/f", "bob|se:cr:et|10.0.0.7|21|/d/|f"},
        // The login ends at the last "@" before the first "/"; an "@" in the path is the path's, in the login the password's.
        {"ftp://u:p@srv/a@b/c@d", "u|p|srv|21|/a@b/|c@d"},
        {"ftp://127.0.0.1:2121/dir/song.mp3@127.0.0.2/evil", "anonymous|D|127.0.0.1|2121|/dir/song.mp3@127.0.0.2/|evil"},
        {"ftp://user:p@ss@at.example/a/1.mp3", "user|p@ss|at.example|21|/a/|1.mp3"},
        {"ftp://a@b@c:7@d", "a@b@c|7|d|21|/|?"}, {"ftp://u,1:p,2@srv/f", "u,1|p,2|srv|21|/|f"},
        {"ftp://[::1]:2121/a.mp3", "anonymous|D|[::1]|2121|/|a.mp3"}, {"ftp://u:p@[fe80::1:2]/d/", "u|p|[fe80::1:2]|21|/d/|?"},
        {"ftp://[::1]x:5/a", "anonymous|D|[::1]x|5|/|a"}, {"ftp://[::1/a", "anonymous|D|[::1|21|/|a"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        QByteArray user, password, host, port, path, file = "?";
        ParseFTPURL(QByteArray(c.url), user, password, host, port, path, file);
        EXPECT_EQ(QByteArrayList({user, password, host, port, path, file}).join('|'),
                  QByteArray(c.pieces).replace("|D|", "|" + kDefaultFtpPassword.toByteArray() + "|"));
    }
}

} // namespace
