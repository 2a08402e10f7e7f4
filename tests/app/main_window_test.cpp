#include "app/core.h"
#include "app/main_window.h"
#include "catalogue/engine_catalogue.h"
#include "platform/process_launcher.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/peers.h"
#include "support/scripted_server.h"
#include "support/test_files.h"
#include "support/widgets.h"

namespace {

using namespace Qt::StringLiterals;

// Engines Alpha (ticked) and Beta, whose page lists two files of one FTP server; client 1 is /bin/fake.
struct MainWindowTest : ::testing::Test
{
    void SetUp() override
    {
        const QByteArray at = "http://127.0.0.1:" + QByteArray::number(server.port());
        writeBytes(dir.filePath(kSettingsFile), catalogueText({{"Alpha", at + "/a?q=%s"}, {"Beta", at + "/b?q=%s", ""}},
                                                              "[Clients]\r\nCount=1\r\nClient1=fake\r\n[fake]\r\nArgs=-o \"%h\" %f\r\n"));
        server.setHandler([](ScriptedServer::Connection &c) {
            ScriptedServer::reply(c, "<a href=\"ftp://u:pw@files.example:2121/pub/a.mp3\"></a><a href=\"ftp://files.example/pub/b.mp3\"></a>"
                                     "<a href=\"HTTP://web.example/m/song.ogg\"></a>");
        });
        store.values = {{u"FTP_PATH"_s, u"/bin/fake"_s}, {u"FTP_CLIENT"_s, u"1"_s}};
        core.startUp();
        window = std::make_unique<MainWindow>(core, prompts);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    ScriptedServer server;
    QTemporaryDir dir;
    MemoryPreferenceStore store;
    RecordingShell shell;
    RecordingLauncher launcher;
    ScriptedPrompts prompts;
    Core core{dir.path(), {store, shell, launcher}};
    std::unique_ptr<MainWindow> window;
};

// Enter in the text box searches; the file nodes of the selected server hand their link on, a directory node nothing.
TEST_F(MainWindowTest, GetFileHandsTheSelectedFileToTheClient)
{
    part<QLineEdit>(*window, u"SearchText"_s)->setText(u"song"_s);
    QTest::keyClick(part<QLineEdit>(*window, u"SearchText"_s), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.searching(); }, 10000));
    const int server = core.ftpList().indexOf(u"ftp://u:pw@files.example:2121"_s);
    ASSERT_EQ(core.fileCount(server), 2); // both files are this server's, the first one found
    part<QTreeView>(*window, u"FTPList"_s)->setCurrentIndex(core.ftpList().modelIndex(server));
    QStringList info;
    for (const char *field : {"tAddress", "tPort", "tName", "tPass"}) info << part<QLineEdit>(*window, field)->text();
    EXPECT_EQ(info.join(u' '), u"files.example 2121 u pw"_s);
    for (const int node : {1, 2}) {
        part<QTreeView>(*window, u"LinksList"_s)->setCurrentIndex(core.linksList().modelIndex(node));
        part<QAction>(*window, u"resultsMenuClick(1)"_s)->trigger();
    }
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(QStringList{launcher.starts[0].program} + launcher.starts[0].arguments, (QStringList{"/bin/fake", "-o", "files.example", "a.mp3"}));
}

TEST_F(MainWindowTest, ClosingSavesTheTicksAndTheTestSwitch)
{
    // "Re Test Results" switches testing on; "Test Results" off and on again.
    QAction *testResults = part<QAction>(*window, u"AdvancedMenuClick(0)"_s);
    for (int i = 0; i < 2; ++i) part<QAction>(*window, u"AdvancedMenuClick(1)"_s)->trigger();
    EXPECT_TRUE(testResults->isChecked());
    testResults->trigger();
    EXPECT_FALSE(testResults->isChecked());
    testResults->trigger();
    core.enginesList().setChecked(2, true);
    part<QAction>(*window, u"FileMenuClick(0)"_s)->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(core.profile().ReadProfile(kSettingsFile, u"Beta"_s, u"Active"_s, {}) + store.values.value(u"TestStopped"_s), u"True-1"_s);
}

