#!/usr/bin/python3
"""What a screen reader sees of the launcher, read through AT-SPI.

Prints one line for each push button of the running launcher's windows:
its name, its action names (comma-separated) and whether it has the
keyboard focus ("focused" or "-"), separated by tabs. With --fields it
prints the text fields of the web page in the launcher's panel instead:
each one's role ("entry", "password text"), its name and whether it is
editable ("editable" or "-"). The launcher is the application of the given
process id. Exits 1 when the launcher shows nothing of the kind on the
accessibility bus within the time given.

    accessible_buttons.py PID [SECONDS] [--fields]
"""
import sys
import time

import pyatspi

TEXT_FIELDS = (pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT)


def button_line(node):
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    focused = node.getState().contains(pyatspi.STATE_FOCUSED)
    return "%s\t%s\t%s" % (node.name, ",".join(actions), "focused" if focused else "-")


def field_line(node):
    editable = node.getState().contains(pyatspi.STATE_EDITABLE)
    return "%s\t%s\t%s" % (node.getRoleName(), node.name, "editable" if editable else "-")


def collect(node, fields, found, budget):
    """The lines for the push buttons (or, with `fields`, the page's text
    fields) below node, depth first. The web page's tree is the web
    process's, reached through the view; the buttons are never in it."""
    if budget[0] <= 0:
        return
    budget[0] -= 1
    try:
        role = node.getRole()
    except Exception:
        return
    if role == pyatspi.ROLE_DOCUMENT_WEB and not fields:
        return
    if role == pyatspi.ROLE_PUSH_BUTTON and not fields:
        found.append(button_line(node))
    if role in TEXT_FIELDS and fields:
        found.append(field_line(node))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            collect(child, fields, found, budget)


def main():
    fields = "--fields" in sys.argv[1:]
    args = [a for a in sys.argv[1:] if a != "--fields"]
    pid = int(args[0])
    deadline = time.monotonic() + (float(args[1]) if len(args) > 1 else 20)
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            try:
                if app.get_process_id() != pid:
                    continue
            except Exception:
                continue
            found = []
            collect(app, fields, found, [5000])
            if found:
                print("\n".join(found))
                return 0
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
