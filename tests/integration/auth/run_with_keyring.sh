#!/bin/sh
# Runs one test, with its arguments, on a private session bus with an
# unlocked GNOME Keyring in a temporary HOME. The keyring daemon is ended by
# its pid when the test ends; the bus ends with dbus-run-session.
# QUORVALIS_TEST_KEYRING is set only once the daemon owns the Secret Service
# name: without it a test skips itself, or fails under CI=true
# (tests/support/required_environment.h).
set -eu
unset QUORVALIS_TEST_KEYRING
test_binary="$1"
shift
for tool in dbus-run-session gnome-keyring-daemon secret-tool dbus-send; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_with_keyring: $tool is not installed; the test runs without a keyring" >&2
    exec "$test_binary" "$@"
  fi
done
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
dbus-run-session -- sh -c '
  printf "%s" "$(head -c 16 /dev/urandom | od -An -tx1 | tr -d " \n")" \
    | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  # Until the daemon owns the Secret Service name, for at most 10 s
  # (a loaded machine can be slow to start it).
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
      export QUORVALIS_TEST_KEYRING=1
      break
    fi
    sleep 0.1
  done
  if [ -z "${QUORVALIS_TEST_KEYRING:-}" ]; then
    echo "run_with_keyring: the keyring daemon did not own org.freedesktop.secrets within 10 s" >&2
  fi
  status=0
  "$0" "$@" || status=$?
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
  exit "$status"' "$test_binary" "$@"
