#pragma once
// One task: a row of the task list. Texts are kept as the bytes the data file
// holds, so a text nobody changed is written back unchanged.
#include <QByteArray>
#include <QVarLengthArray>

struct TaskRow {
    enum SubText { Termin = 0, AlarmDate = 1, AlarmTime = 2 };
    enum Icon { NoAlarm = -1, BellYellow = 0, BellGrey = 1 };
    // The longest text the data file can hold (a 16-bit length).
    static constexpr int MaxTextBytes = 65535;

    QByteArray Caption;
    bool Checked = false;
    qint32 ImageIndex = NoAlarm;
    // Held inline: rows have three sub-texts, and a block of its own per row
    // would cost start-up time on long lists.
    using SubTexts = QVarLengthArray<QByteArray, 3>;
    SubTexts SubItems = {QByteArray(), QByteArray(), QByteArray()};
    // Sub-texts past the third, kept only to be written back: files from
    // elsewhere may have thousands per row, and an object each would take
    // many times the file's size. Held as the data file encodes them (a
    // 16-bit length, then the bytes), each cut at its first zero byte.
    QByteArray ExtraSubItems;

    bool operator==(const TaskRow &) const = default;
};
