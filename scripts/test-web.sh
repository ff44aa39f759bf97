#!/usr/bin/env bash
# The web page's tests: the WebAssembly core under Node against the native programs, then the
# page in a headless Chromium. Installs what they need (Debian's emscripten, chromium, its
# driver, python3-selenium and tmux; the page's npm packages) and builds the native programs
# and the page first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup-browser.sh
need=()
command -v tmux         >/dev/null || need+=(tmux)  # replays the native screens
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
bash scripts/web.sh --build-only
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc)" --target assembla vedibit

export ASSEMBLA="$root/build/assembla/assembla" VEDIBIT="$root/build/vedibit/vedibit"
export SOURCE_ROOT="$root" WEB_BUILD="$root/build-web" WEB_SITE="$root/build-web/site"
# Debian's python3 has Debian's selenium.
status=0
/usr/bin/python3 tests/web/test_core.py || status=1
/usr/bin/python3 tests/web/test_page.py || status=1
/usr/bin/python3 tests/web/test_explain_panel.py || status=1
[ "$status" -eq 0 ]
