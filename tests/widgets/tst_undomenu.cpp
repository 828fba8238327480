// Taking back a step and clearing the done tasks from the main window: the
// list menu's entries and Ctrl+Z, the question before the clearing, and
// what the data file holds afterwards.
#include "testlib/TestSupport.h"
#include "testlib/Windows.h"
#include "alarms/AlarmSchedule.h"
#include "app/TaskListView.h"
#include "app/Unit1.h"
#include "dialogs/Del.h"
#include "i18n/Texts.h"
#include "platform/TextCodec.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskModel.h"
#include "widgets/MessageBoxes.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using TestSupport::task;

QStringList captions(const QList<TaskRow> &rows)
{
    QStringList list;
    for (const TaskRow &r : rows)
        list << TextCodec::decode(r.Caption);
    return list;
}

QStringList shown() { return captions(Form1()->Tasks->rows()); }

// The tasks the data file holds, once the save that follows a change ran.
QStringList saved()
{
    QCoreApplication::processEvents();
    return captions(TaskFile::Parse(TestSupport::readFile(ProgramFolder() + TaskFile::FileName)).rows);
}
}

class TestUndoMenu : public QObject {
    Q_OBJECT

    TestWindows::ProgramFixture m_fixture;

    // The list menu opened as the right button opens it; closed again.
    void openAndCloseListMenu()
    {
        QMenu *menu = Form1()->PopupMenu1;
        const QPoint below = Form1()->ListView1->viewport()->mapTo(
                Form1(), Form1()->ListView1->visualRect(TestWindows::shownIndex(Form1()->Tasks->count() - 1, 0)).center()
                                 + QPoint(0, 40));
        QTest::mouseClick(Form1()->windowHandle(), Qt::RightButton, {}, below);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->close();
        QTRY_VERIFY(!menu->isVisible());
    }

    void focusList()
    {
        Form1()->activateWindow();
        Form1()->ListView1->setFocus();
        QTRY_VERIFY(Form1()->ListView1->hasFocus());
    }

