#!/usr/bin/env bash
# A point past 2^31 information bits: volume=2200000000 (67,902 blocks) at 3.0 dB with one
# iteration, run four ways whose counts must agree: two workers; one worker (the process pinned
# to one core); cut at about block 40,000 by SIGINT and resumed; ldpcsim-mpi on two ranks.
# Prints each run's final counts line and time, and exits 1 if any counts or rates line of the
# result files (progress reports included) differs.
#
# Usage: bench/huge_volume.sh [build-dir]   (default build; ldpcsim-mpi is skipped, loudly, when
# the build has none)
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/huge_volume.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cat >"$work/param.dat" <<'EOF'
EbN0_low=3.0
EbN0_high=3.0
EbN0_step=1.0
volume=2200000000
maxBlockErr=1000000
kst=5
showStep=10000
iter=1
EOF

final_counts() { grep -E '^  Blocks = ' "$1/result.txt"; }
# Every counts and rates line of the file, progress reports included.
all_counts() { grep -E 'Blocks = |BER = ' "$1/result.txt"; }

# run NAME COMMAND...: runs COMMAND in a fresh directory holding param.dat.
run() {
  local name=$1
  shift
  mkdir "$work/$name"
  cp "$work/param.dat" "$work/$name/"
  local start=$SECONDS
  (cd "$work/$name" && "$@" </dev/null >console.txt 2>&1)
  printf '%-14s %5d s  %s\n' "$name" $((SECONDS - start)) "$(final_counts "$work/$name")"
}

run two-workers "$build/ldpcsim"
run one-worker taskset -c 0 "$build/ldpcsim"

mkdir "$work/resumed"
cp "$work/param.dat" "$work/resumed/"
start=$SECONDS
(cd "$work/resumed" && exec "$build/ldpcsim" </dev/null >console.txt 2>&1) &
pid=$!
until grep -q -- '--Blocks = 40000 ' "$work/resumed/result.txt" 2>/dev/null; do sleep 0.2; done
kill -INT "$pid"
wait "$pid" || true
cut_at=$(grep -c -- '--Blocks = ' "$work/resumed/result.txt")
(cd "$work/resumed" && "$build/ldpcsim" --resume </dev/null >>console.txt 2>&1)
printf '%-14s %5d s  %s (cut after %d progress reports)\n' resumed $((SECONDS - start)) \
  "$(final_counts "$work/resumed")" "$cut_at"

if [[ -x "$build/ldpcsim-mpi" ]]; then
  run mpi-2-ranks mpirun --allow-run-as-root --oversubscribe -np 2 "$build/ldpcsim-mpi"
else
  echo "mpi-2-ranks: SKIPPED, $build has no ldpcsim-mpi" >&2
fi

reference=$(final_counts "$work/two-workers")
[[ "$reference" == "  Blocks = 67902 Bits = 2200024800 "* ]] || {
  echo "unexpected final counts: $reference" >&2
  exit 1
}
status=0
for dir in "$work"/*/; do
  if [[ "$(all_counts "$dir")" != "$(all_counts "$work/two-workers")" ]]; then
    echo "$(basename "$dir"): counts differ" >&2
    status=1
  fi
done
((status == 0)) && echo "all runs: identical counts"
exit $status
