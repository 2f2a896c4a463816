#!/usr/bin/env bash
# Builds the ReadParameters fuzz target and runs it on a copy of the seed corpus.
# Usage: tools/fuzz/run.sh [seconds]   (default 60). Exits non-zero on any finding; the crashing
# input and the grown corpus are then kept in the working directory it prints.
set -euo pipefail

seconds="${1:-60}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/fuzz_read_parameters.XXXXXX")"

clang++ -std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -I "$root/src" \
  "$here/fuzz_read_parameters.cpp" "$root/src/driver/ReadParameters.cpp" \
  -o "$work/fuzz_read_parameters"
cp -R "$here/corpus" "$work/corpus"

status=0
(cd "$work" && ./fuzz_read_parameters -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix="$work/" corpus) || status=$?

if [[ $status -ne 0 ]]; then
  echo "fuzz_read_parameters: finding (exit $status); inputs kept in $work" >&2
  exit "$status"
fi
rm -rf "$work"
echo "fuzz_read_parameters: no finding in ${seconds} s"
