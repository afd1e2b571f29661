#!/bin/sh
# Runs one test on a private session bus with an unlocked GNOME Keyring in a
# temporary HOME. The keyring daemon is ended by its pid when the test ends;
# the bus ends with dbus-run-session.
set -eu
test_binary="$1"
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null \
    || ! command -v secret-tool >/dev/null; then
  exec "$test_binary"   # skips itself without QUORVALIS_TEST_KEYRING
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
QUORVALIS_TEST_KEYRING=1 dbus-run-session -- sh -c '
  printf "%s" "$(head -c 16 /dev/urandom | od -An -tx1 | tr -d " \n")" \
    | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  # Until the daemon owns the Secret Service name (a test that finds no
  # keyring skips itself).
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  status=0
  "$0" || status=$?
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
  exit "$status"' "$test_binary"
