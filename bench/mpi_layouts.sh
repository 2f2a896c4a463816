#!/usr/bin/env bash
# Information throughput of ldpcsim against ldpcsim-mpi in two layouts on this machine, measured
# in one run, interleaved: ldpcsim (one worker per core), one rank with a worker per core, and
# one rank per core with one worker each. Each layout runs a one-point param.dat per Eb/N0 with
# a fixed seed; the figure is the final report's decoding speed, median of the repetitions.
# Exits with status 1 if a layout's counts differ from ldpcsim's.
#
# Usage: bench/mpi_layouts.sh [BUILD_DIR] [REPETITIONS] [BLOCKS] [EBN0 ...]
#        (defaults: build 5 16 1.0 3.0)
set -euo pipefail
build="$(realpath "${1:-build}")"
repetitions="${2:-5}"
blocks="${3:-16}"
shift 3 2> /dev/null || shift $#
ebn0s=("$@")
((${#ebn0s[@]})) || ebn0s=(1.0 3.0)
cores="$(nproc)"
work="$(mktemp -d "${TMPDIR:-/tmp}/ldpcsim-layouts.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mpirun=(mpirun --allow-run-as-root --oversubscribe)
declare -A command=(
  [ldpcsim]="$build/ldpcsim"
  [mpi-1-rank]="${mpirun[*]} --bind-to none -n 1 $build/ldpcsim-mpi"
  [mpi-rank-per-core]="${mpirun[*]} --bind-to core -n $cores $build/ldpcsim-mpi"
)
layouts=(ldpcsim mpi-1-rank mpi-rank-per-core)

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

status=0
for ebn0 in "${ebn0s[@]}"; do
  printf 'EbN0_low=%s\nEbN0_high=%s\nEbN0_step=1\nvolume=%d\nmaxBlockErr=%d\nkst=0\nshowStep=0\niter=50\n' \
    "$ebn0" "$ebn0" $((blocks * 32400)) $((blocks + 1)) > "$work/param.dat"
  declare -A speeds=()
  for ((r = 0; r < repetitions; ++r)); do
    for layout in "${layouts[@]}"; do
      (cd "$work" && ${command[$layout]} < /dev/null > /dev/null 2>&1)
      speeds[$layout]+="$(sed -n 's/^  Decoding speed: *\([0-9.]*\) kbps$/\1/p' "$work/result.txt") "
      grep -v 'time\|speed\|Start' "$work/result.txt" > "$work/$layout.counts"
    done
  done
  echo "Eb/N0 $ebn0 dB, $blocks blocks, $cores cores, median of $repetitions:"
  reference=""
  for layout in "${layouts[@]}"; do
    speed="$(tr ' ' '\n' <<< "${speeds[$layout]}" | grep . | median)"
    [[ -z $reference ]] && reference="$speed"
    printf '  %-20s %8.1f kbit/s  %.2f of ldpcsim\n' "$layout" "$speed" "$(awk "BEGIN {print $speed / $reference}")"
    cmp -s "$work/ldpcsim.counts" "$work/$layout.counts" || { echo "  $layout: counts differ"; status=1; }
  done
  unset speeds
done
exit $status
