#!/bin/sh
# Runs a program on a private session bus with a Secret Service of its own:
# gnome-keyring in a fresh home, its login keyring created and unlocked with
# a password (an empty one would create no login keyring).
#   with-keyring.sh PROGRAM [ARGS...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
status=0
HOME="$home" XDG_RUNTIME_DIR="$home/run" WC_KEYRING_TEST=1 \
  dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
  sh "$@" || status=$?
exit "$status"
