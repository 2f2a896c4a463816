#!/usr/bin/env bash
# Stands in for ssh when mpirun, started by tools/ci/netns.sh, starts its daemons on the other
# namespace hosts: `netns-launcher.sh HOST COMMAND...` joins COMMAND into one shell line, as ssh
# does, and runs it with sh in the network namespace that holds the address HOST.
#
# Environment (set by netns.sh, passed on by mpirun):
#   NETNS_HOSTS   "ADDRESS=NAMESPACE ..." for every host
#   NETNS_TMP     directory holding a temporary directory per namespace: each host gets its own
#                 TMPDIR, so that the Open MPI session directories stay apart as on real machines
#   NETNS_LOG     file to which a line "ADDRESS NAMESPACE" is appended for every start
set -euo pipefail
host="$1"
shift
for pair in $NETNS_HOSTS; do
  if [[ ${pair%%=*} == "$host" ]]; then
    namespace="${pair#*=}"
    echo "$host $namespace" >> "$NETNS_LOG"
    exec ip netns exec "$namespace" env TMPDIR="$NETNS_TMP/$namespace" sh -c "$*"
  fi
done
echo "netns-launcher.sh: no namespace holds the host '$host' (NETNS_HOSTS=$NETNS_HOSTS)" >&2
exit 255
