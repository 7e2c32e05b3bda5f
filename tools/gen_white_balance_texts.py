#!/usr/bin/env python3
"""Generate the 26 white-balance calibration texts embedded in the image-core library.

Writes cameraimagecore/data/whitebalance/WhiteBalance<name>.txt for the texts A1, A2, B1, B2, C1 to
C4, D1 to D4, E1 to E4, F0 to F4, G1 to G4 and H1. Each text has four header lines ("Date:",
"Version:", "Filter:" with the digit of the text's name, "Records:" with the row count), a caption
line ("#" and the thirteen column names, four blanks apart) and one row per colour temperature:
the CCT, the nine coefficients of a 3x3 colour matrix row by row, Rgain, Bgain and slope. Every
line ends with a line feed.

CCT grids: 7 rows (2000 to 11000 K) for A, C, E, G and H; 12 rows for D; 17 rows for B and F.
Columns are single blanks apart, except B1 (four blanks) and B2 (tabs). D writes its numbers with
up to six decimals, the others with fifteen. E writes its all-zero matrices as "0.0", G and H as
"0". A1/A2 share their matrices, as do C1 to C4; F0 repeats the rows of F1.

The data is synthetic: gains and slopes are linear in reciprocal temperature between per-text end
points (Rgain rising from about 0.57 to 2.93 at most, Bgain falling from about 4.51 to 1.01, the
slope falling from about 2.71 to 0.55), matrices are identity plus a small cross-talk that grows
towards low temperatures. The first row of A1 and the 4300 K row of H1 are the published rows.

Usage:
  gen_white_balance_texts.py [OUTPUT_DIR]          write the texts (default: cameraimagecore/data/whitebalance)
  gen_white_balance_texts.py --check [OUTPUT_DIR]  exit 1 if a text differs from what would be generated
"""

import sys
from pathlib import Path

import generated_file

DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "cameraimagecore" / "data" / "whitebalance"

GRID_7 = [2000, 2500, 3200, 4300, 5600, 6500, 11000]
GRID_12 = [2000, 2200, 2500, 2800, 3200, 3500, 3900, 4500, 5600, 6500, 8000, 11000]
GRID_17 = [2000, 2100, 2200, 2400, 2600, 2900, 3200, 3500, 3900, 4300, 4700, 5100, 5600, 6500, 7500, 9000, 11000]

CAPTION = ["CCT", "RR", "RG", "RB", "GR", "GG", "GB", "BR", "BG", "BB", "Rgain", "Bgain", "slope"]

A1_FIRST_ROW = ("2000 1.028861707357839 -0.029616460153364 0.000754752795525 -0.034820614094423 "
                "1.046855173643523 -0.012034559549099 -0.002088250027213 -0.140980416036840 "
                "1.143068666064053 0.686502393709729 3.608118861333030 2.095887325378222")
H1_ROW_4300 = "4300 0 0 0 0 0 0 0 0 0 1.390666501362413 1.754506022863073 0.964413851150052"

# name: (date, version, grid, matrix kind, matrix seed, separator, decimals,
#        (Rgain at 2000 K, at 11000 K), (Bgain ...), (slope ...))
# Matrix kinds: "measured", "zero-decimal" ("0.0") and "zero" ("0").
TEXTS = {
    "A1": ("19 Apr 2022", "1.0", GRID_7, "measured", 1, " ", 15, (0.686502393709729, 2.412), (3.608118861333030, 1.153), (2.095887325378222, 0.688)),
    "A2": ("15 Nov 2022", "1.0", GRID_7, "measured", 1, " ", 15, (0.691, 2.438), (3.587, 1.141), (2.081, 0.681)),
    "B1": ("31 Oct 2010", "3.0", GRID_17, "measured", 2, "    ", 15, (0.5712, 2.9287), (4.5093, 1.0118), (2.7085, 0.5512)),
    "B2": ("24 Oct 2011", "3.0", GRID_17, "measured", 3, "\t", 15, (0.5804, 2.874), (4.462, 1.027), (2.684, 0.5583)),
    "C1": ("19 Apr 2022", "1.0", GRID_7, "measured", 4, " ", 15, (0.702, 2.381), (3.566, 1.162), (2.043, 0.701)),
    "C2": ("19 Apr 2022", "1.0", GRID_7, "measured", 4, " ", 15, (0.709, 2.396), (3.541, 1.158), (2.036, 0.697)),
    "C3": ("19 Apr 2022", "1.0", GRID_7, "measured", 4, " ", 15, (0.715, 2.407), (3.523, 1.149), (2.027, 0.694)),
    "C4": ("19 Apr 2022", "1.0", GRID_7, "measured", 4, " ", 15, (0.724, 2.421), (3.498, 1.144), (2.019, 0.690)),
    "D1": ("03 Apr 2014", "1.1", GRID_12, "measured", 5, " ", 6, (0.628, 2.703), (4.214, 1.064), (2.512, 0.603)),
    "D2": ("03 Apr 2014", "1.1", GRID_12, "measured", 6, " ", 6, (0.633, 2.716), (4.187, 1.058), (2.498, 0.598)),
    "D3": ("03 Apr 2014", "1.1", GRID_12, "measured", 7, " ", 6, (0.641, 2.729), (4.163, 1.051), (2.487, 0.594)),
    "D4": ("03 Apr 2014", "1.1", GRID_12, "measured", 8, " ", 6, (0.650, 2.744), (4.139, 1.047), (2.476, 0.589)),
    "E1": ("01 Mar 2022", "1.0", GRID_7, "zero-decimal", 0, " ", 15, (0.674, 2.455), (3.712, 1.121), (2.154, 0.664)),
    "E2": ("01 Mar 2022", "1.0", GRID_7, "zero-decimal", 0, " ", 15, (0.681, 2.468), (3.689, 1.116), (2.141, 0.660)),
    "E3": ("01 Mar 2022", "1.0", GRID_7, "zero-decimal", 0, " ", 15, (0.688, 2.479), (3.668, 1.112), (2.133, 0.657)),
    "E4": ("01 Mar 2022", "1.0", GRID_7, "zero-decimal", 0, " ", 15, (0.695, 2.491), (3.646, 1.108), (2.124, 0.653)),
    "F0": ("29 Nov 2017", "1.0", GRID_17, "measured", 9, " ", 15, (0.603, 2.812), (4.344, 1.042), (2.611, 0.572)),
    "F1": ("29 Nov 2017", "1.0", GRID_17, "measured", 9, " ", 15, (0.603, 2.812), (4.344, 1.042), (2.611, 0.572)),
    "F2": ("06 Feb 2019", "1.0", GRID_17, "measured", 10, " ", 15, (0.611, 2.826), (4.318, 1.037), (2.597, 0.568)),
    "F3": ("06 Feb 2019", "1.0", GRID_17, "measured", 11, " ", 15, (0.619, 2.839), (4.297, 1.033), (2.585, 0.565)),
    "F4": ("06 Feb 2019", "1.0", GRID_17, "measured", 12, " ", 15, (0.626, 2.851), (4.271, 1.029), (2.572, 0.562)),
    "G1": ("15 Dec 2021", "2.3", GRID_7, "zero", 0, " ", 15, (0.664, 2.287), (3.402, 1.176), (1.874, 0.702)),
    "G2": ("15 Dec 2021", "2.3", GRID_7, "zero", 0, " ", 15, (0.671, 2.301), (3.385, 1.171), (1.866, 0.698)),
    "G3": ("15 Dec 2021", "2.3", GRID_7, "zero", 0, " ", 15, (0.679, 2.316), (3.366, 1.167), (1.857, 0.695)),
    "G4": ("15 Dec 2021", "2.3", GRID_7, "zero", 0, " ", 15, (0.686, 2.330), (3.349, 1.163), (1.849, 0.691)),
    # Chosen so that the line through both ends meets the published 4300 K row.
    "H1": ("11 Jun 2024", "2.3", GRID_7, "zero", 0, " ", 15, (0.72, 1.746), (3.0, 1.095), (1.6, 0.628)),
}


