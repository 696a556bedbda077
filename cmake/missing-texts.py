#!/usr/bin/env python3
"""Lists the double-quoted texts of a folder of Markdown documents that the code does not hold.

usage: cmake/missing-texts.py [--all] DOCS_DIR [BUILD_DIR]

A document's text is read with its C escapes decoded; quoted pieces that stand side by side, or
joined by +, make one text (a run of pieces also counts when each piece does, or when the first is
a failed check and the rest its message).

Comments of the C++ and Java sources are not read: a text that only a comment quotes is missing.
A text counts as present when it appears in a string literal of the sources (adjacent literals
joined, escapes decoded), in the source code (check conditions are printed from their source),
among the full names of the schemas' messages and enums, or among the printable strings of the
built libraries in BUILD_DIR/lib (build/release by default). A failed check's text ("Check
failed: <condition> ", "'<pointer>' Must be non NULL") counts only when a check of the sources
has that condition, written so or as the comparison macro that prints it: "a == b" and the
tokenizer's "(a) == (b)" from CHECK_EQ(a, b); or when a literal holds it or a statement other than
the check macro composes it. A text holding printf conversions counts as present when each of its
fixed pieces is.

A text also counts as present when one statement of the sources composes it: the statement's
literals in their order, each gap between them filled by one value that the sources name (a whole
literal, an identifier or a number), by a printf conversion or by a placeholder of the document,
such as <name>; macro definitions are no statements. The text may begin or end inside a literal,
and holds one arm of a conditional (cond ? "a" : "b"). So `LOG(ERROR) << name << ": invalid handle."` holds "getLooks: invalid
handle." when "getLooks" is a literal or a name somewhere in the sources.

Missing texts that are not output are set apart and counted, not listed (--all lists them, tagged):
- prose: a fragment between two quoted texts of a document, such as " + class name + ", which a
  stray quote pairs up as if it were quoted;
- source: a path without extension that the document names as where code or a schema lives, such
  as "base/port/mutex" after the word "source" or a schema's file after "file" or "imports";
- number: a number or a version, such as "1.2.56".

Each missing text is printed once as FILE:LINE: "TEXT"; the counts go to standard error.
"""
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE_DIRS = ("src", "platform", "java", "samples")
SOURCE_SUFFIXES = {".h", ".cc", ".java", ".txt", ".textproto", ".pbtxt", ".proto"}
PROTO_PACKAGE = re.compile(r"^package\s+([\w.]+);", re.M)
PROTO_SCOPE = re.compile(r"\b(message|enum)\s+(\w+)\s*\{|[{}]")

QUOTED = re.compile(r'"((?:[^"\\\n]|\\.)+)"')
# A character literal, which may hold a quote; string literals are matched first where they begin.
TOKEN = re.compile(r'(?:u8|L|u|U)?"((?:[^"\\\n]|\\.)*)"|\'(?:[^\'\\\n]|\\.)\'')
CONVERSION = re.compile(
    r"%[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcsp%]"
)
CHECK_FAILED = "Check failed: "
COMPARISONS = {"==": "EQ", "!=": "NE", "<=": "LE", ">=": "GE", "<": "LT", ">": "GT"}
# A failed comparison as the tokenizer's checks print it, both sides in brackets.
COMPARISON_TEXT = re.compile(r"\(.*\) (?:==|!=|<=|>=|<|>) \(.*\)")
DEFINE = re.compile(r"^[ \t]*#[ \t]*define\b(?:[^\n]*\\\n)*[^\n]*", re.M)
CHECK_CALL = re.compile(r"\b\w*CHECK\w*\(")
NON_NULL = re.compile(r"'(.+)' Must be non NULL")
ERROR_NOT = re.compile(r"^Error: !\((.*)\)$")
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?"}
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
PLACEHOLDER = re.compile(r"<[^<>\s][^<>]*>|…")
STATEMENT_END = re.compile(r"[;{}]")
# Comments quote texts that the code need not print, so only code is read.
CODE_SUFFIXES = {".h", ".cc", ".java"}
COMMENT_OR_LITERAL = re.compile(
    r"//[^\n]*|/\*.*?\*/|(?:u8|L|u|U)?\"(?:[^\"\\\n]|\\.)*\"|'(?:[^'\\\n]|\\.)'", re.S
)
SOURCE_CONTEXT = re.compile(r"\b(?:sources?|source file|file|imports|protos)\b", re.I)
SOURCE_PATH = re.compile(r"\.?/?(?:[A-Za-z0-9_-]+/)+[A-Za-z0-9_-]+")
VERSION = re.compile(r"\d+(?:\.\d+)*")
# A gap of the document's text that one value of the code fills.
FILL = "\x01"
# Between the two arms of a conditional, of which the text holds one.
OTHER_ARM = "\x02"


