#!/usr/bin/env python3
"""The translations are complete and every text a user sees goes through them.

  check_translations.py LUPDATE SRC_DIR TS_FILE...
  check_translations.py --self-test LUPDATE SRC_DIR TS_FILE...   (the check notices an unwrapped caption)

1. lupdate, run afresh over src/ui and src/app into copies of the .ts files, finds no new,
   unfinished or obsolete message: the committed translations cover today's texts.
2. The source texts lupdate found are exactly the texts inside tr(), translate(),
   QT_TR_NOOP and QT_TRANSLATE_NOOP in the sources: a wrapper lupdate cannot see (a class
   without Q_OBJECT, an unknown context) shows up here.
3. No literal that reads as words for a person is left outside a wrapper, except the
   non-interface strings listed in NOT_SHOWN below.
4. Every piece of the messages that the toolkit-free core, the recorder, the directory client
   and the settings file compose in English (MESSAGE_SOURCES) is part of a message in the
   table src/ui/language translates them by; the About box's default credit lines (in
   CMakeLists.txt) are wrapped too.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Literals that look like words but never reach the screen, each with where it goes.
NOT_SHOWN = {
    "start-up aborted",                       # std::exception::what of a control-flow exception
    "The settings file is not available",     # thrown and caught inside TfrmMain's guards
    "cannot paint the volume slider",         # thrown and caught by the paint handler
    "volume slider without range",            # thrown and caught by the volume handler
    "DejaVu Sans", "Sans Serif",              # font families
    "Space",                                  # a key binding reported to the screen reader
    "Orvanta [",                              # the product's name in the About line
    "Notify", "Metadata", "Volume", "D-Bus Interface",  # D-Bus method, property and class-info names
    "Inhibit", "Close", "State",              # logind, portal and NetworkManager calls and properties
    "Only http and https addresses of up to 2,047 characters are played",  # a D-Bus error for the caller
    "Started", "Title", "Station", "Address", "Played (s)",  # the CSV file's header row
}

# Where the core's messages are composed; each literal there that reads as words must be part
# of a message in the context "orvanta::CoreTexts".
MESSAGE_SOURCES = (
    "engine/lib/curl/curl_errors.cpp", "engine/input/hls_source.cpp", "engine/input/http_source.cpp",
    "engine/stream_engine.cpp", "engine/stream.cpp", "engine/encoder/ogg_opus_writer.cpp",
    "recording/stream_recorder.cpp", "playback/error_names.cpp", "directory/client/directory_client.h",
    "settings/settings_file.cpp",
)
NOT_A_MESSAGE = {
    "Icy-MetaData: 1", "ICY 200 OK",                        # request header, status-line alias
    "a code without a name of its own reads as the first",  # a static_assert
}
CORE_CONTEXT = "orvanta::CoreTexts"
CORE_WRAPPER = re.compile(
    r'\bQT_TRANSLATE_(?:N_)?NOOP\s*\(\s*"orvanta::CoreTexts"\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')

WRAPPER = re.compile(
    r'\b(?:tr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP|QT_TR_N_NOOP|QT_TRANSLATE_N_NOOP)\s*\(\s*(?:"(?:[^"\\]|\\.)*"\s*,\s*)?'
    r'((?:"(?:[^"\\]|\\.)*"\s*)+)')
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
# Words for a person: two letters in a row and a space or sentence punctuation, or a capital
# word (a caption such as "Play").
WORDS = re.compile(r'[A-Za-z]{2}')


def unescape(text):
    simple = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "'": "'", "\\": "\\"}
    return re.sub(r"\\(u[0-9a-fA-F]{4}|.)",
                  lambda m: chr(int(m.group(1)[1:], 16)) if len(m.group(1)) == 5 else simple.get(m.group(1), m.group(1)),
                  text)


def joined(literals):
    return "".join(unescape(m.group(1)) for m in STRING.finditer(literals))


def strip_comments(code):
    # Keeps string literals, drops // and /* */ comments.
    out, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if c == '"':
            j = i + 1
            while j < n and code[j] != '"':
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        elif c == "'" :
            j = i + 1
            while j < n and code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        elif code.startswith("//", i):
            while i < n and code[i] != "\n":
                i += 1
        elif code.startswith("/*", i):
            i = code.find("*/", i) + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def is_words(text):
    if not WORDS.search(text):
        return False
    if re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", text):  # an identifier: object name, key, format
        return text[:1].isupper() and text[1:].islower() and text not in ("Fusion", "Calibri", "Carlito", "Tahoma",
                                                                           "Orvanta", "Playing", "Paused", "Stopped",
                                                                           "History", "Music", "PNG")
    if any(ch in text for ch in "{}/;=") or text.startswith(("qt_", "org.", "xesam", "mpris", "icy-")):
        return False  # style sheets, paths, addresses, D-Bus names, header names
    if re.fullmatch(r"[yMdHhmsz\-: .]+", text):
        return False  # date formats
    return " " in text.strip() or text.rstrip().endswith(("!", "?", ":", "...", "\u2026"))


def sources(src):
    for folder in ("ui", "app"):
        for path in sorted((src / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                yield path


def self_test(lupdate, src, ts_files):
    """The check must fail on a copy of the sources where one caption lost its tr() and the
    core says one reason in words the table does not hold."""
    mutations = [
        ("ui/main_window/main_window.cpp", 'tr("Visit our homepage!")', 'QStringLiteral("Visit our homepage!")',
         "Visit our homepage!"),
        ("engine/stream_engine.cpp", '"Playlists nest too deeply."', '"Playlists nest far too deeply."',
         "Playlists nest far too deeply."),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        copy = pathlib.Path(tmp) / "src"
        shutil.copytree(src, copy)
        shutil.copy(src.parent / "CMakeLists.txt", copy.parent)
        for path, old, new, _ in mutations:
            target = copy / path
            code = target.read_text(encoding="utf-8")
            if old not in code:
                print(f"self-test: {old} not found in {path}")
                return 1
            target.write_text(code.replace(old, new, 1), encoding="utf-8")
        failures = check(lupdate, copy, ts_files)
    for *_, text in mutations:
        if not any(text in f for f in failures):
            print(f"self-test: {text!r} went unnoticed")
            return 1
    print("self-test: the unwrapped caption and the unknown reason were found")
    return 0


def main():
    if sys.argv[1] == "--self-test":
        return self_test(sys.argv[2], pathlib.Path(sys.argv[3]), [pathlib.Path(p) for p in sys.argv[4:]])
    lupdate, src, ts_files = sys.argv[1], pathlib.Path(sys.argv[2]), [pathlib.Path(p) for p in sys.argv[3:]]
    failures = check(lupdate, src, ts_files)
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(ts_files)} translations complete; every text is wrapped")
    return 0


def check_core_messages(src):
    """Every worded piece of the core's messages is part of a message the UI translates."""
    table = set()
    for path in sources(src):
        for m in CORE_WRAPPER.finditer(strip_comments(path.read_text(encoding="utf-8"))):
            table.add(joined(m.group(1)))
    missing = []
    for name in MESSAGE_SOURCES:
        code = strip_comments((src / name).read_text(encoding="utf-8"))
        for line_no, line in enumerate(code.splitlines(), 1):
            if line.lstrip().startswith("#include"):
                continue
            for m in STRING.finditer(line):
                raw = unescape(m.group(1))
                piece = raw.strip()
                # Words: a letter pair and a space or a full stop ("Cancelled."); not a name,
                # a header, a file type.
                worded = re.search(r"[A-Za-z]{2}", piece) and (" " in raw or piece.endswith("."))
                if piece in NOT_A_MESSAGE or not worded:
                    continue
                if not any(piece in message for message in table):
                    missing.append(f"{name}:{line_no}: {piece!r}")
    failures = []
    if missing:
        failures.append(f"messages without an entry in the {CORE_CONTEXT} table of src/ui/language:\n  " +
                        "\n  ".join(missing))
    # The About box's credit lines: the build's defaults are translated.
    cmake = (src.parent / "CMakeLists.txt").read_text(encoding="utf-8")
    about = set()
    for path in sources(src):
        about.update(joined(m.group(1)) for m in re.finditer(
            r'\bQT_TRANSLATE_NOOP\s*\(\s*"orvanta::AboutBox"\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)',
            strip_comments(path.read_text(encoding="utf-8"))))
    for var in ("ORVANTA_ICON_CREDIT", "ORVANTA_ATTRIBUTION"):
        default = re.search(r'set\(' + var + r'\s+"([^"]*)"', cmake)
        if default is None or default.group(1) not in about:
            failures.append(f"the About box's default {var} is not wrapped for translation")
    return failures


