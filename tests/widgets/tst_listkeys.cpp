// The keyboard in the task list: every navigation key selects the row it
// lands on, so a keyboard user can reach any task, the first one included;
// and the current row is marked while the list has the focus.
#include "app/TaskListView.h"
#include "testlib/FakeClock.h"
#include "platform/DateTexts.h"
#include "tasks/TaskModel.h"
#include "testlib/TestSupport.h"
#include <QTest>

using TestSupport::task;

// Each test function gets a new five-row model and view, with the fake clock fixed, so no
// selection, focus or time carries over between rows.
class TestListKeys : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    TaskModel *m_model = nullptr;
    TaskListView *m_view = nullptr;

    // Key clicks and the focus mark need the view to be the focus widget of the active window. It
    // waits for the window to become active, then retries until the view has the focus.
    void focusList()
    {
        m_view->activateWindow();
        m_view->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(m_view));
        QTRY_VERIFY(m_view->hasFocus());
    }

private slots:
    // Date and time formats are set once for the whole run, before any model is built.
    void initTestCase() { DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"}); }

    void init()
    {
        // The fake clock is set to a fixed moment before any row exists; cleanup resets it.
        m_clock.set(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        m_model = new TaskModel;
        QList<TaskRow> rows;
        for (int i = 0; i < 5; ++i)
            rows << task(QStringLiteral("same"));
        m_model->replaceAll(rows);
        m_view = new TaskListView;
        m_view->setTaskModel(m_model);
        m_view->resize(320, 300);
        m_view->show();
    }

    void cleanup()
    {
        // The view is deleted before the model it shows.
        delete m_view;
        delete m_model;
        m_clock.reset();
    }

    // start: the current row, the selected row (-1: none); then one key.
    void navigationKeySelectsWhereItLands_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Down, nothing selected, first row current") << 0 << -1 << int(Qt::Key_Down) << 0;
        QTest::newRow("Down, nothing selected, a later row current") << 3 << -1 << int(Qt::Key_Down) << 3;
        QTest::newRow("Home, nothing selected, first row current") << 0 << -1 << int(Qt::Key_Home) << 0;
        QTest::newRow("Home, nothing selected, a later row current") << 3 << -1 << int(Qt::Key_Home) << 0;
        QTest::newRow("Up, nothing selected") << 2 << -1 << int(Qt::Key_Up) << 1;
        QTest::newRow("Up on the first row, nothing selected") << 0 << -1 << int(Qt::Key_Up) << 0;
        QTest::newRow("End, nothing selected") << 0 << -1 << int(Qt::Key_End) << 4;
        QTest::newRow("End on the last row, nothing selected") << 4 << -1 << int(Qt::Key_End) << 4;
        QTest::newRow("Page Down, nothing selected") << 0 << -1 << int(Qt::Key_PageDown) << 4;
        QTest::newRow("Page Up, nothing selected") << 4 << -1 << int(Qt::Key_PageUp) << 0;
        QTest::newRow("Down from a selected row") << 1 << 1 << int(Qt::Key_Down) << 2;
        QTest::newRow("Up from a selected row") << 1 << 1 << int(Qt::Key_Up) << 0;
        QTest::newRow("Down on the last row, selected") << 4 << 4 << int(Qt::Key_Down) << 4;
    }

    void navigationKeySelectsWhereItLands()
    {
        QFETCH(int, current);
        QFETCH(int, selected);
        QFETCH(int, key);
        QFETCH(int, expected);
        focusList();
        // NoUpdate moves the current index without selecting it, so a row can be current while
        // nothing is selected. This is the start the "nothing selected" rows need.
        m_view->selectionModel()->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
        if (selected >= 0)
            m_view->selectionModel()->select(m_model->index(selected, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            m_view->clearSelection();
        // Example: with row 3 current and nothing selected, Down must give 3, not 4, because the
        // press selects the row the cursor already stands on. With row 0 current, the same press
        // reaches the first task.
        QTest::keyClick(m_view, Qt::Key(key));
        // The selected row and the current row must both be the expected one, so selection and
        // cursor never part.
        QCOMPARE(m_view->selectedRow(), expected);
        QCOMPARE(m_view->currentIndex().row(), expected);
    }

    // Rows alike but for the focus mark: the current row is drawn otherwise
    // than the rest while the list has the focus, and like them without it.
    void currentRowIsMarkedWhileFocused()
    {
        focusList();
        m_view->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
        m_view->clearSelection();
        auto rowImage = [&](int row) {
            const QRect rect = m_view->visualRect(m_model->index(row, 0));
            return m_view->viewport()->grab(rect).toImage();
        };
        // With the focus on the list, current row 0 is drawn otherwise than row 1, though their
        // texts are equal. Without the focus, the two images must match pixel for pixel.
        QVERIFY(rowImage(0) != rowImage(1));
        m_view->clearFocus();
        QTRY_VERIFY(!m_view->hasFocus());
        QCOMPARE(rowImage(0), rowImage(1));
    }
};

// QTEST_MAIN creates the application object and runs the slots, with init and cleanup around each
// test function.
QTEST_MAIN(TestListKeys)
#include "tst_listkeys.moc"
