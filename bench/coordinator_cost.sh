#!/usr/bin/env bash
# Rank 0's cost in a real run of ldpcsim-mpi: its coordinating thread's processor time per
# committed block and its wake-ups a second, and a worker rank's, on a one-point param.dat with a
# progress report every STEP blocks. The figures are read from /proc and result.txt while the job
# runs, every 0.1 s, and taken over the window from the first progress report to the last reading
# (start-up and the end of the job left out), so the coordinating thread is measured as it works,
# not in a benchmark of its own. Each rank decodes with one thread (ranks bound one to a core,
# overloaded when there are more ranks than cores).
#
# Usage: bench/coordinator_cost.sh [BUILD_DIR] [EBN0] [BLOCKS] [RANKS ...] [-- MPIRUN_OPTIONS ...]
#        (defaults: build 4.0 2000 2 4 8 16; e.g. -- --mca btl tcp,self for TCP)
# CODE="8/9 short" (with K=14400, its information bits a block) runs another code than rate 1/2:
# a fast code at high Eb/N0 gives the block rates at which rank 0's cost per block matters.
set -euo pipefail
build="$(realpath "${1:-build}")"
ebn0="${2:-4.0}"
blocks="${3:-2000}"
step=$((blocks / 20))
shift 3 2> /dev/null || shift $#
ranks_list=()
while (($#)) && [ "$1" != "--" ]; do
  ranks_list+=("$1")
  shift
done
(($#)) && shift
mpirun_options=("$@")
((${#ranks_list[@]})) || ranks_list=(2 4 8 16)
work="$(mktemp -d "${TMPDIR:-/tmp}/ldpcsim-coordinator.XXXXXX")"
job=""
trap '[ -n "$job" ] && kill "$job" 2> /dev/null; rm -rf "$work"' EXIT

# rank_pid RANK: the process of that rank of the job, once it exists.
rank_pid() {
  local pid
  for pid in $(pgrep -P "$job" -x ldpcsim-mpi); do
    if tr '\0' '\n' < "/proc/$pid/environ" 2> /dev/null | grep -qx "OMPI_COMM_WORLD_RANK=$1"; then
      echo "$pid"
      return
    fi
  done
}
# main_thread PID: "<ns on cpu> <voluntary switches>" of the process's main thread.
main_thread() {
  local ns switches
  ns=$(cut -d' ' -f1 "/proc/$1/task/$1/schedstat") || return 1
  switches=$(sed -n 's/^voluntary_ctxt_switches:\s*//p' "/proc/$1/task/$1/status") || return 1
  echo "$ns $switches"
}

# latest_blocks: the blocks of the last report in result.txt (0 before the first).
latest_blocks() {
  sed -n 's/^  -*Blocks = \([0-9]*\) .*/\1/p' "$work/result.txt" 2> /dev/null | tail -1 | grep . || echo 0
}

k=${K:-32400}
printf 'EbN0_low=%s\nEbN0_high=%s\nEbN0_step=1\nvolume=%d\nmaxBlockErr=%d\nkst=0\nshowStep=%d\niter=50\n' \
  "$ebn0" "$ebn0" $((blocks * k)) $((blocks + 1)) "$step" > "$work/param.dat"
if [ -n "${CODE:-}" ]; then echo "code=$CODE" >> "$work/param.dat"; fi
printf '%-6s %-14s %-16s %-20s %-20s\n' ranks "blocks/s" "rank 0 us/block" "rank 0 wake-ups/s" \
  "worker wake-ups/s"
for ranks in "${ranks_list[@]}"; do
  rm -f "$work/result.txt"
  (cd "$work" && exec mpirun --allow-run-as-root --oversubscribe --bind-to core:overload-allowed \
    "${mpirun_options[@]}" -n "$ranks" "$build/ldpcsim-mpi" < /dev/null > /dev/null 2>&1) &
  job=$!
  rank0="" worker="" first="" last=""
  while kill -0 "$job" 2> /dev/null; do
    [ -n "$rank0" ] || rank0=$(rank_pid 0)
    [ -n "$worker" ] || worker=$(rank_pid 1)
    now=$(date +%s.%N)
    done_blocks=$(latest_blocks)
    if [ -n "$rank0" ] && [ -n "$worker" ] && ((done_blocks > 0 && done_blocks < blocks)); then
      r0=$(main_thread "$rank0" 2> /dev/null) && w1=$(main_thread "$worker" 2> /dev/null) &&
        last="$now $done_blocks $r0 $w1" && [ -z "$first" ] && first="$last"
    fi
    sleep 0.1
  done
  wait "$job"
  job=""
  if [ -z "$first" ] || [ "$first" = "$last" ]; then
    echo "$ranks ranks: the run was too short to measure; give more blocks" >&2
    exit 1
  fi
  read -r t1 b1 ns1 wk1 _ ww1 <<< "$first"
  read -r t2 b2 ns2 wk2 _ ww2 <<< "$last"
  printf '%-6s %-14.1f %-16.2f %-20.0f %-20.0f\n' "$ranks" "$(echo "($b2 - $b1) / ($t2 - $t1)" | bc -l)" \
    "$(echo "($ns2 - $ns1) / 1000 / ($b2 - $b1)" | bc -l)" \
    "$(echo "($wk2 - $wk1) / ($t2 - $t1)" | bc -l)" "$(echo "($ww2 - $ww1) / ($t2 - $t1)" | bc -l)"
done
