#!/usr/bin/env bash
# Draws the program's icon (resources/icons/tarvik.svg: a drive with a check mark) at the
# hicolor theme's usual sizes with ImageMagick's own drawing, which needs no SVG library.
# The PNGs are committed; run this again after the SVG changes.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p icons
for size in 16 32 48 64 128 256; do
  k=$(python3 -c "print($size/64)")
  s() { python3 -c "print(' '.join(str(round(float(v)*$k, 2)) for v in '$*'.split()))"; }
  convert -size "${size}x${size}" xc:none \
    -fill '#2f5d8a' -draw "roundrectangle $(s 6 14 58 50 5 5)" \
    -fill '#9cc3e6' -draw "roundrectangle $(s 12 20 52 26 2 2)" \
    -fill '#7fe08a' -draw "circle $(s 46 40 50 40)" \
    -fill none -stroke '#ffffff' -strokewidth "$(s 4)" -draw "stroke-linecap round stroke-linejoin round polyline $(s 18 36 24 42 36 30 | awk '{print $1","$2" "$3","$4" "$5","$6}')" \
    "icons/tarvik-$size.png"
done
