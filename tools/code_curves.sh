#!/bin/bash
# Runs ldpcsim in each directory given (each holds its param.dat) and prints each run's time.
# usage: tools/code_curves.sh LDPCSIM DIR...
set -euo pipefail
binary=$(realpath "$1")
shift
for dir in "$@"; do
  start=$(date +%s)
  (cd "$dir" && "$binary" > /dev/null)
  echo "$dir: $(($(date +%s) - start)) s"
done
