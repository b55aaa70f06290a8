#!/usr/bin/env bash
# Photographs the audio-separation page and its editor in Chinese and in English under Xvfb,
# with an isolated HOME and generated media, then a run with a slow generated model.
# Pictures: OUT/avs-zh-*.png, OUT/avs-en-*.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-shots}")
mkdir -p "$out"
cmake --build build --target avs_page_shots >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/avs-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
ff() { ffmpeg -y -hide_banner -loglevel error "$@"; }
ff -f lavfi -i "sine=frequency=440:duration=6" -ac 2 -ar 44100 "$work/song.wav"
ff -f lavfi -i "testsrc=size=320x180:rate=30:duration=4" -f lavfi -i "sine=duration=4" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
# A slow model, so that the run can be seen.
/usr/bin/python3 tools/make_test_model.py "$work/heavy.onnx" heavy 256 16 40
export AVS_SHOTS_MODEL="$work/heavy.onnx"
for lang in zh en; do
    LANG=C.UTF-8 xvfb-run -a -s "-screen 0 1600x1000x24" \
        build/bin/avs_page_shots "$lang" "$out/avs-$lang" "$work/song.wav" "$work/clip.mp4"
done
