#!/bin/sh
# Runs one test on a private session bus with an unlocked GNOME Keyring in a
# temporary HOME; the bus (and with it the keyring daemon) ends with the test.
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
    | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$0"' "$test_binary"
