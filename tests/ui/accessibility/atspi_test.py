#!/usr/bin/env python3
"""The screen reader's view of the running program, read over AT-SPI on a private bus.

  atspi_test.py PROGRAM

Every push button, check box, slider, list, table, edit field and menu item of the main
window, the desktop widget, the add dialog and Find stations has a name and its role; the
switches are check boxes whose state follows a toggle through AT-SPI's action interface; the
title line tells of a new title once, when the station's title changes."""
import sys
import time

from desktop_session import CAPTION, DesktopSession, wait_for

INI = """[Orvanta]
url={station}
[urls]
Tone station={station}
"""
DIRECTORY = [{"name": "Jazz Tone", "url": "{base}/jazz", "url_resolved": "{base}/jazz", "countrycode": "DE",
              "country": "Germany", "codec": "MP3", "bitrate": 128, "tags": "jazz", "clickcount": 5,
              "stationuuid": "1"}]


def main():
    program = sys.argv[1]
    failures = []
    with DesktopSession(program, ini=INI, directory_stations=DIRECTORY) as s:
        import os
        os.environ.update({k: s.env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY")})
        import pyatspi
        from gi.repository import GLib

        main_window = s.window(CAPTION)
        context = GLib.MainContext.default()

        def pump(seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                while context.iteration(False):
                    pass
                time.sleep(0.05)

        def app():
            for candidate in pyatspi.Registry.getDesktop(0):
                if candidate is not None and candidate.name == "Orvanta":
                    return candidate
            return None

        orvanta = wait_for(app, "Orvanta on the accessibility bus")

        def walk(node, found):
            found.append(node)
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None:
                    walk(child, found)
            return found

        def frame(title):
            return wait_for(lambda: next((f for f in (orvanta.getChildAtIndex(i) for i in range(orvanta.childCount))
                                          if f is not None and f.name == title), None), f"the frame {title!r}")

        checked_roles = {pyatspi.ROLE_PUSH_BUTTON: "push button", pyatspi.ROLE_CHECK_BOX: "check box",
                         pyatspi.ROLE_SLIDER: "slider", pyatspi.ROLE_LIST: "list", pyatspi.ROLE_TABLE: "table",
                         pyatspi.ROLE_TEXT: "edit field", pyatspi.ROLE_ENTRY: "edit field",
                         pyatspi.ROLE_MENU_ITEM: "menu item", pyatspi.ROLE_CHECK_MENU_ITEM: "menu item",
                         pyatspi.ROLE_PROGRESS_BAR: "progress bar", pyatspi.ROLE_IMAGE: "image"}

        def check_frame(title, expected):
            nodes = walk(frame(title), [])
            counts = {}
            for node in nodes:
                role = node.getRole()
                if role not in checked_roles:
                    continue
                kind = checked_roles[role]
                counts[kind] = counts.get(kind, 0) + 1
                if not (node.name or "").strip():
                    failures.append(f"{title}: a {kind} without a name ({node.getRoleName()})")
            for kind, least in expected.items():
                if counts.get(kind, 0) < least:
                    failures.append(f"{title}: {counts.get(kind, 0)} {kind}(s), expected at least {least}")
            return nodes

        nodes = check_frame(CAPTION, {"push button": 7, "check box": 5, "slider": 1, "list": 1,
                                      "progress bar": 1, "image": 1})

        # The volume slider and the buffer bar give their values; the bar says its state in words.
        slider = next((n for n in nodes if n.getRole() == pyatspi.ROLE_SLIDER), None)
        if slider is not None and slider.queryValue().currentValue != 10:
            failures.append(f"the volume slider reads {slider.queryValue().currentValue}, not 10")
        bar = next((n for n in nodes if n.getRole() == pyatspi.ROLE_PROGRESS_BAR), None)
        if bar is not None:
            bar.queryValue()
            if bar.description != "Stopped":
                failures.append(f"the buffer bar says {bar.description!r} before Play")

        # The switches: check boxes that toggle through the action interface.
        boxes = [n for n in nodes if n.getRole() == pyatspi.ROLE_CHECK_BOX]
        autoplay = next((b for b in boxes if b.name == "AutoPlay"), None)
        if autoplay is None:
            failures.append(f"no AutoPlay check box among {[b.name for b in boxes]}")
        else:
            def is_checked():
                return autoplay.getState().contains(pyatspi.STATE_CHECKED)
            before = is_checked()
            action = autoplay.queryAction()
            names = [action.getName(i).lower() for i in range(action.nActions)]
            if "toggle" not in names:
                failures.append(f"the AutoPlay box offers {names}, no toggle")
            index = names.index("toggle") if "toggle" in names else names.index("press")
            action.doAction(index)
            wait_for(lambda: is_checked() != before, "the AutoPlay box to change its state")
            wait_for(lambda: ("AutoPlay=1" if not before else "AutoPlay=0") in s.settings_text(),
                     "the switch's setting to be written")
            action.doAction(index)
            wait_for(lambda: is_checked() == before, "the AutoPlay box to change back")

        # Menus: the tray menu's items from the window's context menu (the Menu key). A menu
        # is a window of its own outside the tree; the focused item leads to it.
        focused = []

        def on_focus(event):
            if event.detail1 == 1 and event.source is not None:
                focused.append(event.source)
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        s.x("windowactivate", "--sync", main_window)
        s.keys("Menu")
        item = wait_for(lambda: (pump(0.2), next((f for f in focused if f.getRole() in
                                                   (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM)), None))[1],
                        "a focused menu item")
        menu = item.parent
        items = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
        items = [i for i in items if i is not None and i.getRole() != pyatspi.ROLE_SEPARATOR]
        if len(items) < 8:
            failures.append(f"the context menu offers {len(items)} items")
        for entry in items:
            if entry.getRole() not in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_MENU):
                failures.append(f"menu entry {entry.name!r} is a {entry.getRoleName()}")
            if not (entry.name or "").strip():
                failures.append("a menu item without a name")
        if "Exit" not in [entry.name for entry in items]:
            failures.append(f"no Exit among {[entry.name for entry in items]}")
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
        s.keys("Escape")

        # The title line tells of a new title once: not again on each poll of the same title.
        # Qt's name-change event carries the object, not its new name, so a name read from an
        # event handled late is the label's latest one; the count starts once the connecting
        # and buffering texts are behind.
        changes = []
        info = next((n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and "Now playing" in (n.name or "")), None)
        if info is None:
            failures.append("no title label")
        else:
            def on_change(event):
                if event.source == info:
                    changes.append(str(event.source.name))
            pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-name")

            s.x("windowactivate", "--sync", main_window)
            s.keys("alt+p")  # plays the stored station
            wait_for(lambda: (pump(0.2), any("First tone" in c for c in changes))[1], "the first title's announcement")
            pump(2)  # what was sent before the title
            print("the title line's names up to the first title:", changes)
            del changes[:]
            pump(4)  # a few polls of the same title
            if changes:
                failures.append(f"the same title was told again: {changes}")
            s.station.title = "Second tone - Two"
            wait_for(lambda: (pump(0.2), any("Second tone" in c for c in changes))[1], "the second title's announcement")
            pump(4)
            print("the title line's names after the first title:", changes)
            if len(changes) != 1:
                failures.append(f"the second title was told {len(changes)} times: {changes}")

        # Find stations and the add dialog.
        s.x("windowactivate", "--sync", main_window)
        s.keys("ctrl+f")
        s.window("Find stations")
        s.type("Jazz")
        s.keys("Return")
        time.sleep(1)
        check_frame("Find stations", {"push button": 4, "edit field": 4, "table": 1})
        s.keys("Escape")
        s.x("windowactivate", "--sync", main_window)
        s.keys("alt+a")
        s.window("Add to playlist...")
        check_frame("Add to playlist...", {"push button": 1, "edit field": 2})
        s.keys("Escape")

        # The desktop widget (the Widget button hides the window and shows it).
        s.x("windowactivate", "--sync", main_window)
        s.keys("alt+w")
        s.window(CAPTION + " [widget]")
        check_frame(CAPTION + " [widget]", {"push button": 6, "image": 1})

    if failures:
        print("\n".join(failures))
        return 1
    print("every control named, switches toggle, the title is told once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
