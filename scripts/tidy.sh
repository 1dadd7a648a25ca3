#!/usr/bin/env bash
# clang-tidy, with the committed .clang-tidy, on the C++ sources a change touches: by default the
# files that differ from main (committed or not); or the files given. Run it before committing.
# Uses the asan build's compile_commands.json (configured here if missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/asan
[[ -f "$build/compile_commands.json" ]] || cmake --preset asan >/dev/null
if (($#)); then
  files=("$@")
else
  base=$(git merge-base HEAD main 2>/dev/null || echo HEAD)
  mapfile -t files < <({ git diff --name-only "$base"; git diff --name-only; git ls-files --others --exclude-standard; } |
    sort -u | grep -E '\.cpp$' || true)
fi
existing=()
for f in "${files[@]}"; do [[ -f "$f" ]] && existing+=("$f"); done
if ((${#existing[@]} == 0)); then
  echo "tidy: no changed C++ sources"
  exit 0
fi
echo "tidy: ${#existing[@]} file(s)"
clang-tidy -p "$build" --quiet "${existing[@]}"
