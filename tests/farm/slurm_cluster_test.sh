#!/usr/bin/env bash
# A real, one-node Slurm cluster on this machine, in a temporary folder of its
# own (its own munge key and socket, its own ports, state and logs), renders a
# shot through scripts/slurm-render.sh:
#   1. an 8-task array renders 96 frames (640x360) with motion blur into a
#      PNG sequence and the assembly job joins them; every frame equals, byte
#      for byte and by checksum, the same frames rendered on one machine, and
#      the video holds 96 frames that decode as the single render's video;
#   2. the same shot again, with one task killed after its first frames as if
#      its node were lost: the assembly job never starts, every file on disk
#      is a whole frame, and running the same command again finishes the shot
#      (the other blocks skip their frames) to the same result.
# The daemons are stopped by their PIDs when the test ends, pass or fail.
# Every wait is bounded, and all of them together by one deadline below
# ctest's timeout: a step that is too slow fails the test by name, with the
# cluster's logs, and never leaves the daemons to ctest's kill.
# Without root, Slurm or munge, or a free port, the test is skipped (exit 77).
#
# Usage: slurm_cluster_test.sh BRIVANE SLURM_RENDER_SH SEQUENCE_CHECKSUMS [SIZE]
# SIZE (default 640x360) is the frames' size: the thread-sanitizer build,
# whose renders take several times as long, gives a smaller one.
set -euo pipefail

brivane=$1 slurm_render=$2 sequence_checksums=$3 size=${4:-640x360}
readonly skip_code=77 frames=0-95 frame_count=96 blocks=8 killed_task=3
# Heavier than the defaults, so that the killed task is still rendering.
look=(--size "$size" --shutter-angle 180 --amount 8000 --flake-size 4)

skip() {
  echo "SKIPPED: $*" >&2
  exit "$skip_code"
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Seconds left of the whole test: ctest gives it 900 (tests/farm/CMakeLists.txt).
readonly deadline=$((SECONDS + 840))
seconds_left() { echo $((deadline - SECONDS)); }

# Waits at most $2 seconds for the background process $1; its exit status,
# or 124 if it is still running then.
wait_at_most() {
  local pid=$1 limit=$2 started=$SECONDS
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS - started < limit)) || return 124
    sleep 0.25
  done
  wait "$pid"
}

[[ $(id -u) -eq 0 ]] || skip "the one-node Slurm cluster needs root (its daemons run as root)"
for program in munged mungekey slurmctld slurmd sbatch scontrol sinfo squeue scancel ffmpeg ffprobe; do
  command -v "$program" >/dev/null ||
    skip "'$program' is not installed (scripts/setup.sh installs slurm-wlm, munge and ffmpeg)"
done

work=$(mktemp -d /tmp/brivane-slurm.XXXXXX)
chmod 711 "$work"  # munged wants every folder above its socket searchable
daemon_pids=()
render_pids=()  # the single-machine renders in the background

