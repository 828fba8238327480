#pragma once
// A task list for dialog tests: rows in a model, a selected row the test
// sets, counts of the sorts and rebuilds asked for, and a record of the
// window behaviours applied (name=value, in order). No main window.
#include "tasks/TaskList.h"
#include "tasks/TaskModel.h"
#include <QStringList>
#include <functional>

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

    QStringList applied;
    std::function<void()> onApply;   // runs after each entry is recorded
    void ApplyStayOnTop(bool on) override { record(QStringLiteral("StayOnTop"), on); }
    void ApplyTrayIcon(bool on) override { record(QStringLiteral("TrayIcon"), on); }
    void ApplyScreenMagnet(bool on) override { record(QStringLiteral("ScreenMagnet"), on); }
    void ApplyLanguage() override
    {
        applied << QStringLiteral("Language");
        if (onApply)
            onApply();
    }

private:
    void record(const QString &name, bool on)
    {
        applied << name + QLatin1Char('=') + QString::number(on);
        if (onApply)
            onApply();
    }
};
