#!/usr/bin/env bash
# Builds the program (release) and starts it with emulated devices. Without a display it runs under Xvfb, saves a
# screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
program="$PWD/build/release/bin/halvex-device"
# Emulated devices unless told otherwise (HALVEX_SIMULATE= runs with the real ones only).
export HALVEX_SIMULATE="${HALVEX_SIMULATE-keyboard,mouse,mousepad}"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

shot="${HALVEX_SCREENSHOT:-$PWD/build/release/screenshot.png}"
export HALVEX_SCREENSHOT="$shot"
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@" >/dev/null
echo "no display: ran under Xvfb; screenshot saved to $shot"
