/*
 * Runs HttpRequest against a scripted origin and, in the proxy cases, a proxy test server, and
 * checks parseHttpUrl on its own. The tests pin the exact request head sent directly and through a
 * proxy, and the fallback to a direct connection when the proxy port is closed. They also show
 * that bad URLs fail before any connection is made. The body tables feed every framing the reader
 * handles (content length, close, chunked and compressed) into memory and into a file, some of it
 * split into many small writes. The failure tables tie each broken answer to one error code and
 * check that a failed download leaves no file behind.
 */
#include <sys/stat.h>
#include <zlib.h>

#include <random>

#include "shared/vxcc/base/http/HttpUrl.h"
#include "tests/shared/vxcc/base/http/http_test_support.h"
#include "tools/standin/ChunkedWriter.h"
#include "tools/standin/GzipWriter.h"
#include "tools/standin/HttpProxyStandIn.h"

namespace {

using standin::HttpScript;

// stat returns 0 when the path exists; the contents of info are not used.
bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class HttpRequestTest : public HttpTest {};

TEST_F(HttpRequestTest, SendsTheExactRequestTextDirectlyAndThroughTheProxy) {
  origin.setScript("/a?b=1", HttpScript::answer(200, "direct"));
  setUserAgent("vxtest/1");
  const std::string url = origin.url("/a?b=1");
  {
    // acceptCompressed adds the Accept-Encoding line; the proxy test further down leaves it off
    // and expects no such line.
    HttpRequest request(1);
    request.acceptCompressed = true;
    ASSERT_TRUE(request.execute(url, ""));
    ASSERT_EQ(origin.requests().size(), 1u);
    EXPECT_EQ(origin.requests()[0].head,
              "GET /a?b=1 HTTP/1.0\r\nHost: 127.0.0.2\r\nUser-Agent: vxtest/1\r\n"
              "Accept-Encoding: gzip, deflate\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(body(request), "direct");
  }

  standin::HttpProxyStandIn proxy;
  ASSERT_TRUE(proxy.start("127.0.0.1"));
  proxy.setReply(HttpScript::answer(200, "via proxy"));
  // authenticate is set, so the proxied request must carry a Proxy-Authorization line built from
  // this user and password.
  VXConnectionProxy record;
  record.kind = VXConnectionProxy::kHttp;
  record.host = "127.0.0.1";
  record.port = proxy.port();
  record.user = "u";
  record.password = "p";
  record.authenticate = true;
  record.enabled = true;
  ASSERT_TRUE(ServerSettings::setProxy(record));
  {
    HttpRequest request(1);
    request.acceptCompressed = true;
    ASSERT_TRUE(request.execute(url, ""));
    EXPECT_TRUE(request.viaProxy);
    EXPECT_EQ(body(request), "via proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    const std::string head = proxy.requests()[0].head;
    // Through a proxy, the request line carries the whole absolute URL, and the Host line gains
    // the origin's port, which the direct head leaves out.
    EXPECT_EQ(proxy.requests()[0].requestLine, "GET " + url + " HTTP/1.0");
    EXPECT_NE(head.find("\r\nHost: 127.0.0.2:" + std::to_string(origin.port()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("\r\nProxy-Authorization: Basic dTpw\r\n"), std::string::npos);
  }

  // A proxy whose port is closed: the request goes straight to the origin, and the
  // proxy's credentials stay at home.
  proxy.stop();
  {
    HttpRequest request(1);
    ASSERT_TRUE(request.execute(url, ""));
    EXPECT_FALSE(request.viaProxy);
    ASSERT_EQ(origin.requests().size(), 2u);
    EXPECT_EQ(origin.requests()[1].head.find("Proxy-Authorization"), std::string::npos);
  }

  HttpRequest secure(1);
  // https is refused as a bad URL before any connect, so the origin's count stays at 2: the first
  // direct request and the fallback one; the proxied request reached only the proxy.
  EXPECT_FALSE(secure.execute("https://127.0.0.2:" + std::to_string(origin.port()) + "/a", ""));
  EXPECT_EQ(secure.error, HttpRequest::kBadUrl);
  EXPECT_EQ(origin.connectionsAccepted(), 2);
}

// A name under .invalid never resolves, so this request can succeed only through the proxy, which
// sends the same reply to every request.
TEST_F(HttpRequestTest, ThroughTheProxyAUrlWithoutPortNamesPort80) {
  standin::HttpProxyStandIn proxy;
  ASSERT_TRUE(proxy.start("127.0.0.1"));
  proxy.setReply(HttpScript::answer(200, "ok"));
  VXConnectionProxy record;
  record.host = "127.0.0.1";
  record.port = proxy.port();
  record.enabled = true;
  ASSERT_TRUE(ServerSettings::setProxy(record));
  HttpRequest request(1);
  ASSERT_TRUE(request.execute("http://example.invalid/x", ""));
  ASSERT_EQ(proxy.requests().size(), 1u);
  // With no port in the URL the Host line names 80; without acceptCompressed, the head holds only
  // Host and Connection.
  EXPECT_EQ(proxy.requests()[0].head,
            "GET http://example.invalid/x HTTP/1.0\r\nHost: example.invalid:80\r\n"
            "Connection: close\r\n\r\n");
}

TEST(HttpUrl, ParsesOnlyWellFormedHttpUrls) {
  // Each of these must be refused: a missing or malformed scheme marker, a missing host, an empty,
  // non-numeric or out-of-range port (99999 is above 65535), a scheme other than http, and CR, LF
  // or DEL inside the path.
  const char* const bad[] = {"",
                             "http:",
                             "http:/h",
                             "h",
                             "http://",
                             "http://h:/",
                             "http://h:x/",
                             "http://h:99999/",
                             "https://h/",
                             "ftp://h/",
                             "http://h/a\r\nX: y",
                             "http://h/\n",
                             "http://h/\x7F"};
  for (const char* url : bad) {
    HttpUrl parsed;
    EXPECT_FALSE(parseHttpUrl(url, parsed)) << url;
  }
  // The 12-byte string holds a NUL at index 10, which must fail the parse rather than cut the URL
  // there; the parsed target is a throwaway object.
  EXPECT_FALSE(parseHttpUrl(std::string("http://h/a\0b", 12), *std::make_unique<HttpUrl>()));

  HttpUrl parsed;
  // The scheme matches in any letter case while the host keeps its case; a missing port becomes 80
  // and a missing path becomes /.
  ASSERT_TRUE(parseHttpUrl("HTTP://H", parsed));
  EXPECT_EQ(parsed.host, "H");
  EXPECT_EQ(parsed.port, 80);
  EXPECT_EQ(parsed.path, "/");
  ASSERT_TRUE(parseHttpUrl("http://h:8080/a?b=1", parsed));
  EXPECT_EQ(parsed.port, 8080);
  EXPECT_EQ(parsed.path, "/a?b=1");
  // 65535 is the highest port accepted, and a URL that ends at the port still gets path /.
  ASSERT_TRUE(parseHttpUrl("http://h:65535", parsed));
  EXPECT_EQ(parsed.port, 65535);
  EXPECT_EQ(parsed.path, "/");
}

TEST_F(HttpRequestTest, BadUrlsFailWithoutAConnection) {
  // Echoing the HTTP log to stdout lets CaptureStdout see the message that each bad URL must
  // produce.
  echoHttpLog();
  for (const std::string url : {"http:/h", "https://127.0.0.2/", "http://127.0.0.2/\r\nX: 1"}) {
    HttpRequest request(1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(request.execute(url, ""));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(request.error, HttpRequest::kBadUrl) << url;
    EXPECT_NE(log.find("cannot parse URL"), std::string::npos) << url;
  }
  HttpRequest empty(1);
  // An empty URL has its own error code, kEmptyUrl, rather than kBadUrl.
  EXPECT_FALSE(empty.execute("", ""));
  EXPECT_EQ(empty.error, HttpRequest::kEmptyUrl);
  EXPECT_EQ(origin.connectionsAccepted(), 0);
}

TEST_F(HttpRequestTest, ALongPathIsSentWhole) {
  // A slash plus 65536 characters, 65537 in all, must reach the server intact as the request
  // target.
  const std::string path = "/" + std::string(64 * 1024, 'p');
  origin.setScript(path, HttpScript::answer(200, "long"));
  HttpRequest request(1);
  EXPECT_TRUE(request.execute(origin.url(path), ""));
  ASSERT_EQ(origin.requests().size(), 1u);
  EXPECT_EQ(origin.requests()[0].target(), path);
}

// One answer the reader must accept: a name for failure messages, the scripted answer, and the
// body it must yield after all decoding.
struct BodyCase {
  std::string name;
  HttpScript script;
  std::string expected;
};

std::vector<BodyCase> bodiesThatArrive() {
  // 34 bytes of prose plus 2500 b's, 2534 bytes in all, long enough that the 1000-byte chunks
  // below split it.
  const std::string text = "Body text with some length to it. " + std::string(2500, 'b');
  // A gzip member with the optional extra, name, comment and header CRC fields all present, so the
  // reader must step over each one.
  standin::GzipWriter everyFlag;
  everyFlag.extra = "ex";
  everyFlag.name = "body.txt";
  everyFlag.comment = "all flags";
  everyFlag.headerCrc = true;
  HttpScript byteByByte =
      HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n", everyFlag.write(text));
  // Cut points one byte apart from the end of the head on, so the compressed body is sent one byte
  // per piece.
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < 4000; ++i) {
    everyByte.push_back(byteByByte.pieces[0].size() + i);
  }
  byteByByte.splitAt(everyByte);
  standin::ChunkedWriter chunks;
  // Chunks of 1000 and 77 bytes put the chunk boundaries at uneven offsets.
  chunks.chunkSizes = {1000, 77};
  // The chunk size 1a is hexadecimal for 26, matching the 26 z's. The extension after the
  // semicolon and the trailer line must be skipped, and Chunked and GZIP in capitals must still be
  // honoured. deflate must be accepted both with and without the zlib wrapper.
  return {
      {"content length", HttpScript::answer(200, "hello world"), "hello world"},
      {"close delimited", HttpScript::raw("HTTP/1.0 200 OK\r\n\r\n", "until close"), "until close"},
      {"empty", HttpScript::answer(200, ""), ""},
      {"chunk extension",
       HttpScript::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                       "1a;name=value\r\n" + std::string(26, 'z') + "\r\n0\r\n\r\n"),
       std::string(26, 'z')},
      {"Chunked in capitals",
       HttpScript::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n", chunks.write(text)),
       text},
      {"trailer line",
       HttpScript::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                       "3\r\nabc\r\n0\r\nX-Trailer: no\r\n\r\n"),
       "abc"},
      {"gzip one byte per write", byteByByte, text},
      {"GZIP and chunked",
       HttpScript::raw(
           "HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\nTransfer-Encoding: chunked\r\n\r\n",
           chunks.write(standin::GzipWriter{}.write(text))),
       text},
      {"deflate",
       HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Encoding: deflate\r\n\r\n",
                       standin::zlibCompress(text)),
       text},
      {"raw deflate",
       HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Encoding: deflate\r\n\r\n",
                       standin::rawDeflate(text)),
       text},
  };
}

// The file requests leave acceptCompressed off, yet they still expect decoded bodies, so decoding
// follows Content-Encoding whatever that flag says.
TEST_F(HttpRequestTest, BodiesArriveExactlyInMemoryAndInFiles) {
  ScratchFolder folder;
  for (const BodyCase& c : bodiesThatArrive()) {
    origin.setScript("/body", c.script);
    HttpRequest inMemory(1);
    inMemory.acceptCompressed = true;
    EXPECT_TRUE(inMemory.execute(origin.url("/body"), "")) << c.name << " " << inMemory.error;
    EXPECT_TRUE(body(inMemory) == c.expected) << c.name;

    const std::string path = folder / "out.bin";
    HttpRequest toFile(1);
    EXPECT_TRUE(toFile.execute(origin.url("/body"), path)) << c.name << " " << toFile.error;
    EXPECT_TRUE(fileExists(path)) << c.name;
    EXPECT_TRUE(readWholeFile(path) == c.expected) << c.name;
    // The file is removed after each case, so the next case's fileExists check proves a fresh
    // write.
    std::remove(path.c_str());
  }
}

TEST_F(HttpRequestTest, AChunkedBodySplitAtEveryOffsetArrivesOnce) {
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // 15 bytes of framing, so offsets 1 to 14 cut it at every inner position, including inside the
  // size line and the final blank line.
  const std::string framed = "5\r\nhello\r\n0\r\n\r\n";
  for (std::size_t offset = 1; offset < framed.size(); ++offset) {
    HttpScript script = HttpScript::raw(head, framed);
    script.splitAt({head.size() + offset});
    // The pause between the two pieces makes it likely that they arrive in separate reads, so the
    // cut really falls between two reads of the decoder.
    script.pause = std::chrono::milliseconds(3);
    origin.setScript("/hello", script);
    HttpRequest request(1);
    EXPECT_TRUE(request.execute(origin.url("/hello"), "")) << offset;
    EXPECT_EQ(body(request), "hello") << offset;
  }
}

TEST_F(HttpRequestTest, TheMonacoExtractArrivesGzippedAndChunkedByteForByte) {
  const std::string monaco = readMonacoExtract();
  // The size is checked first, so a changed extract fails here rather than as a body mismatch.
  ASSERT_EQ(monaco.size(), 1759101u);
  standin::ChunkedWriter chunks;
  // 16384-byte chunks of the gzipped extract; the file written must match the original byte for
  // byte.
  chunks.chunkSizes = {16384};
  origin.setScript("/monaco.osm.pbf",
                   HttpScript::raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
                                   "Transfer-Encoding: chunked\r\n\r\n",
                                   chunks.write(standin::GzipWriter{}.write(monaco))));
  ScratchFolder folder;
  HttpRequest request(1);
  ASSERT_TRUE(request.execute(origin.url("/monaco.osm.pbf"), folder / "monaco.osm.pbf"));
  EXPECT_TRUE(readWholeFile(folder / "monaco.osm.pbf") == monaco);
}

