#pragma once
// What the dialogs may do to the task list: read the rows and the selected
// row, add, change and remove a row, put the rows in order and rebuild the
// alarm schedule; and what the settings dialog applies to the main window.
// The main window implements it; dialog tests use a fake.
class TaskModel;
struct TaskRow;

class TaskList {
public:
    virtual ~TaskList() = default;

    virtual const TaskModel &Rows() const = 0;
    // The selected row, or -1.
    virtual int SelectedRow() const = 0;

    virtual int AppendRow(const TaskRow &row) = 0;
    virtual void SetRow(int i, const TaskRow &row) = 0;
    virtual void RemoveRow(int i) = 0;

    virtual void SortRows() = 0;
    // Raises when an alarm text does not convert.
    virtual void RebuildAlarms() = 0;

    virtual void ApplyStayOnTop(bool on) = 0;
    virtual void ApplyTrayIcon(bool on) = 0;
    virtual void ApplyScreenMagnet(bool on) = 0;
    // Every window takes the texts of the language the Settings record names.
    virtual void ApplyLanguage() = 0;
};
