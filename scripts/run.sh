#!/usr/bin/env bash
# Starts Quilltone; with no display, under a virtual one.
set -eu
program=$1
if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi
echo "No display found (DISPLAY is not set): starting Quilltone under a virtual display (Xvfb)."
echo "The window is not visible on any screen; stop the program with Ctrl+C."
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$program"
