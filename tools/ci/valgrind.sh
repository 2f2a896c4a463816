#!/usr/bin/env bash
# Runs the executable under valgrind memcheck on tiny runs and fails on any invalid access, any
# use of an undefined value and any definite or indirect leak.
# Usage: tools/ci/valgrind.sh [BINARY]   (default build/ldpcsim)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
binary="$(realpath "${1:-$root/build/ldpcsim}")"
work="$(mktemp -d "${TMPDIR:-/tmp}/ldpcsim-valgrind.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# One point of one block, two iterations, a progress report after the block.
tiny=$'EbN0_low=0.6\nEbN0_high=0.6\nEbN0_step=0.1\nvolume=32400\nmaxBlockErr=20\nkst=0\nshowStep=1\niter=2\n'

failed=0
# check NAME PARAM RESULT_IS_DIRECTORY TEXT FILE STATUS: FILE must hold TEXT, or be empty when
# TEXT is, and the program must end with STATUS.
check() {
  local name=$1 dir="$work/$1"
  mkdir "$dir"
  [[ -n $2 ]] && printf '%s' "$2" > "$dir/param.dat"
  [[ $3 == yes ]] && mkdir "$dir/result.txt"
  local status=0
  (cd "$dir" && valgrind -q --tool=memcheck --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
    --log-file=valgrind.log "$binary" < /dev/null > stdout.txt 2> stderr.txt) || status=$?
  local expected=yes
  if [[ -z $4 ]]; then
    [[ -s $dir/$5 ]] && expected=no
  else
    grep -qF -- "$4" "$dir/$5" || expected=no
  fi
  if [[ $status -ne $6 || -s $dir/valgrind.log || $expected == no ]]; then
    echo "valgrind: $name: FAILED (exit $status, output as expected: $expected)"
    cat "$dir/valgrind.log" "$dir/stderr.txt"
    failed=1
  else
    echo "valgrind: $name: clean"
  fi
}

check one-block "$tiny" no "  --Blocks = 1 Bits = 32400" result.txt 0
check no-result-file "$tiny" yes "  Blocks = 1 Bits = 32400" stdout.txt 1
check no-param-file "" no "" stdout.txt 0
exit $failed
