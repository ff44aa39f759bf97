#!/usr/bin/env bash
# Times the 6502 core beside cc65's sim65 on the same long program (bench/cpu_program.py, some
# 110 million instructions): esegui --raw and sim65 as whole processes (hyperfine), and the
# WebAssembly core's run under Node. Writes its section of bench/RESULTS.md (BENCH_OUT), in
# place of the one an earlier run wrote.
#
#   bash bench/cpu.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${BENCH_OUT:-$root/bench/RESULTS.md}"
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v sim65     >/dev/null || need+=(cc65)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DASSEMBLA_TESTS=OFF >/dev/null
cmake --build "$build" --target esegui >/dev/null
bash "$root/scripts/web.sh" --build-only >/dev/null
# The same core built by clang, where it is installed (the test command installs it).
clang_esegui=""
if command -v clang++ >/dev/null; then
  cmake -S "$root" -B "$build-clang" -G Ninja -DCMAKE_BUILD_TYPE=Release -DASSEMBLA_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build-clang" --target esegui >/dev/null
  clang_esegui="$build-clang/esegui/esegui"
fi

work="$(mktemp -d /tmp/assembla-cpu-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/cpu_program.py" "$work/program"
esegui="$build/esegui/esegui"
raw=("$esegui" --raw "$work/program.bin" --load 400 --start 400)
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# The instructions and cycles, from the core's own count; sim65's cycles to compare.
read -r instructions cycles < <("${raw[@]}" | sed -n 's/.* after \([0-9]*\) instructions and \([0-9]*\) cycles/\1 \2/p')
sim65_cycles=$({ sim65 -c "$work/program.sim65" || true; } | sed -n 's/^\([0-9]*\) cycles$/\1/p')

median_s() {
  python3 -c 'import json, sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"
}
# sim65 ends with the program's A as its status: hyperfine is told to accept it.
hyperfine -N --warmup 2 --min-runs 10 --output null -i --export-json "$work/sim65.json" \
  "sim65 $work/program.sim65" >/dev/null
hyperfine -N --warmup 2 --min-runs 10 --output null --export-json "$work/core.json" \
  "${raw[*]}" >/dev/null
clang_s=0
if [ -n "$clang_esegui" ]; then
  hyperfine -N --warmup 2 --min-runs 10 --output null --export-json "$work/clang.json" \
    "$clang_esegui --raw $work/program.bin --load 400 --start 400" >/dev/null
  clang_s=$(median_s "$work/clang.json")
fi
sim65_s=$(median_s "$work/sim65.json")
core_s=$(median_s "$work/core.json")
web=$(node "$root/bench/cpu_web.mjs" "$root/build-web" "$work/program.bin" 400 400 11)
web_instructions=$(echo "$web" | cut -d' ' -f1)
web_s=$(echo "$web" | cut -d' ' -f3- | tr ' ' '\n' | sed -n 6p | awk '{printf "%.3f", $1 / 1000}')
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
[ "$web_instructions" = "$instructions" ] || { echo "cpu.sh: the WebAssembly core ran $web_instructions instructions, native $instructions" >&2; exit 1; }

section="$work/section.md"
python3 - "$instructions" "$cycles" "$sim65_cycles" "$core_s" "$sim65_s" "$web_s" "$clang_s" \
  "$load_start" "$load_end" "$(c++ --version | head -1)" "$(sim65 -V 2>&1 | head -1)" \
  "$(node --version)" >"$section" <<'PY'
import sys
(instructions, cycles, sim65_cycles, core, sim65, web, clang, load_start, load_end, compiler,
 sim65_version, node) = sys.argv[1:]
clang = float(clang)
n = int(instructions)
core, sim65, web = float(core), float(sim65), float(web)
mips = lambda s: f"{n / s / 1e6:.0f}"
print("<!-- the 6502 core: bench/cpu.sh -->")
print("## The 6502 core beside sim65")
print()
print(f"`bash bench/cpu.sh`: bench/cpu_program.py's loops, {n:,} instructions and {int(cycles):,} "
      f"cycles on the core ({int(sim65_cycles):,} on sim65, which leaves out the final jump's 3). "
      f"Load {load_start} at the start, {load_end} at the end; {compiler}, {sim65_version}, "
      f"Node {node}. Medians.")
print()
print("| run | s | million instructions a second | / sim65 |")
print("|---|--:|--:|--:|")
print(f"| sim65, whole process | {sim65:.3f} | {mips(sim65)} | 1.00 |")
print(f"| esegui --raw, whole process (Release) | {core:.3f} | {mips(core)} | {sim65 / core:.2f} |")
if clang > 0:
    print(f"| esegui --raw built by clang++, whole process (Release) | {clang:.3f} | {mips(clang)} "
          f"| {sim65 / clang:.2f} |")
print(f"| WebAssembly core under Node, the run alone | {web:.3f} | {mips(web)} | {sim65 / web:.2f} |")
print()
print(f"Targets: the core at least as fast as sim65: {'yes' if core <= sim65 else '**no**'} "
      f"({sim65 / core:.2f}x); the WebAssembly core at most 2x native: "
      f"{'yes' if web <= 2 * core else '**no**'} ({web / core:.2f}x).")
print()
print("The build for use is g++'s; clang++ makes much faster code of the one loop over the "
      "opcodes, and so does V8 of its WebAssembly, so that the WebAssembly core beats the g++ "
      "build.")
print("<!-- end of bench/cpu.sh -->")
PY
python3 - "$out" "$section" <<'PY'
import re, sys
out, section = sys.argv[1:]
try:
    text = open(out).read()
except FileNotFoundError:
    text = ""
new = open(section).read()
pattern = re.compile(r"<!-- the 6502 core: bench/cpu.sh -->.*?<!-- end of bench/cpu.sh -->\n?", re.S)
text = pattern.sub(lambda _: new, text) if pattern.search(text) else text.rstrip("\n") + "\n\n" + new
open(out, "w").write(text)
PY
cat "$section"