TEST_F(HttpRequestTest, BrokenBodiesFailAndLeaveNoFile) {
  std::string badCrc = standin::GzipWriter{}.write("gzip data with a damaged trailer");
  // A gzip stream ends with a 4-byte CRC and a 4-byte length; flipping one bit at size - 6 damages
  // the CRC and leaves the length intact.
  badCrc[badCrc.size() - 6] ^= 0x10;
  struct Case {
    const char* name;
    HttpScript script;
    int error;
  };
  // The short body sends 5 of the 100 bytes it promises, and -1 is not a hexadecimal chunk size.
  // The cut gzip drops the 4 length bytes, so the stream ends unfinished and is reported as
  // incomplete rather than refused.
  const Case cases[] = {
      {"short body", HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", "short"),
       HttpRequest::kBodyIncomplete},
      {"chunked closed early",
       HttpScript::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\nhello\r\n"),
       HttpRequest::kBodyIncomplete},
      {"chunk framing error",
       HttpScript::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "-1\r\nhello\r\n"),
       HttpRequest::kSinkRefused},
      // A decoder that refuses bad data is a refusing sink, like a framing error.
      {"gzip trailer CRC",
       HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n", badCrc),
       HttpRequest::kSinkRefused},
      {"gzip cut",
       HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n",
                       badCrc.substr(0, badCrc.size() - 4)),
       HttpRequest::kBodyIncomplete},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    origin.setScript("/broken", c.script);
    const std::string path = folder / "broken.bin";
    HttpRequest request(1);
    EXPECT_FALSE(request.execute(origin.url("/broken"), path)) << c.name;
    EXPECT_EQ(request.error, c.error) << c.name;
    // No file remains at the path after any of these failures, not even a partial one.
    EXPECT_FALSE(fileExists(path)) << c.name;
  }
}

