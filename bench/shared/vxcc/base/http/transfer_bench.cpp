/*
 * Times 64 MiB downloads from a local scripted origin, with plain, gzip and chunked bodies,
 * written into memory or into a temporary file. The one-chunk case transfers 8 MiB. origin()
 * builds the server and its four scripted responses once, on first call, from one fixed payload.
 * Outside the timing, each iteration resets the peak resident size and reads the current size. It
 * then runs one blocking request and records how far the peak rose above that starting size,
 * keeping the largest rise. A memory transfer of any size other than expected is reported as an
 * error.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "tools/standin/ChunkedWriter.h"
#include "tools/standin/GzipWriter.h"
#include "tools/standin/ScriptedHttpServer.h"

namespace {

using standin::HttpScript;
using tessara::HTTP::HttpManager;
using tessara::HTTP::HttpRequest;

// 64 << 20 is 67108864 bytes.
constexpr std::size_t k64MiB = 64 << 20;

std::string payload(std::size_t size) {
  std::mt19937 random(7);
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // Of every 97 bytes, 60 come from a 23-letter cycle and 37 are random. The fixed seed makes
    // the body the same on every run.
    data[i] = static_cast<char>((i % 97 < 60) ? 'a' + (i % 23) : (random() & 0xFF));
  }
  return data;
}

// One origin for every transfer benchmark, with the four bodies.
standin::ScriptedHttpServer& origin() {
  // Built once by a static initialiser and never deleted, so the 64 MiB bodies are prepared only
  // once.
  static standin::ScriptedHttpServer* server = [] {
    auto* made = new standin::ScriptedHttpServer;
    made->start("127.0.0.2");
    const std::string data = payload(k64MiB);
    made->setScript("/plain", HttpScript::answer(200, data));
    made->setScript("/gzip", HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n",
                                             standin::GzipWriter{}.write(data)));
    standin::ChunkedWriter chunks;
    chunks.chunkSizes = {16384};
    made->setScript("/chunked",
                    HttpScript::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                    chunks.write(data)));
    standin::ChunkedWriter oneChunk;
    // A single 8 MiB chunk holding the first 8 MiB of the payload.
    oneChunk.chunkSizes = {8 << 20};
    HttpScript big = HttpScript::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                     oneChunk.write(data.substr(0, 8 << 20)));
    std::vector<std::size_t> kib;
    // Offsets start 1 KiB past the end of the first piece and step by 1 KiB below 9 MiB. splitAt
    // takes them as cut points.
    for (std::size_t offset = big.pieces[0].size() + 1024; offset < (9u << 20); offset += 1024) {
      kib.push_back(offset);
    }
    big.splitAt(kib);
    made->setScript("/onechunk", big);
    HttpManager::getInstance().setOnline(true);
    return made;
  }();
  return *server;
}

// Reads a "Vm…" line of /proc/self/status, in MiB.
double statusMiB(const char* key) {
  // A missing file or key yields 0, and the last matching line wins. atof reads the number after
  // the key and one separator and stops at the kB unit.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  double kib = 0;
  while (status != nullptr && std::fgets(line, sizeof(line), status) != nullptr) {
    if (std::strncmp(line, key, std::strlen(key)) == 0) {
      kib = std::atof(line + std::strlen(key) + 1);
    }
  }
  if (status != nullptr) {
    std::fclose(status);
  }
  return kib / 1024.0;
}

// Resets the process's peak resident size, so that each transfer's own peak shows.
void resetPeakRss() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    // On Linux, writing 5 to clear_refs resets the process's VmHWM peak to its current resident
    // size.
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// range(0): 0 plain, 1 gzip, 2 chunked 16 KiB, 3 one 8 MiB chunk in 1 KiB writes.
// range(1): 0 memory, 1 file.
void BM_Transfer(benchmark::State& state) {
  static const char* const kPaths[] = {"/plain", "/gzip", "/chunked", "/onechunk"};
  const std::string url = origin().url(kPaths[state.range(0)]);
  const bool toFile = state.range(1) == 1;
  const std::string file = "/tmp/ypk-bench-transfer-" + std::to_string(getpid());
  const std::size_t expected = state.range(0) == 3 ? (8u << 20) : k64MiB;
  double peakGrowth = 0;
  for (auto _ : state) {
    // The peak reset and the baseline read are kept out of the measured time.
    state.PauseTiming();
    resetPeakRss();
    const double before = statusMiB("VmRSS:");
    state.ResumeTiming();
    HttpRequest request(1);
    // Created in each iteration, so its growth from 1024 bytes to the whole body shows in the
    // peak.
    MemoryStream memory(1024);
    if (!toFile) {
      request.consumer = &memory;
    }
    // A file transfer is checked only by execute's result, not by its size.
    if (!request.execute(url, toFile ? file : "") || (!toFile && memory.size() != expected)) {
      state.SkipWithError("transfer failed");
    }
    peakGrowth = std::max(peakGrowth, statusMiB("VmHWM:") - before);
  }
  // Removed after all iterations, since each file transfer reuses the same per-process path.
  std::remove(file.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * expected));
  // Growth of the resident size during one transfer: the receive buffer, the decoders'
  // state and, for a memory sink, the body itself.
  state.counters["peakRSS_growth_MiB"] = peakGrowth;
}
BENCHMARK(BM_Transfer)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
