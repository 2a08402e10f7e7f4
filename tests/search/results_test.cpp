#include "search/results.h"

#include "platform/node_tree.h"
#include "platform/status_line.h"
#include "search/detail/page_extraction.h"
#include "search/detail/page_scanner.h"
#include "search/search_state.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

#include "support/test_files.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A node as "key text parent picture tag".
QString show(const NodeTree &tree, int i)
{
    return u"%1 %2 %3 %4 %5"_s.arg(tree.key(i), tree.text(i), QString::number(tree.parentOf(i)), pictureKey(tree.picture(i)),
                                  tree.tag(i).toString());
}

// A record as "serverURL path|file path|file ...".
QByteArray show(const ServerRecord &record)
{
    QByteArray text = record.ServerURL();
    for (int j = 1; j <= record.entryCount(); ++j)
        text += ' ' + record.Paths(j) + '|' + record.FileNames(j);
    return text;
}

// The result side of a search, as the application wires it.
struct Crawl
{
    Crawl() { results.startSearch(); }
    QString panel() const { return status.text(u"Results"_s); }
    // Everything a search leaves behind: the count, every node, every record.
    QStringList outcome() const
    {
        QStringList all{QString::number(state.resultCount)};
        for (int i = 1; i <= ftpList.count(); ++i)
            all << show(ftpList, i);
        for (int r = 1; r <= state.servers.upperBound(); ++r)
            all << QString::fromLatin1(show(state.servers[r]));
        return all;
    }

    SearchState state;
    NodeTree ftpList{NodeTree::DisplayMode::Pictures};
    QAbstractItemModelTester tester{&ftpList, QAbstractItemModelTester::FailureReportingMode::Fatal};
    StatusLine status{statusPanelKeys()};
    Results results{state, ftpList, status};
};

class ResultsTest : public ::testing::Test, protected Crawl {};

TEST_F(ResultsTest, GroupsByHostWhateverSchemeUserPasswordAndPort)
{
    const QByteArray longHost = "ftp://" + QByteArray(60, 'h');
    const std::tuple<QByteArray, bool, int> adds[] = { // link, isHTTP, the record it goes to (0: not added)
        {"ftp://H/pub/a.mp3", false, 1}, {"ftp://user:secret@H:2121/b.mp3", false, 1}, {"ftp://H/pub/a.mp3", false, 0},
        {"ftp://other@H:99/pub/a.mp3", false, 0}, {"http://H/pub/a.mp3", true, 0}, {"http://web/b.mp3", true, 2},
        {"http://H/c.mp3", true, 1}, {"ftp://web/d.mp3", false, 2},
        // The same name in another directory or letter case, and a name that only looks like a path's tail.
        {"ftp://H/mp3/a.mp3", false, 1}, {"ftp://H/pub/A.mp3", false, 1}, {"ftp://H/puba.mp3", false, 1},
        // Hosts are compared exactly and whole, and never with the roots.
        {"ftp://h/a", false, 3}, {"FTP://FTP/a", false, 4}, {"http://HTTP/b", true, 5}, {longHost + ".net/a", false, 6},
        {longHost + ".org/a", false, 7}, {longHost + ".net/b", false, 6}, {"ftp://FTP/c", false, 4}};
    for (const auto &[link, isHTTP, record] : adds)
        EXPECT_EQ(results.AddResult(link, isHTTP), record) << link.toStdString();
    EXPECT_EQ(outcome().first(9), (QStringList{"15", "FTP FTP 0 Engine ", "HTTP HTTP 0 Engine ", "ftp://H H 1 Untested 1",
                                               "http://web web 2 Working 2", "ftp://h h 1 Untested 3",
                                               "FTP://FTP FTP 1 Untested 4", "http://HTTP HTTP 2 Working 5",
                                               QString::fromLatin1(longHost + ".net " + longHost.mid(6) + ".net 1 Untested 6")}));
    EXPECT_EQ(show(state.servers[1]) + ',' + show(state.servers[2]) + ',' + show(state.servers[4]),
              "ftp://H /pub/|a.mp3 /|b.mp3 /|c.mp3 /mp3/|a.mp3 /pub/|A.mp3 /|puba.mp3,http://web /|b.mp3 /|d.mp3,"
              "FTP://FTP /|a /|c");
}

