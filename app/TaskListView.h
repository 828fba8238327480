#pragma once
// The main window's task list: a report view over the task rows. Every row
// drawn gets the drawing rule; after a paint pass that drew rows, the view
// asks for the data file to be brought up to date.
#include "tasks/TaskId.h"
#include <QAccessible>
#include <QSet>
#include <QTreeView>

class QAbstractProxyModel;
class TaskModel;

class TaskListView : public QTreeView {
    Q_OBJECT
public:
    explicit TaskListView(QWidget *parent = nullptr);
    // The view shows `shown` (the rows of `model` it leaves in, in their
    // order) when given, else `model` itself. The rows below are always
    // rows of `model`; the view's own indexes are rows of what it shows.
    void setTaskModel(TaskModel *model, QAbstractProxyModel *shown = nullptr);
    TaskModel *taskModel() const { return m_model; }

    // The selected row of the task model, or -1.
    int selectedRow() const;
    using QTreeView::edit;   // edit(index) stays public beside the override below
    // Selects the task model's row and makes it the current one, as a click
    // on it does; a row not shown (or -1) leaves nothing selected.
    void selectRow(int row);
    // The same by the task: NoTask when none is selected; false when the
    // task is not shown.
    TaskId selectedTask() const;
    bool selectTask(TaskId id);
    // The task model's row of one of the view's indexes, or -1.
    int taskRow(const QModelIndex &shown) const;

    // The columns as designed, and the room the designed list leaves right
    // of them; a list wider than designed gives the extra to the task text.
    static constexpr int TaskColumnWidth = 235;
    static constexpr int DueColumnWidth = 70;
    static constexpr int RoomRightOfColumns = 22;

signals:
    // After a paint pass that drew at least one row; queued, so it arrives
    // after the paint event has returned.
    void rowsPainted();
    // A double-click anywhere in the list, on a row or on empty space.
    void doubleClickedAnywhere();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // Assistive technology sees one item per row (TaskListAccessible); the
    // tree view's own announcements count cells of every column instead.
    void announceRow(QAccessible::Event event, const QModelIndex &index);
    void forgetAccessibleRows();
    void fitTaskColumn();
    void accessibleRowsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    TaskModel *m_model = nullptr;
    QAbstractProxyModel *m_shown = nullptr;
    mutable bool m_drewRow = false;
};
