#!/usr/bin/env python3
"""Generate the built-in prototype filter banks of the linear AURA scaler calculator.

Writes cameraimagecore/data/AuraHardcodedFilterbanks.inc: per bank the optimised frequencies and
the two sharpness sets (filter after filter, taps within a filter), as flat arrays of doubles.

Every filter is symmetric and sums to one. Filter i of a bank is designed for the cutoff
frequency f = optimizedFrequencies[i] (as a fraction of the Nyquist frequency):
  sharpness 0: the low-pass sinc(f x) at the tap offsets x from the centre, weighted by a Hamming
               window two taps wider than the filter (so that the outer taps stay non-zero);
  sharpness 1: a sharpened variant, 2 h - (h * [1/4, 1/2, 1/4]), renormalised.
The two generic banks use the sharpness-0 filters for both sets. The tuned filter 0 of the
generic 4-tap, the generic 5-tap and the two 6-tap banks is fixed as given.

Coefficients are rounded to ten decimals; the centre tap (or the two centre taps) then takes what
makes the filter sum to exactly one in decimal, so the file does not depend on the last bit of the
platform's sine and cosine.

Usage:
  gen_aura_filterbanks.py [OUTPUT]          write the file (default: the committed location)
  gen_aura_filterbanks.py --check [OUTPUT]  exit 1 if the file differs from what would be generated
"""

import math
import sys
from decimal import Decimal, ROUND_HALF_EVEN
from fractions import Fraction
from pathlib import Path

import generated_file

DEFAULT_OUTPUT = (Path(__file__).resolve().parent.parent
                  / "cameraimagecore" / "data" / "AuraHardcodedFilterbanks.inc")

QUANTUM = Decimal("1e-10")


def steps(first: str, last: str, step: str = "0.05") -> list:
    values = []
    value = Fraction(first)
    while value <= Fraction(last):
        values.append(value)
        value += Fraction(step)
    return values


SIX_TAP_FILTER_0 = (
    ["0.0348", "0.1889", "0.2763", "0.2763", "0.1889", "0.0348"],
    ["-0.9203", "0.3011", "1.119", "1.119", "0.3011", "-0.9203"],
)

# name, taps, frequencies, sharpened (sharpness 1 differs from 0), fixed filter 0 (s0, s1) or None
BANKS = [
    ("Generic04Tap", 4, steps("0.5", "0.8"), False,
     (["0.2", "0.3", "0.3", "0.2"],) * 2),
    ("Generic05Tap", 5, steps("0.4", "0.8"), False,
     (["0.1132", "0.2372", "0.2992", "0.2372", "0.1132"],) * 2),
    ("Pirl3Tap06", 6, steps("0.4", "0.8"), True, SIX_TAP_FILTER_0),
    ("Pirl4Tap06", 6, steps("0.4", "0.8"), True, SIX_TAP_FILTER_0),
    ("Pirl3Tap09", 9, steps("0.3", "0.65") + [Fraction(2, 3)] + steps("0.7", "0.8"), True, None),
    ("Pirl3Tap11", 11, steps("0.25", "0.8"), True, None),
    ("Pirl3Tap13", 13, steps("0.15", "0.8"), True, None),
    ("Pirl3Tap15", 15, [Fraction("0.2927"), Fraction("0.3125")] + steps("0.35", "0.8"), True, None),
    ("Pirl4Tap09", 9, steps("0.25", "0.65") + [Fraction(2, 3)] + steps("0.7", "0.8"), True, None),
    ("Pirl4Tap11", 11, steps("0.25", "0.65") + [Fraction(2, 3)] + steps("0.7", "0.8"), True, None),
]


def normalised(values: list) -> list:
    total = sum(values)
    return [value / total for value in values]


def low_pass(taps: int, cutoff: float) -> list:
    centre = (taps - 1) / 2
    coefficients = []
    for i in range(taps):
        x = i - centre
        sinc = 1.0 if x == 0 else math.sin(math.pi * cutoff * x) / (math.pi * cutoff * x)
        window = 0.54 + 0.46 * math.cos(2 * math.pi * x / (taps + 1))
        coefficients.append(sinc * window)
    return normalised(coefficients)


def sharpened(filter_: list) -> list:
    padded = [0.0] + filter_ + [0.0]
    blurred = [0.25 * padded[i] + 0.5 * padded[i + 1] + 0.25 * padded[i + 2] for i in range(len(filter_))]
    return normalised([2 * h - b for h, b in zip(filter_, blurred)])


def symmetric_unit_sum(filter_: list) -> list:
    """Rounds the outer taps to ten decimals, mirrors them and gives the centre the rest of one."""
    taps = len(filter_)
    outer_count = (taps - 1) // 2
    outer = [Decimal(repr((filter_[i] + filter_[taps - 1 - i]) / 2)).quantize(QUANTUM, ROUND_HALF_EVEN)
             for i in range(outer_count)]
    rest = Decimal(1) - 2 * sum(outer, Decimal(0))
    centre = [rest] if taps % 2 else [rest / 2, rest / 2]
    return outer + centre + outer[::-1]


def bank_filters(taps: int, frequencies: list, sharpen: bool, fixed_filter_0) -> tuple:
    sharpness0, sharpness1 = [], []
    for index, frequency in enumerate(frequencies):
        if index == 0 and fixed_filter_0 is not None:
            sharpness0.append([Decimal(text) for text in fixed_filter_0[0]])
            sharpness1.append([Decimal(text) for text in fixed_filter_0[1]])
            continue
        smooth = low_pass(taps, float(frequency))
        sharpness0.append(symmetric_unit_sum(smooth))
        sharpness1.append(symmetric_unit_sum(sharpened(smooth) if sharpen else smooth))
    return sharpness0, sharpness1


def format_array(name: str, rows: list) -> str:
    count = sum(len(row) for row in rows)
    lines = [f"inline constexpr std::array<double, {count}> {name} = {{"]
    for row in rows:
        lines.append("    " + " ".join(f"{float(value) + 0.0!r}," for value in row))
    lines.append("};")
    return "\n".join(lines)


def format_bank(name: str, taps: int, frequencies: list, sharpen: bool, fixed_filter_0) -> str:
    sharpness0, sharpness1 = bank_filters(taps, frequencies, sharpen, fixed_filter_0)
    return "\n".join([
        f"// {name}: {len(frequencies)} filters of {taps} taps.",
        format_array(f"k{name}Frequencies", [frequencies]),
        format_array(f"k{name}Sharpness0", sharpness0),
        format_array(f"k{name}Sharpness1", sharpness1),
    ])


def generate() -> str:
    parts = [
        "// Generated by tools/gen_aura_filterbanks.py. Do not edit: change the generator and run it.",
        "#pragma once",
        "",
        "#include <array>",
        "",
        "namespace camera_image_core::aura_calc::HardcodedFilterbanks {",
        "",
    ]
    for bank in BANKS:
        parts += [format_bank(*bank), ""]
    parts += ["} // namespace camera_image_core::aura_calc::HardcodedFilterbanks", ""]
    return "\n".join(parts)


def main() -> int:
    return generated_file.run(__doc__.splitlines()[0], DEFAULT_OUTPUT, generate, Path(__file__).name)


if __name__ == "__main__":
    sys.exit(main())
