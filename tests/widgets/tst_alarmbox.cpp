// The alarm dialog: what a showing puts up, the two answers and the keys that
// give them, the title-bar close, the amount's spin buttons and failures.
#include "testlib/Windows.h"
#include "support/ProgramFolder.h"
#include "widgets/TUpDown.h"
#include "dialogs/Alarm.h"
#include "alarms/AlarmSchedule.h"
#include "app/Unit1.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "widgets/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "support/ErrorLog.h"
#include "testlib/TestSupport.h"
#include "tasks/TaskModel.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {
// Builds one task row; the caption and the sub-items go through TextCodec::encode because rows
// hold encoded bytes. The sub-items go in as termin, alarm date and alarm time, and `done` sets
// the check mark.
TaskRow makeRow(const QString &text, const QString &termin, const QString &alarmDate, const QString &alarmTime,
                qint32 icon, bool done = false)
{
    TaskRow row;
    row.Caption = TextCodec::encode(text);
    row.Checked = done;
    row.ImageIndex = icon;
    row.SubItems = {TextCodec::encode(termin), TextCodec::encode(alarmDate), TextCodec::encode(alarmTime)};
    return row;
}

// Reads one sub-item of the row as it stands now in the live model and decodes it, so the tests
// can compare it with plain strings.
QString subText(int row, TaskRow::SubText which) { return TextCodec::decode(Form1()->Tasks->row(row).SubItems.at(which)); }

// Each item as "row@moment", the row being where the task it names stands now.
QStringList schedule()
{
    QStringList items;
    // item.Name holds the task's id as a decimal string, and indexOf turns it into the task's
    // present row. With the time in local ISO form, the snoozed alarm of row 1 reads
    // "1@2024-03-14T10:22:00".
    for (const AlarmItem &item : Form1()->Alarmy->Alarms())
        items << QString::number(Form1()->Tasks->indexOf(item.Name.toULongLong())) + QLatin1Char('@')
                     + item.Time.toLocalTime().toString(Qt::ISODate);
    return items;
}

// The two answers a key can give. Q_DECLARE_METATYPE below lets QTest::addColumn<Answer> carry
// them as test data.
enum class Answer { Confirm, Snooze };
}
Q_DECLARE_METATYPE(Answer)

class TestAlarmBox : public QObject {
    Q_OBJECT

    // The alarm has come due for row 1 of three at 10:17:42; the alarms in
    // the rows lie in the future so that the schedule stays quiet meanwhile.
    const QDateTime m_now{QDate(2024, 3, 14), QTime(10, 17, 42)};
    // "Call the plumber", whose task id init hands over to the dialog.
    static constexpr int AlarmedRow = 1;

    // Gives the settable clock, the record of message boxes the program asked for, and the
    // validity check run once at start.
    TestWindows::ProgramFixture m_fixture;
    // Taken in init after the rebuild, so a test can check that rows and schedule outside the
    // answered task did not change.
    QList<TaskRow> m_rowsBefore;
    QStringList m_scheduleBefore;

    // Opens the dialog modally, as the alarm handler does, and runs `act`
    // once it is up. Gives exec's result, or -1 when `act` left it open.
    int openAndDo(const std::function<void()> &act)
    {
        // exec() blocks in its own event loop, so the work is queued as a zero-delay timer with
        // the dialog as context and runs inside that loop. If the window never becomes active, act
        // is skipped and the helper closes the dialog. If the dialog is still visible after act,
        // it is ended with Rejected and -1 is returned, which tells "act answered" apart from "the
        // helper closed it".
        bool leftOpen = false;
        QTimer::singleShot(0, AlarmBox(), [&] {
            if (QTest::qWaitForWindowActive(AlarmBox()))
                act();
            if (AlarmBox()->isVisible()) {
                leftOpen = true;
                AlarmBox()->done(QDialog::Rejected);
            }
        });
        const int result = AlarmBox()->exec();
        return leftOpen ? -1 : result;
    }