// After unescaping, the host is what follows the last "@" before the path; a bracketed IPv6 host
// keeps its colons. A listener hears each link as it was found.
TEST_F(ResultsTest, EscapedAtSignsAndBracketedHostsGroupByTheRealHost)
{
    QList<QByteArray> heard;
    results.setEntryListener([&](int, int, QByteArrayView link) { heard << link.toByteArray(); });
    const QByteArray page = R"(href="ftp://user:p%40ss@at.example/a/1.mp3" href="ftp://at.example/a/2.mp3")"
                            R"( href="ftp://[::1]:2121/x.mp3" href="ftp://u@[::1]/y.mp3" href="ftp://H/a@b/c.mp3")";
    ExtractPage(page, ParseMode::All, "", results);
    EXPECT_EQ(outcome().mid(3), (QStringList{"ftp://user:p@ss@at.example at.example 1 Untested 1",
                                             "ftp://[::1]:2121 [::1] 1 Untested 2", "ftp://H H 1 Untested 3",
                                             "ftp://user:p@ss@at.example /a/|1.mp3 /a/|2.mp3",
                                             "ftp://[::1]:2121 /|x.mp3 /|y.mp3", "ftp://H /a@b/|c.mp3"}));
    EXPECT_EQ(heard, (QList<QByteArray>{"ftp://user:p@ss@at.example/a/1.mp3", "ftp://at.example/a/2.mp3",
                                        "ftp://[::1]:2121/x.mp3", "ftp://u@[::1]/y.mp3", "ftp://H/a@b/c.mp3"}));
}

TEST_F(ResultsTest, LinksWithoutHostOrFileOrWithControlCharactersAreNoResults)
{
    const QByteArray links[] = {
        "ftp://h/pub/",     "ftp://h",           "ftp:///a.mp3",    "ftp://user@/a.mp3", "ftp://:21/a.mp3",
        "ftp://h/a\nb.mp3", "ftp://h/a\x7f.mp3", "ftp://h\r/a.mp3", QByteArray("ftp://h/a\0b", 11),
        "FTP/a.mp3", // its server URL would be a root's key
    };
    for (const QByteArray &link : links)
        EXPECT_EQ(results.AddResult(link, false) + results.AddResult(link, true), 0) << link.toStdString();
    EXPECT_EQ(outcome(), QStringList({u"0"_s, u"FTP FTP 0 Engine "_s, u"HTTP HTTP 0 Engine "_s}));
}

