#!/usr/bin/env python3
"""Every window in Russian and German at its fixed size, photographed for a person to look
at: the main window, the window's context menu (the tray menu) and each of its submenus, the
add dialog, Find stations with a result, History, About, the error box with its details,
Edit station and the desktop widget. The run fails if a window does not carry its translated
caption (the translation did not load). Last, Language= in the settings file wins over LANG.

  language_screens.py PROGRAM OUTDIR [LANG...]   (default: ru_RU.UTF-8 de_DE.UTF-8)"""
import pathlib
import subprocess
import sys
import time

from desktop_session import DesktopSession, wait_for

INI = """[Orvanta]
url={station}
[urls]
Tone station={station}
Second station with a rather long name for the list={station}
Refusing station=http://127.0.0.1:9/none
"""
DIRECTORY = [{"name": "Jazz Tone", "url": "{base}/jazz", "url_resolved": "{base}/jazz", "countrycode": "DE",
              "country": "Germany", "codec": "MP3", "bitrate": 128, "tags": "jazz", "clickcount": 5,
              "stationuuid": "1"}]
CAPTIONS = {
    "ru": {"main": "Orvanta — интернет-радио от Morvessa", "add": "Добавить в список...", "find": "Поиск станций",
           "history": "История", "edit": "Изменить станцию"},
    "de": {"main": "Orvanta – Internetradio von Morvessa", "add": "Zur Liste hinzufügen...", "find": "Sender suchen",
           "history": "Verlauf", "edit": "Sender bearbeiten"},
}
# The menu's submenus from the top: Sleep timer, Stations, Output device.
SUBMENUS = ("sleep", "stations", "output")
# Rows of the station list inside the main window (its layout has fixed sizes).
ROW_Y = {"tone": 98, "refusing": 124}


def popups(s):
    """The program's visible windows, menus included (they have no name)."""
    found = s.x("search", "--onlyvisible", "--pid", str(s.app.pid), "--class", ".", check=False)
    return set(found.split())


def shoot_desktop(s, path):
    """The screen cut to the program's windows (a menu is not a window of its own to `import`)."""
    s.screenshot("root", path)
    subprocess.run(["convert", str(path), "-trim", "+repage", str(path)], check=True)


def shoot_submenus(s, out, short):
    """Walks the open menu with Down; where Right opens a submenu, photographs it."""
    before = popups(s)
    places = []
    for _ in range(30):
        s.keys("Down", "Right")
        time.sleep(0.3)
        opened = popups(s) - before
        if opened:
            place = s.x("getwindowgeometry", opened.pop()).split("\n", 1)[-1]  # without the id
            if place in places:
                break  # round the menu once: the first submenu again
            places.append(place)
            name = SUBMENUS[len(places) - 1] if len(places) <= len(SUBMENUS) else str(len(places))
            shoot_desktop(s, out / f"menu-{name}-{short}.png")
            s.keys("Left")
    return len(places)


def shoot(program, lang, out):
    short = lang[:2]
    names = CAPTIONS[short]
    with DesktopSession(program, lang=lang, ini=INI, directory_stations=DIRECTORY) as s:
        main = s.window(names["main"])
        s.x("windowactivate", "--sync", main)
        s.keys("alt+p")
        wait_for(lambda: s.station.connections >= 1, "the station")
        time.sleep(4)  # a title and a few spectrum frames
        s.screenshot(main, out / f"main-{short}.png")
        s.keys("Menu")
        time.sleep(0.5)
        shoot_desktop(s, out / f"menu-{short}.png")
        if shoot_submenus(s, out, short) < 2:
            raise AssertionError("the menu's submenus did not open")
        s.keys("Escape")
        s.x("windowactivate", "--sync", main)
        s.keys("alt+s")
        s.keys("alt+a")
        add = s.window(names["add"])
        s.screenshot(add, out / f"add-{short}.png")
        s.keys("Escape")
        s.x("windowactivate", "--sync", main)
        s.keys("ctrl+f")
        find = s.window(names["find"])
        s.type("Jazz")
        s.keys("Return")
        time.sleep(1.5)
        s.screenshot(find, out / f"find-{short}.png")
        s.keys("Escape")
        s.x("windowactivate", "--sync", main)
        s.keys("ctrl+h")
        history = s.window(names["history"])
        time.sleep(0.5)
        s.screenshot(history, out / f"history-{short}.png")
        s.keys("Escape")
        s.x("windowactivate", "--sync", main)
        s.keys("F1")
        time.sleep(1)
        boxes = [w for w in s.windows(names["main"]) if w != main]
        if not boxes:
            raise AssertionError("no About box")
        s.screenshot(boxes[0], out / f"about-{short}.png")
        s.keys("Return")
        # A station that refuses: the error box, then with its details open (Tab to the
        # details button, Space).
        s.x("windowactivate", "--sync", main)
        before = popups(s)
        s.x("mousemove", "--window", main, "60", str(ROW_Y["refusing"]), "click", "1")
        box = wait_for(lambda: next(iter(popups(s) - before), None), "the error box")
        time.sleep(0.5)
        s.screenshot(box, out / f"error-{short}.png")
        s.keys("Tab", "space")
        time.sleep(0.5)
        s.screenshot(box, out / f"error-details-{short}.png")
        s.keys("Escape")
        # The same station in the edit dialog (F2 on the list).
        s.x("windowactivate", "--sync", main)
        s.keys("F2")
        edit = s.window(names["edit"])
        time.sleep(0.5)
        s.screenshot(edit, out / f"edit-{short}.png")
        s.keys("Escape")
        # Last, the desktop widget: the Widget button hides the window and shows it.
        s.x("windowactivate", "--sync", main)
        s.x("mousemove", "--window", main, "60", str(ROW_Y["tone"]), "click", "1")
        time.sleep(2)
        s.keys("alt+w")
        widget = s.window(names["main"] + " [" + ("виджет" if short == "ru" else "Widget") + "]")
        time.sleep(1)
        s.screenshot(widget, out / f"widget-{short}.png")


def language_setting_wins(program):
    """Language=de in [Orvanta] with LANG=ru_RU.UTF-8: the window speaks German."""
    with DesktopSession(program, lang="ru_RU.UTF-8", ini="[Orvanta]\nLanguage=de\n") as s:
        s.window(CAPTIONS["de"]["main"])


def main():
    program, out = sys.argv[1], pathlib.Path(sys.argv[2])
    for lang in sys.argv[3:] or ["ru_RU.UTF-8", "de_DE.UTF-8"]:
        shoot(program, lang, out)
    language_setting_wins(program)
    print(f"screenshots in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
