#!/usr/bin/env bash
# Every board scenario shipped in sim/board/scenarios/, played as the README
# says: `scripts/run --scenario FILE` on a fresh device root. Under each the
# board answers the program's greeting (the file's rules come before the
# default answers) and the program comes up on its first page; the README's
# own examples go on to the HV test they are written for. One run ends with
# Ctrl-C (SIGINT to its process group, as a terminal sends it) and must end
# with 0, as `quit` does. A few runs go side by side, each on its own root.
set -euo pipefail
top=${KALVOR_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
bin=${KALVOR_BUILD:-$top/build}/bin
work=$(mktemp -d /tmp/kalvor-scenarios-XXXXXX)
finish() {
  local status=$?
  # A run left behind by a failed check: its console gets quit, then a
  # signal.
  local d
  for d in "$work"/*/; do
    [ -f "$d/run.pid" ] || continue
    kill -0 "$(cat "$d/run.pid")" 2>/dev/null && echo quit >"$d/console" 2>/dev/null &
  done
  sleep 1
  for d in "$work"/*/; do
    [ -f "$d/run.pid" ] && kill "$(cat "$d/run.pid")" 2>/dev/null || true
    [ -f "$d/holder.pid" ] && kill "$(cat "$d/holder.pid")" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

# The build is done once here, so that the side-by-side runs find it done.
"$top/scripts/run" --help >/dev/null

# play NAME: one run of sim/board/scenarios/NAME.scenario; prints what went
# wrong and ends with 1, or ends with 0.
play() {
  local name=$1 dir=$work/$1 deadline status
  mkdir -p "$dir"
  export KALVOR_ROOT=$dir/device
  local panel="$bin/kalvor-panel"
  fail() {
    echo "$name: $*"
    echo "---- scripts/run said:"; cat "$dir/run.out"
    echo "---- the screen:"; "$panel" show 2>&1 | head -n 40 || true
    echo "---- dev/debug.log (end):"; tail -n 20 "$KALVOR_ROOT/dev/debug.log" 2>/dev/null || true
    exit 1
  }
  until_() {
    local seconds=$1 what=$2
    shift 2
    deadline=$((SECONDS + seconds))
    until "$@"; do
      [ $SECONDS -lt $deadline ] || fail "$what never happened"
      sleep 0.2
    done
  }
  shows() { "$panel" show 2>/dev/null | grep -qF -- "$1"; }
  mkfifo "$dir/console"
  sleep 100000 >"$dir/console" &
  echo $! >"$dir/holder.pid"
  # Its own session, SIGINT not ignored: the run takes Ctrl-C as from a
  # terminal.
  setsid env --default-signal=INT "$top/scripts/run" --scenario "$top/sim/board/scenarios/$name.scenario" \
    <"$dir/console" >"$dir/run.out" 2>&1 &
  local run=$!
  echo $run >"$dir/run.pid"
  until_ 120 "the console" grep -qsF "Panel console:" "$dir/run.out"
  until_ 60 "the board's answer to the greeting" grep -qsF "PREJETO:>10RA00:" "$KALVOR_ROOT/dev/debug.log"
  until_ 60 "the first page" eval '"$panel" show 2>/dev/null | grep -qx "page 1"'
  case $name in
    hv-silent|hv-710-pass)
      "$panel" key FUNCTION >/dev/null && "$panel" click ButtonHVFlash >/dev/null || fail "no HV page"
      until_ 10 "the HV page" eval '"$panel" show 2>/dev/null | grep -qx "page 4"'
      "$panel" key START >/dev/null
      until_ 10 "the probe question" shows "correctProbes"
      "$panel" click MessageYes >/dev/null
      until_ 10 "READY" shows 'ReadyText TextBlock enabled "READY"'
      "$panel" hold START 5000 >/dev/null || fail "hold START was refused"
      if [ "$name" = hv-silent ]; then
        # The board took the start and then went silent: the alarm that only
        # a restart leaves.
        until_ 15 "the alarm" shows 'MessageBox TextBlock enabled "DANGER: high voltage fault. Test stopped."'
        shows 'PFResult TextBlock enabled "510"' || fail "the HV start was not answered"
      else
        until_ 15 "the pass" shows "statusicon.OK Image"
      fi
      ;;
  esac
  if [ "$name" = rcd-202 ]; then
    kill -INT -- "-$run"
  else
    echo quit >"$dir/console"
  fi
  deadline=$((SECONDS + 60))
  while kill -0 "$run" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the run did not end"
    sleep 0.2
  done
  status=0
  wait "$run" || status=$?
  rm -f "$dir/run.pid"
  [ "$status" -eq 0 ] || fail "scripts/run ended with $status"
}

names=()
for f in "$top"/sim/board/scenarios/*.scenario; do names+=("$(basename "$f" .scenario)"); done
[ ${#names[@]} -gt 0 ] || { echo "scenarios: none shipped?"; exit 1; }
side=${KALVOR_SCENARIO_RUNS:-3}
failed=0
running=0
for name in "${names[@]}"; do
  if [ $running -ge "$side" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  (play "$name") &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ $failed -eq 0 ] || { echo "scenarios: some failed (above)"; exit 1; }
echo "scenarios: all ${#names[@]} played"
