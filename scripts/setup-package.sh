#!/usr/bin/env bash
# Installs what the release's test needs beside the other tests' tools and a fresh machine may
# lack (Debian): lintian, man for the installed manuals, the browser for the page's folder.
set -euo pipefail
need=()
command -v lintian >/dev/null || need+=(lintian)
command -v man     >/dev/null || need+=(man-db)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
bash "$(dirname "$0")/setup-browser.sh"
