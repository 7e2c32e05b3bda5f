#!/usr/bin/env python3
"""Generate the green crosstalk correction tables of the PrepDebayer transform.

Writes QuorImageSdkTransforms/Common/data/PrepDebayerXtcTables.inc with two tables of 16 x 16 x 16
signed 16-bit values, S[a][b][c] at a x 256 + b x 16 + c (a: green step, b: blue-average step,
c: red-average step): the correction of the upper-row and of the lower-row green sample of a
Bayer quad.

These tables are synthetic placeholders. What is fixed of them is kept exactly:
  - every entry with a, b or c equal to 0 is 0;
  - the values lie in [-5534, 7015] (upper) and [-5880, 5637] (lower), and both bounds are reached;
  - the rows S[1][1] and S[15][15] of each table (c = 0 .. 15) are the published ones.
Everything else is a smooth blend between the two published rows along 2a + b (so that the green
and blue steps play different parts), plus a swell that vanishes on the planes a = 1, a = 15,
b = 1 and b = 15 (so the published rows stay untouched) and whose amplitude is the smallest whole
number that carries the field past both bounds; the field is then rounded and clamped to the
bounds.

Usage:
  gen_prep_debayer_xtc_tables.py [OUTPUT]          write the file (default: the committed location)
  gen_prep_debayer_xtc_tables.py --check [OUTPUT]  exit 1 if the file differs from what would be generated
"""

import math
import sys
from pathlib import Path

import generated_file

DEFAULT_OUTPUT = (Path(__file__).resolve().parent.parent
                  / "QuorImageSdkTransforms" / "Common" / "data" / "PrepDebayerXtcTables.inc")

STEPS = 16

UPPER = {
    "name": "kXtcUpperGreenCorrection",
    "comment": "Correction subtracted from the upper-row green sample",
    "bounds": (-5534, 7015),
    "row_1_1": [0, -6, -8, -10, -14, -19, -24, -29, -38, -68, -138, -219, -307, -390, -549, -619],
    "row_15_15": [0, 7015, 6963, 6890, 6788, 6646, 6445, 6157, 5740, 5130, 4241, 3056, 2014, 1280, 655, 126],
}

LOWER = {
    "name": "kXtcLowerGreenCorrection",
    "comment": "Correction added to the lower-row green sample",
    "bounds": (-5880, 5637),
    "row_1_1": [0, -14, -16, -20, -24, -29, -34, -40, -51, -81, -154, -247, -352, -406, -548, -729],
    "row_15_15": [0, 751, 753, 755, 756, 754, 745, 723, 672, 571, 393, 193, 409, 596, 447, 98],
}


def swell(step: int) -> float:
    """A half sine over the steps 1 .. 15, exactly 0 at both ends."""
    if step in (1, STEPS - 1):
        return 0.0
    return math.sin(math.pi * (step - 1) / (STEPS - 2))


def shape(c: int) -> float:
    """The swell's profile along the red-average step: one full period, positive then negative."""
    return math.sin(2.0 * math.pi * (c - 1) / (STEPS - 2) + 0.3)


def base_and_swell(table: dict) -> dict:
    """Per entry of the steps 1 .. 15 in all three indices (the rest is the zero planes): the blend
    of the published rows and the swell of unit amplitude."""
    low_row, high_row = table["row_1_1"], table["row_15_15"]
    parts = {}
    for a in range(1, STEPS):
        for b in range(1, STEPS):
            weight = (2 * (a - 1) + (b - 1)) / (3 * (STEPS - 2))
            for c in range(1, STEPS):
                base = (1.0 - weight) * low_row[c] + weight * high_row[c]
                parts[(a, b, c)] = (base, swell(a) * swell(b) * shape(c))
    return parts


def passes_both_bounds(parts: dict, amplitude: int, low: int, high: int) -> bool:
    values = [base + amplitude * unit for base, unit in parts.values()]
    return min(values) < low and max(values) > high


def smallest_amplitude(parts: dict, low: int, high: int) -> int:
    """The smallest whole amplitude whose field goes past both bounds."""
    above = min((high - base) / unit for base, unit in parts.values() if unit > 0)
    below = min((base - low) / -unit for base, unit in parts.values() if unit < 0)
    amplitude = max(0, math.floor(max(above, below)) - 1)
    while not passes_both_bounds(parts, amplitude, low, high):
        amplitude += 1
    return amplitude


def build(table: dict) -> list:
    low, high = table["bounds"]
    parts = base_and_swell(table)
    amplitude = smallest_amplitude(parts, low, high)
    entries = [0] * (STEPS * STEPS * STEPS)
    for (a, b, c), (base, unit) in parts.items():
        entries[a * STEPS * STEPS + b * STEPS + c] = max(low, min(high, round(base + amplitude * unit)))
    check(table, entries)
    return entries


def check(table: dict, entries: list) -> None:
    low, high = table["bounds"]
    for a in range(STEPS):
        for b in range(STEPS):
            for c in range(STEPS):
                value = entries[a * STEPS * STEPS + b * STEPS + c]
                if 0 in (a, b, c) and value != 0:
                    raise AssertionError(f"{table['name']}[{a}][{b}][{c}] is not 0")
    if min(entries) != low or max(entries) != high:
        raise AssertionError(f"{table['name']} does not span [{low}, {high}]")
    for step, row in ((1, table["row_1_1"]), (STEPS - 1, table["row_15_15"])):
        start = step * STEPS * STEPS + step * STEPS
        if entries[start:start + STEPS] != row:
            raise AssertionError(f"{table['name']}[{step}][{step}] is not the published row")


def format_table(table: dict, entries: list) -> str:
    lines = [f"// {table['comment']}: S[a][b][c] at a x 256 + b x 16 + c.",
             f"inline constexpr std::array<int16_t, {len(entries)}> {table['name']} = {{"]
    for start in range(0, len(entries), STEPS):
        lines.append("    " + " ".join(f"{value}," for value in entries[start:start + STEPS]))
    lines.append("};")
    return "\n".join(lines)


def generate() -> str:
    parts = [
        "// Generated by tools/gen_prep_debayer_xtc_tables.py. Do not edit: change the generator and run it.",
        "// Synthetic placeholder values around the fixed zero planes, bounds and rows S[1][1] and S[15][15].",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace QuorImageSdkTransforms::Common::PrepDebayer {",
        "",
        format_table(UPPER, build(UPPER)),
        "",
        format_table(LOWER, build(LOWER)),
        "",
        "} // namespace QuorImageSdkTransforms::Common::PrepDebayer",
        "",
    ]
    return "\n".join(parts)


def main() -> int:
    return generated_file.run(__doc__.splitlines()[0], DEFAULT_OUTPUT, generate, Path(__file__).name)


if __name__ == "__main__":
    sys.exit(main())