def decode(literal):
    def escape(match):
        text = match.group(1)
        if text[0] in "01234567":
            return chr(int(text, 8))
        if text[0] == "x" and len(text) == 3:
            return chr(int(text[1:], 16))
        return ESCAPES.get(text, match.group(0))

    return re.sub(r"\\([0-7]{1,3}|x[0-9A-Fa-f]{2}|.)", escape, literal)


def literal_pieces(literal):
    """The fixed pieces of a literal, and FILL for each printf conversion in it."""
    pieces = []
    for i, part in enumerate(CONVERSION.split(literal)):
        if i:
            pieces.append(FILL)
        if part:
            pieces.append(part)
    return pieces


def source_corpus():
    raw, literals, statements = [], [], []
    for top in SOURCE_DIRS:
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            text = path.read_text(errors="replace")
            if path.suffix in CODE_SUFFIXES:
                text = without_comments(text)
            raw.append(text)
            if path.suffix == ".proto":
                literals.extend(proto_type_names(text))
                continue
            found = joined_literals(text)
            literals.extend(literal for _, _, literal in found)
            # A macro's body is no statement: its pieces join whatever its callers pass.
            code = DEFINE.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)
            statements.extend(composed_statements(code, joined_literals(code)))
    return "\n".join(raw), literals, statements


def without_comments(code):
    """The code with each comment blanked out, its line breaks kept."""

    def blank(match):
        text = match.group(0)
        return re.sub(r"[^\n]", " ", text) if text.startswith("/") else text

    return COMMENT_OR_LITERAL.sub(blank, code)


def joined_literals(code):
    """The string literals of a source as (start, end, decoded text); "a" "b" reads as "ab"."""
    found = []
    for match in TOKEN.finditer(code):
        if match.group(1) is None:
            continue
        text = decode(match.group(1))
        if found and not code[found[-1][1] : match.start()].strip():
            found[-1] = (found[-1][0], match.end(), found[-1][2] + text)
        else:
            found.append((match.start(), match.end(), text))
    return found


def proto_type_names(text):
    """The full names of a schema's messages and enums, which the generated code spells out."""
    package = PROTO_PACKAGE.search(text)
    scope, names = [package.group(1)] if package else [], []
    for match in PROTO_SCOPE.finditer(re.sub(r"//[^\n]*", "", text)):
        if match.group(2):
            scope.append(match.group(2))
            names.append(".".join(n for n in scope if n))
        elif match.group(0) == "{":
            scope.append("")
        elif len(scope) > (1 if package else 0):
            scope.pop()
    return names


def composed_statements(text, found):
    """Each statement with literals, as its pieces in order with FILL where code runs between."""
    statements, pieces, last_end = [], [], 0
    for start, end, literal in found:
        between = text[last_end:start]
        boundary = STATEMENT_END.search(between)
        if boundary and pieces:
            statements.append(pieces)
            pieces = []
        if pieces and between.strip() == ":":
            pieces.append(OTHER_ARM)  # cond ? "a" : "b" prints one of the two
        elif pieces[-1:] != [FILL]:
            pieces.append(FILL)  # one gap holds one value
        pieces.extend(literal_pieces(literal))
        last_end = end
    if pieces:
        statements.append(pieces)
    return [
        s + [FILL] * (s[-1] != FILL) for s in statements if any(p not in (FILL, OTHER_ARM) for p in s)
    ]


def check_arguments(code):
    """The argument lists of the checks in the code, blanks joined: "a == b" and "a, b"."""
    found = set()
    for match in CHECK_CALL.finditer(code):
        depth, end = 1, match.end()
        while end < len(code) and depth:
            depth += {"(": 1, ")": -1}.get(code[end], 0)
            end += 1
        found.add(" ".join(code[match.end() : end - 1].split()))
    return found


