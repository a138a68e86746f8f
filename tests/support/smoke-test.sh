#!/usr/bin/env bash
# Starts the real program on the test display, waits for its "Quilltone" window,
# takes a screenshot, asks it to quit (as a desktop session does) and expects a
# clean exit.
#   smoke-test.sh <program> <screenshot.png>
set -u
program=$1
shot=$2

if [ -n "${QUILLTONE_TEST_DISPLAY_FILE:-}" ] && [ -s "$QUILLTONE_TEST_DISPLAY_FILE" ]; then
  export DISPLAY=$(cat "$QUILLTONE_TEST_DISPLAY_FILE")
fi
[ -n "${DISPLAY:-}" ] || { echo "no display for the smoke test" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quilltone-smoke.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" TMPDIR="$scratch/tmp" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME" "$TMPDIR"

"$program" >"$scratch/out.log" 2>&1 &
pid=$!

found=0
for _ in $(seq 200); do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  if xwininfo -root -tree 2>/dev/null | grep -q '"Quilltone'; then found=1; break; fi
  sleep 0.1
done

if [ "$found" != 1 ]; then
  echo "no top-level window titled Quilltone appeared" >&2
  cat "$scratch/out.log" >&2
  kill -KILL "$pid" 2>/dev/null
  exit 1
fi

sleep 1
import -window root "$shot" 2>/dev/null || echo "screenshot failed (ImageMagick import)" >&2

kill -INT "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not quit within 10 s" >&2
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
status=$?
if [ "$status" != 0 ]; then
  echo "the program exited with status $status" >&2
  cat "$scratch/out.log" >&2
  exit 1
fi
echo "window shown, screenshot in $shot, clean exit"
