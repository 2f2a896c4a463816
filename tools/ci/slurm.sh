#!/usr/bin/env bash
# Runs tools/cluster/ldpcsim.sbatch on a one-node Slurm started on this machine (munged, slurmctld
# and slurmd on 127.0.0.1, all in a scratch directory), with a one-minute time limit and a run of
# about three minutes of one core: the job chain must be cut by its time limit at least twice,
# resume each time, stop once the run has finished, and leave the result.txt of an uninterrupted
# ldpcsim run of the same param.dat (time and speed lines aside). That file's SHA-256 is kept
# here, so that the stage takes one core and can run beside others: the counts are the same on
# every machine, kernel and build; when they differ, the uninterrupted run is made to show how.
# Fails, never skips, when Slurm or munge is missing or does not start. Everything it started is
# ended on exit, by process id.
# Usage: tools/ci/slurm.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath "${1:?usage: tools/ci/slurm.sh BUILD_DIR}")"
# Seconds the whole chain may take before the stage fails.
chain_timeout=600

fail() {
  echo "slurm stage: $*" >&2
  exit 1
}
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol scancel srun sinfo; do
  command -v "$tool" > /dev/null ||
    fail "$tool is missing: tools/install-deps.sh installs slurm-wlm and munge"
done
for program in ldpcsim ldpcsim-mpi; do
  [[ -x $build/$program ]] || fail "$build/$program is missing: build first"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/ldpcsim-slurm.XXXXXX")"
