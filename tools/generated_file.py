"""Command line shared by the generators of embedded data: write the generated text to its file,
or with --check compare it with the committed file and fail when they differ."""

import argparse
import sys
from pathlib import Path
from typing import Callable


def run(description: str, default_output: Path, generate: Callable[[], str], generator: str) -> int:
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing file instead of writing it")
    parser.add_argument("output", nargs="?", type=Path, default=default_output)
    args = parser.parse_args()

    text = generate()
    if args.check:
        current = args.output.read_text(encoding="utf-8") if args.output.exists() else None
        if current != text:
            print(f"{args.output} is not current; run {generator} to regenerate it", file=sys.stderr)
            return 1
        print(f"{args.output} is current")
        return 0
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_text(text, encoding="utf-8")
    return 0
