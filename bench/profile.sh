#!/usr/bin/env bash
# Profiles assembla on the largest program that fits and on a million lines, and counts its system calls.
#
#   bash bench/profile.sh        # prints the summaries; the raw profiles stay in the temp dir
#
# Instruction counts come from callgrind (exact, the same on every run). Where perf can
# sample (perf record -e cpu-clock), it also shows where the wall time goes: cache misses
# and page faults, which instruction counts miss. strace gives the write calls per file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

need=()
command -v valgrind >/dev/null || need+=(valgrind)
command -v strace   >/dev/null || need+=(strace)
command -v perf     >/dev/null || need+=(linux-perf)
command -v cmake    >/dev/null || need+=(cmake)
command -v ninja    >/dev/null || need+=(ninja-build)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" || true
fi

# The Release build with symbols and line tables, beside the benchmark's build.
build="$root/build-bench/prof"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
  -DASSEMBLA_TESTS=OFF >/dev/null
cmake --build "$build" --target assembla >/dev/null
assembla="${BENCH_ASSEMBLA:-$build/assembla/assembla}"

work="$(mktemp -d /tmp/assembla-profile.XXXXXX)"
gen="$root/tests/tools/genprog.py"
python3 "$gen" --fit --name fit --out "$work/gen" >/dev/null
python3 "$gen" --lines 1000000 --wrap --labels every --name million --out "$work/gen" >/dev/null
for name in fit million; do
  mkdir -p "$work/$name"
  cp "$work/gen/$name.txt" "$work/$name/vessanto.txt"
  cp "$root/data/dicotomi.txt" "$work/$name/dicotomi.txt"
done
rm -rf "$work/gen"

perf_works=0
if perf record -e cpu-clock -o "$work/probe.data" -- true >/dev/null 2>&1; then perf_works=1; fi

for name in fit million; do
  dir="$work/$name"
  echo "==== $name: $(wc -l <"$dir/vessanto.txt") lines"
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$name" \
     "$assembla" </dev/null >/dev/null 2>"$work/callgrind.$name.log")
  echo "-- callgrind, instructions by function (self)"
  callgrind_annotate --inclusive=no "$work/callgrind.$name" 2>/dev/null \
    | grep -E '^ *[0-9,]+ \(' | sed -n '1,22p' | sed -E 's/ \[[^]]*\]$//'
  echo "-- callgrind, instructions by function (inclusive)"
  callgrind_annotate --inclusive=yes "$work/callgrind.$name" 2>/dev/null \
    | grep -E '^ *[0-9,]+ \([ 0-9.]+%\)  [^ ]+\.(cpp|h|c|S):' | grep -vE 'below main|libc_start' \
    | sed -E 's/ \[[^]]*\]$//; s#  /[^ ]*/(assembla|common|vedibit)/#  \1/#' | awk '{ k = $0; sub(/^ *[0-9,]+ \([ 0-9.]+%\)  /, "", k) } !seen[k]++' \
    | sed -n '1,22p'
  if [ $perf_works -eq 1 ]; then
    (cd "$dir" && perf record -q -e cpu-clock -F 10000 -o "$work/perf.$name" -- \
       "$assembla" </dev/null >/dev/null 2>&1)
    echo "-- perf, cpu-clock samples by function"
    perf report -i "$work/perf.$name" --no-children --stdio --sort sym 2>/dev/null \
      | grep -E '^ +[0-9]' | sed -n '1,20p'
  fi
  echo "-- system calls"
  (cd "$dir" && strace -c -o "$work/strace-c.$name" "$assembla" </dev/null >/dev/null)
  sed -n '1,12p' "$work/strace-c.$name"
  (cd "$dir" && strace -e trace=openat,write -o "$work/strace.$name" "$assembla" </dev/null >/dev/null)
  python3 - "$work/strace.$name" <<'EOF'
import collections, re, sys
names, sizes = {1: "screen (standard output)"}, collections.defaultdict(list)
for line in open(sys.argv[1]):
    if m := re.match(r'openat\(AT_FDCWD, "([^"]+)".* = (\d+)$', line):
        names[int(m.group(2))] = m.group(1)
    elif m := re.match(r'write\((\d+),.* = (\d+)$', line):
        sizes[int(m.group(1))].append(int(m.group(2)))
for fd, got in sorted(sizes.items()):
    got.sort()
    print(f"   {names.get(fd, fd)}: {len(got)} writes, {sum(got):,} bytes, "
          f"smallest {got[0]:,}, median {got[len(got) // 2]:,}, largest {got[-1]:,}")
EOF
  rm -f "$dir/listing.txt" "$dir/macchin.dat"
done
echo "profiles in $work"
