#!/usr/bin/python3
"""Reads the program's accessibility tree over AT-SPI, as a screen reader
does, and checks it against a table of what each language should say.

Every check polls the tree until it matches or the time is up (the tree
appears and changes asynchronously), then prints what a reader hears; on a
mismatch it prints what it found and exits with 1.

  a11y_walker.py LANGUAGE rows                 the list: each row's line and check box
  a11y_walker.py LANGUAGE toggle ROW CMD...    a row's check box changes with CMD (a key, a
                                               click); ROW: the selected row or the first
  a11y_walker.py LANGUAGE alarm                the alarm dialog names its task
  a11y_walker.py LANGUAGE delete               the delete question names its task
  a11y_walker.py LANGUAGE editor STEP-KEY      the editor's fields are labelled; the due-date
                                               picker's value follows STEP-KEY
  a11y_walker.py LANGUAGE names                no showing name has stray blanks
  a11y_walker.py LANGUAGE appears TEXT CMD...  CMD succeeds and a row with the text TEXT shows
                                               in the list; prints how long that took
  a11y_walker.py LANGUAGE matches JSON-FILE    the list's rows are those of a `list --json`
                                               answer: in its order, texts, done as checked,
                                               due dates

The fixture's dates and texts come from the environment: A11Y_OVERDUE (due
date of the overdue task, which has the alarm A11Y_ALARM_DATE
A11Y_ALARM_TIME), A11Y_DONE_DUE (due date of the done task).
"""
import datetime
import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "20"))

OVERDUE_TEXT = "Zaplatiť nájom"
DONE_TEXT = "Kúpiť mlieko"
UNDATED_TEXT = "Prečítať knihu"

# What each language says; {0} and {1} are filled with the fixture's texts.
LANGUAGES = {
    "Slovak": {
        "done": "hotová",
        "due": "termín {0}",
        "overdue": "po termíne",
        "alarm": "alarm {0} o {1}",
        "task": "Úloha",
        "list": "Zoznam úloh",
        "toolbar": "Panel nástrojov",
        "alarm_title": "Alarm",
        "confirm": "Potvrdiť",
        "delete_title": "Vymazanie",
        "delete_question": "Naozaj vymazať úlohu?",
        "ok": "Ok",
        "edit_title": "Editovať úlohu",
        "fields": ["Úloha", "Termín, Dátum", "Alarm, Dátum", "Alarm, Čas"],
        "labels": ["Úloha", "Dátum", "Dátum", "Čas"],
    },
    "English": {
        "done": "done",
        "due": "due {0}",
        "overdue": "overdue",
        "alarm": "alarm at {0} {1}",
        "task": "Task",
        "list": "Task list",
        "toolbar": "Toolbar",
        "alarm_title": "Alarm",
        "confirm": "Dismiss",
        "delete_title": "Delete",
        "delete_question": "Delete this task?",
        "ok": "OK",
        "edit_title": "Edit task",
        "fields": ["Task", "Due, Date", "Alarm, Date", "Alarm, Time"],
        "labels": ["Task", "Date", "Date", "Time"],
    },
}


def say(*parts):
    print(*parts, flush=True)


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def fresh(acc):
    try:
        acc.clearCache()
    except Exception:
        pass
    return acc


def states(acc):
    try:
        return {pyatspi.stateToString(s) for s in fresh(acc).getState().getStates()}
    except Exception:
        return set()


def children(acc):
    out = []
    try:
        for i in range(fresh(acc).childCount):
            c = acc.getChildAtIndex(i)
            if c is not None:
                out.append(c)
    except Exception:
        pass
    return out


def walk(acc):
    yield acc
    for c in children(acc):
        yield from walk(c)


def role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return ""


def name(acc):
    try:
        return fresh(acc).name or ""
    except Exception:
        return ""


def description(acc):
    try:
        return acc.description or ""
    except Exception:
        return ""


def labelled_by(acc):
    out = []
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            out += [name(rel.getTarget(i)) for i in range(rel.getNTargets())]
    return out


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for a in children(desktop):
        if name(a).lower().startswith("tidemarkpost") and children(a):
            return a
    return None


