#!/usr/bin/env python3
"""The layering rule of docs/architecture.md, checked on the sources.

  check_layers.py SRC_DIR    scans every #include "..." under SRC_DIR; exits 1 naming each
                             file and include that goes up a layer, and each folder with
                             more than MAX_CPP .cpp files at its top level
  check_layers.py --self-test  runs the check on small made-up trees, one per rule
"""
import os
import re
import sys
import tempfile

# Bottom to top. A folder may include its own files and the folders listed for it, no more.
CORE = ("settings", "metadata", "spectrum", "directory")
LAYERS = [
    ("platform", "OS services, the floor", ()),
    ("engine", "the audio engine, over the platform only", ("platform",)),
    *[(name, "toolkit-free core", ("platform", "engine") + CORE) for name in CORE],
    ("playback", "toolkit-free playback rules", ("platform", "engine") + CORE),
    ("recording", "the recorder, over playback and the core", ("platform", "engine", "playback") + CORE),
    ("history", "the title history (SQLite), over the core", ("platform", "engine") + CORE),
    ("directory/client", "the directory's Qt Network client, never the ui",
     ("platform", "engine", "directory") + CORE),
    ("ui", "the Qt layer, never the app",
     ("platform", "engine", "playback", "recording", "history", "directory/client") + CORE),
    ("app", "the program, the top",
     ("platform", "engine", "playback", "recording", "history", "directory/client", "ui") + CORE),
]
ALLOWED = {name: set(uses) | {name} for name, _, uses in LAYERS}
WHAT = {name: what for name, what, _ in LAYERS}
MAX_CPP = 15
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer of a path relative to src/ ('ui/dbus/x.h' -> 'ui'), or None."""
    parts = path.replace(os.sep, "/").split("/")
    if len(parts) > 2 and parts[0] == "directory" and parts[1] == "client":
        return "directory/client"
    return parts[0] if len(parts) > 1 and parts[0] in ALLOWED else None


def check(src):
    problems = []
    for folder, _, files in sorted(os.walk(src)):
        rel_folder = os.path.relpath(folder, src)
        cpp = [f for f in files if f.endswith(".cpp")]
        if len(cpp) > MAX_CPP:
            problems.append(f"src/{rel_folder}: {len(cpp)} .cpp files at its top level, at most {MAX_CPP} "
                            "(rule: one room per feature; give it sub-folders)")
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".mm")):
                continue
            rel = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                if "/" in rel:
                    problems.append(f"src/{rel}: src/{rel.split('/')[0]} is in no layer "
                                    "(rule: every folder of src/ has its place in docs/architecture.md "
                                    "and in tests/architecture/check_layers.py)")
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    beside = os.path.normpath(os.path.join(folder, target))
                    if os.path.exists(beside):
                        target = os.path.relpath(beside, src).replace(os.sep, "/")
                    used = layer_of(target)
                    if used is None or used in ALLOWED[own]:
                        continue  # generated (orvanta/build_config.h) or allowed
                    problems.append(
                        f'src/{rel}:{number}: #include "{match.group(1)}" goes up a layer '
                        f"(rule: {own} ({WHAT[own]}) may include only "
                        f"{', '.join(sorted(ALLOWED[own]))}; not {used})")
    return problems


def self_test():
    cases = [
        # (files to make: path -> text, the text a problem must contain, or None for none)
        ({"engine/a.cpp": '#include "platform/x.h"\n#include "engine/b.h"\n'}, None),
        ({"engine/a.cpp": '#include "settings/settings_file.h"\n'},
         'src/engine/a.cpp:1: #include "settings/settings_file.h" goes up a layer (rule: engine'),
        ({"settings/a.cpp": '// x\n#include "ui/main_window/main_window.h"\n'},
         'src/settings/a.cpp:2: #include "ui/main_window/main_window.h" goes up a layer'),
        ({"directory/client/a.cpp": '#include "ui/look/icons.h"\n'}, "rule: directory/client"),
        ({"directory/a.cpp": '#include "directory/client/directory_client.h"\n'}, "not directory/client"),
        ({"ui/dbus/a.cpp": '#include "app/main.h"\n'}, "rule: ui (the Qt layer, never the app)"),
        ({"recording/a.cpp": '#include "ui/look/icons.h"\n'}, "rule: recording"),
        ({"playback/a.cpp": '#include "recording/stream_recorder.h"\n'}, "rule: playback"),
        ({"ui/look/a.cpp": '#include "../dbus/b.h"\n', "ui/dbus/b.h": ""}, None),
        ({"app/main.cpp": '#include "ui/x.h"\n#include "orvanta/build_config.h"\n'}, None),
        ({"gadgets/a.cpp": ""}, "src/gadgets is in no layer"),
        ({f"ui/f{i}.cpp": "" for i in range(MAX_CPP + 1)}, "src/ui: 16 .cpp files at its top level"),
        ({f"ui/f{i}.cpp": "" for i in range(MAX_CPP)}, None),
    ]
    failures = 0
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as src:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as out:
                    out.write(text)
            problems = check(src)
        ok = (not problems) if expected is None else any(expected in p for p in problems)
        if not ok:
            failures += 1
            print(f"self-test: {sorted(files)} expected {expected!r}, got {problems}")
    print(f"self-test: {len(cases) - failures} of {len(cases)} cases as expected")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    print(f"{len(problems)} layering problem(s) in {argv[1]}" if problems else "layers hold")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
