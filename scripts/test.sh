#!/usr/bin/env bash
# Builds everything and runs the whole test suite: as built for use, again under the address
# and undefined-behaviour sanitizers, and then the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# The process tests run under a python3 that has pexpect, where there is one.
python=$(command -v python3)
if ! "$python" -c 'import pexpect' 2>/dev/null && /usr/bin/python3 -c 'import pexpect' 2>/dev/null; then
  python=/usr/bin/python3
fi

# As built for use.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE="$python" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The same suite, unit and process tests, with sanitized programs. A report ends its
# program with status 66, which no test expects; and any report in the tests' log, even of a
# test that passed, fails the run.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPython3_EXECUTABLE="$python" \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-asan -j "$jobs"
status=0
ASAN_OPTIONS=exitcode=66:detect_leaks=1 UBSAN_OPTIONS=exitcode=66:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=$?
if grep -E "runtime error: |(Address|Leak|UndefinedBehavior)Sanitizer" \
  build-asan/Testing/Temporary/LastTest.log; then
  echo "test.sh: sanitizer reports above" >&2
  status=1
fi
[ "$status" -eq 0 ]

# The fuzz targets, some 20 seconds each from their committed corpus (tests/fuzz/).
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DASSEMBLA_TESTS=OFF -DASSEMBLA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
bash scripts/test-web.sh
