"""Start-up time and memory of programs that report readiness like the
shell's test build (--ready-probe=exit|print), measured alternately so that
the load of a shared machine falls on all alike. Programs named in
--painted= are also timed to the Dashboard's figures painted from the
service (--ready-probe=painted-exit, which fails when the page fell back to
its sample data)."""

import json
import os
import signal
import statistics
import subprocess
import sys
import time


def run_until_ready(program, probe="exit"):
    started = time.perf_counter()
    subprocess.run(program + [f"--ready-probe={probe}"], stdout=subprocess.DEVNULL,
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
    """measure.py RUNS MEMORY_RUNS OUT.json [--painted=NAME,...] NAME=COMMAND...
    (ratios are against the first program's first script)"""
    runs, memory_runs, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    painted_names, programs = [], {}
    for argument in sys.argv[4:]:
        if argument.startswith("--painted="):
            painted_names = [name for name in argument.split("=", 1)[1].split(",") if name]
            continue
        name, command = argument.split("=", 1)
        programs[name] = command.split()
    names = list(programs)
    base = names[0]

    times = {name: [] for name in names}
    painted = {name: [] for name in painted_names}
    for index in range(runs + 1):  # the first round only warms the caches
        order = names if index % 2 == 0 else list(reversed(names))
        for name in order:
            elapsed = run_until_ready(programs[name])
            time.sleep(1)  # let the orphaned web processes go
            if name in painted:
                until_painted = run_until_ready(programs[name], "painted-exit")
                time.sleep(1)
            if index >= 1:
                times[name].append(elapsed)
                if name in painted:
                    painted[name].append(until_painted)
    memory = {name: [] for name in names}
    for index in range(memory_runs):
        order = names if index % 2 == 0 else list(reversed(names))
        for name in order:
            memory[name].append(memory_once_loaded(programs[name]))
            time.sleep(1)

    median = {name: statistics.median(values) for name, values in times.items()}
    median_painted = {name: statistics.median(values) for name, values in painted.items()}
    rss = {name: statistics.mean(m[0] for m in values) / 1024 for name, values in memory.items()}
    pss = {name: statistics.mean(m[1] for m in values) / 1024 for name, values in memory.items()}
    processes = {name: values[0][2] for name, values in memory.items()}
    with open(out, "w") as file:
        json.dump({"startup_seconds": times, "median_seconds": median, "painted_seconds": painted,
                   "median_painted_seconds": median_painted, "rss_mib": rss, "pss_mib": pss,
                   "load_average": os.getloadavg()}, file, indent=2)

    width = max(len(name) for name in names)
    print(f"start-up to the page's first script: median of {runs} alternating runs, ratio to {base}")
    for name in names:
        print(f"  {name:<{width}}  {median[name] * 1000:6.0f} ms  {median[name] / median[base]:.2f}x"
              f"   (min {min(times[name]) * 1000:.0f}, max {max(times[name]) * 1000:.0f})")
    if painted:
        print(f"start-up to the Dashboard's figures painted from the service: ratio to {base}'s first script")
        for name in painted_names:
            print(f"  {name:<{width}}  {median_painted[name] * 1000:6.0f} ms  {median_painted[name] / median[base]:.2f}x"
                  f"   (min {min(painted[name]) * 1000:.0f}, max {max(painted[name]) * 1000:.0f})")
    print(f"memory 2 s after the page was ready, all {processes[base]} processes: mean of {memory_runs} runs")
    for name in names:
        print(f"  {name:<{width}}  RSS {rss[name]:5.0f} MiB {rss[name] / rss[base]:.2f}x"
              f"   PSS {pss[name]:5.0f} MiB {pss[name] / pss[base]:.2f}x")
    print("load average at the end: " + ", ".join(f"{value:.2f}" for value in os.getloadavg()))


if __name__ == "__main__":
    main()
