"""The examples of the README and the guide as the programs run them: every source block,
written as vessanto.txt with CR LF, gives under assembla --check each line of the findings
block after it, and under assembla --labels the labels block after it, byte for byte; an
explain block, its first row the command, is what --explain writes for the source block
before it, byte for byte; every
command block, run by bash, writes each line of the findings block after it."""

import os
import re
import subprocess

from harness import Suite, expect, expect_equal, program, program_env, scratch_dir, source_root, write_file

ASSEMBLA = program("ASSEMBLA")
ROOT = source_root()
with open(os.path.join(ROOT, "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()
RULER = ("         1         2         3", "123456789012345678901234567890123")
suite = Suite()


def blocks(document):
    """The fenced blocks of a document as (kind, text), in order."""
    with open(os.path.join(ROOT, document), encoding="utf-8") as f:
        return re.findall(r"^```(\w+)\n(.*?)^```$", f.read(), re.S | re.M)


def run(source, *options):
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        write_file(drive, "dicotomi.txt", TABLE)
        done = subprocess.run([ASSEMBLA, *options], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, env=program_env(), timeout=60)
        expect_equal(sorted(os.listdir(drive)), ["dicotomi.txt", "vessanto.txt"], "no file")
    return done.stdout.decode("utf-8")


def shell(commands):
    """The commands of a document, run by bash in a drive with the table and assembla."""
    with scratch_dir() as drive:
        write_file(drive, "dicotomi.txt", TABLE)
        env = dict(program_env(), PATH=os.path.dirname(ASSEMBLA) + os.pathsep + "/usr/bin:/bin")
        done = subprocess.run(["bash", "-c", commands], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, env=env, timeout=60)
    return done.stdout.decode("utf-8")


@suite.test
def every_example_gives_what_the_documents_show():
    for document in ("README.md", "docs/guide.md"):
        found = blocks(document)
        source = None
        for (kind, text), (next_kind, shown) in zip(found, found[1:]):
            if kind == "command" and next_kind == "findings":
                out = shell(text).split("\n")
                for row in shown.split("\n")[:-1]:
                    expect(row in out, f"{document}: {row!r} in\n" + "\n".join(out))
            if kind == "source":
                lines = [row for row in text.split("\n")[:-1] if row not in RULER]
                source = b"".join(row.encode("cp437") + b"\r\n" for row in lines)
            if next_kind == "explain" and source is not None:
                # "$ assembla --explain LINES", then what it writes for the source above it.
                command, written = shown.split("\n", 1)
                expect_equal(run(source, *command.split()[2:]), written, f"{document}: {command}")
            if kind != "source":
                continue
            if next_kind == "findings":
                out = run(source, "--check").split("\n")
                for row in shown.split("\n")[:-1]:
                    expect(row in out, f"{document}: {row!r} in\n" + "\n".join(out))
            elif next_kind == "labels":
                expect_equal(run(source, "--labels"), shown, f"{document}: the labels")


def anchors(document):
    """The anchors of a document's headings, as GitHub makes them (outside fenced blocks)."""
    with open(os.path.join(ROOT, document), encoding="utf-8") as f:
        text = re.sub(r"^```.*?^```$", "", f.read(), flags=re.S | re.M)
    return {re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
            for heading in re.findall(r"^#+ (.*)$", text, re.M)}


@suite.test
def every_link_to_a_part_of_the_guide_finds_it():
    headings = anchors("docs/guide.md")
    for document, prefix in (("docs/guide.md", ""), ("README.md", "docs/guide.md"),
                             ("docs/web.md", "guide.md"), ("docs/internals.md", "guide.md")):
        with open(os.path.join(ROOT, document), encoding="utf-8") as f:
            links = re.findall(r"\]\(" + re.escape(prefix) + r"#([^)]+)\)", f.read())
        for link in links:
            expect(link in headings, f"{document}: #{link} names no heading of the guide")


@suite.test
def the_readmes_template_is_ten_lines_under_a_ruler():
    kind, text = blocks("README.md")[0]
    rows = text.split("\n")[:-1]
    expect_equal((kind, tuple(rows[:2]), len(rows) - 2), ("source", RULER, 10),
                 "a ruler above a template of ten lines")


suite.run()
