#!/usr/bin/env bash
# Starts or stops a JACK server on its dummy driver for the live-audio tests.
#   jack-fixture.sh start|stop <state folder> <server name>
# Tests reach it through JACK_DEFAULT_SERVER=<server name>.
set -u
action=$1
state=$2
server=$3
mkdir -p "$state"
export JACK_NO_AUDIO_RESERVATION=1

stop() {
  if [ -f "$state/jackd.pid" ]; then
    pid=$(cat "$state/jackd.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      # A server killed hard leaves its name taken: wait for a clean exit.
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$state/jackd.pid"
  fi
}

case "$action" in
  start)
    stop
    command -v jackd >/dev/null || { echo "jackd is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
    jackd -n "$server" -d dummy -r 48000 -p 512 >"$state/jackd.log" 2>&1 &
    pid=$!
    echo "$pid" >"$state/jackd.pid"
    if JACK_DEFAULT_SERVER="$server" jack_wait -w -t 10 >/dev/null 2>&1; then
      echo "JACK server '$server' (dummy driver) started"
      exit 0
    fi
    echo "JACK server '$server' did not start" >&2
    cat "$state/jackd.log" >&2
    stop
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop <state folder> <server name>" >&2
    exit 2
    ;;
esac
