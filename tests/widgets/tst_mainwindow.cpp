// The main window's life: start-up from the two files, its size rule, and
// the exit question with everything that may go wrong at exit.
#include "testlib/TrayForTest.h"
#include "testlib/Windows.h"
#include "support/ProgramFolder.h"
#include "dialogs/Alarm.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "dialogs/Del.h"
#include "dialogs/New.h"
#include "i18n/Texts.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "widgets/MessageBoxes.h"
#include "dialogs/Settings.h"
#include "widgets/SystemTray.h"
#include "dialogs/About.h"
#include "testlib/TestSupport.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "tasks/UidFile.h"
#include "widgets/ScreenMagnet.h"
#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <sys/stat.h>

using namespace TestSupport;

class TestMainWindow : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;
    std::optional<TrayForTest> m_tray;

    QString ini() const { return ProgramFolder() + SettingsFile::FileName; }
    QString dat() const { return ProgramFolder() + TaskFile::FileName; }
    int errorBoxes() const
    {
        return m_fixture.boxesSaying(Texts::Builtin(TextId::Error));
    }

    // As main() makes the program: the main window's start-up, then the dialogs.
    void start()
    {
        TestWindows::program() = std::make_unique<Program>();
        Form1()->FormCreate();
        TestWindows::createDialogs();
    }

    // Whether the day timer's tick draws the list anew: it does when the
    // day the list was last drawn for is not today.
    bool tickRepaintsTheList()
    {
        QCoreApplication::processEvents();
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        Form1()->ListView1->viewport()->installEventFilter(&counter);
        Form1()->Timer1Timer();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        Form1()->ListView1->viewport()->removeEventFilter(&counter);
        return counter.paints > 0;
    }

