#!/usr/bin/env bash
# The README's picture, examples/developed.png: the clip of scripts/build.sh (a gen3 clip of
# 1024 x 576) developed by develop_clip at 320 x 180, with the build tree's programs and module.
#   scripts/readme-picture.sh --write BUILD_TREE   makes the picture again, into examples/developed.png
#   scripts/readme-picture.sh --check BUILD_TREE   fails unless examples/developed.png holds the samples
#                                                  that the command makes now, sample for sample
# BUILD_TREE is a configured tree in which make_synthetic_clip, develop_clip and gputransforms are
# built (build/release after scripts/build.sh).
set -euo pipefail
if [ $# -ne 2 ] || { [ "$1" != --write ] && [ "$1" != --check ]; }; then
  echo "usage: $0 --write|--check BUILD_TREE" >&2
  exit 2
fi
mode=$1
tree=$2
picture="$(cd "$(dirname "$0")/.." && pwd)/examples/developed.png"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tree/examples/make_synthetic_clip" "$work/clip" gen3 1024 576 >/dev/null
"$tree/examples/develop_clip" --size 320x180 --plugins "$tree/plugins" "$work/clip" "$work/developed.png" 2>"$work/log" || {
  cat "$work/log" >&2
  exit 1
}
if [ "$mode" = --write ]; then
  cp "$work/developed.png" "$picture"
  echo "readme-picture: wrote $picture"
  exit 0
fi

# The two pictures' samples, decoded here: the files may differ in their compression alone.
python3 - "$picture" "$work/developed.png" <<'EOF'
import struct
import sys
import zlib


def samples(path):
    """The width, height and 16-bit samples of a non-interlaced 16-bit RGB PNG."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"readme-picture: {path} is no PNG file")
    position, header, compressed = 8, None, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (16, 2, 0):
        sys.exit(f"readme-picture: {path} is not a non-interlaced 16-bit RGB PNG")
    raw = zlib.decompress(compressed)
    step, row_bytes = 6, 6 * width
    previous, rows = bytearray(row_bytes), bytearray()
    for y in range(height):
        start = y * (row_bytes + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + row_bytes])
        for x in range(row_bytes):
            left = row[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                row[x] = (row[x] + near[2]) & 0xFF
        rows += row
        previous = row
    return width, height, struct.unpack(f">{len(rows) // 2}H", rows)


kept_path, made_path = sys.argv[1], sys.argv[2]
kept, made = samples(kept_path), samples(made_path)
if kept[:2] != made[:2]:
    sys.exit(f"readme-picture: {kept_path} is {kept[0]} x {kept[1]}, the command makes {made[0]} x {made[1]}")
differing = sum(1 for a, b in zip(kept[2], made[2]) if a != b)
if differing:
    sys.exit(f"readme-picture: {kept_path} differs from what its command makes in {differing} of {len(made[2])} "
             "samples; make it again with scripts/readme-picture.sh --write BUILD_TREE")
print(f"readme-picture: {kept_path} holds the {len(made[2])} samples that its command makes")
EOF
