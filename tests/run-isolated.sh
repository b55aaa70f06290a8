#!/usr/bin/env bash
# Runs one test headless, with a fresh home and config folder, so no test touches
# the real user's settings or Videos folder.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/miravo-test.XXXXXX")
mkdir -p "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
export QT_QPA_PLATFORM=offscreen MIRAVO_NO_UPDATE_CHECK=1
"$@"
status=$?
rm -rf "$home"
exit $status
