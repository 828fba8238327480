#pragma once
// One task: a row of the task list. Texts are kept as the bytes the data file
// holds, so a text nobody changed is written back unchanged.
#include <QByteArray>
#include <QVarLengthArray>

struct TaskRow {
    enum SubText { Termin = 0, AlarmDate = 1, AlarmTime = 2 };
    enum Icon { NoAlarm = -1, BellYellow = 0, BellGrey = 1 };

    QByteArray Caption;
    bool Checked = false;
    qint32 ImageIndex = NoAlarm;
    // Held inline: rows have three sub-texts, and a block of its own per row
    // would cost start-up time on long lists.
    using SubTexts = QVarLengthArray<QByteArray, 3>;
    SubTexts SubItems = {QByteArray(), QByteArray(), QByteArray()};

    bool operator==(const TaskRow &) const = default;
};
