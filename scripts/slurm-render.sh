#!/usr/bin/env bash
# Renders a shot on a Slurm cluster: one array job whose tasks each render one
# block of the frames into an image sequence (`brivane render --chunk auto
# --skip-existing`, the same line for every task), then one job that joins the
# sequence into a video once every task has succeeded (--dependency=afterok).
# Running the same command again resumes: frames already on disk are skipped.
#
# Usage: scripts/slurm-render.sh --frames A-B --out PATTERN [options] [-- RENDER FLAGS...]
#   --frames A-B|N     frames to render (required)
#   --out PATTERN      the image sequence the tasks write, e.g. /shared/shot/snow.%04d.png
#                      (required; its folder is created)
#   --blocks N         array tasks, one contiguous block of frames each (default 8)
#   --cpus C           CPUs per task (default 1); each task renders on that many
#                      instances (--jobs C), unless the render flags give --jobs
#   --fps N[/M]        frame rate of the render and of the video (default 24)
#   --video FILE       the video to join the frames into (default: none, no assembly job)
#   --logs DIR         where Slurm writes the tasks' logs (default: slurm-logs beside the frames)
#   --brivane PROGRAM  the brivane to run, at the same path on every node (default: brivane on PATH)
#   --job-name NAME    (default brivane)
#   --sbatch-arg ARG   one more sbatch option for both jobs, e.g. --sbatch-arg=--partition=render;
#                      repeatable
#   --no-check         submit without first checking the command lines on this machine
#   --dry-run          print the batch scripts and the sbatch commands instead of submitting
# Everything after -- goes to `brivane render` as it is (--input, --shutter-angle, sliders...).
# Prints "render job: ID" and, with --video, "assemble job: ID".
#
# Before anything is submitted, brivane itself checks the very command lines
# the jobs will run (`--check-only`): the render as array task 0 runs it, with
# every flag, the input and its frames, the output and the whole frame range,
# and the assembly with its video's name, folder, encoder and rate. The
# folders are made first; those made for a run that is refused are removed.
set -euo pipefail

die() {  # a mistake in the command line
  echo "slurm-render: $*" >&2
  exit 2
}
fail() {  # a failure past it
  echo "slurm-render: $*" >&2
  exit 1
}

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }

frames="" out="" blocks=8 cpus=1 fps=24 video="" logs="" brivane="brivane" job_name="brivane"
check=1 dry_run=0
sbatch_args=()
extra=()

value_of() {  # value_of OPTION "$@": the value of --opt VALUE or --opt=VALUE
  local option=$1 arg=$2
  if [[ $arg == "$option="* ]]; then
    printf '%s' "${arg#"$option="}"
  else
    [[ $# -ge 3 ]] || die "$option needs a value"
    printf '%s' "$3"
  fi
}

while [[ $# -gt 0 ]]; do
  arg=$1
  shift_by=2
  [[ $arg == --*=* ]] && shift_by=1
  case $arg in
    --frames | --frames=*) frames=$(value_of --frames "$@") ;;
    --out | --out=*) out=$(value_of --out "$@") ;;
    --blocks | --blocks=*) blocks=$(value_of --blocks "$@") ;;
    --cpus | --cpus=*) cpus=$(value_of --cpus "$@") ;;
    --fps | --fps=*) fps=$(value_of --fps "$@") ;;
    --video | --video=*) video=$(value_of --video "$@") ;;
    --logs | --logs=*) logs=$(value_of --logs "$@") ;;
    --brivane | --brivane=*) brivane=$(value_of --brivane "$@") ;;
    --job-name | --job-name=*) job_name=$(value_of --job-name "$@") ;;
    --sbatch-arg | --sbatch-arg=*) sbatch_args+=("$(value_of --sbatch-arg "$@")") ;;
    --no-check) check=0 shift_by=1 ;;
    --dry-run) dry_run=1 shift_by=1 ;;
    -h | --help) usage; exit 0 ;;
    --) shift; extra=("$@"); break ;;
    *) die "unknown option '$arg' (render flags go after --; see --help)" ;;
  esac
  shift "$shift_by"
done

# The frames, the rate and the output are brivane's to read (--check-only below).
[[ -n $frames ]] || die "--frames is required (A-B, or N for 0 to N-1)"
[[ -n $out ]] || die "--out is required (an image sequence such as snow.%04d.png)"
[[ $blocks =~ ^[1-9][0-9]{0,5}$ ]] || die "--blocks '$blocks' is not a whole number from 1 to 999999"
[[ $cpus =~ ^[1-9][0-9]{0,4}$ ]] || die "--cpus '$cpus' is not a whole number from 1 to 99999"
# The script sets these for every task and for the video; given twice they would disagree.
for arg in "${extra[@]}"; do
  case $arg in
    --out | --out=* | -o | -o?* | --frames | --frames=* | --frame | --frame=* | --chunk | --chunk=* | \
      --skip-existing | --fps | --fps=* | --time-scale | --time-scale=* | --frame-duration | --frame-duration=* | \
      --check-only)
      die "'$arg' among the render flags: give the frames, the output and the rate with this script's own options"
      ;;
  esac
done

