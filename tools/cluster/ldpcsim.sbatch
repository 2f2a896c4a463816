#!/bin/sh
# A Slurm job of ldpcsim-mpi that resubmits itself until the run is done. Submitted from the
# directory that holds param.dat:
#
#   sbatch path/to/ldpcsim.sbatch
#
# it runs `srun --mpi=pmix ldpcsim-mpi` there, or `ldpcsim-mpi --resume` when result.txt.resume
# exists. When the job's time limit cuts the run, it submits itself again, to start once this job
# has ended; it stops when the run has finished, on any other failure (a refused resume among
# them) and after LDPCSIM_MAX_RESUBMISSIONS resubmissions (default 20). Every job appends what
# it did and why to ldpcsim-jobs.log in that directory.
#
# The #SBATCH line below and the SBATCH_* variables of the environment (SBATCH_TIMELIMIT=24:00:00)
# hold for every job of the chain; options on sbatch's command line hold for the first job only.
# LDPCSIM_MPI names the program (default: ldpcsim-mpi on PATH, else build/ldpcsim-mpi of the tree
# that holds this script).
#SBATCH --job-name=ldpcsim --nodes=1 --ntasks-per-node=1 --cpus-per-task=1

log() {
  line="$(date '+%F %T') job $SLURM_JOB_ID: $*"
  echo "$line"
  echo "$line" >> ldpcsim-jobs.log
}
# stop STATUS WHY...: the last line of the chain.
stop() {
  code=$1
  shift
  log "$*; no resubmission"
  exit "$code"
}

cd "$SLURM_SUBMIT_DIR" || exit 1
resubmissions="${LDPCSIM_RESUBMISSIONS:-0}"
max="${LDPCSIM_MAX_RESUBMISSIONS:-20}"
# Slurm runs a copy of this file: the path it was submitted from is the job's command.
script="${LDPCSIM_SBATCH:-$(scontrol show job "$SLURM_JOB_ID" | sed -n 's/^ *Command=//p')}"
program="${LDPCSIM_MPI:-$(command -v ldpcsim-mpi || echo "${script%/*}/../../build/ldpcsim-mpi")}"
[ -x "$program" ] || stop 1 "no program $program: set LDPCSIM_MPI or PATH"
[ -f param.dat ] || stop 1 "no param.dat in $PWD"
# Some Slurm versions (22.05 to 23.02) pass the job's --cpus-per-task to srun only in this variable.
if [ -n "${SLURM_CPUS_PER_TASK:-}" ]; then export SRUN_CPUS_PER_TASK="$SLURM_CPUS_PER_TASK"; fi

set --
if [ -e result.txt.resume ]; then set -- --resume; fi
log "runs $program${1:+ $1} (resubmission $resubmissions of at most $max)"
# At the time limit Slurm sends SIGTERM to every process of the job, to this shell possibly only
# after srun has returned: it ends srun and the program, while this shell lives on to decide, and
# the commands it runs from then on ignore it, until SIGKILL KillWait seconds later.
trap 'echo "ldpcsim.sbatch: SIGTERM"' TERM
errors="$(mktemp)"
srun --mpi=pmix "$program" "$@" < /dev/null 2> "$errors"
status=$?
trap '' TERM
cat "$errors" >&2
why="$(grep '^ldpcsim-mpi: ' "$errors" | tail -n 1)"
rm -f "$errors"

if [ "$status" -eq 0 ]; then
  [ -f result.txt ] || stop 1 "no result.txt: param.dat empty or shorter than eight lines"
  stop 0 "the run in result.txt has finished"
fi
reason="$(squeue -h -j "$SLURM_JOB_ID" -o %r)"
if [ "$reason" != TimeLimit ]; then
  stop "$status" "srun ended with status $status, not cut by the time limit (job reason" \
    "$reason): ${why:-see the output of the job}"
fi
if [ "$resubmissions" -ge "$max" ]; then
  stop 1 "cut by the time limit after $max resubmissions (LDPCSIM_MAX_RESUBMISSIONS)"
fi
export LDPCSIM_RESUBMISSIONS=$((resubmissions + 1)) LDPCSIM_SBATCH="$script"
next="$(sbatch --parsable --export=ALL --dependency=afterany:"$SLURM_JOB_ID" "$script")" ||
  stop 1 "cut by the time limit (srun status $status), but sbatch failed"
log "cut by the time limit (srun status $status); resubmitted as job $next"
