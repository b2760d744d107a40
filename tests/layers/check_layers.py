#!/usr/bin/env python3
"""Each layer's files compile with the include paths of that layer's real
build command (from compile_commands.json): a header of a lower layer is
found, a header of a higher one is not, so a wrong-way include fails."""
import json
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

# (layer, a source file of that layer, header it must see, header it must not)
CASES = [
    ("shell", "shell/AppDelegate.cpp", "editor/CaptureWindow.h", None),
    ("editor", "editor/EditorValues.cpp", "canvas/EditorConstants.h", "shell/AppDelegate.h"),
    ("canvas", "canvas/Records.cpp", "platform/Geometry.h", "editor/CaptureWindow.h"),
    ("platform", "platform/Painting.cpp", "platform/Geometry.h", "canvas/CaptureView.h"),
]


def command_of(entries, source):
    for e in entries:
        if e["file"].endswith("ScreenCapture/" + source):
            return e
    return None


def compiles(entry, probe):
    args = shlex.split(entry["command"])
    kept = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        kept.append(a)
    run = subprocess.run(kept + ["-fsyntax-only", str(probe)], cwd=entry["directory"],
                         capture_output=True, text=True, timeout=120)
    return run.returncode == 0, run.stderr


def relative_includes(tree):
    """Includes that climb out of their folder would pass the include paths by."""
    found = []
    for f in sorted(tree.rglob("*")):
        if f.suffix in (".h", ".cpp"):
            for n, line in enumerate(f.read_text(errors="replace").splitlines(), 1):
                if line.lstrip().startswith("#include") and '"../' in line:
                    found.append(f"{f.relative_to(tree)}:{n}: {line.strip()}")
    return found


def main():
    entries = json.load(open(sys.argv[1]))
    failures = 0
    for line in relative_includes(Path(sys.argv[2])):
        print("include by a relative path:", line)
        failures += 1
    with tempfile.TemporaryDirectory() as tmp:
        for layer, source, seen, unseen in CASES:
            entry = command_of(entries, source)
            if entry is None:
                print(f"{layer}: no compile command for {source}")
                failures += 1
                continue
            # The probe sits in a folder of the layer's name, outside the tree,
            # so only the include paths can find a header.
            folder = Path(tmp) / layer
            folder.mkdir()
            for header, wanted in ((seen, True), (unseen, False)):
                if header is None:
                    continue
                probe = folder / ("probe_" + header.replace("/", "_").replace(".h", ".cpp"))
                probe.write_text(f'#include "{header}"\n')
                ok, err = compiles(entry, probe)
                if ok != wanted:
                    failures += 1
                    print(f"{layer} including {header}: {'compiled' if ok else 'failed'}, expected "
                          f"{'to compile' if wanted else 'to fail'}\n{err[:600]}")
                elif not wanted and "No such file" not in err:
                    failures += 1
                    print(f"{layer} including {header} failed for another reason:\n{err[:600]}")
                else:
                    print(f"ok: {layer} {'sees' if wanted else 'cannot see'} {header}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