private slots:
    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.startAfresh();
    }

    void cleanup()
    {
        TestWindows::destroyWindows();
        m_tray.reset();
    }

    void startsCentredWithDefaults()
    {
        start();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(Form1()->pos(), QPoint((screen.width() - 335) / 2, (screen.height() - 255) / 2));
        QCOMPARE(Form1()->size(), QSize(TForm1::ClientWidth, TForm1::MinClientHeight));
        // The test program carries no version record: the caption keeps its blank.
        QCOMPARE(Form1()->windowTitle(), QStringLiteral("Tidemarkpost "));
        QCOMPARE(Core().Settings(), SettingsRecord());
        QVERIFY(m_fixture.boxes.isEmpty());
        // The list was drawn for today: the day's tick leaves it alone.
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        QVERIFY(!tickRepaintsTheList());
    }

    void storedPlace_data()
    {
        QTest::addColumn<QByteArray>("window");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("clientHeight");
        QTest::newRow("too low") << QByteArray("Left=10\nTop=20\nHeight=100\n") << QPoint(10, 20) << 228;
        QTest::newRow("taller") << QByteArray("left=-20\nTOP=5\nHeight=400\n") << QPoint(-20, 5) << 373;
        // The offscreen screen is 800 × 800: a window beyond it comes back inside.
        QTest::newRow("hex height, outside every screen") << QByteArray("Left=5000\nTop=$10\nHeight=0x190\n") << QPoint(465, 16) << 373;
        QTest::newRow("outside and taller than the screen") << QByteArray("Left=5000\nTop=5000\nHeight=900\n") << QPoint(465, 0) << 773;
        // Heights at the ends of int: no wrap-around in the frame arithmetic.
        QTest::newRow("smallest int") << QByteArray("Left=1\nTop=2\nHeight=-2147483648\n") << QPoint(1, 2) << 228;
        QTest::newRow("smallest int + 26") << QByteArray("Left=1\nTop=2\nHeight=-2147483622\n") << QPoint(1, 2) << 228;
        QTest::newRow("smallest int + 27") << QByteArray("Left=1\nTop=2\nHeight=-2147483621\n") << QPoint(1, 2) << 228;
        QTest::newRow("-$80000000") << QByteArray("Left=1\nTop=2\nHeight=-$80000000\n") << QPoint(1, 2) << 228;
        QTest::newRow("-1") << QByteArray("Left=1\nTop=2\nHeight=-1\n") << QPoint(1, 2) << 228;
        QTest::newRow("0") << QByteArray("Left=1\nTop=2\nHeight=0\n") << QPoint(1, 2) << 228;
    }
    void storedPlace()
    {
        QFETCH(QByteArray, window);
        QFETCH(QPoint, pos);
        QFETCH(int, clientHeight);
        writeFile(ini(), "[Window]\n" + window);
        start();
        QCOMPARE(Form1()->pos(), pos);
        QCOMPARE(Form1()->height(), clientHeight);
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        QCOMPARE(Form1()->ListView1->height(), clientHeight - TForm1::ToolBarHeight);
    }

    void sizeRule()
    {
        start();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        Form1()->resize(500, 100);
        QCOMPARE(Form1()->size(), QSize(500, TForm1::MinClientHeight));
        Form1()->resize(100, 600);
        QCOMPARE(Form1()->size(), QSize(TForm1::ClientWidth, 600));
    }

    // The width the window had at exit comes back at start, never narrower
    // than designed nor wider than the screen (the offscreen one is 800
    // wide); the task text takes the room beyond the designed width, the
    // due date keeps its own.
    void storedWidth_data()
    {
        QTest::addColumn<QByteArray>("window");
        QTest::addColumn<int>("clientWidth");
        QTest::newRow("none: designed") << QByteArray("Left=10\nTop=20\nHeight=300\n") << 327;
        QTest::newRow("wider") << QByteArray("Left=10\nTop=20\nWidth=535\n") << 527;
        QTest::newRow("hex") << QByteArray("Left=10\nTop=20\nWidth=$200\n") << 504;
        QTest::newRow("narrower than designed") << QByteArray("Left=10\nTop=20\nWidth=200\n") << 327;
        QTest::newRow("zero") << QByteArray("Left=10\nTop=20\nWidth=0\n") << 327;
        QTest::newRow("not a number") << QByteArray("Left=10\nTop=20\nWidth=wide\n") << 327;
        QTest::newRow("smallest int") << QByteArray("Left=10\nTop=20\nWidth=-2147483648\n") << 327;
        QTest::newRow("as wide as the screen") << QByteArray("Left=0\nTop=20\nWidth=800\n") << 792;
        QTest::newRow("wider than the screen") << QByteArray("Left=0\nTop=20\nWidth=5000\n") << 792;
        QTest::newRow("largest int") << QByteArray("Left=0\nTop=20\nWidth=2147483647\n") << 792;
        // Brought back from beyond the screen's right edge at its own width.
        QTest::newRow("wider, outside the screen") << QByteArray("Left=5000\nTop=20\nWidth=608\n") << 600;
    }
    void storedWidth()
    {
        QFETCH(QByteArray, window);
        QFETCH(int, clientWidth);
        writeFile(ini(), "[Window]\n" + window);
        start();
        QCOMPARE(Form1()->width(), clientWidth);
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        const QRect screen = Form1()->screen()->availableGeometry();
        QVERIFY2(screen.contains(Form1()->frameGeometry().topLeft() + QPoint(TForm1::FrameWidth, 0)), "out of reach");
        const QHeaderView *header = Form1()->ListView1->header();
        QCOMPARE(Form1()->ListView1->width(), clientWidth);
        QCOMPARE(header->sectionSize(TaskModel::ColTask), TaskListView::TaskColumnWidth + clientWidth - TForm1::ClientWidth);
        QCOMPARE(header->sectionSize(TaskModel::ColTermin), TaskListView::DueColumnWidth);
    }

    // Made wider by the person, the window is written at exit with its width
    // beside the place and height, and the next start opens it as it was;
    // the keys of an older copy are left as they were.
    void widerWindowKeptAcrossRestart()
    {
        writeFile(ini(), "[Window]\nLeft=30\nTop=40\nHeight=300\nMine=1\n");
        start();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        Form1()->resize(600, 310);
        QCOMPARE(Form1()->size(), QSize(600, 310));
        QVERIFY(Form1()->close());
        {
            const IniFile back(ini());
            QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyWidth, -1), 600 + TForm1::FrameWidth);
            QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, -1), 310 + TForm1::CaptionAndFrame);
            QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, QStringLiteral("Mine"), -1), 1);
        }
        TestWindows::destroyWindows();
        start();
        QCOMPARE(Form1()->size(), QSize(600, 310));
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        QCOMPARE(Form1()->ListView1->header()->sectionSize(TaskModel::ColTask), TaskListView::TaskColumnWidth + 600 - TForm1::ClientWidth);
    }

    // Snapping to the screen's edges goes by the window's real width: a wide
    // window dropped near the right edge lands on it.
    void aWiderWindowSnapsByItsRealWidth()
    {
        start();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        Form1()->resize(600, 300);
        QCOMPARE(Form1()->width(), 600);
        const QRect area = Form1()->screen()->availableGeometry();
        const QRect frame = Form1()->frameGeometry();
        Form1()->move(Form1()->pos() + QPoint(area.right() - 10 - frame.right(), 0));
        QTRY_COMPARE(Form1()->frameGeometry().right(), area.right() - 10);
        Form1()->JvFormMagnet1->snap();
        QTRY_COMPARE(Form1()->frameGeometry().right(), area.right());
    }

    void startHiddenKeepsTheWindowWhileThereIsNoTrayIcon()
    {
        // Hidden without a tray icon, nothing could bring the window back.
        writeFile(ini(), "[Settings]\nTrayIcon=1\nTrayIconStart=1\n");
        start();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        m_tray.emplace(false);
        Form1()->Timer1Timer();
        QVERIFY(Form1()->isVisible());
        // The start's hiding was given up, not put off: a tray that comes
        // later takes nothing.
        m_tray.emplace(true);
        Form1()->Timer1Timer();
        QVERIFY(Form1()->isVisible());
    }

    void heldDataFileSkipsTheRestOfStartUp()
    {
        writeFile(ini(), "[Settings]\nStayOnTop=1\nTrayIcon=1\nTrayIconStart=1\n");
        writeFile(dat(), TaskFile::Serialize({}));
        FileLock other(dat(), FileLock::OpenExisting);
        m_tray.emplace(true);
        start();
        QCOMPARE(errorBoxes(), 1);
        QCOMPARE(Form1()->Tasks->count(), 0);
        // None of the settings' window behaviours came into force, and the
        // first show neither hides the window nor takes today as drawn.
        QVERIFY(!(Form1()->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!Form1()->TrayIcon1->isVisible());
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        QVERIFY(tickRepaintsTheList());
        QVERIFY(Form1()->isVisible());
        QVERIFY(readFile(ProgramFolder() + QStringLiteral("error.log")).contains(" : EFOpenError - Cannot open file "));
    }

    // A data file without its side file of UIDs: each task gets one, written
    // down once the window is on the screen, with no change to the tasks.
    void uidsOfAStartAreWrittenOnceTheWindowShows()
    {
        const QByteArray bytes = TaskFile::Serialize({task(QStringLiteral("a")), task(QStringLiteral("b"), QStringLiteral("20.12.2026"))});
        writeFile(dat(), bytes);
        const QString uids = ProgramFolder() + UidFile::FileName;
        start();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        QTRY_VERIFY(QFile::exists(uids));
        const UidFile::Parsed side = UidFile::Parse(readFile(uids));
        QCOMPARE(side.result, UidFile::ReadResult::Read);
        QCOMPARE(side.contents.entries.size(), 2);
        QCOMPARE(readFile(dat()), bytes);
    }

    // A save that kept a copy of the data file says so in a box of its own.
    // The list's drawing checks the file, so a version put there from
    // outside is taken in as soon as the list is looked at.
    void keptCopyIsNamedInABox()
    {
        TaskRow row;
        row.Caption = "late";
        writeFile(dat(), TaskFile::Serialize({row}));
        start();
        Form1()->ApplyLanguage();
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        writeFile(m_fixture.filePath(QStringLiteral("incoming")), "notes");
        QCOMPARE(::rename(QFile::encodeName(m_fixture.filePath(QStringLiteral("incoming"))).constData(),
                          QFile::encodeName(dat()).constData()),
                 0);
        Form1()->ListView1->viewport()->update();
        QTRY_COMPARE(m_fixture.boxes.size(), 1);
        const QStringList copies = QDir(m_fixture.folder()).entryList({QStringLiteral("Tidemarkpost.dat.*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString expected = Texts::Builtin(TextId::DataFileKept)
                                     .replace(QStringLiteral("%1"), QFileInfo(dat()).absoluteFilePath())
                                     .replace(QStringLiteral("%2"), m_fixture.filePath(copies[0]));
        QCOMPARE(m_fixture.boxes.at(0).text, expected);
        QCOMPARE(m_fixture.boxes.at(0).caption, ProductName);
        QCOMPARE(m_fixture.boxes.at(0).icon, MessageBoxes::Icon::Information);
        QCOMPARE(m_fixture.boxes.at(0).buttons, MessageBoxes::Buttons::Ok);
    }

    // A file that is not ours is named in an error box and left alone.
    void refusedDataFileIsNamedInAnErrorBox()
    {
        writeFile(dat(), "Someone else's notes, not a task list");
        start();
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.at(0).caption, QStringLiteral("I/O Error"));
        QCOMPARE(m_fixture.boxes.at(0).text, QStringLiteral("\"Tidemarkpost.dat\" nie je súbor s dátami!"));
        QCOMPARE(m_fixture.boxes.at(0).icon, MessageBoxes::Icon::Error);
        QCOMPARE(m_fixture.boxes.at(0).buttons, MessageBoxes::Buttons::Ok);
        QCOMPARE(Form1()->Tasks->count(), 0);
        QCOMPARE(readFile(dat()), QByteArray("Someone else's notes, not a task list"));
    }

    void exitQuestionCancelled()
    {
        start();
        Form1()->ApplyLanguage();
        Form1()->show();
        m_fixture.questionAnswer = MessageBoxes::Result::Cancel;
        QVERIFY(!Form1()->close());
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.at(0).text, QStringLiteral("Ukončiť Tidemarkpost?"));
        QCOMPARE(m_fixture.boxes.at(0).caption, QStringLiteral("Tidemarkpost"));
        QCOMPARE(m_fixture.boxes.at(0).buttons, MessageBoxes::Buttons::OkCancel);
        QCOMPARE(m_fixture.boxes.at(0).icon, MessageBoxes::Icon::None);
        QVERIFY(!QFile::exists(ini()) && !QFile::exists(dat()));
        QVERIFY(Form1()->isVisible());
    }

    void exitWritesBothFiles()
    {
        writeFile(ini(), "; mine\n[Window]\nLeft=30\nTop=40\nHeight=300\n[Settings]\nTrayIconStart=1\nFoo=bar\n");
        TaskRow row;
        row.Caption = "abc";
        writeFile(dat(), TaskFile::Serialize({row, row}));
        start();
        Form1()->ApplyLanguage();
        QVERIFY(Form1()->close());
        const IniFile back(ini());
        QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyLeft, -1), 30);
        QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyTop, -1), 40);
        QCOMPARE(back.ReadInteger(SettingsFile::SectionWindow, SettingsFile::KeyHeight, -1), 300);
        QCOMPARE(SettingsFile::ReadSettingsSection(back).TrayIconStart, true);
        QCOMPARE(TaskFile::Parse(readFile(dat())).rows, (QList<TaskRow>{row, row}));
    }

    // The settings file never keeps the program from ending: one it cannot
    // write is reported once and the exit goes on; one it would not read
    // is kept aside and replaced.
    void exitEndsWhateverTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("read-only") << QByteArray("[Window]\nLeft=1\n") << 0444 << false;
        QTest::newRow("over a megabyte") << "[Window]\nLeft=1\n" + QByteArray(1 << 20, ';') << 0666 << true;
    }
    void exitEndsWhateverTheSettingsFile()
    {
        QFETCH(QByteArray, original);
        QFETCH(int, mode);
        QFETCH(bool, replaced);
        writeFile(ini(), original);
        start();
        Form1()->ApplyLanguage();
        Form1()->show();
        openUp(m_fixture.folder());
        ::chmod(QFile::encodeName(m_fixture.folder()).constData(), 0777);   // the folder is writable
        ::chmod(QFile::encodeName(ini()).constData(), mode_t(mode));
        bool closed = false;
        asUnprivileged([&] { closed = Form1()->close(); });
        QVERIFY(closed);
        QVERIFY(QFile::exists(dat()));   // the data file is saved all the same
        if (replaced) {
            QCOMPARE(errorBoxes(), 0);
            QCOMPARE(readFile(ini() + QStringLiteral(".damaged")), original);
            QCOMPARE(SettingsFile::ReadSettingsSection(IniFile(ini())).TrayIcon, true);
            QVERIFY(readFile(ini()).contains("[Settings]"));
        } else {
            QCOMPARE(errorBoxes(), 1);
            QCOMPARE(readFile(ini()), original);
            QVERIFY(readFile(ProgramFolder() + QStringLiteral("error.log")).contains("EIniFileException - Unable to write to " + ini().toUtf8()));
        }
        ::chmod(QFile::encodeName(m_fixture.folder()).constData(), 0700);
    }

    void exitStopsWhenTheDataFileCannotBeWritten()
    {
        writeFile(dat(), TaskFile::Serialize({}));
        start();
        Form1()->ApplyLanguage();
        Form1()->show();
        FileLock other(dat(), FileLock::OpenExisting);
        QVERIFY(!Form1()->close());
        QVERIFY(Form1()->isVisible());
        QCOMPARE(errorBoxes(), 1);
        QVERIFY(QFile::exists(ini()));    // already written when the save failed
        QVERIFY(readFile(ProgramFolder() + QStringLiteral("error.log")).contains("EFCreateError - Cannot create file "));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
