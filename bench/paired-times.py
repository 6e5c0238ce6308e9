#!/usr/bin/env python3
"""Times commands in rounds, each round running every command once in turn, and prints each
command's median time and the median of its per-round ratio to the first command.

    bench/paired-times.py ROUNDS CMD [CMD...]      (each CMD one shell-free string)

A shared machine drifts by several per cent between minutes; ratios taken within a round, where
the commands ran seconds apart, cancel that drift where separate batches of runs do not. The cost
of starting a process from here is measured with /bin/true and taken off every time.
"""
import shlex
import statistics
import subprocess
import sys
import time


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: paired-times.py ROUNDS CMD CMD...")
    rounds = int(sys.argv[1])
    commands = [shlex.split(c) for c in sys.argv[2:]]
    for argv in commands:  # warm the caches
        timed(argv)
    start_cost = statistics.median(timed(["/bin/true"]) for _ in range(20))
    times = [[] for _ in commands]
    for r in range(rounds):
        # The order turns each round, so no command always runs right after the same one.
        order = list(range(len(commands)))
        order = order[r % len(order):] + order[: r % len(order)]
        for k in order:
            times[k].append(max(timed(commands[k]) - start_cost, 1e-6))
    first = times[0]
    for k, argv in enumerate(commands):
        ratios = sorted(first[r] / times[k][r] for r in range(rounds))
        q = statistics.quantiles(ratios, n=4) if rounds >= 4 else [ratios[0], ratios[-1], ratios[-1]]
        print(f"{statistics.median(times[k]) * 1000:9.1f} ms median; first ÷ this {statistics.median(ratios):.3f} "
              f"(quartiles {q[0]:.3f}–{q[2]:.3f}): {' '.join(argv)}")


if __name__ == "__main__":
    main()
