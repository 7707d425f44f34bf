#!/usr/bin/python3
"""What a screen reader sees of the launcher, read through AT-SPI.

Prints one line for each push button of the running launcher's windows:
its name, its action names (comma-separated) and whether it has the
keyboard focus ("focused" or "-"), separated by tabs. The launcher is the
application of the given process id. Exits 1 when the launcher is not on
the accessibility bus within the time given.
"""
import sys
import time

import pyatspi


def buttons_of(node, found, budget):
    """The push buttons below node, depth first; the web page's own tree is
    skipped (it holds no button of the launcher's)."""
    if budget[0] <= 0:
        return
    budget[0] -= 1
    try:
        role = node.getRole()
    except Exception:
        return
    if role == pyatspi.ROLE_DOCUMENT_WEB:
        return
    if role == pyatspi.ROLE_PUSH_BUTTON:
        actions = []
        try:
            action = node.queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            pass
        focused = node.getState().contains(pyatspi.STATE_FOCUSED)
        found.append((node.name, ",".join(actions), "focused" if focused else "-"))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            buttons_of(child, found, budget)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + float(sys.argv[2]) if len(sys.argv) > 2 else time.monotonic() + 20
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
            buttons_of(app, found, [5000])
            if found:
                for name, actions, focused in found:
                    print("%s\t%s\t%s" % (name, actions, focused))
                return 0
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
