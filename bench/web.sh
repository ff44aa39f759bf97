#!/usr/bin/env bash
# The WebAssembly core beside the native assembler on pfit (the largest program that fits
# from $0500): the native run timed by hyperfine, the core's run under Node (each in a fresh
# instance of the compiled module, as the page starts it), the whole Node process, the
# page's first screen after Run and a key's echo in its editor on headless Chromium. Writes
# bench/RESULTS-web.md (BENCH_OUT).
#
#   bash bench/web.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${BENCH_OUT:-$root/bench/RESULTS-web.md}"
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

# The programs as released (bench/run.sh's build), and the page with its core.
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DASSEMBLA_TESTS=OFF >/dev/null
cmake --build "$build" --target assembla >/dev/null
bash "$root/scripts/web.sh" --build-only >/dev/null

work="$(mktemp -d /tmp/assembla-web-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
python3 "$root/tests/tools/genprog.py" --fit --out "$work" >/dev/null
mv "$work/prog.txt" "$work/vessanto.txt"
cp "$root/data/dicotomi.txt" "$work/"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

# The median of a hyperfine export, in ms.
median_ms() {
  python3 -c 'import json, sys; print("%.2f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$1"
}

# hyperfine gives the programs no keys (their input ends at once), as bench/run.sh runs them.
(cd "$work" && hyperfine -N --warmup 5 --min-runs 30 --output null \
  --export-json "$work/native.json" "$build/assembla/assembla" >/dev/null)
native_ms=$(median_ms "$work/native.json")
core_times=$(node "$root/bench/web_core.mjs" "$root/build-web" "$work/vessanto.txt" "$work/dicotomi.txt" 31)
core_ms=$(echo "$core_times" | tr ' ' '\n' | sort -n | sed -n 16p)
(cd "$work" && hyperfine -N --warmup 2 --min-runs 10 --output null \
  --export-json "$work/node.json" \
  "node $root/web/node/run.mjs $root/build-web $work assembla" >/dev/null)
node_ms=$(median_ms "$work/node.json")
first_screens=$(/usr/bin/python3 "$root/bench/web_first_screen.py" "$root/build-web/site" "$work/vessanto.txt" 5 | tr '\n' ' ')
keys=$(/usr/bin/python3 "$root/bench/web_keys.py" "$root/build-web/site" 1000 100000 1000000)
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
ratio=$(python3 -c "print(f'{$core_ms / $native_ms:.2f}')")

site="$root/build-web/site"
{
  echo "# The WebAssembly core beside native, on pfit"
  echo
  echo "pfit: $(wc -l <"$work/vessanto.txt") lines, $(wc -c <"$work/vessanto.txt") bytes. $(nproc) cores; load $load_start at the start, $load_end at the end. Medians."
  echo
  echo "| run | ms |"
  echo "|---|---:|"
  echo "| native assembla, whole process (hyperfine) | $native_ms |"
  echo "| WebAssembly core under Node, one run in a fresh instance | $core_ms |"
  echo "| ratio core / native (goal at most 2) | $ratio |"
  echo "| node web/node/run.mjs, whole process with compiling the module | $node_ms |"
  echo
  echo "Page on headless Chromium, Run to the first screen shown at its first wait (ms, five runs): $first_screens"
  echo
  echo "Page on headless Chromium, a key typed in the editor to its echo, the check running beside it (ms; goal at most 50 at 100,000 lines):"
  echo
  echo "| lines | median | slowest of 11 |"
  echo "|---:|---:|---:|"
  echo "$keys" | while read -r lines median slowest; do echo "| $lines | $median | $slowest |"; done
  echo
  echo "Static files of the page (bytes):"
  echo
  echo '```'
  (cd "$site" && find . -type f | sort | xargs wc -c)
  echo '```'
} >"$out"
cat "$out"
