#!/usr/bin/env bash
# Builds (release) and runs every benchmark, then prints one summary table of medians.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
out="$PWD/build/bench/results"
mkdir -p "$out"
shopt -s nullglob
for bench in build/bench/bin/bench_*; do
  # A minute per run: three runs of the whole-program CPU measurement are enough for a median.
  reps=9
  [[ "$(basename "$bench")" == bench_idle ]] && reps=3
  "$bench" --benchmark_repetitions=$reps --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$(basename "$bench").json" --benchmark_out_format=json >/dev/null 2>"$out/$(basename "$bench").log"
done
python3 - "$out" <<'PY'
import json, pathlib, sys
rows = []
for f in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    for b in json.loads(f.read_text())["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rows.append((b["run_name"], b["real_time"], b["time_unit"]))
            for key, value in b.items():
                if key.endswith("_percent_of_one_core") or key.endswith("_MiB") or key.endswith("_wakeups") or key.endswith("_bound_ms") or key.endswith("_per_s"):
                    rows.append((f"{b['run_name']} {key}", value, ""))
width = max([len(r[0]) for r in rows] + [9])
print(f"{'benchmark':<{width}}  {'median':>12}  unit")
for name, value, unit in rows:
    print(f"{name:<{width}}  {value:>12.2f}  {unit}")
PY
