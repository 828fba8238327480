// The task editor and its group boxes with a caption check box, driven
// through the main window's commands as the user reaches them.
#include "testlib/Windows.h"
#include "testlib/TestSupport.h"
#include "alarms/AlarmSchedule.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "dialogs/New.h"
#include "i18n/Texts.h"
#include "widgets/CheckGroupBox.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "widgets/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "support/ErrorLog.h"
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;
using Row = TaskRow;

namespace {
using TestSupport::task;

// Gathers the names of every alarm in the schedule and sorts them, so two snapshots compare equal
// whatever order the schedule keeps them in; the cancel test compares before and after, and the
// gone-task test expects a single name equal to the new task's id.
QStringList alarmNames()
{
    QStringList names;
    for (const AlarmItem &a : Form1()->Alarmy->Alarms())
        names << a.Name;
    names.sort();
    return names;
}

// Space on the group box is the keyboard path to its caption check box; the group box test below
// shows this user tick raises checkBoxClick just like setCheckBoxChecked.
void tick(CheckGroupBox *box) { QTest::keyClick(box, Qt::Key_Space); }

// True for the widget itself or anything nested inside it, so focus on a picker's inner line edit
// still counts as focus on the picker.
bool within(const QWidget *w, const QWidget *container) { return w == container || container->isAncestorOf(w); }
}

// One main window and one set of dialogs serve the whole class; each test starts from an empty
// list, a fixed clock and no recorded boxes, and opens the editor through the main window's own
// commands.
class TestNewBox : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;
    // The clock is set to this day at 09:00 before each test, so the pickers' default dates are
    // predictable; for example m_today.addDays(10) is 25 May 2024.
    const QDate m_today{2024, 5, 15};

    // Replaces every row, then rebuilds the alarm schedule from them, so alarmNames() matches the
    // rows just given.
    void setRows(const QList<Row> &rows)
    {
        Form1()->Tasks->replaceAll(rows);
        // Rebuilding reads the rows' texts, which is why unconvertibleHandOverText replaces the
        // rows without calling this.
        Core().RebuildAlarms();
    }

    // Opens the editor the way the user does and runs `drive` once it is up;
    // whatever `drive` leaves open is cancelled.
    void whileOpen(const std::function<void()> &open, const std::function<void()> &drive)
    {
        // The editor is the modal dialog being waited on, so `drive` runs while it is shown and
        // before whileModal returns.
        TestWindows::whileModal(NewBox(), open, drive);
    }
    void whileNew(const std::function<void()> &drive)
    {
        // New mode: the editor opens with no task behind it.
        whileOpen([] { Form1()->NewTask(); }, drive);
    }
    void whileEditing(int row, const std::function<void()> &drive)
    {
        // The edit command works on the selected row, so `row` is a position in the list at the
        // moment of opening, not a task id.
        TestWindows::selectRow(row);
        whileOpen([] { Form1()->EditSelectedTask(); }, drive);
    }

