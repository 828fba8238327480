#!/usr/bin/python3
"""Another CalDAV client on the same task list, as a phone or a terminal
program would be: Debian's python3-caldav writing and reading VTODOs, so
that the sync is checked against a client that shares none of our code.

    caldav_peer.py put LIST FILE        every VTODO of FILE, one item each
    caldav_peer.py dump LIST            every VTODO as JSON, sorted by UID
    caldav_peer.py complete LIST UID    ticks it as a task app does
    caldav_peer.py summary LIST UID TEXT
    caldav_peer.py delete LIST UID

LIST is the task list's address; the user name and password come from
PEER_USER and PEER_PASSWORD.
"""
import json
import os
import sys

import caldav
import icalendar


def calendar(url):
    client = caldav.DAVClient(url=url, username=os.environ.get("PEER_USER", "tester"),
                              password=os.environ.get("PEER_PASSWORD", "secret"))
    return client.calendar(url=url)


def todos(cal):
    found = []
    for item in cal.objects(load_objects=True):
        parsed = icalendar.Calendar.from_ical(item.data)
        for comp in parsed.walk("VTODO"):
            found.append((item, comp))
    return found


def by_uid(cal, uid):
    for item, comp in todos(cal):
        if str(comp.get("UID")) == uid:
            return item, comp
    sys.exit("no task with UID " + uid)


def put(cal, path):
    with open(path, "rb") as f:
        parsed = icalendar.Calendar.from_ical(f.read())
    zones = [c for c in parsed.subcomponents if c.name == "VTIMEZONE"]
    for todo in parsed.walk("VTODO"):
        one = icalendar.Calendar()
        one.add("PRODID", "-//peer test client//EN")
        one.add("VERSION", "2.0")
        for zone in zones:
            one.add_component(zone)
        one.add_component(todo)
        cal.save_todo(one.to_ical().decode())


def describe(comp):
    def text(name):
        value = comp.get(name)
        return None if value is None else value.to_ical().decode()

    alarms = []
    for alarm in comp.walk("VALARM"):
        trigger = alarm.get("TRIGGER")
        alarms.append({"trigger": trigger.to_ical().decode(),
                       "params": dict(trigger.params),
                       "action": str(alarm.get("ACTION"))})
    due = comp.get("DUE")
    return {
        "uid": str(comp.get("UID")),
        "summary": str(comp.get("SUMMARY", "")),
        "status": text("STATUS"),
        "completed": text("COMPLETED"),
        "percent": text("PERCENT-COMPLETE"),
        "due": text("DUE"),
        "due_params": dict(due.params) if due is not None else None,
        "dtstart": text("DTSTART"),
        "alarms": alarms,
        "extra": {k: comp[k].to_ical().decode() for k in comp if k.startswith("X-")},
        "categories": text("CATEGORIES"),
        "priority": text("PRIORITY"),
    }


def main(argv):
    command, url = argv[1], argv[2]
    cal = calendar(url)
    if command == "put":
        put(cal, argv[3])
    elif command == "dump":
        items = sorted((describe(c) for _, c in todos(cal)), key=lambda d: d["uid"])
        json.dump(items, sys.stdout, ensure_ascii=False, indent=1, sort_keys=True)
        sys.stdout.write("\n")
    elif command == "complete":
        item, comp = by_uid(cal, argv[3])
        todo = cal.todo_by_uid(argv[3])
        todo.complete()
    elif command == "summary":
        item, comp = by_uid(cal, argv[3])
        ical = icalendar.Calendar.from_ical(item.data)
        for c in ical.walk("VTODO"):
            c["SUMMARY"] = argv[4]
        item.data = ical.to_ical().decode()
        item.save()
    elif command == "delete":
        item, _ = by_uid(cal, argv[3])
        item.delete()
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
