#pragma once
// The task rows: the only store of tasks while the program runs, shown by the
// main window's list. Columns: task text (with the done check box and the
// bell), due date, and the hidden alarm date and alarm time.
#include "tasks/RowSpeech.h"
#include "tasks/RowToolTip.h"
#include "tasks/TaskId.h"
#include "tasks/TaskRow.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>

namespace RowColours {
inline const QColor Done{128, 128, 128};
inline const QColor Undated{0, 0, 0};
inline const QColor Overdue{255, 0, 0};
inline const QColor DueToday{0, 128, 0};
inline const QColor Later{0, 0, 238};
inline const QColor Background{255, 255, 192};
}

// A task with its id and the row it stood at: what puts it back where it was.
struct PlacedTask {
    TaskId id = NoTask;
    int row = 0;
    TaskRow content;
};

class TaskModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColTask = 0, ColTermin = 1, ColAlarmDate = 2, ColAlarmTime = 3, ColumnCount = 4 };

    // How a row is drawn, by how its due date stands against today.
    struct RowLook {
        QColor colour;
        bool strikeOut = false;
        RowSpeech::DueState due = RowSpeech::DueState::None;
    };

    explicit TaskModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

    int count() const { return m_rows.size(); }
    const TaskRow &row(int i) const { return m_rows.at(i); }
    const QList<TaskRow> &rows() const { return m_rows; }
    TaskId id(int i) const { return m_ids.at(i); }
    // The row of a task, or -1 when it is no longer in the list.
    int indexOf(TaskId id) const;

    int appendRow(const TaskRow &row);
    // A new task at row `at` (0 to count()); gives `at`.
    int insertRow(int at, const TaskRow &row);
    void setRow(int i, const TaskRow &row);
    void removeTask(int i);
    // Removes the rows given (ascending indexes) as one change.
    void removeTasks(const QList<int> &rows);
    // Puts tasks back under the ids they had, each at the row it stood at
    // when it left (among the rows as they are now; past the end, last).
    // A task whose id is in the list already is left out: never a duplicate.
    void restoreTasks(QList<PlacedTask> tasks);
    // `backing` holds bytes the rows' texts may point into (a loaded data
    // file's); the model keeps it as long as it lives.
    void replaceAll(QList<TaskRow> rows, const QByteArray &backing = {});
    // Puts the rows in the order given by their present indexes.
    void reorder(const QList<int> &order);

    // The drawing rule for row i against `today`, and the icon kept in step
    // with the done flag (0 <-> 1) on the row itself. Run before a row is drawn.
    RowLook look(int i, const QDate &today) const;
    void PrepareRow(int i);

    void setBellIcons(const QIcon &yellow, const QIcon &grey);

    // The words a row is spoken with (Qt::AccessibleTextRole of the task
    // column); the built-in words until a language is applied.
    void setSpeechTexts(const RowSpeechTexts &texts);
    const RowSpeechTexts &speechTexts() const { return m_speech; }
    QString spokenLine(int i, const QDate &today) const;

    // Whether the rows are known to be in the order TaskOrder gives them
    // with this choice of where undated rows go: so since the last sort,
    // nothing having added rows or changed a due date since.
    bool inOrder(bool noTerminSortEnd) const
    {
        return m_ordered && m_orderedAt == m_orderBreaks && m_orderedUndatedLast == noTerminSortEnd;
    }
    void setInOrder(bool noTerminSortEnd)
    {
        m_ordered = true;
        m_orderedAt = m_orderBreaks;
        m_orderedUndatedLast = noTerminSortEnd;
    }
    // Moves one row; the others keep their order.
    void moveTask(int from, int to);

    // The labels of a row's tool tip (Qt::ToolTipRole of every column: the
    // whole text, the due date and the alarm); the built-in ones until a
    // language is applied.
    void setToolTipTexts(const RowToolTipTexts &texts);
    const RowToolTipTexts &toolTipTexts() const { return m_toolTip; }

    // Bumped by every change to the rows; tells a saver whether there is news.
    quint64 revision() const { return m_revision; }

signals:
    // Any change to the rows' content or order, once per change.
    void revised();
    // The done mark or the text of a task was changed through setData (the
    // list's check box and in-place editor, the screen reader's toggle, or
    // the core's tick): the row as it was before.
    void rowEdited(TaskId id, const TaskRow &before);

private:
    void changed()
    {
        ++m_revision;
        emit revised();
    }
    // The bell's colour follows the done flag (0 <-> 1); true when it changed.
    static bool matchBell(TaskRow &r);

    QList<TaskRow> m_rows;
    QList<TaskId> m_ids;   // beside m_rows, row for row
    TaskId m_nextId = 1;
    QList<QByteArray> m_backing;
    QString m_headers[ColumnCount];
    QIcon m_bells[2];
    RowSpeechTexts m_speech = RowSpeechTexts::From(BuiltinTexts);
    RowToolTipTexts m_toolTip = RowToolTipTexts::From(BuiltinTexts);
    quint64 m_revision = 0;
    // Bumped by every change that may put a row out of order.
    quint64 m_orderBreaks = 0;
    quint64 m_orderedAt = 0;
    bool m_ordered = false;
    bool m_orderedUndatedLast = false;
};
