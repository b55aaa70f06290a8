#!/usr/bin/env bash
# Photographs every page of the window in Chinese and in English under Xvfb with a CJK font.
# The application runs with an isolated HOME holding tiny generated models and media, so the
# user's own settings and folders are not touched. Pictures go to shots/zh and shots/en (or the
# folder given as the first argument).
#
#   tools/screenshots.sh [OUT]
#
# Needs: xvfb-run, ImageMagick's import, fonts-noto-cjk, python3-onnx, a built tree (build/).
# Exits with 1, naming what is missing or which pictures failed, unless every picture was taken.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-shots}")

missing=()
command -v xvfb-run >/dev/null 2>&1 || missing+=("xvfb-run (Debian package xvfb)")
command -v import >/dev/null 2>&1 || missing+=("ImageMagick's import (Debian package imagemagick)")
command -v ffmpeg >/dev/null 2>&1 || missing+=("ffmpeg")
if ! command -v fc-list >/dev/null 2>&1 || [ -z "$(fc-list :lang=zh family)" ]; then
    missing+=("a CJK font (Debian package fonts-noto-cjk)")
fi
/usr/bin/python3 -c 'import onnx' 2>/dev/null || missing+=("python3's onnx (Debian package python3-onnx)")
if [ ${#missing[@]} -gt 0 ]; then
    printf 'screenshots: missing %s\n' "${missing[@]}" >&2
    exit 1
fi
cmake --build build --target miravo_shots miravo_fake_upscaler >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/miravo-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
export MIRAVO_NO_UPDATE_CHECK=1 QT_QPA_PLATFORM=xcb
export MIRAVO_UPSCALER="$PWD/build/bin/miravo_fake_upscaler"
mkdir -p "$HOME/Videos/MIRAVO/AVSModel" "$HOME/Videos/MIRAVO/SRModel/models" "$XDG_RUNTIME_DIR" \
    "$work/media"
chmod 700 "$XDG_RUNTIME_DIR"

# Models: two tiny separation models and an empty pair for the stand-in upscaler.
for stem in instrumental vocals; do
    /usr/bin/python3 tools/make_test_model.py "$HOME/Videos/MIRAVO/AVSModel/$stem.onnx" identity 256 64
done
for model in realesr-animevideov3-x2 realesrgan-x4plus; do
    : >"$HOME/Videos/MIRAVO/SRModel/models/$model.param"
    : >"$HOME/Videos/MIRAVO/SRModel/models/$model.bin"
done

# Media.
ff() { ffmpeg -y -hide_banner -loglevel error "$@"; }
ff -f lavfi -i "sine=frequency=440:duration=6" -ac 2 -ar 44100 "$work/media/song.wav"
ff -f lavfi -i "testsrc=size=320x180:rate=30:duration=4" -f lavfi -i "sine=duration=4" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/media/clip.mp4"
ff -f lavfi -i "testsrc=size=160x120" -frames:v 1 "$work/media/picture.png"
ff -f lavfi -i "testsrc=size=160x120" -frames:v 1 "$work/media/picture.tga"
ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=12" -f lavfi -i "sine=duration=12" \
    -c:v mpeg2video -c:a mp2 -ac 2 "$work/media/rec.ts"
ff -f lavfi -i "testsrc=size=320x180:rate=30:duration=4" -f lavfi -i "sine=duration=4" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/media/clip.flv"
ff -f lavfi -i "testsrc=size=4096x8:rate=25:duration=1" -f lavfi -i "sine=duration=1" \
    -c:v libx264 -pix_fmt yuv420p10le -c:a aac -shortest "$work/media/thin.mp4"
# An ffmpeg whose trials of an encoder never answer.
printf '#!/bin/sh\ncase "$*" in *color=c=black*) exec sleep 600;; esac\nexec ffmpeg "$@"\n' \
    >"$work/media/slow-trial-ffmpeg"
chmod +x "$work/media/slow-trial-ffmpeg"

failed=()
for lang in zh en; do
    mkdir -p "$out/$lang"
    LANG=C.UTF-8 xvfb-run -a -s "-screen 0 1600x1000x24" \
        build/bin/miravo_shots --lang "$lang" --out "$out/$lang" --media "$work/media" ||
        failed+=("$lang")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "screenshots: pictures failed in: ${failed[*]} (see the FAILED lines above)" >&2
    exit 1
fi
echo "pictures in $out"
