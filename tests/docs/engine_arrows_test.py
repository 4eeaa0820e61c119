#!/usr/bin/env python3
"""The engine arrows check on a two-folder engine: low/ below high/."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts" / "lib"))
import engine_arrows  # noqa: E402

LOW_LISTS = """file(GLOB vx_low_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
ypk_library(vx_low
  SOURCES ${vx_low_sources})
"""
HIGH_LISTS = """ypk_library(vx_high
  SOURCES High.cpp
  PUBLIC_LIBS vx_low)
"""
NODES = """digraph "Fake" {
    "node0" [ label = "vx_low", shape = octagon ];
    "node1" [ label = "vx_high", shape = octagon ];
    "node1" -> "node0"  // vx_high -> vx_low
"""


def engine(root, low_includes="", low_links_high=False):
    files = {
        "shared/vxcc/low/CMakeLists.txt": LOW_LISTS,
        "shared/vxcc/low/Low.h": "#pragma once\n",
        "shared/vxcc/low/Low.cpp": low_includes + '#include "shared/vxcc/low/Low.h"\n',
        "shared/vxcc/high/CMakeLists.txt": HIGH_LISTS,
        "shared/vxcc/high/High.h": '#pragma once\n#include "shared/vxcc/low/Low.h"\n',
        "shared/vxcc/high/High.cpp": '#include "shared/vxcc/high/High.h"\n',
    }
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    extra = '    "node0" -> "node1"  // vx_low -> vx_high\n' if low_links_high else ""
    return NODES + extra + "}\n"


class EngineArrowsTest(unittest.TestCase):
    def test_only_arrows_that_run_up_are_errors(self):
        cases = [
            ("links and includes run down", {}, []),
            ("low includes a header of high",
             {"low_includes": '#include "shared/vxcc/high/High.h"\n'},
             ["vx_low includes headers of vx_high but does not link it "
              "(shared/vxcc/low/Low.cpp includes shared/vxcc/high/High.h)",
              "engine folders high and low reach each other, so one arrow runs up: "
              "high -> low (vx_high links vx_low); low -> high (shared/vxcc/low/Low.cpp "
              "includes shared/vxcc/high/High.h)"]),
            ("low links high", {"low_links_high": True},
             ["engine folders high and low reach each other, so one arrow runs up: "
              "high -> low (vx_high links vx_low); low -> high (vx_low links vx_high)"]),
        ]
        for name, change, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                graph = engine(root, **change)
                self.assertEqual(engine_arrows.check(root, graph), expected)


if __name__ == "__main__":
    unittest.main()
