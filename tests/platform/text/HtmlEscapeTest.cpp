/*
 * Checks that escapeHtml replaces the five markup characters with references and leaves other
 * bytes, including non-ASCII and NUL, unchanged.
 */
#include "platform/text/HtmlEscape.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HtmlEscape, WritesTheFiveMarkupCharactersAsReferences) {
  EXPECT_EQ(escapeHtml("A<b>&"), "A&lt;b&gt;&amp;");
  EXPECT_EQ(escapeHtml("say \"hi\" 'there'"), "say &quot;hi&quot; &#39;there&#39;");
  // An existing reference is escaped again.
  EXPECT_EQ(escapeHtml("Zürich &amp;"), "Zürich &amp;amp;");
  EXPECT_EQ(escapeHtml(""), "");
  EXPECT_EQ(escapeHtml(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace platform
