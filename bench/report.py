#!/usr/bin/env python3
"""Turns a benchmark run's timings and peak memory into the results table, printed and written.

Usage: report.py WORKDIR OUT.md ASSEMBLA FLOOR (WORKDIR as bench/run.sh leaves it).
"""

import datetime
import json
import os
import platform
import subprocess
import sys

MIB = 1024  # /usr/bin/time gives KiB


def first_line(command: list[str]) -> str:
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return next((l.strip() for l in done.stdout.splitlines() if l.strip()), "?")
    except OSError:
        return "?"


def cpu_model() -> str:
    fields = {}
    with open("/proc/cpuinfo") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields.setdefault(key.strip(), value.strip())
    model = fields.get("model name") or platform.processor() or "?"
    cache = fields.get("cache size")
    return model + (f" ({cache} cache)" if cache else "")


def memory() -> str:
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal"):
                return f"{int(line.split()[1]) / MIB / MIB:.1f} GiB"
    return "?"


def tree_state(root: str) -> str:
    head = first_line(["git", "-C", root, "rev-parse", "--short", "HEAD"])
    dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--untracked-files=no"],
                           stdout=subprocess.PIPE, text=True).stdout.strip()
    return head + (" with uncommitted changes" if dirty else "")


def medians(path: str) -> dict[str, float]:
    with open(path) as f:
        results = json.load(f)["results"]
    return {r["command"]: r["median"] * 1000 for r in results}


def mark(ok: bool) -> str:
    return "yes" if ok else "**no**"


def main() -> int:
    work, out, assembla, floor = sys.argv[1:5]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cases = [line.rstrip("\n").split("\t") for line in open(os.path.join(work, "cases.tsv"))]

    lines = ["# Benchmark results", ""]
    lines += ["Measured by `bash bench/run.sh` on " + datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
              + f", tree at {tree_state(root)}, binary `{assembla}`.", ""]
    with open(os.path.join(work, "load-start")) as f:
        load_start = f.read().strip()
    with open("/proc/loadavg") as f:
        load_end = " ".join(f.read().split()[:3])
    lines += ["| Machine | |", "|---|---|",
              f"| CPU | {cpu_model()} |",
              f"| Processors (`nproc`) | {first_line(['nproc'])} |",
              f"| Memory | {memory()} |",
              f"| Kernel | {platform.system()} {platform.release()} |",
              f"| C compiler (floor, `-O2`) | {first_line(['cc', '--version'])} |",
              f"| C++ compiler (assembla, Release) | {first_line(['c++', '--version'])} |",
              f"| hyperfine | {first_line(['hyperfine', '--version'])} |",
              f"| 64tass | {first_line(['64tass', '--version'])} |",
              f"| acme | {first_line(['acme', '--version'])} |",
              f"| Load average (1, 5, 15 min) at start / end | {load_start} / {load_end} |", ""]

    lines += ["## Beside the established assemblers", "",
              "Median wall time of the whole process, in ms (hyperfine, `-N`, output to /dev/null, "
              "standard input /dev/null). The floor writes the same listing, bit file and screen "
              "bytes as assembla.", "",
              "| Program | Lines | Code bytes | assembla | 64tass | acme | floor "
              "| assembla / fastest peer | assembla / floor | assembla max RSS | Targets met |",
              "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|"]
    for kind, name, count, code, screen, floor_screen, rss in cases:
        if kind != "peer":
            continue
        t = medians(os.path.join(work, f"time-{name}.json"))
        peer = min(t["64tass"], t["acme"])
        vs_peer, vs_floor = t["assembla"] / peer, t["assembla"] / t["floor"]
        lines.append(f"| {name} | {int(count):,} | {int(code):,} | {t['assembla']:.2f} | "
                     f"{t['64tass']:.2f} | {t['acme']:.2f} | {t['floor']:.2f} | {vs_peer:.2f} | "
                     f"{vs_floor:.2f} | {int(rss) / MIB:.1f} MiB | "
                     f"{mark(vs_peer <= 1.0)} / {mark(vs_floor <= 2.0)} |")
    screens = [(name, int(s), int(f)) for kind, name, _, _, s, f, _ in cases if kind == "peer"]
    lines += ["", "Screen bytes written (assembla / floor): "
              + ", ".join(f"{n} {s:,} / {f:,}" for n, s, f in screens) + ".", ""]

    lines += ["## assembla alone, addresses wrapping", "",
              "| Lines | Labels | Median wall time | Time / time at a tenth of the lines "
              "| Max RSS | Target |", "|--:|---|--:|--:|--:|---|"]
    alone = {}
    for kind, name, count, labels, screen, _, rss in cases:
        if kind == "alone":
            alone[(int(count), labels)] = (medians(os.path.join(work, f"time-{name}.json"))["assembla"],
                                           int(rss))
    for (count, labels), (ms, rss) in sorted(alone.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        base = alone.get((count // 10, labels))
        ratio = f"{ms / base[0]:.2f}" if base else ""
        targets = []
        if base and labels == "every":
            targets.append(f"ratio at most 11: {mark(ms / base[0] <= 11)}")
        if count >= 1_000_000:
            limit = 8 if labels == "none" else 120
            targets.append(f"RSS under {limit} MiB: {mark(rss / MIB < limit)}")
        lines.append(f"| {count:,} | {labels} | {ms:.1f} ms | {ratio} | {rss / MIB:.1f} MiB "
                     f"| {'; '.join(targets)} |")
    lines += ["", "Labels \"every\": the generator's program with a label on every line; "
              "\"none\": `bench/nolabels.py`, four constants and no other label. "
              "Max RSS is the largest of the runs under `/usr/bin/time -f %M`.", ""]

    text = "\n".join(lines)
    print(text)
    with open(out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
