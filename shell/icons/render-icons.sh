#!/usr/bin/env bash
# Renders the application icons from logo.svg. The icons are committed; run
# this only after changing the drawing. Needs Chromium (a faithful SVG
# renderer) and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo '<html><body style="margin:0;background:transparent">'
  sed 's/<svg /<svg style="display:block" /' logo.svg
  echo '</body></html>'
} > "$work/logo.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
  --window-size=512,512 --screenshot="$work/512.png" "file://$work/logo.html" 2>/dev/null
for size in 16 32 48 128 256; do
  convert "$work/512.png" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$work/$size.png"
done
cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" icon.ico
# icns: a header, then one PNG per size under its four-letter type.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
chunks = b""
for kind, size in ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512)):
    data = open(f"{work}/{size}.png", "rb").read()
    chunks += kind + struct.pack(">I", len(data) + 8) + data
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(chunks) + 8) + chunks)
PY