// Options and the ticks and switches stored at close: what cannot be stored is said, and the
// options apply all the same.
TEST_F(MainWindowTest, WhatCannotBeStoredIsSaid)
{
    store.failing = true;
    prompts.steps = {[](QDialog &options) { part<QLineEdit>(options, u"MaxSearch"_s)->setText(u"3"_s); options.close(); }};
    part<QAction>(*window, u"EditMenuClick(0)"_s)->trigger();
    EXPECT_EQ(core.preferences().maxSearch, 3);
    const ReadOnlyFolder readOnly(dir.path());
    window->close();
    QStringList expected{u"Kestrune: Error, the options could not be stored in memory; they apply until Kestrune closes"_s,
                         u"Kestrune: Error, the engines' ticks could not be stored in "_s + dir.filePath(kSettingsFile)
                             + u"; the view and test choices could not be stored in memory"_s};
    if (!readOnly.effective()) expected[1].replace(QRegularExpression(u"the engines.*; "_s), QString());
    EXPECT_EQ(prompts.warned, expected);
}

// Edit > Settings: add lftp, choose it and the download folder, close; search (the Edit menu rests
// meanwhile), right-click the file, "Get File", and the file arrives from a real FTP server.
TEST_F(MainWindowTest, AClientAddedInTheOptionsIsTheOneGetFileStarts)
{
    QTemporaryDir ftpRoot, downloads;
    writeBytes(ftpRoot.filePath(u"song.mp3"_s), "ID3 bytes");
    FtpPeer ftp(ftpRoot.path());
    ASSERT_TRUE(ftp.start()) << ftp.output().toStdString();
    server.setHandler([link = "ftp://127.0.0.1:" + QByteArray::number(ftp.port()) + "/song.mp3"](ScriptedServer::Connection &c) {
        ScriptedServer::reply(c, "<a href=\"" + link + "\">song</a>");
    });
    ProcessLauncher real;
    launcher.forward = &real;
    prompts.chosen = downloads.path();
    prompts.steps = {
        [](QDialog &options) {
            auto *tree = part<QTreeWidget>(options, u"SettingsOpts"_s);
            tree->setCurrentItem(tree->topLevelItem(2));
            click(options, u"AddBtn"_s);
            part<QListWidget>(options, u"ClientsList"_s)->setCurrentRow(1);
            click(options, u"CuteLocalChoose"_s);
            click(options, u"SaveBttn"_s);
        },
        editor(u"lftp"_s, u"/usr/bin/lftp"_s, u"-f \"%s\""_s,
               u"open -p \"%o\" -- \"%h\"\nuser \"%u\" \"%p\"\ncd \"%r\"\n[get -O \"%l\" -- \"%f\"]\nbye"_s)};
    part<QAction>(*window, u"EditMenuClick(0)"_s)->trigger();
    EXPECT_EQ(prompts.shown, (QStringList{"Options", "newClientForm"}));

    QMenu *edit = part<QMenu>(*window, u"EditMenu"_s);
    part<QLineEdit>(*window, u"SearchText"_s)->setText(u"song"_s);
    QAction *updateEngines = part<QAction>(*window, u"HelpMenuClick(3)"_s);
    QTest::keyClick(part<QLineEdit>(*window, u"SearchText"_s), Qt::Key_Return);
    EXPECT_FALSE(edit->menuAction()->isEnabled() || updateEngines->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.searching(); }, 20000));
    EXPECT_TRUE(edit->menuAction()->isEnabled() && updateEngines->isEnabled());
    part<QTreeView>(*window, u"FTPList"_s)->setCurrentIndex(core.ftpList().modelIndex(core.ftpList().indexOf(u"ftp://127.0.0.1:"_s + QString::number(ftp.port()))));
    part<QTreeView>(*window, u"LinksList"_s)->setCurrentIndex(core.linksList().modelIndex(2)); // under its directory
    part<QAction>(*window, u"resultsMenuClick(1)"_s)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(downloads.filePath(u"song.mp3"_s)) == "ID3 bytes"; }, 20000));
}