    // Takes back every step there is, so that each test starts with none.
    void forgetHistory()
    {
        while (!Core().Undo().isEmpty()) {
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.isValid());
        m_fixture.clock.set(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        TestWindows::startMainWindow();
        TestWindows::createDialogs();
        // Nothing has happened yet: nothing to take back.
        QVERIFY(!Form1()->MenuUndo->isEnabled());
        Form1()->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1()));
    }

    void cleanupTestCase() { TestWindows::destroyWindows(); }

    void init()
    {
        TestWindows::failOnWarnings();
        forgetHistory();
        Form1()->Tasks->replaceAll({task(u"Prvá"_s), task(u"Druhá hotová"_s, u"20.05.2024"_s, {}, {}, true),
                                    task(u"Tretia"_s, u"21.05.2024"_s, u"21.05.2024"_s, u"08:00:00"_s),
                                    task(u"Štvrtá hotová"_s, u"22.05.2024"_s, {}, {}, true)});
        Core().RebuildAlarms();
        Form1()->ListView1->clearSelection();
        m_fixture.boxes.clear();
        m_fixture.questionAnswer = MessageBoxes::Result::Ok;
        focusList();
        QCOMPARE(saved(), shown());
    }

    // A task deleted through the question comes back with Ctrl+Z: in its
    // place, selected, its alarm scheduled, in the file again.
    void ctrlZBringsBackADeletedTask()
    {
        const QList<TaskRow> before = Form1()->Tasks->rows();
        const TaskId third = Form1()->Tasks->id(2);
        TestWindows::selectRow(2);
        TestWindows::whileModal(DelBox(), [] { Form1()->MenuDelClick(); },
                                [] { QTest::mouseClick(DelBox()->OKBtn, Qt::LeftButton); });
        QCOMPARE(shown(), (QStringList{u"Prvá"_s, u"Druhá hotová"_s, u"Štvrtá hotová"_s}));
        QCOMPARE(saved(), shown());
        QVERIFY(Form1()->MenuUndo->isEnabled());
        QVERIFY(Form1()->Alarmy->Alarms().isEmpty());

        focusList();
        QTest::keyClick(Form1()->ListView1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form1()->Tasks->rows(), before);
        QCOMPARE(Form1()->Tasks->id(2), third);
        QCOMPARE(Form1()->ListView1->selectedRow(), 2);
        QCOMPARE(Form1()->Alarmy->Alarms().size(), 1);
        QCOMPARE(saved(), shown());
        QVERIFY(!Form1()->MenuUndo->isEnabled());
        // Nothing more to take back: Ctrl+Z does nothing.
        QTest::keyClick(Form1()->ListView1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form1()->Tasks->rows(), before);
        QVERIFY(m_fixture.boxes.isEmpty());
    }

    // The entry is enabled exactly while there is a step to take back, and
    // takes back a tick in the list's check box from the menu.
    void undoEntryFollowsTheHistory()
    {
        QVERIFY(!Form1()->MenuUndo->isEnabled());
        QCOMPARE(Form1()->MenuUndo->text(), Texts::Builtin(TextId::PopupUndo));
        QCOMPARE(Form1()->MenuUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        TaskModel *m = Form1()->Tasks;
        QVERIFY(m->setData(m->index(0, TaskModel::ColTask), int(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(Form1()->MenuUndo->isEnabled());
        QCOMPARE(saved().size(), 4);

        QMenu *menu = Form1()->PopupMenu1;
        QTest::mouseClick(Form1()->windowHandle(), Qt::RightButton, {},
                          Form1()->ListView1->viewport()->mapTo(Form1(), QPoint(20, 150)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Form1()->MenuUndo).center());
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(!m->row(0).Checked);
        QVERIFY(!Form1()->MenuUndo->isEnabled());
    }

    // A screen reader hears both entries by their captions, Undo with its
    // shortcut, and whether each can be chosen now.
    void entriesAreSpoken()
    {
        QMenu *menu = Form1()->PopupMenu1;
        menu->popup(Form1()->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAccessibleInterface *entries = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(entries);
        auto spoken = [&](const QString &name) -> QAccessibleInterface * {
            for (int i = 0; i < entries->childCount(); ++i)
                if (entries->child(i)->text(QAccessible::Name) == name)
                    return entries->child(i);
            return nullptr;
        };
        QAccessibleInterface *undo = spoken(u"Späť"_s);
        QAccessibleInterface *clear = spoken(u"Vymazať hotové úlohy..."_s);
        QVERIFY(undo);
        QVERIFY(clear);
        QCOMPARE(undo->text(QAccessible::Accelerator), QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
        QVERIFY(undo->state().disabled);
        QVERIFY(!clear->state().disabled);
        menu->close();
        QTRY_VERIFY(!menu->isVisible());
    }

    // One question naming how many; yes removes every done task as one step
    // (Ctrl+Z brings them all back), no changes nothing.
    void clearDoneAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void clearDoneAsksFirst()
    {
        QFETCH(bool, yes);
        const QList<TaskRow> before = Form1()->Tasks->rows();
        m_fixture.questionAnswer = yes ? MessageBoxes::Result::Ok : MessageBoxes::Result::Cancel;
        Form1()->MenuClearDone->trigger();
        QCOMPARE(m_fixture.boxes.size(), 1);
        QCOMPARE(m_fixture.boxes[0].text, u"Naozaj vymazať všetky hotové úlohy (2)?"_s);
        QCOMPARE(m_fixture.boxes[0].caption, Texts::Builtin(TextId::DelTitle));
        QCOMPARE(m_fixture.boxes[0].buttons, MessageBoxes::Buttons::OkCancel);
        const QStringList after = yes ? QStringList{u"Prvá"_s, u"Tretia"_s} : captions(before);
        QCOMPARE(shown(), after);
        QCOMPARE(saved(), after);
        QCOMPARE(Form1()->MenuUndo->isEnabled(), yes);
        if (!yes)
            return;
        focusList();
        QTest::keyClick(Form1()->ListView1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form1()->Tasks->rows(), before);
        QCOMPARE(saved(), captions(before));
    }

    // With no done task the entry is disabled as the menu opens, and asks
    // nothing if it is reached all the same.
    void clearDoneWithNothingDone()
    {
        openAndCloseListMenu();
        QVERIFY(Form1()->MenuClearDone->isEnabled());
        QCOMPARE(Form1()->MenuClearDone->text(), u"Vymazať hotové úlohy..."_s);
        Form1()->Tasks->replaceAll({task(u"Prvá"_s), task(u"Tretia"_s)});
        openAndCloseListMenu();
        QVERIFY(!Form1()->MenuClearDone->isEnabled());
        Form1()->MenuClearDoneClick();
        QVERIFY(m_fixture.boxes.isEmpty());
        QCOMPARE(shown(), (QStringList{u"Prvá"_s, u"Tretia"_s}));
    }
};

QTEST_MAIN(TestUndoMenu)
#include "tst_undomenu.moc"
