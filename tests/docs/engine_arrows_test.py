#!/usr/bin/env python3
"""The engine arrows check on made-up engines: low/ below high/, and a folder whose two
libraries a third folder's library sits between."""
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

# road/records below talk/ below road/manager: the libraries run one way, the engine
# folders road and talk both ways round.
BETWEEN_NODES = """digraph "Fake" {
    "node0" [ label = "vx_road_records", shape = octagon ];
    "node1" [ label = "vx_talk", shape = octagon ];
    "node2" [ label = "vx_road_manager", shape = octagon ];
    "node1" -> "node0"  // vx_talk -> vx_road_records
    "node2" -> "node1"  // vx_road_manager -> vx_talk
}
"""


def engine_between(root, records_includes=""):
    records = "shared/vxcc/road/records/"
    files = {
        records + "CMakeLists.txt": "ypk_library(vx_road_records SOURCES Records.cpp)\n",
        records + "Records.h": "#pragma once\n",
        records + "Records.cpp": records_includes + f'#include "{records}Records.h"\n',
        "shared/vxcc/talk/CMakeLists.txt":
            "ypk_library(vx_talk SOURCES Talk.cpp PUBLIC_LIBS vx_road_records)\n",
        "shared/vxcc/talk/Talk.h": f'#pragma once\n#include "{records}Records.h"\n',
        "shared/vxcc/talk/Talk.cpp": '#include "shared/vxcc/talk/Talk.h"\n',
        "shared/vxcc/road/manager/CMakeLists.txt":
            "ypk_library(vx_road_manager SOURCES Manager.cpp PUBLIC_LIBS vx_talk)\n",
        "shared/vxcc/road/manager/Manager.cpp": '#include "shared/vxcc/talk/Talk.h"\n',
    }
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return BETWEEN_NODES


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

    def test_a_library_between_two_of_one_folder_runs_one_way(self):
        cases = [
            ("linked both ways round the folder", "", []),
            ("the records include the talk", '#include "shared/vxcc/talk/Talk.h"\n',
             ["vx_road_records includes headers of vx_talk but does not link it "
              "(shared/vxcc/road/records/Records.cpp includes shared/vxcc/talk/Talk.h)",
              "engine folders road/records and talk reach each other, so one arrow runs up: "
              "road/records -> talk (shared/vxcc/road/records/Records.cpp includes "
              "shared/vxcc/talk/Talk.h); talk -> road/records (vx_talk links vx_road_records)"]),
        ]
        for name, includes, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                graph = engine_between(root, includes)
                self.assertEqual(engine_arrows.check(root, graph), expected)


if __name__ == "__main__":
    unittest.main()
