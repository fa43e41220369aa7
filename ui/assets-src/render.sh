#!/usr/bin/env bash
# Renders the hand-drawn pictures into ui/public. Run once after changing a source here and
# commit the results; the build uses the committed files. Needs rsvg-convert (librsvg2-bin)
# and ImageMagick's convert for the icon file.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
public="$here/../public"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT

rsvg-convert -w 210 -h 40 "$here/logo.svg" -o "$public/logo.png"
rsvg-convert -w 707 -h 1373 "$here/mouse_q5v.svg" -o "$public/products/mouse_q5v.png"
rsvg-convert -w 128 -h 128 "$here/favicon.svg" -o "$tmp/favicon.png"
# One 128 x 128 image of 32 bits per pixel (BMP form with alpha) inside the .ico.
convert "$tmp/favicon.png" -define icon:format=bmp "$public/favicon.ico"
