#!/usr/bin/env python3
"""Generate the two default colour-correction tablesets ("TBCC" blobs) embedded in the image-core library.

Writes cameraimagecore/data/TbccDefaultTablesetA.bin (camera types 2, 3, 4, 5, 8, 9 and 11) and
TbccDefaultTablesetB.bin (camera type 10), each 135,312 bytes: the 32-byte header (magic "TBCC",
header size 32, version 2, CRC-32 of the payload, 65 rows, 65 columns, 4 entries, colour-space
code 4), then four entries at 2000, 3200, 5600 and 11000 K, each the CCT, two 65 x 65 float tables
row by row and the four luma-correction coefficients c0..c3, all little-endian.

The data is synthetic: the tables map every chromaticity close to itself (the first table, which gives the
corrected red chromaticity, holds the red chromaticity of its column, the second the green chromaticity of
its row), plus a smooth saddle whose strength falls with the colour temperature, so that colours keep their
hue and saturation. The luma coefficients at
2000 K and 11000 K are the published ones; those at 3200 K and 5600 K lie between them, linear in
reciprocal temperature. Only rational arithmetic and float packing are used, so the bytes do not
depend on the platform.

Usage:
  gen_default_tbcc_tablesets.py [OUTPUT_DIR]          write both blobs (default: cameraimagecore/data)
  gen_default_tbcc_tablesets.py --check [OUTPUT_DIR]  exit 1 if a blob differs from what would be generated
"""

import struct
import sys
import zlib
from pathlib import Path

import generated_file

DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "cameraimagecore" / "data"

SIZE = 65
VERSION = 2
COLOR_SPACE_CODE = 4
CCTS = [2000, 3200, 5600, 11000]
BLOB_SIZE = 135312

# Set: (c0..c3 at 2000 K, c0..c3 at 11000 K, saddle strength of the first and the second table)
SETS = {
    "A": ((-0.5357574, -1.621495, 1.811970, 1.517754), (-0.03632314, -0.3674608, 1.247443, 0.9959899), 0.06, -0.04),
    "B": ((-1.931512, -3.372596, 3.739295, 2.352559), (-0.4033260, -0.7601000, 1.584975, 1.211700), 0.09, -0.05),
}


def reciprocal_position(cct: int) -> float:
    """0 at 2000 K, 1 at 11000 K, linear in 1/CCT."""
    return (1.0 / cct - 1.0 / 2000) / (1.0 / 11000 - 1.0 / 2000)


def table(strength: float, cct: int, red: bool) -> bytes:
    """One row per green-chromaticity step, one column per red-chromaticity step."""
    scale = strength * (1.0 - 0.5 * reciprocal_position(cct))
    values = []
    for row in range(SIZE):
        green = row / (SIZE - 1)
        for column in range(SIZE):
            red_chromaticity = column / (SIZE - 1)
            identity = red_chromaticity if red else green
            values.append(identity + scale * (red_chromaticity - 0.5) * (green - 0.5))
    return struct.pack(f"<{SIZE * SIZE}f", *values)


def blob(name: str) -> bytes:
    low, high, first, second = SETS[name]
    payload = bytearray()
    for cct in CCTS:
        t = reciprocal_position(cct)
        if cct == CCTS[0]:
            luma = low
        elif cct == CCTS[-1]:
            luma = high
        else:
            luma = tuple(a + (b - a) * t for a, b in zip(low, high))
        payload += struct.pack("<I", cct) + table(first, cct, True) + table(second, cct, False) + struct.pack("<4f", *luma)
    header = b"TBCC" + struct.pack("<7I", 32, VERSION, zlib.crc32(payload), SIZE, SIZE, len(CCTS), COLOR_SPACE_CODE)
    data = header + bytes(payload)
    if len(data) != BLOB_SIZE:
        raise SystemExit(f"tableset {name} has {len(data)} bytes instead of {BLOB_SIZE}")
    return data


def generate() -> dict[str, bytes]:
    return {f"TbccDefaultTableset{name}.bin": blob(name) for name in SETS}


def main() -> int:
    return generated_file.run_files(__doc__.splitlines()[0], DEFAULT_OUTPUT, generate, Path(__file__).name)


if __name__ == "__main__":
    sys.exit(main())
