// The side sources of traffic: an outside provider's records converted through the segment
// dictionary, a custom traffic file read, and the whole state dumped and imported again.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/traffic/CustomTraffic.h"
#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/SegmentRecordMerge.h"
#include "shared/vxcc/traffic/TrafficManager.h"

namespace {

constexpr int kRecords = 10'000;

// Appends the low width bytes of value, lowest first: value 20 with width 2 appends 20, then 0.
void putLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Codes of three elements each over tiles of 1,000 codes.
std::vector<uint8_t> dictionaryFile() {
  // Each code takes 34 bytes: its 4-byte code, three 2-byte fields (the last, 3, matching the
  // three elements written), then 8 bytes per element, so the file holds 340,000 bytes.
  std::vector<uint8_t> bytes;
  for (int code = 0; code < kRecords; ++code) {
    putLittleEndian(bytes, static_cast<uint32_t>(code), 4);
    putLittleEndian(bytes, 20, 2);
    putLittleEndian(bytes, 15, 2);
    putLittleEndian(bytes, 3, 2);
    for (int element = 0; element < 3; ++element) {
      putLittleEndian(bytes, static_cast<uint32_t>(1 + code / 1000), 4);
      const auto segment = static_cast<uint32_t>((code * 3 + element) % 30000);
      // The segment stays below 30,000 and so fits in the 15 bits under the element bit: code
      // 1234, element 1 gives tile 2 and 120 << 16 | 1 << 15 | 3703 = 7,900,791.
      putLittleEndian(bytes, 120u << 16 | static_cast<uint32_t>(element & 1) << 15 | segment, 4);
    }
  }
  return bytes;
}

void BM_ConvertProviderRecords(benchmark::State& state) {
  const std::vector<uint8_t> file = dictionaryFile();
  SegmentDictionary dictionary;
  dictionary.addCodes(file.data(), file.size());
  // The seed is fixed, and provider codes 0 to 9,999 are exactly the codes the dictionary file
  // defines.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> speed(5, 80);
  std::vector<VXInrixTrafficInfo> records(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    records[i].code = i;
    records[i].speed = speed(random);
    records[i].referenceSpeed = 90;
    records[i].subSegments = {{40, 120, speed(random)}, {120, 200, speed(random)}};
  }
  for (auto _ : state) {
    // A fresh vector each iteration means conversion and merge always work on the records of a
    // single pass.
    std::vector<TrafficSegmentRecord> converted;
    for (const VXInrixTrafficInfo& info : records) {
      dictionary.convertCode(info, converted);
    }
    mergeSegmentRecords(converted);
    benchmark::DoNotOptimize(converted.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ConvertProviderRecords)->Unit(benchmark::kMillisecond);

std::string customFile() {
  std::string text;
  // line counts output lines: each multiple of 50 writes an incident line and its four segment
  // lines and moves on by 5, so every 50 lines hold one incident and 45 flow lines, 10,000 lines
  // in all.
  for (int line = 0; line < kRecords;) {
    if (line % 50 == 0) {
      text += "inc. id: " + std::to_string(line) +
              " gpsPos: 7.42 43.74 roadName: Quay description: Works type: 2 closed: 0 "
              "severity: 2 delayMins: 6 delayKms: 1 noOfSegs: 4\n";
      for (int segment = 0; segment < 4; ++segment) {
        text += "t 3 s " + std::to_string(line + segment) + " d 1\n";
      }
      line += 5;
      continue;
    }
    text += "Tile " + std::to_string(1 + line % 40) + " segment " + std::to_string(line) +
            " dir 1 closed 2 speed 50 splitpoints 0\n";
    ++line;
  }
  return text;
}

void BM_ReadCustomFile(benchmark::State& state) {
  const std::string text = customFile();
  // Places every incident position in tile 3, the tile that its segment lines name.
  const IncidentTileFinder finder = [](double, double, int32_t& tileId) {
    tileId = 3;
    return true;
  };
  for (auto _ : state) {
    CustomTrafficContent content = parseCustomTraffic(text, finder);
    benchmark::DoNotOptimize(content.flow.size());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadCustomFile)->Unit(benchmark::kMillisecond);

// 500 flow tiles of 40 segments with a split point every other segment, 50 incident tiles.
std::string syntheticDump() {
  std::string text = "Traffic Dump Thu Dec 17 20:11:48 2026\n\n";
  // The dump holds 20,000 flow segments, half of them with one split point, then 100 incidents and
  // 100 routing entries over 50 tiles.
  for (int tile = 1; tile <= 500; ++tile) {
    text += "Flow Tile " + std::to_string(tile) + "\nNr of segs 40\n";
    for (int segment = 0; segment < 40; ++segment) {
      const bool split = segment % 2 == 0;
      text += std::to_string(segment) + " 1 " + std::to_string(10 + segment) +
              (split ? " 1\n0.501961 2\n" : " 0\n") + "3\n";
    }
  }
  text += "Incidents Dump\n";
  for (int tile = 1; tile <= 50; ++tile) {
    text += "Incidents Tile " + std::to_string(tile) + " 2\n";
    for (int incident = 0; incident < 2; ++incident) {
      text += "inc id: " + std::to_string(tile * 10 + incident) +
              ", 7.420000 43.740000, 4, 0, 2, 6.000000 1.000000\nQuay\nWorks\n";
    }
  }
  text += "Incidents Routing Dump\n";
  for (int tile = 1; tile <= 50; ++tile) {
    text += "Incident Routing Tile " + std::to_string(tile) + " 2\n1 1 13.000000 " +
            std::to_string(tile * 10) + "\n2 1 13.000000 " + std::to_string(tile * 10 + 1) + "\n";
  }
  return text;
}

std::string scratchPath(const char* name) {
  // The process id keeps concurrent runs from sharing a file, as in /tmp/traffic-import-4242.txt.
  return "/tmp/" + std::string(name) + "-" + std::to_string(getpid()) + ".txt";
}

void BM_ImportTraffic(benchmark::State& state) {
  const std::string text = syntheticDump();
  const std::string path = scratchPath("traffic-import");
  writeFile(path, text.data(), text.size());
  for (auto _ : state) {
    // A new manager each iteration makes every import start empty; its construction and
    // destruction are timed as well.
    TrafficManager manager;
    manager.importTraffic(path);
  }
  removeRecursive(path);
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ImportTraffic)->Unit(benchmark::kMillisecond);

void BM_DumpTraffic(benchmark::State& state) {
  const std::string text = syntheticDump();
  const std::string input = scratchPath("traffic-state");
  const std::string output = scratchPath("traffic-dump");
  writeFile(input, text.data(), text.size());
  TrafficManager manager;
  // The state is imported once, outside the loop; each dump writes the same output file again, and
  // its size after the last dump is reported.
  manager.importTraffic(input);
  for (auto _ : state) {
    manager.dumpTraffic(output);
  }
  state.counters["file_bytes"] = static_cast<double>(fileSize(output));
  removeRecursive(input);
  removeRecursive(output);
}
BENCHMARK(BM_DumpTraffic)->Unit(benchmark::kMillisecond);

}  // namespace
