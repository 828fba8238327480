// The .ics reader on any bytes: cutting the file into components, reading
// each VTODO, and writing it back: what a task writes must read back as the
// same row, with what it kept.
#include "FuzzSupport.h"
#include "tasks/CalendarFile.h"
#include "tasks/TodoMapping.h"
#include <QDateTime>
#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    CalendarFile::Parts parts;
    if (CalendarFile::Cut(input, parts))
        return 0;
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());
    for (const QByteArrayView todo : std::as_const(parts.todos)) {
        FUZZ_CHECK(todo.size() <= input.size());
        TodoMapping::ReadTodo read;
        if (TodoMapping::Read(CalendarFile::TodoCalendar(parts, todo), read) != TodoMapping::Refusal::None)
            continue;
        FUZZ_CHECK(read.row.Caption.size() <= TaskRow::MaxTextBytes);
        const TodoMapping::WrittenTodo written = TodoMapping::Write(read.row, "fuzz-uid", read.keptTodo, now);
        TodoMapping::ReadTodo back;
        FUZZ_CHECK(TodoMapping::Read(written.keptTodo, back) == TodoMapping::Refusal::None);
        FUZZ_CHECK(back.uid == "fuzz-uid");
        FUZZ_CHECK(back.row == read.row);
    }
    return 0;
}
