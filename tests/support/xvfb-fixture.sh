#!/usr/bin/env bash
# Starts or stops the virtual display that windowed tests share.
#   xvfb-fixture.sh start|stop <state folder>
# The chosen display (":N") is written to <state folder>/display, and the key
# it takes connections with to <state folder>/xauthority. The server lets in
# only clients that hold the key: the tests that hold the fixture are given it,
# and nothing else reaches the display, not even through the framework's
# fall-back to ":0" when DISPLAY is unset (a unit test, or a plug-in's own
# copy of the framework inside one, would otherwise open windows on it and
# be ended by the X library when the fixture stops).
set -u
action=$1
state=$2
mkdir -p "$state"

stop() {
  if [ -f "$state/xvfb.pid" ]; then
    pid=$(cat "$state/xvfb.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/display" "$state/xauthority"
}

case "$action" in
  start)
    stop
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
    # The server picks a free display itself and writes its number once it
    # takes connections: two test runs starting at once (two clones of the
    # project) never end up on one display.
    # One entry for any host and any display number (family ffff, no
    # number): the display's number is known only once the server runs.
    cookie=$(mcookie)
    protocol=$(printf 'MIT-MAGIC-COOKIE-1' | od -An -tx1 | tr -d ' \n')
    (umask 077; : >"$state/xauthority")
    echo "ffff 0000  0000  0012 $protocol 0010 $cookie" | xauth -q -f "$state/xauthority" nmerge - \
      || { echo "could not write the display's key" >&2; exit 1; }
    : >"$state/display.new"
    Xvfb -displayfd 3 -auth "$state/xauthority" -screen 0 1280x800x24 -nolisten tcp 3>"$state/display.new" >"$state/xvfb.log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
      [ -s "$state/display.new" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    n=$(tr -dc '0-9' <"$state/display.new")
    rm -f "$state/display.new"
    if [ -n "$n" ] && kill -0 "$pid" 2>/dev/null; then
      echo "$pid" >"$state/xvfb.pid"
      echo ":$n" >"$state/display"
      echo "virtual display :$n started"
      exit 0
    fi
    kill "$pid" 2>/dev/null
    echo "could not start Xvfb" >&2
    cat "$state/xvfb.log" >&2
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop <state folder>" >&2
    exit 2
    ;;
esac
