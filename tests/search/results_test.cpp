#include "search/results.h"

#include "platform/node_tree.h"
#include "platform/status_line.h"
#include "search/link_scanner.h"
#include "search/page_extraction.h"
#include "search/search_state.h"
#include "search/status.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "support/test_files.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A node as "key text parent picture tag".
QString show(const NodeTree &tree, int i)
{
    return u"%1 %2 %3 %4 %5"_s.arg(tree.key(i), tree.text(i), QString::number(tree.parentOf(i)), tree.picture(i),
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
    // Everything a search leaves behind, to compare two ways of getting there.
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
    // link, isHTTP, the record it goes to (0: not added)
    const std::tuple<const char *, bool, int> adds[] = {
        {"ftp://H/pub/a.mp3", false, 1}, {"ftp://user:secret@H:2121/b.mp3", false, 1},
        {"ftp://H/pub/a.mp3", false, 0}, {"ftp://other@H:99/pub/a.mp3", false, 0}, {"http://H/pub/a.mp3", true, 0},
        {"http://web/b.mp3", true, 2},   {"http://H/c.mp3", true, 1}, {"ftp://web/d.mp3", false, 2},
        // The same name in another directory or letter case, and a name that only looks like a path's tail.
        {"ftp://H/mp3/a.mp3", false, 1}, {"ftp://H/pub/A.mp3", false, 1}, {"ftp://H/puba.mp3", false, 1}};
    for (const auto &[link, isHTTP, record] : adds)
        EXPECT_EQ(results.AddResult(link, isHTTP), record) << link;
    EXPECT_EQ(outcome(), (QStringList{"8", "FTP FTP 0 Engine ", "HTTP HTTP 0 Engine ", "ftp://H H 1 Untested 1",
                                      "http://web web 2 Working 2",
                                      "ftp://H /pub/|a.mp3 /|b.mp3 /|c.mp3 /mp3/|a.mp3 /pub/|A.mp3 /|puba.mp3",
                                      "http://web /|b.mp3 /|d.mp3"}));
}

// After unescaping, the host is what follows the last "@" before the path; a bracketed IPv6 host
// keeps its colons. A listener hears each link as it was found.
TEST_F(ResultsTest, EscapedAtSignsAndBracketedHostsGroupByTheRealHost)
{
    QList<QByteArray> heard;
    results.setEntryListener([&](int, int, QByteArrayView link) { heard << link.toByteArray(); });
    const QByteArray page = R"(href="ftp://user:p%40ss@at.example/a/1.mp3" href="ftp://at.example/a/2.mp3")"
                            R"( href="ftp://[::1]:2121/x.mp3" href="ftp://u@[::1]/y.mp3" href="ftp://H/a@b/c.mp3")";
    ExtractPage(page, ParseAll, "", results);
    EXPECT_EQ(state.resultCount, 5);
    EXPECT_EQ(outcome().mid(3), (QStringList{"ftp://user:p@ss@at.example at.example 1 Untested 1",
                                             "ftp://[::1]:2121 [::1] 1 Untested 2", "ftp://H H 1 Untested 3",
                                             "ftp://user:p@ss@at.example /a/|1.mp3 /a/|2.mp3",
                                             "ftp://[::1]:2121 /|x.mp3 /|y.mp3", "ftp://H /a@b/|c.mp3"}));
    EXPECT_EQ(heard, (QList<QByteArray>{"ftp://user:p@ss@at.example/a/1.mp3", "ftp://at.example/a/2.mp3",
                                        "ftp://[::1]:2121/x.mp3", "ftp://u@[::1]/y.mp3", "ftp://H/a@b/c.mp3"}));
}

TEST_F(ResultsTest, WhatIsNotAResultAndHostsAreComparedExactlyWhole)
{
    const QByteArray links[] = {
        "ftp://h/pub/",     "ftp://h",           "ftp:///a.mp3",    "ftp://user@/a.mp3", "ftp://:21/a.mp3",
        "ftp://h/a\nb.mp3", "ftp://h/a\x7f.mp3", "ftp://h\r/a.mp3", QByteArray("ftp://h/a\0b", 11),
        "FTP/a.mp3", // its server URL would be a root's key
    };
    for (const QByteArray &link : links)
        EXPECT_EQ(results.AddResult(link, false) + results.AddResult(link, true), 0) << link.toStdString();
    EXPECT_EQ(outcome(), QStringList({u"0"_s, u"FTP FTP 0 Engine "_s, u"HTTP HTTP 0 Engine "_s}));

    // Hosts are compared exactly, whole, and never with the roots.
    const QByteArray longHost = "ftp://" + QByteArray(60, 'h');
    const QByteArray hostLinks[] = {"ftp://Host/a", "ftp://host/a", "FTP://HOST/a", "ftp://FTP/a", "http://HTTP/b",
                                longHost + ".net/a", longHost + ".org/a", longHost + ".net/b", "ftp://FTP/c"};
    for (const QByteArray &link : hostLinks)
        results.AddResult(link, link.startsWith("http"));
    ASSERT_EQ(ftpList.count(), 9);
    EXPECT_EQ(QStringList({show(ftpList, 5), show(ftpList, 6), show(ftpList, 7)}).join(u','),
              u"FTP://HOST HOST 1 Untested 3,ftp://FTP FTP 1 Untested 4,http://HTTP HTTP 2 Working 5");
    EXPECT_EQ(show(state.servers[4]) + ',' + show(state.servers[6]), "ftp://FTP /|a /|c," + longHost + ".net /|a /|b");
}

TEST_F(ResultsTest, ASecondSearchStartsWithTheRootsAndKeepsTheRecords)
{
    results.AddResult("ftp://a/1.mp3", false);
    results.AddResult("ftp://b/1.mp3", false);
    results.stage("ftp://a/2.mp3", false);
    results.startSearch();
    state.resultCount = 0; // the search start's reset
    EXPECT_EQ(results.addStaged(), 0) << "staged links are dropped";
    EXPECT_EQ(show(ftpList, 1) + show(ftpList, 2), u"FTP FTP 0 Engine HTTP HTTP 0 Engine ");
    EXPECT_TRUE(ftpList.expanded(1) && ftpList.expanded(2));
    EXPECT_EQ(results.AddResult("ftp://a/1.mp3", false), 3) << "a new node and record for a known host";
    // The old records are kept as they were.
    EXPECT_EQ(outcome().mid(3), (QStringList{"ftp://a a 1 Untested 3", "ftp://a /|1.mp3", "ftp://b /|1.mp3", "ftp://a /|1.mp3"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(), u"Search Results: 1");
    results.AddResult("ftp://a/3.mp3", false);
    results.flushStatus();
    EXPECT_EQ(panel(), u"Search Results: 2");
}

TEST(ServerRecord, CopiesAreIndependentAndDuplicatesAreFoundAtAnySize)
{
    ServerRecord record("ftp://h");
    const QByteArrayView rest = QByteArrayView("ftp://h/pub/a.mp3").sliced(7);
    EXPECT_TRUE(record.addEntry(rest.first(5), rest.sliced(5)));
    EXPECT_FALSE(record.addEntry(QByteArray("/pub/"), QByteArray("a.mp3")));
    EXPECT_TRUE(record.addEntry("/pub", "/a.mp3")) << "a different split is a different entry";
    ServerRecord small = record;
    EXPECT_TRUE(small.addEntry("", QByteArray("a\0b", 3)));
    const auto path = [](int i) { return "/d" + QByteArray::number(i % 7) + "/"; };
    const auto name = [](int i) { return "f" + QByteArray::number(i); };
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(record.addEntry(path(i), name(i)));
    ServerRecord big = record;
    for (int i = 0; i < 500; ++i) {
        ASSERT_FALSE(record.addEntry(path(i), name(i))) << i;
        ASSERT_EQ(record.Paths(i + 3) + record.FileNames(i + 3), path(i) + name(i));
    }
    EXPECT_FALSE(record.addEntry("/pub/", "a.mp3")) << "the first entry, now that the record is big";
    EXPECT_FALSE(big.addEntry("/d3/", "f3"));
    EXPECT_TRUE(big.addEntry("/d3/", "f500"));
    EXPECT_EQ(show(small), QByteArray("ftp://h /pub/|a.mp3 /pub|/a.mp3 |a\0b", 36));
    for (const int j : {-1, 0, 4})
        EXPECT_TRUE(small.FileNames(j).isEmpty() && small.Paths(j).isEmpty()) << j;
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

class PageExtractionTest : public ResultsTest
{
protected:
    void SetUp() override { state.searchString = "music"; }
    PageExtraction extraction{state, results};
    QSignalSpy finished{&extraction, &PageExtraction::finished};
};

TEST_F(PageExtractionTest, SlicesGiveWhatOneLinkAtATimeAndAllAtOnceGiveAndLetOtherEventsRun)
{
    const QByteArray page = pageOf(300)
        + R"(href="ftp://h/f1.mp3" href='ftp://later/x.mp3' href="http://w/x.html" href="ftp://other/a%20b.mp3")";
    extraction.setSliceLimits(1us);
    extraction.start(page, ParseAll);
    int between = 0; // turns of other events while the job runs
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { between += extraction.isRunning(); });
    other.start(0);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_GT(between, 2);
    EXPECT_EQ(panel(), u"Search Results: 601") << "current once the job is done";

    Crawl oneByOne, atOnce;
    ParsePage(page, ParseAll, "music", [&](QByteArrayView link, bool http) { oneByOne.results.AddResult(link, http); });
    EXPECT_EQ(ExtractPage(page, ParseAll, "music", atOnce.results), 601);
    EXPECT_EQ(atOnce.panel(), u"Search Results: 601");
    EXPECT_EQ(outcome() + atOnce.outcome(), oneByOne.outcome() + oneByOne.outcome());
}

TEST_F(PageExtractionTest, StopEndsAtTheNextLink)
{
    // Stop arrives between two slices, after the third result was shown.
    QObject::connect(&status, &StatusLine::textChanged, &status, [this](const QString &, const QString &text) {
        state.searchStopped = state.searchStopped || text == u"Search Results: 3";
    });
    extraction.setSliceLimits(1s, 1);
    extraction.start(pageOf(50), ParseAll);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(state.servers[1].entryCount(), 3) << "the http pass never ran";
    EXPECT_EQ(state.resultCount, 3);
}

TEST_F(PageExtractionTest, BadPagesUnknownModesAndStopBeforeTheFirstSliceFinish)
{
    const std::pair<QByteArray, int> pages[] = {
        {QByteArray(4 * 1024 * 1024, 'x') + "href=\"ftp://h/last.mp3\"", ParseAll},
        {"href=\"ftp://h/a%00.mp3\" href=\"ftp://h/c%\" href=\"ftp://h/", ParseAll},
        {QByteArray(1024 * 1024, '\0') + "href='ftp://h/nul.mp3'", ParseAll}, {QByteArray(), ParseAll}, {pageOf(5), 0},
        {pageOf(5), 4}};
    for (const auto &[page, mode] : pages) {
        extraction.start(page, mode);
        ASSERT_TRUE(finished.wait(10000));
    }
    extraction.start(pageOf(5), ParseAll);
    state.searchStopped = true;
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 7);
    EXPECT_EQ(show(state.servers[1]), "ftp://h /|last.mp3 /|c% /|nul.mp3") << "a lone % stays";
    EXPECT_EQ(panel(), u"Search Results: 3");
}

TEST_F(PageExtractionTest, StartingAgainOrDeletingDropsTheRunningJob)
{
    extraction.setSliceLimits(1s, 1);
    extraction.start(pageOf(50), ParseAll);
    extraction.start("href=\"ftp://h/only.mp3\"", ParseAll);
    ASSERT_TRUE(finished.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(state.resultCount, 1);

    auto job = std::make_unique<PageExtraction>(state, results);
    job->setSliceLimits(1s, 1);
    job->start(pageOf(100), ParseAll);
    QCoreApplication::processEvents();
    job.reset();
    const int count = state.resultCount;
    QCoreApplication::processEvents();
    EXPECT_EQ(state.resultCount, count);
    EXPECT_LT(count, 200);
}

} // namespace
