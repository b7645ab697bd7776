#!/usr/bin/env python3
"""tools/linkcheck on a small tree: three libraries in a row, one of them with a library in a sub-folder, and
the folder map of each in its README."""
import os
import subprocess
import sys
import tempfile
import unittest

LINKCHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "linkcheck")

BASE_FILES = {
    "low/Low.h": "#pragma once\nint Low();\n",
    "low/Low.cpp": '#include "low/Low.h"\nint Low() { return 1; }\n',
    "low/Types.h": "#pragma once\nstruct Pair { int a, b; };\n",
    "low/sub/Sub.h": "#pragma once\nint Sub();\n",
    "low/sub/Sub.cpp": '#include "low/sub/Sub.h"\nint Sub() { return 2; }\n',
    "mid/Mid.h": '#pragma once\n#include "low/Low.h"\nint Mid();\n',
    "mid/Mid.cpp": '#include "mid/Mid.h"\n#include "low/sub/Sub.h"\nint Mid() { return Low() + Sub(); }\n',
    "top/Top.cpp": '#include "mid/Mid.h"\n#include "low/Types.h"\n#include <sys/types.h>\nint Top() { return Mid(); }\n',
    "low/sub/Kinds.h": "#pragma once\nenum class Kind { A, B };\n",
    "low/README.md": "# low/\n\n"
                     "| folder | library | may be included by |\n"
                     "|---|---|---|\n"
                     "| (files here) | `velm_low` | `mid/`, `top/` |\n"
                     "| `sub` | `velm_low_sub` | `mid/`, `top/` |\n",
    "mid/README.md": "# mid/\n\nOne library. It may be included by `top/`.\n",
    "top/README.md": "# top/\n\n| folder | may be included by |\n|---|---|\n| (files here) | — (the program) |\n",
    "tests/TopTest.cpp": '#include "low/Low.h"\n',
}
# A library made at build time, on the map as every folder is.
GEN_FILES = {"gen/Gen.h": "#pragma once\nextern const int kGen;\n",
             "gen/README.md": "# gen/\n\nIt may be included by `top/`.\n",
             "top/Top.cpp": '#include "mid/Mid.h"\n#include "gen/Gen.h"\n'}
# The map of low/ with its sub-folder kept to mid/.
SUB_FOR_MID = {"low/README.md": "# low/\n\n"
                                "| folder | library | may be included by |\n"
                                "|---|---|---|\n"
                                "| (files here) | `velm_low` | `mid/`, `top/` |\n"
                                "| `sub` | `velm_low_sub` | `mid/` (and no other) |\n"}
BASE_LINKS = {
    "velm_low": ("low", "Low.cpp", "velm_build_flags"),
    "velm_low_sub": ("low/sub", "Sub.cpp", ""),
    "velm_mid": ("mid", "Mid.cpp", "velm_low;velm_low_sub;Qt6::Core"),
    "velm_top": ("top", "Top.cpp", "velm_mid"),
    "test_top": ("tests", "TopTest.cpp", "velm_top"),
    "velm_build_flags": ("", "", ""),  # an interface library: no sources
}


def run(files, links):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        os.makedirs(os.path.join(root, "build"))
        link_map = os.path.join(root, "build", "velm-link-map.tsv")
        with open(link_map, "w") as out:
            for name, (folder, sources, libs) in links.items():
                kind = "EXECUTABLE" if name.startswith("test_") else "STATIC_LIBRARY" if sources else "INTERFACE_LIBRARY"
                sources = sources.format(build=os.path.join(root, "build"))
                out.write(f"{name}\t{kind}\t{os.path.join(root, folder)}\t{sources}\t{libs}\n")
        done = subprocess.run([sys.executable, LINKCHECK, link_map, root], capture_output=True, text=True)
        return done.returncode, [line for line in done.stdout.splitlines() if not line.startswith("linkcheck:")]


class LinkCheckTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("links match includes; header-only and test includes ask for nothing", {}, {}, []),
            ("an include reached only through another library's link",
             {"top/Top.cpp": '#include "mid/Mid.h"\n#include "low/Low.h"\n'}, {},
             ["velm_top includes velm_low without linking it (top/Top.cpp:2: #include \"low/Low.h\")"]),
            ("an include in a header of the library counts too",
             {"top/Top.h": '#pragma once\n#include "low/sub/Sub.h"\n'}, {},
             ["velm_top includes velm_low_sub without linking it (top/Top.h:2: #include \"low/sub/Sub.h\")"]),
            ("a stray link", {}, {"velm_top": ("top", "Top.cpp", "velm_mid;velm_low_sub")},
             ["velm_top links velm_low_sub, but nothing in top/ includes it"]),
            ("a sub-folder's header belongs to the sub-folder's library",
             {}, {"velm_mid": ("mid", "Mid.cpp", "velm_low")},
             ["velm_mid includes velm_low_sub without linking it (mid/Mid.cpp:2: #include \"low/sub/Sub.h\")"]),
            ("a library made at build time is known by its header beside its CMakeLists.txt",
             GEN_FILES,
             {"velm_gen": ("gen", "{build}/gen/Gen.cpp", ""), "velm_top": ("top", "Top.cpp", "velm_mid;velm_gen")}, []),
            ("... and asks for its link", GEN_FILES, {"velm_gen": ("gen", "{build}/gen/Gen.cpp", "")},
             ["velm_top includes velm_gen without linking it (top/Top.cpp:2: #include \"gen/Gen.h\")"]),
            ("a link to a name of ours that no target carries, a test's included", {},
             {"test_top": ("tests", "TopTest.cpp", "velm_top;velm_lowsub")},
             ["test_top links velm_lowsub, which no target of the tree is"]),
            # The folder map.
            ("a header with no source beside it counts on the map",
             {**SUB_FOR_MID, "top/Top.h": '#pragma once\n#include "low/sub/Kinds.h"\n'}, {},
             ['top/Top.h:2: #include "low/sub/Kinds.h": top/ may not include it (low/README.md:6: `mid/` (and no other))']),
            ("an include in angle brackets of a file of the tree counts in both checks",
             {**SUB_FOR_MID, "top/Top.h": "#pragma once\n#include <low/sub/Sub.h>\n"}, {},
             ["velm_top includes velm_low_sub without linking it (top/Top.h:2: #include \"low/sub/Sub.h\")",
              'top/Top.h:2: #include "low/sub/Sub.h": top/ may not include it (low/README.md:6: `mid/` (and no other))']),
            ("includes from one folder are told once, with their number",
             {**SUB_FOR_MID, "top/Top.h": '#pragma once\n#include "low/sub/Kinds.h"\n',
              "top/More.h": '#include "low/sub/Kinds.h"\n'}, {},
             ['top/More.h:1: #include "low/sub/Kinds.h" (and 1 more): top/ may not include it (low/README.md:6: `mid/` (and no other))']),
            ("\"but\" takes folders out of everything",
             {"low/README.md": "| folder | may be included by |\n|---|---|\n| (files here) | everything |\n"
                               "| `sub` | everything but `top/` |\n",
              "top/Top.h": '#pragma once\n#include "low/sub/Kinds.h"\n'}, {},
             ['top/Top.h:2: #include "low/sub/Kinds.h": top/ may not include it (low/README.md:4: everything but `top/`)']),
            ("a folder of one library says who may include it in a sentence",
             {"mid/README.md": "# mid/\n\nOne library. It may be included by `low/sub`\n(nothing else).\n"}, {},
             ['top/Top.cpp:1: #include "mid/Mid.h": top/ may not include it (mid/README.md:3: `low/sub` (nothing else))']),
            ("the map names a folder that is not there",
             {"low/README.md": "| folder | may be included by |\n|---|---|\n| (files here) | `mid/`, `top/` |\n"
                               "| `sub` | `mid/`, `middle/` |\n"}, {},
             ["low/README.md:4: the map names `middle/`, which is no folder of the tree"]),
            ("a cell the check cannot read",
             {"low/README.md": "| folder | may be included by |\n|---|---|\n| (files here) | `mid/`, `top/` |\n"
                               "| `sub` | the windows |\n"}, {},
             ["low/README.md:4: the map's cell \"the windows\" names no folder that may include it",
              'mid/Mid.cpp:2: #include "low/sub/Sub.h": mid/ may not include it (low/README.md:4: the windows)']),
            ("a folder that no row holds",
             {"low/extra/Extra.h": "#pragma once\n"}, {},
             ["low/extra/Extra.h: low/extra/ is on no row of low/README.md"]),
            ("a top folder with sources and no README: its includes from every folder pass unseen without the rule",
             {"other/Other.h": "#pragma once\n", "low/Low.cpp": '#include "low/Low.h"\n#include "other/Other.h"\n'},
             {}, ["other/Other.h: other/ holds sources, and no other/README.md says who may include it"]),
            ("a README with no map counts as none",
             {"top/README.md": "# top/\n\nThe program.\n"}, {},
             ["top/Top.cpp: top/ holds sources, and no top/README.md says who may include it"]),
        ]
        for name, changed, relinked, expected in cases:
            with self.subTest(name):
                code, breaches = run({**BASE_FILES, **changed}, {**BASE_LINKS, **relinked})
                self.assertEqual(breaches, expected)
                self.assertEqual(code, 1 if expected else 0)


if __name__ == "__main__":
    unittest.main()
