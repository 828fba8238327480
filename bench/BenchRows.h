#pragma once
// Rows for the benchmarks, the same in each.
#include "tasks/TaskRow.h"
#include <QDate>
#include <QList>
#include <QString>
#include <random>

namespace BenchRows {

// Rows as a user collects them: texts of 20..120 bytes with Slovak letters
// here and there (UTF-8), a due date on half of them, an alarm on a tenth,
// about a fifth done. Alarms lie after 2025-06-15 so none is due then.
inline QList<TaskRow> typicalRows(int count, unsigned seed = 20250615)
{
    static const char *const words[] = {
        "kúpiť", "mlieko", "zavolať", "mame", "stretnutie", "účet", "zaplatiť", "šéfovi", "ďalší", "týždeň",
        "správa", "pošta", "lekár", "auto", "servis", "nákup", "chlieb", "maslo", "opraviť", "bicykel",
        "ľudia", "prečítať", "knihu", "poslať", "e-mail", "Žilina", "Košice", "projekt", "dôležité", "záhrada",
        "the", "report", "meeting", "at", "10", "and", "call", "back", "invoice", "2024/17",
    };
    constexpr int wordCount = int(sizeof words / sizeof *words);
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QDate base(2024, 1, 1);
    const QDate alarmBase(2025, 7, 1);

    QList<TaskRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        TaskRow r;
        const int target = pick(20, 120);
        QByteArray text;
        while (true) {
            const QByteArray w(words[pick(0, wordCount - 1)]);
            if (text.size() + 1 + w.size() > target)
                break;
            if (!text.isEmpty())
                text.append(pick(0, 30) == 0 ? "\r\n" : " ");
            text.append(w);
        }
        while (text.size() < target)
            text.append(char('0' + pick(0, 9)));
        r.Caption = text;
        r.Checked = pick(0, 4) == 0;
        if (pick(0, 1) == 0)
            r.SubItems[TaskRow::Termin] = base.addDays(pick(0, 3 * 365)).toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
        if (pick(0, 9) == 0) {
            r.SubItems[TaskRow::AlarmDate] = alarmBase.addDays(pick(0, 365)).toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
            r.SubItems[TaskRow::AlarmTime] = QStringLiteral("%1:%2:00")
                                                 .arg(pick(6, 21), 2, 10, QLatin1Char('0'))
                                                 .arg(pick(0, 11) * 5, 2, 10, QLatin1Char('0'))
                                                 .toUtf8();
            r.ImageIndex = r.Checked ? TaskRow::BellGrey : TaskRow::BellYellow;
        }
        rows.append(std::move(r));
    }
    return rows;
}

}
