#!/usr/bin/env bash
# ldpcsim-mpi on three hosts made of network namespaces of this machine, joined by a bridge, one
# rank per host, the ranks and Open MPI's daemons talking TCP over the hosts' addresses only:
#
#   run A  a short sweep: result.txt must equal ldpcsim's, time, speed and start lines apart;
#   run B  a longer run during which the rank on host2 is stopped (SIGSTOP) for a few seconds:
#          the two other ranks must keep decoding meanwhile (their decoding threads' processor
#          time over the window), and the job must then end with status 0 and ldpcsim's counts.
#
# mpirun runs in host0 and starts its daemons on host1 and host2 through netns-launcher.sh, which
# stands in for ssh. Needs root (network namespaces), ip (iproute2) and Open MPI's mpirun: the
# script fails without them, it never skips. Every namespace, process and file it made is
# removed when it ends, also when it is interrupted.
#
# Usage: tools/ci/netns.sh BUILD_DIR [--no-stop]
#        --no-stop  run A only
set -euo pipefail
me="tools/ci/netns.sh"
fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
(($# >= 1 && $# <= 2)) || fail "usage: $me BUILD_DIR [--no-stop]"
stop_run=1
if (($# == 2)); then
  [[ $2 == --no-stop ]] || fail "unknown option '$2' (usage: $me BUILD_DIR [--no-stop])"
  stop_run=0
fi
build="$(realpath "$1")"
launcher="$(realpath "$(dirname "$0")/netns-launcher.sh")"
for program in ldpcsim ldpcsim-mpi; do
  [[ -x $build/$program ]] || fail "$build/$program is missing (build it first)"
done
command -v ip > /dev/null || fail "ip not found: install iproute2 (tools/install-deps.sh)"
command -v mpirun > /dev/null || fail "mpirun not found: install openmpi-bin (tools/install-deps.sh)"

# The network: host0 .. host2 at 10.77.0.1 .. 10.77.0.3, each with its eth0 on the bridge of a
# fourth namespace. The addresses exist only inside these namespaces.
id="ldpcsim-$$"
switch="$id-switch"
hosts=("$id-host0" "$id-host1" "$id-host2")
subnet="10.77.0.0/24"
addresses=(10.77.0.1 10.77.0.2 10.77.0.3)
made=()     # namespaces made, removed at the end
mpi_pid=""  # mpirun running in the background
running=""  # other command running in the background (ldpcsim, sleep)
work=""

cleanup() {
  local status=$? pid namespace left
  trap - EXIT INT TERM
  {
    for pid in $running $mpi_pid; do kill -KILL "$pid" || true; done
    for namespace in "${made[@]}"; do
      for pid in $(ip netns pids "$namespace"); do kill -KILL "$pid" || true; done
    done
    wait || true
  } 2> /dev/null
  for ((tries = 0; tries < 50; ++tries)); do
    left=""
    for namespace in "${made[@]}"; do left+="$(ip netns pids "$namespace" 2> /dev/null)"; done
    [[ -z $left ]] && break
    sleep 0.1
  done
  [[ -z ${left:-} ]] || echo "$me: processes still in the namespaces: $left" >&2
  for namespace in "${made[@]}"; do
    ip netns del "$namespace" 2> /dev/null || echo "$me: cannot remove the namespace $namespace" >&2
  done
  [[ -n $work ]] && rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'echo "$me: interrupted" >&2; exit 130' INT
trap 'echo "$me: terminated" >&2; exit 143' TERM

# run_waiting COMMAND...: runs COMMAND in the background and waits for it, so that a signal to
# this script is acted on at once (bash runs its traps only between commands).
run_waiting() {
  local status=0
  "$@" &
  running=$!
  wait "$running" || status=$?
  running=""
  return "$status"
}
microseconds() { echo "${EPOCHREALTIME//[!0-9]/}"; }
# seconds MICROSECONDS: in seconds.
seconds() { awk -v us="$1" 'BEGIN {printf "%.2f", us / 1e6}'; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ldpcsim-netns.XXXXXX")"

ip netns add "$switch" 2> "$work/err" ||
  fail "cannot create a network namespace ($(cat "$work/err")): this check needs root (CAP_SYS_ADMIN, CAP_NET_ADMIN)"
made+=("$switch")
ip -n "$switch" link set lo up
ip -n "$switch" link add br0 type bridge 2> "$work/err" ||
  fail "cannot create a bridge in a namespace: $(cat "$work/err")"
ip -n "$switch" link set br0 up
for i in 0 1 2; do
  ip netns add "${hosts[i]}"
  made+=("${hosts[i]}")
  ip -n "${hosts[i]}" link set lo up
  ip -n "$switch" link add "port$i" type veth peer name eth0 netns "${hosts[i]}" 2> "$work/err" ||
    fail "cannot create a veth pair: $(cat "$work/err")"
  ip -n "$switch" link set "port$i" master br0 up
  ip -n "${hosts[i]}" addr add "${addresses[i]}/24" dev eth0
  ip -n "${hosts[i]}" link set eth0 up
  mkdir -p "$work/tmp/${hosts[i]}"
done
# Nothing listens on port 9: a host that reaches another is refused, one that cannot times out.
reaches() {
  local out
  out="$(ip netns exec "$1" timeout 5 bash -c ": < /dev/tcp/$2/9" 2>&1)" && return 0
  [[ $out == *"Connection refused"* ]]
}
for i in 1 2; do
  reaches "${hosts[i]}" "${addresses[0]}" || fail "host$i cannot reach host0 at ${addresses[0]} over the bridge"
done
reaches "${hosts[1]}" "${addresses[2]}" || fail "host1 cannot reach host2 at ${addresses[2]} over the bridge"
echo "hosts: ${hosts[0]} ${addresses[0]} (mpirun, rank 0), ${hosts[1]} ${addresses[1]}, ${hosts[2]} ${addresses[2]} on $subnet"

printf '%s slots=1\n' "${addresses[@]}" > "$work/hosts"
netns_hosts=""
for i in 0 1 2; do netns_hosts+="${addresses[i]}=${hosts[i]} "; done

# start_mpi DIR: starts ldpcsim-mpi in DIR, one rank per host, mpirun in host0, in the
# background (mpi_pid); console.txt and mpirun.err in DIR.
start_mpi() {
  : > "$1/launches"
  (
    cd "$1"
    exec ip netns exec "${hosts[0]}" env TMPDIR="$work/tmp/${hosts[0]}" NETNS_HOSTS="$netns_hosts" \
      NETNS_TMP="$work/tmp" NETNS_LOG="$1/launches" \
      mpirun --allow-run-as-root --oversubscribe --timeout 150 \
      --hostfile "$work/hosts" -n 3 --map-by ppr:1:node --bind-to none \
      --mca plm_rsh_agent "$launcher" --mca plm_rsh_no_tree_spawn 1 \
      --mca pml ob1 --mca btl tcp,self --mca btl_tcp_if_include "$subnet" --mca oob_tcp_if_include "$subnet" \
      "$build/ldpcsim-mpi" < /dev/null > "$1/console.txt" 2> "$1/mpirun.err"
  ) &
  mpi_pid=$!
}
# wait_mpi DIR: waits for mpirun; its status, with its standard error shown when not 0.
wait_mpi() {
  local status=0
  wait "$mpi_pid" || status=$?
  mpi_pid=""
  if ((status != 0)); then
    echo "  mpirun ended with status $status; its standard error:"
    sed 's/^/    /' "$1/mpirun.err" | tail -n 30
  fi
  return "$status"
}
# reference DIR: ldpcsim on DIR's param.dat, in DIR/reference.
reference() {
  local start status=0
  mkdir -p "$1/reference"
  cp "$1/param.dat" "$1/reference/"
  start=$(microseconds)
  (cd "$1/reference" && exec "$build/ldpcsim" < /dev/null > console.txt 2>&1) &
  running=$!
  wait "$running" || status=$?
  running=""
  echo "  ldpcsim ended with status $status after $(seconds $(($(microseconds) - start))) s"
  return "$status"
}
# same_counts DIR: DIR/result.txt equals DIR/reference/result.txt, time, speed and start lines
# apart.
same_counts() {
  local masked='time\|speed\|Start'
  if diff <(grep -v "$masked" "$1/reference/result.txt") <(grep -v "$masked" "$1/result.txt") > "$1/diff"; then
    echo "  result.txt equals ldpcsim's ($(grep -c 'Blocks =' "$1/result.txt") reports)"
  else
    echo "  result.txt differs from ldpcsim's (< ldpcsim, > ldpcsim-mpi):"
    sed 's/^/    /' "$1/diff" | head -n 20
    return 1
  fi
}
# daemons_started DIR: mpirun started its daemons on host1 and host2 through the launcher.
daemons_started() {
  local i
  for i in 1 2; do
    grep -qx "${addresses[i]} ${hosts[i]}" "$1/launches" || {
      echo "  no daemon was started on host$i (${addresses[i]}): the ranks did not run across the hosts"
      return 1
    }
  done
  echo "  daemons started on host1 and host2: $(sort "$1/launches" | tr '\n' ' ')"
}

failures=()

# Run A: three points ending on maxBlockErr, on maxBlockErr again, then on volume (40 blocks).
echo "==== run A: a sweep of three points on 3 ranks, one per host"
a="$work/a"
mkdir -p "$a"
printf 'EbN0_low=1.0\nEbN0_high=1.41\nEbN0_step=0.2\nvolume=1296000\nmaxBlockErr=12\nkst=4242\nshowStep=6\niter=20\n' > "$a/param.dat"
start=$(microseconds)
start_mpi "$a"
if wait_mpi "$a"; then
  echo "  ldpcsim-mpi ended with status 0 after $(seconds $(($(microseconds) - start))) s"
  daemons_started "$a" || failures+=("run A: not across the hosts")
  reference "$a" || failures+=("run A: ldpcsim failed")
  same_counts "$a" || failures+=("run A: counts differ from ldpcsim's")
else
  failures+=("run A: ldpcsim-mpi failed")
fi

# rank_on HOST_INDEX: the pid of the one ldpcsim-mpi process in that host; fails while there is
# none.
rank_on() {
  local pid found=()
  for pid in $(ip netns pids "${hosts[$1]}"); do
    [[ $(cat "/proc/$pid/comm" 2> /dev/null) == ldpcsim-mpi ]] && found+=("$pid")
  done
  ((${#found[@]} == 1)) && echo "${found[0]}"
}
# rank_number PID: the MPI rank of that process.
rank_number() { tr '\0' '\n' < "/proc/$1/environ" | sed -n 's/^OMPI_COMM_WORLD_RANK=//p'; }
# cpu_ticks PID: processor time (user and system), in clock ticks, of the process's threads other
# than its main thread, then of its main thread. The main thread only exchanges messages (and
# coordinates, on rank 0): the others are the decoding threads, with Open MPI's own, idle ones.
cpu_ticks() {
  local all main
  read -r all < "/proc/$1/stat" || return 1
  read -r main < "/proc/$1/task/$1/stat" || return 1
  # Fields 14 and 15, utime and stime, are the 12th and 13th after the command name's ')'.
  read -ra all <<< "${all##*) }"
  read -ra main <<< "${main##*) }"
  echo $((all[11] + all[12] - main[11] - main[12])) $((main[11] + main[12]))
}
# last_block DIR: the block count of the last report written to DIR/result.txt.
last_block() { grep -o 'Blocks = [0-9]*' "$1/result.txt" 2> /dev/null | tail -n 1 | grep -o '[0-9]*$' || echo 0; }
# window SECONDS PIDS...: sleeps SECONDS; sets window_us to the window's length in microseconds,
# window_ticks and window_main to the processor time of each PID's decoding threads and main
# thread over it, in clock ticks. Fails when a process has ended.
window() {
  local length="$1" pid t0 i d
  shift
  local -a before=() after=()
  for pid in "$@"; do before+=("$(cpu_ticks "$pid")") || return 1; done
  t0=$(microseconds)
  run_waiting sleep "$length"
  window_us=$(($(microseconds) - t0))
  for pid in "$@"; do after+=("$(cpu_ticks "$pid")") || return 1; done
  window_ticks=()
  window_main=()
  for i in "${!before[@]}"; do
    # The process's time and its main thread's are rounded apart: with the decoding threads
    # idle, the difference can come out a tick below 0, taken as 0.
    window_ticks+=($(((d = ${after[i]% *} - ${before[i]% *}) > 0 ? d : 0)))
    window_main+=($((${after[i]#* } - ${before[i]#* })))
  done
}
hz="$(getconf CLK_TCK)"
# cpu TICKS: processor time in seconds; rate TICKS MICROSECONDS: processor seconds per second.
cpu() { awk -v t="$1" -v hz="$hz" 'BEGIN {printf "%.2f", t / hz}'; }
rate() { awk -v t="$1" -v us="$2" -v hz="$hz" 'BEGIN {printf "%.2f", t / hz / (us / 1e6)}'; }

if ((stop_run)); then
  # Run B: one point of 720 blocks, about 20 s of decoding on 2 cores; rank 2 is stopped for
  # 4 s once the decoding is under way, after a window of 2 s with every rank running.
  echo "==== run B: 720 blocks on 3 ranks, the rank on host2 stopped for 4 s"
  b="$work/b"
  mkdir -p "$b"
  printf 'EbN0_low=1.0\nEbN0_high=1.0\nEbN0_step=1\nvolume=%d\nmaxBlockErr=100000\nkst=777\nshowStep=40\niter=20\n' \
    $((720 * 32400)) > "$b/param.dat"
  start=$(microseconds)
  start_mpi "$b"
  ranks=()
  under_way=0
  for ((tries = 0; tries < 300; ++tries)); do
    kill -0 "$mpi_pid" 2> /dev/null || break
    ranks=()
    for i in 0 1 2; do pid="$(rank_on "$i")" && ranks+=("$pid"); done
    if ((${#ranks[@]} == 3)) && grep -q -- '--Blocks' "$b/result.txt" 2> /dev/null; then
      under_way=1
      break
    fi
    run_waiting sleep 0.1
  done
  if ((!under_way)); then
    kill -0 "$mpi_pid" 2> /dev/null || wait_mpi "$b" || true
    fail "run B: the job did not get under way on the three hosts within 30 s"
  fi
  for i in 0 1 2; do
    [[ $(rank_number "${ranks[i]}") == "$i" ]] || fail "run B: the rank on host$i is not rank $i"
  done
  echo "  ranks 0, 1, 2: pids ${ranks[*]} on host0, host1, host2; decoding under way at block $(last_block "$b")"

  window 2 "${ranks[@]}" || fail "run B: a rank ended before the stop: make the run longer"
  echo "  all running, $(seconds "$window_us") s: processor time of the decoding threads" \
    "(main thread): rank 0 $(cpu "${window_ticks[0]}") s ($(cpu "${window_main[0]}") s)," \
    "rank 1 $(cpu "${window_ticks[1]}") s ($(cpu "${window_main[1]}") s)," \
    "rank 2 $(cpu "${window_ticks[2]}") s ($(cpu "${window_main[2]}") s)"
  # The stop window, in four slices of one second.
  kill -STOP "${ranks[2]}"
  at_stop=$(last_block "$b")
  stopped_us=0
  stopped_ticks=(0 0 0)
  stopped_main=(0 0 0)
  slices=""
  for ((slice = 0; slice < 4; ++slice)); do
    window 1 "${ranks[@]}" || {
      kill -CONT "${ranks[2]}" 2> /dev/null || true
      fail "run B: a rank ended while rank 2 was stopped: make the run longer"
    }
    stopped_us=$((stopped_us + window_us))
    for i in 0 1 2; do
      stopped_ticks[i]=$((stopped_ticks[i] + window_ticks[i]))
      stopped_main[i]=$((stopped_main[i] + window_main[i]))
    done
    slices+=" $(rate $((window_ticks[0] + window_ticks[1])) "$window_us")"
  done
  kill -CONT "${ranks[2]}"
  at_continue=$(last_block "$b")
  rate="$(rate $((stopped_ticks[0] + stopped_ticks[1])) "$stopped_us")"
  echo "  rank 2 stopped, $(seconds "$stopped_us") s: processor time of the decoding threads" \
    "(main thread): rank 0 $(cpu "${stopped_ticks[0]}") s ($(cpu "${stopped_main[0]}") s)," \
    "rank 1 $(cpu "${stopped_ticks[1]}") s ($(cpu "${stopped_main[1]}") s)," \
    "rank 2 $(cpu "${stopped_ticks[2]}") s ($(cpu "${stopped_main[2]}") s)"
  echo "  decoding threads of ranks 0 and 1 together: $rate core-seconds per second" \
    "(at least 0.50 required);" \
    "second by second:$slices"
  echo "  reports written: up to block $at_stop at the stop, up to block $at_continue at the continue"
  if awk -v r="$rate" 'BEGIN {exit !(r >= 0.5)}'; then
    echo "  the job went on while rank 2 was stopped"
  else
    echo "  the job stalled while rank 2 was stopped"
    failures+=("run B: ranks 0 and 1 stalled while rank 2 was stopped ($rate core-s/s < 0.50)")
  fi
  if wait_mpi "$b"; then
    echo "  ldpcsim-mpi ended with status 0 after $(seconds $(($(microseconds) - start))) s"
    reference "$b" || failures+=("run B: ldpcsim failed")
    same_counts "$b" || failures+=("run B: counts differ from ldpcsim's")
  else
    failures+=("run B: ldpcsim-mpi failed")
  fi
fi

if ((${#failures[@]})); then
  printf "$me: FAILED: %s\n" "${failures[@]}" >&2
  exit 1
fi
echo "$me: ok"
