#!/bin/sh
# Stand-in for ffmpeg in tests, selected through MIRAVO_FFMPEG.
# Appends its arguments, one a line, and a line "--" to $FAKE_FFMPEG_LOG. With FAKE_FFMPEG_FAIL
# set it prints no output header and exits with 1; otherwise it prints the header of output 0,
# waits $FAKE_FFMPEG_SLEEP seconds when that is set, and copies its first input (the argument
# after the first "-i") to its last argument. A call that writes to a pipe ("pipe:1": a decode or
# a packet listing) is logged and passed to the real ffmpeg on PATH.
log=${FAKE_FFMPEG_LOG:-/dev/null}
for arg in "$@"; do
    printf '%s\n' "$arg" >>"$log"
done
printf -- '--\n' >>"$log"
for last in "$@"; do :; done
if [ "$last" = "pipe:1" ]; then
    exec ffmpeg "$@"
fi
if [ -n "${FAKE_FFMPEG_FAIL:-}" ]; then
    echo "Conversion failed!" >&2
    exit 1
fi
first=
previous=
for last in "$@"; do
    if [ -z "$first" ] && [ "$previous" = "-i" ]; then
        first=$last
    fi
    previous=$last
done
echo "Output #0, wav, to '$last':" >&2
if [ -n "${FAKE_FFMPEG_SLEEP:-}" ]; then
    : >"$last"
    sleep "$FAKE_FFMPEG_SLEEP"
fi
cp "$first" "$last" || exit 1
exit 0
