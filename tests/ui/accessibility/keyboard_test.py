#!/usr/bin/env python3
"""The whole program from the keyboard alone (xdotool keys, no pointer): add a station,
play it, pause, resume, stop, open Find stations, search, add a result, open and close
About, quit through the menu. What happened is read back from the settings file, the
station's connections and, over AT-SPI, the buffer's state.

  keyboard_test.py PROGRAM"""
import sys
import time

from desktop_session import CAPTION, DesktopSession, wait_for

INI = """[Orvanta]
url=http://127.0.0.1:9/seed
[urls]
Seed station=http://127.0.0.1:9/seed
"""
DIRECTORY = [{"name": "Jazz Tone", "url": "{base}/jazz", "url_resolved": "{base}/jazz", "countrycode": "DE",
              "country": "Germany", "codec": "MP3", "bitrate": 128, "tags": "jazz", "clickcount": 5,
              "stationuuid": "1"}]


def main():
    with DesktopSession(sys.argv[1], ini=INI, directory_stations=DIRECTORY) as s:
        import os
        os.environ.update({k: s.env[k] for k in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY")})
        import pyatspi

        main_window = s.window(CAPTION)
        s.x("windowactivate", "--sync", main_window)

        def orvanta():
            return next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "Orvanta"), None)

        def find(role, name=None):
            def walk(node):
                if node.getRole() == role and (name is None or node.name == name):
                    return node
                for i in range(node.childCount):
                    child = node.getChildAtIndex(i)
                    found = walk(child) if child is not None else None
                    if found is not None:
                        return found
                return None
            return walk(wait_for(orvanta, "Orvanta on the accessibility bus"))

        def buffer_state():
            bar = find(pyatspi.ROLE_PROGRESS_BAR)
            return bar.description if bar is not None else None

        # Add a station.
        s.keys("alt+a")
        s.window("Add to playlist...")
        s.type("Tone station")
        s.keys("Tab")
        s.type(s.station.url)
        s.keys("Return")
        wait_for(lambda: "Tone station=" + s.station.url in s.settings_text(), "the added station in the settings")

        # Play it: Tab to the list, the last station, Enter.
        s.x("windowactivate", "--sync", main_window)
        for _ in range(20):
            station_list = find(pyatspi.ROLE_LIST)
            if station_list is not None and station_list.getState().contains(pyatspi.STATE_FOCUSED):
                break
            s.keys("Tab")
        else:
            raise AssertionError("Tab never reached the station list")
        s.keys("End", "Return")
        wait_for(lambda: s.station.connections >= 1, "the station to be asked for its stream")
        wait_for(lambda: buffer_state() == "Playing", "playing", timeout=30)
        s.keys("alt+u")
        wait_for(lambda: buffer_state() == "Paused", "paused")
        s.keys("alt+u")
        wait_for(lambda: buffer_state() == "Playing", "playing again")
        s.keys("alt+s")
        wait_for(lambda: buffer_state() == "Stopped", "stopped")

        # Find stations: search, Tab to the results, add the first one.
        s.keys("ctrl+f")
        s.window("Find stations")
        s.type("Jazz")
        s.keys("Return")
        wait_for(lambda: (find(pyatspi.ROLE_TABLE) is not None and
                          find(pyatspi.ROLE_TABLE_CELL, "Jazz Tone") is not None), "the search result")
        # Tab: tag, country, language, Search, the results; Space selects the first.
        s.keys("Tab", "Tab", "Tab", "Tab", "Tab", "space", "ctrl+Return")
        wait_for(lambda: "Jazz Tone=" in s.settings_text(), "the result added to the settings")
        s.keys("Escape")
        wait_for(lambda: not s.windows("Find stations"), "Find stations to close")

        # About opens and closes.
        s.x("windowactivate", "--sync", main_window)

        def captioned():
            return s.windows(CAPTION)
        s.keys("F1")
        wait_for(lambda: len(captioned()) == 2, "the About box")
        s.keys("Return")
        wait_for(lambda: len(captioned()) == 1, "the About box to close")

        # Exit from the window's context menu: off the station list (which has a menu of its
        # own) the Menu key opens the tray menu on its first item; Up wraps to the last, Exit.
        s.x("windowactivate", "--sync", main_window)
        if find(pyatspi.ROLE_LIST).getState().contains(pyatspi.STATE_FOCUSED):
            s.keys("Tab")
        s.keys("Menu", "Up", "Return")
        wait_for(lambda: s.app.poll() is not None, "the program to end")
        if s.app.returncode != 0:
            raise AssertionError(f"the program ended with {s.app.returncode}")
    print("added, played, paused, resumed, stopped, found, added, About, quit: all from the keyboard")
    return 0


if __name__ == "__main__":
    sys.exit(main())