def library_strings(build_dir):
    found = []
    for library in sorted((build_dir / "lib").glob("*.so")):
        found.extend(
            s.decode("latin-1") for s in re.findall(rb"[\x09\x20-\x7e]{3,}", library.read_bytes())
        )
    return found


def boundaries(text):
    """Where a piece of the code's text may begin or end inside a text of the documents."""
    def kind(c):
        if c.isalpha():
            return "a"
        return "d" if c.isdigit() else " " if c.isspace() else c

    cuts = [0]
    for i in range(1, len(text)):
        before, after = text[i - 1], text[i]
        # Words break between kinds of characters and where a capital begins a word in a name.
        if kind(before) != kind(after) or kind(after) not in "ad " or before.islower() and after.isupper():
            cuts.append(i)
    cuts.append(len(text))
    return cuts


class Composer:
    """Finds a statement of the sources that composes a text from its literals and filled gaps."""

    def __init__(self, statements, literals, raw):
        self.statements = statements
        self.index = collections.defaultdict(set)
        for number, pieces in enumerate(statements):
            fixed = [p for p in pieces if p not in (FILL, OTHER_ARM) and p.strip()]
            if fixed == [CHECK_FAILED]:
                continue  # the check itself, which prints only conditions that the checks hold
            # A statement of one-letter pieces only, such as name + "." + field, is found by them.
            shortest = 2 if any(len(p.strip()) >= 2 for p in fixed) else 1
            for piece in fixed:
                if len(piece.strip()) >= shortest:
                    # Found also where the text begins or ends inside the piece's blanks.
                    self.index[piece].add(number)
                    self.index[piece.strip()].add(number)
        self.values = set(literals) | set(IDENTIFIER.findall(raw))

    def fills(self, gap):
        return (
            gap == ""
            or gap in self.values
            or NUMBER.fullmatch(gap) is not None
            or PLACEHOLDER.fullmatch(gap) is not None
            or CONVERSION.fullmatch(gap) is not None
        )

    def composes(self, text):
        cuts = boundaries(text)
        candidates = set()
        for i, start in enumerate(cuts):
            for end in cuts[i + 1 :]:
                candidates |= self.index.get(text[start:end], set())
        return any(self.matches(text, self.statements[n]) for n in candidates)

    def matches(self, text, pieces):
        fixed = [(i, p) for i, p in enumerate(pieces) if p not in (FILL, OTHER_ARM)]
        # Any run of the statement's consecutive fixed pieces may make up the text.
        for k, piece in fixed:
            # A value may come before it: every literal follows a gap.
            if self.match_from(text, 0, pieces, k - 1, True, 0):
                return True
            # Or the text begins inside it.
            for length in range(1, min(len(piece), len(text)) + 1):
                if piece.endswith(text[:length]) and self.match_from(
                    text, length, pieces, k + 1, True, length
                ):
                    return True
        return False

    def match_from(self, text, position, pieces, k, gap_allowed, matched):
        """Whether text[position:] is pieces[k:] (any prefix of them), gaps filled by values."""
        if position == len(text):
            return matched >= 2
        if k == len(pieces):
            return False
        piece = pieces[k]
        if piece == OTHER_ARM:
            return self.match_from(text, position, pieces, k + 1, gap_allowed, matched)
        if pieces[k + 1 : k + 2] == [OTHER_ARM] and k + 2 < len(pieces):
            # cond ? piece : other — the text holds one of the two, then what follows both.
            return any(
                self.match_piece(text, position, arm, pieces, k + 3, matched)
                for arm in (piece, pieces[k + 2])
            )
        if piece == FILL:
            if self.match_from(text, position, pieces, k + 1, True, matched):
                return True
            for end in range(position + 1, len(text) + 1):
                if self.fills(text[position:end]) and self.match_from(
                    text, end, pieces, k + 1, False, matched
                ):
                    return True
            # The text may also end in the value.
            return self.fills(text[position:]) and matched >= 2
        return self.match_piece(text, position, piece, pieces, k + 1, matched)

    def match_piece(self, text, position, piece, pieces, k, matched):
        """Whether text[position:] begins with the fixed piece and goes on as pieces[k:]."""
        if text.startswith(piece, position):
            return self.match_from(text, position + len(piece), pieces, k, True, matched + len(piece))
        # The text may also end inside it.
        rest = len(text) - position
        return piece.startswith(text[position:]) and matched + rest >= 2


