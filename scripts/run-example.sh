#!/usr/bin/env bash
# Builds the programs, assembles an example in a scratch directory, then shows its bit file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
example="${1:-$root/examples/riempi.txt}"
bash "$root/scripts/setup-build.sh"
# The tests and their tools are the test command's (scripts/test.sh turns them on again).
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DASSEMBLA_TESTS=OFF >/dev/null
cmake --build "$root/build" --target assembla vedibit
scratch="$(mktemp -d)"
cp "$example" "$scratch/vessanto.txt"
cp "$root/data/dicotomi.txt" "$scratch/dicotomi.txt"
cd "$scratch"
"$root/build/assembla/assembla"
"$root/build/vedibit/vedibit"
echo "listing and bit file left in $scratch"
