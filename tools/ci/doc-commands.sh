#!/usr/bin/env bash
# The documentation check: the links and tables of README.md and docs/*.md, then every command of
# their sh blocks, run in order, failing on the first block that fails (its output is shown).
# README.md's blocks build and run the program at the top of the tree, with its build/ and its
# param.dat; the blocks of each page under docs/ run in a scratch copy of the tree whose build/
# is the tree's and whose param.dat files hold a small sweep. A block that is the command of a
# stage of .ci/run is left to that stage. Needs a built build/ (it reuses it).
# Usage: tools/ci/doc-commands.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
python=/usr/bin/python3
reader=tools/ci/doc_check.py
pages=(README.md docs/*.md)
# Seconds a block may take before it counts as hung.
block_timeout=600

"$python" "$reader" check "${pages[@]}"
echo "links, tables and fences: ok (${pages[*]})"
if [[ ! -x build/ldpcsim ]]; then
  echo "build/ldpcsim is missing: build first (see README.md)" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/ldpcsim-doc.XXXXXX")"
# A result file and its resume record found at the top of the tree are put back afterwards.
saved_result="$work/saved"
mkdir "$saved_result"
restore_result() {
  local file
  for file in result.txt result.txt.resume; do
    if [[ -e $saved_result/$file ]]; then mv -f "$saved_result/$file" "$root/$file"; fi
  done
}
trap 'restore_result; rm -rf "$work"' EXIT

# write_small_sweep FILE: three points of two blocks of five iterations, a progress report after
# every block (56 lines of result.txt).
write_small_sweep() {
  printf '%s\n' EbN0_low=0.6 EbN0_high=1.01 EbN0_step=0.2 volume=64800 maxBlockErr=20 kst=0 \
    showStep=1 iter=5 > "$1"
}

# Open MPI refuses root without the first two (CI runs as root), and more ranks than cores
# without the third.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export OMPI_MCA_rmaps_base_oversubscribe=1
export MPLBACKEND=Agg

# run_page PAGE DIRECTORY [in-place]: runs the page's sh blocks in DIRECTORY, one shell each.
run_page() {
  local page=$1 directory=$2 blocks="$work/blocks/${1//\//_}"
  "$python" "$reader" blocks "$page" .ci/run "$blocks" ${3:+"$3"}
  local block
  for block in "$blocks"/*.sh; do
    [[ -e $block ]] || continue
    local where start=$SECONDS status=0
    where="$(head -1 "$block")"
    (cd "$directory" && DESTDIR="$work/destdir" timeout "$block_timeout" \
      bash -euo pipefail "$block" < /dev/null > "$block.log" 2>&1) || status=$?
    if ((status != 0)); then
      echo "${where#\# }: FAILED (exit $status)"
      sed 's/^/  | /' "$block"
      echo "  output:"
      tail -n 40 "$block.log" | sed 's/^/  > /'
      return 1
    fi
    echo "${where#\# }: ok after $((SECONDS - start)) s"
  done
}

for file in result.txt result.txt.resume; do
  if [[ -e $file ]]; then mv "$file" "$saved_result/"; fi
done
run_page README.md "$root" in-place
rm -f result.txt result.txt.resume
restore_result

for page in docs/*.md; do
  copy="$work/tree-$(basename "$page" .md)"
  "$python" "$reader" copy "$root" "$copy"
  ln -s "$root/build" "$copy/build"
  write_small_sweep "$copy/param.dat"
  write_small_sweep "$copy/docs/example/param.dat"
  write_small_sweep "$copy/docs/long-point/param.dat"
  run_page "$page" "$copy"
done
echo "every command of the documentation ran"