# Every node runs the same absolute paths, whatever its working folder.
absolute() { if [[ $1 == /* ]]; then printf '%s' "$1"; else printf '%s' "$PWD/$1"; fi; }
out=$(absolute "$out")
[[ -z $video ]] || video=$(absolute "$video")
[[ -n $logs ]] || logs="$(dirname "$out")/slurm-logs"
logs=$(absolute "$logs")
if [[ $brivane == */* ]]; then
  brivane=$(absolute "$brivane")
else
  found=$(command -v "$brivane") || die "'$brivane' is not on PATH (give the program with --brivane)"
  brivane=$found
fi
[[ -x $brivane ]] || die "'$brivane' is not an executable program"

# One command line, each argument quoted for bash.
quoted() {
  local line="" arg
  for arg in "$@"; do line+="$(printf '%q' "$arg") "; done
  printf '%s' "${line% }"
}

batch_script() {  # batch_script WHAT COMMAND...: a bash batch script that runs COMMAND
  printf '#!/bin/bash\n# Written by slurm-render.sh: %s.\nset -eu\nexec %s\n' "$1" "$(quoted "${@:2}")"
}

# A task renders on the CPUs Slurm gives it: brivane's own default is every
# core of the node, which the node's other tasks are using too.
jobs=(--jobs "$cpus")
for arg in "${extra[@]}"; do
  [[ $arg == --jobs || $arg == --jobs=* ]] && jobs=()
done
render_command=("$brivane" render --frames "$frames" --fps "$fps" --out "$out" --quiet --chunk auto --skip-existing
  "${jobs[@]}" "${extra[@]}")
render_script=$(batch_script "each array task renders its own block of the frames" "${render_command[@]}")
assemble_command=()
assemble_script=""
if [[ -n $video ]]; then
  assemble_command=("$brivane" assemble "$out" --frames "$frames" --fps "$fps" --out "$video")
  assemble_script=$(batch_script "joins the frames into the video" "${assemble_command[@]}")
fi

render_sbatch=(sbatch --parsable --job-name="$job_name" --array="0-$((blocks - 1))" --cpus-per-task="$cpus"
  --chdir="$PWD" --output="$logs/render-%A_%a.log" "${sbatch_args[@]}")
assemble_sbatch=(sbatch --parsable --job-name="$job_name-assemble" --cpus-per-task="$cpus"
  --chdir="$PWD" --output="$logs/assemble-%j.log" "${sbatch_args[@]}")

# The folders the jobs write into, made now: brivane checks that they are
# there. Those this run makes are removed if it submits nothing.
made_folders=()
make_folder() {
  local folder=$1 missing=()
  while [[ ! -d $folder ]]; do
    missing+=("$folder")
    folder=$(dirname "$folder")
  done
  mkdir -p "$1" || die "cannot make the folder '$1'"
  made_folders+=("${missing[@]}")  # deepest first
}
remove_made_folders() {
  local folder
  for folder in "${made_folders[@]}"; do rmdir "$folder" 2>/dev/null || true; done
  made_folders=()
}
refused() {  # refused WHAT OUTPUT: brivane's own lines, then one of ours
  printf '%s\n' "$2" >&2
  remove_made_folders
  die "brivane refused the $1 (above); nothing was submitted"
}

if [[ $check -eq 1 ]]; then
  make_folder "$(dirname "$out")"
  [[ -z $video ]] || make_folder "$(dirname "$video")"
  # The render exactly as array task 0 of $blocks runs it: every task reads
  # every flag, the input and the whole frame range the same way.
  if ! answer=$(env SLURM_ARRAY_TASK_ID=0 SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_MAX=$((blocks - 1)) \
    SLURM_ARRAY_TASK_COUNT="$blocks" SLURM_ARRAY_TASK_STEP=1 "${render_command[@]}" --check-only 2>&1); then
    refused "render flags" "$answer"
  fi
  if [[ -n $video ]] && ! answer=$("${assemble_command[@]}" --quiet --check-only 2>&1); then
    refused "video settings" "$answer"
  fi
fi

if [[ $dry_run -eq 1 ]]; then
  remove_made_folders
  echo "# render: $(quoted "${render_sbatch[@]}") <<'EOF'"
  printf '%s\nEOF\n' "$render_script"
  if [[ -n $video ]]; then
    echo "# assemble: $(quoted "${assemble_sbatch[@]}") --dependency=afterok:RENDER_JOB <<'EOF'"
    printf '%s\nEOF\n' "$assemble_script"
  fi
  exit 0
fi

command -v sbatch >/dev/null || { remove_made_folders; die "sbatch is not on PATH (is this a Slurm login node?)"; }
mkdir -p "$(dirname "$out")" "$logs"
[[ -z $video ]] || mkdir -p "$(dirname "$video")"

# --parsable prints ID or ID;CLUSTER.
answer=$("${render_sbatch[@]}" <<<"$render_script") || fail "sbatch refused the render job"
render_job=${answer%%;*}
echo "render job: $render_job ($blocks tasks, frames $frames, logs in $logs)"
if [[ -n $video ]]; then
  answer=$("${assemble_sbatch[@]}" --dependency="afterok:$render_job" <<<"$assemble_script") ||
    fail "sbatch refused the assembly job; the render job $render_job is submitted (scancel $render_job stops it)"
  assemble_job=${answer%%;*}
  echo "assemble job: $assemble_job (starts once every task of $render_job has succeeded; writes $video)"
fi
