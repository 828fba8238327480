// What assistive technology gets: each row of the list as one item that
// speaks as one line and checks as a check box, the dialogs naming the task
// they are about, and the editor's fields labelled, named apart and with
// pickers whose value follows the text. (The events that tell a reader of a
// change need the desktop's accessibility bus: the end-to-end test hears them.)
#include "testlib/TestSupport.h"
#include "testlib/ProgramFixture.h"
#include "testlib/Windows.h"
#include "app/TaskListView.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "tasks/TaskModel.h"
#include "widgets/CheckGroupBox.h"
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {
// The fixture's clock reads this day at 10:00: a due date before it is overdue, on it due today,
// after it neither.
const QDate Today(2024, 5, 17);

// Like TestSupport::task but with due date and done ahead of the alarm; the bell rule is the same,
// so done with an alarm date gives BellGrey.
TaskRow task(const QString &text, const QString &due, bool done, const QString &alarmDate = {}, const QString &alarmTime = {})
{
    TaskRow r;
    r.Caption = TextCodec::encode(text);
    r.Checked = done;
    r.ImageIndex = alarmDate.isEmpty() ? TaskRow::NoAlarm : done ? TaskRow::BellGrey : TaskRow::BellYellow;
    r.SubItems = {TextCodec::encode(due), TextCodec::encode(alarmDate), TextCodec::encode(alarmTime)};
    return r;
}

}
// Lets QTest data columns hold a TaskRow; the macro has to stand in the global namespace, outside
// the anonymous one.
Q_DECLARE_METATYPE(TaskRow)

namespace {
// Looked up on each call, since every test makes new windows and so a new list.
QAccessibleInterface *list() { return QAccessible::queryAccessibleInterface(Form1()->ListView1); }
QAccessibleInterface *iface(QObject *o) { return QAccessible::queryAccessibleInterface(o); }
}

// One fixture for the whole test object, emptied in each init; the windows are made in init and
// destroyed in cleanup, so each test starts without items or selection left by the one before.
class TestAccessible : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

