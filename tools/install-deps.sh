#!/usr/bin/env bash
# Installs, with apt-get, whatever a fresh Debian machine lacks to build, test and plot, and the
# one-node Slurm of the CI stage tools/ci/slurm.sh (slurm-wlm, munge).
set -euo pipefail
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
for p in cmake ninja-build g++ libgtest-dev libbenchmark-dev libsleef-dev python3 python3-matplotlib \
         valgrind clang clang-format libclang-rt-14-dev libopenmpi-dev openmpi-bin \
         iproute2 slurm-wlm munge; do
  have_pkg "$p" || need+=("$p")
done
if ((${#need[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install): ${need[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
