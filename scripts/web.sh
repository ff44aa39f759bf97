#!/usr/bin/env bash
# Builds the web page (the programs compiled to WebAssembly, the editor, the screen) into
# build-web/site and serves it on 127.0.0.1; --build-only stops after the build.
#
#   bash scripts/web.sh               # build, then serve on http://127.0.0.1:8021/ (WEB_PORT)
#   bash scripts/web.sh --build-only  # build only; the folder is the whole page, static files
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# ---- What the build needs: Debian's Emscripten, CMake, Ninja and Markdown; the page's npm ones
need=()
command -v em++  >/dev/null || need+=(emscripten)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v npm   >/dev/null || need+=(npm)
/usr/bin/python3 -c 'import markdown' 2>/dev/null || need+=(python3-markdown)  # the guide's page
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
# Emscripten's JavaScript optimizer needs Debian's acorn, which a Node from elsewhere misses.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
page="$root/web/page"
if [ ! -d "$page/node_modules" ] || [ "$page/package-lock.json" -nt "$page/node_modules" ]; then
  (cd "$page" && npm ci --no-audit --no-fund --loglevel=error)
  touch "$page/node_modules"
fi

# ---- The core, the bundle, the folder ------------------------------------------------------
build="$root/build-web"
[ -f "$build/build.ninja" ] || emcmake cmake -S web -B "$build" -G Ninja >/dev/null
status=0
cmake --build "$build" >"$build/build.log" 2>&1 || status=$?
grep -v '^\[' "$build/build.log" || true
[ "$status" -eq 0 ] || { echo "web.sh: the WebAssembly core did not build" >&2; exit 1; }
site="$build/site"
rm -rf "$site"
mkdir -p "$site/files/examples"
"$page/node_modules/.bin/esbuild" "$page/src/main.js" --bundle --format=iife --target=es2020 \
  --minify --log-level=warning --outfile="$site/page.js"
"$page/node_modules/.bin/esbuild" "$page/src/option_worker.js" --bundle --format=iife \
  --target=es2020 --minify --log-level=warning --outfile="$site/option_worker.js"
cp "$page/index.html" "$page/style.css" "$page/sw.js" "$page/node_modules/@xterm/xterm/css/xterm.css" \
  "$build/programs.js" "$build/programs.wasm" "$site/"
/usr/bin/python3 "$root/web/guide_page.py" "$root/docs/guide.md" "$site/guide.html"
cp "$page/guide.css" "$site/"
cp "$root/data/dicotomi.txt" "$site/files/"
cp "$root"/examples/*.txt "$site/files/examples/"
(cd "$site/files/examples" && ls *.txt) |
  python3 -c 'import json, sys; print(json.dumps({"examples": sys.stdin.read().split()}))' \
  >"$site/files/index.json"
echo "web.sh: the page is in $site"

[ "${1:-}" = "--build-only" ] && exit 0
port="${WEB_PORT:-8021}"
echo "web.sh: the page is served at http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
