"""Start-up time and memory of two programs that report readiness like the
shell's test build (--ready-probe=exit|print), measured alternately so that
the load of a shared machine falls on both alike."""

import json
import os
import signal
import statistics
import subprocess
import sys
import time


def run_until_ready(program):
    started = time.perf_counter()
    subprocess.run(program + ["--ready-probe=exit"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)
    return time.perf_counter() - started


def descendants(pid):
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        for task in os.listdir(f"/proc/{current}/task"):
            try:
                with open(f"/proc/{current}/task/{task}/children") as children:
                    queue.extend(int(child) for child in children.read().split())
            except OSError:
                pass
    return found


def kilobytes(path, field):
    try:
        with open(path) as lines:
            for line in lines:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory_once_loaded(program, settle_seconds=2.0):
    child = subprocess.Popen(program + ["--ready-probe=print"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    try:
        for line in child.stdout:
            if "page ready" in line:
                break
        time.sleep(settle_seconds)
        pids = descendants(child.pid)
        rss = sum(kilobytes(f"/proc/{pid}/status", "VmRSS") for pid in pids)
        pss = sum(kilobytes(f"/proc/{pid}/smaps_rollup", "Pss") for pid in pids)
        return rss, pss, len(pids)
    finally:
        child.send_signal(signal.SIGTERM)
        child.wait(timeout=30)


def main():
    """measure.py RUNS MEMORY_RUNS OUT.json NAME=COMMAND... (ratios are against the first)"""
    runs, memory_runs, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    programs = {}
    for program in sys.argv[4:]:
        name, command = program.split("=", 1)
        programs[name] = command.split()
    names = list(programs)
    base = names[0]

    times = {name: [] for name in names}
    for index in range(runs + 1):  # the first round only warms the caches
        order = names if index % 2 == 0 else list(reversed(names))
        for name in order:
            elapsed = run_until_ready(programs[name])
            time.sleep(1)  # let the orphaned web processes go
            if index >= 1:
                times[name].append(elapsed)
    memory = {name: [] for name in names}
    for index in range(memory_runs):
        order = names if index % 2 == 0 else list(reversed(names))
        for name in order:
            memory[name].append(memory_once_loaded(programs[name]))
            time.sleep(1)

    median = {name: statistics.median(values) for name, values in times.items()}
    rss = {name: statistics.mean(m[0] for m in values) / 1024 for name, values in memory.items()}
    pss = {name: statistics.mean(m[1] for m in values) / 1024 for name, values in memory.items()}
    processes = {name: values[0][2] for name, values in memory.items()}
    with open(out, "w") as file:
        json.dump({"startup_seconds": times, "median_seconds": median, "rss_mib": rss, "pss_mib": pss},
                  file, indent=2)

    width = max(len(name) for name in names)
    print(f"start-up to the page's first script: median of {runs} alternating runs, ratio to {base}")
    for name in names:
        print(f"  {name:<{width}}  {median[name] * 1000:6.0f} ms  {median[name] / median[base]:.2f}x"
              f"   (min {min(times[name]) * 1000:.0f}, max {max(times[name]) * 1000:.0f})")
    print(f"memory 2 s after the page was ready, all {processes[base]} processes: mean of {memory_runs} runs")
    for name in names:
        print(f"  {name:<{width}}  RSS {rss[name]:5.0f} MiB {rss[name] / rss[base]:.2f}x"
              f"   PSS {pss[name]:5.0f} MiB {pss[name] / pss[base]:.2f}x")


if __name__ == "__main__":
    main()
