// The main window's tray and window behaviours: the five operations, start
// hidden, minimize to the tray, and never hiding into a tray that is not there.
#include "testlib/Windows.h"
#include "app/TaskListView.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "testlib/TestSupport.h"
#include "testlib/TrayForTest.h"
#include "widgets/ScreenMagnet.h"
#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <functional>

using namespace TestSupport;

// Each test slot gets a fresh program and tray from init, builds the main window through
// startShown or by hand, calls its Apply, HideToTray, click and timer handlers directly, and
// checks visibility, window flags and tray state. cleanup tears both down again before the next
// slot.
class TestTrayWindow : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;
    // Kept optional so init can emplace a new one for every test and cleanup can reset it. The
    // startHidden and minimize rows call setAvailable on it to decide whether the desktop appears
    // to have a tray at all.
    std::optional<TrayForTest> m_tray;

    QString ini() const { return ProgramFolder() + SettingsFile::FileName; }

    // The program as start-up leaves it, shown and exposed.
    void startShown(const QByteArray &settings = {})
    {
        // The settings lines are appended under the [Settings] header, so the default empty
        // argument writes a file holding only the header.
        writeFile(ini(), "[Settings]\n" + settings);
        // Replacing the program gives each call a newly built main window that reads the file just
        // written.
        TestWindows::program() = std::make_unique<Program>();
        Form1()->FormCreate();
        Form1()->show();
        // The checks that follow compare windowHandle() and watch visibleChanged, so the window
        // must really be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
    }

    void putInTray()
    {
        // The icon is switched on first so that HideToTray has an icon to hide into. Both the
        // widget's hidden state and the form's own InTray record are then checked.
        Form1()->ApplyTrayIcon(true);
        Form1()->HideToTray();
        QVERIFY(Form1()->isHidden());
        QVERIFY(Form1()->InTray());
    }

