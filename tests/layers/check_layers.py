#!/usr/bin/env python3
"""Fails, naming file and line, when a layer includes a layer it may not see.

Each layer is a folder; an include names its layer by its prefix ("device/Connection.h").
ALLOWED below is the whole rule: a layer may include itself and the layers listed for it.
The build enforces the same through each target's include root; this check also covers
headers that no target happens to compile and says which rule an include breaks.

Usage: check_layers.py <source root>
"""
import os
import re
import sys

# Layer -> folder (relative to the source root). Longest prefix wins, so "json" (one file set
# inside profiles/) is matched before "profiles".
LAYERS = {
    "os": "src/platform/os",
    "hid": "src/platform/hid",
    "dui": "src/platform/dui",
    "hook": "src/platform/hook",
    "json": "src/profiles/StoredJson",  # StoredJson.h/.cpp: the reading path, jsoncpp only
    "profiles": "src/profiles",
    "device": "src/device",
    "devices": "src/devices",
    "windows": "src/windows",
    "panels": "src/panels",
    "app": "src/app",
    "emulator": "emulator",
}

PLATFORM = {"os", "hid", "dui", "hook"}

# Layer -> the other layers it may include.
ALLOWED = {
    # The settings store reads its files through the JSON reading path (jsoncpp only).
    "os": {"json"},
    "hid": {"os"},
    "dui": {"os"},
    "hook": {"os"},
    "json": set(),
    "profiles": PLATFORM | {"json"},
    "device": PLATFORM | {"json", "profiles"},
    "windows": PLATFORM | {"json", "profiles", "device"},
    "panels": PLATFORM | {"json", "profiles", "device", "windows"},
    "devices": PLATFORM | {"json", "profiles", "device", "windows", "panels"},
    # The program plugs the emulator in for its demo mode (simulated devices).
    "app": PLATFORM | {"json", "profiles", "device", "devices", "windows", "panels", "emulator"},
    # The emulator stands for the hardware: it shares nothing with the code under test above
    # the HID layer.
    "emulator": PLATFORM | {"json", "profiles"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def layer_of(rel_path):
    """The layer a path (relative to the source root, '/'-separated) lies in, or None."""
    best = None
    for name, folder in LAYERS.items():
        stem, _ = os.path.splitext(rel_path)
        inside = rel_path.startswith(folder + "/") or stem == folder
        if inside and (best is None or len(folder) > len(LAYERS[best])):
            best = name
    return best


def target_of(root, including_file, spelled, quoted):
    """The path (relative to root) an include names, or None when it is not one of ours."""
    candidates = []
    if quoted:  # a quoted include is looked up beside the including file first
        candidates.append(os.path.join(os.path.dirname(including_file), spelled))
    candidates.append(os.path.join(root, "src", spelled))
    candidates.append(os.path.join(root, spelled))  # "emulator/..."
    for candidate in candidates:
        if os.path.isfile(candidate):
            rel = os.path.relpath(os.path.realpath(candidate), os.path.realpath(root))
            return rel.replace(os.sep, "/")
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = os.path.abspath(sys.argv[1])
    missing = [name for name in ALLOWED if name not in LAYERS]
    assert not missing, missing

    paths = set()
    for folder in LAYERS.values():
        top = os.path.join(root, folder)
        for dirpath, _, files in os.walk(top):  # "json" names files, not a folder: no walk
            paths.update(os.path.join(dirpath, f) for f in files if f.endswith(SOURCES))

    scanned = 0
    faults = []
    for path in sorted(paths):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        source = layer_of(rel)
        scanned += 1
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                spelled = match.group(2)
                target = target_of(root, path, spelled, match.group(1) == '"')
                if target is None:
                    continue  # a system or third-party header
                dest = layer_of(target)
                if dest is None:
                    faults.append(f"{rel}:{number}: {source} includes \"{spelled}\", "
                                  "which is in no layer")
                elif dest != source and dest not in ALLOWED[source]:
                    may = ", ".join(sorted(ALLOWED[source])) or "nothing else"
                    faults.append(f"{rel}:{number}: {source} includes {dest} (\"{spelled}\"); "
                                  f"{source} may include: {may}")

    if scanned == 0:
        print(f"layers: no sources found under {root}", file=sys.stderr)
        return 1
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} include(s) against the layering in {scanned} files")
        return 1
    print(f"layers: {scanned} files, every include within the allowed layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
