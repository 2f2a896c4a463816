#!/bin/bash
# Throughput of two builds of ldpcsim_throughput, interleaved in one run so that both see the same
# machine: for each repetition, each Eb/N0 and each kernel, the base build then the new one. Prints
# a Markdown table of the new build's median kbit/s with the median of the ratios new / base of
# the runs made one after the other (which cancels the machine's slow drifts), and fails if the two
# builds' counts differ anywhere.
#
# usage: bench/compare_builds.sh BASE NEW [REPETITIONS] [WORKERS] [EBN0,...] [KERNELS] [BLOCKS]
#   BASE, NEW    the two ldpcsim_throughput binaries
#   KERNELS      comma-separated kernel names of NEW, each optionally =name in BASE
#                (default: avx512_exact,avx512_sleef=avx512,avx2_exact,avx2_sleef=avx2,scalar)
set -euo pipefail

base=$1
new=$2
repetitions=${3:-5}
workers=${4:-1}
points=${5:-0.6,1.0,1.5}
kernels=${6:-avx512_exact,avx512_sleef=avx512,avx2_exact,avx2_sleef=avx2,scalar}
blocks=${7:-8}

results=$(mktemp)
trap 'rm -f "$results"' EXIT

run() {  # build-label binary kernel point
  "$2" --repeat 1 --no-plain --ebn0 "$4" --blocks "$blocks" --workers "$workers" --kernels "$3" |
    awk -v build="$1" -v point="$4" '
      /kbit\/s/ { speed = $(NF - 1) }
      /^  counts:/ { sub(/^  counts: /, ""); gsub(/ /, "_"); counts = $0 }
      END { print build, point, speed, counts }'
}

for ((r = 0; r < repetitions; ++r)); do
  for point in ${points//,/ }; do
    for pair in ${kernels//,/ }; do
      name=${pair%%=*}
      baseName=${pair#*=}
      echo "$name $(run base "$base" "$baseName" "$point")" >>"$results"
      echo "$name $(run new "$new" "$name" "$point")" >>"$results"
    done
  done
done

python3 - "$results" "$points" "$kernels" "$workers" <<'EOF'
import statistics
import sys

path, points, kernels, workers = sys.argv[1:]
# Lines come in pairs, base then new, for one repetition, point and kernel.
speeds, ratios, counts = {}, {}, {}
lines = [line.split() for line in open(path)]
for base, new in zip(lines[0::2], lines[1::2]):
    kernel, point = base[0], float(base[2])
    speeds.setdefault((kernel, "base", point), []).append(float(base[3]))
    speeds.setdefault((kernel, "new", point), []).append(float(new[3]))
    ratios.setdefault((kernel, point), []).append(float(new[3]) / float(base[3]))
    counts.setdefault((kernel, point), set()).update({base[4], new[4]})
names = [pair.split("=")[0] for pair in kernels.split(",")]
print(f"| Eb/N0 ({workers} worker{'s' if workers != '1' else ''}) | "
      + " | ".join(names) + " |")
print("|---" * (len(names) + 1) + "|")
for point in (float(p) for p in points.split(",")):
    cells = []
    for name in names:
        new = statistics.median(speeds[(name, "new", point)])
        cells.append(f"{new:.0f} ({statistics.median(ratios[(name, point)]):.2f})")
    print(f"| {point:.1f} dB | " + " | ".join(cells) + " |")
differing = [key for key, seen in counts.items() if len(seen) != 1]
if differing:
    print("counts differ between the builds:", differing, file=sys.stderr)
    sys.exit(1)
print("counts identical in both builds")
EOF