private slots:
    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.startAfresh();
        // By default the desktop has a tray; rows that need none turn it off before calling
        // startShown.
        m_tray.emplace(true);
    }

    void cleanup()
    {
        // The windows are destroyed before the tray object is reset, the reverse of the order init
        // builds them in.
        TestWindows::destroyWindows();
        m_tray.reset();
    }

    void applyingTheSameValueAgainChangesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("on");
        // This gives six rows: three operations, each switched on and then off.
        for (const char *op : {"StayOnTop", "TrayIcon", "ScreenMagnet"})
            for (bool on : {true, false})
                QTest::addRow("%s %s", op, on ? "on" : "off") << QString::fromLatin1(op) << on;
    }

    void applyingTheSameValueAgainChangesNothing()
    {
        QFETCH(QString, operation);
        QFETCH(bool, on);
        startShown();
        // Picks which Apply call to repeat from the row's operation name.
        const std::function<void(bool)> apply = operation == "StayOnTop" ? [](bool v) { Form1()->ApplyStayOnTop(v); }
                                                : operation == "TrayIcon" ? [](bool v) { Form1()->ApplyTrayIcon(v); }
                                                                          : [](bool v) { Form1()->ApplyScreenMagnet(v); };
        // The snapshot takes in everything an Apply call could disturb: visibility, place and
        // size, flags, the native window object, the icon's visibility, the minimize-to-tray
        // setting and the magnet.
        auto state = [] {
            return std::tuple(Form1()->isVisible(), Form1()->geometry(), Form1()->windowFlags(), Form1()->windowHandle(),
                              Form1()->TrayIcon1->isVisible(), Form1()->MinimizeToTray(), Form1()->JvFormMagnet1->isActive());
        };
        // The first call may change things. Only the second call, made with the same value, must
        // leave the snapshot alone.
        apply(on);
        const auto first = state();
        int shows = 0;
        QObject watcher;
        // Connected after the first call, to the native window that exists at that point, so any
        // hide or show caused by the repeat is counted. The watcher ends the connection when the
        // test returns.
        connect(Form1()->windowHandle(), &QWindow::visibleChanged, &watcher, [&] { ++shows; });
        apply(on);
        QCOMPARE(state(), first);
        QCOMPARE(shows, 0);
        QVERIFY(Form1()->isVisible());
    }

    void stayOnTopKeepsPlaceSizeSelectionAndVisibility()
    {
        // Three tasks, so that row 1 is a middle row whose selection could be lost.
        writeFile(ProgramFolder() + TaskFile::FileName,
                  TaskFile::Serialize({task("one"), task("two"), task("three")}));
        startShown();
        Form1()->ListView1->setCurrentIndex(TestWindows::shownIndex(1, 0));
        const QRect before = Form1()->geometry();
        // The sequence on, off, on switches the flag in both directions. After each call the test
        // checks that the flag reached both the widget and its native window, and that visibility,
        // geometry and the selected row stayed the same.
        for (bool on : {true, false, true}) {
            Form1()->ApplyStayOnTop(on);
            QCOMPARE(bool(Form1()->windowFlags() & Qt::WindowStaysOnTopHint), on);
            QCOMPARE(bool(Form1()->windowHandle()->flags() & Qt::WindowStaysOnTopHint), on);
            QVERIFY(Form1()->isVisible());
            QCOMPARE(Form1()->geometry(), before);
            QCOMPARE(Form1()->ListView1->selectedRow(), 1);
        }
    }

    // A stay-on-top change makes the window system's window afresh at the
    // next show; a child with a window of its own would lose it unseen and
    // stop showing what it paints. The dialogs, the alarm dialog's window
    // built ahead included, must leave the main window's children without.
    void theMainWindowsChildrenHaveNoWindowsOfTheirOwn()
    {
        writeFile(ini(), "[Settings]\n");
        TestWindows::program() = std::make_unique<Program>();
        // Unlike startShown, the dialogs are created before FormCreate, so they exist as the main
        // window is built and shown.
        TestWindows::createDialogs();
        Form1()->FormCreate();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        // A retrying check, because the alarm dialog's native window is built from a queued call
        // after the first show. Waiting here means the children are inspected only after that
        // build has run.
        QTRY_VERIFY(AlarmBox()->internalWinId() != 0);   // built after the first show, queued
        for (QWidget *child : Form1()->findChildren<QWidget *>()) {
            // Only children that are not windows themselves are checked. On failure the message
            // names the offending widget's class.
            if (!child->isWindow())
                QVERIFY2(!child->internalWinId(), qPrintable(child->metaObject()->className()));
        }
    }

    // The icon answers while a dialog is open; its menu's commands would
    // open a second dialog over the first, so they wait until it is closed.
    void trayMenuOffersNoCommandWhileADialogIsOpen()
    {
        startShown();
        TestWindows::createDialogs();
        auto enabledEntries = [] {
            // Emitting aboutToShow updates the entries as a real opening would, without putting
            // the menu on screen.
            emit Form1()->PopupMenuTray->aboutToShow();
            QStringList names;
            for (QAction *a : {Form1()->MenuTrayNew, Form1()->MenuTrayEdit, Form1()->MenuTrayDel, Form1()->MenuTraySet,
                               Form1()->MenuTrayAbout, Form1()->MenuTrayEnd})
                if (a->isEnabled())
                    names << a->text();
            return names;
        };
        // With no dialog open, these four entries are the enabled ones; edit and delete are not
        // among them.
        const QStringList designed{Form1()->MenuTrayNew->text(), Form1()->MenuTraySet->text(),
                                   Form1()->MenuTrayAbout->text(), Form1()->MenuTrayEnd->text()};
        QCOMPARE(enabledEntries(), designed);
        // The placeholder tells a callback that never ran apart from one that found no enabled
        // entry.
        QStringList whileOpen{QStringLiteral("not looked at")};
        // The second callback runs while the About box is modal in exec; after it closes, the four
        // entries must be back.
        TestWindows::whileModal(AboutBox(), [] { AboutBox()->exec(); }, [&] { whileOpen = enabledEntries(); });
        QCOMPARE(whileOpen, QStringList());
        QCOMPARE(enabledEntries(), designed);
    }

    void trayIconOffWhileInTheTrayShowsTheWindow()
    {
        startShown("TrayIcon=1\n");
        putInTray();
        Form1()->ApplyTrayIcon(false);
        QVERIFY(Form1()->isVisible());
        QVERIFY(!Form1()->InTray());
        QVERIFY(!Form1()->TrayIcon1->isVisible());
    }

    void trayIconOffBeforeTheFirstShowLeavesTheWindowHidden()
    {
        writeFile(ini(), "[Settings]\nTrayIcon=1\n");
        TestWindows::program() = std::make_unique<Program>();
        Form1()->FormCreate();
        // Before the first show the window is hidden but not in the tray, so turning the icon off
        // must not show it.
        Form1()->ApplyTrayIcon(false);
        QVERIFY(Form1()->isHidden());
    }

    void showFromTrayBringsTheWindowBack()
    {
        startShown("TrayIcon=1\n");
        putInTray();
        // Calls the click handler directly instead of clicking a real tray icon.
        Form1()->TrayIcon1Click();
        QVERIFY(Form1()->isVisible());
        QVERIFY(!Form1()->isMinimized());
        QVERIFY(!Form1()->InTray());
    }

    // Minimizing an open dialog iconifies the whole window tree; the tray
    // icon and a second copy must bring back the dialog as well.
    void showFromTrayRestoresTheOpenDialog_data()
    {
        QTest::addColumn<bool>("dialogMinimized");
        QTest::newRow("dialog iconified with its owner") << true;
        QTest::newRow("dialog left open") << false;
    }

    void showFromTrayRestoresTheOpenDialog()
    {
        QFETCH(bool, dialogMinimized);
        startShown("TrayIcon=1\n");
        auto *dialog = new QDialog(Form1());
        // Application-modal, so it is the active modal widget, and restoring from the tray must
        // leave it in that role.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        // In the first row the dialog's own minimize iconifies the whole tree; in the second row
        // only putInTray hides it.
        if (dialogMinimized)
            dialog->showMinimized();
        putInTray();
        Form1()->TrayIcon1Click();
        QVERIFY(Form1()->isVisible());
        QVERIFY(!Form1()->InTray());
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isMinimized());
        QCOMPARE(QApplication::activeModalWidget(), dialog);
    }

    void startHidden_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("visibleAfterTick");
        QTest::newRow("icon and start hidden") << QByteArray("TrayIcon=1\nTrayIconStart=1\n") << true << false;
        QTest::newRow("start hidden without icon") << QByteArray("TrayIcon=0\nTrayIconStart=1\n") << true << true;
        QTest::newRow("icon only") << QByteArray("TrayIcon=1\nTrayIconStart=0\n") << true << true;
        // With both settings on but no tray on the desktop, the window stays visible rather than
        // hiding into a tray that is not there.
        QTest::newRow("no tray on the desktop") << QByteArray("TrayIcon=1\nTrayIconStart=1\n") << false << true;
    }

    void startHidden()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, tray);
        QFETCH(bool, visibleAfterTick);
        m_tray->setAvailable(tray);
        startShown(settings);
        // Hiding at start is done by the first Timer1Timer tick, not by the show itself.
        QVERIFY(Form1()->isVisible());   // the show itself hides nothing
        Form1()->Timer1Timer();
        QCOMPARE(Form1()->isVisible(), visibleAfterTick);
        // A later tick hides nothing, a tray there by then or not: the
        // start's hiding is done or given up at the first tick.
        Form1()->ShowFromTray();
        // The no-tray row now gets a tray, yet the second tick must still leave the window shown.
        m_tray->setAvailable(true);
        Form1()->Timer1Timer();
        QVERIFY(Form1()->isVisible());
    }

    void minimize_data()
    {
        QTest::addColumn<bool>("trayIcon");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("hidden");
        // The hidden column is true only when the icon is on, a tray exists, and no modal dialog
        // is open.
        QTest::newRow("to the tray") << true << true << true;
        QTest::newRow("to the taskbar without the icon") << false << true << false;
        QTest::newRow("to the taskbar without a tray") << true << false << false;
        QTest::newRow("to the taskbar with a dialog open") << true << true << false;
    }

    void minimize()
    {
        QFETCH(bool, trayIcon);
        QFETCH(bool, tray);
        QFETCH(bool, hidden);
        m_tray->setAvailable(tray);
        startShown(trayIcon ? "TrayIcon=1\n" : "TrayIcon=0\n");
        // The last row's columns match the first row's, so the data tag is what tells it apart.
        if (QByteArray(QTest::currentDataTag()).endsWith("dialog open")) {
            // The dialog's clicks-blocking would leave the tray icon inert.
            auto *dialog = new QDialog(Form1());
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
        }
        Form1()->showMinimized();
        if (hidden) {
            // A retrying check, because the hide that follows a minimize is queued.
            QTRY_VERIFY(Form1()->isHidden());
            QVERIFY(Form1()->TrayIcon1->isVisible());
            Form1()->TrayIcon1Click();
            QVERIFY(Form1()->isVisible());
            QVERIFY(!Form1()->isMinimized());   // comes back as a normal window
        } else {
            // Waiting 50 ms gives any queued hide the chance to run, so a window still visible and
            // minimized here means no hide came.
            QTest::qWait(50);   // the queued hide, were there one
            QVERIFY(Form1()->isVisible());
            QVERIFY(Form1()->isMinimized());
        }
    }

    void snapOffset_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("offset");
        // Work area 0,30 .. 1000x700 (a panel above), windows 200x100.
        QTest::newRow("10 from left and top") << QRect(10, 40, 200, 100) << QPoint(-10, -10);
        // The left edge is 14 outside the work area, so it is moved 14 right; the top, far from
        // both vertical edges, stays put.
        QTest::newRow("14 outside left") << QRect(-14, 300, 200, 100) << QPoint(14, 0);
        // Fifteen away from both edges gives no move, while 14 outside does snap, so the pull
        // reaches under 15.
        QTest::newRow("15 away stays") << QRect(15, 45, 200, 100) << QPoint(0, 0);
        QTest::newRow("40 away stays") << QRect(40, 70, 200, 100) << QPoint(0, 0);
        // The right edge is 795+200=995, 5 short of 1000, and the bottom is 625+100=725, 5 short
        // of 730, so the window moves 5 right and 5 down.
        QTest::newRow("near right and bottom") << QRect(795, 625, 200, 100) << QPoint(5, 5);
        QTest::newRow("already on the edges") << QRect(0, 30, 200, 100) << QPoint(0, 0);
        QTest::newRow("middle") << QRect(400, 300, 200, 100) << QPoint(0, 0);
        // The window spans 5 to 1005, so it is 5 from the left edge and 5 past the right. The left
        // edge wins, giving -5.
        QTest::newRow("as wide as the area, near both") << QRect(5, 300, 1000, 100) << QPoint(-5, 0);
    }

    void snapOffset()
    {
        QFETCH(QRect, frame);
        QFETCH(QPoint, offset);
        // The work area is the one described in the data comment: x from 0 to 1000, y from 30 to
        // 730.
        QCOMPARE(ScreenMagnet::SnapOffset(frame, QRect(0, 30, 1000, 700)), offset);
    }
};

// QTEST_MAIN creates the application object the widget tests need and runs every slot in turn.
QTEST_MAIN(TestTrayWindow)
#include "tst_traywindow.moc"
