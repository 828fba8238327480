// The list's filter: folding away case and accents, and the rows the filter
// model shows (in the task rows' order, following edits, ticks and removals).
#include "testlib/TestSupport.h"
#include "tasks/RowTexts.h"
#include "tasks/TaskFilter.h"
#include "tasks/TaskFilterModel.h"
#include "tasks/TaskModel.h"
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using TestSupport::task;

namespace {
// The task texts the filter model shows, top to bottom.
QStringList shown(const TaskFilterModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, TaskModel::ColTask).data(Qt::DisplayRole).toString();
    return out;
}
}

// Each slot is a QtTest case; each *_data slot feeds the slot of the same name one row at a time
// through QFETCH.
class TestTaskFilter : public QObject {
    Q_OBJECT
private slots:
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        // Each accented letter folds to its lower-case base letter, so the small and the capital
        // Slovak rows give the same folded text.
        QTest::newRow("Slovak small") << QStringLiteral("áäčďéíĺľňóôŕšťúýž") << QStringLiteral("aacdeillnoorstuyz");
        QTest::newRow("Slovak capitals") << QStringLiteral("ÁÄČĎÉÍĹĽŇÓÔŔŠŤÚÝŽ") << QStringLiteral("aacdeillnoorstuyz");
        QTest::newRow("Czech small") << QStringLiteral("ěřů") << QStringLiteral("eru");
        QTest::newRow("Czech capitals") << QStringLiteral("ĚŘŮ") << QStringLiteral("eru");
        QTest::newRow("no accents") << QStringLiteral("Call the Bank 17:00") << QStringLiteral("call the bank 17:00");
        QTest::newRow("empty") << QString() << QString();
        // U followed by the combining acute U+0301 is two characters; the mark is dropped and the
        // U lowered, giving "uloha".
        QTest::newRow("combining accent dropped") << QStringLiteral("U\u0301loha") << QStringLiteral("uloha");
        // The CR LF pair and the lone LF each become a single blank, so "a\r\nb\nc" gives "a b c",
        // not two blanks after a.
        QTest::newRow("line breaks as one blank") << QStringLiteral("a\r\nb\nc") << QStringLiteral("a b c");
        // Greek and Cyrillic letters are only lower-cased.
        QTest::newRow("beyond Latin: case only") << QStringLiteral("ΣΩ ЖИ") << QStringLiteral("σω жи");
        // ß, ø and ł pass through unchanged.
        QTest::newRow("letters without a base kept") << QStringLiteral("ßøł") << QStringLiteral("ßøł");
    }
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(TaskFilter::Fold(text), folded);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("match");
        // Both the row and the filter are folded before matching, so "ulo" finds "Úloha" and "ÚLÔ"
        // finds "Uloha".
        QTest::newRow("typed without accents") << QStringLiteral("Úloha do práce") << QString() << "ulo" << true;
        QTest::newRow("typed with other accents") << QStringLiteral("Uloha") << QString() << QStringLiteral("ÚLÔ") << true;
        QTest::newRow("inside a word") << QStringLiteral("Zavolať do banky") << QString() << "lat d" << true;
        QTest::newRow("not there") << QStringLiteral("Zavolať do banky") << QString() << "bankov" << false;
        QTest::newRow("empty filter") << QStringLiteral("anything") << QString() << QString() << true;
        // The due date is searched on its own: "05.20" lies inside "17.05.2024".
        QTest::newRow("due date") << QStringLiteral("Nákup") << "17.05.2024" << "05.20" << true;
        // Text and date stay apart in the folded row, so a filter running from the end of "Nákup"
        // into "17" finds nothing.
        QTest::newRow("not across text and date") << QStringLiteral("Nákup") << "17.05.2024" << "p 17" << false;
        // The CR LF folds to one blank, so the row reads "prvy druhy", which contains "vy dru".
        QTest::newRow("across a line break") << QStringLiteral("prvý\r\ndruhý") << QString() << "vy dru" << true;
    }
    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, due);
        QFETCH(QString, filter);
        QFETCH(bool, match);
        // FoldRow folds text and due date together; Matches gets the filter already folded.
        QCOMPARE(TaskFilter::Matches(TaskFilter::FoldRow(text, due), TaskFilter::Fold(filter)), match);
    }

    // A few thousand rows: the matching ones, in their order.
    void filtersManyRowsInOrder()
    {
        TaskModel tasks;
        QList<TaskRow> rows;
        for (int i = 0; i < 5000; ++i) {
            const QString text = i % 7 == 0 ? QStringLiteral("Úloha %1").arg(i) : QStringLiteral("Nákup %1").arg(i);
            rows << task(text, i % 11 == 0 ? QStringLiteral("01.02.2025") : QString());
        }
        tasks.replaceAll(rows);
        TaskFilterModel shownRows(tasks);
        QCOMPARE(shownRows.rowCount(), 5000);

        shownRows.setFilterText(QStringLiteral("ULO"));
        // Every seventh i from 0 to 4998 is an Úloha row, 715 in all, which (5000 + 6) / 7 gives
        // as a rounded-up division.
        QCOMPARE(shownRows.rowCount(), (5000 + 6) / 7);
        shownRows.setFilterText(QStringLiteral("ulo|"));
        // No row contains a bar, so zero rows shows the bar is matched as a plain character, not
        // read as a pattern with alternatives.
        QCOMPARE(shownRows.rowCount(), 0);
        shownRows.setFilterText(QString());
        QCOMPARE(shownRows.rowCount(), 5000);

        // The due date.
        shownRows.setFilterText(QStringLiteral("01.02.2025"));
        const QStringList got = shown(shownRows);
        QStringList dated;
        // Every eleventh row is dated; the expected list walks them in row order, whatever their
        // caption.
        for (int i = 0; i < 5000; i += 11)
            dated << (i % 7 == 0 ? QStringLiteral("Úloha %1") : QStringLiteral("Nákup %1")).arg(i);
        QCOMPARE(got, dated);

        // Reordering the task rows reorders the shown ones.
        shownRows.setFilterText(QStringLiteral("uloha 7"));
        // "uloha 7" needs a 7 right after "Úloha ", so only multiples of seven whose number starts
        // with 7 match: 7, 70, 77, 700, 707 and so on.
        QStringList sevens;
        for (int i = 0; i < 5000; i += 7)
            if (QString::number(i).startsWith(QLatin1Char('7')))
                sevens << QStringLiteral("Úloha %1").arg(i);
        QCOMPARE(shown(shownRows), sevens);
        QList<int> reversed;
        for (int i = tasks.count() - 1; i >= 0; --i)
            reversed << i;
        // reorder takes the new order as old row indices, so 4999, 4998 … 0 turns the list upside
        // down; the filter model must follow with no new filter text.
        tasks.reorder(reversed);
        std::reverse(sevens.begin(), sevens.end());
        QCOMPARE(shown(shownRows), sevens);
    }

    // The folded texts kept for matching follow every change of a row.
    void followsEditsAndRemovals()
    {
        TaskModel tasks;
        tasks.replaceAll({task(QStringLiteral("Mlieko")), task(QStringLiteral("Chlieb"), QStringLiteral("03.04.2025")),
                          task(QStringLiteral("Maslo"))});
        TaskFilterModel shownRows(tasks);
        shownRows.setFilterText(QStringLiteral("lie"));
        // "Maslo" lacks "lie", so only the first two rows show.
        QCOMPARE(shown(shownRows), (QStringList{"Mlieko", "Chlieb"}));

        // In-place edit through the filter model: the task row changes, and
        // the row stays, though it no longer matches, until the filter
        // changes.
        QVERIFY(shownRows.setData(shownRows.index(0, TaskModel::ColTask), QStringLiteral("Mäso"), Qt::EditRole));
        // The edit reached the task model's row 0.
        QCOMPARE(RowTexts::Text(tasks.row(0)), QStringLiteral("Mäso"));
        QCOMPARE(shown(shownRows), (QStringList{"Mäso", "Chlieb"}));
        // Setting another filter and then the old one again matches every row anew, which drops
        // the edited row.
        shownRows.setFilterText(QStringLiteral("li"));
        shownRows.setFilterText(QStringLiteral("lie"));
        QCOMPARE(shown(shownRows), QStringList{"Chlieb"});

        // A new text that matches comes in, wherever its row is.
        TaskRow maslo = tasks.row(2);
        // Caption holds UTF-8 bytes, so the new text is encoded before setRow replaces the whole
        // row.
        maslo.Caption = QStringLiteral("Maslo a chlieb").toUtf8();
        tasks.setRow(2, maslo);
        // The newly matching row appears after Chlieb, in task-row order.
        QCOMPARE(shown(shownRows), (QStringList{"Chlieb", "Maslo a chlieb"}));

        // A changed due date is matched too.
        shownRows.setFilterText(QStringLiteral("2026"));
        QCOMPARE(shownRows.rowCount(), 0);
        TaskRow chlieb = tasks.row(1);
        // Only the due date changes; the text "Chlieb" holds no 2026.
        chlieb.SubItems[TaskRow::Termin] = "03.04.2026";
        tasks.setRow(1, chlieb);
        QCOMPARE(shown(shownRows), QStringList{"Chlieb"});

        // Removed and added rows.
        tasks.removeTask(1);
        QCOMPARE(shownRows.rowCount(), 0);
        // appendRow returns the new row's index, which id turns into the task's id.
        const TaskId added = tasks.id(tasks.appendRow(task(QStringLiteral("Nový"), QStringLiteral("01.01.2026"))));
        QCOMPARE(shown(shownRows), QStringList{"Nový"});
        // taskAt finds the task from an index in the due-date column too.
        QCOMPARE(shownRows.taskAt(shownRows.index(0, TaskModel::ColTermin)), added);
        QCOMPARE(shownRows.indexOfTask(added), shownRows.index(0, 0));
        // Task row 0 holds "Mäso", which does not match "2026", so its task has no shown index.
        QVERIFY(!shownRows.indexOfTask(tasks.id(0)).isValid());
    }

    // Done tasks hidden; one ticked where it is seen stays for a moment.
    void hidesDoneAfterGrace()
    {
        TaskModel tasks;
        tasks.replaceAll({task(QStringLiteral("a")), task(QStringLiteral("b"), {}, {}, {}, true), task(QStringLiteral("c"))});
        TaskFilterModel shownRows(tasks);
        shownRows.setHideDone(true);
        // Only "b" is done, so it is hidden.
        QCOMPARE(shown(shownRows), (QStringList{"a", "c"}));

        // With "b" hidden, shown row 1 is "c", task row 2, so the tick lands on task row 2.
        QVERIFY(shownRows.setData(shownRows.index(1, TaskModel::ColTask), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(tasks.row(2).Checked);
        // The ticked row stays in sight while the grace timer runs.
        QCOMPARE(shown(shownRows), (QStringList{"a", "c"}));
        QTimer *grace = shownRows.doneGraceTimer();
        QVERIFY(grace->isActive());
        QCOMPARE(grace->interval(), TaskFilterModel::DoneGraceMs);

        // Unticked within the moment: it simply stays.
        QVERIFY(shownRows.setData(shownRows.index(1, TaskModel::ColTask), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(shownRows.setData(shownRows.index(1, TaskModel::ColTask), Qt::Checked, Qt::CheckStateRole));
        // An interval of zero and a restart end the grace time at once instead of after
        // DoneGraceMs; QTRY keeps polling, up to 5000 ms, so the event loop can run the timer.
        grace->setInterval(0);
        grace->start();
        QTRY_COMPARE_WITH_TIMEOUT(shown(shownRows), QStringList{"a"}, 5000);

        // Shown again with done tasks.
        shownRows.setHideDone(false);
        QCOMPARE(shown(shownRows), (QStringList{"a", "b", "c"}));
        // A task ticked where nobody sees it is hidden at once.
        shownRows.setHideDone(true);
        // With done rows hidden, "c" is already out of sight, and the filter "c" also hides "a".
        shownRows.setFilterText(QStringLiteral("c"));
        // The tick goes to the task model directly while "a" is not shown, so no grace time keeps
        // it.
        tasks.setData(tasks.index(0, TaskModel::ColTask), Qt::Checked, Qt::CheckStateRole);
        shownRows.setFilterText(QString());
        // All three tasks are now done, so nothing shows once the filter is cleared.
        QCOMPARE(shownRows.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTaskFilter)
#include "tst_taskfilter.moc"
