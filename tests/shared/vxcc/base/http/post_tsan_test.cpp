/*
 * Drives HttpPost against the scripted origin server that the HttpTest fixture holds, and checks
 * what arrives on the wire and what the post reports back. Each test fills a post with addPart or
 * by writing into body directly, then calls send with a URL from origin.url. It then inspects
 * origin.requests(), status and answer. Together they pin the exact multipart head and body, the
 * plain XML form, bodies larger than socket buffers and the 64 KiB answer limit. They also cover
 * the cases that must fail without any connection: a refused part, an offline manager and an https
 * URL.
 */
#include <string>

#include "shared/vxcc/base/http/HttpPost.h"
#include "tests/shared/vxcc/base/http/http_test_support.h"

namespace {

using standin::HttpScript;
using tessara::HTTP::HttpPost;

class HttpPostTest : public HttpTest {};

// The exact text that one addPart call with these arguments must produce, 132 bytes; send adds
// only the closing --b-- directly after the {}, with no line break between them.
const std::string kPartBody =
    "--b\r\n"
    "Content-Disposition: form-data; name=\"n\"; filename=\"f\"\r\n"
    "Content-Type: application/json\r\n"
    "Content-Transfer-Encoding: binary\r\n"
    "\r\n"
    "{}";

TEST_F(HttpPostTest, SendsTheExactMultipartText) {
  origin.setScript("/up", HttpScript::answer(200, "{\"ok\":true}"));
  // The user agent is set only to show that the head of a post leaves it out.
  setUserAgent("not/sent");
  HttpPost post(true, 1, "b");
  post.addPart("application/json", "n", "f", "{}", 2);
  ASSERT_TRUE(post.send(origin.url("/up")));
  // A successful send leaves status at 0, unlike the failed answer in the next test, which keeps
  // 500.
  EXPECT_EQ(post.status, 0);
  const auto requests = origin.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& raw = requests[0];
  // Content-Length 137 is the 132 bytes of the part plus the 5 bytes of --b--; the Host line
  // carries no port.
  EXPECT_EQ(raw.head,
            "POST /up HTTP/1.0\r\nHost: 127.0.0.2\r\nContent-type: multipart/mixed;boundary=b\r\n"
            "Content-Length: 137\r\n\r\n");
  EXPECT_EQ(kPartBody.size(), 132u);
  EXPECT_EQ(raw.body, kPartBody + "--b--");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(post.answer.start()), post.answer.size()),
            "{\"ok\":true}");
}

TEST_F(HttpPostTest, AFailedAnswerLeavesItsStatus) {
  origin.setScript("/up", HttpScript::answer(500, "no"));
  HttpPost post(true, 1, "b");
  post.addPart("application/json", "n", "f", "{}", 2);
  EXPECT_FALSE(post.send(origin.url("/up")));
  EXPECT_EQ(post.status, 500);
}

TEST_F(HttpPostTest, APlainBodyIsSentAsXmlWithoutDelimiter) {
  origin.setScript("/xml", HttpScript::answer(200, ""));
  HttpPost post(false, 0, "unused");
  const std::string xml = "<trip/>";
  // Text written straight into body, with no part added, goes out as text/xml with a length of
  // exactly its 7 bytes.
  post.body.consume(xml.data(), xml.size());
  ASSERT_TRUE(post.send(origin.url("/xml")));
  // Without reading the answer, send() may return before the stand-in has recorded it.
  origin.waitUntilRecorded(1);
  ASSERT_EQ(origin.requests().size(), 1u);
  EXPECT_NE(origin.requests()[0].head.find("\r\nContent-type: text/xml\r\n"), std::string::npos);
  EXPECT_NE(origin.requests()[0].head.find("\r\nContent-Length: 7\r\n"), std::string::npos);
  EXPECT_EQ(origin.requests()[0].body, xml);
}