def check(lupdate, src, ts_files):
    failures = check_core_messages(src)

    wrapped, unwrapped = set(), []
    codes = {path: strip_comments(path.read_text(encoding="utf-8")) for path in sources(src)}
    for code in codes.values():
        wrapped.update(joined(m.group(1)) for m in WRAPPER.finditer(code))
    for path, code in codes.items():
        spans = [m.span() for m in WRAPPER.finditer(code)]
        for line_no, line in enumerate(code.splitlines(), 1):
            if line.lstrip().startswith("#include"):
                continue
            offset = sum(len(l) + 1 for l in code.splitlines()[:line_no - 1])
            for m in STRING.finditer(line):
                pos = offset + m.start()
                if any(a <= pos < b for a, b in spans):
                    continue
                text = unescape(m.group(1))
                # A text in `wrapped` is looked up by its English source where it is shown (the
                # core's texts, refusal reasons).
                if text in NOT_SHOWN or text in wrapped or not is_words(text):
                    continue
                if re.search("[\u0400-\u04ff]", text):
                    continue  # the About box's version history, written in Russian by the author

                if re.search(r"(setObjectName|Read\w+|Write\w+|findChild\w*|qEnvironmentVariable\w*|Named|"
                             r"keyOnList|shortcut|add)\s*\((\s*\"[^\"]*\"\s*,)*[^\"]*$", line[:m.start()]):
                    continue  # an object name, a settings key, an environment variable
                unwrapped.append(f"{path.relative_to(src.parent)}:{line_no}: {text!r}")
    if unwrapped:
        failures.append("texts not wrapped for translation:\n  " + "\n  ".join(unwrapped))

    with tempfile.TemporaryDirectory() as tmp:
        copies = []
        for ts in ts_files:
            copy = pathlib.Path(tmp) / ts.name
            shutil.copy(ts, copy)
            copies.append(copy)
        files = [str(p) for p in sources(src)]
        run = subprocess.run([lupdate, "-locations", "none", "-I", str(src), *files, "-ts", *map(str, copies)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            failures.append("lupdate failed:\n" + run.stdout + run.stderr)
        for found in re.findall(r"Found (\d+) source text\(s\) \((\d+) new and (\d+) already existing\)", run.stdout):
            if found[1] != "0":
                failures.append(f"lupdate found {found[1]} new source texts: update translations/*.ts")
        for copy in copies:
            root = ET.parse(copy).getroot()
            found_texts = set()
            for message in root.iter("message"):
                source = message.findtext("source")
                found_texts.add(source)
                translation = message.find("translation")
                kind = translation.get("type") if translation is not None else "unfinished"
                if kind in ("unfinished", "obsolete", "vanished"):
                    failures.append(f"{copy.name}: {kind} message {source!r}")
                forms = translation.findall("numerusform") if translation is not None else []
                if message.get("numerus") == "yes" and (not forms or any(not (f.text or "").strip() for f in forms)):
                    failures.append(f"{copy.name}: a plural form of {source!r} is empty")
                elif message.get("numerus") != "yes" and not (translation.text or "").strip():
                    failures.append(f"{copy.name}: empty translation of {source!r}")
            if found_texts != wrapped:
                failures.append(f"{copy.name}: lupdate's texts differ from the wrapped ones; lupdate only: "
                                f"{sorted(found_texts - wrapped)}, sources only: {sorted(wrapped - found_texts)}")

    return failures


if __name__ == "__main__":
    sys.exit(main())
