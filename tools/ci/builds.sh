#!/usr/bin/env bash
# The build without SLEEF that CI makes besides the main one (the clang build is the
# AddressSanitizer one, tools/ci/sanitizers.sh).
#   tools/ci/builds.sh no-sleef   without SLEEF, in build-nosleef; the kernel tests run, and every
#                                 kernel the processor can run without SLEEF is required
# BUILD_DIR overrides the build directory.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

case "${1:-}" in
  no-sleef)
    dir="${BUILD_DIR:-build-nosleef}"
    cmake -S . -B "$dir" -G Ninja -DLDPCSIM_WERROR=ON -DLDPCSIM_USE_SLEEF=OFF \
      -DLDPCSIM_BUILD_BENCH=OFF -DLDPCSIM_USE_MPI=OFF
    cmake --build "$dir" --target test_ldpc test_run
    eval "$(tools/ci/required-variants.sh --no-sleef)"
    "$dir/tests/test_ldpc"
    "$dir/tests/test_run" --gtest_filter='Kernels/*:ParallelRun*'
    ;;
  *)
    echo "usage: $0 no-sleef" >&2
    exit 2
    ;;
esac
