#!/usr/bin/env bash
# Builds a fuzz target and runs it on a copy of its seed corpus.
# Usage: tools/fuzz/run.sh [seconds] [target]   (default 60 s, target read_parameters; the other
# target is resume, the checks --resume makes of a resume record and its result file). Exits
# non-zero on any finding; the crashing input and the grown corpus are then kept in the working
# directory it prints.
set -euo pipefail

seconds="${1:-60}"
target="${2:-read_parameters}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
case "$target" in
  read_parameters)
    sources=("$root/src/app/ReadParameters.cpp" "$root/src/code/DvbS2Codes.cpp"
      "$root/src/code/DvbS2Tables.cpp")
    corpus="$here/corpus"
    max_len=4096
    ;;
  resume)
    sources=("$root/src/run/CheckResume.cpp" "$root/src/run/TResumeRecord.cpp"
      "$root/src/run/TSweep.cpp" "$root/src/report/TSha256.cpp" "$root/src/report/ReportFormat.cpp"
      "$root/src/report/TReportWriter.cpp" "$root/src/report/TClock.cpp"
      "$root/src/report/TResultFile.cpp" "$root/src/code/DvbS2Codes.cpp"
      "$root/src/code/DvbS2Tables.cpp")
    corpus="$here/resume_corpus"
    max_len=16384
    ;;
  *)
    echo "usage: $0 [seconds] [read_parameters|resume]" >&2
    exit 2
    ;;
esac
work="$(mktemp -d "${TMPDIR:-/tmp}/fuzz_$target.XXXXXX")"

clang++ -std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -I "$root/src" -DLDPCSIM_VERSION='"fuzz"' \
  "$here/fuzz_$target.cpp" "${sources[@]}" -o "$work/fuzz_$target"
cp -R "$corpus" "$work/corpus"

status=0
(cd "$work" && "./fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -artifact_prefix="$work/" corpus) || status=$?

if [[ $status -ne 0 ]]; then
  echo "fuzz_$target: finding (exit $status); inputs kept in $work" >&2
  exit "$status"
fi
rm -rf "$work"
echo "fuzz_$target: no finding in ${seconds} s"