def poll(what, find):
    """Calls find until it gives something other than None; fails with the
    last explanation it gave (find returns (value, explanation))."""
    deadline = time.monotonic() + TIMEOUT
    why = "nothing seen"
    while True:
        try:
            value, why = find()
        except Exception as e:  # the tree changes under us
            value, why = None, repr(e)
        if value is not None:
            return value
        if time.monotonic() > deadline:
            fail(f"{what}: {why}")
        time.sleep(0.1)


def main_window():
    a = app()
    if a is None:
        return None, "the program is not on the accessibility bus"
    for w in children(a):
        if role(w) == "frame" and name(w).startswith("Tidemarkpost"):
            return w, ""
    return None, "no frame named Tidemarkpost: " + repr([(role(w), name(w)) for w in children(a)])


def task_list(words):
    def find():
        w, why = main_window()
        if w is None:
            return None, why
        lists = [c for c in children(w) if role(c) == "list"]
        if not lists:
            return None, "no list in the main window"
        return lists[0], ""
    lst = poll("the task list", find)
    if name(lst) != words["list"]:
        fail(f"the list is named {name(lst)!r}, want {words['list']!r}")
    return lst


def showing_dialog(title):
    def find():
        a = app()
        if a is None:
            return None, "the program is not on the accessibility bus"
        for w in children(a):
            if role(w) == "dialog" and name(w) == title and "showing" in states(w):
                return w, ""
        return None, "showing windows: " + repr([(role(w), name(w)) for w in children(a) if "showing" in states(w)])
    return poll(f"the dialog {title!r}", find)


def expected_lines(words, env):
    due = lambda d: words["due"].format(d)
    return {
        ", ".join([OVERDUE_TEXT, words["overdue"], due(env["A11Y_OVERDUE"]),
                   words["alarm"].format(env["A11Y_ALARM_DATE"], env["A11Y_ALARM_TIME"])]): False,
        ", ".join([DONE_TEXT, words["done"], due(env["A11Y_DONE_DUE"])]): True,
        UNDATED_TEXT: False,
    }


def row_items(lst):
    return [c for c in children(lst)]


def check_rows(words, env):
    lst = task_list(words)
    want = expected_lines(words, env)

    def find():
        items = row_items(lst)
        got = {name(i): "checked" in states(i) for i in items}
        bad_roles = [role(i) for i in items if role(i) != "check box"]
        if got == want and len(items) == len(want) and not bad_roles:
            return items, ""
        return None, f"rows {got!r} (roles {[role(i) for i in items]}), want {want!r}"
    items = poll("the rows", find)
    for i in items:
        st = states(i)
        action = i.queryAction()
        actions = [action.getName(k) for k in range(action.nActions)]
        if "toggle" not in actions:
            fail(f"row {name(i)!r} has the actions {actions}, no 'toggle'")
        say(f"row: {name(i)!r} [{'checked' if 'checked' in st else 'not checked'}] actions={actions}")
    w, _ = main_window()
    bars = [c for c in children(w) if role(c) == "tool bar"]
    if not bars or name(bars[0]) != words["toolbar"]:
        fail(f"tool bars: {[(role(b), name(b)) for b in bars]}, want one named {words['toolbar']!r}")
    say(f"window: frame {name(w)!r}; list {name(lst)!r} with {len(items)} items; tool bar {name(bars[0])!r}")


