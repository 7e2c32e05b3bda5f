#!/usr/bin/env python3
"""Generate the four default tuning datasets embedded in the image-core library.

Writes, as dataset containers (32-byte "QIPD" header, version 1, payload size, CRC-32 of the
payload, type, subtype, flags 1, eight zero bytes, then one serialised protobuf message):
  SarnDataset0.bin        Sarn noise reduction for sensor "p2w": sparse LUT of 29 entries, the
                          4 x 2 old-weight table, full noise LUT of 4,096 values
  SarnDataset1.bin        the same for sensor "pirl4": 31 entries, 8,192 values
  Noise4dLutDataset.bin   noise sigma of Y, Cb and Cr over 7 colour temperatures, 5 tints,
                          7 exposure indices and 100 levels; noise-model version 1101
  FilterbanksDataset.bin  four 9-tap scaler filter banks (smooth luma, smooth chroma, texture
                          luma, texture chroma)

The data is synthetic: noise curves follow a read-noise plus shot-noise model, and the filter
banks are the windowed-sinc designs of gen_aura_filterbanks.py at the banks' frequencies. Only
square roots and decimal rounding are used, so the bytes do not depend on the platform's libm.

The protobuf wire format is written by hand (field numbers as in cameraimagecore/protos/):
varints, packed repeated scalars and length-delimited sub-messages and strings.

Usage:
  gen_default_datasets.py [OUTPUT_DIR]          write the four files (default: cameraimagecore/data)
  gen_default_datasets.py --check [OUTPUT_DIR]  exit 1 if a file differs from what would be generated
"""

import argparse
import math
import struct
import sys
import zlib
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gen_aura_filterbanks as aura  # noqa: E402  (the filter designs of the built-in banks)

DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "cameraimagecore" / "data"

# --- protobuf wire format ---------------------------------------------------------------------

VARINT, FIXED64, LENGTH_DELIMITED = 0, 1, 2


def varint(value: int) -> bytes:
    value &= (1 << 64) - 1  # negative int32 values take ten bytes, as in protobuf
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def key(number: int, wire_type: int) -> bytes:
    return varint(number << 3 | wire_type)


def uint_field(number: int, value: int) -> bytes:
    return key(number, VARINT) + varint(value) if value else b""


def double_field(number: int, value: float) -> bytes:
    return key(number, FIXED64) + struct.pack("<d", value) if value else b""


def bytes_field(number: int, payload: bytes) -> bytes:
    return key(number, LENGTH_DELIMITED) + varint(len(payload)) + payload


def string_field(number: int, text: str) -> bytes:
    return bytes_field(number, text.encode("utf-8")) if text else b""


def message_field(number: int, payload: bytes) -> bytes:
    return bytes_field(number, payload)


def packed_doubles(number: int, values: list) -> bytes:
    return bytes_field(number, struct.pack(f"<{len(values)}d", *values)) if values else b""


def packed_varints(number: int, values: list) -> bytes:
    return bytes_field(number, b"".join(varint(v) for v in values)) if values else b""


def preamble(name: str, version_id: str, sensor_id: str) -> bytes:
    return string_field(1, name) + string_field(2, version_id) + string_field(3, sensor_id)


def array2d_of_real(rows: list) -> bytes:
    columns = len(rows[0]) if rows else 0
    return (uint_field(1, len(rows)) + uint_field(2, columns)
            + packed_doubles(3, [value for row in rows for value in row]))


def array4d_of_uint32(dims: tuple, values: list) -> bytes:
    return b"".join(uint_field(i + 1, d) for i, d in enumerate(dims)) + packed_varints(5, values)


# --- container --------------------------------------------------------------------------------

def container(type_: int, subtype: int, payload: bytes) -> bytes:
    header = b"QIPD" + struct.pack("<IIIHHI", 1, len(payload), zlib.crc32(payload), type_, subtype, 1)
    return header + bytes(8) + payload


# --- Sarn -------------------------------------------------------------------------------------

OLD_WEIGHT_ROWS = [[0.5, 0.0], [0.625, 1.0], [0.75, 2.0], [0.0, 3.0]]


def sarn_dataset(sensor: str, entries: int, noise_values: int, read_noise: float, gain: float) -> bytes:
    # Sparse LUT: the noise sigma (in 1/16 code values) at knots spread evenly over the range,
    # each delta the step to the next knot.
    base = [round(16 * math.sqrt(read_noise * read_noise + gain * i * noise_values / (entries - 1)))
            for i in range(entries)]
    delta = [base[i + 1] - base[i] for i in range(entries - 1)] + [0]
    sparse_lut = uint_field(1, entries) + packed_varints(2, base) + packed_varints(3, delta)
    # Full noise LUT: the sigma of every code value, normalised to the code range.
    full = [round(math.sqrt(read_noise * read_noise + gain * code) / noise_values, 9) for code in range(noise_values)]
    payload = (message_field(1, preamble("SARN", "1.0.0 2024-06-07", sensor))
               + message_field(2, sparse_lut)
               + message_field(3, array2d_of_real(OLD_WEIGHT_ROWS))
               + packed_doubles(4, full))
    return container(16, 16, payload)