// The body outgrows the socket buffers, so it is sent in many pieces. The answer is not
// read: the stand-in may still be reading megabytes of the body from its socket long after
// the last byte was handed to the kernel, and the wait for an answer would time that.
TEST_F(HttpPostTest, ALargeBodyArrivesWhole) {
  origin.setScript("/big", HttpScript::answer(200, ""));
  HttpPost post(false, 1, "b");
  // 4 << 20 is 4194304 bytes, far more than a single write can hand to the socket.
  const std::string part(4 << 20, 'm');
  post.addPart("application/octet-stream", "n", "f", part.data(), part.size());
  ASSERT_TRUE(post.send(origin.url("/big")));
  origin.waitUntilRecorded(1);
  const auto requests = origin.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string sent(reinterpret_cast<const char*>(post.body.start()), post.body.size());
  // post.body keeps the parts without the closing delimiter, so the server must have received that
  // buffer followed by --b--.
  EXPECT_TRUE(requests[0].body == sent + "--b--") << requests[0].body.size() << " bytes arrived";
}

TEST_F(HttpPostTest, APeerThatResetsAtAcceptFailsALargePostWithoutEndingTheProcess) {
  origin.setResetAtAccept(true);
  HttpPost post(true, 1, "b");
  const std::string part(1 << 20, 'm');
  post.addPart("application/octet-stream", "n", "f", part.data(), part.size());
  // The test passes only if the process survives writing 1 MiB into a connection that was reset at
  // accept.
  EXPECT_FALSE(post.send(origin.url("/up")));
}

TEST_F(HttpPostTest, APartThatDoesNotFitIsNeverSentTruncated) {
  origin.setScript("/up", HttpScript::answer(200, "{}"));
  HttpPost post(true, 1, "b");
  EXPECT_TRUE(post.addPart("application/json", "n", "f", "{}", 2));
  // More than any body can hold: the append fails before a byte of it is read.
  const char* nothing = "";
  EXPECT_FALSE(post.addPart("application/octet-stream", "big", "f", nothing, SIZE_MAX / 4));
  // This later part fits, yet the earlier refusal still makes send fail before any connection is
  // made.
  EXPECT_TRUE(post.addPart("application/json", "n2", "f", "{}", 2));
  EXPECT_FALSE(post.send(origin.url("/up")));
  EXPECT_EQ(origin.connectionsAccepted(), 0);
}

TEST_F(HttpPostTest, AnAnswerPast64KiBFailsThePost) {
  const std::string limit(64 * 1024, 'a');
  origin.setScript("/fits", HttpScript::answer(200, limit));
  // The limit is exactly 65536 bytes: an answer of that size is kept whole, and one byte more
  // fails the post.
  origin.setScript("/long", HttpScript::answer(200, limit + "b"));
  HttpPost fits(true, 1, "b");
  ASSERT_TRUE(fits.addPart("application/json", "n", "f", "{}", 2));
  EXPECT_TRUE(fits.send(origin.url("/fits")));
  EXPECT_EQ(fits.answer.size(), limit.size());
  HttpPost tooLong(true, 1, "b");
  ASSERT_TRUE(tooLong.addPart("application/json", "n", "f", "{}", 2));
  EXPECT_FALSE(tooLong.send(origin.url("/long")));
  // Whatever was read before the failure stays within the limit.
  EXPECT_LE(tooLong.answer.size(), limit.size());
}

TEST_F(HttpPostTest, AnOfflineManagerRefusesBeforeConnecting) {
  HttpManager::getInstance().setOnline(false);
  HttpPost post(true, 1, "b");
  EXPECT_FALSE(post.send(origin.url("/up")));
  EXPECT_EQ(origin.connectionsAccepted(), 0);
}

TEST_F(HttpPostTest, AnUnparsableUrlFails) {
  HttpPost post(false, 1, "b");
  EXPECT_FALSE(post.send("https://127.0.0.2/up"));
  EXPECT_EQ(origin.connectionsAccepted(), 0);
}

}  // namespace
