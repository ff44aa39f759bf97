#!/usr/bin/env bash
# Builds everything and runs the whole test suite: as built for use, again under the address
# and undefined-behaviour sanitizers, again with the plain forms in place of the SSE2 ones, the
# fuzz targets for a bounded time, and the release (the Debian package, the page's folder). The
# configurations build side by side and run their tests side by side, all but the terminal
# tests, which watch the clock: those come last, with nothing heavy beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# The process tests run under a python3 that has pexpect, where there is one.
python=$(command -v python3)
if ! "$python" -c 'import pexpect' 2>/dev/null && /usr/bin/python3 -c 'import pexpect' 2>/dev/null; then
  python=/usr/bin/python3
fi
logs=$(mktemp -d /tmp/assembla-test.XXXXXX)

# Runs each named step (a function below) in the background, its output in its log; once all
# have ended, shows every log and fails if any step failed.
side_by_side() {
  local steps=("$@") pids=() failed=0 i
  for step in "${steps[@]}"; do
    (
      start=$SECONDS
      "$step" && status=0 || status=$?
      echo "test.sh: $step took $((SECONDS - start)) s, status $status"
      exit $status
    ) >"$logs/$step.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
  done
  for step in "${steps[@]}"; do
    echo "==== $step"
    cat "$logs/$step.log"
  done
  return $failed
}

# A sanitizer's report ends its program with status 66, which no test expects; and any report
# in the tests' log, even of a test that passed, fails the run.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
asan_ctest() {
  local status=0
  ASAN_OPTIONS=exitcode=66:detect_leaks=1 UBSAN_OPTIONS=exitcode=66:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure "$@" || status=$?
  if grep -E "runtime error: |(Address|Leak|UndefinedBehavior)Sanitizer" \
    build-asan/Testing/Temporary/LastTest.log; then
    echo "test.sh: sanitizer reports above" >&2
    status=1
  fi
  return $status
}

# ---- The configurations -------------------------------------------------------------------

# As built for use.
release_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DASSEMBLA_TESTS=ON \
    -DPython3_EXECUTABLE="$python" >/dev/null
  cmake --build build -j "$jobs"
}
release_tests() { ctest --test-dir build --output-on-failure -j "$jobs" -LE terminal; }
release_terminal() { ctest --test-dir build --output-on-failure -L terminal; }

# The same suite, unit and process tests, with sanitized programs.
asan_build() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPython3_EXECUTABLE="$python" \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
  cmake --build build-asan -j "$jobs"
}
asan_tests() { asan_ctest -j "$jobs" -LE terminal; }
asan_terminal() { asan_ctest -L terminal; }

# The plain forms, which the fast ones stand for, held to the same tests (but the terminal's).
plain_build() {
  cmake -S . -B build-plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPython3_EXECUTABLE="$python" -DASSEMBLA_PLAIN_FORMS=ON >/dev/null
  cmake --build build-plain -j "$jobs"
}
plain_tests() { ctest --test-dir build-plain --output-on-failure -j "$jobs" -LE terminal; }

# The fuzz targets, some 20 seconds each from their committed corpus (tests/fuzz/).
fuzz_build() {
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DASSEMBLA_TESTS=OFF -DASSEMBLA_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
}
fuzz_tests() { ctest --test-dir build-fuzz --output-on-failure -j "$jobs"; }

# The release as scripts/package.sh writes it: the Debian package, installed into a scratch
# root, and the page's folder served from a sub-path.
package_release() {
  bash scripts/package.sh &&
    DIST="$PWD/dist" PACKAGE_BUILD="$PWD/build-package" SOURCE_ROOT="$PWD" \
      /usr/bin/python3 tests/package/test_package.py
}

# ---- The run ------------------------------------------------------------------------------

side_by_side release_build asan_build plain_build fuzz_build
side_by_side release_tests asan_tests plain_tests fuzz_tests package_release
# Two terminal suites beside each other load the machine no more than a person at each; on a
# machine of few cores, where a sanitized build is slow, one after the other.
if [ "$jobs" -ge 4 ]; then
  side_by_side release_terminal asan_terminal
else
  side_by_side release_terminal
  side_by_side asan_terminal
fi
rm -rf "$logs"

# The web page: its core under Node and the page in a headless Chromium, against the programs.
bash scripts/test-web.sh
