/*
 * Tests the XML property-list writer and reader together. Values are written with writePlistXml,
 * read back with parsePlistXml and compared with the original, while separate tables hold values
 * the writer must refuse and documents the reader must refuse. The roundTrip helper turns a
 * refusal at either step into a test failure that carries the error text. nestedArrays and
 * nestedArrayXml build the same nesting once as a value and once as text, so kMaxPlistDepth is
 * probed from both the writing and the reading side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/plist/PlistLimits.h"
#include "platform/plist/PlistXmlReader.h"
#include "platform/plist/PlistXmlWriter.h"
#include "tests/platform/plist/SampleValues.h"

namespace platform {
namespace {

using testing::sampleSettings;
using testing::utcDate;

// On failure it returns a default PlistValue instead of aborting, so the caller's EXPECT_EQ still
// runs and reports a mismatch. A read error also prints the written XML, which shows what the
// reader rejected.
PlistValue roundTrip(const PlistValue& value) {
  std::string error;
  const auto xml = writePlistXml(value, &error);
  if (!xml) {
    ADD_FAILURE() << "write refused: " << error;
    return {};
  }
  auto back = parsePlistXml(*xml, &error);
  if (!back) {
    ADD_FAILURE() << "read refused: " << error << "\n" << *xml;
    return {};
  }
  return *back;
}

// Wraps the string in one single-element array per level; for levels 2 the result is
// [["innermost"]].
PlistValue nestedArrays(int levels) {
  PlistValue value = "innermost";
  for (int i = 0; i < levels; ++i) {
    value = PlistArray{value};
  }
  return value;
}

// Text form of nestedArrays with a true element at the center; for levels 2 it yields
// <plist><array><array><true/></array></array></plist>, with no XML declaration or DOCTYPE.
std::string nestedArrayXml(int levels) {
  std::string xml = "<plist>";
  for (int i = 0; i < levels; ++i) {
    xml += "<array>";
  }
  xml += "<true/>";
  for (int i = 0; i < levels; ++i) {
    xml += "</array>";
  }
  return xml + "</plist>";
}

// The sample holds every value type, so one exact comparison checks dates, data, extreme numbers
// and escaped text at the same time.
TEST(PlistXml, DictionaryOfDictionariesRoundTripsExactly) {
  const PlistValue settings = sampleSettings();
  EXPECT_EQ(roundTrip(settings), settings);
}

// The carriage-return cases survive only if the writer keeps them from being read back as
// newlines, because the reader turns raw "\r\n" and "\r" into "\n" (see
// ReadsDocumentsOfOtherWriters).
TEST(PlistXml, TextInValuesAndKeysRoundTripsExactly) {
  const std::string texts[] = {
      "<",
      "&",
      ">",
      "a & b < c > d",
      "\"'",
      "]]>",
      "<![CDATA[x]]>",
      "<!-- c -->",
      "&#x41;",
      "&amp;",
      "\u00e9\u4e2d\U0001F600",
      " lead",
      "trail ",
      "\t",
      " ",
      "\n\n",
      "a\rb",
      "a\r\nb",
      "line\r\n",
      "",
  };
  for (const std::string& text : texts) {
    // The empty text is stored under the key "empty"; every other text serves as its own key, so
    // escaping is checked in keys and values at once.
    const PlistValue value = PlistDictionary{{text.empty() ? "empty" : text, text}};
    EXPECT_EQ(roundTrip(value), value) << "text: \"" << text << "\"";
  }
}

// Equality alone cannot tell -0.0 from 0.0, so the sign bit is compared as well. NaN never equals
// itself, so it is checked separately with isnan.
TEST(PlistXml, RealsKeepTheirExactValue) {
  const double reals[] = {0.1,
                          -0.0,
                          1e-300,
                          123456789.125,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::lowest()};
  for (const double real : reals) {
    const PlistValue back = roundTrip(real);
    // ASSERT ends this iteration before the dereference if the value came back with another type.
    ASSERT_NE(back.get<double>(), nullptr) << real;
    EXPECT_EQ(*back.get<double>(), real);
    EXPECT_EQ(std::signbit(*back.get<double>()), std::signbit(real)) << real;
  }
  const PlistValue notANumber = roundTrip(std::numeric_limits<double>::quiet_NaN());
  ASSERT_NE(notANumber.get<double>(), nullptr);
  EXPECT_TRUE(std::isnan(*notANumber.get<double>()));
}

// Pins the exact output: tab indentation, keys in sorted order whatever order they were given in
// ("on", "tab", "none" come out as none, on, tab), an empty array as a self-closing element, and a
// newline after every line including </plist>.
TEST(PlistXml, WritesTheStandardLayout) {
  const auto xml = writePlistXml(PlistDictionary{{"on", true}, {"tab", 2}, {"none", PlistArray{}}});
  ASSERT_TRUE(xml);
  EXPECT_EQ(*xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist>\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>none</key>\n"
            "\t<array/>\n"
            "\t<key>on</key>\n"
            "\t<true/>\n"
            "\t<key>tab</key>\n"
            "\t<integer>2</integer>\n"
            "</dict>\n"
            "</plist>\n");
}

// A null inside a dictionary is dropped together with its key instead of failing the write, and a
// dictionary whose only entry is null comes back empty. A null root or a null array element is
// refused instead (next test).
TEST(PlistXml, NullDictionaryEntriesAreLeftOut) {
  const PlistValue withNull = PlistDictionary{{"kept", 1}, {"gone", nullptr}};
  EXPECT_EQ(roundTrip(withNull), PlistValue(PlistDictionary{{"kept", 1}}));
  EXPECT_EQ(roundTrip(PlistDictionary{{"gone", nullptr}}), PlistValue(PlistDictionary{}));
}

// Each case must fail in three agreeing ways: writePlistXml returns nothing, it sets a non-empty
// error, and isPlistWritable returns false, so the check and the writer cannot drift apart.
// Whitespace-only text is refused when it contains a carriage return.
TEST(PlistXml, ValuesWithoutAnXmlFormAreRefused) {
  const struct {
    const char* what;
    PlistValue value;
  } cases[] = {
      {"null root", PlistValue()},
      {"null in an array", PlistArray{1, nullptr}},
      {"control character", "bell\x07"},
      {"NUL byte", std::string("a\0b", 3)},
      {"invalid UTF-8", "\xC3\x28"},
      {"UTF-8 surrogate", "\xED\xA0\x80"},
      {"overlong UTF-8", "\xC0\xAF"},
      {"control character in a key", PlistDictionary{{"esc\x1b", 1}}},
      {"white space with a carriage return", " \r "},
      {"year 0", utcDate(0, 12, 31)},
      {"year 10000", utcDate(10000, 1, 1)},
      {"nested past the limit", nestedArrays(kMaxPlistDepth + 1)},
  };
  for (const auto& [what, value] : cases) {
    std::string error;
    EXPECT_FALSE(writePlistXml(value, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
    EXPECT_FALSE(isPlistWritable(value)) << what;
  }
}

// The limit holds in both directions. A value exactly kMaxPlistDepth arrays deep round-trips, and
// for parsing kMaxPlistDepth nested arrays are accepted while one more is refused.
TEST(PlistXml, NestingUpToTheLimitIsReadAndWritten) {
  const PlistValue deepest = nestedArrays(kMaxPlistDepth);
  EXPECT_EQ(roundTrip(deepest), deepest);
  EXPECT_TRUE(parsePlistXml(nestedArrayXml(kMaxPlistDepth)));
  EXPECT_FALSE(parsePlistXml(nestedArrayXml(kMaxPlistDepth + 1)));
}

// Every prefix, from the empty string up to one byte short of the end of </plist>, must be
// refused, so no cut point parses as a partial value. The final newline is excluded because the
// document is complete without it.
TEST(PlistXml, EveryTruncationOfADocumentIsRefused) {
  const auto xml = writePlistXml(sampleSettings());
  ASSERT_TRUE(xml);
  // rfind finds the last "</plist>", and end is the index just past it.
  const std::size_t end = xml->rfind("</plist>") + std::string("</plist>").size();
  for (std::size_t length = 0; length < end; ++length) {
    EXPECT_FALSE(parsePlistXml(xml->substr(0, length))) << "prefix of " << length << " bytes";
  }
}

// Each input must be refused with a non-empty error. The two cases with explicit lengths keep
// embedded NUL bytes that a plain literal would stop at. Among the rules shown: a key needs a
// value, text and elements are refused where only the other belongs, a date with an offset is
// refused, base64 must be padded, and 100000 nested arrays are refused.
TEST(PlistXml, MalformedDocumentsAreRefused) {
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"empty", ""},
      {"not XML", "just some words"},
      {"JSON", "{\"installedCities\": {}}"},
      {"binary", std::string("bplist00\0\x01\x02\xff", 12)},
      {"NUL after the document", std::string("<plist><true/></plist>\0<junk", 28)},
      {"unclosed elements", "<plist><dict><key>a</key><string>b</string>"},
      {"crossed elements", "<plist><array><dict></array></dict></plist>"},
      {"wrong root", "<dict><key>a</key><true/></dict>"},
      {"two roots", "<plist><true/></plist><plist><true/></plist>"},
      {"empty plist", "<plist></plist>"},
      {"two values", "<plist><true/><false/></plist>"},
      {"text in plist", "<plist>words<true/></plist>"},
      {"unknown element", "<plist><dict><key>a</key><float>1</float></dict></plist>"},
      {"value where a key belongs", "<plist><dict><string>a</string></dict></plist>"},
      {"key without value", "<plist><dict><key>a</key></dict></plist>"},
      {"text in a dictionary", "<plist><dict>loose<key>a</key><true/></dict></plist>"},
      {"text in an array", "<plist><array>loose</array></plist>"},
      {"element in a string", "<plist><string>a<b/>c</string></plist>"},
      {"content in true", "<plist><true>yes</true></plist>"},
      {"bad date", "<plist><date>2026-02-30T00:00:00Z</date></plist>"},
      {"local date", "<plist><date>2026-01-01T00:00:00+01:00</date></plist>"},
      {"bad base64", "<plist><data>AB=C</data></plist>"},
      {"base64 without padding", "<plist><data>QQ</data></plist>"},
      {"integer with letters", "<plist><integer>12a</integer></plist>"},
      {"empty integer", "<plist><integer></integer></plist>"},
      {"fractional integer", "<plist><integer>1.5</integer></plist>"},
      {"integer out of range", "<plist><integer>9223372036854775808</integer></plist>"},
      {"two signs", "<plist><integer>+-1</integer></plist>"},
      {"bad real", "<plist><real>1.2.3</real></plist>"},
      {"invalid UTF-8", "<plist><string>\xC3\x28</string></plist>"},
      {"control character reference", "<plist><string>&#x1;</string></plist>"},
      {"deep nesting", nestedArrayXml(100000)},
  };
  for (const auto& [what, xml] : cases) {
    std::string error;
    EXPECT_FALSE(parsePlistXml(xml, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

// Input in the style of other writers: CRLF line ends, a DOCTYPE with public and system
// identifiers, comments, indentation, CDATA, spaces and signs around numbers, an exponent,
// "+infinity", and base64 split over lines. Strings keep whitespace-only content, a comment inside
// a string is dropped between its pieces, and when a key repeats the later value wins.
TEST(PlistXml, ReadsDocumentsOfOtherWriters) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" "
      "\"http://example.org/PropertyList-1.0.dtd\">\r\n"
      "<plist version=\"1.0\">\r\n"
      "<!-- a comment -->\r\n"
      "<dict>\r\n"
      "  <key>spaces</key>\r\n"
      "  <string>   </string>\r\n"
      "  <key>lines</key>\r\n"
      "  <string>a\r\nb\rc</string>\r\n"
      "  <key>pieces</key>\r\n"
      "  <string>one <![CDATA[<two>]]><!-- skipped --> three</string>\r\n"
      "  <key>signed</key>\r\n"
      "  <integer> +5 </integer>\r\n"
      "  <key>exponent</key>\r\n"
      "  <real>-1.5E+2</real>\r\n"
      "  <key>infinite</key>\r\n"
      "  <real>+infinity</real>\r\n"
      "  <key>wrapped</key>\r\n"
      "  <data>\r\n\tAAEC\r\n\t/w==\r\n\t</data>\r\n"
      "  <key>repeated</key>\r\n"
      "  <false/>\r\n"
      "  <key>repeated</key>\r\n"
      "  <true />\r\n"
      "</dict>\r\n"
      "</plist>\r\n";
  std::string error;
  const auto value = parsePlistXml(xml, &error);
  ASSERT_TRUE(value) << error;
  const PlistValue expected = PlistDictionary{
      {"spaces", "   "},
      {"lines", "a\nb\nc"},
      {"pieces", "one <two> three"},
      {"signed", 5},
      {"exponent", -150.0},
      {"infinite", std::numeric_limits<double>::infinity()},
      {"wrapped", PlistData{0, 1, 2, 0xFF}},
      {"repeated", true},
  };
  EXPECT_EQ(*value, expected);
}

}  // namespace
}  // namespace platform
