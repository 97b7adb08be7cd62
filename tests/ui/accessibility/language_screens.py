#!/usr/bin/env python3
"""Every window in Russian and German at its fixed size, photographed for a person to look
at: the main window, the desktop widget, the add dialog, Find stations with a result, About,
History and the window's context menu. The run fails if a window does not carry its
translated caption (the translation did not load).

  language_screens.py PROGRAM OUTDIR [LANG...]   (default: ru_RU.UTF-8 de_DE.UTF-8)"""
import pathlib
import sys
import time

from desktop_session import DesktopSession, wait_for

INI = """[Orvanta]
url={station}
[urls]
Tone station={station}
Second station with a rather long name for the list={station}
"""
DIRECTORY = [{"name": "Jazz Tone", "url": "{base}/jazz", "url_resolved": "{base}/jazz", "countrycode": "DE",
              "country": "Germany", "codec": "MP3", "bitrate": 128, "tags": "jazz", "clickcount": 5,
              "stationuuid": "1"}]
CAPTIONS = {
    "ru": {"main": "Orvanta — интернет-радио от Morvessa", "add": "Добавить в список...", "find": "Поиск станций",
           "history": "История"},
    "de": {"main": "Orvanta – Internetradio von Morvessa", "add": "Zur Liste hinzufügen...", "find": "Sender suchen",
           "history": "Verlauf"},
}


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
        s.screenshot("root", out / f"menu-{short}.png")
        s.keys("Escape")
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
        # Last, the desktop widget: the Widget button hides the window and shows it.
        s.x("windowactivate", "--sync", main)
        s.keys("alt+p")
        time.sleep(2)
        s.keys("alt+w")
        widget = s.window(names["main"] + " [" + ("виджет" if short == "ru" else "Widget") + "]")
        time.sleep(1)
        s.screenshot(widget, out / f"widget-{short}.png")


def main():
    program, out = sys.argv[1], pathlib.Path(sys.argv[2])
    for lang in sys.argv[3:] or ["ru_RU.UTF-8", "de_DE.UTF-8"]:
        shoot(program, lang, out)
    print(f"screenshots in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
