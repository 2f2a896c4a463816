#!/usr/bin/env bash
# Prints the lines that export LDPCSIM_REQUIRE_KERNELS and LDPCSIM_REQUIRE_GAUSS for this
# processor: every Phi kernel and every block noise variant it can run, fastest first as their
# registries list them (TPhiKernel::Kernels, GaussDeviatesVariants), so that the tests fail where
# one of them is missing. The others go to stderr as "not applicable: NAME (why)".
#   tools/ci/required-variants.sh [--cpuinfo FILE] [--no-sleef]
#     --cpuinfo FILE  the processor's flags from FILE instead of /proc/cpuinfo
#     --no-sleef      for a build without SLEEF (-DLDPCSIM_USE_SLEEF=OFF, or no libsleef-dev)
# Use: eval "$(tools/ci/required-variants.sh)"
set -euo pipefail

cpuinfo=/proc/cpuinfo
sleef=1
while (($# > 0)); do
  case $1 in
    --cpuinfo) cpuinfo=${2:?--cpuinfo needs a file}; shift 2 ;;
    --no-sleef) sleef=0; shift ;;
    *) echo "usage: $0 [--cpuinfo FILE] [--no-sleef]" >&2; exit 2 ;;
  esac
done

# The first processor's flags, each between spaces; none where the file lists no flags (not x86).
flags=" $(sed -n '/^flags[[:space:]]*:/{s/^[^:]*://p;q;}' "$cpuinfo" | tr -s '[:space:]' ' ') "
# The instructions that the vector variants of each width are built for (src/simd/InstructionSets.h).
avx512=(avx512f avx512dq)
avx2=(avx2 fma)

kernels=()
gauss=()
# consider LIST NAME NEEDS_SLEEF FLAG...: adds NAME to the array LIST where the processor has every
# FLAG (and the build SLEEF, where NEEDS_SLEEF is 1), else says why not.
consider() {
  local -n list=$1
  local name=$2 needs_sleef=$3 flag
  shift 3
  local lacking=()
  for flag in "$@"; do
    [[ $flags == *" $flag "* ]] || lacking+=("$flag")
  done
  if ((${#lacking[@]} > 0)); then
    echo "not applicable: $name (processor lacks ${lacking[*]})" >&2
  elif ((needs_sleef && !sleef)); then
    echo "not applicable: $name (built without SLEEF)" >&2
  else
    list+=("$name")
  fi
}

consider kernels avx512_exact 0 "${avx512[@]}"
consider kernels avx512_sleef 1 "${avx512[@]}"
consider kernels avx2_exact 0 "${avx2[@]}"
consider kernels avx2_sleef 1 "${avx2[@]}"
consider kernels scalar 0
consider gauss avx512 0 "${avx512[@]}"
consider gauss avx2 0 "${avx2[@]}"
consider gauss plain 0

IFS=,
echo "export LDPCSIM_REQUIRE_KERNELS=${kernels[*]}"
echo "export LDPCSIM_REQUIRE_GAUSS=${gauss[*]}"