// Help > "Check for Upgrade", "Update Engines" and "Update Clients" against nginx: a newer version's text opens its
// address; a list grows the window, and "Update" merges it: the engine list shows the merged engines at once.
TEST_F(MainWindowTest, TheHelpMenusUpdatesMergeWhatNginxOffers)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(u"~quenmar/cgi-bin"_s);
    writeBytes(root.filePath(u"~quenmar/cgi-bin/searchup.cgi"_s), "2 1 7 http://kestrune.example/get");
    writeBytes(root.filePath(u"~quenmar/cgi-bin/enginesup.cgi"_s), "2026-12-01\nNew%20One\nhttp://new1/\nhttp://new1/?q=%s\n");
    writeBytes(root.filePath(u"~quenmar/cgi-bin/clients.txt"_s), "2026-11-30\n1\nncftp\n%s\n{--\nopen %h\n--}\n");
    NginxPeer nginx(root.path());
    ASSERT_TRUE(nginx.start()) << nginx.output().toStdString();
    core.update().setServer({"127.0.0.1", nginx.port()});
    const auto answered = [](QDialog &window, const QString &text) {
        return QTest::qWaitFor([&] { return part<QLineEdit>(window, u"tCheck"_s)->text() == text; }, 10000);
    };
    int smallHeight = 0;
    prompts.steps = {
        [&](QDialog &window) {
            ASSERT_TRUE(answered(window, u"new Version 2.1 Build 7 Available"_s));
            smallHeight = window.height();
            QTest::mouseClick(part<QLineEdit>(window, u"tCheck"_s), Qt::LeftButton);
            window.close();
        },
        [&](QDialog &window) {
            ASSERT_TRUE(answered(window, u"Engines were last updated on 2026-12-01"_s));
            EXPECT_GT(window.height(), smallHeight + 150) << "the list and the button show";
            click(window, u"UpdateBtn"_s);
            EXPECT_FALSE(window.isVisible());
        },
        [&](QDialog &window) {
            ASSERT_TRUE(answered(window, u"Clients were last updated on 2026-11-30"_s));
            click(window, u"UpdateBtn"_s);
        }};
    for (const int item : {2, 3, 4}) part<QAction>(*window, u"HelpMenuClick(%1)"_s.arg(item))->trigger();
    EXPECT_EQ(prompts.shown, QStringList(3, u"updateCheckForm"_s));
    EXPECT_EQ(core.profile().ReadProfile(kSettingsFile, u"Clients"_s, u"Client2"_s, {}), u"ncftp"_s);
    EXPECT_EQ(shell.opened, QStringList{u"http://kestrune.example/get"_s});
    const NodeTree &engines = core.enginesList();
    ASSERT_EQ(engines.count(), 1) << "one engine listed: Count is the list's";
    EXPECT_EQ(engines.text(1) + u' ' + engines.key(1), u"New One http://new1/?q=%s"_s);
}

// Every menu with its items in order ("=" caption, "-" a separator, "*" a check mark), each found
// by its array's name and index; View, Documentation and About at work.
TEST_F(MainWindowTest, TheMenusCarryEveryCommandAtItsIndex)
{
    QStringList menus;
    for (QAction *menu : window->menuBar()->actions()) {
        QStringList items{menu->menu()->objectName() + u'=' + menu->text()};
        for (QAction *item : menu->menu()->actions())
            items << item->objectName() + u'=' + (item->isSeparator() ? u"-"_s : item->text()) + (item->isChecked() ? u"*"_s : u""_s);
        menus << items.join(u", "_s);
    }
    EXPECT_EQ(menus, (QStringList{
                         u"FileMenu=File, FileMenuClick(0)=Exit"_s,
                         u"EditMenu=Edit, EditMenuClick(0)=Settings, EditMenuClick(1)=Engines List"_s,
                         u"ViewMenu=View, ViewMenuClick(1)=List, ViewMenuClick(2)=Half Detailed, ViewMenuClick(3)=Detailed*"_s,
                         u"AdvancedMenu=Tests, AdvancedMenuClick(0)=Test Results, AdvancedMenuClick(1)=Re Test Results, AdvancedMenuClick(2)=Verify Results"_s,
                         u"HelpMenu=Help, HelpMenuClick(0)=Documentation, HelpMenuClick(1)=-, HelpMenuClick(2)=Check for Upgrade, "
                         "HelpMenuClick(3)=Update Engines, HelpMenuClick(4)=Update Clients, HelpMenuClick(5)=-, HelpMenuClick(6)=About"_s}));

    // A new view is set before the list is rebuilt in it; the checked one rebuilds nothing.
    core.startSearch(u"song"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.searching(); }, 10000));
    part<QTreeView>(*window, u"FTPList"_s)->setCurrentIndex(core.ftpList().modelIndex(core.ftpList().indexOf(u"ftp://u:pw@files.example:2121"_s)));
    QList<int> rebuilt;
    QObject::connect(&core.linksList(), &NodeTree::modelReset, [&] { rebuilt << int(core.preferences().listViewType) * 10 + core.linksList().count(); });
    for (const int item : {1, 2, 3, 3}) part<QAction>(*window, u"ViewMenuClick(%1)"_s.arg(item))->trigger();
    EXPECT_EQ(rebuilt, (QList<int>{12, 22, 33}));
    EXPECT_TRUE(part<QAction>(*window, u"ViewMenuClick(3)"_s)->isChecked() && !part<QAction>(*window, u"ViewMenuClick(2)"_s)->isChecked());

    QString nameLine, guide;
    prompts.steps = {[&](QDialog &about) {
        nameLine = part<QLabel>(about, u"NameLbl"_s)->text();
        guide = part<QPlainTextEdit>(about, u"Text1"_s)->toPlainText();
        QTest::mouseClick(part<QLabel>(about, u"NameLbl"_s), Qt::LeftButton);
        click(about, u"DoneBtn"_s);
        EXPECT_FALSE(about.isVisible());
    }};
    writeBytes(dir.filePath(u"documentation.html"_s), "an older guide");
    part<QAction>(*window, u"HelpMenuClick(0)"_s)->trigger();
    EXPECT_TRUE(readBytes(dir.filePath(u"documentation.html"_s)).contains("<title>Kestrune — User Guide</title>"));
    part<QAction>(*window, u"HelpMenuClick(6)"_s)->trigger();
    EXPECT_EQ(nameLine, u"Kestrune v2.0 Build 0"_s);
    EXPECT_TRUE(guide.startsWith(u"-Press DEL to delete found results\n-Right click"_s) && guide.count(u'\n') == 8) << guide.toStdString();
    EXPECT_EQ(shell.opened, (QStringList{dir.filePath(u"documentation.html"_s), u"https://kestrune.org/"_s}));
}

