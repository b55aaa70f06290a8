#!/bin/sh
# Stand-in for ffmpeg or the upscaler (selected through MIRAVO_FFMPEG or MIRAVO_UPSCALER) whose
# output folder meets trouble during a run. It runs $HOSTILE_REAL with its own arguments. On a
# call with an argument that starts with $HOSTILE_MATCH (every call when that is empty),
# $HOSTILE_DO happens first, or after the real run when $HOSTILE_AFTER is set:
#   full    the disk is full: as ffmpeg does for a WAV there, it prints the output header and
#           "No space left on device", leaves an empty file at its last argument and exits
#           with 0 (the real program does not run)
#   fail    it prints "Conversion failed!" and exits with 1 (the real program does not run)
#   move    the folder $HOSTILE_DIR is renamed to $HOSTILE_DIR.moved
#   remove  the folder $HOSTILE_DIR is removed with its contents
#   lock    the folder $HOSTILE_DIR is made read-only
hit=
for arg in "$@"; do
    case "$arg" in
    "${HOSTILE_MATCH:-}"*) hit=1 ;;
    esac
done
[ -n "$hit" ] || exec "$HOSTILE_REAL" "$@"

for last in "$@"; do :; done
case "${HOSTILE_DO:-}" in
full)
    echo "Output #0, wav, to '$last':" >&2
    : >"$last"
    echo "Error writing trailer of $last: No space left on device" >&2
    exit 0
    ;;
fail)
    echo "Conversion failed!" >&2
    exit 1
    ;;
esac

act() {
    case "${HOSTILE_DO:-}" in
    move) mv "$HOSTILE_DIR" "$HOSTILE_DIR.moved" ;;
    remove) rm -rf "$HOSTILE_DIR" ;;
    lock) chmod 0555 "$HOSTILE_DIR" ;;
    esac
}
if [ -n "${HOSTILE_AFTER:-}" ]; then
    "$HOSTILE_REAL" "$@"
    status=$?
    act
    exit $status
fi
act
exec "$HOSTILE_REAL" "$@"
