#!/usr/bin/env python3
"""Generate the cinema-knee cubes and the viewfinder panel cube of the multi-camera display rendering.

Writes cameraimagecore/data/CinemaKneeCubes.bin: eleven 33^3 cubes of RGB triples, little-endian
uint16 scaled to 65535, interleaved with the third input (blue) fastest. Each of the first ten is
followed by 13 zero uint16 values (215,648 bytes per cube) and they are ordered by display target 9, 14,
5, 6, 15, 16, 1, 0, 8, 17. The eleventh, without padding, maps a PQ signal to the signal of the HDR
viewfinder panel.

The ten cubes map Telu4-encoded camera RGB (wide-gamut primaries, D65) to the target's display
signal. Each follows the analytic output transform (Telu4 decode, matrix to the target primaries)
with a monotone highlight roll-off in place of the clipping encoding: every channel's linear value
is re-encoded as the Telu4 code of a neutral grey of the same value and mapped by a monotone cubic
Hermite curve (Fritsch-Carlson slopes) through the grey-axis samples of its family:
  SDR (0, 1, 8, 14)   Rec.1886 samples; 8 and 14 then decode gamma 2.4, convert to the viewfinder
                      primaries (with CAT02 adaptation for the TFT white), clamp, encode gamma 2.2
  PQ (5, 9)           BT.2100 PQ samples, topping out at 49,271 (the PQ code of 1000 cd/m^2)
  PQ 203 (15, 17)     the PQ luminance lifted towards a diffuse white of 203 cd/m^2 by
                      L * 2.03 / (1 + 1.03 L / 1000), which keeps the 1000 cd/m^2 peak
  HLG (6, 16)         the PQ (or PQ 203) luminance as HLG signal at a 1000 cd/m^2 peak
  panel HDR (9, 17)   the PQ result passed through the panel curve below
The panel cube applies, per channel, a monotone cubic through its nine grey samples.
Grey-axis entries are written from the mean of their three channels, so the grey axis is neutral.

The data is synthetic: only the grey-axis samples, the corners and the layout are the stated ones.

Usage:
  gen_cinema_knee_cubes.py [OUTPUT]          write the file (default: the committed location)
  gen_cinema_knee_cubes.py --check [OUTPUT]  exit 1 if the file differs from what would be generated
"""

import math
import struct
import sys
from pathlib import Path

import generated_file

DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "cameraimagecore" / "data" / "CinemaKneeCubes.bin"

MESH = 33
PADDING_VALUES = 13
CUBE_ORDER = (9, 14, 5, 6, 15, 16, 1, 0, 8, 17)
FULL_SCALE = 65535.0
PQ_PEAK_CODE = 49271

SAMPLE_STEPS = list(range(0, MESH, 4))
REC1886_GREY = (0, 3327, 21627, 40794, 55057, 62364, 64809, 65493, 65535)
PQ_GREY = (0, 3679, 18174, 29452, 37837, 43728, 47390, 49082, 49271)
PANEL_GREY = (0, 3068, 8137, 15956, 27333, 43303, 65164, 65535, 65535)

# Telu4 (exposure-independent form).
TELU4_FULL_SCALE = 2231.8263090676883
TELU4_CODE_SPAN = 0.9071358748778103
TELU4_TOE = 0.09286412512218964
TELU4_CODE_OFFSET = 64.0

D65 = (0.3127, 0.329)
PRIMARIES = {
    "camera": ((0.7347, 0.2653), (0.1424, 0.8576), (0.0991, -0.0308)),
    "bt709": ((0.64, 0.33), (0.3, 0.6), (0.15, 0.06)),
    "bt2020": ((0.708, 0.292), (0.17, 0.797), (0.131, 0.046)),
    "oled": ((0.645, 0.33), (0.275, 0.64), (0.147, 0.065)),
    "tft": ((0.617, 0.344), (0.319, 0.576), (0.148, 0.056)),
}
TFT_WHITE = (0.295, 0.318)
CAT02 = ((0.7328, 0.4296, -0.1624), (-0.7036, 1.6975, 0.0061), (0.003, 0.0136, 0.9834))


def telu4_decode(code: float) -> float:
    return (2.0 ** ((code - TELU4_TOE) * 14.0 / TELU4_CODE_SPAN + 6.0) - TELU4_CODE_OFFSET) / TELU4_FULL_SCALE


