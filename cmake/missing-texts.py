#!/usr/bin/env python3
"""Lists the double-quoted texts of a folder of Markdown documents that the code does not hold.

usage: cmake/missing-texts.py DOCS_DIR [BUILD_DIR]

A text counts as present when it appears in a string literal of the sources (adjacent literals
joined, escapes decoded), in the raw source text (check conditions are printed from their source)
or among the printable strings of the built libraries in BUILD_DIR/lib (build/release by default);
a failed check's text, when the condition after "Check failed: " is written so in the source.
A text holding printf conversions counts as present when each of its fixed pieces is. Each missing
text is printed once as FILE:LINE: "TEXT"; the count goes to standard error.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE_DIRS = ("src", "platform", "java", "samples")
SOURCE_SUFFIXES = {".h", ".cc", ".java", ".txt", ".textproto", ".pbtxt"}

QUOTED = re.compile(r'"([^"\n]+)"')
LITERAL = re.compile(r'(?:u8|L|u|U)?"((?:[^"\\\n]|\\.)*)"')
ADJACENT = re.compile(r'"\s*(?:\n\s*)?(?:u8|L|u|U)?"')
CONVERSION = re.compile(r"%[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcsp%]")
CHECK_FAILED = "Check failed: "
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?"}


def decode(literal):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(0)), literal)


def source_corpus():
    raw, literals = [], []
    for top in SOURCE_DIRS:
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            text = path.read_text(errors="replace")
            raw.append(text)
            joined = ADJACENT.sub("", text)  # "a" "b" reads as "ab"
            literals.extend(decode(m.group(1)) for m in LITERAL.finditer(joined))
    return "\n".join(raw), literals


def library_strings(build_dir):
    found = []
    for library in sorted((build_dir / "lib").glob("*.so")):
        found.extend(s.decode("latin-1") for s in re.findall(rb"[\x09\x20-\x7e]{3,}", library.read_bytes()))
    return found


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[2])
    docs = pathlib.Path(sys.argv[1])
    build_dir = pathlib.Path(sys.argv[2]) if len(sys.argv) == 3 else ROOT / "build" / "release"
    raw, literals = source_corpus()
    exact = set(literals)
    haystack = "\0".join(literals) + "\0" + "\0".join(library_strings(build_dir)) + "\0" + raw

    def present(text):
        if text.startswith(CHECK_FAILED) and text[len(CHECK_FAILED) :].strip() in raw:
            return True
        pieces = [p for p in CONVERSION.split(text) if p] if "%" in text else [text]
        return all(p in exact or p in haystack for p in pieces)

    seen, missing = set(), 0
    for document in sorted(docs.glob("*.md")):
        for number, line in enumerate(document.read_text().splitlines(), 1):
            for match in QUOTED.finditer(line.replace("\u201c", '"').replace("\u201d", '"')):
                text = match.group(1)
                if text in seen:
                    continue
                seen.add(text)
                if not present(text):
                    missing += 1
                    print(f'{document.name}:{number}: "{text}"')
    print(f"{missing} of {len(seen)} texts missing", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