TEST_F(HttpRequestTest, ARetryDoesNotAppendToWhatAFailedAttemptLeft) {
  origin.setScript("/short",
                   HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", "partial"));
  origin.setScript("/whole", HttpScript::answer(200, "whole body"));
  // One request object runs both attempts, so the second body must hold only the new answer, with
  // nothing of the partial one in front of it.
  HttpRequest request(2);
  EXPECT_FALSE(request.execute(origin.url("/short"), ""));
  EXPECT_EQ(request.error, HttpRequest::kBodyIncomplete);
  EXPECT_TRUE(request.execute(origin.url("/whole"), ""));
  EXPECT_EQ(body(request), "whole body");
}

TEST_F(HttpRequestTest, AnswerReaderTable) {
  // 70000 characters, longer than the reader accepts for a single status or header line.
  const std::string longLine(70000, 'L');
  struct Case {
    const char* name;
    std::string answer;
    int error;  // 0: success with `body`
    std::string body;
  };
  // A three-digit status such as 999 is read but is not a success, so it gives kHttpStatus; a
  // longer number is no status line at all. Lines may end in CRLF, bare LF or bare CR, and a line
  // starting with a tab continues the previous header. A continuation before any header is
  // refused. A line without a colon is skipped, the first Content-Length wins, and an unreadable
  // one means reading until the close.
  const Case cases[] = {
      {"garbage", "garbage\r\n\r\n", HttpRequest::kNoStatusLine, ""},
      {"no number", "HTTP/1.0 abc\r\n\r\n", HttpRequest::kNoStatusLine, ""},
      {"above 999", "HTTP/1.0 99999 OK\r\n\r\n", HttpRequest::kNoStatusLine, ""},
      {"four digits", "HTTP/1.0 1000 OK\r\n\r\n", HttpRequest::kNoStatusLine, ""},
      {"four nines", "HTTP/1.0 9999 OK\r\n\r\n", HttpRequest::kNoStatusLine, ""},
      {"three digits", "HTTP/1.0 999 OK\r\n\r\n", HttpRequest::kHttpStatus, ""},
      {"endless status line", "HTTP/1.0 200 " + longLine, HttpRequest::kNoStatusLine, ""},
      {"nothing", "", HttpRequest::kNoStatusLine, ""},
      {"continuation first", "HTTP/1.0 200 OK\r\n X: y\r\n\r\nbody", HttpRequest::kBadHeaders, ""},
      {"endless header", "HTTP/1.0 200 OK\r\nX: " + longLine + "\r\n\r\n", HttpRequest::kBadHeaders,
       ""},
      {"no blank line", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n", HttpRequest::kBadHeaders, ""},
      {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nbody",
       HttpRequest::kBadHeaders, ""},
      {"overflowing length", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nbody",
       HttpRequest::kBadHeaders, ""},
      {"short body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nbody",
       HttpRequest::kBodyIncomplete, ""},
      {"no colon", "HTTP/1.0 200 OK\r\nNoColonHere\r\nContent-Length: 2\r\n\r\nok", 0, "ok"},
      {"first length wins",
       "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nContent-Length: 9\r\n\r\nokEXTRA", 0, "ok"},
      {"unreadable length", "HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\nto the end", 0,
       "to the end"},
      {"bare line feeds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", 0, "ok"},
      {"bare carriage returns", "HTTP/1.0 200 OK\rContent-Length: 2\r\rok", 0, "ok"},
      {"continuation", "HTTP/1.0 200 OK\r\nX-Long: a\r\n\tb\r\nContent-Length: 2\r\n\r\nok", 0,
       "ok"},
  };
  // A fixed seed makes the random cuts the same on every run, so a failure can be repeated.
  std::mt19937 random(1945);
  for (const Case& c : cases) {
    // Split 0 sends the answer in one piece; splits 1 and 2 cut it at four random points with
    // pauses in between, so every case is read both whole and in fragments.
    for (int split = 0; split < 3; ++split) {
      HttpScript script;
      script.pieces = {c.answer};
      if (split > 0) {
        script.splitAt(randomCuts(random, c.answer.size(), 4));
        script.pause = std::chrono::milliseconds(2);
      }
      origin.setScript("/answer", script);
      HttpRequest request(1);
      const bool ok = request.execute(origin.url("/answer"), "");
      EXPECT_EQ(ok, c.error == 0) << c.name;
      EXPECT_EQ(request.error, c.error) << c.name;
      if (c.error == 0) {
        EXPECT_EQ(body(request), c.body) << c.name;
      }
    }
  }
}

TEST_F(HttpRequestTest, StatusAnswersEndTheRequest) {
  origin.setScript("/missing", HttpScript::answer(404, "nope"));
  origin.setScript("/broken", HttpScript::answer(500, "oops"));
  HttpRequest missing(1);
  // 404 marks the request cancelled while 500 leaves it uncancelled; both end with kHttpStatus and
  // keep the status.
  EXPECT_FALSE(missing.execute(origin.url("/missing"), ""));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error, HttpRequest::kHttpStatus);
  EXPECT_TRUE(missing.cancelled);
  HttpRequest broken(1);
  EXPECT_FALSE(broken.execute(origin.url("/broken"), ""));
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.error, HttpRequest::kHttpStatus);
  EXPECT_FALSE(broken.cancelled);
}