TEST_F(ResultsTest, ASecondSearchStartsWithTheRootsAndKeepsTheRecords)
{
    results.AddResult("ftp://a/1.mp3", false);
    results.AddResult("ftp://b/1.mp3", false);
    results.stage("ftp://a/2.mp3", false);
    results.startSearch();
    state.resultCount = 0; // the search start's reset
    EXPECT_EQ(results.addStaged(), 0) << "staged links are dropped";
    EXPECT_TRUE(ftpList.expanded(1) && ftpList.expanded(2));
    EXPECT_EQ(results.AddResult("ftp://a/1.mp3", false), 3) << "a new node and record for a known host";
    EXPECT_EQ(outcome(), (QStringList{"1", "FTP FTP 0 Engine ", "HTTP HTTP 0 Engine ", "ftp://a a 1 Untested 3",
                                      "ftp://a /|1.mp3", "ftp://b /|1.mp3", "ftp://a /|1.mp3"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(), u"Search Results: 1");
    results.AddResult("ftp://a/3.mp3", false);
    QCoreApplication::processEvents(); // every later count is shown too, not only the first
    EXPECT_EQ(panel(), u"Search Results: 2");
}

TEST(ServerRecord, DuplicatesAreFoundAtAnySize)
{
    ServerRecord record("ftp://h");
    EXPECT_TRUE(record.addEntry("/pub/", "a.mp3") && record.addEntry("/pub", "/a.mp3")) << "another split, another entry";
    const auto path = [](int i) { return "/d" + QByteArray::number(i % 7) + "/"; };
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(record.addEntry(path(i), "f" + QByteArray::number(i))) << i;
        ASSERT_FALSE(record.addEntry(path(i / 2), "f" + QByteArray::number(i / 2)) || record.addEntry("/pub/", "a.mp3")) << i;
    }
    EXPECT_EQ(record.Paths(502) + record.FileNames(502), "/d2/f499");
}

TEST(StagedResults, SameOutcomeAsOneByOne)
{
    // Links cut from pieces that meet in every way a scheme, a login, a host, a port and a path can meet.
    static const std::vector<std::vector<const char *>> pieces = {
        {"ftp://", "http://", "FTP://", "Http://", "", "ftp:/"}, {"", "", "anonymous@", "u:p@", "@"},
        {"a", "A", "b.example.net", "FTP", "HTTP", "", "c", "a-long-host-name-that-does-not-fit-into-one-slot.org",
         "a-long-host-name-that-does-not-fit-into-one-slot.net"},
        {"", "", ":21", ":2121", ":x"}, {"/", "/pub/", "/pub/mp3/", "/PUB/", "", "//"},
        {"x.mp3", "y.mp3", "X.mp3", "", "z", "c\nd", "dir/"}};
    QRandomGenerator random(99);
    for (int round = 0; round < 200; ++round) {
        Crawl one, staged;
        for (int search = 0; search < 2; ++search) {
            one.results.startSearch();
            staged.results.startSearch();
            for (int i = random.bounded(1, 300); i > 0; --i) {
                QByteArray link;
                for (const auto &choices : pieces)
                    link += choices[random.bounded(quint32(choices.size()))];
                const bool isHTTP = random.bounded(2) == 1;
                one.results.AddResult(link, isHTTP);
                staged.results.stage(link, isHTTP);
                if (random.bounded(40) == 0)
                    staged.results.addStaged();
            }
            staged.results.addStaged();
            ASSERT_EQ(one.outcome(), staged.outcome()) << "round " << round;
        }
        EXPECT_GT(one.state.servers.upperBound(), 2);
    }
}

// `count` ftp links on one host and as many matching http links on another.
QByteArray pageOf(int count)
{
    QByteArray page = "<html>";
    for (int i = 0; i < count; ++i)
        page += QByteArray(R"(href="ftp://h/f#.mp3" href="http://w/music#.mp3" )").replace('#', QByteArray::number(i));
    return page;
}

} // namespace

// Outside the unnamed namespace: the extraction befriends it to set its slice limits.
class PageExtractionTest : public ResultsTest
{
protected:
    void SetUp() override { state.searchString = "music"; }
    void limitSlices(std::chrono::microseconds time, int links = 0)
    {
        extraction.m_sliceTime = time;
        extraction.m_sliceLinks = links;
    }
    PageExtraction extraction{state, results};
    QSignalSpy finished{&extraction, &PageExtraction::finished};
};

namespace {

TEST_F(PageExtractionTest, SlicesGiveWhatOneLinkAtATimeAndAllAtOnceGiveAndLetOtherEventsRun)
{
    // Several search budgets of text without links first; a lone "%" stays; the last link is unclosed.
    const QByteArray page = QByteArray(4 * 1024 * 1024, 'x') + pageOf(300) + R"(href="ftp://h/f1.mp3" href='ftp://later/x.mp3')"
        + R"( href="http://w/x.html" href="ftp://other/a%20b.mp3" href="ftp://h/c%" href="ftp://h/)";
    limitSlices(1us);
    extraction.start(page, ParseMode::All);
    int between = 0; // turns of other events while the job runs
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { between += extraction.isRunning(); });
    other.start(0);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_GT(between, 2);
    EXPECT_EQ(panel(), u"Search Results: 602") << "current once the job is done";

    Crawl oneByOne, atOnce;
    ParsePage(page, ParseMode::All, "music",
              [&](QByteArrayView link, bool http) { oneByOne.results.AddResult(link, http); });
    EXPECT_EQ(ExtractPage(page, ParseMode::All, "music", atOnce.results), 602);
    EXPECT_EQ(atOnce.panel(), u"Search Results: 602");
    EXPECT_EQ(outcome() + atOnce.outcome(), oneByOne.outcome() + oneByOne.outcome());
}

TEST_F(PageExtractionTest, StopEndsAtTheNextLink)
{
    // Stop arrives between two slices, after the third result was shown.
    QObject::connect(&status, &StatusLine::textChanged, &status, [this](const QString &, const QString &text) {
        state.searchStopped = state.searchStopped || text == u"Search Results: 3";
    });
    limitSlices(1s, 1);
    state.searchStopped = true; // before the first slice: nothing
    extraction.start(pageOf(50), ParseMode::All);
    ASSERT_TRUE(finished.wait(10000));
    state.searchStopped = false;
    extraction.start(pageOf(50), ParseMode::All);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(state.resultCount, 3);
    EXPECT_EQ(state.servers[1].entryCount(), 3) << "the http pass never ran";
}

} // namespace
