#!/usr/bin/env bash
# Builds the report-descriptor and stored-JSON fuzzers with clang and libFuzzer (ASan + UBSan) and
# runs each briefly, seeded with the fixtures. Bounds: HALVEX_FUZZ_RUNS inputs (default 100000) per
# fuzzer, or HALVEX_FUZZ_SECONDS (default 20) for both together, whichever comes first. Skips only
# when clang++ is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzzers skipped"
  exit 0
fi
build=build/fuzz
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null
corpus="$build/corpus"
mkdir -p "$corpus"
for f in tests/fixtures/hid/*.hex; do
  "$build/hid_hex2bin" "$f" "$corpus/$(basename "$f" .hex).bin"
done
seconds="${HALVEX_FUZZ_SECONDS:-20}"
half=$(( seconds > 1 ? seconds / 2 : 1 ))
log="$build/fuzz.log"
if ! "$build/hid_descriptor_fuzz" -runs="${HALVEX_FUZZ_RUNS:-100000}" \
     -max_total_time="$half" -max_len=4200 -timeout=10 \
     -print_final_stats=1 "$corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz: descriptor fuzzer FAILED (log: $log)"
  exit 1
fi
echo "fuzz: descriptor fuzzer passed ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs)"
json_corpus="$build/json-corpus"
mkdir -p "$json_corpus"
cp DefaultData/* "$json_corpus/"
json_log="$build/json-fuzz.log"
if ! "$build/json_fuzz" -runs="${HALVEX_FUZZ_RUNS:-100000}" \
     -max_total_time="$half" -max_len=8192 -timeout=10 \
     -print_final_stats=1 "$json_corpus" >"$json_log" 2>&1; then
  tail -n 60 "$json_log"
  echo "fuzz: stored-JSON fuzzer FAILED (log: $json_log)"
  exit 1
fi
echo "fuzz: stored-JSON fuzzer passed ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$json_log" | grep -o '[0-9]*$') inputs)"
