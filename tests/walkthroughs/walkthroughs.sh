#!/usr/bin/env bash
# The walk-throughs of docs/WALKTHROUGHS.md, command for command, on a fresh
# device root: scripts/run with its console on a pipe (what a user types
# there goes into it), and the second terminal's commands run beside it. A
# console command given as `kalvor-panel COMMAND` is the same command on a
# connection of its own. Each wait is for what the walk-through says the
# user sees, with a deadline; a failure names the step and shows the screen.
set -euo pipefail
top=${KALVOR_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
bin=${KALVOR_BUILD:-$top/build}/bin
work=$(mktemp -d /tmp/kalvor-walk-XXXXXX)
export KALVOR_ROOT=$work/device
run_pid=
holder_pid=
finish() {
  local status=$?
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
    echo quit >&7 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$run_pid" 2>/dev/null || true
  fi
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "$status" -ne 0 ]; then
    echo "---- scripts/run said:"; cat "$work/run.out" 2>/dev/null || true
    echo "---- dev/debug.log (end):"; tail -n 40 "$KALVOR_ROOT/dev/debug.log" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

fail() { echo "walkthroughs: $*" >&2; echo "---- the screen:"; "$bin/kalvor-panel" show 2>&1 | head -n 60 || true; exit 1; }
panel() { "$bin/kalvor-panel" "$@" >/dev/null || fail "'$*' was not answered ok"; }
shows() { "$bin/kalvor-panel" show 2>/dev/null | grep -qF -- "$1"; }
# until SECONDS WHAT TEST...: waits for TEST to succeed.
until_() {
  local seconds=$1 what=$2 deadline
  shift 2
  deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what never happened"
    sleep 0.2
  done
}
said() { grep -qF -- "$1" "$work/run.out"; }
on_page() { "$bin/kalvor-panel" show 2>/dev/null | grep -qx "page $1"; }

# ---- The README puts the user's path first: what it is, the commands, a
# first measurement (begun within its first 100 lines), the walk-throughs,
# the screen, the output; then what the system does not do, whose details
# are in a document of docs/ that it names.
readme=$top/README.md
heading() { grep -nx "## $1" "$readme" | head -n 1 | cut -d: -f1; }
last=0
for h in "Commands" "A first measurement" "Walkthroughs" "What the screen shows" "Where the output goes" \
  "What the system does not do"; do
  at=$(heading "$h")
  [ -n "$at" ] && [ "$at" -gt "$last" ] || fail "README.md: \"## $h\" is missing or out of the user's order"
  last=$at
done
[ "$(heading "A first measurement")" -le 100 ] || fail "README.md: the first measurement begins after line 100"
limits=$(sed -n "/^## What the system does not do/,/^## /p" "$readme" | grep -o 'docs/[A-Z]*\.md' | head -n 1)
[ -n "$limits" ] && [ -f "$top/$limits" ] || fail "README.md: what the system does not do names no document of docs/"

# ---- The run command's own answers.
"$top/scripts/run" --help >"$work/help.out" || fail "scripts/run --help did not end with 0"
grep -q '^usage: scripts/run' "$work/help.out" || fail "scripts/run --help printed no usage"
status=0
"$top/scripts/run" q75 >"$work/typo.out" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a mistyped variant ended with $status, not 2"
grep -q "unknown argument 'q75'" "$work/typo.out" && grep -q '^usage:' "$work/typo.out" ||
  fail "a mistyped variant printed no usage: $(cat "$work/typo.out")"
[ ! -e "$KALVOR_ROOT" ] || fail "a refused command line made the device root"
status=0
"$top/scripts/run" --scenario "$work/no-such.scenario" >"$work/scenario.out" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q "no scenario file" "$work/scenario.out" ||
  fail "a missing scenario ended with $status: $(cat "$work/scenario.out")"

# A second terminal without the run's device root: the console says which
# root it looked in and how to name the right one.
status=0
KALVOR_ROOT=$work/elsewhere "$bin/kalvor-panel" show >"$work/elsewhere.out" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -qF "KALVOR_ROOT is $work/elsewhere" "$work/elsewhere.out" ||
  fail "kalvor-panel without a program ended with $status: $(cat "$work/elsewhere.out")"

# ---- Start: scripts/run printer, its console on a pipe held open.
mkfifo "$work/console"
sleep 100000 >"$work/console" &
holder_pid=$!
"$top/scripts/run" printer <"$work/console" >"$work/run.out" 2>&1 &
run_pid=$!
exec 7>"$work/console"
until_ 300 "the console's start" said "Panel console:"
[ "$(stat -c %a "$KALVOR_ROOT")" = 700 ] || fail "the device root is not its owner's alone"
until_ 60 "the first page" on_page 1

# A second run on the same root refuses before it touches anything.
status=0
"$top/scripts/run" </dev/null >"$work/second.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a second scripts/run on the root ended with $status"
grep -q "another scripts/run uses the device root" "$work/second.out" || fail "the second run said: $(cat "$work/second.out")"
on_page 1 || fail "the first run is unreachable after a second one was refused"

# ---- A first measurement, saved (what the export and the printout carry).
panel key START
until_ 20 "the RPE reading" shows 'rezultat.textBlock TextBlock enabled "0.09"'
# The current beside the reading is the measured one, and its label says so.
shows 'currentimtext TextBlock enabled "Im"' || fail "the measured current is not labelled Im"
panel key START
panel key SAVE
until_ 10 "the save page" on_page 13
for c in "click CustomerName" "click KeyA" "click KeyC" "click KeyM" "click KeyE" "click AddCustomer"; do panel $c; done
until_ 10 "the save page again" on_page 13
panel key SAVE
until_ 10 "the return to page 1" on_page 1

# ---- An HV test in MANUAL.
panel key FUNCTION
panel click ButtonHVFlash
until_ 10 "the HV page" on_page 4
panel key START
until_ 10 "the probe question" shows "correctProbes"
panel click MessageYes
until_ 10 "READY" shows 'ReadyText TextBlock enabled "READY"'
panel hold START 5000
until_ 15 "the HV verdict" shows "statusicon.OK Image"
shows 'PFResult TextBlock enabled "510"' || fail "the HV test showed no test voltage"

# ---- Export to a USB disk.
panel key MENU
panel click ButtoMemory
until_ 10 "the memory menu" on_page 25
beeps() { grep -c BeepEnabled_ "$KALVOR_ROOT/dev/debug.log" || true; }
before=$(beeps)
"$bin/kalvor-panel" plug | grep -qF "disk 1 is $KALVOR_ROOT/USB HD" || fail "plug named no disk folder"
# The program hears the disk arrive with its click.
until_ 10 "the disk's arrival" eval '[ "$(beeps)" -gt "$before" ]'
panel click ButtonSendToUsb
until_ 10 "the transfer question" shows 'MessageText TextBlock enabled "TRANSFER?"'
panel click MessageYes
until_ 10 "the export's message" shows "Exporting to USB disk..."
until_ 60 "the export's end" eval '! shows "Exporting to USB disk..."'
compgen -G "$KALVOR_ROOT/USB HD/ACME_*.zbs" >/dev/null || fail "no .zbs archive on the disk"

# ---- Print and read the printout.
panel key EXIT
panel key EXIT
panel key RECALL
until_ 10 "the recall list" on_page 17
panel key RECALL
until_ 10 "the viewer" on_page 47
# Before its PRINT screen the button is there but hidden, and the panel says
# so (as it does on a run without the printer).
said_=$("$bin/kalvor-panel" click PrintButton 2>&1 || true)
[ "$said_" = "error: PrintButton is not shown on this page" ] || fail "a click on the hidden PrintButton said: $said_"
panel key RECALL
until_ 10 "the print screen" shows "PrintButton Button enabled"
panel click PrintButton
until_ 30 "the printout's end" grep -q '^\*\*\*\*\*\*\*\*' "$KALVOR_ROOT/dev/printer.txt"
grep -q '^CUSTOMER   :ACME$' "$KALVOR_ROOT/dev/printer.txt" || fail "the printout names no customer: $(cat "$KALVOR_ROOT/dev/printer.txt")"
grep -q 'RESULT     :0.09 Ω' "$KALVOR_ROOT/dev/printer.txt" || fail "the printout shows no result"

# ---- An auto test: made, run, filed, recalled and printed.
panel key EXIT
panel key EXIT
panel key MENU
until_ 10 "the menu" on_page 24
panel click ButtonAUTOTest
until_ 10 "the auto tests" shows 'Header TextBlock enabled "AUTO TESTS"'
panel click AutoCreateNew
until_ 10 "the name page" on_page 42
for c in P U M P; do panel click QWERTYKeyboard.Key$c; done
panel click Enter
until_ 10 "the step selection" shows 'StepsText TextBlock enabled "Steps: 0/8"'
panel click ButtonRpe2Wire
until_ 10 "the RPE 2-wire step page" shows 'AUTOComplete Button enabled "DONE"'
panel click AUTOComplete
until_ 10 "the first step" shows 'StepsText TextBlock enabled "Steps: 1/8"'
panel click ButtonRpe4Wire
until_ 10 "the RPE 4-wire step page" shows 'AUTOComplete Button enabled "DONE"'
panel click AUTOComplete
until_ 10 "the second step" shows 'StepsText TextBlock enabled "Steps: 2/8"'
panel click EndButton
until_ 10 "the test's steps" shows 'Header TextBlock enabled "Auto test: PUMP"'
panel click Use
until_ 10 "the run" shows 'Header TextBlock enabled "Running: PUMP"'
panel key START
until_ 10 "the first step's page" on_page 1
shows 'MeasurementAUTOLabel TextBlock enabled "AUTO RUN"' || fail "the step's page does not say AUTO RUN"
panel key START
until_ 20 "the first step's reading" shows 'rezultat.textBlock TextBlock enabled "0.09"'
panel key START
until_ 20 "the first step's result on the run" shows 'ItemResultSTEP1 TextBlock enabled "0.09 Ω"'
panel key START
until_ 10 "the second step's page" on_page 2
panel key START
until_ 20 "the second step's reading" shows 'rezultat.textBlock TextBlock enabled "0.123"'
panel key START
until_ 20 "the second step's result on the run" shows 'ItemResultSTEP2 TextBlock enabled "0.123 Ω"'
# The box "All steps done. Save the auto test." follows the list by 300 ms and
# stays 2 s; a SAVE while it (or "Saving...") is shown is refused, so SAVE is
# pressed again until the save page opens, as a user does after the box.
save_run() { panel key SAVE; sleep 0.3; on_page 13; }
until_ 20 "the run's save page" save_run
shows 'CustomerName Button enabled "ACME"' || fail "the run's save page does not offer ACME"
shows 'LocationName Button enabled "PUMP001" caption "AUTO TEST"' || fail "the run's save page does not name it PUMP001"
panel key SAVE
until_ 10 "the emptied run" shows 'Description TextBlock enabled "1 / 2 "'
panel key EXIT
panel key EXIT
panel key RECALL
until_ 10 "the recall list of the run's customer" shows 'LevelNamesList#0 ListBoxItem enabled "002 - PUMP001"'
shows 'CustomerName Button enabled "ACME"' || fail "RECALL did not open on the run's customer"
panel key RECALL
until_ 10 "the run in the viewer" shows 'AutoTestHeader TextBlock enabled "AUTO TEST"'
shows 'rezultat.textBlock TextBlock enabled "PASS"' || fail "the viewer shows no PASS for the run"
panel key RECALL
until_ 10 "the run's print screen" shows "PrintButton Button enabled"
panel click PrintButton
until_ 30 "the run's printout" eval '[ "$(grep -c "^\*\*\*\*\*\*\*\*" "$KALVOR_ROOT/dev/printer.txt")" -ge 2 ]'
grep -q '^_______ 002 - AUTO TEST ________$' "$KALVOR_ROOT/dev/printer.txt" &&
  grep -q '^  AUTO TEST  :PUMP$' "$KALVOR_ROOT/dev/printer.txt" &&
  grep -q '^  RESULT     :OK\*$' "$KALVOR_ROOT/dev/printer.txt" ||
  fail "the printout does not hold the run: $(cat "$KALVOR_ROOT/dev/printer.txt")"

# ---- The PC reads the instrument.
until_ 120 "the PC link's readiness" said "the PC link is ready"
"$bin/pc-sim" identity >"$work/identity.out" || fail "pc-sim identity failed: $(cat "$work/identity.out")"
grep -q '^tag: MELKRIS3$' "$work/identity.out" || fail "pc-sim identity read: $(cat "$work/identity.out")"

# ---- Install an update: the package, then two console commands.
panel unplug
"$top/scripts/update-package" >/dev/null
echo plug >&7
until_ 20 "the update offer" shows "DO YOU WANT TO UPDATE"
echo "click MessageYes" >&7
until_ 30 "the hand-over to the Updater" said "isp-sim plays the boards' boot loaders"
until_ 240 "the new program" said "the new program is up"
[ "$(cat "$KALVOR_ROOT/USB HD/UPDATE/UPDATE.A")" = YES ] || fail "the package is not marked installed"
# One chip plays both boards: it ends up holding the second image.
[ "$(head -c 4 "$KALVOR_ROOT/dev/board-flash.bin" | od -An -tx1 | tr -d ' \n')" = 0e1b2835 ] ||
  fail "the chip does not hold the package's variac image"
cmp -s "$KALVOR_ROOT/FlashDisk/Melkaris/Melkaris1.exe" "$KALVOR_ROOT/USB HD/UPDATE/1/Melkaris1Q57.a" ||
  fail "the installed main program is not the package's"
shows "page " || fail "the new program does not answer"

# ---- A package for a root of the CEDDK hardware lands on its disk, "Hard
# Disk", without the word ceddk: a package on "USB HD" is never seen there.
ceddk_root=$work/ceddk-device
"$top/scripts/device" "$ceddk_root" ceddk >/dev/null
KALVOR_ROOT=$ceddk_root "$top/scripts/update-package" >"$work/ceddk-package.out" ||
  fail "update-package on a CEDDK root failed: $(cat "$work/ceddk-package.out")"
[ -f "$ceddk_root/Hard Disk/UPDATE/updater.a" ] && [ ! -e "$ceddk_root/USB HD" ] ||
  fail "update-package did not take the CEDDK root's disk: $(cat "$work/ceddk-package.out")"
# The word of the other hardware is refused, naming the root's own.
status=0
KALVOR_ROOT=$ceddk_root "$top/scripts/update-package" q57 >"$work/q57-on-ceddk.out" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q "give ceddk" "$work/q57-on-ceddk.out" && [ ! -e "$ceddk_root/USB HD" ] ||
  fail "update-package q57 on a CEDDK root ended with $status: $(cat "$work/q57-on-ceddk.out")"

# ---- quit ends the run with 0.
echo quit >&7
until_ 60 "the run's end" eval '! kill -0 "$run_pid" 2>/dev/null'
status=0
wait "$run_pid" || status=$?
run_pid=
[ "$status" -eq 0 ] || fail "scripts/run ended with $status after quit"
echo "walkthroughs: all passed"