chmod 711 "$work" # munged wants its socket's directory searchable by all
export SLURM_CONF="$work/slurm.conf"
pids=()
names=()
cleanup() {
  local status=$? pid
  trap - EXIT INT TERM
  if [[ -n ${slurmctld_pid:-} ]]; then
    # Jobs outlive slurmd (each step has its slurmstepd): cancel them and let them end first,
    # and end the processes of any job left.
    local jobs=()
    mapfile -t jobs < <(slurm_query squeue -h -o %i)
    if ((${#jobs[@]})); then
      slurm_query scancel "${jobs[@]}"
      local deadline=$((SECONDS + 30))
      while [[ -n $(slurm_query squeue -h -o %i) ]] && ((SECONDS < deadline)); do
        sleep 1
      done
    fi
    for pid in $(slurm_query scontrol listpids | awk 'NR > 1 {print $1}'); do
      kill -KILL "$pid" 2> /dev/null || true
    done
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
    pid=${pids[i]}
    if kill "$pid" 2> /dev/null; then wait "$pid" 2> /dev/null || true; fi
  done
  rm -rf "$work"
  exit "$status"
}
# slurm_query COMMAND...: a Slurm client command that gives up after 5 s (a controller that has
# ended would make it retry for long), its errors dropped.
slurm_query() {
  timeout 5 "$@" 2> /dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# start NAME COMMAND...: starts a daemon in the foreground of a background job, in a session of
# its own (a Ctrl-C of this script reaches the script only, which then stops the jobs and the
# daemons in order), logging to $work/NAME.out.
start() {
  local name=$1
  shift
  setsid "$@" > "$work/$name.out" 2>&1 &
  pids+=($!)
  names+=("$name")
}
show_logs() {
  local file
  for file in "$work"/*.out "$work"/*.log; do
    [[ -e $file ]] && { echo "--- $file"; tail -n 20 "$file"; }
  done >&2
}

mungekey --create --keyfile="$work/munge.key"
start munged munged --foreground --key-file="$work/munge.key" --socket="$work/munge.socket" \
  --pid-file="$work/munged.pid" --seed-file="$work/munged.seed" --log-file="$work/munged.log"
for ((i = 0; i < 50; ++i)); do
  munge --socket="$work/munge.socket" --no-input > /dev/null 2>&1 && break
  sleep 0.2
done
munge --socket="$work/munge.socket" --no-input > /dev/null || { show_logs; fail "munged does not start"; }

cores="$(nproc)"
mkdir "$work/state" "$work/spool"
# One node of this machine's cores, on ports below the ranges of ephemeral ports (Linux's starts
# at 32768, gVisor's at 16000: an outgoing connection may hold a port there). The controller
# checks time limits every 30 s; a job cut by its limit gets SIGTERM, and SIGKILL KillWait
# seconds later.
cat > "$SLURM_CONF" << EOF
ClusterName=ldpcsimci
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=7817
SlurmdPort=7818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
ReturnToService=2
SlurmctldTimeout=10
SlurmdTimeout=10
MessageTimeout=10
InactiveLimit=0
MinJobAge=60
KillWait=5
OverTimeLimit=0
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cores State=UNKNOWN
PartitionName=ci Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
start slurmctld slurmctld -D -i
slurmctld_pid=${pids[-1]}
start slurmd slurmd -D -N localhost
deadline=$((SECONDS + 30))
until [[ $(slurm_query sinfo -h -o %T) == idle ]]; do
  for i in "${!pids[@]}"; do
    kill -0 "${pids[i]}" 2> /dev/null || { show_logs; fail "${names[i]} has ended at start-up"; }
  done
  ((SECONDS < deadline)) || { show_logs; fail "the Slurm node does not become idle"; }
  sleep 0.5
done
echo "Slurm up: one node of $cores cores"

# Eight points of 1700 blocks of five iterations, all in error: about 200 s of one core, a
# report every 50 blocks (under a second).
run="$work/run"
reference="$work/reference"
mkdir "$run" "$reference"
printf '%s\n' EbN0_low=0.0 EbN0_high=0.75 EbN0_step=0.1 volume=$((1700 * 32400)) \
  maxBlockErr=1000000 kst=11 showStep=50 iter=5 | tee "$run/param.dat" > "$reference/param.dat"

# SHA-256 of the uninterrupted ldpcsim run's result.txt, time and speed lines aside.
expected_sha256=57885804dd904a5dd219073fa44e39e02e0f98ec0216ba7c4590642a73e92a97
mask() { grep -v 'time\|speed\|Start' "$1"; }

chain_start=$SECONDS
first="$(cd "$run" && SBATCH_TIMELIMIT=1 LDPCSIM_MPI="$build/ldpcsim-mpi" \
  sbatch --parsable "$root/tools/cluster/ldpcsim.sbatch")"
echo "submitted job $first with a one-minute time limit"
log="$run/ldpcsim-jobs.log"
seen=0
until grep -q 'no resubmission$' "$log" 2> /dev/null; do
  if [[ -e $log ]] && (($(wc -l < "$log") > seen)); then
    tail -n +$((seen + 1)) "$log"
    seen=$(wc -l < "$log")
  fi
  if ((SECONDS - chain_start > chain_timeout)); then
    show_logs
    fail "the job chain has not ended after $chain_timeout s"
  fi
  if [[ -z $(slurm_query squeue -h -o %i) ]] && ! grep -q 'no resubmission$' "$log" 2> /dev/null; then
    sleep 2 # the last job may have written its line as it left the queue
    grep -q 'no resubmission$' "$log" 2> /dev/null && break
    cat "$run"/slurm-*.out >&2
    fail "the job chain ended without saying why"
  fi
  sleep 2
done
tail -n +$((seen + 1)) "$log"
echo "job chain: $((SECONDS - chain_start)) s"

echo "what srun and ldpcsim-mpi said in job $first:"
grep -E '^(srun|slurmstepd|ldpcsim)' "$run/slurm-$first.out" | sed 's/^/  /' || true
status=0
cuts=$(grep -c 'cut by the time limit.*resubmitted as job' "$log") || true
resumes=$(grep -c 'runs .* --resume (resubmission' "$log") || true
if ! tail -n 1 "$log" | grep -q 'the run in result.txt has finished; no resubmission$'; then
  echo "FAILED: the chain did not stop on the finished run" >&2
  status=1
fi
if ((cuts < 2)); then
  echo "FAILED: $cuts cuts by the time limit, at least 2 wanted: the run is too short here" >&2
  status=1
fi
if ((resumes != cuts)); then
  echo "FAILED: $cuts cuts but $resumes jobs resumed: a cut left no result.txt.resume" >&2
  status=1
fi
if [[ $(mask "$run/result.txt" | sha256sum | cut -d' ' -f1) != "$expected_sha256" ]]; then
  echo "FAILED: result.txt differs from the uninterrupted run's; making that run to compare:" >&2
  (cd "$reference" && exec "$build/ldpcsim" < /dev/null > /dev/null) ||
    fail "the uninterrupted ldpcsim run failed"
  diff <(mask "$reference/result.txt") <(mask "$run/result.txt") | head -n 20 >&2 || true
  status=1
fi
((status == 0)) || { cat "$run"/slurm-*.out >&2; exit 1; }
echo "ok: $cuts cuts by the time limit, $resumes resumes, result.txt equals the uninterrupted run's"
