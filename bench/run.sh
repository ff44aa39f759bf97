#!/usr/bin/env bash
# Times assembla beside 64tass, acme, the floor and the minimal I/O program, and beside the
# minimal program alone up to a million lines; vedibit on the million lines' bit file.
#
#   bash bench/run.sh           # the full run; writes bench/RESULTS.md
#   bash bench/run.sh --quick   # a smoke run on small programs; writes only to its temp dir
#
# BENCH_ASSEMBLA=/path/to/assembla times that binary instead of building one (a build of
# another tree, say), and BENCH_OUT=file.md writes the results there instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
[ "${1:-}" = "--quick" ] && quick=1

# ---- Tools: Debian packages only ----------------------------------------------------------
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v 64tass    >/dev/null || need+=(64tass)
command -v acme      >/dev/null || need+=(acme)
command -v cmake     >/dev/null || need+=(cmake)
command -v ninja     >/dev/null || need+=(ninja-build)
command -v cc        >/dev/null || need+=(gcc)
command -v c++       >/dev/null || need+=(g++)
[ -x /usr/bin/time ]            || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

# ---- Builds: the programs as released, the floor and the minimal program with -O2, static --
build="$root/build-bench"
if [ -n "${BENCH_ASSEMBLA:-}" ]; then
  assembla="$(cd "$(dirname "$BENCH_ASSEMBLA")" && pwd)/$(basename "$BENCH_ASSEMBLA")"
  mkdir -p "$build"
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DASSEMBLA_TESTS=OFF >/dev/null
  cmake --build "$build" --target assembla vedibit >/dev/null
  assembla="$build/assembla/assembla"
fi
vedibit="${BENCH_VEDIBIT:-$(dirname "$assembla")/../vedibit/vedibit}"
[ -x "$vedibit" ] || vedibit="$build/vedibit/vedibit"
[ -x "$vedibit" ] || cmake --build "$build" --target vedibit >/dev/null
vedibit="$(cd "$(dirname "$vedibit")" && pwd)/$(basename "$vedibit")"
floor="$build/bench-floor"
minimal="$build/bench-minimal"
cc -O2 -static -o "$floor" "$root/bench/floor.c"
cc -O2 -static -o "$minimal" "$root/bench/minimal.c"

work="$(mktemp -d /tmp/assembla-bench.XXXXXX)"
gen="$root/tests/tools/genprog.py"
manifest="$work/cases.tsv"
: >"$manifest"
cut -d' ' -f1-3 /proc/loadavg >"$work/load-start"  # the machine may be shared: say how busy

if [ $quick -eq 1 ]; then
  sizes=(1000 5000); scale=(10000 100000)
  peer_runs=(--warmup 1 --runs 5); alone_runs=(--warmup 1 --runs 3); rss_runs=1
else
  sizes=(1000 5000 20000 fit); scale=(100000 1000000)
  peer_runs=(--warmup 5 --min-runs 30); alone_runs=(--warmup 2 --min-runs 10); rss_runs=3
fi

# The largest resident set of some runs of assembla in dir, in KiB.
peak_rss() {
  local dir="$1" best=0 kb
  for _ in $(seq "$rss_runs"); do
    kb=$(cd "$dir" && /usr/bin/time -f %M "$assembla" </dev/null 2>&1 >/dev/null | tail -n 1)
    [ "$kb" -gt "$best" ] && best=$kb
  done
  echo "$best"
}

# Runs assembla once in dir; fails unless it ends cleanly with one listing line per source line.
check_assembla() {
  local dir="$1" lines="$2"
  (cd "$dir" && "$assembla" </dev/null >"$work/screen.out")
  local listed; listed=$(wc -c <"$dir/listing.txt")
  if [ "$listed" -ne $((lines * 62)) ] || grep -aq errore "$work/screen.out"; then
    echo "assembla did not assemble $dir cleanly" >&2; exit 1
  fi
  wc -c <"$work/screen.out"
}

# A fresh working directory with the source and the opcode table.
fresh_dir() {
  local dir="$1" source="$2"
  mkdir -p "$dir"
  cp "$source" "$dir/vessanto.txt"
  cp "$root/data/dicotomi.txt" "$dir/dicotomi.txt"
}

# The minimal program's arguments for what assembla read and wrote in dir, screen bytes given.
minimal_args() {
  local dir="$1" screen="$2"
  echo "vessanto.txt dicotomi.txt listing.txt=$(wc -c <"$dir/listing.txt")" \
       "macchin.dat=$(wc -c <"$dir/macchin.dat") -=$screen"
}

# --check, where this assembla has it: on the largest program, beside a run whose screen goes
# to /dev/null; a note when it has not.
time_check() {
  local dir="$1" name="$2"
  # An assembla without options would run: here it finds no source and stops at once.
  if (cd "$work" && "$assembla" --help </dev/null 2>/dev/null) | grep -q -- --check; then
    echo "== $name: assembla --check" >&2
    (cd "$dir" && hyperfine -N --style basic --output null "${peer_runs[@]}" \
       --export-json "$work/check-$name.json" \
       -n "assembla --check" "$assembla --check" -n assembla "$assembla" >&2)
    printf 'check\t%s\n' "$name" >>"$manifest"
  else
    printf 'nocheck\t%s\n' "$name" >>"$manifest"
  fi
}

