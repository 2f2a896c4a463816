#!/usr/bin/env bash
# Builds the tests with a sanitizer and runs them; exits non-zero on any report.
#   tools/ci/sanitizers.sh address   AddressSanitizer and UndefinedBehaviorSanitizer (Debug, -O1), built
#                                    with clang and -Werror, benchmarks and ldpcsim-mpi included
#                                    (the one clang build of CI); every test but the MPI runs, in
#                                    build-asan
#   tools/ci/sanitizers.sh thread    ThreadSanitizer (optimised, with debug information), the
#                                    parallel-run tests of test_run, in build-tsan
# BUILD_DIR overrides the build directory.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

# ldpcsim-mpi is not run: the MPI library itself does not run clean under the sanitizers.
common=(-G Ninja -DLDPCSIM_WERROR=ON)
case "${1:-}" in
  address)
    dir="${BUILD_DIR:-build-asan}"
    # Debug (asserts kept) at -O1, as AddressSanitizer is meant to run: several times faster than
    # -O0, with every check in place. -g1: line tables, all that a report's stack needs; full debug
    # information makes the vector kernels compile five times slower.
    cmake -S . -B "$dir" "${common[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DLDPCSIM_SANITIZE=address,undefined
    cmake --build "$dir"
    export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -LE mpi
    ;;
  thread)
    dir="${BUILD_DIR:-build-tsan}"
    # ThreadSanitizer cannot map its shadow memory under some address-space layouts; the build
    # runs the tests to list them, so both go without randomisation where that is allowed.
    fixed=()
    if setarch "$(uname -m)" -R true 2> /dev/null; then fixed=(setarch "$(uname -m)" -R); fi
    cmake -S . -B "$dir" "${common[@]}" -DLDPCSIM_BUILD_BENCH=OFF -DLDPCSIM_USE_MPI=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DLDPCSIM_SANITIZE=thread
    "${fixed[@]}" cmake --build "$dir" --target test_run
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    # Parameterised suites carry their instantiation name before the "/". No matching test
    # passes too.
    "${fixed[@]}" "$dir/tests/test_run" --gtest_filter='ParallelRun*:*/ParallelRun*'
    ;;
  *)
    echo "usage: $0 address|thread" >&2
    exit 2
    ;;
esac