def document_texts(line):
    """The quoted texts of a line as (as written, decoded); "a" "b" and "a" + "b" are one text."""
    runs = []
    for match in QUOTED.finditer(line):
        if runs and line[runs[-1][-1].end() : match.start()].strip() in ("", "+"):
            runs[-1].append(match)
        else:
            runs.append([match])
    for run in runs:
        pieces = [decode(m.group(1)) for m in run]
        yield line[run[0].start() : run[-1].end()], "".join(pieces), pieces


def category(text, line):
    if text.startswith(" + ") or text.endswith(" + "):
        return "prose"
    if SOURCE_PATH.fullmatch(text) and SOURCE_CONTEXT.search(line):
        return "source"
    if VERSION.fullmatch(text):
        return "number"
    return None


def main():
    arguments = sys.argv[1:]
    list_all = "--all" in arguments
    arguments = [a for a in arguments if a != "--all"]
    if len(arguments) not in (1, 2):
        sys.exit(__doc__.strip().splitlines()[2])
    docs = pathlib.Path(arguments[0])
    build_dir = pathlib.Path(arguments[1]) if len(arguments) == 2 else ROOT / "build" / "release"
    raw, literals, statements = source_corpus()
    exact = set(literals)
    printed = "\0".join(literals) + "\0" + "\0".join(library_strings(build_dir))
    haystack = printed + "\0" + raw
    composer = Composer(statements, literals, raw)

    checks = check_arguments(raw)

    def checked(condition):
        """Whether a check of the sources prints the condition, written whole or as a comparison."""
        if condition in checks:
            return True
        for symbol, name in COMPARISONS.items():
            left, _, right = condition.partition(f" {symbol} ")
            bracketed = re.fullmatch(r"\((.*)\)", left.strip()), re.fullmatch(r"\((.*)\)", right.strip())
            if all(bracketed):
                left, right = bracketed[0].group(1), bracketed[1].group(1)
            if right and f"{left.strip()}, {right.strip()}" in checks:
                return True
        return False

    def present(text):
        # A check's text names its condition, which only a check of that condition prints.
        if text.startswith(CHECK_FAILED):
            condition = text[len(CHECK_FAILED) :].strip()
            return (
                checked(condition)
                or condition in exact
                or text in printed
                or composer.composes(text)
            )
        non_null = NON_NULL.fullmatch(text)
        if non_null:
            return non_null.group(1) in checks
        if COMPARISON_TEXT.fullmatch(text) and checked(text):
            return True
        error_not = ERROR_NOT.match(text)
        if error_not and error_not.group(1) in raw:
            return True
        pieces = [p for p in CONVERSION.split(text) if p] if "%" in text else [text]
        if all(p in exact or p in haystack for p in pieces):
            return True
        return composer.composes(text)

    def present_in_pieces(pieces):
        """A run of quoted pieces: each present, or a failed check followed by its message."""
        if len(pieces) < 2:
            return False
        if pieces[0].startswith(CHECK_FAILED) and present(pieces[0]):
            return present("".join(pieces[1:]))
        return all(map(present, pieces))

    seen, missing, set_apart = set(), 0, collections.Counter()
    for document in sorted(docs.glob("*.md")):
        for number, line in enumerate(document.read_text().splitlines(), 1):
            line = line.replace("\u201c", '"').replace("\u201d", '"')
            for quoted, text, pieces in document_texts(line):
                if text in seen:
                    continue
                seen.add(text)
                if present(text) or present_in_pieces(pieces):
                    continue
                kind = category(text, line)
                if kind:
                    set_apart[kind] += 1
                    if list_all:
                        print(f"{document.name}:{number}: [{kind}] {quoted}")
                else:
                    missing += 1
                    print(f"{document.name}:{number}: {quoted}")
    apart = ", ".join(f"{count} {kind}" for kind, count in sorted(set_apart.items()))
    print(f"{missing} of {len(seen)} texts missing; set apart as not output: {apart}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
