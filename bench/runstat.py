#!/usr/bin/env python3
# runstat: runs one command and reports what bench/startup.sh needs from it: the CLOCK_MONOTONIC
# time just before the process was spawned (the game logs its first frame on the same clock),
# the exit status, the wall time and the peak resident memory (wait4's ru_maxrss).
# Depends on: Python 3.8+ on Linux, nothing else.
#
# Usage: runstat.py --log FILE [--env NAME=VALUE]... [--unset NAME]... -- COMMAND [ARG]...
# Prints one line: spawn_ms=... exit=... wall_ms=... maxrss_kib=... floor_kib=...
#
# Linux records the spawning process's own peak into the child's ru_maxrss at exec, so a
# child peak below floor_kib (this script's peak) cannot be told apart from the floor.
import argparse
import os
import resource
import sys
import time


def main() -> int:
    parser = argparse.ArgumentParser(description="Run a command; report spawn time, wall time, peak RSS.")
    parser.add_argument("--log", required=True, help="file that receives the command's stdout and stderr")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--unset", action="append", default=[], metavar="NAME")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")

    env = dict(os.environ)
    for name in args.unset:
        env.pop(name, None)
    for item in args.env:
        name, sep, value = item.partition("=")
        if not sep:
            parser.error(f"--env takes NAME=VALUE, not {item!r}")
        env[name] = value

    with open(args.log, "wb") as log:
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_DUP2, log.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, log.fileno(), 2),
        ]
        floor = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        try:
            pid = os.posix_spawnp(command[0], command, env, file_actions=actions)
        except OSError as error:
            print(f"runstat: cannot start {command[0]}: {error}", file=sys.stderr)
            return 127
        _, status, usage = os.wait4(pid, 0)
        end = time.clock_gettime_ns(time.CLOCK_MONOTONIC)

    code = os.waitstatus_to_exitcode(status)
    print(f"spawn_ms={start / 1e6:.3f} exit={code} wall_ms={(end - start) / 1e6:.3f} "
          f"maxrss_kib={usage.ru_maxrss} floor_kib={floor}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
