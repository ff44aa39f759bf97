#!/usr/bin/env bash
# Installs what the build and the tests need and a fresh machine may lack (Debian packages).
set -euo pipefail
bash "$(dirname "$0")/setup-build.sh"
bash "$(dirname "$0")/setup-package.sh"
need=()
command -v tmux    >/dev/null || need+=(tmux)
command -v 64tass  >/dev/null || need+=(64tass)
command -v acme    >/dev/null || need+=(acme)
command -v clang++ >/dev/null || need+=(clang)
command -v vim     >/dev/null || need+=(vim)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
# The terminal tests drive a pseudo-terminal with pexpect: Debian's, when no python3 has it.
if ! python3 -c 'import pexpect' 2>/dev/null && ! /usr/bin/python3 -c 'import pexpect' 2>/dev/null; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq python3-pexpect ||
    echo "note: python3 pexpect missing; terminal tests will be skipped" >&2
fi
