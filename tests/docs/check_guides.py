#!/usr/bin/env python3
"""Checks the guides in docs/ against the system itself.

Usage: check_guides.py BINARY SOURCE_ROOT [GUIDE ...]
       (without GUIDE: docs/guide.ru.md and docs/guide.en.md under SOURCE_ROOT)
       check_guides.py --show BINARY SOURCE_ROOT GUIDE   prints what each
       program of GUIDE really prints, for writing an example.

The marking of the guides (the comment at the top of each guide says the same):

  ```polytran          a program; it is run, so it must be followed by an
                       ```output or ```stdout block (an ```input block may
                       come before them) unless a ```message block before
                       it says what it prints; the run must end with status
                       0, or N with "status=N" in the info string; "args=A"
                       (repeatable) runs the system with the arguments A
                       instead of the program's file name, "args=" alone
                       without any
  ```input             standard input of the program above
  ```output            what the program printed while it ran: the text
                       between the "Debug Start" line with the blank line
                       after it and the blank line before "Debug end"; the
                       run must reach " Accept, Press any key to continue..."
  ```stdout            all of standard output after the argument echo
  ```dump FILE         the file output/FILE that the run wrote (code page
                       1251 is read as such; FILE may hold blanks)
  ```message           a text the system prints (section 3); <word> is a
                       placeholder for a part that varies (a position, a
                       lexeme line, a name); the next program after it must
                       print it (so must it print every message block
                       between the program before and itself);
                       ```message no-program marks a text that no program
                       of the guide shows on standard output.

Compared text: carriage returns and the progress figures ("\\r57%  ") are
left out, and the blanks at the end of every line; a line "…" in an expected
block stands for any number of lines.

The ```ebnf block (the grammar) must quote every terminal of the terminal
table in src/ and nothing else.  Messages are checked both ways: every fixed part of a listed message must be
in a string literal of src/, and every message text of src/ but the grader's (each "..."_cp
literal, and the plain literals of statements that throw or write a message)
must be in a listed message of each guide.  Both guides must have the same
programs with the same expected blocks, and the same messages.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

PLACEHOLDER = re.compile(r"<[\w-]+>")
PROGRESS = re.compile(r"\r-?\d+%  ")
KINDS = ("polytran", "input", "output", "stdout", "dump", "message", "ebnf")
MESSAGE_STATEMENT = re.compile(r"\b(throw|Fail\w*|CFailure|WriteMessage|WriteError|Write|stderr|cerr|fputs|fprintf)\b")
PRINTF_CONVERSION = re.compile(r"%[-+ #0-9.]*[sdiucl]")


class Block:
    def __init__(self, kind, args, text, line):
        self.kind, self.args, self.text, self.line = kind, args, text, line


def read_blocks(path):
    """The fenced blocks of a guide whose info string starts with one of KINDS."""
    blocks = []
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        fence = re.match(r"^(`{3,})(.*)$", lines[i])
        if not fence:
            i += 1
            continue
        marker, info = fence.group(1), fence.group(2).split()
        start = i
        i += 1
        body = []
        while i < len(lines) and lines[i].rstrip() != marker:
            body.append(lines[i])
            i += 1
        if i == len(lines):
            raise SystemExit(f"{path}:{start + 1}: fenced block is not closed")
        i += 1
        if info and info[0] in KINDS:
            blocks.append(Block(info[0], info[1:], "\n".join(body), start + 1))
    return blocks


class Example:
    def __init__(self, program):
        self.program = program
        # ```polytran args=--help status=3: the arguments instead of the
        # program's file name, and the exit status that the run must end with.
        # "args=" alone: no arguments at all.
        given = [a[len("args="):] for a in program.args if a.startswith("args=")]
        self.args = [a for a in given if a] if given else ["program.txt"]
        statuses = [a[len("status="):] for a in program.args if a.startswith("status=")]
        self.status = int(statuses[-1]) if statuses else 0
        self.input = None
        self.expected = []  # output, stdout and dump blocks
        self.messages = []  # message blocks that this program must print


def group(path, blocks, problems):
    """Examples (program and its blocks) and messages, in guide order."""
    examples, messages = [], []
    current = None
    waiting = []  # message blocks whose program has not come yet
    for block in blocks:
        where = f"{path}:{block.line}"
        if block.kind == "polytran":
            current = Example(block)
            current.messages, waiting = waiting, []
            examples.append(current)
        elif block.kind == "message":
            messages.append(block)
            current = None
            if "no-program" not in block.args:
                waiting.append(block)
        elif current is None:
            problems.append(f"{where}: ```{block.kind} block without a program before it")
        elif block.kind == "input":
            if current.input is not None or current.expected:
                problems.append(f"{where}: ```input must come once, before the expected blocks")
            current.input = block
        else:
            if block.kind == "dump" and not block.args:
                problems.append(f"{where}: ```dump needs a file name")
            current.expected.append(block)
    for m in waiting:
        problems.append(f"{path}:{m.line}: message without a program (or mark it no-program)")
    for example in examples:
        if not example.messages and not any(b.kind in ("output", "stdout") for b in example.expected):
            problems.append(f"{path}:{example.program.line}: program without an ```output or ```stdout block "
                            "or a message before it")
    return examples, messages


def clean(text):
    """Carriage returns and progress figures out, line-end blanks off, no trailing blank lines."""
    text = PROGRESS.sub("", text).replace("\r", "")
    return "\n".join(line.rstrip() for line in text.split("\n")).strip("\n")


def matches(expected, actual):
    """Whole-text match; a line "…" of expected stands for any number of lines."""
    pattern = ""
    for line in clean(expected).split("\n"):
        pattern += r"(?:[^\n]*\n)*?" if line.strip() == "…" else re.escape(line) + r"\n"
    return re.fullmatch(pattern, clean(actual) + "\n") is not None


RUNS = {}  # (program, input, arguments) -> (stdout after the echo, whole stdout, dump files, status)


def run(binary, example):
    """Runs the program in a fresh folder with an output/ folder; returns
    (stdout after the argument echo, the whole stdout, the files of output/
    by name, the exit status).  Both guides hold the same programs: each
    runs once."""
    key = (example.program.text, example.input.text if example.input else None, tuple(example.args))
    if key not in RUNS:
        RUNS[key] = run_once(binary, example)
    return RUNS[key]


def run_once(binary, example):
    folder = tempfile.mkdtemp(prefix="polytran-guide-")
    os.mkdir(os.path.join(folder, "output"))
    with open(os.path.join(folder, "program.txt"), "wb") as f:
        f.write(example.program.text.encode("utf-8") + b"\n")
    stdin = (example.input.text + "\n").encode("utf-8") if example.input else b""
    try:
        done = subprocess.run([binary] + example.args, cwd=folder, input=stdin, capture_output=True, timeout=60)
        out, status = done.stdout, done.returncode
    except subprocess.TimeoutExpired as timeout:
        out, status = (timeout.stdout or b"") + b"\n<timed out>", None
    whole = text = out.decode("utf-8", errors="replace")
    # The argument echo: "argc : N" and N lines.
    lines = text.split("\n")
    echo = re.match(r"argc : (\d+)$", lines[0])
    if echo:
        text = "\n".join(lines[1 + int(echo.group(1)):])
    dumps = {}
    for name in os.listdir(os.path.join(folder, "output")):
        with open(os.path.join(folder, "output", name), "rb") as f:
            dumps[name] = f.read().decode("cp1251")
    shutil.rmtree(folder)
    return text, whole, dumps, status


def printed_while_running(stdout):
    """The text between "Debug Start" and "Debug end" of a run that reached its end."""
    start, end = "Debug Start\n\n", "\nDebug end\n Accept, Press any key to continue...\n"
    text = PROGRESS.sub("", stdout).replace("\r", "")
    if start not in text or end not in text:
        return None
    return text[text.index(start) + len(start):text.rindex(end)]


def actual_for(block, stdout, dumps):
    if block.kind == "stdout":
        return stdout
    if block.kind == "output":
        return printed_while_running(stdout)
    return dumps.get(" ".join(block.args))  # a name may hold blanks


def message_pattern(text):
    """A message block as a regular expression: placeholders and "…" lines are wildcards."""
    pattern = ""
    for line in clean(text).split("\n"):
        if line.strip() == "…":
            pattern += r"(?:[^\n]*\n)*?"
        else:
            pattern += r"[^\n]*?".join(re.escape(p) for p in PLACEHOLDER.split(line)) + r"\n"
    return re.compile(pattern)


def check_examples(path, binary, examples, problems):
    for example in examples:
        stdout, whole, dumps, status = run(binary, example)
        if status != example.status:
            problems.append(f"{path}:{example.program.line}: the run ended with status {status}, "
                            f"not {example.status}")
        for block in example.expected:
            actual = actual_for(block, stdout, dumps)
            if actual is None or not matches(block.text, actual):
                problems.append(f"{path}:{block.line}: ```{block.kind} {' '.join(block.args)} differs from the run; "
                                f"the run printed:\n{clean(stdout)}\n" +
                                ("" if actual is None or block.kind != "dump" else f"the file holds:\n{clean(actual)}\n"))
        for message in example.messages:
            if not message_pattern(message.text).search(clean(whole) + "\n"):
                problems.append(f"{path}:{message.line}: the program at line {example.program.line} does not print "
                                f"this message; it printed:\n{clean(stdout)}\n")


# ---- The texts of the source code ----

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a", "b": "\b"}


def decode(body):
    out, i = "", 0
    while i < len(body):
        if body[i] == "\\" and i + 1 < len(body):
            esc = body[i + 1]
            if esc == "x":
                digits = re.match(r"[0-9a-fA-F]+", body[i + 2:]).group(0)
                out += chr(int(digits, 16))
                i += 2 + len(digits)
                continue
            out += ESCAPES.get(esc, esc)
            i += 2
        else:
            out += body[i]
            i += 1
    return out


def literals(source):
    """(text, is_cp, statement, before, line) of every string literal; the
    statement is the code around it from the last ";", "{" or "}" to the next
    one, with comments and the contents of all literals blanked out, and before
    is the part of it in front of the literal."""
    found = []
    masked = list(source)
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i) or source.startswith("/*", i):
            end = source.find("\n" if source[i + 1] == "/" else "*/", i + 2)
            end = n if end < 0 else end + (0 if source[i + 1] == "/" else 2)
            masked[i:end] = " " * (end - i)
            i = end
        elif c == '"' or (c == "'" and not source[i - 1:i].isalnum()):  # not a digit separator
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            if c == '"':
                found.append((i, j, decode(source[i + 1:j]), source.startswith("_cp", j + 1)))
            masked[i + 1:j] = " " * (j - i - 1)
            i = j + 1
        else:
            i += 1
    masked = "".join(masked)
    # Literals with nothing but blanks between them are one literal.
    joined = []
    for start, end, text, is_cp in found:
        if joined and not masked[joined[-1][1] + 1:start].strip():
            first, _, before, _ = joined[-1]
            joined[-1] = (first, end, before + text, is_cp)
        else:
            joined.append((start, end, text, is_cp))
    result = []
    for start, end, text, is_cp in joined:
        begin = max(masked.rfind(c, 0, start) for c in ";{}") + 1
        stop = min([k for k in (masked.find(c, end) for c in ";{}") if k >= 0] or [n])
        result.append((text, is_cp, masked[begin:stop], masked[begin:start], source.count("\n", 0, start) + 1))
    return result


def source_texts(root):
    """All literals of src/ as [(file, line, text, is_message)]."""
    texts = []
    for folder, _, files in os.walk(os.path.join(root, "src")):
        # The grader is the teacher's tool: its own texts are described in the README, not the system's messages.
        if os.path.relpath(folder, root).split(os.sep)[:2] == ["src", "grader"]:
            continue
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            for text, is_cp, statement, before, line in literals(open(path, encoding="utf-8").read()):
                if statement.lstrip().startswith("#"):
                    continue  # an #include or another directive
                # A bare literal thrown at compile time is a diagnostic of the build, not a message.
                thrown_bare = re.search(r"\bthrow\s*$", before) is not None
                is_message = is_cp or (MESSAGE_STATEMENT.search(statement) is not None and not thrown_bare)
                texts.append((os.path.relpath(path, root), line, text, is_message))
    return texts


def terminal_texts(root):
    """The texts of the terminal table: the X(name, "text") rows of POLYTRAN_TERMINALS."""
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for name in files:
            source = open(os.path.join(folder, name), encoding="utf-8").read()
            table = re.search(r"#define POLYTRAN_TERMINALS\(X\)((?:.*\\\n)*.*)", source)
            if table:
                return [decode(t) for t in re.findall(r'X\(\w+, "((?:[^"\\]|\\.)*)"\)', table.group(1))]
    return []


def check_grammar(path, blocks, terminals, problems):
    """The grammar quotes every terminal of the language, and no other."""
    grammars = [b for b in blocks if b.kind == "ebnf"]
    if not grammars:
        problems.append(f"{path}: no ```ebnf block")
    if not terminals:
        problems.append("the terminal table (POLYTRAN_TERMINALS) is not found in src/")
    for block in grammars:
        quoted = set(re.findall(r'"([^"]+)"', block.text))
        for text in terminals:
            if text and text not in quoted:
                problems.append(f"{path}:{block.line}: the grammar lacks the terminal \"{text}\"")
        for text in sorted(quoted - set(terminals)):
            problems.append(f"{path}:{block.line}: the grammar quotes \"{text}\", which is no terminal")


def collapse(text):
    return " ".join(text.split())


def check_messages(path, messages, texts, problems):
    catalog = set()
    for _, _, text, _ in texts:
        for line in re.split(r"[\r\n]", text):
            if line.strip():
                catalog.add(line.strip())
    for message in messages:
        for fragment in PLACEHOLDER.split(message.text):
            for piece in fragment.split("\n"):
                piece = piece.strip()
                if not piece or piece == "…":
                    continue
                if not any(piece in line for line in catalog):
                    problems.append(f"{path}:{message.line}: the system has no text {piece!r}")
    listed = [collapse(m.text) for m in messages]
    for file, line, text, is_message in texts:
        if not is_message:
            continue
        for piece in PRINTF_CONVERSION.split(text):
            piece = collapse(piece)
            if piece and not any(piece in m for m in listed):
                problems.append(f"{path}: the message text {piece!r} ({file}:{line}) is not listed")


def signature(examples, messages):
    """What both guides must share: programs with their blocks, and the messages."""
    programs = [(e.program.text, tuple(e.program.args), e.input.text if e.input else None,
                 [(b.kind, tuple(b.args), clean(b.text)) for b in e.expected]) for e in examples]
    return programs, [PLACEHOLDER.sub("<>", clean(m.text)) for m in messages]


def main(argv):
    show = argv[1:2] == ["--show"]
    if show:
        argv = argv[1:]
    if len(argv) < 3:
        raise SystemExit(__doc__)
    binary, root = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    guides = argv[3:] or [os.path.join(root, "docs", "guide.ru.md"), os.path.join(root, "docs", "guide.en.md")]
    problems = []
    texts = source_texts(root)
    signatures = []
    terminals = terminal_texts(root)
    for path in guides:
        blocks = read_blocks(path)
        check_grammar(path, blocks, terminals, problems)
        examples, messages = group(path, [b for b in blocks if b.kind != "ebnf"], problems)
        if show:
            for example in examples:
                stdout, _, dumps, _ = run(binary, example)
                print(f"== {path}:{example.program.line}\n{clean(stdout)}")
                for block in example.expected:
                    if block.kind == "dump":
                        actual = actual_for(block, stdout, dumps)
                        print(f"-- dump {' '.join(block.args)}\n{clean(actual) if actual is not None else '(none)'}")
            continue
        check_examples(path, binary, examples, problems)
        check_messages(path, messages, texts, problems)
        signatures.append((path, signature(examples, messages)))
        print(f"{path}: {len(examples)} programs, {len(messages)} messages")
    for (first, a), (other, b) in zip(signatures, signatures[1:]):
        if a[0] != b[0]:
            problems.append(f"{other}: its programs or their expected blocks differ from those of {first}")
        if a[1] != b[1]:
            problems.append(f"{other}: its messages differ from those of {first}")
    for problem in problems:
        print("FAIL " + problem)
    if problems:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