private slots:
    // Stops the run before any window is built if the fixture could not be prepared; the windows
    // then live until cleanupTestCase.
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
    }

    void cleanupTestCase()
    {
        TestWindows::destroyWindows();
    }

    // Runs before every test: warnings become failures, the list and its alarms are emptied, and
    // the recorded boxes are cleared so each test counts only its own.
    void init()
    {
        TestWindows::failOnWarnings();
        // A fixed 09:00 keeps every test on the same day, away from midnight.
        m_fixture.clock.set(QDateTime(m_today, QTime(9, 0)));
        setRows({});
        m_fixture.boxes.clear();
    }

    // --- the group box with a caption check box ---

    void groupBoxRuleOfChildren()
    {
        QWidget window;
        CheckGroupBox box(QStringLiteral("Termín"), &window);
        auto *label = new QLabel(QStringLiteral("Dátum"), &box);
        auto *field = new QLineEdit(&box);
        field->setEnabled(false);   // disabled on its own before the box is ticked

        QList<QPair<bool, bool>> seenAtEvent;   // (label, field) enabled when the event came
        // The lambda records the children's state at the moment of emission, which shows whether
        // the enable rule ran before or after the signal.
        connect(&box, &CheckGroupBox::checkBoxClick, &box,
                [&] { seenAtEvent.append({label->isEnabled(), field->isEnabled()}); });

        // The first call emits once with both children off, the label included although it was
        // made enabled.
        box.setCheckBoxChecked(false);
        QCOMPARE(seenAtEvent, (QList<QPair<bool, bool>>{{false, false}}));
        box.setCheckBoxChecked(true);
        QCOMPARE(seenAtEvent.last(), qMakePair(true, true));   // the rule came before the event

        // The same value raises nothing but still brings the children in line.
        seenAtEvent.clear();
        field->setEnabled(false);
        // The field switched off by hand just above comes back on, though no signal is raised.
        box.setCheckBoxChecked(true);
        QVERIFY(seenAtEvent.isEmpty());
        QVERIFY(field->isEnabled());

        // Ticked but the box disabled: children off; enabled again: on.
        box.setEnabled(false);
        QVERIFY(!label->isEnabled() && !field->isEnabled());
        box.setEnabled(true);
        QVERIFY(label->isEnabled() && field->isEnabled());

        // Unticked: enabling the box leaves the children off.
        box.setCheckBoxChecked(false);
        box.setEnabled(false);
        box.setEnabled(true);
        QVERIFY(!label->isEnabled() && !field->isEnabled());

        // The user's tick behaves like the code's.
        seenAtEvent.clear();
        // Unticked before this, so the tick turns it on and the event sees both children enabled.
        tick(&box);
        QVERIFY(box.checkBoxChecked());
        QCOMPARE(seenAtEvent, (QList<QPair<bool, bool>>{{true, true}}));
    }

    // --- opening ---

    void newModeOpensReset()
    {
        // A row with a due date and an alarm: opening it ticks both boxes and fills the pickers,
        // which the new-mode check below must not inherit.
        setRows({task(QStringLiteral("old"), QStringLiteral("01.06.2024"), QStringLiteral("02.06.2024"),
                      QStringLiteral("08:15:00"))});
        // An edit leaves its hand-over texts and inputs behind; new mode shows none of them.
        whileEditing(0, [] { QVERIFY(NewBox()->GroupBox2->checkBoxChecked()); });

        whileNew([this] {
            // New and edit mode differ in title: NewTitle here, EditTitle in the edit tests.
            QCOMPARE(NewBox()->windowTitle(), Texts::Builtin(TextId::NewTitle));
            QCOMPARE(NewBox()->Edit1->toPlainText(), QString());
            // OK stays off while the text is empty; taskText shows that blanks and control
            // characters count as empty too.
            QVERIFY(!NewBox()->OKBtn->isEnabled());
            QVERIFY(!NewBox()->GroupBox1->checkBoxChecked());
            QVERIFY(!NewBox()->GroupBox2->checkBoxChecked());
            // With both boxes unticked every picker and its label is off; the class name in the
            // message tells which widget failed.
            for (QWidget *w : std::initializer_list<QWidget *>{NewBox()->Label2, NewBox()->DateTimePicker1, NewBox()->Label3,
                                                               NewBox()->Label4, NewBox()->DateTimePicker2, NewBox()->DateTimePicker3})
                QVERIFY2(!w->isEnabled(), w->metaObject()->className());
            // Defaults for a new task: both dates today, alarm time noon.
            QCOMPARE(NewBox()->DateTimePicker1->date(), m_today);
            QCOMPARE(NewBox()->DateTimePicker2->date(), m_today);
            QCOMPARE(NewBox()->DateTimePicker3->time(), QTime(12, 0));
            // Focus starts in the text so the person can type at once.
            QCOMPARE(NewBox()->focusWidget(), NewBox()->Edit1);
        });
    }

    void editLoadsAndWritesBack_data()
    {
        QTest::addColumn<Row>("stored");
        QTest::addColumn<bool>("dueTicked");
        QTest::addColumn<bool>("alarmTicked");
        QTest::addColumn<QDate>("alarmDate");
        QTest::addColumn<QTime>("alarmTime");

        // The row helper takes caption, due date, alarm date, alarm time and a done flag; an empty
        // due text leaves the due box unticked.
        QTest::newRow("alarm without due date")
            << task(QStringLiteral("Call"), {}, QStringLiteral("20.06.2024"), QStringLiteral("07:30:00")) << false << true
            << QDate(2024, 6, 20) << QTime(7, 30);
        // The picker keeps the loaded seconds, which are written back unchanged on OK.
        QTest::newRow("seconds of a loaded time are kept")
            << task(QStringLiteral("Call"), {}, QStringLiteral("20.06.2024"), QStringLiteral("07:30:45")) << false << true
            << QDate(2024, 6, 20) << QTime(7, 30, 45);
        // No alarm stored: the alarm pickers stay at today and noon.
        QTest::newRow("due date without alarm")
            << task(QStringLiteral("Pay"), QStringLiteral("01.06.2024")) << true << false << m_today << QTime(12, 0);
        // The stored alarm date, 20 May, is earlier than the due date of 1 June and is shown as
        // is.
        QTest::newRow("stored alarm date beats the preset from the due date")
            << task(QStringLiteral("Pay"), QStringLiteral("01.06.2024"), QStringLiteral("20.05.2024"), QStringLiteral("18:00:00"))
            << true << true << QDate(2024, 5, 20) << QTime(18, 0);
        QTest::newRow("done task stays done")
            << task(QStringLiteral("Done"), QStringLiteral("01.05.2024"), QStringLiteral("01.05.2024"), QStringLiteral("10:00:00"), true)
            << true << true << QDate(2024, 5, 1) << QTime(10, 0);
        // Markup is shown as plain text and the stored CR LF appears as a single line break in the
        // editor.
        QTest::newRow("line breaks and markup")
            << task(QStringLiteral("<b>first</b>\r\nsecond")) << false << false << m_today << QTime(12, 0);
    }

    void editLoadsAndWritesBack()
    {
        QFETCH(Row, stored);
        QFETCH(bool, dueTicked);
        QFETCH(bool, alarmTicked);
        QFETCH(QDate, alarmDate);
        QFETCH(QTime, alarmTime);
        setRows({stored});

        whileEditing(0, [&] {
            QCOMPARE(NewBox()->windowTitle(), Texts::Builtin(TextId::EditTitle));
            // The caption is kept as encoded bytes; decoding and turning CR LF into LF gives what
            // the editor must show.
            QCOMPARE(NewBox()->Edit1->toPlainText(), TextCodec::decode(stored.Caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QVERIFY(NewBox()->OKBtn->isEnabled());
            QCOMPARE(NewBox()->GroupBox1->checkBoxChecked(), dueTicked);
            QCOMPARE(NewBox()->DateTimePicker1->isEnabled(), dueTicked);
            QCOMPARE(NewBox()->GroupBox2->checkBoxChecked(), alarmTicked);
            QCOMPARE(NewBox()->DateTimePicker3->isEnabled(), alarmTicked);
            // Label4 follows the alarm box just as its time picker does.
            QCOMPARE(NewBox()->Label4->isEnabled(), alarmTicked);
            QCOMPARE(NewBox()->DateTimePicker2->date(), alarmDate);
            QCOMPARE(NewBox()->DateTimePicker3->time(), alarmTime);
            // OK with nothing changed must write back the same row, apart from the bell the
            // comment below explains.
            NewBox()->OKBtn->click();
        });

        // OK without changes gives the row back; a set alarm shows the yellow
        // bell until the next redraw greys it on a done row.
        Row expected = stored;
        if (alarmTicked)
            expected.ImageIndex = Row::BellYellow;
        QCOMPARE(Form1()->Tasks->count(), 1);
        QCOMPARE(Form1()->Tasks->row(0), expected);
    }

    // --- the task text ---

    void taskText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("empty") << QString() << false << QByteArray();
        QTest::newRow("blanks, tabs and line breaks") << QStringLiteral(" \t\n  \n ") << false << QByteArray();
        // Control characters are treated like blanks, so OK stays off.
        QTest::newRow("other control characters") << QStringLiteral("\x01\x1f") << false << QByteArray();
        QTest::newRow("one letter") << QStringLiteral("x") << true << QByteArray("x");
        // Outer whitespace is trimmed; inner line breaks, the empty line included, are stored as
        // CR LF.
        QTest::newRow("trimmed outside, CR LF inside")
            << QStringLiteral("\n  Buy milk\n\nand bread \t\n") << true << QByteArray("Buy milk\r\n\r\nand bread");
        // U+00A0 is not trimmed and is stored as its UTF-8 bytes.
        QTest::newRow("no-break space is no blank") << QStringLiteral("\u00a0x\u00a0") << true << QByteArray("\xc2\xa0x\xc2\xa0");
        // The caption is stored in UTF-8, matching the decoding in editLoadsAndWritesBack.
        QTest::newRow("Slovak letters in UTF-8") << QStringLiteral("Zavolať ťeťe") << true
                                                << QByteArray("Zavola\xc5\xa5 \xc5\xa5\x65\xc5\xa5\x65");
    }

    void taskText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, okEnabled);
        QFETCH(QByteArray, stored);

        whileNew([&] {
            NewBox()->Edit1->setPlainText(typed);
            // OK follows the text as soon as it is set, without waiting for a key.
            QCOMPARE(NewBox()->OKBtn->isEnabled(), okEnabled);
            // When OK is off the dialog is left open and whileOpen cancels it, so no row is added.
            if (okEnabled)
                NewBox()->OKBtn->click();
        });
        QCOMPARE(Form1()->Tasks->count(), okEnabled ? 1 : 0);
        if (okEnabled) {
            QCOMPARE(Form1()->Tasks->row(0).Caption, stored);
            // A new task is never stored as done.
            QVERIFY(!Form1()->Tasks->row(0).Checked);
        }
    }

    // --- due date and alarm ---

    // What OK hands on: a date only with its box ticked, the alarm's time
    // with its date. How the core object stores it is tested there.
    void datesAndAlarmHandedOn_data()
    {
        QTest::addColumn<bool>("due");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<Row>("expected");

        // The picker values set in the test appear in the row only where the matching box is
        // ticked.
        QTest::newRow("neither") << false << false << task(QStringLiteral("t"));
        QTest::newRow("due date") << true << false << task(QStringLiteral("t"), QStringLiteral("20.05.2024"));
        QTest::newRow("alarm") << false << true
                               << task(QStringLiteral("t"), {}, QStringLiteral("18.05.2024"), QStringLiteral("07:30:00"));
        QTest::newRow("both") << true << true
                              << task(QStringLiteral("t"), QStringLiteral("20.05.2024"), QStringLiteral("18.05.2024"),
                                      QStringLiteral("07:30:00"));
    }

    void datesAndAlarmHandedOn()
    {
        QFETCH(bool, due);
        QFETCH(bool, alarm);
        QFETCH(Row, expected);

        whileNew([&] {
            NewBox()->Edit1->setPlainText(QStringLiteral("t"));
            // The due date is set before its box is ticked; the value still counts once the box is
            // on.
            NewBox()->DateTimePicker1->setDate(QDate(2024, 5, 20));
            if (due)
                tick(NewBox()->GroupBox1);
            // These alarm values are set while the alarm box is off; when it is ticked below, the
            // tick presets the pickers, so the alarm values are set again after it.
            NewBox()->DateTimePicker2->setDate(QDate(2024, 5, 19));
            NewBox()->DateTimePicker3->setTime(QTime(6, 0));
            if (alarm) {
                tick(NewBox()->GroupBox2);
                NewBox()->DateTimePicker2->setDate(QDate(2024, 5, 18));
                NewBox()->DateTimePicker3->setTime(QTime(7, 30));
            }
            // Reads what OK would hand on, apart from how the row then stores it.
            const TaskInput input = NewBox()->Input();
            QCOMPARE(input.text, QStringLiteral("t"));
            QCOMPARE(input.due, due ? std::optional(QDate(2024, 5, 20)) : std::nullopt);
            QCOMPARE(input.alarmDate, alarm ? std::optional(QDate(2024, 5, 18)) : std::nullopt);
            // The alarm time is checked only with the alarm ticked; without it the hand-over
            // carries no alarm date to pair it with.
            if (alarm)
                QCOMPARE(input.alarmTime, QTime(7, 30));
            NewBox()->OKBtn->click();
        });
        QCOMPARE(Form1()->Tasks->count(), 1);
        QCOMPARE(Form1()->Tasks->row(0), expected);
    }

    void alarmPresetFromDueDate_data()
    {
        QTest::addColumn<bool>("dueTicked");
        QTest::addColumn<int>("dueInDays");
        QTest::addColumn<int>("alarmInDays");

        // Before the alarm box is ticked its date is ten days ahead.
        QTest::newRow("due today") << true << 0 << 0;
        QTest::newRow("due later") << true << 3 << 3;
        QTest::newRow("due yesterday") << true << -1 << 10;
        // With the due box unticked its date is ignored and the alarm date stays where it was.
        QTest::newRow("due box unticked") << false << 3 << 10;
    }

    void alarmPresetFromDueDate()
    {
        QFETCH(bool, dueTicked);
        QFETCH(int, dueInDays);
        QFETCH(int, alarmInDays);

        whileNew([&] {
            // Putting the alarm date ten days ahead first makes a preset visible as a change.
            NewBox()->DateTimePicker2->setDate(m_today.addDays(10));
            if (dueTicked)
                tick(NewBox()->GroupBox1);
            NewBox()->DateTimePicker1->setDate(m_today.addDays(dueInDays));
            // Ticking the alarm box is what applies the preset.
            tick(NewBox()->GroupBox2);
            QCOMPARE(NewBox()->DateTimePicker2->date(), m_today.addDays(alarmInDays));
            // The preset sets the alarm time to noon.
            QCOMPARE(NewBox()->DateTimePicker3->time(), QTime(12, 0));
            QVERIFY(NewBox()->DateTimePicker2->isEnabled() && NewBox()->DateTimePicker3->isEnabled());

            // Turning the due date off and on again leaves the alarm alone.
            tick(NewBox()->GroupBox1);
            tick(NewBox()->GroupBox1);
            QCOMPARE(NewBox()->DateTimePicker2->date(), m_today.addDays(alarmInDays));
        });
    }

    void secondsSurviveChangingTheMinutes()
    {
        setRows({task(QStringLiteral("Call"), {}, QStringLiteral("20.06.2024"), QStringLiteral("07:30:45"))});
        whileEditing(0, [] {
            // Steps only the minutes: 07:30:45 plus five minutes stored as 07:35:45, with the
            // seconds kept.
            NewBox()->DateTimePicker3->setCurrentSection(QDateTimeEdit::MinuteSection);
            NewBox()->DateTimePicker3->stepBy(5);
            NewBox()->OKBtn->click();
        });
        QCOMPARE(Form1()->Tasks->row(0).SubItems.at(Row::AlarmTime), QByteArray("07:35:45"));
    }

    // What a person reads in the due-date picker for 7 May 2024 under the
    // regional date format.
    void pickerShowsTheDateInTheRegionalLayout_data()
    {
        QTest::addColumn<QByteArray>("dateFormat");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Slovak") << QByteArray("%d.%m.%Y") << QStringLiteral("07.05.2024");
        QTest::newRow("Slovak with blanks, unpadded") << QByteArray("%-d. %-m. %Y") << QStringLiteral("7. 5. 2024");
        // The blank pad of %e is dropped, giving 7 rather than a blank before it.
        QTest::newRow("blank-padded day") << QByteArray("%e.%m.%Y") << QStringLiteral("7.05.2024");
        // %y is shown with four digits in the picker.
        QTest::newRow("US, a two-digit year widened") << QByteArray("%m/%d/%y") << QStringLiteral("05/07/2024");
        // %D is the same layout as %m/%d/%y.
        QTest::newRow("%D") << QByteArray("%D") << QStringLiteral("05/07/2024");
        QTest::newRow("ISO") << QByteArray("%Y-%m-%d") << QStringLiteral("2024-05-07");
        // %F is the same layout as %Y-%m-%d.
        QTest::newRow("%F") << QByteArray("%F") << QStringLiteral("2024-05-07");
        QTest::newRow("letters as literal text") << QByteArray("%d de %m de %Y") << QStringLiteral("07 de 05 de 2024");
        QTest::newRow("a quote as literal text") << QByteArray("%d'%m'%Y") << QStringLiteral("07'05'2024");
    }

    void pickerShowsTheDateInTheRegionalLayout()
    {
        QFETCH(QByteArray, dateFormat);
        QFETCH(QString, shown);
        // The regional formats are process-wide; the old ones are restored before the comparison,
        // because a failing QCOMPARE returns at once and would leave the changed format to later
        // tests.
        const DateTexts::Formats saved = DateTexts::formats();
        DateTexts::Formats formats = saved;
        formats.dateFormat = dateFormat;
        DateTexts::setFormats(formats);
        QString text;
        whileNew([&] {
            NewBox()->DateTimePicker1->setDate(QDate(2024, 5, 7));
            // Read while the dialog is open, since the text is only needed from the shown picker.
            text = NewBox()->DateTimePicker1->text();
        });
        DateTexts::setFormats(saved);
        QCOMPARE(text, shown);
    }

    // --- keys and closing ---

    void enterKey_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        // Kept as ints because the data columns are int; the test casts them back to key and
        // modifier types.
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, keypad = Qt::KeypadModifier;
        // Plain Return in the text box adds a line break instead of confirming.
        QTest::newRow("in the text box") << QStringLiteral("text") << int(Qt::Key_Return) << none << false;
        QTest::newRow("on the due-date box") << QStringLiteral("group") << int(Qt::Key_Return) << none << true;
        QTest::newRow("in the date picker") << QStringLiteral("picker") << int(Qt::Key_Return) << none << true;
        // Ctrl+Enter confirms from anywhere, the text box included.
        QTest::newRow("Ctrl+Return in the text box") << QStringLiteral("text") << int(Qt::Key_Return) << ctrl << true;
        QTest::newRow("Ctrl+Enter (keypad) in the text box")
            << QStringLiteral("text") << int(Qt::Key_Enter) << (ctrl | keypad) << true;
        QTest::newRow("Ctrl+Return in the date picker")
            << QStringLiteral("picker") << int(Qt::Key_Return) << ctrl << true;
        QTest::newRow("Ctrl+Return on the due-date box")
            << QStringLiteral("group") << int(Qt::Key_Return) << ctrl << true;
    }

    void enterKey()
    {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        whileNew([&] {
            // The text is typed by keys, so the OK button is enabled by real input.
            QTest::keyClicks(NewBox()->Edit1, QStringLiteral("a"));
            // The due box is ticked so its date picker is enabled and can take focus.
            tick(NewBox()->GroupBox1);
            QWidget *target = where == QLatin1String("text") ? static_cast<QWidget *>(NewBox()->Edit1)
                              : where == QLatin1String("group") ? static_cast<QWidget *>(NewBox()->GroupBox1)
                                                                : static_cast<QWidget *>(NewBox()->DateTimePicker1);
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // Confirming closes the dialog; otherwise it stays open for the check below.
            QCOMPARE(NewBox()->isVisible(), !closes);
            if (!closes) {
                // Typing on after Return shows the line break went into the text: "a\nb"; the
                // dialog is then cancelled, so no row is added.
                QTest::keyClicks(NewBox()->Edit1, QStringLiteral("b"));
                QCOMPARE(NewBox()->Edit1->toPlainText(), QStringLiteral("a\nb"));
            }
        });
        QCOMPARE(Form1()->Tasks->count(), closes ? 1 : 0);
        if (closes)
            QCOMPARE(Form1()->Tasks->row(0).Caption, QByteArray("a"));   // no line break typed on the way
    }

    void tabOrder_data()
    {
        QTest::addColumn<bool>("due");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<QStringList>("order");
        // Disabled pickers are skipped, and after Cancel focus wraps back to the text.
        QTest::newRow("both boxes unticked") << false << false
                                             << QStringList{u"Edit1"_s, u"GroupBox1"_s, u"GroupBox2"_s, u"OKBtn"_s, u"CancelBtn"_s, u"Edit1"_s};
        // The ticked due box puts its picker right after it in the order.
        QTest::newRow("due date ticked")
            << true << false << QStringList{u"Edit1"_s, u"GroupBox1"_s, u"DateTimePicker1"_s, u"GroupBox2"_s, u"OKBtn"_s, u"CancelBtn"_s};
        // The alarm box brings both of its pickers, date before time.
        QTest::newRow("alarm ticked") << false << true
                                      << QStringList{u"Edit1"_s, u"GroupBox1"_s, u"GroupBox2"_s, u"DateTimePicker2"_s, u"DateTimePicker3"_s, u"OKBtn"_s};
    }

    void tabOrder()
    {
        QFETCH(bool, due);
        QFETCH(bool, alarm);
        QFETCH(QStringList, order);
        // Pickers before their group boxes: the innermost name wins.
        const QList<QPair<QString, QWidget *>> named = {
            {u"Edit1"_s, NewBox()->Edit1},
            {u"DateTimePicker1"_s, NewBox()->DateTimePicker1},
            {u"DateTimePicker2"_s, NewBox()->DateTimePicker2},
            {u"DateTimePicker3"_s, NewBox()->DateTimePicker3},
            {u"GroupBox1"_s, NewBox()->GroupBox1},
            {u"GroupBox2"_s, NewBox()->GroupBox2},
            {u"OKBtn"_s, NewBox()->OKBtn},
            {u"CancelBtn"_s, NewBox()->CancelBtn}};
        // Returns the first entry whose widget holds the focus widget, and "?" when focus is
        // outside all of them.
        auto nameOf = [&](QWidget *w) {
            for (const auto &[name, widget] : named)
                if (within(w, widget))
                    return name;
            return QStringLiteral("?");
        };
        QStringList seen;
        whileNew([&] {
            NewBox()->Edit1->setPlainText(QStringLiteral("x"));
            NewBox()->GroupBox1->setCheckBoxChecked(due);
            NewBox()->GroupBox2->setCheckBoxChecked(alarm);
            // Each run starts from the text, whatever the dialog focused on opening.
            NewBox()->Edit1->setFocus();
            seen << nameOf(NewBox()->focusWidget());
            while (seen.size() < order.size()) {
                // The key goes to whatever holds focus now, so each press moves on from where the
                // last one ended.
                QTest::keyClick(NewBox()->focusWidget(), Qt::Key_Tab);
                seen << nameOf(NewBox()->focusWidget());
            }
        });
        QCOMPARE(seen, order);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << QStringLiteral("button");
        QTest::newRow("Esc in the text box") << QStringLiteral("esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void cancelChangesNothing()
    {
        QFETCH(QString, how);
        // Out of order on purpose: any sort would show.
        setRows({task(QStringLiteral("late"), QStringLiteral("30.05.2024")),
                 task(QStringLiteral("early"), QStringLiteral("10.05.2024"), QStringLiteral("10.05.2024"), QStringLiteral("08:00:00"))});
        // Rows, revision and alarm names are taken together so cancelling is checked for order,
        // writes and the schedule at once.
        const QList<Row> before = Form1()->Tasks->rows();
        const quint64 revision = Form1()->Tasks->revision();
        const QStringList alarms = alarmNames();

        // The same steps run in new mode and then in edit mode on the same rows.
        for (bool edit : {false, true}) {
            auto drive = [&] {
                // Text and both boxes are changed before cancelling, so anything handed on would
                // show in the checks below.
                NewBox()->Edit1->setPlainText(QStringLiteral("changed"));
                tick(NewBox()->GroupBox1);
                tick(NewBox()->GroupBox2);
                if (how == QLatin1String("button"))
                    QTest::mouseClick(NewBox()->CancelBtn, Qt::LeftButton);
                else if (how == QLatin1String("esc"))
                    QTest::keyClick(NewBox()->Edit1, Qt::Key_Escape);
                else
                    NewBox()->close();
                QVERIFY(!NewBox()->isVisible());
            };
            // Row 1 is "early", the task with an alarm.
            if (edit)
                whileEditing(1, drive);
            else
                whileNew(drive);
        }
        QCOMPARE(Form1()->Tasks->rows(), before);
        // An unchanged revision shows nothing was written at all, not only that the result
        // matched.
        QCOMPARE(Form1()->Tasks->revision(), revision);
        QCOMPARE(alarmNames(), alarms);
    }

    // --- the task edited leaves its place ---

    // The editor holds its task, not a row: other tasks going and the rows
    // moving while it is open change nothing about which task OK changes.
    void okChangesTheTaskOpenedWhateverMoved()
    {
        setRows({task(QStringLiteral("A"), QStringLiteral("10.05.2024")), task(QStringLiteral("B"), QStringLiteral("15.05.2024")),
                 task(QStringLiteral("X"), QStringLiteral("20.05.2024")), task(QStringLiteral("C"), QStringLiteral("30.05.2024"))});
        // Ids are taken before the editor opens; only they stay valid while rows move.
        const TaskId a = Form1()->Tasks->id(0), b = Form1()->Tasks->id(1), x = Form1()->Tasks->id(2);
        QList<Row> others;
        // Row 2 is X at the moment of opening.
        whileEditing(2, [&] {
            // Removing A moves X from row 2 to row 1.
            QVERIFY(Core().DeleteTask(a));
            QVERIFY(Core().EditTask(b, {QStringLiteral("B"), QDate(2024, 5, 25), {}, {}}));   // now after X
            QCOMPARE(Form1()->Tasks->indexOf(x), 0);
            // The rows after X, as they stand just before OK.
            others = Form1()->Tasks->rows().mid(1);
            NewBox()->Edit1->setPlainText(QStringLiteral("X changed"));
            NewBox()->OKBtn->click();
            QVERIFY(!NewBox()->isVisible());
        });
        QCOMPARE(Form1()->Tasks->count(), 3);
        QCOMPARE(Form1()->Tasks->indexOf(x), 0);
        // Only the text changes: X keeps its due date and takes the place its id holds, not the
        // row it was opened from.
        QCOMPARE(Form1()->Tasks->row(0), task(QStringLiteral("X changed"), QStringLiteral("20.05.2024")));
        QCOMPARE(Form1()->Tasks->rows().mid(1), others);
        QVERIFY(m_fixture.boxes.isEmpty());
    }

    // Gone while open: what was typed is not lost but added as a task of its
    // own, and the person is told; nothing else changes.
    void okAddsWhatWasTypedWhenTheTaskIsGone()
    {
        // X carries an alarm, so its removal also takes an alarm away.
        setRows({task(QStringLiteral("A"), QStringLiteral("10.05.2024")),
                 task(QStringLiteral("X"), QStringLiteral("20.05.2024"), QStringLiteral("19.05.2024"), QStringLiteral("08:00:00")),
                 task(QStringLiteral("C"), QStringLiteral("30.05.2024"))});
        const TaskId x = Form1()->Tasks->id(1);
        QList<Row> others;
        whileEditing(1, [&] {
            // X is removed while its editor is open.
            QVERIFY(Core().DeleteTask(x));
            // The two remaining rows, A and C.
            others = Form1()->Tasks->rows();
            NewBox()->Edit1->setPlainText(QStringLiteral("typed"));
            // The alarm time is changed in the open editor; the added task carries 09:15.
            NewBox()->DateTimePicker3->setTime(QTime(9, 15));
            NewBox()->OKBtn->click();
            QVERIFY(!NewBox()->isVisible());
        });
        QCOMPARE(Form1()->Tasks->count(), 3);
        QCOMPARE(Form1()->Tasks->indexOf(x), -1);
        const Row typed = task(QStringLiteral("typed"), QStringLiteral("20.05.2024"), QStringLiteral("19.05.2024"),
                               QStringLiteral("09:15:00"));
        // The added task lands between A (10 May) and C (30 May), keeping X's due and alarm dates.
        QCOMPARE(Form1()->Tasks->rows(), (QList<Row>{others.at(0), typed, others.at(1)}));
        // The one alarm left belongs to the added task, named by its new id; X's alarm is gone.
        QCOMPARE(alarmNames(), QStringList{QString::number(Form1()->Tasks->id(1))});
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.first().text, Texts::Builtin(TextId::TaskGoneAdded));
        QCOMPARE(m_fixture.boxes.first().icon, MessageBoxes::Icon::Information);
    }

    // --- failures and limits ---

    void unconvertibleHandOverText_data()
    {
        QTest::addColumn<Row>("stored");
        QTest::addColumn<bool>("alarmTicked");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDate>("alarmDate");
        QTest::addColumn<QTime>("alarmTime");

        // The failing text's box is ticked, its picker keeps the value it was
        // reset to, and nothing after it is loaded.
        QTest::newRow("due date") << task(QStringLiteral("t"), QStringLiteral("2024-05-32"), QStringLiteral("21.05.2024"),
                                          QStringLiteral("08:00:00"))
                                  << false << m_today << m_today << QTime(12, 0);
        // The due date loads, the bad alarm date leaves the alarm picker at the preset from the
        // due date, and the time is not loaded.
        QTest::newRow("alarm date, preset from the due date")
            << task(QStringLiteral("t"), QStringLiteral("20.05.2024"), QStringLiteral("bad"), QStringLiteral("08:00:00"))
            << true << QDate(2024, 5, 20) << QDate(2024, 5, 20) << QTime(12, 0);
        // The alarm date loads and the bad time leaves the time picker at noon.
        QTest::newRow("alarm time")
            << task(QStringLiteral("t"), {}, QStringLiteral("21.05.2024"), QStringLiteral("8 o'clock"))
            << true << m_today << QDate(2024, 5, 21) << QTime(12, 0);
    }

    void unconvertibleHandOverText()
    {
        QFETCH(Row, stored);
        QFETCH(bool, alarmTicked);
        QFETCH(QDate, due);
        QFETCH(QDate, alarmDate);
        QFETCH(QTime, alarmTime);
        Form1()->Tasks->replaceAll({stored});   // no schedule: it would trip over the same text
        // With the log removed, its presence afterwards shows this edit wrote it.
        QFile::remove(m_fixture.filePath(ErrorLog::FileName));

        whileEditing(0, [&] {
            QCOMPARE(m_fixture.boxes.size(), 1);   // reported once, before the dialog came up
            QCOMPARE(m_fixture.boxes.first().text, Texts::Builtin(TextId::Error));
            QCOMPARE(NewBox()->windowTitle(), Texts::Builtin(TextId::EditTitle));
            QCOMPARE(NewBox()->Edit1->toPlainText(), QStringLiteral("t"));
            // The due box is ticked whenever the stored due text is not empty, even when it fails
            // to convert.
            QCOMPARE(NewBox()->GroupBox1->checkBoxChecked(), !stored.SubItems.at(0).isEmpty());
            QCOMPARE(NewBox()->DateTimePicker1->date(), due);
            QCOMPARE(NewBox()->GroupBox2->checkBoxChecked(), alarmTicked);
            QCOMPARE(NewBox()->DateTimePicker2->date(), alarmDate);
            QCOMPARE(NewBox()->DateTimePicker3->time(), alarmTime);
            NewBox()->OKBtn->click();
        });
        QVERIFY(QFile::exists(m_fixture.filePath(ErrorLog::FileName)));
        // OK writes what the dialog showed.
        const Row &row = Form1()->Tasks->row(0);
        // The bad text is replaced by the picker's date in the DateToStr layout.
        QCOMPARE(row.SubItems.at(Row::Termin), stored.SubItems.at(0).isEmpty() ? QByteArray() : DateTexts::DateToStr(due).toUtf8());
        QCOMPARE(row.SubItems.at(Row::AlarmDate), alarmTicked ? DateTexts::DateToStr(alarmDate).toUtf8() : QByteArray());
        // OK raises no further box; the one box is the report from opening.
        QCOMPARE(m_fixture.boxes.size(), 1);
    }

    void textTooLongForTheFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        const int max = TaskFile::MaxTextBytes;
        // Plain letters are one byte each, so the limit in characters equals the limit in bytes.
        QTest::newRow("at the limit") << QString(max, QLatin1Char('a')) << false;
        QTest::newRow("one byte over") << QString(max + 1, QLatin1Char('a')) << true;
        // Worked: max/2 letters, a break, then max/2 letters; the break is stored as CR LF, so the
        // bytes come to max + 2 for an even max and max + 1 for an odd one, always over.
        QTest::newRow("a line break is stored as two bytes")
            << QString(max / 2, QLatin1Char('a')) + QLatin1Char('\n') + QString(max / 2, QLatin1Char('a')) << true;
    }

    void textTooLongForTheFile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        whileNew([&] {
            NewBox()->Edit1->setPlainText(typed);
            NewBox()->OKBtn->click();
            // A refused text keeps the dialog open; an accepted one closes it.
            QCOMPARE(NewBox()->isVisible(), refused);
            if (refused) {
                QCOMPARE(m_fixture.boxes.size(), 1);
                QCOMPARE(m_fixture.boxes.first().icon, MessageBoxes::Icon::Error);
                QCOMPARE(NewBox()->Edit1->toPlainText(), typed);   // nothing cut
            }
        });
        QCOMPARE(Form1()->Tasks->count(), refused ? 0 : 1);
        if (!refused)
            QCOMPARE(Form1()->Tasks->row(0).Caption.size(), TaskFile::MaxTextBytes);
    }

    void noRowBeyondTheFileLimit()
    {
        setRows(QList<Row>(TaskFile::MaxRows, task(QStringLiteral("t"))));
        whileNew([this] {
            NewBox()->Edit1->setPlainText(QStringLiteral("one too many"));
            // At the row limit OK raises one box and the dialog stays open; whileOpen then cancels
            // it.
            NewBox()->OKBtn->click();
            QVERIFY(NewBox()->isVisible());
            QCOMPARE(m_fixture.boxes.size(), 1);
        });
        QCOMPARE(Form1()->Tasks->count(), TaskFile::MaxRows);

        // A full list can still be edited.
        whileEditing(0, [] {
            NewBox()->Edit1->setPlainText(QStringLiteral("changed"));
            NewBox()->OKBtn->click();
            QVERIFY(!NewBox()->isVisible());
        });
        // Still one box: editing a full list raises none.
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(Form1()->Tasks->count(), TaskFile::MaxRows);
        setRows({});
    }

    // --- look ---

    void nothingClipped()
    {
        whileNew([] {
            NewBox()->Edit1->setPlainText(QStringLiteral("x"));
            NewBox()->DateTimePicker1->setDate(QDate(2024, 12, 28));   // wide digits
            // Each label is at least as large as its size hint.
            for (QLabel *label : {NewBox()->Label1, NewBox()->Label2, NewBox()->Label3, NewBox()->Label4}) {
                QVERIFY2(label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height(),
                         qPrintable(label->text()));
            }
            // The text's label lies wholly above the text box.
            QVERIFY(NewBox()->Label1->geometry().bottom() < NewBox()->Edit1->y());
            for (QPushButton *button : {NewBox()->OKBtn, NewBox()->CancelBtn}) {
                const QFontMetrics fm(button->font());
                // A button's text needs 8 pixels of width and 4 of height beyond its font metrics.
                QVERIFY2(fm.horizontalAdvance(button->text()) + 8 <= button->width() && fm.height() + 4 <= button->height(),
                         qPrintable(button->text()));
            }
            for (QAbstractSpinBox *picker : std::initializer_list<QAbstractSpinBox *>{
                     NewBox()->DateTimePicker1, NewBox()->DateTimePicker2, NewBox()->DateTimePicker3}) {
                // The picker's shown text lives in its inner line edit.
                const QLineEdit *edit = picker->findChild<QLineEdit *>();
                QVERIFY(edit);
                const QFontMetrics fm(edit->font());
                QVERIFY2(fm.horizontalAdvance(edit->text()) + 4 <= edit->width(), qPrintable(edit->text()));
                QVERIFY2(fm.height() <= edit->height(), qPrintable(edit->text()));
                // Each picker ends at least 2 pixels inside the widget holding it.
                QVERIFY(picker->geometry().right() < picker->parentWidget()->width() - 2);
            }
            QCOMPARE(NewBox()->size(), QSize(TNewBox::DesignedClientWidth, TNewBox::DesignedClientHeight));
            // Equal minimum and maximum make the dialog fixed in size.
            QCOMPARE(NewBox()->minimumSize(), NewBox()->maximumSize());
        });
    }
};

QTEST_MAIN(TestNewBox)
#include "tst_newbox.moc"
