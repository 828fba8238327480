#!/usr/bin/env python3
"""Reads an exported .ics file with python3-icalendar, a reader independent of
libical, and checks that it sees the tasks export_sample wrote: their texts,
done states, due dates and alarms (in UTC)."""
import sys
from datetime import date, datetime, timezone

from icalendar import Calendar

expected = [
    # text, done, due, alarm moment in UTC
    ("Kúpiť mlieko, chlieb; ďatle", False, None, None),
    ("prvý riadok\ndruhý riadok", False, date(2026, 12, 24), None),
    ("hotová s budíkom", True, date(2026, 12, 20), datetime(2026, 12, 19, 7, 15, tzinfo=timezone.utc)),
    ("budík v lete", False, None, datetime(2027, 7, 1, 7, 0, tzinfo=timezone.utc)),
]

with open(sys.argv[1], "rb") as f:
    cal = Calendar.from_ical(f.read())
assert str(cal["VERSION"]) == "2.0", cal.get("VERSION")
assert str(cal["PRODID"]).startswith("-//Tidemarkpost//"), cal.get("PRODID")
todos = [c for c in cal.walk() if c.name == "VTODO"]
assert len(todos) == len(expected), len(todos)
uids = set()
for todo, (text, done, due, alarm) in zip(todos, expected):
    uids.add(str(todo["UID"]))
    assert str(todo["SUMMARY"]) == text, (str(todo["SUMMARY"]), text)
    status = str(todo.get("STATUS"))
    assert (status == "COMPLETED") == done, status
    assert ("COMPLETED" in todo) == done
    assert (int(todo.get("PERCENT-COMPLETE", 0)) == 100) == done
    seen_due = todo["DUE"].dt if "DUE" in todo else None
    assert seen_due == due and not isinstance(seen_due, datetime), (seen_due, due)
    alarms = [a for a in todo.walk() if a.name == "VALARM"]
    if alarm is None:
        assert not alarms, alarms
    else:
        assert len(alarms) == 1, alarms
        assert str(alarms[0]["ACTION"]) == "DISPLAY"
        assert str(alarms[0]["DESCRIPTION"]) == text
        assert alarms[0]["TRIGGER"].dt == alarm, (alarms[0]["TRIGGER"].dt, alarm)
assert len(uids) == len(expected)
print("python3-icalendar reads the same %d tasks" % len(todos))
