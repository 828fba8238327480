#pragma once
// The rows the list shows: the task rows in their own order, less those the
// filter field leaves out and, when the person hides them, the done ones.
// Every role passes through unchanged (colours, check box, tool tip, the
// spoken line). A row of this model is no row of the task rows: map an index
// with mapToSource / mapFromSource, or name the task by taskAt / indexOfTask.
#include "tasks/TaskId.h"
#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>

class QTimer;
class TaskModel;

class TaskFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // A task ticked done while done tasks are hidden stays shown this long,
    // so that a misclick can be taken back where it was made.
    static constexpr int DoneGraceMs = 3000;

    explicit TaskFilterModel(TaskModel &tasks, QObject *parent = nullptr);

    TaskModel &tasks() const { return m_tasks; }

    // What the person typed; a row is shown when its text or its due date
    // holds it, case and accents aside. Empty shows every row. A task
    // changed while it is shown stays shown until the filter changes, even
    // when it no longer matches: the person sees what they did (and an
    // in-place editor is not taken away under its own commit).
    void setFilterText(const QString &text);
    QString filterText() const { return m_filterText; }
    // The filter field opens: every row's texts are folded now, once, so
    // that no key press waits for it (they are kept, following every
    // change, until endFilter).
    void beginFilter();
    // The field closes: no filter, and the folded texts are let go.
    void endFilter();
    bool filtering() const { return !m_needle.isEmpty(); }

    void setHideDone(bool hide);
    bool hideDone() const { return m_hideDone; }

    // The task of a shown row (any column), or NoTask for an invalid index.
    TaskId taskAt(const QModelIndex &shown) const;
    // The shown row of a task in the given column; invalid when the task is
    // hidden or gone.
    QModelIndex indexOfTask(TaskId id, int column = 0) const;

    // Runs from the first task ticked in a row of ticks to the hiding of all
    // of them (restarted by each), the last DoneGraceMs after the last tick.
    // Tests drive it.
    QTimer *doneGraceTimer() const { return m_graceTimer; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void sourceDataChanging(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceRowsGoing(const QModelIndex &parent, int first, int last);
    const QString &folded(int sourceRow) const;

    TaskModel &m_tasks;
    QString m_filterText;
    QString m_needle;   // m_filterText folded
    bool m_hideDone = false;
    // Each task's text and due date folded, made as the filter first needs
    // them (or beginFilter) and dropped as the row changes or goes.
    mutable QHash<TaskId, QString> m_folded;
    QSet<TaskId> m_pinned;   // changed while shown through this filter
    QSet<TaskId> m_grace;
    QTimer *m_graceTimer = nullptr;
};