# --- Noise 4D LUT -----------------------------------------------------------------------------

CCT_POINTS = [2000.0, 3000.0, 4000.0, 5000.0, 6500.0, 8000.0, 11000.0]
TINT_POINTS = [-16.0, -8.0, 0.0, 8.0, 16.0]
ASA_POINTS = [160.0, 200.0, 400.0, 800.0, 1600.0, 3200.0, 6400.0]
Y_POINTS = [float(round(i * 65535 / 99)) for i in range(100)]


def sigma_table(component_scale: Fraction) -> list:
    values = []
    for cct in CCT_POINTS:
        # Warm light leaves the blue channel weak, which costs noise after white balance.
        cct_gain = 1 + abs(cct - 5000) / 20000
        for tint in TINT_POINTS:
            tint_gain = 1 + abs(tint) / 128
            for asa in ASA_POINTS:
                read_noise = 24 * math.sqrt(asa / 800)
                for level in Y_POINTS:
                    sigma = math.sqrt(read_noise * read_noise + 0.5 * level * asa / 800)
                    values.append(min(65535, round(sigma * cct_gain * tint_gain * float(component_scale))))
    return values


def noise_4d_lut_dataset() -> bytes:
    dims = (len(CCT_POINTS), len(TINT_POINTS), len(ASA_POINTS), len(Y_POINTS))
    payload = (message_field(1, preamble("Noise4DLut", "1.1.0.1 2024-06-13", "pirl4"))
               + packed_doubles(2, CCT_POINTS) + packed_doubles(3, TINT_POINTS)
               + packed_doubles(4, ASA_POINTS) + packed_doubles(5, Y_POINTS)
               + message_field(6, array4d_of_uint32(dims, sigma_table(Fraction(1))))
               + message_field(7, array4d_of_uint32(dims, sigma_table(Fraction(3, 4))))
               + message_field(8, array4d_of_uint32(dims, sigma_table(Fraction(5, 8))))
               + uint_field(100, 1101))
    return container(16, 32, payload)


# --- filter banks -----------------------------------------------------------------------------

EFFECT_TEXTURE, EFFECT_SMOOTH = 1, 2
CHANNEL_LUMA, CHANNEL_CHROMA = 2, 3
TEXTURE_FREQUENCIES = aura.steps("0.25", "0.65") + [Fraction(2, 3)] + aura.steps("0.7", "0.8")

# identifier, effect, channel, frequencies, sharpened (sharpness 1 differs from sharpness 0)
BANKS = [
    ("GENERIC_AfaSmoothLuma_09T_0.1.1", EFFECT_SMOOTH, CHANNEL_LUMA, aura.steps("0.56", "0.8", "0.06"), False),
    ("GENERIC_AfaSmoothChroma_09T_0.0.7", EFFECT_SMOOTH, CHANNEL_CHROMA, [Fraction("0.56"), Fraction("0.8")], False),
    ("PIRL4_AFATexture_09T_0.1.0", EFFECT_TEXTURE, CHANNEL_LUMA, TEXTURE_FREQUENCIES, True),
    ("PIRL4_AFATexture_09T_0.1.0", EFFECT_TEXTURE, CHANNEL_CHROMA, TEXTURE_FREQUENCIES, True),
]
TAPS = 9


def filterbank(identifier: str, effect: int, channel: int, frequencies: list, sharpen: bool) -> bytes:
    sharpness0, sharpness1 = aura.bank_filters(TAPS, frequencies, sharpen, None)
    as_floats = lambda rows: [[float(value) for value in row] for row in rows]  # noqa: E731
    return (string_field(2, identifier) + uint_field(3, effect) + uint_field(4, channel)
            + uint_field(5, len(frequencies)) + uint_field(6, TAPS)
            + packed_doubles(7, [float(f) for f in frequencies])
            + message_field(8, array2d_of_real(as_floats(sharpness0)))
            + message_field(9, array2d_of_real(as_floats(sharpness1))))


def filterbanks_dataset() -> bytes:
    payload = message_field(1, preamble("AFA Filter bank database", "0.1.1 2024-06-21", "pirl4"))
    for bank in BANKS:
        payload += message_field(2, filterbank(*bank))
    return container(32, 16, payload)


def generate() -> dict:
    return {
        "SarnDataset0.bin": sarn_dataset("p2w", 29, 4096, 3.0, 0.25),
        "SarnDataset1.bin": sarn_dataset("pirl4", 31, 8192, 4.0, 0.5),
        "Noise4dLutDataset.bin": noise_4d_lut_dataset(),
        "FilterbanksDataset.bin": filterbanks_dataset(),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    parser.add_argument("output", nargs="?", type=Path, default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    stale = []
    for name, data in generate().items():
        path = args.output / name
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(path)
        else:
            path.write_bytes(data)
    if stale:
        for path in stale:
            print(f"{path} is not current; run {Path(__file__).name} to regenerate it", file=sys.stderr)
        return 1
    if args.check:
        print(f"the default datasets in {args.output} are current")
    return 0


if __name__ == "__main__":
    sys.exit(main())