// The window snaps back to the design's inner area; the bar, dragged with the mouse, widens the
// result tree and narrows the links list.
TEST_F(MainWindowTest, TheWindowKeepsItsSmallestSizeAndTheBarShares)
{
    window->resize(300, 200);
    EXPECT_EQ(window->centralWidget()->size() + QSize(0, window->statusBar()->height()), QSize(649, 364));
    auto *bar = part<QWidget>(*window, u"ResizeBar"_s);
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 10));
    QTest::mouseMove(bar, QPoint(41, 10));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(41, 10));
    const QRect tree = part<QWidget>(*window, u"FTPList"_s)->geometry(), links = part<QWidget>(*window, u"LinksList"_s)->geometry();
    EXPECT_EQ(QList<int>({tree.left(), tree.width(), bar->x(), links.left(), links.right()}), QList<int>({99, 171 + 40, 310, 313, 648}));
}

// The links list's menu is the selected row's, whatever row the right click is on: all of it for
// an FTP file, "Copy Location" alone for an HTTP one, none for a directory row or no row.
TEST_F(MainWindowTest, TheLinksMenuActsOnTheSelectedRow)
{
    core.startSearch(u"song"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.searching(); }, 10000));
    auto *ftp = part<QTreeView>(*window, u"FTPList"_s);
    auto *links = part<QTreeView>(*window, u"LinksList"_s);
    auto *menu = part<QMenu>(*window, u"resultsMenu"_s);
    // The menu's items as shown: "+" usable, "." greyed, nothing when hidden; "" when no menu shows.
    const auto rightClick = [&](int row, Qt::MouseButton button = Qt::RightButton) {
        const int selected = core.linksList().nodeIndex(links->currentIndex());
        QTest::mouseClick(links->viewport(), button, {}, links->visualRect(core.linksList().modelIndex(row)).center());
        QString shown;
        for (QAction *item : menu->actions())
            shown += item->isVisible() && menu->isVisible() ? (item->isEnabled() ? u"+"_s : u"."_s) : u""_s;
        menu->close();
        EXPECT_EQ(core.linksList().nodeIndex(links->currentIndex()), selected) << "the click moves no selection";
        return shown;
    };
    ftp->setCurrentIndex(core.ftpList().modelIndex(core.ftpList().indexOf(u"ftp://u:pw@files.example:2121"_s)));
    ASSERT_EQ(core.linksList().text(2), u"a.mp3"_s);
    EXPECT_EQ(rightClick(2), u""_s);
    links->setCurrentIndex(core.linksList().modelIndex(2));
    EXPECT_EQ(rightClick(1), u"++++"_s);
    EXPECT_EQ(rightClick(2, Qt::LeftButton) + rightClick(2, Qt::MiddleButton), u""_s);
    // The context event of a right press shows nothing (the release does); the menu key's does.
    for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        QContextMenuEvent event(reason, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(reason == QContextMenuEvent::Mouse ? links->viewport() : links, &event);
        EXPECT_EQ(menu->isVisible(), reason == QContextMenuEvent::Keyboard);
        menu->close();
    }
    part<QAction>(*window, u"copyLClick"_s)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"ftp://u:pw@files.example:2121/pub/a.mp3"_s);
    links->setCurrentIndex(core.linksList().modelIndex(1));
    EXPECT_EQ(rightClick(2), u""_s);

    ftp->setCurrentIndex(core.ftpList().modelIndex(core.ftpList().indexOf(u"HTTP://web.example"_s)));
    links->setCurrentIndex(core.linksList().modelIndex(2));
    EXPECT_EQ(rightClick(2), u"...+"_s);
    part<QAction>(*window, u"resultsMenuClick(1)"_s)->trigger();
    EXPECT_TRUE(launcher.starts.isEmpty());
}