def check_toggle(words, env, which, command):
    """Presses navigation keys until the list's focus events reach us (the
    program learns of a new listener asynchronously), then runs the command
    meant for the selected or the first row and waits for that row's checked
    state to change."""
    lst = task_list(words)
    events = []

    def listener(event):
        try:
            if role(event.source) == "check box":
                events.append((event.type, name(event.source), event.detail1))
        except Exception:
            pass
    pyatspi.Registry.registerEventListener(listener, "object:state-changed")

    def pump(seconds, until):
        def stop():
            pyatspi.Registry.stop()
            return False
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not until():
            GLib.timeout_add(100, stop)
            pyatspi.Registry.start()

    keys = ["Down", "Up"]
    heard = False
    deadline = time.monotonic() + TIMEOUT
    n = 0
    while not heard and time.monotonic() < deadline:
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys[n % 2]], check=True)
        n += 1
        pump(1.0, lambda: any(t.endswith(":focused") for t, _, _ in events))
        heard = any(t.endswith(":focused") for t, _, _ in events)
    if not heard:
        fail(f"no focus event from the list's rows after {n} keys; events: {events}")

    def selected():
        items = row_items(lst)
        if which == "first":
            return (items[0], "") if items else (None, "no rows")
        for i in items:
            if "selected" in states(i):
                return i, ""
        return None, "no row selected"
    row = poll(f"the {which} row", selected)
    before_name, before_checked = name(row), "checked" in states(row)
    events.clear()
    subprocess.run(command, check=True)
    pump(TIMEOUT, lambda: any(t.endswith(":checked") for t, _, _ in events))
    checked_events = [e for e in events if e[0].endswith(":checked")]
    if not checked_events:
        fail(f"no checked-state event from {before_name!r} after {command}; events: {events}")
    _, event_name, detail = checked_events[0]
    if bool(detail) == before_checked:
        fail(f"the event says checked={detail} for {event_name!r}, which was checked={before_checked}")

    def changed():
        st = states(row)
        if ("checked" in st) != before_checked and name(row) != before_name:
            return row, ""
        return None, f"row {name(row)!r} checked={'checked' in st}"
    poll("the toggled row", changed)
    want_done = not before_checked
    has_done = (", " + words["done"]) in name(row)
    if has_done != want_done:
        fail(f"after the toggle the row says {name(row)!r}")
    say(f"toggle: {before_name!r} -> {name(row)!r} [{'checked' if want_done else 'not checked'}], event checked={detail}")
    pyatspi.Registry.deregisterEventListener(listener, "object:state-changed")


def focused_button(dialog):
    for c in walk(dialog):
        if role(c) == "push button" and "focused" in states(c):
            return c
    return None


def check_announcement(words, title, want, button_name):
    dialog = showing_dialog(title)

    def find():
        button = focused_button(dialog)
        got = (description(fresh(dialog)), name(button) if button else None, description(button) if button else None)
        if got == (want, button_name, want):
            return button, ""
        return None, f"dialog description, focused button and its description: {got!r}, want {(want, button_name, want)!r}"
    button = poll(f"the announcement of {title!r}", find)
    boxes = [c for c in walk(dialog) if role(c) == "text" and name(c) == words["task"]]
    if not boxes:
        fail(f"no text box named {words['task']!r} in {title!r}: {[(role(c), name(c)) for c in walk(dialog)]}")
    shown = boxes[0].queryText().getText(0, -1)
    say(f"{title} dialog: {title!r}, description {want!r}; focus on {name(button)!r} ({description(button)!r}); "
        f"text box {name(boxes[0])!r} holds {shown!r}")
    return dialog


def check_alarm(words, env):
    want = words["due"].format(env["A11Y_OVERDUE"]) + ", " + OVERDUE_TEXT
    check_announcement(words, words["alarm_title"], want, words["confirm"])


def check_delete(words, env):
    # The question is about the selected row, whichever it is.
    lst = task_list(words)
    row = poll("a selected row", lambda: next(((i, "") for i in row_items(lst) if "selected" in states(i)),
                                              (None, "no row selected")))
    line = name(row).split(", ")[0]
    due = {OVERDUE_TEXT: env["A11Y_OVERDUE"], DONE_TEXT: env["A11Y_DONE_DUE"], UNDATED_TEXT: ""}[line]
    want = words["delete_question"] + " " + (words["due"].format(due) + ", " if due else "") + line
    check_announcement(words, words["delete_title"], want, words["ok"])


