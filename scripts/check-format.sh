#!/usr/bin/env bash
# Fails, naming the files, when clang-format (with the committed .clang-format) would change any
# tracked C++ file. Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: clang-format not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
bad=()
while IFS= read -r -d '' file; do
  clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(git ls-files -z '*.cpp' '*.h')
if ((${#bad[@]})); then
  printf 'format: %s differs from clang-format\n' "${bad[@]}" >&2
  echo "format: ${#bad[@]} file(s) to format: clang-format -i <file>" >&2
  exit 1
fi
echo "format: every C++ file matches .clang-format"