def reciprocal_position(cct: int) -> float:
    """0 at 11000 K, 1 at 2000 K, linear in 1/CCT."""
    return (1.0 / cct - 1.0 / 11000) / (1.0 / 2000 - 1.0 / 11000)


def number(value: float, decimals: int) -> str:
    text = f"{value:.{decimals}f}"
    if decimals < 15:
        text = text.rstrip("0")
        if text.endswith("."):
            text += "0"
    return "0.0" if text in ("-0.0", "-0.000000") else text


def matrix(seed: int, u: float) -> list[float]:
    """Identity plus cross-talk of up to a few per cent; rows sum to one."""
    strength = 0.02 + 0.01 * (seed % 5) + 0.05 * u
    coefficients = []
    for row in range(3):
        left = strength * (0.3 + 0.1 * ((seed + row) % 4))
        right = strength * (0.2 + 0.15 * ((seed + 2 * row) % 3))
        cells = [0.0, 0.0, 0.0]
        cells[(row + 1) % 3] = -left
        cells[(row + 2) % 3] = -right
        cells[row] = 1.0 + left + right
        coefficients += cells
    return coefficients


def rows_of(name: str) -> list[str]:
    _, _, grid, kind, seed, _, decimals, red, blue, slope = TEXTS[name]
    rows = []
    for cct in grid:
        u = reciprocal_position(cct)
        gains = [end + (start - end) * u for start, end in (red, blue, slope)]
        if kind == "measured":
            cells = [number(value, decimals) for value in matrix(seed, u)]
        else:
            cells = ["0.0" if kind == "zero-decimal" else "0"] * 9
        rows.append([str(cct)] + cells + [number(value, decimals) for value in gains])
    if name in ("A1", "A2"):
        # A1 and A2 share the matrices, the published first row's included.
        rows[0][1:10] = A1_FIRST_ROW.split()[1:10]
        if name == "A1":
            rows[0] = A1_FIRST_ROW.split()
    if name == "H1":
        rows[GRID_7.index(4300)] = H1_ROW_4300.split()
    return rows


def check(name: str, rows: list[list[str]]) -> None:
    for column, rising, low, high in ((10, True, 0.57, 2.93), (11, False, 1.01, 4.51), (12, False, 0.55, 2.71)):
        values = [float(row[column]) for row in rows]
        ordered = values == sorted(values, reverse=not rising) and len(set(values)) == len(values)
        if not ordered or min(values) < low - 0.005 or max(values) > high + 0.005:
            raise SystemExit(f"{name}: column {CAPTION[column]} is not monotonic within [{low}, {high}]")


def text_of(name: str) -> bytes:
    date, version, _, _, _, separator, _, _, _, _ = TEXTS[name]
    rows = rows_of(name)
    check(name, rows)
    lines = [f"Date: {date}", f"Version: {version}", f"Filter: {name[1]}", f"Records: {len(rows)}",
             "#" + "    " + "    ".join(CAPTION)]
    lines += [separator.join(row) for row in rows]
    return ("\n".join(lines) + "\n").encode("ascii")


def generate() -> dict[str, bytes]:
    return {f"WhiteBalance{name}.txt": text_of(name) for name in TEXTS}


def main() -> int:
    return generated_file.run_files(__doc__.splitlines()[0], DEFAULT_OUTPUT, generate, Path(__file__).name)


if __name__ == "__main__":
    sys.exit(main())