show_logs() {
  local log
  for log in "$work"/log/* "$work"/farm-*/slurm-logs/*; do
    [[ -f $log ]] || continue
    echo "---- ${log#"$work"/} (last lines)" >&2
    tail -n 15 "$log" >&2
  done
}

stop_cluster() {
  local status=$? pid
  trap - EXIT
  if [[ $status -ne 0 && $status -ne $skip_code ]]; then show_logs; fi
  if [[ ${#daemon_pids[@]} -gt 0 && -n ${SLURM_CONF:-} ]]; then
    # Jobs first, through Slurm, while its daemons still run.
    scancel --quiet --user=root 2>/dev/null || true
    for _ in $(seq 40); do
      [[ -z $(squeue -h -o %i 2>/dev/null) ]] && break
      sleep 0.25
    done
  fi
  for pid in "${render_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    # The first signal ends a render after its frame in progress; then it is killed.
    wait_at_most "$pid" 20 2>/dev/null || { kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  done
  for pid in "${daemon_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${daemon_pids[@]}"; do
    for _ in $(seq 40); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.25
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap stop_cluster EXIT

# Two ports nothing listens on, from a pseudo-random start.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
ports=()
candidate=$((20000 + RANDOM % 30000))
for _ in $(seq 200); do
  port_taken "$candidate" || ports+=("$candidate")
  [[ ${#ports[@]} -eq 2 ]] && break
  candidate=$((candidate + 1))
done
[[ ${#ports[@]} -eq 2 ]] || skip "no two free TCP ports found for slurmctld and slurmd"

# munge: our own key, socket and files.
mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/log"
mungekey --create --keyfile="$work/munge/munge.key" >/dev/null 2>&1 ||
  dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
munged --foreground --force --socket="$socket" --key-file="$work/munge/munge.key" \
  --log-file="$work/log/munged.log" --pid-file="$work/munge/munged.pid" \
  --seed-file="$work/munge/munged.seed" >"$work/log/munged.out" 2>&1 &
daemon_pids+=($!)
for _ in $(seq 40); do
  [[ -S $socket ]] && break
  sleep 0.25
done
[[ -S $socket ]] || skip "munged did not start: $(tail -n 1 "$work/log/munged.out")"

node=$(hostname -s)
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=brivanetest
SlurmctldHost=$node(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
ReturnToService=2
SlurmdParameters=config_overrides
KillWait=5
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=farm Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF

slurmctld -D -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
daemon_pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
daemon_pids+=($!)
state=""
for _ in $(seq 120); do
  state=$(sinfo -h -o %T 2>/dev/null || true)
  [[ $state == idle ]] && break
  sleep 0.25
done
if [[ $state != idle ]]; then
  if grep -qi 'address already in use' "$work"/log/*; then skip "a Slurm port was taken meanwhile"; fi
  fail "the node is not idle 30 s after the daemons started (sinfo: '${state:-no answer}')"
fi
echo "cluster up: node $node, ports ${ports[*]}, $(nproc) CPUs" >&2

# The single-machine reference (frames, checksums, video), rendered while the farm works.
mkdir "$work/single"
"$brivane" render "${look[@]}" --frames "$frames" --quiet --checksum --out "$work/single/snow.%04d.png" \
  >"$work/single/checksums.txt" &
single_frames=$!
render_pids+=($!)
"$brivane" render "${look[@]}" --frames "$frames" --quiet --out "$work/single/shot.mp4" &
single_video=$!
render_pids+=($!)
single_ready=0
wait_single() {
  ((single_ready)) && return 0
  local status=0
  wait_at_most "$single_frames" "$(seconds_left)" || status=$?
  ((status != 124)) || fail "the single-machine render of the frames is not done after $SECONDS s of the test"
  ((status == 0)) || fail "the single-machine render of the frames failed"
  wait_at_most "$single_video" "$(seconds_left)" || status=$?
  ((status != 124)) || fail "the single-machine render of the video is not done after $SECONDS s of the test"
  ((status == 0)) || fail "the single-machine render of the video failed"
  [[ $(wc -l <"$work/single/checksums.txt") -eq $frame_count ]] || fail "the single render printed no $frame_count checksums"
  single_ready=1
}

job_field() {  # job_field JOB FIELD: the field of every job (array task) of JOB, one a line
  scontrol -o show job "$1" 2>/dev/null | grep -o "$2=[^ ]*" | cut -d= -f2- || true
}

# Waits until no task of JOB is pending or running; at most $2 seconds.
wait_job_done() {
  local job=$1 limit=$2 started=$SECONDS
  (($(seconds_left) >= limit)) || limit=$(seconds_left)
  while ((SECONDS - started < limit)); do
    if ! job_field "$job" JobState | grep -qE '^(PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED)$'; then return 0; fi
    sleep 0.5
  done
  fail "job $job is not done after $limit s: $(job_field "$job" JobState | sort | uniq -c | tr '\n' ' ')"
}

# submit FOLDER [slurm-render.sh options]: prints "RENDER_JOB ASSEMBLE_JOB".
submit() {
  local folder=$1 output
  shift
  output=$("$slurm_render" --brivane "$brivane" --frames "$frames" --blocks "$blocks" --cpus 1 --fps 24 --out "$folder/snow.%04d.png" \
    --video "$folder/shot.mp4" --job-name brivane-test "$@" -- "${look[@]}" 2>&1) || fail "slurm-render.sh failed: $output"
  echo "$output" | sed 's/^/  /' >&2
  local render assemble
  render=$(awk '/^render job:/ {print $3}' <<<"$output")
  assemble=$(awk '/^assemble job:/ {print $3}' <<<"$output")
  [[ $render =~ ^[0-9]+$ && $assemble =~ ^[0-9]+$ ]] || fail "slurm-render.sh printed no job ids: $output"
  printf '%s %s\n' "$render" "$assemble"
}

# The whole shot in FOLDER equals the single render: frames byte for byte
# and by checksum, and the video's frames.
check_shot() {
  local folder=$1 frame name
  wait_single
  for ((frame = 0; frame < frame_count; ++frame)); do
    printf -v name 'snow.%04d.png' "$frame"
    cmp -s "$folder/$name" "$work/single/$name" || fail "$folder/$name differs from the single render's"
  done
  "$sequence_checksums" "$folder/snow.%04d.png" "$frames" >"$folder/checksums.txt"
  cmp -s "$folder/checksums.txt" "$work/single/checksums.txt" ||
    fail "the checksums of $folder's frames differ from brivane render --checksum"
  local counted
  counted=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    "file:$folder/shot.mp4")
  [[ $counted -eq $frame_count ]] || fail "$folder/shot.mp4 holds $counted frames, not $frame_count"
  local decoded reference
  decoded=$(ffmpeg -nostdin -v error -i "file:$folder/shot.mp4" -map 0:v:0 -f framemd5 - | grep -v '^#')
  reference=$(ffmpeg -nostdin -v error -i "file:$work/single/shot.mp4" -map 0:v:0 -f framemd5 - | grep -v '^#')
  [[ $decoded == "$reference" ]] || fail "$folder/shot.mp4 decodes to other frames than the single render's video"
  if cmp -s "$folder/shot.mp4" "$work/single/shot.mp4"; then
    echo "  $folder/shot.mp4 is byte-identical to the single render's video" >&2
  fi
}

# 1. The shot in one go.
started=$SECONDS
ids=$(submit "$work/farm-a")
read -r render_job assemble_job <<<"$ids"
wait_job_done "$assemble_job" 180
farm_seconds=$((SECONDS - started))
states=$(job_field "$render_job" JobState | sort | uniq -c | tr -s ' \n' ' ')
[[ $(job_field "$render_job" JobState | grep -c '^COMPLETED$') -eq $blocks ]] || fail "render tasks: $states"
[[ $(job_field "$assemble_job" JobState) == COMPLETED ]] ||
  fail "the assembly job ended $(job_field "$assemble_job" JobState)"
check_shot "$work/farm-a"
echo "shot through the farm: $farm_seconds s from submission to video, equal to the single render" >&2

# 2. One task killed after two frames, as if its node were lost; then resumed.
real_brivane=$brivane
wrapper=$work/brivane-losing-a-task
cat >"$wrapper" <<EOF
#!/bin/bash
# brivane, except that task $killed_task of the first array is killed once it has rendered two frames.
if [[ \${SLURM_ARRAY_TASK_ID:-} == $killed_task && ! -e $work/killed-once ]]; then
  touch $work/killed-once
  coproc RENDER { exec $(printf '%q' "$real_brivane") "\$@" --checksum; }
  read -r _ <&"\${RENDER[0]}" && read -r _ <&"\${RENDER[0]}"
  kill -KILL "\$RENDER_PID"
  echo "killed brivane after two frames" >&2
  exit 137
fi
exec $(printf '%q' "$real_brivane") "\$@"
EOF
chmod +x "$wrapper"
ids=$(submit "$work/farm-b" --brivane "$wrapper")
read -r render_job assemble_job <<<"$ids"
wait_job_done "$render_job" 120
[[ $(job_field "${render_job}_$killed_task" JobState) == FAILED ]] ||
  fail "task $killed_task ended $(job_field "${render_job}_$killed_task" JobState), not FAILED"
reason=""
for _ in $(seq 40); do
  reason=$(job_field "$assemble_job" Reason)
  [[ $reason == DependencyNeverSatisfied ]] && break
  sleep 0.25
done
[[ $(job_field "$assemble_job" JobState) == PENDING && $reason == DependencyNeverSatisfied ]] ||
  fail "the assembly job is $(job_field "$assemble_job" JobState) ($reason) after a task failed"
[[ ! -e $work/farm-b/shot.mp4 ]] || fail "a video was written although a task failed"
scancel "$assemble_job"
# Whatever the killed task left: whole frames under frame names, nothing else
# but hidden temporary files.
block_first=$((killed_task * frame_count / blocks)) block_last=$(((killed_task + 1) * frame_count / blocks - 1))
left=0
for ((frame = block_first; frame <= block_last; ++frame)); do
  printf -v name 'snow.%04d.png' "$frame"
  [[ -e $work/farm-b/$name ]] || continue
  wait_single
  cmp -s "$work/farm-b/$name" "$work/single/$name" || fail "the killed task left $name different from the single render's"
  left=$((left + 1))
done
((left >= 1 && left < block_last - block_first + 1)) ||
  fail "the killed task left $left of its $((block_last - block_first + 1)) frames: it was not killed mid-block"
stray=$(find "$work/farm-b" -maxdepth 1 -type f ! -name 'snow.[0-9][0-9][0-9][0-9].png' ! -name '.snow.*partial*' -print)
[[ -z $stray ]] || fail "files that are neither frames nor hidden temporary files: $stray"
echo "task $killed_task killed with $left of its frames written" >&2
started=$SECONDS

ids=$(submit "$work/farm-b" --brivane "$wrapper")
read -r render_job assemble_job <<<"$ids"
wait_job_done "$assemble_job" 180
farm_seconds=$((SECONDS - started))
[[ $(job_field "$assemble_job" JobState) == COMPLETED ]] ||
  fail "the resumed assembly job ended $(job_field "$assemble_job" JobState)"
for ((task = 0; task < blocks; ++task)); do
  log=$work/farm-b/slurm-logs/render-${render_job}_$task.log
  expected=$((frame_count / blocks))
  ((task == killed_task)) && expected=$left
  grep -q "^brivane: $expected of $((frame_count / blocks)) frames already complete" "$log" ||
    fail "resumed task $task did not skip its $expected finished frames: $(cat "$log")"
done
check_shot "$work/farm-b"
echo "resumed: $farm_seconds s from resubmission to video, equal to the single render" >&2
