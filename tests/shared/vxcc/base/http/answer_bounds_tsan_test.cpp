// Answers that never end, or declare more than they send, against the client's bounds: each
// ends in its stated error with the client's heap growing by less than 1 MiB above its
// buffers (the receive buffer and an inflater's state), however much the server sends.

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "tests/shared/vxcc/base/http/http_test_support.h"
#include "tests/support/AllocationMeter.h"

namespace {

using standin::HttpScript;

constexpr std::size_t kClientBuffers = HttpConnection::kCapacity + 64 * 1024;
constexpr std::size_t kBound = (1u << 20) + kClientBuffers;
// Enough to show that nothing is held: 64 MiB, far past every bound, in 64 KiB writes.
constexpr std::uint64_t kFillerCopies = 1024;
const std::string kFiller(64 * 1024, 'a');

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// Takes any body and keeps none of it, so that only the client's own memory counts.
class DiscardingSink : public ConsumeInterface {
 public:
  bool close() override { return true; }
  bool reserve(uint32_t) override { return true; }
  bool consume(const void*, size_t length) override {
    bytes += length;
    return true;
  }
  std::size_t bytes = 0;
};

long long fileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

class AnswerBoundsTest : public HttpTest {};

TEST_F(AnswerBoundsTest, HeaderBlocksThatNeverEndFailWithError7NamingTheLimit) {
  echoHttpLog();
  struct Case {
    const char* name;
    std::string head;
    std::string filler;
    const char* limit;
  };
  const Case cases[] = {
      {"long header lines", "HTTP/1.0 200 OK\r\n", "X-Filler: " + std::string(1000, 'f') + "\r\n",
       "longer than 65536 bytes"},
      {"one continuation without end", "HTTP/1.0 200 OK\r\nX-Long: a\r\n",
       "\t" + std::string(1000, 'c') + "\r\n", "longer than 65536 bytes"},
      {"tiny lines", "HTTP/1.0 200 OK\r\n", repeat("a:\r\n", 1024), "of more than 200 lines"},
      {"lines without a colon", "HTTP/1.0 200 OK\r\n", repeat("x\n", 2048),
       "of more than 200 lines"},
  };
  for (const Case& c : cases) {
    // Each case sends at least 64 MiB unless the client stops reading.
    const std::uint64_t copies = (64u << 20) / c.filler.size();
    origin.setScript("/endless", HttpScript::repeated(c.head, c.filler, copies));
    HttpRequest request(1);
    testing::internal::CaptureStdout();
    bool ok = true;
    std::size_t growth = 0;
    {
      allocation_meter::PeakScope scope;
      ok = request.execute(origin.url("/endless"), "");
      growth = scope.growth();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(request.error, HttpRequest::kBadHeaders) << c.name;
    EXPECT_NE(log.find(std::string("header block ") + c.limit), std::string::npos)
        << c.name << ": " << log;
    EXPECT_LT(growth, kBound) << c.name;
  }
}

TEST_F(AnswerBoundsTest, BodiesThatNeverEndTheirFramingFailWithinTheBound) {
  struct Case {
    const char* name;
    std::string head;
    int error;
  };
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      // FNAME set and its name never closed.
      {"endless gzip name",
       "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" +
           std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03", 10),
       HttpRequest::kSinkRefused},
      {"endless trailer line", chunked + "3\r\nabc\r\n0\r\nX-Trailer: ", HttpRequest::kSinkRefused},
      // 2 GiB declared, 64 MiB sent, then the connection closes.
      {"2 GiB chunk", chunked + "7fffffff\r\n", HttpRequest::kBodyIncomplete},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    origin.setScript("/body", HttpScript::repeated(c.head, kFiller, kFillerCopies));
    for (const bool toFile : {false, true}) {
      const std::string path = toFile ? folder / "body.bin" : std::string();
      DiscardingSink sink;
      HttpRequest request(1);
      request.consumer = &sink;
      bool ok = true;
      std::size_t growth = 0;
      {
        allocation_meter::PeakScope scope;
        ok = request.execute(origin.url("/body"), path);
        growth = scope.growth();
      }
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(request.error, c.error) << c.name << (toFile ? " to a file" : " to a sink");
      EXPECT_LT(growth, kBound) << c.name << (toFile ? " to a file" : " to a sink");
      if (toFile) {
        EXPECT_EQ(fileSize(path), -1) << c.name;
      }
    }
  }
}

TEST_F(AnswerBoundsTest, A64MiBChunkReachesTheFileWhileItIsStillArriving) {
  // One chunk of 64 MiB; the server stops after half of it until the test lets it go on.
  HttpScript script = HttpScript::repeated(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4000000\r\n", kFiller, kFillerCopies,
      "\r\n0\r\n\r\n");
  script.holdAfterFiller = kFillerCopies / 2;
  origin.setScript("/big", script);
  ScratchFolder folder;
  const std::string path = folder / "big.bin";
  std::atomic<bool> ok{false};
  int error = -1;
  std::size_t growth = 0;
  allocation_meter::PeakScope scope;
  std::thread client([&] {
    HttpRequest request(1);
    ok = request.execute(origin.url("/big"), path);
    error = request.error;
  });
  origin.waitUntilHeld("/big", 1);
  // Nearly all of the first half reaches the file while the chunk's second half has not
  // been sent; what is missing is still in the sockets' buffers.
  const long long half = 32ll << 20;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  long long seen = fileSize(path);
  while (seen < half - (8ll << 20) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seen = fileSize(path);
  }
  EXPECT_GE(seen, half - (8ll << 20)) << "chunk data waited for the end of its chunk";
  origin.releaseGate("/big");
  client.join();
  growth = scope.growth();
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(fileSize(path), 64ll << 20);
  EXPECT_LT(growth, kBound);
}

TEST_F(AnswerBoundsTest, ABodyKeptInTheRequestsOwnMemoryStopsAtItsLimit) {
  const std::size_t limit = DecodeLimits::kMemoryBodyBytes;
  const std::uint64_t copies = limit / kFiller.size() + 1;
  origin.setScript("/large", HttpScript::repeated("HTTP/1.0 200 OK\r\nContent-Length: " +
                                                      std::to_string(copies * kFiller.size()) +
                                                      "\r\n\r\n",
                                                  kFiller, copies));
  origin.setScript("/fits", HttpScript::repeated("HTTP/1.0 200 OK\r\n\r\n", kFiller,
                                                 limit / kFiller.size()));
  HttpRequest large(1);
  EXPECT_FALSE(large.execute(origin.url("/large"), ""));
  EXPECT_EQ(large.error, HttpRequest::kSinkRefused);
  HttpRequest fits(1);
  EXPECT_TRUE(fits.execute(origin.url("/fits"), ""));
  ASSERT_NE(fits.ownBody, nullptr);
  EXPECT_EQ(fits.ownBody->size(), limit);
}

}  // namespace