// Edit > "Engines List": the close box keeps the file as it was; "Done" stores the edits and the
// file's ticks of the moment the editor opened.
TEST_F(MainWindowTest, TheEngineEditorChangesTheCatalogueOnDoneOnly)
{
    const QString at = u"http://127.0.0.1:"_s + QString::number(server.port());
    const auto box = [](QDialog &editor, const char *name) { return part<QLineEdit>(editor, QString::fromLatin1(name)); };
    const auto select = [](QDialog &editor, int row) {
        auto *tree = part<QTreeView>(editor, u"SearchEngines"_s);
        tree->setCurrentIndex(tree->model()->index(row, 0));
        return tree;
    };
    const auto update = [&](QDialog &editor, const QString &name, const QString &url, const QString &query) {
        for (const auto &[field, text] : {std::pair{"tName", name}, {"tURL", url}, {"tQuery", query}})
            box(editor, field)->setText(text);
        click(editor, u"UpdateBtn"_s);
    };
    prompts.steps = {
        [&](QDialog &editor) {
            QTest::keyClick(select(editor, 0), Qt::Key_Delete);
            EXPECT_EQ(part<QTreeView>(editor, u"SearchEngines"_s)->model()->rowCount(), 1);
            update(editor, u"Gamma"_s, {}, u"http://g/%s"_s);
            editor.close();
        },
        [&](QDialog &editor) {
            QTreeView *tree = select(editor, 0);
            const QPoint row = tree->visualRect(tree->currentIndex()).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row); // a double click's first press
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row);
            EXPECT_EQ(box(editor, "tName")->text() + box(editor, "tQuery")->text(), u"Alpha"_s + at + u"/a?q=%s"_s);
            update(editor, u" Gamma "_s, u" http://g/ "_s, u"http://g/?q=%S"_s);
            EXPECT_EQ(box(editor, "tName")->text() + box(editor, "tURL")->text(), u"Gammahttp://g/"_s);
            update(editor, u"Gamma"_s, {}, u"http://g/?q="_s);
            update(editor, u"Alpha"_s, {}, u"http://g/?q=%S"_s);
            QTest::keyClick(select(editor, 1), Qt::Key_Delete);
            click(editor, u"NewBtn"_s);
            EXPECT_EQ(box(editor, "tName")->text() + box(editor, "tURL")->text() + box(editor, "tQuery")->text(), u""_s);
            click(editor, u"DoneBtn"_s);
            EXPECT_FALSE(editor.isVisible());
        }};
    const QByteArray before = readBytes(dir.filePath(kSettingsFile));
    core.enginesList().setChecked(1, false);
    part<QAction>(*window, u"EditMenuClick(1)"_s)->trigger();
    EXPECT_EQ(readBytes(dir.filePath(kSettingsFile)), before);
    EXPECT_EQ(core.enginesList().count(), 2);
    part<QAction>(*window, u"EditMenuClick(1)"_s)->trigger();
    EXPECT_EQ(prompts.warned, (QStringList{u"Kestrune: Error, could not find %s in query string"_s, u"Kestrune: Error, Gamma already uses this query string"_s}));
    const NodeTree &engines = core.enginesList();
    ASSERT_EQ(engines.count(), 2);
    EXPECT_EQ(QStringList({engines.text(1), engines.text(2), engines.tag(2).toString(), engines.key(2)}).join(u' '), u"Alpha Gamma http://g/ http://g/?q=%S"_s);
    EXPECT_TRUE(engines.checked(1) && !engines.checked(2)) << "Alpha's tick as the file had it";
    EXPECT_EQ(core.profile().ReadProfile(kSettingsFile, u"Beta"_s, u"QUERY"_s, {}), at + u"/b?q=%s"_s) << "its section stays";
}

} // namespace

