#!/usr/bin/env python3
"""The whole program from the keyboard alone (xdotool keys, no pointer): add a station,
play one that never answers ("Connecting…"), play the added one, pause, resume, stop, open
Find stations, search, add a result, search anew with Ctrl+F (the old text replaced), listen
to a result with Enter (the list marks the playing station), open and close About, quit
through the menu. What happened is read back from the settings file, the directory's log,
the station's connections and, over AT-SPI, the info line, the list and the buffer's state.

  keyboard_test.py PROGRAM"""
import json
import socket
import sys
import time
from urllib.parse import parse_qs, urlsplit

from desktop_session import CAPTION, DesktopSession, wait_for

INI = """[Orvanta]
url=http://127.0.0.1:9/seed
[urls]
Seed station=http://127.0.0.1:9/seed
Slow station=http://127.0.0.1:{slow}/slow
"""
DIRECTORY = [{"name": "Jazz Tone", "url": "{base}/jazz", "url_resolved": "{base}/jazz", "countrycode": "DE",
              "country": "Germany", "codec": "MP3", "bitrate": 128, "tags": "jazz", "clickcount": 5,
              "stationuuid": "1"},
             {"name": "Tone Live", "url": "{station}", "url_resolved": "{station}", "countrycode": "DE",
              "country": "Germany", "codec": "MP3", "bitrate": 128, "tags": "tones", "clickcount": 3,
              "stationuuid": "2"}]


def main():
    # A station that takes the connection and never answers: it stays connecting.
    slow = socket.socket()
    slow.bind(("127.0.0.1", 0))
    slow.listen(8)
    ini = INI.replace("{slow}", str(slow.getsockname()[1]))
    with DesktopSession(sys.argv[1], ini=ini, directory_stations=DIRECTORY) as s:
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

        def focus_station_list():
            s.x("windowactivate", "--sync", main_window)
            for _ in range(20):
                station_list = find(pyatspi.ROLE_LIST)
                if station_list is not None and station_list.getState().contains(pyatspi.STATE_FOCUSED):
                    return
                s.keys("Tab")
            raise AssertionError("Tab never reached the station list")

        def marked_stations():
            station_list = find(pyatspi.ROLE_LIST)
            items = (station_list.getChildAtIndex(i) for i in range(station_list.childCount))
            return [item.name for item in items if item is not None and item.description == "playing"]

        def searched_names():
            lines = (s.root / "directory.log").read_text().splitlines()
            paths = (urlsplit(json.loads(line)["path"]) for line in lines)
            return [parse_qs(p.query).get("name", [""])[0] for p in paths if p.path == "/json/stations/search"]

        # Add a station.
        s.keys("alt+a")
        s.window("Add to playlist...")
        s.type("Tone station")
        s.keys("Tab")
        s.type(s.station.url)
        s.keys("Return")
        wait_for(lambda: "Tone station=" + s.station.url in s.settings_text(), "the added station in the settings")

        # The station that never answers: the info line says so until Stop.
        focus_station_list()
        s.keys("Home", "Down", "Return")
        wait_for(lambda: find(pyatspi.ROLE_LABEL, "Connecting\u2026"), "\"Connecting…\" in the info line")
        s.keys("alt+s")
        wait_for(lambda: buffer_state() == "Stopped", "stopped while connecting")
        if marked_stations():
            raise AssertionError(f"marked with nothing playing: {marked_stations()}")

        # Play the added one: Tab to the list, the last station, Enter.
        focus_station_list()
        s.keys("End", "Return")
        wait_for(lambda: s.station.connections >= 1, "the station to be asked for its stream")
        wait_for(lambda: buffer_state() == "Playing", "playing", timeout=30)
        wait_for(lambda: marked_stations() == ["Tone station"], "the mark on the playing station")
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

        # Ctrl+F again: the old text is selected, so typing replaces it. Enter on a result
        # listens to it; the list marks its entry with that address (the added tone station).
        s.x("windowactivate", "--sync", main_window)
        s.keys("ctrl+f")
        s.window("Find stations")
        s.type("Tone Live")
        s.keys("Return")
        wait_for(lambda: find(pyatspi.ROLE_TABLE_CELL, "Tone Live"), "the second search's result")
        if searched_names()[-1] != "Tone Live":
            raise AssertionError(f"searched for {searched_names()}")
        connections = s.station.connections
        s.keys("Tab", "Tab", "Tab", "Tab", "Tab", "space", "Return")
        wait_for(lambda: s.station.connections > connections, "Listen to ask the station for its stream")
        wait_for(lambda: buffer_state() == "Playing", "playing what Listen started", timeout=30)
        wait_for(lambda: marked_stations() == ["Tone station"], "the mark on the listened station")
        s.keys("Escape")
        wait_for(lambda: not s.windows("Find stations"), "Find stations to close again")
        # About from a stopped window, as a user who has just stopped listening would open it.
        s.x("windowactivate", "--sync", main_window)
        s.keys("alt+s")
        wait_for(lambda: buffer_state() == "Stopped", "stopped after the listen")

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
    print("added, connecting, played, paused, resumed, stopped, found, added, found anew, listened, marked, About, "
          "quit: all from the keyboard")
    return 0


if __name__ == "__main__":
    sys.exit(main())
