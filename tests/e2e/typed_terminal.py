#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal that is its standard input and output,
and types on it as a person would: each step waits for what the terminal has
shown before it types.  Everything the terminal showed goes to standard output.

Usage: typed_terminal.py TYPED COMMAND [ARG...]

TYPED holds one step a line, "AWAITED|KEYS": the step waits until the
terminal shows AWAITED (UTF-8, after what the previous step awaited; empty
for nothing), then types KEYS, where "\\n" is the Enter key.  Keys without an
Enter are a key press for a key wait: the step also waits until the terminal
has left line mode, so that the key is read as a key, not as a line.
Every step waits 30 seconds at most; then the run fails, saying so on
standard error.  The exit status is the command's.
"""
import os
import pty
import select
import sys
import termios
import time

LIMIT = 30.0


def read_steps(path):
    steps = []
    with open(path, encoding="utf-8") as typed:
        for line in typed.read().splitlines():
            awaited, keys = line.split("|", 1)
            steps.append((awaited.encode(), keys.replace("\\n", "\r").encode()))
    return steps


def in_line_mode(master):
    try:
        return bool(termios.tcgetattr(master)[3] & termios.ICANON)
    except termios.error:  # the terminal's other side has closed
        return False


def main():
    steps = read_steps(sys.argv[1])
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvp(sys.argv[2], sys.argv[2:])
        finally:
            os._exit(127)
    shown = bytearray()
    seen = 0  # what the steps so far have awaited ends here
    ended = False

    def take(timeout):
        nonlocal ended
        if ended:
            return
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            return
        try:
            data = os.read(master, 4096)
        except OSError:  # the terminal's other side has closed
            data = b""
        if not data:
            ended = True
        shown.extend(data)

    for awaited, keys in steps:
        deadline = time.monotonic() + LIMIT
        key_press = b"\r" not in keys
        while True:
            at = shown.find(awaited, seen)
            line_mode = not ended and in_line_mode(master)
            if at >= 0 and not (key_press and line_mode):
                break
            if ended or time.monotonic() > deadline:
                sys.stdout.buffer.write(shown)
                sys.stderr.write(f"typed_terminal: never came to {awaited.decode()!r} to type {keys!r}\n")
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                return 98
            take(0.05)
        seen = at + len(awaited)
        os.write(master, keys)
    deadline = time.monotonic() + LIMIT
    while not ended and time.monotonic() < deadline:
        take(0.1)
    sys.stdout.buffer.write(shown)
    if not ended:
        sys.stderr.write("typed_terminal: the command did not end\n")
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 99


if __name__ == "__main__":
    sys.exit(main())