namespace {

// "Verify Results" after a search over two real FTP servers: the tick while it runs, each file's
// size and date in every layout, each server's picture and what it said.
TEST_F(MainWindowTest, VerifyResultsShowsSizesDatesAndWhatEachServerSaid)
{
    QTemporaryDir root;
    writeSong(root.path());
    FtpPeer anonymous(root.path()), login(root.path(), u"fan"_s, u"secret"_s, u"127.0.0.2"_s);
    ASSERT_TRUE(anonymous.start() && login.start()) << anonymous.output().toStdString() << login.output().toStdString();
    const QString a = u"ftp://127.0.0.1:%1"_s.arg(anonymous.port()), b = u"ftp://fan:secret@127.0.0.2:%1"_s.arg(login.port());
    server.setHandler([&](ScriptedServer::Connection &c) {
        ScriptedServer::reply(c, (u"<a href=\"%1/pub/song.mp3\"></a><a href=\"%1/pub/gone.mp3\"></a><a href=\"%2/pub/song.mp3\"></a>"_s).arg(a, b).toLatin1());
    });
    auto *verify = part<QAction>(*window, u"AdvancedMenuClick(2)"_s);
    auto *links = part<QTreeView>(*window, u"LinksList"_s), *ftp = part<QTreeView>(*window, u"FTPList"_s);
    core.startSearch(u"song"_s);
    verify->trigger(); // during the search: it waits for the end, ticked
    EXPECT_TRUE(verify->isChecked() && core.searching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.searching() && !core.verifying() && !verify->isChecked(); }, 20000));

    const int anonymousNode = core.ftpList().indexOf(a), loginNode = core.ftpList().indexOf(b);
    EXPECT_EQ(pictureKey(core.ftpList().picture(anonymousNode)) + u' ' + pictureKey(core.ftpList().picture(loginNode)), u"CheckMark CheckMark"_s);
    EXPECT_TRUE(core.ftpList().toolTip(loginNode).contains(u"\nLogin: 230 "_s) && core.ftpList().toolTip(anonymousNode).contains(u"\nGreeting: 220 "_s));

    const QString date = QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56), Qt::UTC).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    for (const int layout : {1, 2, 3}) {
        part<QAction>(*window, u"ViewMenuClick(%1)"_s.arg(layout))->trigger();
        ftp->setCurrentIndex(core.ftpList().modelIndex(anonymousNode));
        const NodeTree &list = core.linksList();
        const int present = list.indexOf(a + u"/pub/song.mp3"_s), gone = list.indexOf(a + u"/pub/gone.mp3"_s);
        EXPECT_EQ(QStringList({list.cellText(present, 1), list.cellText(present, 2), list.cellText(gone, 1), list.cellText(gone, 2)}),
                  QStringList({u"1.2 kB"_s, date, u"missing"_s, u""_s})) << "layout " << layout;
        EXPECT_FALSE(links->isHeaderHidden() || links->isColumnHidden(1) || links->isColumnHidden(2));
    }
    verify->trigger(); // a second verify, stopped by the next click: the servers get their marks back
    verify->trigger();
    EXPECT_TRUE(!verify->isChecked() && !core.verifying() && core.ftpList().picture(anonymousNode) == Picture::CheckMark);
    // A new search forgets it all: no columns until its servers are verified.
    core.startSearch(u"song"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.searching(); }, 10000));
    ftp->setCurrentIndex(core.ftpList().modelIndex(core.ftpList().indexOf(a)));
    EXPECT_EQ(core.linksList().cellText(1, 1) + pictureKey(core.ftpList().picture(core.ftpList().indexOf(a))) + (links->isColumnHidden(1) ? u" hidden"_s : u""_s), u"Untested hidden"_s);
}

} // namespace
