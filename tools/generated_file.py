"""Command line shared by the generators of embedded data: write the generated text (or bytes) to
its file, or with --check compare it with the committed file and fail when they differ."""

import argparse
import sys
from pathlib import Path
from typing import Callable, Union


def run(description: str, default_output: Path, generate: Callable[[], Union[str, bytes]], generator: str) -> int:
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing file instead of writing it")
    parser.add_argument("output", nargs="?", type=Path, default=default_output)
    args = parser.parse_args()

    text = generate()
    if args.check:
        current = None
        if args.output.exists():
            current = args.output.read_bytes() if isinstance(text, bytes) else args.output.read_text(encoding="utf-8")
        if current != text:
            print(f"{args.output} is not current; run {generator} to regenerate it", file=sys.stderr)
            return 1
        print(f"{args.output} is current")
        return 0
    args.output.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(text, bytes):
        args.output.write_bytes(text)
    else:
        args.output.write_text(text, encoding="utf-8")
    return 0


def run_files(description: str, default_folder: Path, generate: Callable[[], dict[str, bytes]],
              generator: str) -> int:
    """The same for a generator of several binary files, written into one folder."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    parser.add_argument("output", nargs="?", type=Path, default=default_folder)
    args = parser.parse_args()

    files = generate()
    if args.check:
        stale = [args.output / name for name, data in files.items()
                 if not (args.output / name).exists() or (args.output / name).read_bytes() != data]
        for path in stale:
            print(f"{path} is not current; run {generator} to regenerate it", file=sys.stderr)
        if stale:
            return 1
        print(f"the files of {generator} in {args.output} are current")
        return 0
    args.output.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (args.output / name).write_bytes(data)
    return 0
