#!/bin/sh
# Stand-in for ffmpeg that loses a race for its output name, selected through MIRAVO_FFMPEG.
# Just before it runs, "another program" writes the line "foreign" to $RACING_FFMPEG_FOREIGN
# (when set and nothing is there yet; with $RACING_FFMPEG_AFTER set, only on a call that has
# an argument equal to it). It then waits $RACING_FFMPEG_SLEEP seconds when that is
# set, and runs the real ffmpeg ($RACING_FFMPEG_REAL) with its own arguments; without "-y" the
# real one refuses to overwrite an existing output.
race=${RACING_FFMPEG_FOREIGN:-}
if [ -n "$race" ] && [ -n "${RACING_FFMPEG_AFTER:-}" ]; then
    race=
    for arg in "$@"; do
        [ "$arg" = "$RACING_FFMPEG_AFTER" ] && race=$RACING_FFMPEG_FOREIGN
    done
fi
if [ -n "$race" ] && [ ! -e "$race" ]; then
    echo foreign >"$race"
fi
if [ -n "${RACING_FFMPEG_SLEEP:-}" ]; then
    sleep "$RACING_FFMPEG_SLEEP"
fi
exec "$RACING_FFMPEG_REAL" "$@"
