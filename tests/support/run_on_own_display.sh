#!/bin/sh
# Runs one test on an X display of its own. On the one display that
# `ctest -j` would otherwise share, a window that another suite maps over
# this suite's window covers its pixels and sends it leave events, which end
# its hover; pixel probes and pointer checks then fail for no fault of ours.
# Xvfb picks a free display number itself (-displayfd), so suites started
# side by side never race for one. The server is ended by its pid.
set -eu
if ! command -v Xvfb >/dev/null; then
  # On whatever display the caller has: a suite that finds none skips itself,
  # or fails under CI=true.
  echo "run_on_own_display: Xvfb is not installed; the test runs on DISPLAY='${DISPLAY:-}'" >&2
  exec "$@"
fi
work="$(mktemp -d)"
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# The number is written once the server takes connections.
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$work/xvfb.log" >&2
    echo "run_on_own_display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
number="$(tr -d ' \n' <"$work/display")"
if [ -z "$number" ]; then
  cat "$work/xvfb.log" >&2
  echo "run_on_own_display: Xvfb gave no display number within 10 s" >&2
  exit 1
fi

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