# ---- Beside the peers, on programs that fit in the address space ------------------------
for size in "${sizes[@]}"; do
  name="p$size"
  if [ "$size" = fit ]; then args=(--fit); else args=(--lines "$size"); fi
  summary=$(python3 "$gen" "${args[@]}" --name "$name" --out "$work/gen")
  lines=${summary%% lines*}
  dir="$work/$name"
  fresh_dir "$dir" "$work/gen/$name.txt"
  cp "$work/gen/$name.64tass.s" "$work/gen/$name.acme.s" "$dir/"

  screen=$(check_assembla "$dir" "$lines")
  python3 -c "
import sys; sys.path.insert(0, '$root/tests/tools'); import peers
bits, code = open('$dir/macchin.dat', 'rb').read(), open('$work/gen/$name.bin', 'rb').read()
sys.exit(0 if peers.bytes_of_bits(bits) == code else 'assembla: wrong code for $name')"
  per_line=$(python3 -c "print(f'{$screen / $lines:.4f}')")
  tass=(64tass -q -C --nostart -o "$dir/tass.bin" "$dir/$name.64tass.s")
  acme=(acme -f plain -o "$dir/acme.bin" "$dir/$name.acme.s")
  (cd "$dir" && "${tass[@]}" && "${acme[@]}" && "$floor" "$per_line" >/dev/null)
  cmp -s "$dir/tass.bin" "$work/gen/$name.bin" || { echo "64tass: wrong code for $name" >&2; exit 1; }
  cmp -s "$dir/acme.bin" "$work/gen/$name.bin" || { echo "acme: wrong code for $name" >&2; exit 1; }
  floor_screen=$(cd "$dir" && "$floor" "$per_line" | wc -c)
  (cd "$dir" && "$assembla" </dev/null >/dev/null)  # the listing and bit file as assembla leaves them
  least="$minimal $(minimal_args "$dir" "$screen")"

  echo "== $name: $lines lines, $(wc -c <"$work/gen/$name.bin") bytes of code" >&2
  (cd "$dir" && hyperfine -N --style basic --output null "${peer_runs[@]}" \
     --export-json "$work/time-$name.json" \
     -n assembla "$assembla" \
     -n 64tass "${tass[*]}" \
     -n acme "${acme[*]}" \
     -n floor "$floor $per_line" \
     -n minimal "$least" >&2)
  [ "$size" = fit ] && time_check "$dir" "$name"
  rss=$(peak_rss "$dir")
  printf 'peer\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$lines" "$(wc -c <"$work/gen/$name.bin")" \
    "$screen" "$floor_screen" "$rss" >>"$manifest"
done

# ---- assembla alone, addresses wrapping: every line labelled, and no labels at all -------
for size in "${scale[@]}"; do
  for labels in every none; do
    name="w${size}-$labels"
    if [ $labels = every ]; then
      python3 "$gen" --lines "$size" --wrap --labels every --name "$name" --out "$work/gen" >/dev/null
    else
      python3 "$root/bench/nolabels.py" "$size" "$work/gen/$name.txt"
    fi
    dir="$work/$name"
    fresh_dir "$dir" "$work/gen/$name.txt"
    rm -f "$work/gen/$name".*  # a million lines take room; the directory holds the copy
    screen=$(check_assembla "$dir" "$size")
    echo "== $name: $size lines, labels: $labels" >&2
    (cd "$dir" && hyperfine -N --style basic --output null "${alone_runs[@]}" \
       --export-json "$work/time-$name.json" -n assembla "$assembla" \
       -n minimal "$minimal $(minimal_args "$dir" "$screen")" >&2)
    (cd "$dir" && "$assembla" </dev/null >/dev/null)
    rss=$(peak_rss "$dir")
    printf 'alone\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$size" "$labels" "$screen" "-" "$rss" \
      >>"$manifest"
    # vedibit on the largest bit file, standard input at its end, beside a program that reads
    # the file and writes the same screen bytes.
    if [ "$size" = "${scale[-1]}" ] && [ $labels = every ]; then
      shown=$(cd "$dir" && "$vedibit" </dev/null | wc -c)
      echo "== vedibit on $name's bit file: $(wc -c <"$dir/macchin.dat") bytes" >&2
      (cd "$dir" && hyperfine -N --style basic --output null "${alone_runs[@]}" \
         --export-json "$work/view-$name.json" -n vedibit "$vedibit" \
         -n minimal "$minimal macchin.dat -=$shown" >&2)
      printf 'view\t%s\t%s\t%s\t%s\n' "$name" "$size" "$(wc -c <"$dir/macchin.dat")" "$shown" \
        >>"$manifest"
    fi
    rm -rf "$dir"  # tens of megabytes each
  done
done

# ---- The report ---------------------------------------------------------------------------
out="${BENCH_OUT:-$root/bench/RESULTS.md}"
[ $quick -eq 1 ] && [ -z "${BENCH_OUT:-}" ] && out="$work/RESULTS.md"
python3 "$root/bench/report.py" "$work" "$out" "$assembla" "$floor" "$vedibit"
echo "results: $out (programs and timings in $work)"