private slots:
    // Warnings fail from here on; the folder is emptied and the clock set before the main window
    // is made, so the window sees the fixed day from the start.
    void init()
    {
        TestWindows::failOnWarnings();
        QVERIFY(m_fixture.isValid());
        m_fixture.startAfresh();
        m_fixture.clock.set(QDateTime(Today, QTime(10, 0)));
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
    }

    void cleanup()
    {
        TestWindows::destroyWindows();
        m_fixture.clock.reset();
    }

    void aRowSpeaksAsOneLine_data()
    {
        QTest::addColumn<TaskRow>("row");
        QTest::addColumn<QString>("line");
        // The spoken order is caption, due state, due date, then the alarm as date and time.
        QTest::newRow("overdue, with an alarm")
            << task(u"Zaplatiť nájom"_s, u"15.05.2024"_s, false, u"16.05.2024"_s, u"09:30:00"_s)
            << u"Zaplatiť nájom, po termíne, termín 15.05.2024, alarm 16.05.2024 o 09:30:00"_s;
        QTest::newRow("due today") << task(u"Call home"_s, u"17.05.2024"_s, false)
                                   << u"Call home, termín dnes, termín 17.05.2024"_s;
        QTest::newRow("due later") << task(u"Call home"_s, u"18.05.2024"_s, false) << u"Call home, termín 18.05.2024"_s;
        QTest::newRow("undated") << task(u"Read a book"_s, {}, false) << u"Read a book"_s;
        // Done is grey whatever the date: no due state is said.
        QTest::newRow("done, overdue") << task(u"Buy milk"_s, u"01.05.2024"_s, true)
                                       << u"Buy milk, hotová, termín 01.05.2024"_s;
        QTest::newRow("done, with an alarm") << task(u"Buy milk"_s, {}, true, u"20.05.2024"_s, u"08:00:00"_s)
                                             << u"Buy milk, hotová, alarm 20.05.2024 o 08:00:00"_s;
        // Blanks at both ends go, and each run of line breaks, tabs and spaces becomes one space.
        QTest::newRow("line breaks and blanks") << task(u"  first\r\nsecond\t line  "_s, {}, false)
                                                << u"first second line"_s;
        // A due text that is no date is still spoken, but with no due state.
        QTest::newRow("a due date that is no date") << task(u"Odd"_s, u"someday"_s, false) << u"Odd, termín someday"_s;
        // The name is plain text: tags and the ampersand come through as written.
        QTest::newRow("markup is words") << task(u"<b>bold</b> & co"_s, {}, false) << u"<b>bold</b> & co"_s;
    }

    void aRowSpeaksAsOneLine()
    {
        QFETCH(TaskRow, row);
        QFETCH(QString, line);
        // One row only, so child 0 is that row's item.
        Form1()->Tasks->replaceAll({row});
        QAccessibleInterface *item = list()->child(0);
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), line);
        // A row is a check box whose checked state is the row's done flag, with "toggle" as its
        // only action.
        QCOMPARE(item->role(), QAccessible::CheckBox);
        QVERIFY(item->state().checkable);
        QCOMPARE(bool(item->state().checked), row.Checked);
        QCOMPARE(item->actionInterface()->actionNames(), QStringList{u"toggle"_s});
        QCOMPARE(item->parent()->object(), Form1()->ListView1);
    }

    void theListHasOneItemPerRowAndNoColumns()
    {
        // Three rows, one with a due date and an alarm; the window is shown so the items have
        // rects on screen.
        Form1()->Tasks->replaceAll({task(u"a"_s, {}, false), task(u"b"_s, u"18.05.2024"_s, false, u"18.05.2024"_s, u"08:00:00"_s),
                                  task(u"c"_s, {}, true)});
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        QAccessibleInterface *view = list();
        QCOMPARE(view->role(), QAccessible::List);
        QCOMPARE(view->childCount(), 3);
        // For each item, its index, its identity on a second lookup and its place are checked;
        // childAt at the centre of its rect must give it back, so hit testing and rect agree.
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface *item = view->child(i);
            QCOMPARE(view->indexOfChild(item), i);
            QCOMPARE(item->childCount(), 0);
            // The same item each time it is asked for, standing where the row stands.
            QCOMPARE(view->child(i), item);
            const QRect r = item->rect();
            QVERIFY(!r.isEmpty());
            QCOMPARE(view->childAt(r.center().x(), r.center().y()), item);
        }
        // One past the last row gives no item.
        QVERIFY(!view->child(3));
        // A removed row takes its item with it; the rest follow their rows.
        QVERIFY(Core().DeleteTask(Form1()->Tasks->id(0)));
        QCOMPARE(view->childCount(), 2);
        QVERIFY(view->child(0)->text(QAccessible::Name).startsWith(u"b, "_s));
    }

    void theNamesOfTheWindowListAndToolBar()
    {
        QCOMPARE(iface(Form1())->role(), QAccessible::Window);
        QCOMPARE(list()->text(QAccessible::Name), u"Zoznam úloh"_s);
        QCOMPARE(iface(Form1()->ToolBar1)->text(QAccessible::Name), u"Panel nástrojov"_s);
    }

    void spaceAClickAndTheActionTickARow()
    {
        Form1()->Tasks->replaceAll({task(u"Call home"_s, u"18.05.2024"_s, false)});
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        TaskListView *view = Form1()->ListView1;
        // Focus and current row first: Space acts on the current row of the focused view.
        view->setFocus();
        view->setCurrentIndex(TestWindows::shownIndex(0, 0));
        QAccessibleInterface *item = list()->child(0);
        const QString undone = u"Call home, termín 18.05.2024"_s;
        const QString done = u"Call home, hotová, termín 18.05.2024"_s;

        // Space ticks the row, and the item fetched before it sees the new state and the new name.
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(Form1()->Tasks->row(0).Checked);
        QVERIFY(item->state().checked);
        QCOMPARE(item->text(QAccessible::Name), done);

        // The accessible action unticks it again, so each way of toggling is seen to work both
        // ways.
        item->actionInterface()->doAction(u"toggle"_s);
        QVERIFY(!Form1()->Tasks->row(0).Checked);
        QVERIFY(!item->state().checked);
        QCOMPARE(item->text(QAccessible::Name), undone);

        // Finds the check box as the style places it: an item option on the cell with the check
        // indicator feature, so the click hits the box and not the text.
        const QRect cell = view->visualRect(TestWindows::shownIndex(0, 0));
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = cell;
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(Form1()->Tasks->row(0).Checked);
        QVERIFY(item->state().checked);
        QCOMPARE(item->text(QAccessible::Name), done);
    }

    void theFocusedItemIsTheCurrentRow()
    {
        Form1()->Tasks->replaceAll({task(u"first"_s, {}, false), task(u"second"_s, u"10.05.2024"_s, false)});
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1()));
        // The window is activated and the test waits until the list really has focus, as
        // focusChild needs a focused view.
        Form1()->activateWindow();
        Form1()->ListView1->setFocus();
        QTRY_VERIFY(Form1()->ListView1->hasFocus());
        Form1()->ListView1->setCurrentIndex(TestWindows::shownIndex(0, 0));
        // Down moves the current row from 0 to 1; the focus child follows the current row, and the
        // selection moves with it.
        QTest::keyClick(Form1()->ListView1, Qt::Key_Down);
        QAccessibleInterface *focused = list()->focusChild();
        QVERIFY(focused);
        // "second" is overdue: 10.05.2024 is before the fixed day.
        QCOMPARE(focused->text(QAccessible::Name), u"second, po termíne, termín 10.05.2024"_s);
        QVERIFY(focused->state().focused);
        QVERIFY(focused->state().selected);
        QVERIFY(!list()->child(0)->state().selected);
    }

    void theAlarmDialogNamesItsTask_data()
    {
        QTest::addColumn<QString>("termin");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("announcement");
        QTest::newRow("dated") << u"20.03.2024"_s << u"Call the plumber"_s << u"termín 20.03.2024, Call the plumber"_s;
        // Without a due date only the text is announced; several lines are joined by spaces.
        QTest::newRow("no due date") << QString() << u"Someday"_s << u"Someday"_s;
        QTest::newRow("several lines") << u"01.01.2025"_s << u"first\nsecond"_s << u"termín 01.01.2025, first second"_s;
    }

    void theAlarmDialogNamesItsTask()
    {
        QFETCH(QString, termin);
        QFETCH(QString, text);
        QFETCH(QString, announcement);
        // Sound off, so showing the alarm box plays nothing during the test.
        Core().SetAlarmSound(false);
        // NoTask: the box shows a task from no list, only its due text and caption.
        AlarmBox()->HandOver = {NoTask, termin, text};
        AlarmBox()->show();
        // Both the dialog and its button PotvrdBtn describe the task, due date first.
        QCOMPARE(iface(AlarmBox())->text(QAccessible::Description), announcement);
        QCOMPARE(iface(AlarmBox()->PotvrdBtn)->text(QAccessible::Description), announcement);
        QCOMPARE(iface(AlarmBox()->Label2)->text(QAccessible::Name), u"Úloha"_s);
        AlarmBox()->done(QDialog::Rejected);
    }

    void theDeleteQuestionNamesItsTask()
    {
        Form1()->Tasks->replaceAll({task(u"Call home"_s, u"18.05.2024"_s, false), task(u"Read"_s, {}, false)});
        for (int row : {0, 1}) {
            DelBox()->HandOver.Task = Form1()->Tasks->id(row);
            const TaskRow &r = Form1()->Tasks->row(row);
            // The text is "<due> - <caption>"; row 1 has no due date, and its description must
            // still read without one.
            DelBox()->HandOver.DeleteText = TextCodec::decode(r.SubItems[0]) + u" - "_s + TextCodec::decode(r.Caption);
            DelBox()->show();
            const QString want = row == 0 ? u"Naozaj vymazať úlohu? termín 18.05.2024, Call home"_s
                                          : u"Naozaj vymazať úlohu? Read"_s;
            QCOMPARE(iface(DelBox())->text(QAccessible::Description), want);
            QCOMPARE(iface(DelBox()->OKBtn)->text(QAccessible::Description), want);
            QCOMPARE(iface(DelBox()->Label2)->text(QAccessible::Name), u"Úloha"_s);
            // Rejected each pass, so the second show starts from a closed box.
            DelBox()->reject();
        }
    }

    void theEditorsFieldsAreLabelledAndNamedApart()
    {
        NewBox()->HandOver.DialogMode = DialogMode::New;
        NewBox()->show();
        const QList<QPair<QWidget *, QLabel *>> fields{{NewBox()->Edit1, NewBox()->Label1},
                                                      {NewBox()->DateTimePicker1, NewBox()->Label2},
                                                      {NewBox()->DateTimePicker2, NewBox()->Label3},
                                                      {NewBox()->DateTimePicker3, NewBox()->Label4}};
        QStringList names;
        // Each field must list its own label among its Label relations; a failure names the field.
        for (const auto &[field, label] : fields) {
            QAccessibleInterface *f = iface(field);
            names << f->text(QAccessible::Name);
            bool labelled = false;
            for (const auto &[other, relation] : f->relations(QAccessible::Label))
                labelled = labelled || other->object() == label;
            QVERIFY2(labelled, qPrintable(names.last()));
        }
        // The names differ even where labels would repeat: each date or time picker adds "Dátum"
        // or "Čas" after its group's label.
        QCOMPARE(names, (QStringList{u"Úloha"_s, u"Termín, Dátum"_s, u"Alarm, Dátum"_s, u"Alarm, Čas"_s}));
        NewBox()->reject();
    }

    void aPickersValueFollowsItsText()
    {
        NewBox()->HandOver.DialogMode = DialogMode::New;
        NewBox()->show();
        // Picker 1 is a date and picker 3 a time, one of each kind.
        for (QDateTimeEdit *picker : {static_cast<QDateTimeEdit *>(NewBox()->DateTimePicker1),
                                      static_cast<QDateTimeEdit *>(NewBox()->DateTimePicker3)}) {
            QAccessibleInterface *p = iface(picker);
            QCOMPARE(p->role(), QAccessible::SpinBox);
            QCOMPARE(p->text(QAccessible::Value), picker->text());
            QCOMPARE(p->textInterface()->text(0, p->textInterface()->characterCount()), picker->text());
            // The day, or the minute of the day.
            const auto number = [picker] {
                // Minutes since midnight for the time, the Julian day for the date: 10:22:00 gives
                // 622.
                return picker == NewBox()->DateTimePicker3 ? double(picker->time().msecsSinceStartOfDay() / 60000)
                                                         : double(picker->date().toJulianDay());
            };
            QCOMPARE(p->valueInterface()->currentValue().toDouble(), number());
            const double before = number();
            // One step moves the value; the interface must then give the new number and the new
            // text.
            picker->stepBy(1);
            QVERIFY(number() != before);
            QCOMPARE(p->valueInterface()->currentValue().toDouble(), number());
            QCOMPARE(p->text(QAccessible::Value), picker->text());
            // Decreasing must be on offer among the picker's actions.
            QVERIFY(p->actionInterface()->actionNames().contains(QAccessibleActionInterface::decreaseAction()));
        }
        NewBox()->reject();
    }
};

// Makes the QApplication the widgets need and runs each private slot as a test, every _data slot
// feeding its test's rows.
QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
