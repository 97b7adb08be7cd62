"""One run of the built program on a desktop of its own, for the screen-reader, keyboard and
language tests: Xvfb with openbox, a private session bus with the accessibility bus
(at-spi-bus-launcher) on it, a station on 127.0.0.1 that sends an MP3 tone with ICY titles,
the fake station directory, and the program copied into a portable folder with its
Orvanta.ini beside it. Everything runs on loopback and ends with the session."""
import http.server
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
FAKE_DIRECTORY = HERE.parent.parent / "fixtures" / "fake_directory.py"
CAPTION = "Orvanta - internet radio client by Morvessa"


def wait_for(predicate, what, timeout=30.0, step=0.1):
    """Polls `predicate` until it answers truthy; a failure names what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(step)


class Station:
    """An endless MP3 stream with ICY metadata every `metaint` bytes; its title is read
    from `title` for every block, so a test changes it by assigning."""

    def __init__(self, mp3: bytes, metaint=8192):
        self.mp3, self.metaint, self.title, self.connections = mp3, metaint, "First tone - One", 0
        station = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *args):
                pass

            def do_GET(self):
                station.connections += 1
                self.send_response(200)
                self.send_header("Content-Type", "audio/mpeg")
                self.send_header("icy-name", "Tone station")
                self.send_header("icy-genre", "Tones")
                if self.headers.get("Icy-MetaData") == "1":
                    self.send_header("icy-metaint", str(station.metaint))
                self.end_headers()
                with_meta = self.headers.get("Icy-MetaData") == "1"
                pos = 0
                sent = 0
                try:
                    while True:
                        chunk = b""
                        while len(chunk) < station.metaint:
                            take = station.mp3[pos:pos + station.metaint - len(chunk)]
                            chunk += take
                            pos = (pos + len(take)) % len(station.mp3)
                        self.wfile.write(chunk)
                        if with_meta:
                            text = f"StreamTitle='{station.title}';".encode()
                            blocks = (len(text) + 15) // 16
                            self.wfile.write(bytes([blocks]) + text.ljust(blocks * 16, b"\0"))
                        sent += 1
                        if sent > 8:  # a burst first, as real servers send, then real time (128 kbps)
                            time.sleep(station.metaint / 16000)
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/tone"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class DesktopSession:
    def __init__(self, program, lang="C.UTF-8", ini="", directory_stations=None):
        self.program = pathlib.Path(program)
        self.lang = lang
        self.ini = ini
        self.directory_stations = directory_stations
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="orvanta-a11y-"))
        self.procs = []
        self.station = None
        self.env = {}

    # ---- set-up ----
    def _spawn(self, argv, env=None, **kw):
        log = open(self.root / (pathlib.Path(argv[0]).name + ".log"), "ab")
        proc = subprocess.Popen(argv, env=env or self.env, stdout=kw.pop("stdout", log), stderr=log,
                                start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def start(self):
        base = dict(os.environ)
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "LANGUAGE", "LC_ALL",
                    "LC_MESSAGES", "QT_QPA_PLATFORM"):
            base.pop(key, None)
        for sub in ("home", "config", "runtime", "app"):
            (self.root / sub).mkdir()
        (self.root / "runtime").chmod(0o700)
        base.update(HOME=str(self.root / "home"), XDG_CONFIG_HOME=str(self.root / "config"),
                    XDG_RUNTIME_DIR=str(self.root / "runtime"), LANG=self.lang, NO_AT_BRIDGE="0")
        # The display.
        read_fd, write_fd = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                    env=base, pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            got = os.read(read_fd, 16)
            if not got:
                raise AssertionError("Xvfb did not start")
            number += got
        os.close(read_fd)
        base["DISPLAY"] = ":" + number.decode().strip()
        # The session bus and the accessibility bus on it.
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=base,
                          stdout=subprocess.PIPE)
        base["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.env = base
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for(lambda: subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                         "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                                        env=self.env, capture_output=True).returncode == 0, "the accessibility bus")
        self._spawn(["openbox", "--sm-disable"])
        # The station and the directory.
        mp3 = self.root / "tone.mp3"
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=8", "-ac", "2", "-ar", "44100", "-b:a", "128k", str(mp3)],
                       check=True)
        self.station = Station(mp3.read_bytes())
        if self.directory_stations is not None:
            import json
            config = self.root / "directory.json"
            # "{station}" in a directory entry is the tone station's address.
            stations = json.dumps({"stations": self.directory_stations})
            config.write_text(stations.replace("{station}", self.station.url))
            port_file = self.root / "directory.port"
            self._spawn([sys.executable, str(FAKE_DIRECTORY), str(config), str(port_file),
                         str(self.root / "directory.log")])
            port = wait_for(lambda: port_file.exists() and port_file.read_text().strip(), "the directory")
            self.env["ORVANTA_DIRECTORY_URL"] = f"http://127.0.0.1:{port}"
        # The program, portable: its settings beside it.
        exe = self.root / "app" / "Orvanta"
        shutil.copy2(self.program, exe)
        ini = self.ini.replace("{station}", self.station.url)
        (self.root / "app" / "Orvanta.ini").write_bytes(ini.replace("\n", "\r\n").encode("utf-8"))
        self.env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", SDL_AUDIODRIVER="dummy")
        self.app = self._spawn([str(exe)], cwd=str(self.root / "app"))
        return self

    def settings_text(self):
        return (self.root / "app" / "Orvanta.ini").read_bytes().decode("utf-8", "replace")

    # ---- X ----
    def x(self, *args, check=True):
        run = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and run.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)}: {run.stderr}")
        return run.stdout.strip()

    def windows(self, name):
        """The program's visible windows whose title is exactly `name`."""
        found = self.x("search", "--onlyvisible", "--pid", str(self.app.pid), "--name", ".", check=False)
        return [w for w in found.split() if self.x("getwindowname", w, check=False) == name]

    def window(self, name, timeout=30):
        return wait_for(lambda: (self.windows(name) or [None])[0], f"the window {name!r}", timeout=timeout)

    def keys(self, *keys):
        for key in keys:
            self.x("key", "--clearmodifiers", key)
            time.sleep(0.25)

    def type(self, text):
        self.x("type", "--delay", "30", text)

    def screenshot(self, window_id, path):
        path = pathlib.Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["import", "-window", window_id, str(path)], env=self.env, check=True,
                       capture_output=True)

    # ---- end ----
    def stop(self):
        if self.station is not None:
            self.station.close()
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
        if os.environ.get("ORVANTA_KEEP_TEST_FILES") is None:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()
