#!/usr/bin/env python3
"""Turns a benchmark run's timings and peak memory into the results table, printed and written.

Usage: report.py WORKDIR OUT.md ASSEMBLA FLOOR VEDIBIT (WORKDIR as bench/run.sh leaves it).
"""

import datetime
import json
import os
import platform
import re
import subprocess
import sys

MIB = 1024  # /usr/bin/time gives KiB

# The targets: beside the fastest peer and the minimal I/O program, the growth from a tenth of
# the lines, and the peak memory.
PEER_LIMIT = 0.6
MINIMAL_LIMIT = 1.75
GROWTH_LIMIT = 10.5
BYTES_PER_LABEL = 100
NO_LABELS_MIB = 2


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
    work, out, assembla, floor, vedibit = sys.argv[1:6]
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
              f"| C compiler (floor and minimal, `-O2 -static`) | {first_line(['cc', '--version'])} |",
              f"| C++ compiler (assembla, Release) | {first_line(['c++', '--version'])} |",
              f"| hyperfine | {first_line(['hyperfine', '--version'])} |",
              f"| 64tass | {first_line(['64tass', '--version'])} |",
              f"| acme | {first_line(['acme', '--version'])} |",
              f"| Load average (1, 5, 15 min) at start / end | {load_start} / {load_end} |", ""]

    lines += ["## Beside the established assemblers", "",
              "Median wall time of the whole process, in ms (hyperfine, `-N`, output to /dev/null, "
              "standard input /dev/null). The floor writes the same listing, bit file and screen "
              "bytes as assembla through stdio; the minimal program (`bench/minimal.c`) reads "
              "the source and the table with one `read` each and writes the listing, the bit "
              "file and the screen bytes with one `write` each, of assembla's sizes.", "",
              f"Targets: assembla at most {PEER_LIMIT}x the fastest peer and at most "
              f"{MINIMAL_LIMIT}x the minimal program (the issue's targets are the 20,000-line "
              "program and the largest that fits; they are shown for every size).", "",
              "| Program | Lines | Code bytes | assembla | 64tass | acme | floor | minimal "
              "| / fastest peer | / minimal | / floor | max RSS | Peer target | Minimal target |",
              "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|---|"]
    for kind, name, count, code, screen, floor_screen, rss in (c for c in cases if c[0] == "peer"):
        t = medians(os.path.join(work, f"time-{name}.json"))
        peer = min(t["64tass"], t["acme"])
        vs_peer, vs_least, vs_floor = t["assembla"] / peer, t["assembla"] / t["minimal"], t["assembla"] / t["floor"]
        lines.append(f"| {name} | {int(count):,} | {int(code):,} | {t['assembla']:.2f} | "
                     f"{t['64tass']:.2f} | {t['acme']:.2f} | {t['floor']:.2f} | {t['minimal']:.2f} | "
                     f"{vs_peer:.2f} | {vs_least:.2f} | {vs_floor:.2f} | {int(rss) / MIB:.1f} MiB | "
                     f"{mark(vs_peer <= PEER_LIMIT)} | {mark(vs_least <= MINIMAL_LIMIT)} |")
    screens = [(c[1], int(c[4]), int(c[5])) for c in cases if c[0] == "peer"]
    lines += ["", "Screen bytes written (assembla / floor): "
              + ", ".join(f"{n} {s:,} / {f:,}" for n, s, f in screens) + ".", ""]

    for kind, name in (c[:2] for c in cases if c[0] in ("check", "nocheck")):
        lines += ["## The check mode", ""]
        if kind == "nocheck":
            lines += [f"This assembla has no `--check` (not in its `--help`): not timed on {name}.", ""]
            continue
        t = medians(os.path.join(work, f"check-{name}.json"))
        lines += [f"On {name}, median wall time in ms, output to /dev/null:", "",
                  "| assembla --check | assembla, screen to /dev/null | ratio |", "|--:|--:|--:|",
                  f"| {t['assembla --check']:.2f} | {t['assembla']:.2f} | "
                  f"{t['assembla --check'] / t['assembla']:.2f} |", ""]

    lines += ["## assembla alone, addresses wrapping", "",
              f"Targets: at most {MINIMAL_LIMIT}x the minimal program on the same source; a "
              f"million lines at most {GROWTH_LIMIT}x the time of 100,000; peak memory at most "
              f"{BYTES_PER_LABEL} bytes a label, and at most {NO_LABELS_MIB} MiB with no labels.", "",
              "| Lines | Labels | assembla | minimal | / minimal | / a tenth of the lines "
              "| Max RSS | Targets |", "|--:|---|--:|--:|--:|--:|--:|---|"]
    alone = {}
    for kind, name, count, labels, screen, _, rss in (c for c in cases if c[0] == "alone"):
        alone[(int(count), labels)] = (medians(os.path.join(work, f"time-{name}.json")), int(rss))
    for (count, labels), (t, rss) in sorted(alone.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        ms, least = t["assembla"], t["minimal"]
        base = alone.get((count // 10, labels))
        growth = ms / base[0]["assembla"] if base else None
        targets = [f"/ minimal at most {MINIMAL_LIMIT}: {mark(ms / least <= MINIMAL_LIMIT)}"]
        if growth is not None:
            targets.append(f"growth at most {GROWTH_LIMIT}: {mark(growth <= GROWTH_LIMIT)}")
        if labels == "every":
            per_label = rss * 1024 / count
            targets.append(f"{per_label:.0f} bytes a label, at most {BYTES_PER_LABEL}: "
                           f"{mark(per_label <= BYTES_PER_LABEL)}")
        else:
            targets.append(f"RSS at most {NO_LABELS_MIB} MiB: {mark(rss / MIB <= NO_LABELS_MIB)}")
        lines.append(f"| {count:,} | {labels} | {ms:.1f} ms | {least:.1f} ms | {ms / least:.2f} | "
                     f"{f'{growth:.2f}' if growth is not None else ''} | {rss / MIB:.1f} MiB "
                     f"| {'; '.join(targets)} |")
    lines += ["", "Labels \"every\": the generator's program with a label on every line; "
              "\"none\": `bench/nolabels.py`, four constants and no other label. "
              "Max RSS is the largest of the runs under `/usr/bin/time -f %M`.", ""]

    for kind, name, count, size, shown in (c for c in cases if c[0] == "view"):
        t = medians(os.path.join(work, f"view-{name}.json"))
        ratio = t["vedibit"] / t["minimal"]
        lines += ["## vedibit", "",
                  f"`{vedibit}` on the bit file of {int(count):,} lines ({int(size):,} bytes), "
                  f"standard input at its end, beside the minimal program reading the file and "
                  f"writing the same {int(shown):,} screen bytes; median wall time:", "",
                  "| vedibit | minimal | / minimal | Target |", "|--:|--:|--:|---|",
                  f"| {t['vedibit']:.1f} ms | {t['minimal']:.1f} ms | {ratio:.2f} "
                  f"| at most {MINIMAL_LIMIT}: {mark(ratio <= MINIMAL_LIMIT)} |", ""]

    text = "\n".join(lines)
    print(text)
    # bench/cpu.sh's section stays as it last wrote it.
    if os.path.exists(out):
        kept = re.search(r"<!-- the 6502 core: bench/cpu.sh -->.*?<!-- end of bench/cpu.sh -->\n?",
                         open(out).read(), re.S)
        if kept:
            text = text.rstrip("\n") + "\n\n" + kept.group(0)
    with open(out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
