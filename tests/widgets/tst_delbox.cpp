// The delete command and its confirmation, driven through the main window.
#include "testlib/Windows.h"
#include "testlib/TestSupport.h"
#include "alarms/AlarmSchedule.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "dialogs/Del.h"
#include "platform/Clock.h"
#include "platform/DateTexts.h"
#include "widgets/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "tasks/TaskModel.h"
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;
using Row = TaskRow;

namespace {
using TestSupport::task;

// Lists task texts in model order, decoded from the stored bytes without changing line breaks, so
// a two-line caption keeps its "\r\n".
QStringList captions()
{
    QStringList list;
    for (const Row &r : Form1()->Tasks->rows())
        list << TextCodec::decode(r.Caption);
    return list;
}

// The tasks the alarm schedule rings for, by their texts.
QStringList alarmTasks()
{
    QStringList list;
    for (const AlarmItem &a : Form1()->Alarmy->Alarms()) {
        // The alarm's Name holds the task id as decimal text; indexOf gives a negative index when
        // no task has that id, and such an alarm is listed as "?" instead of reading a missing
        // row.
        const int i = Form1()->Tasks->indexOf(a.Name.toULongLong());
        list << (i < 0 ? u"?"_s : TextCodec::decode(Form1()->Tasks->row(i).Caption));
    }
    // Sorted so that comparisons do not depend on the order the schedule keeps its alarms in.
    list.sort();
    return list;
}
}