TEST_F(HttpRequestTest, ASinkThatRefusesGivesError10) {
  origin.setScript("/big", HttpScript::answer(200, std::string(5000, 'x')));
  uint8_t room[100];
  // 100 bytes of room against a 5000-byte body: the stream refuses once it is full, and the
  // request reports that as kSinkRefused.
  MemoryStream small(room, sizeof(room));
  HttpRequest request(1);
  request.consumer = &small;
  EXPECT_FALSE(request.execute(origin.url("/big"), ""));
  EXPECT_EQ(request.error, HttpRequest::kSinkRefused);
}

TEST_F(HttpRequestTest, AnUnwritableOutputFileGivesError9) {
  origin.setScript("/x", HttpScript::answer(200, "x"));
  HttpRequest request(1);
  // The output file cannot be created under /proc, so the request fails with kCannotOpenOutput.
  EXPECT_FALSE(request.execute(origin.url("/x"), "/proc/definitely/not/here"));
  EXPECT_EQ(request.error, HttpRequest::kCannotOpenOutput);
}

TEST_F(HttpRequestTest, OfflineRequestsAreCancelledWithoutAConnection) {
  // Offline, the request ends as if the server had answered 404: it is cancelled, with kHttpStatus
  // and status 404, yet no connection is made.
  HttpManager::getInstance().setOnline(false);
  HttpRequest request(1);
  EXPECT_FALSE(request.execute(origin.url("/x"), ""));
  EXPECT_TRUE(request.cancelled);
  EXPECT_EQ(request.error, HttpRequest::kHttpStatus);
  EXPECT_EQ(request.status, 404);
  EXPECT_EQ(origin.connectionsAccepted(), 0);
}

}  // namespace
