// Writes a known list as an .ics file, for the check by an independent
// iCalendar reader (tests/crosscheck_ics.py): argv[1] is the file.
#include "core/Organizer.h"
#include "platform/DateTexts.h"
#include "tasks/TaskModel.h"
#include "testlib/TestSupport.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_sample FILE\n");
        // Exit code 2 for wrong usage, kept apart from 0 for a written file.
        return 2;
    }
    // A fixed zone turns the alarm dates and times into the same instants on every machine; the
    // July and December dates fall on either side of the zone's daylight-saving change.
    TestSupport::ZoneForTest zone("Europe/Bratislava");
    DateTexts::setFormats({"%d.%m.%Y", "%H:%M:%S"});
    QTemporaryDir dir;
    Organizer core(dir.path() + QLatin1Char('/'));
    core.KeepNoSchedule();
    using TestSupport::task;
    core.Tasks().appendRow(task(QStringLiteral("Kúpiť mlieko, chlieb; ďatle")));
    // A caption with a CR LF line break inside it.
    core.Tasks().appendRow(task(QStringLiteral("prvý riadok\r\ndruhý riadok"), QStringLiteral("24.12.2026")));
    core.Tasks().appendRow(task(QStringLiteral("hotová s budíkom"), QStringLiteral("20.12.2026"), QStringLiteral("19.12.2026"),
                                QStringLiteral("08:15:00"), true));
    core.Tasks().appendRow(task(QStringLiteral("budík v lete"), {}, QStringLiteral("01.07.2027"), QStringLiteral("09:00:00")));
    // argv[1] is decoded with the local 8-bit codec, the one the file name's bytes came in.
    core.ExportTasks(QString::fromLocal8Bit(argv[1]));
    return 0;
}