// Tests the delete confirmation as the user reaches it, through the main window's delete command.
// m_fixture supplies the fixed clock and records every message box shown.
class TestDelBox : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

    // Three tasks in their sorted order; the last one has an alarm.
    void setRows()
    {
        // Rows are given already sorted, undated first, then by due date. Pay's alarm on
        // 19.05.2024 08:00 lies after the fixed clock of 15.05.2024 09:00, so it is still pending.
        Form1()->Tasks->replaceAll({task(QStringLiteral("Call\r\nmom")),
                                  task(QStringLiteral("Buy <b>milk</b>"), QStringLiteral("10.05.2024")),
                                  task(QStringLiteral("Pay"), QStringLiteral("20.05.2024"), QStringLiteral("19.05.2024"),
                                       QStringLiteral("08:00:00"))});
        // The schedule is rebuilt from the new rows; without this, alarmTasks would still reflect
        // the previous test's rows.
        Core().RebuildAlarms();
    }

    // Runs the delete command on `row` and `drive` once the dialog is up;
    // whatever `drive` leaves open is cancelled.
    void whileAsking(int row, const std::function<void()> &drive)
    {
        // The delete command acts on the selected row, so the selection must be made before the
        // menu click.
        TestWindows::selectRow(row);
        TestWindows::whileModal(DelBox(), [] { Form1()->MenuDelClick(); }, drive);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        // The clock is fixed before the main window starts, so every date and alarm in these tests
        // is judged against 15.05.2024 09:00.
        m_fixture.clock.set(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
    }

    void cleanupTestCase()
    {
        TestWindows::destroyWindows();
    }

    // Each test starts from the same three tasks with one alarm and no recorded message boxes. Any
    // warning fails the test.
    void init()
    {
        TestWindows::failOnWarnings();
        setRows();
        m_fixture.boxes.clear();
    }

    void showsDueDateAndText_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        // The stored CR LF pair comes back from the text view as a single "\n".
        QTest::newRow("undated, two lines: the text alone") << 0 << QStringLiteral("Call\nmom");
        // A dated task is shown as "date - text", and its markup is not rendered.
        QTest::newRow("dated, markup shown as typed") << 1 << QStringLiteral("10.05.2024 - Buy <b>milk</b>");
    }

    void showsDueDateAndText()
    {
        QFETCH(int, row);
        QFETCH(QString, shown);
        whileAsking(row, [&] {
            QCOMPARE(DelBox()->Label2->toPlainText(), shown);
            QVERIFY(DelBox()->Label2->isReadOnly());
            QCOMPARE(DelBox()->windowTitle(), QStringLiteral("Vymazanie"));
        });
    }

    void longTextWrapsAndScrolls()
    {
        // One 40-character word followed by a 2000-character one. A vertical scroll range with no
        // horizontal one means even the long word is wrapped.
        Form1()->Tasks->replaceAll({task(QString(40, QLatin1Char('x')) + QStringLiteral(" ") + QString(2000, QLatin1Char('y')))});
        whileAsking(0, [] {
            QScrollBar *bar = DelBox()->Label2->verticalScrollBar();
            QVERIFY(bar->maximum() > 0);
            QCOMPARE(DelBox()->Label2->horizontalScrollBar()->maximum(), 0);
            // Tab goes between the buttons only.
            DelBox()->OKBtn->setFocus();
            // Tab from OK lands on Cancel and then back on OK, so the text view is never in the
            // focus chain.
            QTest::keyClick(DelBox()->OKBtn, Qt::Key_Tab);
            QCOMPARE(DelBox()->focusWidget(), DelBox()->CancelBtn);
            QTest::keyClick(DelBox()->CancelBtn, Qt::Key_Tab);
            QCOMPARE(DelBox()->focusWidget(), DelBox()->OKBtn);
        });
    }

    void confirmDeletesTheSelectedRow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK button") << QStringLiteral("button");
        QTest::newRow("Enter") << QStringLiteral("enter");
        QTest::newRow("Enter after clicking into the text") << QStringLiteral("enter in text");
    }

    void confirmDeletesTheSelectedRow()
    {
        QFETCH(QString, how);
        QCOMPARE(alarmTasks(), QStringList{u"Pay"_s});
        // Row 1 is "Buy <b>milk</b>", which has no alarm, so the Pay alarm must survive its
        // deletion.
        whileAsking(1, [&] {
            if (how == QLatin1String("button")) {
                QTest::mouseClick(DelBox()->OKBtn, Qt::LeftButton);
            } else if (how == QLatin1String("enter")) {
                QTest::keyClick(DelBox()->focusWidget(), Qt::Key_Return);
            } else {
                // The click gives the text view focus; Return pressed there must still confirm.
                QTest::mouseClick(DelBox()->Label2->viewport(), Qt::LeftButton);
                QTest::keyClick(DelBox()->Label2, Qt::Key_Return);
            }
            QVERIFY(!DelBox()->isVisible());
        });
        QCOMPARE(captions(), (QStringList{u"Call\r\nmom"_s, u"Pay"_s}));
        QCOMPARE(alarmTasks(), QStringList{u"Pay"_s});   // the alarm stayed with its task

        // The last task goes as well.
        whileAsking(0, [] { DelBox()->OKBtn->click(); });
        // After the first delete, row 0 holds "Pay", so this second delete removes the last task
        // and its alarm with it.
        whileAsking(0, [] { DelBox()->OKBtn->click(); });
        QCOMPARE(Form1()->Tasks->count(), 0);
        QVERIFY(alarmTasks().isEmpty());
    }

    void cancelLeavesTheList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << QStringLiteral("button");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void cancelLeavesTheList()
    {
        QFETCH(QString, how);
        const QList<Row> before = Form1()->Tasks->rows();
        // An unchanged revision shows the model was not touched at all, not merely left with equal
        // rows.
        const quint64 revision = Form1()->Tasks->revision();
        // Row 2 is Pay, the task with the alarm, which must keep ringing after a cancel.
        whileAsking(2, [&] {
            if (how == QLatin1String("button"))
                QTest::mouseClick(DelBox()->CancelBtn, Qt::LeftButton);
            else if (how == QLatin1String("esc"))
                QTest::keyClick(DelBox()->focusWidget(), Qt::Key_Escape);
            else
                DelBox()->close();
            QVERIFY(!DelBox()->isVisible());
        });
        QCOMPARE(Form1()->Tasks->rows(), before);
        QCOMPARE(Form1()->Tasks->revision(), revision);
        QCOMPARE(alarmTasks(), QStringList{u"Pay"_s});
    }

    // The question holds its task, not a row: other tasks going and the rows
    // moving while it is open change nothing about which task OK removes.
    void okDeletesTheTaskAskedAboutWhateverMoved()
    {
        // These sort as A, B, X, C, so row 2, the one asked about, is X.
        Form1()->Tasks->replaceAll({task(u"A"_s, u"10.05.2024"_s), task(u"B"_s, u"15.05.2024"_s), task(u"X"_s, u"20.05.2024"_s),
                                    task(u"C"_s, u"30.05.2024"_s)});
        const TaskId a = Form1()->Tasks->id(0), b = Form1()->Tasks->id(1);
        QList<Row> others;
        whileAsking(2, [&] {
            // While the dialog is open, A is deleted and B is moved past X by changing its date to
            // 25.05. X now sits at row 0 instead of row 2.
            QVERIFY(Core().DeleteTask(a));
            QVERIFY(Core().EditTask(b, {u"B"_s, QDate(2024, 5, 25), {}, {}}));   // now after X
            QCOMPARE(captions(), (QStringList{u"X"_s, u"B"_s, u"C"_s}));
            // B and C are the rows expected to remain once OK removes X.
            others = Form1()->Tasks->rows().mid(1);
            DelBox()->OKBtn->click();
            QVERIFY(!DelBox()->isVisible());
        });
        QCOMPARE(Form1()->Tasks->rows(), others);
        // X still existed when OK was pressed, so no message box may appear.
        QVERIFY(m_fixture.boxes.isEmpty());
    }

    // Gone while open: nothing is removed in its place, and the person is told.
    void okDeletesNothingWhenTheTaskIsGone()
    {
        // The id of "Buy <b>milk</b>" is taken before the dialog opens, so it can be deleted from
        // inside the dialog.
        const TaskId x = Form1()->Tasks->id(1);
        QList<Row> before;
        quint64 revision = 0;
        whileAsking(1, [&] {
            QVERIFY(Core().DeleteTask(x));
            before = Form1()->Tasks->rows();
            revision = Form1()->Tasks->revision();
            DelBox()->OKBtn->click();
            QVERIFY(!DelBox()->isVisible());
        });
        QCOMPARE(Form1()->Tasks->rows(), before);
        QCOMPARE(Form1()->Tasks->revision(), revision);
        QCOMPARE(alarmTasks(), QStringList{u"Pay"_s});
        // Exactly one information box must appear, with the task-gone text under the product name
        // as its caption.
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes.first().text, Texts::Builtin(TextId::TaskGone));
        QCOMPARE(m_fixture.boxes.first().caption, ProductName);
        QCOMPARE(m_fixture.boxes.first().icon, MessageBoxes::Icon::Information);
    }

    void nothingClipped()
    {
        whileAsking(0, [] {
            QVERIFY(DelBox()->Label1->width() >= DelBox()->Label1->sizeHint().width());
            QVERIFY(DelBox()->Label1->height() >= DelBox()->Label1->sizeHint().height());
            // Label1 must end above the top of Label2, so the two do not overlap.
            QVERIFY(DelBox()->Label1->geometry().bottom() < DelBox()->Label2->y());
            for (QPushButton *button : {DelBox()->OKBtn, DelBox()->CancelBtn}) {
                const QFontMetrics fm(button->font());
                // Each button must fit its text with at least 8 pixels to spare across and 4
                // pixels down.
                QVERIFY2(fm.horizontalAdvance(button->text()) + 8 <= button->width() && fm.height() + 4 <= button->height(),
                         qPrintable(button->text()));
            }
            QCOMPARE(DelBox()->size(), QSize(TDelBox::DesignedClientWidth, TDelBox::DesignedClientHeight));
            // A minimum size equal to the maximum size means the user cannot resize the dialog.
            QCOMPARE(DelBox()->minimumSize(), DelBox()->maximumSize());
        });
    }
};

QTEST_MAIN(TestDelBox)
#include "tst_delbox.moc"