def check_editor(words, env, step_key):
    dialog = showing_dialog(words["edit_title"])

    def fields():
        found = [c for c in walk(dialog) if role(c) in ("text", "spin button") and "showing" in states(c)]
        names = [name(c) for c in found]
        if names == words["fields"]:
            return found, ""
        return None, f"fields {names!r}, want {words['fields']!r}"
    found = poll("the editor's fields", fields)
    for field, label in zip(found, words["labels"]):
        by = labelled_by(field)
        if label not in by:
            fail(f"field {name(field)!r} is labelled by {by!r}, want {label!r}")
        value = ""
        if role(field) == "spin button":
            value = field.queryText().getText(0, -1)
            if not value:
                fail(f"the picker {name(field)!r} shows no text")
        say(f"editor field: {name(field)!r} labelled by {by!r}" + (f", value {value!r}" if value else ""))

    picker = found[1]
    before_text = picker.queryText().getText(0, -1)
    before_value = picker.queryValue().currentValue
    if before_text != env["A11Y_OVERDUE"]:
        fail(f"the due-date picker shows {before_text!r}, want {env['A11Y_OVERDUE']!r}")
    # Tab to the picker: past the text box and the group's check box.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "60", "Tab", "Tab"], check=True)
    poll("the picker focused", lambda: (True, "") if "focused" in states(picker) else (None, "not focused"))
    subprocess.run(["xdotool", "key", "--clearmodifiers", step_key], check=True)

    def stepped():
        text, value = fresh(picker).queryText().getText(0, -1), picker.queryValue().currentValue
        if text != before_text and abs(value - before_value) == 1:
            return (text, value), ""
        return None, f"picker {text!r} = {value}, was {before_text!r} = {before_value}"
    text, value = poll("the picker's value after " + step_key, stepped)
    say(f"picker {name(picker)!r}: {before_text!r} ({before_value:.0f}) -> {text!r} ({value:.0f}) after {step_key}")


def check_names(words, env):
    a = poll("the program", lambda: (app(), "not on the bus"))
    bad = []
    for acc in walk(a):
        n = name(acc)
        if n != n.strip() or "  " in n:
            if "showing" in states(acc):
                bad.append((role(acc), n))
    if bad:
        fail(f"names with stray blanks: {bad}")
    say("no showing name has stray blanks")


def row_text_is(row_name, text):
    """Whether a row's spoken line is that of the task with this text: the
    text, then the row's states after a comma."""
    return row_name == text or row_name.startswith(text + ", ")


def check_appears(words, text, command):
    """Runs the command from a walker already on the bus (its own start is
    not counted) and waits for a row with the text."""
    lst = task_list(words)
    started = time.monotonic()
    done = subprocess.run(command)
    returned = time.monotonic()
    if done.returncode != 0:
        fail(f"{command} ended with {done.returncode}")

    def find():
        names = [name(i) for i in row_items(lst)]
        if any(row_text_is(n, text) for n in names):
            return True, ""
        return None, f"rows {names!r}, none is {text!r}"
    poll(f"a row {text!r}", find)
    shown = time.monotonic()
    say(f"row {text!r} shown {1000 * (shown - started):.0f} ms after the command started, "
        f"{1000 * (shown - returned):.0f} ms after it ended")


def check_matches(words, path):
    want = json.load(open(path, encoding="utf-8"))

    def row_ok(row_name, checked, task):
        if not row_text_is(row_name, task["text"]) or checked != task["done"]:
            return False
        if task["due"] is None or task["state"] == "today":
            return True
        due = datetime.date.fromisoformat(task["due"]).strftime("%d.%m.%Y")
        return words["due"].format(due) in row_name[len(task["text"]):]
    lst = task_list(words)

    def find():
        got = [(name(i), "checked" in states(i)) for i in row_items(lst)]
        if len(got) == len(want) and all(row_ok(n, c, t) for (n, c), t in zip(got, want)):
            return got, ""
        return None, f"rows {got!r}, want {[(t['text'], t['done'], t['due']) for t in want]!r}"
    got = poll("the rows of the list", find)
    for n, c in got:
        say(f"row: {n!r} [{'checked' if c else 'not checked'}]")


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in LANGUAGES:
        fail(__doc__)
    words = LANGUAGES[sys.argv[1]]
    env = os.environ
    check, args = sys.argv[2], sys.argv[3:]
    if check == "rows":
        check_rows(words, env)
    elif check == "toggle":
        check_toggle(words, env, args[0], args[1:])
    elif check == "alarm":
        check_alarm(words, env)
    elif check == "delete":
        check_delete(words, env)
    elif check == "editor":
        check_editor(words, env, args[0])
    elif check == "names":
        check_names(words, env)
    elif check == "appears":
        check_appears(words, args[0], args[1:])
    elif check == "matches":
        check_matches(words, args[0])
    else:
        fail("unknown check " + check)


if __name__ == "__main__":
    main()