    // Focuses the widget, then sends the key to whichever widget actually holds focus. It falls
    // back to the widget itself when the application reports no focus widget.
    static void press(QWidget *focus, Qt::Key key)
    {
        focus->setFocus();
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : focus, key);
    }

    // Every box the dialog brings up is an error message.
    int errorBoxes() const { return int(m_fixture.boxes.size()); }

    // An absent log file reads as an empty string; init deletes the file, so an empty result means
    // nothing was logged during the test.
    QString errorLog() const
    {
        QFile log(ProgramFolder() + ErrorLog::FileName);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // The rows other than the alarmed one are never touched.
    void verifyOtherRowsKept()
    {
        // The row index goes into the failure message, so a changed row can be named.
        for (int i = 0; i < m_rowsBefore.size(); ++i)
            if (i != AlarmedRow)
                QVERIFY2(Form1()->Tasks->row(i) == m_rowsBefore.at(i), qPrintable(QString::number(i)));
    }

private slots:
    // The main window must exist before the dialogs are created from it.
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        // The offscreen platform cannot raise windows and says so at every showing.
        TestWindows::quietOffscreenNotes();
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
    }

    void cleanupTestCase()
    {
        TestWindows::destroyWindows();
    }

    // Each case starts at 10:17:42 with rows 0 and 1 carrying future alarms and row 2 none, then
    // rebuilds the schedule from them. Sound is off so showings stay silent. The amount goes back
    // to "5" because it carries over between showings. Boxes and the error log are cleared so each
    // case counts only its own.
    void init()
    {
        TestWindows::failOnWarnings();
        m_fixture.clock.set(m_now);
        Form1()->Tasks->replaceAll({
            makeRow(QStringLiteral("Pay the rent"), QStringLiteral("10.03.2024"), QStringLiteral("15.03.2024"),
                    QStringLiteral("09:00:00"), TaskRow::BellYellow),
            makeRow(QStringLiteral("Call the plumber"), QStringLiteral("20.03.2024"), QStringLiteral("16.03.2024"),
                    QStringLiteral("08:30:00"), TaskRow::BellYellow),
            makeRow(QStringLiteral("Water the plants"), QString(), QString(), QString(), TaskRow::NoAlarm),
        });
        Core().RebuildAlarms();
        m_rowsBefore = Form1()->Tasks->rows();
        m_scheduleBefore = schedule();

        // The dialog is told which task it is for by id, not by row.
        AlarmBox()->HandOver.AlarmTask = Form1()->Tasks->id(AlarmedRow);
        AlarmBox()->HandOver.AlarmTermin = QStringLiteral("20.03.2024");
        AlarmBox()->HandOver.AlarmText = QStringLiteral("Call the plumber");
        Core().SetAlarmSound(false);
        AlarmBox()->Edit1->setText(QStringLiteral("5"));
        m_fixture.boxes.clear();
        QFile::remove(ProgramFolder() + ErrorLog::FileName);
    }

    // Closes a dialog that a test showed with show() and never answered, then returns the clock to
    // normal.
    void cleanup()
    {
        if (AlarmBox()->isVisible())
            AlarmBox()->done(QDialog::Rejected);
        m_fixture.clock.reset();
    }

    // Covers an empty termin, text that looks like HTML, and text over several lines with an empty
    // one among them.
    void showsTheTaskAsPlainText_data()
    {
        QTest::addColumn<QString>("termin");
        QTest::addColumn<QString>("text");
        QTest::newRow("dated") << QStringLiteral("20.03.2024") << QStringLiteral("Call the plumber");
        QTest::newRow("no due date") << QString() << QStringLiteral("Someday");
        QTest::newRow("markup") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b> & <i>y</i><br>z");
        QTest::newRow("several lines") << QStringLiteral("01.01.2025")
                                       << QStringLiteral("first line\nsecond line\n\nfourth, after an empty one");
    }

    // Both texts must come back exactly as handed over. Label1 is compared by its text() and
    // Label2 by toPlainText().
    void showsTheTaskAsPlainText()
    {
        QFETCH(QString, termin);
        QFETCH(QString, text);
        AlarmBox()->HandOver.AlarmTermin = termin;
        AlarmBox()->HandOver.AlarmText = text;
        AlarmBox()->show();
        QCOMPARE(AlarmBox()->Label1->text(), termin);
        QCOMPARE(AlarmBox()->Label2->toPlainText(), text);
        // Markup taken as such would be narrower than its brackets written out.
        QVERIFY(AlarmBox()->Label1->sizeHint().width()
                >= QFontMetrics(AlarmBox()->Label1->font()).horizontalAdvance(termin));
    }

    // Before the showing, the amount is 7, the unit is 4 and the window sits at 3,4. After it, the
    // unit is back at 0 while the amount stays 7, focus is on Confirm, the window stays on top,
    // and its frame centre lies within 2 pixels of the screen centre.
    void eachShowingResetsUnitKeepsAmountAndCentres()
    {
        AlarmBox()->Edit1->setText(QStringLiteral("7"));
        AlarmBox()->ComboBox1->setCurrentIndex(4);
        AlarmBox()->move(3, 4);
        AlarmBox()->show();
        QVERIFY(QTest::qWaitForWindowActive(AlarmBox()));

        QCOMPARE(AlarmBox()->ComboBox1->currentIndex(), 0);
        QCOMPARE(AlarmBox()->Edit1->text(), QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), AlarmBox()->PotvrdBtn);
        QVERIFY(AlarmBox()->windowFlags() & Qt::WindowStaysOnTopHint);
        const QPoint centre = AlarmBox()->screen()->geometry().center();
        QVERIFY2((AlarmBox()->frameGeometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("dialog at %1,%2").arg(AlarmBox()->x()).arg(AlarmBox()->y())));
    }

    // The date line must be at least one font line high, and the task text must start below it.
    // The other widgets must lie inside the client area, and the group box must end above Confirm.
    void datedLineIsNotClippedNorOverlapped()
    {
        AlarmBox()->show();
        const QRect date = AlarmBox()->Label1->geometry();
        QVERIFY(date.height() >= QFontMetrics(AlarmBox()->Label1->font()).height());
        QVERIFY(AlarmBox()->Label2->y() > date.bottom());
        const QRect client = AlarmBox()->rect();
        for (QWidget *w : {static_cast<QWidget *>(AlarmBox()->Label2), static_cast<QWidget *>(AlarmBox()->GroupBox1),
                           static_cast<QWidget *>(AlarmBox()->PosunBtn), static_cast<QWidget *>(AlarmBox()->PotvrdBtn)})
            QVERIFY2(client.contains(w->geometry()), w->metaObject()->className());
        QVERIFY(AlarmBox()->GroupBox1->geometry().bottom() < AlarmBox()->PotvrdBtn->y());
    }

    // Return and keypad Enter confirm from anywhere except Snooze. Enter or Space on Snooze
    // snoozes, and Esc snoozes wherever focus is.
    void keysAnswerTheAlarm_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Enter on Confirm") << "confirm" << int(Qt::Key_Return) << Answer::Confirm;
        QTest::newRow("keypad Enter on Confirm") << "confirm" << int(Qt::Key_Enter) << Answer::Confirm;
        QTest::newRow("Enter in the amount") << "amount" << int(Qt::Key_Return) << Answer::Confirm;
        QTest::newRow("Enter on the unit") << "unit" << int(Qt::Key_Return) << Answer::Confirm;
        QTest::newRow("Enter on Snooze") << "snooze" << int(Qt::Key_Return) << Answer::Snooze;
        QTest::newRow("Space on Snooze") << "snooze" << int(Qt::Key_Space) << Answer::Snooze;
        QTest::newRow("Esc on Confirm") << "confirm" << int(Qt::Key_Escape) << Answer::Snooze;
        QTest::newRow("Esc in the amount") << "amount" << int(Qt::Key_Escape) << Answer::Snooze;
    }

    void keysAnswerTheAlarm()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(Answer, answer);
        // Any focus name other than the three listed means the Snooze button.
        QWidget *target = focus == QLatin1String("confirm") ? static_cast<QWidget *>(AlarmBox()->PotvrdBtn)
                          : focus == QLatin1String("amount") ? static_cast<QWidget *>(AlarmBox()->Edit1)
                          : focus == QLatin1String("unit")   ? static_cast<QWidget *>(AlarmBox()->ComboBox1)
                                                             : static_cast<QWidget *>(AlarmBox()->PosunBtn);

        // Every key ends exec with Accepted, Esc included.
        QCOMPARE(openAndDo([&] { press(target, Qt::Key(key)); }), int(QDialog::Accepted));

        // The caption, termin and check mark stay as they were whichever answer was given.
        const TaskRow &row = Form1()->Tasks->row(AlarmedRow);
        QCOMPARE(row.Caption, m_rowsBefore.at(AlarmedRow).Caption);
        QCOMPARE(row.SubItems.at(TaskRow::Termin), m_rowsBefore.at(AlarmedRow).SubItems.at(TaskRow::Termin));
        QCOMPARE(row.Checked, false);
        if (answer == Answer::Confirm) {
            QCOMPARE(subText(AlarmedRow, TaskRow::AlarmDate), QString());
            QCOMPARE(subText(AlarmedRow, TaskRow::AlarmTime), QString());
            QCOMPARE(row.ImageIndex, qint32(TaskRow::NoAlarm));
        } else {
            // Snooze by the default 5 minutes counts from the present minute: 10:17:42 drops its
            // seconds to 10:17, and adding 5 gives 10:22:00 on the same day.
            QCOMPARE(subText(AlarmedRow, TaskRow::AlarmDate), QStringLiteral("14.03.2024"));
            QCOMPARE(subText(AlarmedRow, TaskRow::AlarmTime), QStringLiteral("10:22:00"));
            QCOMPARE(row.ImageIndex, qint32(TaskRow::BellYellow));
        }
        verifyOtherRowsKept();
        QCOMPARE(errorBoxes(), 0);
    }

    // The task is marked done with a grey bell first, to show that Confirm changes only the alarm
    // date, the alarm time and the icon, and keeps the check mark.
    void confirmClearsOnlyTheAlarmAndDoesNotRebuild()
    {
        TaskRow done = Form1()->Tasks->row(AlarmedRow);
        done.Checked = true;
        done.ImageIndex = TaskRow::BellGrey;
        Form1()->Tasks->setRow(AlarmedRow, done);

        QCOMPARE(openAndDo([] { AlarmBox()->PotvrdBtn->click(); }), int(QDialog::Accepted));

        TaskRow expected = done;
        expected.SubItems[TaskRow::AlarmDate].clear();
        expected.SubItems[TaskRow::AlarmTime].clear();
        expected.ImageIndex = TaskRow::NoAlarm;
        QCOMPARE(Form1()->Tasks->row(AlarmedRow), expected);
        verifyOtherRowsKept();
        // The schedule drops the fired alarm itself; a rebuild here would
        // have dropped the now clear row's item.
        QCOMPARE(schedule(), m_scheduleBefore);
    }

    // Unit 0 is minutes, 1 hours and 2 days, all counted from 10:17. Two hours give 12:17. One day
    // gives 15.03 at 10:17. 900 minutes are 15 hours, which give 01:17 on the next day.
    void snoozeMovesTheAlarmAndRebuilds_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("5 minutes, from the present minute") << "5" << 0 << "14.03.2024" << "10:22:00";
        QTest::newRow("2 hours") << "2" << 1 << "14.03.2024" << "12:17:00";
        QTest::newRow("1 day") << "1" << 2 << "15.03.2024" << "10:17:00";
        QTest::newRow("past midnight") << "900" << 0 << "15.03.2024" << "01:17:00";
    }

    void snoozeMovesTheAlarmAndRebuilds()
    {
        QFETCH(QString, amount);
        QFETCH(int, unit);
        QFETCH(QString, date);
        QFETCH(QString, time);

        QCOMPARE(openAndDo([&] {
                     AlarmBox()->Edit1->setText(amount);
                     AlarmBox()->ComboBox1->setCurrentIndex(unit);
                     AlarmBox()->PosunBtn->click();
                 }),
                 int(QDialog::Accepted));

        TaskRow expected = m_rowsBefore.at(AlarmedRow);
        expected.SubItems[TaskRow::AlarmDate] = TextCodec::encode(date);
        expected.SubItems[TaskRow::AlarmTime] = TextCodec::encode(time);
        QCOMPARE(Form1()->Tasks->row(AlarmedRow), expected);
        verifyOtherRowsKept();

        // The expected moment is read back from the expected texts as local time. The schedule
        // must hold an item named by the task's id at exactly that moment, with the alarm timer
        // running.
        const QDateTime moment(QDate::fromString(date, QStringLiteral("dd.MM.yyyy")),
                               QTime::fromString(time, QStringLiteral("HH:mm:ss")));
        bool scheduled = false;
        for (const AlarmItem &item : Form1()->Alarmy->Alarms())
            scheduled |= item.Name == QString::number(Form1()->Tasks->id(AlarmedRow)) && item.Time == moment;
        QVERIFY2(scheduled, qPrintable(schedule().join(QLatin1Char(' '))));
        QVERIFY(Form1()->Alarmy->Active());
        QCOMPARE(errorBoxes(), 0);
    }

    // The first showing snoozes 7 with unit 1 (hours) through Esc: 10:17 plus 7 hours gives
    // 17:17:00.
    void amountCarriesOverToTheNextAlarm()
    {
        QCOMPARE(openAndDo([] {
                     AlarmBox()->Edit1->setText(QStringLiteral("7"));
                     AlarmBox()->ComboBox1->setCurrentIndex(1);
                     press(AlarmBox()->PotvrdBtn, Qt::Key_Escape);
                 }),
                 int(QDialog::Accepted));
        QCOMPARE(subText(AlarmedRow, TaskRow::AlarmTime), QStringLiteral("17:17:00"));

        // The next alarm offers 7 again, counted in minutes.
        QString amountShown;
        // On the next showing the unit is back at minutes but the amount is still 7, so Esc gives
        // 10:17 plus 7 minutes, which is 10:24:00.
        QCOMPARE(openAndDo([&] {
                     amountShown = AlarmBox()->Edit1->text();
                     press(AlarmBox()->PotvrdBtn, Qt::Key_Escape);
                 }),
                 int(QDialog::Accepted));
        QCOMPARE(amountShown, QStringLiteral("7"));
        QCOMPARE(subText(AlarmedRow, TaskRow::AlarmTime), QStringLiteral("10:24:00"));
    }

    // An amount that gives no moment is refused in the window, which stays
    // with the alarm pending; mended, the same window snoozes.
    void amountThatGivesNoMomentIsRefusedInTheWindow_data()
    {
        // Unit 4 with 9000 is the case the row name describes as going past the year 9999.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("unit");
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("decimal point") << "1.5" << 1;
        QTest::newRow("past the year 9999") << "9000" << 4;
    }

    void amountThatGivesNoMomentIsRefusedInTheWindow()
    {
        QFETCH(QString, amount);
        QFETCH(int, unit);
        // These are filled inside the dialog's loop and checked only after exec returns, so a
        // failing check does not leave the dialog open.
        bool stayed = false, told = false, amountSelected = false;
        QList<TaskRow> rowsWhileOpen;
        QStringList scheduleWhileOpen;
        int boxesWhileOpen = -1;
        // Snooze is asked through Esc first and must be refused in place. Then "2" is typed over
        // the selected amount with the unit at minutes, and Snooze snoozes: 10:17 plus 2 minutes
        // gives 10:19:00.
        QCOMPARE(openAndDo([&] {
                     AlarmBox()->Edit1->setText(amount);
                     AlarmBox()->ComboBox1->setCurrentIndex(unit);
                     press(AlarmBox()->PotvrdBtn, Qt::Key_Escape);
                     stayed = AlarmBox()->isVisible();
                     told = AlarmBox()->BadAmount->isVisible();
                     amountSelected = AlarmBox()->focusWidget() == AlarmBox()->Edit1
                                      && AlarmBox()->Edit1->selectedText() == amount;
                     rowsWhileOpen = Form1()->Tasks->rows();
                     scheduleWhileOpen = schedule();
                     boxesWhileOpen = errorBoxes();
                     QTest::keyClicks(AlarmBox()->Edit1, QStringLiteral("2"));
                     // The refusal must have been shown, and typing must hide it again.
                     told = told && !AlarmBox()->BadAmount->isVisible();
                     AlarmBox()->ComboBox1->setCurrentIndex(0);
                     AlarmBox()->PosunBtn->click();
                 }),
                 int(QDialog::Accepted));
        QVERIFY2(stayed, "the window closed");
        QVERIFY2(told, "the refusal was not shown, or stayed after typing");
        QVERIFY2(amountSelected, "the amount is not selected for typing anew");
        QCOMPARE(rowsWhileOpen, m_rowsBefore);
        QCOMPARE(scheduleWhileOpen, m_scheduleBefore);
        QCOMPARE(boxesWhileOpen, 0);
        // The refusal label shows the built-in text for a bad amount.
        QCOMPARE(AlarmBox()->BadAmount->text(), Texts::Builtin(TextId::AlarmBadAmount));

        QCOMPARE(subText(AlarmedRow, TaskRow::AlarmTime), QStringLiteral("10:19:00"));
        verifyOtherRowsKept();
        QCOMPARE(errorBoxes(), 0);
        QCOMPARE(errorLog(), QString());
    }

    // Row 0's alarm date is made unreadable after the schedule was built, so only the rebuild that
    // follows Snooze meets it. That rebuild keeps the snoozed row 1 at 10:22, drops row 0, and
    // reports one unreadable task in one box and in the log.
    void rebuildAfterSnoozeLeavesOutOnlyAnUnreadableAlarm()
    {
        // An alarm text that reads in no form; it came in after the start.
        TaskRow stale = Form1()->Tasks->row(0);
        stale.SubItems[TaskRow::AlarmDate] = "2024-13-15";
        Form1()->Tasks->setRow(0, stale);

        QCOMPARE(openAndDo([] { AlarmBox()->PosunBtn->click(); }), int(QDialog::Accepted));

        QCOMPARE(subText(AlarmedRow, TaskRow::AlarmTime), QStringLiteral("10:22:00"));
        QVERIFY(Form1()->Alarmy->Active());
        QCOMPARE(schedule(), QStringList{QStringLiteral("1@2024-03-14T10:22:00")});
        // QTRY waits because the box may be asked for after exec has already returned.
        QTRY_COMPARE(m_fixture.boxesSaying(Texts::Builtin(TextId::UnreadableDates).arg(1)), 1);
        QCOMPARE(errorBoxes(), 1);
        QVERIFY2(errorLog().contains(QLatin1String("EConvertError - Dates that do not read in the task \"Pay the rent\": "
                                                   "alarm '2024-13-15 09:00:00'")),
                 qPrintable(errorLog()));
    }

    // The next alarm reuses the window-system window: building it again at
    // each alarm was most of the time to the alarm on screen. Both answers
    // still end exec() with their result and the dialog's signals.
    void answeringKeepsTheWindowForTheNextAlarm_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Confirm") << true;
        QTest::newRow("Snooze") << false;
    }

    // Prepare gives the dialog its native window before the first showing, so its id can be
    // compared after the answer and after a second showing.
    void answeringKeepsTheWindowForTheNextAlarm()
    {
        QFETCH(bool, confirm);
        AlarmBox()->Prepare();
        const WId window = AlarmBox()->internalWinId();
        QVERIFY(window != 0);
        QSignalSpy finished(AlarmBox(), &QDialog::finished);
        QSignalSpy accepted(AlarmBox(), &QDialog::accepted);
        QPushButton *button = confirm ? AlarmBox()->PotvrdBtn : AlarmBox()->PosunBtn;
        QCOMPARE(openAndDo([&] { button->click(); }), int(QDialog::Accepted));
        QVERIFY(!AlarmBox()->isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(AlarmBox()->internalWinId(), window);

        // With nothing done the dialog stays open, so the helper closes it and gives -1.
        QCOMPARE(openAndDo([] {}), -1);   // shown again in the same window, then closed by the helper
        QCOMPARE(AlarmBox()->internalWinId(), window);
    }

    // Closed by its frame the window snoozes by what it shows, or by the
    // default five minutes when that gives no moment: the alarm comes back.
    void titleBarCloseSnoozes_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("time");
        QTest::newRow("amount shown") << "7" << 1 << "17:17:00";
        QTest::newRow("letters") << "abc" << 1 << "10:22:00";
        QTest::newRow("past the year 9999") << "9000" << 4 << "10:22:00";
    }

    // close() stands for the title-bar close. With 7 and unit 1 it snoozes to 17:17. With letters,
    // or the too-far amount, it falls back to 5 minutes and gives 10:22.
    void titleBarCloseSnoozes()
    {
        QFETCH(QString, amount);
        QFETCH(int, unit);
        QFETCH(QString, time);
        QCOMPARE(openAndDo([&] {
                     AlarmBox()->Edit1->setText(amount);
                     AlarmBox()->ComboBox1->setCurrentIndex(unit);
                     AlarmBox()->close();
                 }),
                 int(QDialog::Accepted));
        QVERIFY(!AlarmBox()->isVisible());
        QCOMPARE(subText(AlarmedRow, TaskRow::AlarmDate), QStringLiteral("14.03.2024"));
        QCOMPARE(subText(AlarmedRow, TaskRow::AlarmTime), time);
        verifyOtherRowsKept();
        QVERIFY2(schedule().contains(QStringLiteral("%1@2024-03-14T%2").arg(AlarmedRow).arg(time)),
                 qPrintable(schedule().join(QLatin1Char(' '))));
        QCOMPARE(errorBoxes(), 0);
    }

    // Tab must go from Confirm to the amount, the unit, Snooze, and back to Confirm.
    void tabVisitsConfirmAmountUnitSnooze()
    {
        AlarmBox()->show();
        QVERIFY(QTest::qWaitForWindowActive(AlarmBox()));
        // Every answer hides the window rather than closing it; the offscreen
        // platform then keeps it the focus window and does not activate the
        // widgets anew when it is shown again.
        QApplication::setActiveWindow(AlarmBox());
        QCOMPARE(QApplication::focusWidget(), AlarmBox()->PotvrdBtn);
        QList<QWidget *> visited;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        const QList<QWidget *> expected = {AlarmBox()->Edit1, AlarmBox()->ComboBox1, AlarmBox()->PosunBtn, AlarmBox()->PotvrdBtn};
        QCOMPARE(visited, expected);
    }

    // The expected values show the amount kept between 0 and 1000. 2000 counts as 1000 before
    // stepping down to 999, and -3 counts as 0 before stepping up to 1. Blanks around the number
    // are ignored, and "007" reads as 7.
    void spinButtonsStepTheAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("steps");   // positive: up button, negative: down button
        QTest::addColumn<QString>("expected");
        QTest::newRow("up") << "5" << 1 << "6";
        QTest::newRow("down") << "5" << -2 << "3";
        QTest::newRow("no wrap at the top") << "1000" << 1 << "1000";
        QTest::newRow("no wrap at the bottom") << "0" << -1 << "0";
        QTest::newRow("above the range") << "2000" << -1 << "999";
        QTest::newRow("below the range") << "-3" << 1 << "1";
        QTest::newRow("blanks around") << " 12 " << 1 << "13";
        QTest::newRow("leading zeros") << "007" << 1 << "8";
    }

    void spinButtonsStepTheAmount()
    {
        QFETCH(QString, text);
        QFETCH(int, steps);
        QFETCH(QString, expected);
        AlarmBox()->show();
        AlarmBox()->Edit1->setText(text);
        // The up or down button of UpDown1 is clicked with the mouse once per step.
        QToolButton *button = steps > 0 ? AlarmBox()->UpDown1->upButton : AlarmBox()->UpDown1->downButton;
        for (int i = 0; i < qAbs(steps); ++i)
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(AlarmBox()->Edit1->text(), expected);
    }

    // Up on "8" gives 9. On the text "abc", Up steps from the last number held, 9, and gives 10;
    // Down then gives 9 again.
    void arrowKeysStepFromTheLastNumberOverText()
    {
        AlarmBox()->show();
        QVERIFY(QTest::qWaitForWindowActive(AlarmBox()));
        AlarmBox()->Edit1->setText(QStringLiteral("8"));
        press(AlarmBox()->Edit1, Qt::Key_Up);
        QCOMPARE(AlarmBox()->Edit1->text(), QStringLiteral("9"));
        AlarmBox()->Edit1->setText(QStringLiteral("abc"));
        QTest::keyClick(AlarmBox()->Edit1, Qt::Key_Up);
        QCOMPARE(AlarmBox()->Edit1->text(), QStringLiteral("10"));
        QTest::keyClick(AlarmBox()->Edit1, Qt::Key_Down);
        QCOMPARE(AlarmBox()->Edit1->text(), QStringLiteral("9"));
    }

    // "%1" stands for the program folder and is filled in by the check below. "untouched" is what
    // the test writes into FileName beforehand, so it must still be there when the sound is off.
    void soundFollowsTheSettings_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("requests");
        // A relative name is the program's file, not one in the current folder.
        QTest::newRow("on") << true << "%1chime.wav" << 1;
        QTest::newRow("off") << false << "untouched" << 0;
    }

    void soundFollowsTheSettings()
    {
        QFETCH(bool, sound);
        QFETCH(QString, fileName);
        QFETCH(int, requests);
        Core().SetAlarmSound(sound);
        Core().SetAlarmSoundFile(QStringLiteral("chime.wav"));
        AlarmBox()->WavePlayer1.FileName = QStringLiteral("untouched");
        QSignalSpy ended(&AlarmBox()->WavePlayer1, &WavePlayer::finished);
        AlarmBox()->show();
        QCOMPARE(AlarmBox()->WavePlayer1.FileName, fileName.contains(u'%') ? fileName.arg(ProgramFolder()) : fileName);
        // Every request ends in `finished`, played or not (there may be no
        // sound server here); none may come when the sound is off.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), requests, 10000);
        // After the expected count is reached, a short wait shows that no further finished signal
        // comes.
        QTest::qWait(50);
        QCOMPARE(ended.count(), requests);
        // Stops any playback so it does not carry into the next case.
        AlarmBox()->WavePlayer1.Stop();
    }
};

// Because QtWidgets is included, QTEST_MAIN creates a QApplication and runs the private slots in
// order, with init and cleanup around each one.
QTEST_MAIN(TestAlarmBox)
#include "tst_alarmbox.moc"