def telu4_encode(linear: float) -> float:
    return (math.log2(linear * TELU4_FULL_SCALE + TELU4_CODE_OFFSET) - 6.0) / 14.0 * TELU4_CODE_SPAN + TELU4_TOE


# --- matrices ---------------------------------------------------------------------------------

def mat_mul(a, b):
    return tuple(tuple(sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)) for r in range(3))


def mat_vec(m, v):
    return tuple(m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] for r in range(3))


def mat_inv(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return ((( e * i - f * h) / det, -(b * i - c * h) / det, ( b * f - c * e) / det),
            (-(d * i - f * g) / det, ( a * i - c * g) / det, -(a * f - c * d) / det),
            (( d * h - e * g) / det, -(a * h - b * g) / det, ( a * e - b * d) / det))


def xyz_of(xy):
    return (xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1])


def rgb_to_xyz(primaries, white):
    columns = [xyz_of(p) for p in primaries]
    base = tuple(tuple(columns[c][r] for c in range(3)) for r in range(3))
    scale = mat_vec(mat_inv(base), xyz_of(white))
    return tuple(tuple(base[r][c] * scale[c] for c in range(3)) for r in range(3))


def conversion(source, target, source_white=D65, target_white=D65):
    to_target = mat_inv(rgb_to_xyz(PRIMARIES[target], target_white))
    if source_white != target_white:
        src_cone = mat_vec(CAT02, xyz_of(source_white))
        dst_cone = mat_vec(CAT02, xyz_of(target_white))
        gains = tuple(tuple((dst_cone[r] / src_cone[r]) if r == c else 0.0 for c in range(3)) for r in range(3))
        to_target = mat_mul(to_target, mat_mul(mat_inv(CAT02), mat_mul(gains, CAT02)))
    return mat_mul(to_target, rgb_to_xyz(PRIMARIES[source], source_white))


# --- curves -----------------------------------------------------------------------------------

class MonotoneCubic:
    """Piecewise cubic Hermite interpolation with Fritsch-Carlson slopes, clamped at both ends."""

    def __init__(self, xs, ys):
        self.xs, self.ys = list(xs), list(ys)
        secants = [(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) for i in range(len(xs) - 1)]
        slopes = [secants[0]] + [0.0 if secants[i - 1] * secants[i] <= 0.0 else
                                 (secants[i - 1] + secants[i]) / 2.0 for i in range(1, len(secants))] + [secants[-1]]
        for i, secant in enumerate(secants):
            if secant == 0.0:
                slopes[i] = slopes[i + 1] = 0.0
                continue
            alpha, beta = slopes[i] / secant, slopes[i + 1] / secant
            norm = alpha * alpha + beta * beta
            if norm > 9.0:
                tau = 3.0 / math.sqrt(norm)
                slopes[i], slopes[i + 1] = tau * alpha * secant, tau * beta * secant
        self.slopes = slopes

    def __call__(self, x: float) -> float:
        xs = self.xs
        if x <= xs[0]:
            return self.ys[0]
        if x >= xs[-1]:
            return self.ys[-1]
        i = 0
        while x > xs[i + 1]:
            i += 1
        h = xs[i + 1] - xs[i]
        t = (x - xs[i]) / h
        t2, t3 = t * t, t * t * t
        return ((2 * t3 - 3 * t2 + 1) * self.ys[i] + (t3 - 2 * t2 + t) * h * self.slopes[i]
                + (-2 * t3 + 3 * t2) * self.ys[i + 1] + (t3 - t2) * h * self.slopes[i + 1])


GREY_CODES = [0.0, TELU4_TOE] + [step / (MESH - 1) for step in SAMPLE_STEPS[1:]]
SDR_CURVE = MonotoneCubic(GREY_CODES, [0.0, 0.0] + [v / FULL_SCALE for v in REC1886_GREY[1:]])
PQ_CURVE = MonotoneCubic(GREY_CODES, [0.0, 0.0] + [v / FULL_SCALE for v in PQ_GREY[1:]])
PANEL_CURVE = MonotoneCubic([step / (MESH - 1) for step in SAMPLE_STEPS], [v / FULL_SCALE for v in PANEL_GREY])

PQ_M1, PQ_M2, PQ_C1, PQ_C2, PQ_C3 = 0.1593017578125, 78.84375, 0.8359375, 18.8515625, 18.6875


