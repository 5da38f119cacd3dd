#!/usr/bin/env python3
"""Cases for tools/check-layers.py: one include in a scratch tree each, and
whether the check lets it through."""

import importlib.util
import os
import tempfile
import unittest

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("check_layers", os.path.join(_here, "check-layers.py"))
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

# (file, include line, allowed)
CASES = [
    ("platform/files_posix.cc", "#include <unistd.h>", True),
    ("platform/files.h", '#include "runtime/frame/runtime.h"', False),
    ("platform/files.h", '#include "text/gbk.h"', True),
    ("text/ini.cc", '#include "platform/files.h"', False),
    ("vocabulary/image/png_decode.cc", "#include <png.h>", True),
    ("vocabulary/property.h", '#include "platform/files.h"', False),
    ("vocabulary/property.h", "#include <windows.h>", False),
    ("ui/ui.h", '#include "vocabulary/value.h"', True),
    ("ui/ui.h", '#include "runtime/frame/runtime.h"', False),
    ("ui/win32/gdi.h", "#include <windows.h>", True),
    ("ui/win32/gdi.h", '#include "vocabulary/image/picture.h"', True),
    ("ui/fltk/window.cc", "#include <FL/Fl.H>", True),
    ("ui/fltk/window.cc", "#include <windows.h>", False),
    ("ui/headless/kinds.h", "#include <FL/Fl.H>", False),
    ("ui/headless/kinds.h", '#include "runtime/frame/app_interface.h"', False),
    ("ui/headless/timer.cc", '#include "kinds.h"', True),
    ("runtime/frame/loop.cc", '#include "ui/ui.h"', True),
    ("runtime/frame/loop.cc", '#include "ui/fltk/fltk_backend.h"', False),
    ("runtime/frame/loop.cc", "#include <windows.h>", False),
    ("core/shell_syntax.cc", '#include "downlib/gbk.h"', False),
    ("cli/job_file.cc", '#include "runtime/services/calls.h"', False),
    ("core/shell_syntax.cc", '#include "downlib/url.h"', False),
    ("media/check.cc", '#include "core/fields.h"', True),
    ("media/check.cc", '#include "app/app.h"', False),
    ("app/run.cc", '#include "ui/ui.h"', True),
    ("app/run.cc", '#include "ui/headless/kinds.h"', False),
    ("app/run.cc", '#include "tests/support/headless_driver.h"', False),
    ("app/app_fixture.h", '#include "tests/support/headless_driver.h"', True),
    ("app/run_test.cc", '#include "tests/support/page_server.h"', True),
    ("cli/main.cc", '#include "app/app.h"', False),
    ("cli/job_file.cc", '#include "platform/ini_file.h"', True),
    ("tools/layoutc/main.cc", '#include "vocabulary/ids.h"', True),
    ("tools/layoutc/main.cc", '#include "cli/command.h"', False),
    ("tests/support/ftp_server.cc", '#include "app/app.h"', True),
    ("bench/config_bench.cc", '#include "app/app.h"', True),
]


class CheckLayersTest(unittest.TestCase):
    def test_each_include_is_judged_by_its_row(self):
        for path, line, ok in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as tree:
                os.makedirs(os.path.join(tree, os.path.dirname(path)))
                with open(os.path.join(tree, path), "w") as f:
                    f.write("#pragma once\n#include <string>\n" + line + "\n")
                lines, bad = check_layers.check_tree(tree)
                self.assertEqual(bad, 0 if ok else 1, "\n".join(lines))
                if not ok:
                    self.assertTrue(lines[0].startswith(path + ":3: "), lines[0])

    def test_a_file_in_no_row_is_reported(self):
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, "newfolder"))
            open(os.path.join(tree, "newfolder", "a.h"), "w").close()
            lines, bad = check_layers.check_tree(tree)
            self.assertEqual(bad, 1)
            self.assertIn("newfolder/a.h: in no row", lines[0])


if __name__ == "__main__":
    unittest.main()
