#pragma once
// What assistive technology sees of the task list: a list whose items are
// the rows, each a check box (the done flag) spoken as one line (the model's
// Qt::AccessibleTextRole), with a "toggle" action. The
// alarm columns, never on screen, are not exposed; neither is the header.
#include <QAccessibleWidget>
#include <QHash>

class TaskListView;

class TaskListAccessible : public QAccessibleWidget {
public:
    explicit TaskListAccessible(TaskListView *view);
    ~TaskListAccessible() override;

    // Makes the list's interface known to Qt; called once per view made.
    static void InstallFactory();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // Drops the row interfaces after rows came, went or moved: a row's
    // interface stands for a position in the list.
    void forgetRows();
    // Tells assistive technology of rows whose state or words changed;
    // only rows it has asked about are looked at.
    void rowsChanged(int first, int last);

private:
    TaskListView *view() const;

    mutable QHash<int, QAccessible::Id> m_rows;
};
