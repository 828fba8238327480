#pragma once
// A task list for dialog tests: rows in a model, a selected row the test
// sets, and counts of the sorts and rebuilds asked for. No main window.
#include "tasks/TaskList.h"
#include "tasks/TaskModel.h"

class FakeTaskList : public TaskList {
public:
    TaskModel model;
    int selected = -1;
    int sorts = 0;
    int rebuilds = 0;

    const TaskModel &Rows() const override { return model; }
    int SelectedRow() const override { return selected; }
    int AppendRow(const TaskRow &row) override { return model.appendRow(row); }
    void SetRow(int i, const TaskRow &row) override { model.setRow(i, row); }
    void RemoveRow(int i) override { model.removeTask(i); }
    void SortRows() override { ++sorts; }
    void RebuildAlarms() override { ++rebuilds; }
};
