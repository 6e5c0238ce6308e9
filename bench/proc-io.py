#!/usr/bin/env python3
"""Runs a command (its output thrown away) and prints what it read, from /proc/PID/io once it
has ended but before it is reaped: "rchar" (bytes its read calls returned, cache hits included)
and "read_bytes" (bytes fetched from storage for it).

    bench/proc-io.py COMMAND [ARG...]
"""
import os
import subprocess
import sys

child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
with open(f"/proc/{child.pid}/io") as f:
    io = dict(line.split(": ") for line in f.read().splitlines())
status = child.wait()
print(f"rchar {int(io['rchar'])} read_bytes {int(io['read_bytes'])} status {status}")
