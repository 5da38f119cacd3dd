#!/usr/bin/env python3
"""Checks that every include of the product follows the layers of HACKING.md.

Usage: tools/check-layers.py [TREE]   (TREE defaults to the checkout holding
this script). Prints each include that its folder may not make as
`file:line: ...` and exits 1 if there is one; `make test` runs it as the ctest
test `include_layers`.

The table below is the one list of the layers; HACKING.md shows the same table
in words. A file takes the row of the longest folder that holds it. A file may
always include files of its own row's folder; quoted includes of ours name
their path from the top of the tree (a bare file name, or one starting with
`.`, is relative to the including file). Angle includes are the standard library
(always allowed) or system and third-party headers, which a row allows by
prefix. Tests, test fixtures and benchmarks are exempt (EXEMPT).
"""

import os
import re
import sys

# System headers, by prefix, in groups that rows name.
POSIX = ["unistd.h", "fcntl.h", "sys/", "poll.h", "signal.h", "spawn.h", "dirent.h",
         "dlfcn.h", "netdb.h", "netinet/", "arpa/", "pwd.h", "termios.h", "iconv.h",
         "sched.h", "linux/"]
WIN32 = ["windows.h", "winsock2.h", "ws2tcpip.h", "wininet.h", "wincrypt.h", "bcrypt.h", "schannel.h",
         "security.h", "shlobj.h", "shellapi.h", "aclapi.h", "commctrl.h", "commdlg.h",
         "ole2.h", "shobjidl.h"]
TLS = ["openssl/"]
FLTK = ["FL/", "X11/", "fontconfig/"]
PICTURES = ["png.h", "jpeglib.h", "jerror.h", "zlib.h"]
SIGNATURES = ["sodium.h"]
ANY = [""]

# folder -> (folders and files of ours it may include, system headers it may include)
LAYERS = {
    "text/": ([], []),
    "platform/": (["text/"], POSIX + WIN32 + TLS),
    "vocabulary/": ([], PICTURES),
    "ui/": (["vocabulary/", "platform/", "text/"], []),
    "ui/win32/": (["ui/ui.h", "ui/builtin_user32.h", "vocabulary/", "platform/", "text/"], WIN32),
    "ui/fltk/": (["ui/ui.h", "ui/builtin_user32.h", "vocabulary/", "platform/", "text/"], FLTK + POSIX),
    "ui/headless/": (["ui/ui.h", "vocabulary/", "platform/", "text/"], []),
    "runtime/": (["ui/ui.h", "ui/builtin_user32.h", "vocabulary/", "platform/", "text/"], []),
    "downlib/": (["platform/", "text/"], []),
    "inet/": (["platform/", "text/"], []),
    "core/": (["platform/", "text/"], []),
    "media/": (["core/", "platform/", "text/"], []),
    "app/": (["core/", "media/", "runtime/", "vocabulary/", "ui/ui.h", "downlib/", "inet/",
              "platform/", "text/"], SIGNATURES),
    "cli/": (["core/", "media/", "downlib/", "platform/", "text/"], []),
    "tools/": (["app/", "runtime/", "vocabulary/", "ui/", "platform/", "text/", "tests/support/"],
               ANY),
}

# Files that are not the product: they may include anything.
EXEMPT_FOLDERS = ["tests/", "bench/", "build/", "dist/", ".git/"]
EXEMPT_NAME = re.compile(r"(_test\.cc|_test_[a-z_]+\.(h|cc)|_fixture\.(h|cc))$")

# The standard library: every row may include it.
STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype deque exception execution expected filesystem format forward_list fstream functional
future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
assert.h ctype.h errno.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".cc", ".cpp", ".hpp")


def row_of(path):
    """The longest folder of LAYERS that holds path, or None."""
    best = None
    for folder in LAYERS:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def allowed(target, prefixes):
    return any(target.startswith(p) for p in prefixes)


def check_file(tree, path, folder):
    ours, system = LAYERS[folder]
    problems = []
    with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            if kind == '"':
                if "/" not in target or target.startswith("."):
                    # Relative to the including file.
                    target = os.path.normpath(os.path.join(os.path.dirname(path), target))
                if target.startswith(folder) or allowed(target, ours):
                    continue
                what = ", ".join(ours) or "nothing of ours"
            else:
                if target in STANDARD or allowed(target, system):
                    continue
                what = ("the standard library and " + ", ".join(system)) if system \
                    else "the standard library only"
            problems.append(f"{path}:{number}: {folder} includes {kind}{target}"
                            f"{'>' if kind == '<' else kind}; it may include {what}")
    return problems


def check_tree(tree):
    """The report lines for `tree` and the number of includes against the layers."""
    problems, unplaced, checked = [], [], 0
    for root, dirs, files in os.walk(tree):
        rel_root = os.path.relpath(root, tree)
        rel_root = "" if rel_root == "." else rel_root + "/"
        dirs[:] = sorted(d for d in dirs if not any((rel_root + d + "/").startswith(e)
                                                   for e in EXEMPT_FOLDERS))
        for name in sorted(files):
            path = rel_root + name
            if not name.endswith(SOURCE_SUFFIXES) or EXEMPT_NAME.search(name):
                continue
            folder = row_of(path)
            if folder is None:
                unplaced.append(f"{path}: in no row of the layer table")
                continue
            checked += 1
            problems += check_file(tree, path, folder)
    lines = unplaced + problems
    bad = len(problems) + len(unplaced)
    lines.append(f"{checked} files checked, {bad} includes against the layers")
    return lines, bad


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else \
        os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lines, bad = check_tree(tree)
    for line in lines:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
