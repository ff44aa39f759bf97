"""The release as a school gets it: the Debian package holds what the install rules install and
what Debian adds, lintian passes it, it installs into a scratch root where its programs,
manuals and editor files work, and it is removed without a trace; the page's folder, served
from a sub-path, opens and runs an example in headless Chromium as the installed programs do.

Environment: SOURCE_ROOT; DIST, the folder scripts/package.sh wrote; PACKAGE_BUILD, its build,
whose install manifest names what the install rules installed."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "web"))
from sources import native_screens, write_drive  # noqa: E402  (puts tests/process on the path)
from harness import (Suite, expect, expect_equal, program_env, read_if_file,  # noqa: E402
                     scratch_dir, source_root)

ROOT = source_root()
DIST = os.environ["DIST"]
BUILD = os.environ["PACKAGE_BUILD"]
suite = Suite()

(DEB,) = glob.glob(os.path.join(DIST, "*.deb"))
with open(os.path.join(BUILD, "install_manifest.txt")) as _f:
    INSTALLED = _f.read().split()
PROGRAMS = sorted(os.path.basename(path) for path in INSTALLED if path.startswith("/usr/bin/"))


def field(name):
    return subprocess.run(["dpkg-deb", "-f", DEB, name], check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


VERSION = field("Version")

# What the package adds to the install rules' files: a file, or a link and where it points.
DEBIAN_ADDS = [
    ("usr/share/doc/assembla/copyright",                    None),
    ("usr/share/doc/assembla/changelog.gz",                 None),
    ("usr/share/doc/assembla/README.md.gz",                 None),
    ("usr/share/doc/assembla/guide.md.gz",                  None),
    ("usr/share/lintian/overrides/assembla",                None),
    ("usr/share/vim/vimfiles/pack/assembla/start/assembla", "usr/share/assembla/editors/vim"),
    ("usr/share/nano/vessanto.nanorc",                      "usr/share/assembla/editors/nano/vessanto.nanorc"),
]


def packaged(path):
    """Where the package holds an installed file: the manuals compressed, as Debian keeps them."""
    path = path.lstrip("/")
    return path + ".gz" if re.search(r"/man/man\d/[^/]+\.\d$", path) else path


def contents():
    """dpkg-deb -c as {path: (mode, owner, link target)}."""
    listing = subprocess.run(["dpkg-deb", "-c", DEB], check=True, stdout=subprocess.PIPE,
                             text=True).stdout
    entries = {}
    for line in listing.splitlines():
        mode, owner, _, _, _, rest = line.split(None, 5)
        path, _, target = rest.partition(" -> ")
        entries[os.path.normpath(path)] = (mode, owner, target or None)
    return entries


@suite.test
def the_package_holds_what_the_install_rules_install():
    expect({"assembla", "vedibit"} <= set(PROGRAMS), f"the install rules' programs: {PROGRAMS}")
    for name in PROGRAMS:
        expect(f"/usr/share/man/man1/{name}.1" in INSTALLED, f"{name} has a manual page")
    entries = contents()
    links = dict(DEBIAN_ADDS)
    expected = {packaged(path) for path in INSTALLED} | set(links)
    for path, (mode, owner, target) in sorted(entries.items()):
        expect_equal(owner, "root/root", f"{path}: owner")
        if mode.startswith("d"):
            expect_equal(mode, "drwxr-xr-x", f"{path}: mode")
            continue
        expect(path in expected, f"{path} is in the package but no rule puts it there")
    for path in sorted(expected):
        expect(path in entries, f"{path} is missing from the package")
        mode, _, target = entries[path]
        points_to = links.get(path)
        if points_to:
            expect(mode.startswith("l"), f"{path} is a link")
            expect_equal(os.path.normpath(os.path.join(os.path.dirname(path), target)),
                         points_to, f"{path}: where it points")
            expect(not target.startswith("/"), f"{path}: a relative link")
        else:
            executable = path.startswith("usr/bin/")
            expect_equal(mode, "-rwxr-xr-x" if executable else "-rw-r--r--", f"{path}: mode")
    expect_equal(os.path.basename(DEB), f"assembla_{VERSION}_{field('Architecture')}.deb",
                 "the package's file name")


@suite.test
def a_static_program_depends_on_nothing():
    with scratch_dir() as tree:
        subprocess.run(["dpkg-deb", "-x", DEB, tree], check=True)
        dynamic = [name for name in PROGRAMS
                   if b"NEEDED" in subprocess.run(["readelf", "-d", f"{tree}/usr/bin/{name}"],
                                                  stdout=subprocess.PIPE).stdout]
    expect_equal(field("Depends") != "", bool(dynamic),
                 f"a Depends field exactly when a program loads libraries ({dynamic})")


@suite.test
def lintian_finds_no_error_and_no_warning():
    done = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", DEB],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(done.stdout, end="")
    tags = [line for line in done.stdout.splitlines() if re.match(r"[EW]: ", line)]
    expect_equal((done.returncode, tags), (0, []), "lintian's status and its errors and warnings")


# ---- Installed into a scratch root with dpkg, which keeps its own database there -----------

SCRATCH_ROOT = tempfile.mkdtemp(prefix="assembla-root-")
for _folder in ("info", "updates", "triggers"):
    os.makedirs(os.path.join(SCRATCH_ROOT, "var", "lib", "dpkg", _folder))
open(os.path.join(SCRATCH_ROOT, "var", "lib", "dpkg", "status"), "w").close()


def dpkg(*arguments):
    # The scratch root is the caller's own, so dpkg needs no superuser for it.
    done = subprocess.run(["dpkg", "--root", SCRATCH_ROOT, "--log", "/dev/null",
                           "--force-not-root", *arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    expect_equal(done.returncode, 0, f"dpkg {' '.join(arguments)}: status\n{done.stdout}")
    return done.stdout


def installed(path):
    return os.path.join(SCRATCH_ROOT, path.lstrip("/"))


@suite.test
def installs_with_dpkg():
    dpkg("--install", DEB)
    expect("ii  assembla" in dpkg("--list", "assembla"), "dpkg lists the package as installed")
    with gzip.open(installed("/usr/share/doc/assembla/guide.md.gz")) as f, \
            open(os.path.join(ROOT, "docs", "guide.md"), "rb") as g:
        expect(f.read() == g.read(), "the installed guide is docs/guide.md")


@suite.test
def each_installed_program_names_the_package_version():
    for name in PROGRAMS:
        done = subprocess.run([installed(f"/usr/bin/{name}"), "--version"],
                              stdout=subprocess.PIPE, env=program_env(), timeout=60)
        expect_equal((done.returncode, done.stdout), (0, f"{name} {VERSION}\n".encode()),
                     f"{name} --version")


@suite.test
def each_installed_manual_formats_cleanly():
    for name in PROGRAMS:
        page = installed(f"/usr/share/man/man1/{name}.1.gz")
        done = subprocess.run(["man", "--warnings", "-l", page], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=60,
                              env=dict(program_env(), MANPAGER="cat", MANWIDTH="80"))
        expect_equal((done.returncode, done.stderr), (0, ""), f"man -l {name}.1.gz")
        expect(done.stdout.startswith(f"{name.upper()}(1)"), f"{name}.1: its heading")
    with gzip.open(installed("/usr/share/man/man1/assembla.1.gz"), "rt") as f:
        expect("/usr/share/assembla/dicotomi.txt" in f.read(),
               "the manual names the table where the package puts it")


def readme_blocks():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        return re.findall(r"^```(\w+)\n(.*?)^```$", f.read(), re.S | re.M)


@suite.test
def the_readmes_first_program_runs_from_the_installed_files():
    (kind, text), (next_kind, findings) = readme_blocks()[:2]
    expect_equal((kind, next_kind), ("source", "findings"), "the README's first blocks")
    rows = text.split("\n")[:-1]
    rows = rows[2:] if rows[1].startswith("1234567890") else rows  # the ruler above it
    source = b"".join(row.encode("cp437") + b"\r\n" for row in rows)
    with scratch_dir() as drive:
        shutil.copy(installed("/usr/share/assembla/dicotomi.txt"), drive)
        write_drive(drive, {"vessanto.txt": source})
        check = subprocess.run([installed("/usr/bin/assembla"), "--check"], cwd=drive,
                               stdout=subprocess.PIPE, env=program_env(), timeout=60)
        out = check.stdout.decode().split("\n")
        for row in findings.split("\n")[:-1]:
            expect(row in out, f"assembla --check: {row!r}, as the README shows, in {out}")
        run = subprocess.run([installed("/usr/bin/assembla")], cwd=drive, input=b"\r" * 40,
                             stdout=subprocess.PIPE, env=program_env(), timeout=60)
        expect_equal(run.returncode, 0, "the run's status")
        expect(read_if_file(drive, "listing.txt"), "the run wrote its listing")
        code = subprocess.run([installed("/usr/bin/vedibit"), "--bytes"], cwd=drive,
                              stdout=subprocess.PIPE, env=program_env(), timeout=60).stdout
    size = int(re.search(r"(\d+) bytes of code", findings).group(1))
    expect_equal(len(code), size, "vedibit --bytes: the code's bytes that the summary counts")


# Where Debian's vim looks for system packs, as the scratch root holds it. The user has no
# vimrc and no ~/.vim, so vim starts with its own defaults (filetype plugins and syntax on).
VIMFILES = "/usr/share/vim/vimfiles"
VIM_FILES = [
    ("vessanto.txt", "vessanto"),
    ("programma.vss", "vessanto"),
    ("altro.txt", "text"),
]


def vim_reads(name, vimfiles):
    with scratch_dir() as home, scratch_dir() as work:
        with open(os.path.join(work, name), "wb") as f:
            f.write(b"FINE     ;\r\n")
        report = os.path.join(work, "report")
        mapped = f"substitute(&{{}}, '{VIMFILES}', '{vimfiles}', 'g')"
        subprocess.run(
            ["vim", "-X", "-n", "-i", "NONE", "--not-a-term",
             "--cmd", "let &packpath = " + mapped.format("packpath"),
             "--cmd", "let &runtimepath = " + mapped.format("runtimepath"),
             "-c", "call writefile([&filetype, get(b:, 'current_syntax', ''), "
                   f"get(b:, 'current_compiler', '')], '{report}')", "-c", "qa!", name],
            cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, env={"HOME": home, "PATH": os.environ["PATH"]},
            timeout=60)
        with open(report) as f:
            return f.read().split("\n")[:3]


@suite.test
def vim_knows_a_vessanto_txt_from_the_installed_files_alone():
    for name, filetype in VIM_FILES:
        ours = filetype == "vessanto"
        expect_equal(vim_reads(name, installed(VIMFILES)),
                     [filetype, filetype if ours else "", "assembla" if ours else ""],
                     f"vim on {name}: filetype, syntax and compiler")
    with scratch_dir() as empty:
        expect_equal(vim_reads("vessanto.txt", empty)[0], "text",
                     "vim without the package knows no vessanto.txt")
    nanorc = installed("/usr/share/nano/vessanto.nanorc")
    expect(os.path.isfile(nanorc), "nano's file is where its system nanorc includes them")


# ---- The page's folder, unpacked from its archive into a sub-path of a web server ----------

def unpacked_page(www):
    """The archive unpacked as www/assembla; checked to be the folder beside it."""
    (archive,) = glob.glob(os.path.join(DIST, "*.tar.gz"))
    folder = archive[:-len(".tar.gz")]
    with tarfile.open(archive) as tar:
        tops = {member.name.split("/")[0] for member in tar.getmembers()}
        expect_equal(tops, {os.path.basename(folder)}, "the archive holds one folder")
        tar.extractall(www)
    os.rename(os.path.join(www, os.path.basename(folder)), os.path.join(www, "assembla"))
    done = subprocess.run(["diff", "-r", folder, os.path.join(www, "assembla")],
                          stdout=subprocess.PIPE, text=True)
    expect_equal(done.stdout, "", "the archive's files against the folder's")


@suite.test
def the_page_served_from_a_sub_path_runs_an_example_as_installed():
    from browser import close_browser, serve, start_browser
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select

    example = "riempi.txt"
    with scratch_dir() as drive:
        shutil.copy(installed("/usr/share/assembla/dicotomi.txt"), drive)
        shutil.copy(installed(f"/usr/share/assembla/examples/{example}"),
                    os.path.join(drive, "vessanto.txt"))
        screens, status, _ = native_screens(installed("/usr/bin/assembla"), drive)
        expect_equal(status, 0, "the installed assembla's status")
        viewer, _, _ = native_screens(installed("/usr/bin/vedibit"), drive)

    with scratch_dir() as www:
        unpacked_page(www)
        server, url = serve(www)
        driver = start_browser()
        try:
            def js(script):
                return driver.execute_script("const page = window.assemblaPage; " + script)

            def wait_until(script, what, timeout=30):
                deadline = time.monotonic() + timeout
                while not js(script):
                    expect(time.monotonic() < deadline, f"timed out waiting for {what}")
                    time.sleep(0.02)

            page = url + "assembla/"
            driver.get(page)
            wait_until("return page && page.ready && !page.checking", "the page")
            checks = js("return page.checks")
            Select(driver.find_element(By.ID, "examples")).select_by_value(example)
            wait_until(f"return page.checks > {checks} && !page.checking", "the findings")
            driver.find_element(By.ID, "run").click()
            for index, screen in enumerate(screens + viewer):
                wait_until("return page.screen.waiting && page.screen.pendingWrites === 0",
                           f"wait {index + 1}")
                expect_equal(js("return page.screen.rows()"), screen,
                             f"the screen at wait {index + 1}")
                ActionChains(driver).send_keys(Keys.ENTER).perform()
            wait_until("return page.state === 'done'", "the end of the run")
            expect_equal(js("return page.status"), 0, "the run's status in the page")
            fetched = js("return performance.getEntriesByType('resource').map(e => e.name)")
            # The browser's own guess at an icon goes to the server's root, not the page's.
            outside = [name for name in fetched
                       if not name.startswith(page) and name != url + "favicon.ico"]
            expect_equal(outside, [], "what the page fetched from outside its folder")
            scope = driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "navigator.serviceWorker.ready.then((r) => done(r.scope));")
            expect_equal(scope, page, "the service worker keeps the folder's files")
        finally:
            close_browser(driver)
            server.shutdown()
            server.server_close()


@suite.test
def removed_with_dpkg_without_a_trace():
    dpkg("--remove", "assembla")
    left = []
    for folder, _, names in os.walk(SCRATCH_ROOT):
        if os.path.relpath(folder, SCRATCH_ROOT).startswith(os.path.join("var", "lib", "dpkg")):
            continue
        left += [os.path.join(folder, name) for name in names]
        left += [os.path.join(folder, name) for name in os.listdir(folder)
                 if os.path.islink(os.path.join(folder, name))]
    expect_equal(sorted(set(left)), [], "what the removal left")
    expect_equal(dpkg("--list").count("assembla"), 0, "dpkg knows no assembla any more")


try:
    suite.run()
finally:
    shutil.rmtree(SCRATCH_ROOT, ignore_errors=True)
