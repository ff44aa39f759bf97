"""Runs assembla and the established assemblers (64tass, acme) on the same program.

Shared by the whole-process tests and the benchmarks.  Nothing here decides a test's
outcome: each function returns what the program produced, or raises PeerMissing.
"""

from __future__ import annotations

import os
import shutil
import struct
import subprocess
import tempfile

_PACKAGES = {"64tass": "64tass", "acme": "acme"}
_install_tried = False


class PeerMissing(Exception):
    """The assembler is not installed and could not be installed here."""


def ensure_peer(tool: str) -> str:
    """The path of 64tass or acme, installing the Debian package when running as root."""
    global _install_tried
    path = shutil.which(tool)
    if path:
        return path
    if os.geteuid() != 0:
        raise PeerMissing(f"{tool} is not installed and installing it needs root "
                          f"(apt-get install {_PACKAGES[tool]})")
    if not _install_tried:
        _install_tried = True
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        for command in (["apt-get", "install", "-y", "-qq", *_PACKAGES.values()],
                        ["apt-get", "update", "-qq"],
                        ["apt-get", "install", "-y", "-qq", *_PACKAGES.values()]):
            subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            if shutil.which(tool):
                break
    path = shutil.which(tool)
    if not path:
        raise PeerMissing(f"{tool} is not installed and apt-get could not install it")
    return path


def _assemble(command: list[str], text: str, suffix: str) -> bytes:
    with tempfile.TemporaryDirectory(prefix="peer-") as work:
        source = os.path.join(work, "prog" + suffix)
        output = os.path.join(work, "prog.bin")
        with open(source, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
        done = subprocess.run(command + ["-o", output, source], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        if done.returncode != 0:
            raise RuntimeError(f"{command[0]} failed:\n{done.stdout.decode(errors='replace')}")
        with open(output, "rb") as f:
            return f.read()


def assemble_64tass(text: str, strict: bool = True) -> bytes:
    """64tass's bytes for a program that sets its own origin; no load address in front.
    strict turns every warning into an error, so no addressing mode is ever substituted;
    only the warning about the CPU's own JMP ($xxFF) fault stays a warning."""
    flags = ["-q", "-C", "--nostart"] + (["-Wall", "-Werror", "-Wno-jmp-bug"] if strict else [])
    return _assemble([ensure_peer("64tass")] + flags, text, ".s")


def assemble_acme(text: str) -> bytes:
    return _assemble([ensure_peer("acme"), "-f", "plain"], text, ".a")


def bytes_of_bits(data: bytes) -> bytes:
    """The machine code held in a bit file: 16-bit LE records of 0 or 1, eight to a byte,
    most significant bit first.  Raises ValueError for anything else."""
    if len(data) % 2:
        raise ValueError(f"odd length {len(data)}")
    values = struct.unpack(f"<{len(data) // 2}h", data)
    if any(v not in (0, 1) for v in values):
        raise ValueError("a record other than 0 or 1")
    if len(values) % 8:
        raise ValueError(f"{len(values)} records are not whole bytes")
    out = bytearray()
    for i in range(0, len(values), 8):
        byte = 0
        for v in values[i:i + 8]:
            byte = byte << 1 | v
        out.append(byte)
    return bytes(out)


def bits_of_bytes(code: bytes) -> bytes:
    """The bit file that holds the given machine code."""
    values = [(byte >> (7 - k)) & 1 for byte in code for k in range(8)]
    return struct.pack(f"<{len(values)}h", *values)


class AssemblaRun:
    def __init__(self, status: int, stdout: bytes, listing: bytes, bits: bytes):
        self.status, self.stdout, self.listing, self.bits = status, stdout, listing, bits

    @property
    def code(self) -> bytes:
        return bytes_of_bits(self.bits)


def run_assembla(binary: str, source: bytes, table: bytes, timeout: int = 600) -> AssemblaRun:
    """Assembles source in a scratch working directory (drive A:) with the given table;
    stdin is /dev/null, so every wait for Enter ends at once."""
    with tempfile.TemporaryDirectory(prefix="assembla-") as work:
        for name, data in (("vessanto.txt", source), ("dicotomi.txt", table)):
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        env = {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "TERM": "xterm"}
        done = subprocess.run([binary], cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout, env=env)
        contents = {}
        for name in ("listing.txt", "macchin.dat"):
            path = os.path.join(work, name)
            contents[name] = open(path, "rb").read() if os.path.exists(path) else b""
        return AssemblaRun(done.returncode, done.stdout, contents["listing.txt"],
                           contents["macchin.dat"])


# The summary lines' Italian words; a clean run prints none of them.
ERROR_WORD = b"errore"