def pq_to_nits(signal: float) -> float:
    p = signal ** (1.0 / PQ_M2)
    return 10000.0 * (max(p - PQ_C1, 0.0) / (PQ_C2 - PQ_C3 * p)) ** (1.0 / PQ_M1)


def nits_to_pq(nits: float) -> float:
    y = min(max(nits / 10000.0, 0.0), 1.0) ** PQ_M1
    return ((PQ_C1 + PQ_C2 * y) / (1.0 + PQ_C3 * y)) ** PQ_M2


def hlg_oetf(x: float) -> float:
    x = min(max(x, 0.0), 1.0)
    return math.sqrt(3.0 * x) if x <= 1.0 / 12.0 else 0.17883277 * math.log(12.0 * x - 0.28466892) + 0.55991073


PQ_TOP = PQ_PEAK_CODE / FULL_SCALE
PQ_TOP_NITS = pq_to_nits(PQ_TOP)


def pq203(signal: float) -> float:
    nits = pq_to_nits(signal)
    return min(nits_to_pq(nits * 2.03 / (1.0 + 1.03 * nits / PQ_TOP_NITS)), PQ_TOP)


def hlg_of_pq(signal: float) -> float:
    return hlg_oetf((pq_to_nits(signal) / PQ_TOP_NITS) ** (1.0 / 1.2))


def viewfinder(primaries: str, white):
    matrix = conversion("bt709", primaries, D65, white)

    def convert(rgb):
        linear = mat_vec(matrix, tuple(v ** 2.4 for v in rgb))
        return tuple(min(max(v, 0.0), 1.0) ** (1.0 / 2.2) for v in linear)
    return convert


def per_channel(function):
    return lambda rgb: tuple(function(v) for v in rgb)


# Per target: primaries of the matrix, grey-code curve, then the step on the RGB result.
TARGETS = {
    0: ("bt709", SDR_CURVE, None),
    1: ("bt2020", SDR_CURVE, None),
    8: ("bt709", SDR_CURVE, viewfinder("oled", D65)),
    14: ("bt709", SDR_CURVE, viewfinder("tft", TFT_WHITE)),
    5: ("bt2020", PQ_CURVE, None),
    15: ("bt2020", PQ_CURVE, per_channel(pq203)),
    9: ("bt2020", PQ_CURVE, per_channel(PANEL_CURVE)),
    17: ("bt2020", PQ_CURVE, per_channel(lambda v: PANEL_CURVE(pq203(v)))),
    6: ("bt2020", PQ_CURVE, per_channel(hlg_of_pq)),
    16: ("bt2020", PQ_CURVE, per_channel(lambda v: hlg_of_pq(pq203(v)))),
}


def quantise(value: float) -> int:
    return int(math.floor(min(max(value, 0.0), 1.0) * FULL_SCALE + 0.5))


def cube(render) -> bytearray:
    out = bytearray()
    for r in range(MESH):
        for g in range(MESH):
            for b in range(MESH):
                rgb = render(r, g, b)
                if r == g == b:
                    grey = quantise(sum(rgb) / 3.0)
                    out += struct.pack("<3H", grey, grey, grey)
                else:
                    out += struct.pack("<3H", *(quantise(v) for v in rgb))
    return out


def target_cube(target: int) -> bytearray:
    primaries, curve, finish = TARGETS[target]
    matrix = conversion("camera", primaries)
    linear = [max(telu4_decode(i / (MESH - 1)), 0.0) for i in range(MESH)]
    floor = telu4_encode(0.0)

    def render(r, g, b):
        rgb = mat_vec(matrix, (linear[r], linear[g], linear[b]))
        signal = tuple(curve(min(telu4_encode(v), 1.0)) if v > 0.0 else curve(floor) for v in rgb)
        return finish(signal) if finish else signal
    return cube(render) + bytes(2 * PADDING_VALUES)


def generate() -> bytes:
    data = bytearray()
    for target in CUBE_ORDER:
        data += target_cube(target)
    data += cube(lambda r, g, b: tuple(PANEL_CURVE(i / (MESH - 1)) for i in (r, g, b)))
    return bytes(data)


def main() -> int:
    return generated_file.run(__doc__.splitlines()[0], DEFAULT_OUTPUT, generate, Path(__file__).name)


if __name__ == "__main__":
    sys.exit(main())
