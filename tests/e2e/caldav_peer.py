"""Another CalDAV client on the same task list, as a phone's task app would
be: Debian's python3-caldav writes and reads VTODOs of its own, so that the
tests see what this program makes of another client's tasks and what another
client makes of this program's.

    caldav_peer.py put URL USER LISTNAME < VCALENDAR text   (one VTODO)
    caldav_peer.py complete URL USER LISTNAME SUMMARY       (as todoman ticks)
    caldav_peer.py dump URL USER LISTNAME                   (JSON, by SUMMARY)

The password comes in the environment (PEER_PASSWORD), never an argument.
"""
import datetime
import json
import os
import sys

import caldav
import icalendar


def task_list(url, user, name):
    client = caldav.DAVClient(url, username=user, password=os.environ["PEER_PASSWORD"])
    for calendar in client.principal().calendars():
        if calendar.get_display_name() == name:
            return calendar
    sys.exit(f"no task list {name!r}")


def todo_of(item):
    calendar = icalendar.Calendar.from_ical(item.data)
    return calendar, next(c for c in calendar.walk("VTODO"))


def text(value):
    """A property as its iCalendar text, the same for every kind of value."""
    if value is None:
        return None
    if isinstance(value, list):
        return [text(v) for v in value]
    return value.to_ical().decode() if hasattr(value, "to_ical") else str(value)


def main():
    command, url, user, name = sys.argv[1:5]
    tasks = task_list(url, user, name)
    if command == "put":
        tasks.save_todo(sys.stdin.read())
    elif command == "complete":
        for item in tasks.todos(include_completed=True):
            calendar, todo = todo_of(item)
            if str(todo.get("SUMMARY")) == sys.argv[5]:
                # What todoman writes when a task is ticked.
                for key in ("STATUS", "COMPLETED", "PERCENT-COMPLETE"):
                    todo.pop(key, None)
                todo.add("STATUS", "COMPLETED")
                todo.add("COMPLETED", datetime.datetime.now(datetime.timezone.utc))
                todo.add("PERCENT-COMPLETE", 100)
                item.data = calendar.to_ical().decode()
                item.save()
                return
        sys.exit(f"no task {sys.argv[5]!r}")
    elif command == "dump":
        out = {}
        for item in tasks.todos(include_completed=True):
            _, todo = todo_of(item)
            alarms = [c for c in todo.subcomponents if c.name == "VALARM"]
            out[str(todo.get("SUMMARY"))] = {
                "uid": str(todo.get("UID")),
                "status": text(todo.get("STATUS")),
                "percent": text(todo.get("PERCENT-COMPLETE")),
                "due": text(todo.get("DUE")),
                "trigger": text(alarms[0].get("TRIGGER")) if alarms else None,
                "description": text(todo.get("DESCRIPTION")),
                "categories": text(todo.get("CATEGORIES")),
                "priority": text(todo.get("PRIORITY")),
                "note": text(todo.get("X-PEER-NOTE")),
            }
        json.dump(out, sys.stdout, ensure_ascii=False, sort_keys=True)
        print()
    else:
        sys.exit(f"unknown command {command!r}")


if __name__ == "__main__":
    main()
