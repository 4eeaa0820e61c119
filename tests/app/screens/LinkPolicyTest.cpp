#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/screens/LinkPolicy.h"
#include "app/screens/ProfilePage.h"
#include "platform/ui/web/WebURL.h"
#include "tests/platform/files/ScratchFolder.h"

namespace {

struct Case {
  std::string url;
  LinkAction article;
  std::string articleMessage;
  LinkAction information;
  std::string informationMessage;
};

class LinkPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bundle);
    std::filesystem::create_directories(library);
    // One real file in each folder means a refused file address is refused for where it is, not
    // because it is missing.
    std::ofstream(bundle / "style.css") << "p {}";
    std::ofstream(library / "defaults.plist") << "secret";
  }
  ScratchFolder scratch;
  std::filesystem::path bundle = scratch / "app/Resources";
  std::filesystem::path library = scratch / "container/Library/Preferences";
};

TEST_F(LinkPolicyTest, EachPageFollowsItsTable) {
  const std::string base = platform::fileURLOfPath(bundle) + "/";
  const std::string safari = "Open this link in Safari?";
  const std::string mail = "Open this link in Mail?";
  // Scheme matching ignores case (PROFILE, HTTPS). The one row where the two pages differ is tel:,
  // which the article page confirms and the information page refuses. File addresses load only
  // inside the bundle: the preferences file is refused both by absolute address and by a relative
  // path that climbs out of the base with "..". Unknown schemes, the empty string, text without a
  // scheme, and a file address with a NUL byte inside are all refused. A 64 KiB host still gets
  // the ordinary confirmation.
  const Case cases[] = {
      {"back://", LinkAction::Reload, "", LinkAction::Reload, ""},
      {"profile://annasmith.html", LinkAction::Profile, "", LinkAction::Profile, ""},
      {"PROFILE://annasmith.html", LinkAction::Profile, "", LinkAction::Profile, ""},
      {"http://www.example.org/", LinkAction::Confirm, safari, LinkAction::Confirm, safari},
      {"HTTPS://www.example.org/", LinkAction::Confirm, safari, LinkAction::Confirm, safari},
      {"mailto:info@example.org", LinkAction::Confirm, mail, LinkAction::Confirm, mail},
      {"tel:+37797979595", LinkAction::Confirm, "Call this number?", LinkAction::Refuse, ""},
      {"javascript:alert(1)", LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {"data:text/html,<b>x</b>", LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {"file:///etc/passwd", LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {platform::fileURLOfPath(library / "defaults.plist"), LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {base + "../../container/Library/Preferences/defaults.plist", LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {platform::fileURLOfPath(bundle / "style.css"), LinkAction::Load, "", LinkAction::Load, ""},
      {base, LinkAction::Load, "", LinkAction::Load, ""},
      {"about:blank", LinkAction::Load, "", LinkAction::Load, ""},
      {"foo:bar", LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {"", LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {"no scheme", LinkAction::Refuse, "", LinkAction::Refuse, ""},
      {"http://" + std::string(64 * 1024, 'a'), LinkAction::Confirm, safari, LinkAction::Confirm, safari},
      {std::string("file:///a\0b", 11), LinkAction::Refuse, "", LinkAction::Refuse, ""},
  };
  const LinkPolicy article(LinkPolicy::Page::Article, base);
  const LinkPolicy information(LinkPolicy::Page::Information, base);
  for (const auto& test : cases) {
    // Failures are labelled with at most 80 characters, so the long row does not flood the output.
    SCOPED_TRACE(test.url.substr(0, 80));
    const auto a = article.decide(test.url);
    EXPECT_EQ(a.action, test.article);
    // load is true exactly when the action is neither Confirm nor Refuse, and only Confirm carries
    // the alert title.
    EXPECT_EQ(a.load, test.article != LinkAction::Confirm && test.article != LinkAction::Refuse);
    EXPECT_EQ(a.alertMessage, test.articleMessage);
    EXPECT_EQ(a.alertTitle, test.article == LinkAction::Confirm ? "External link" : "");
    const auto i = information.decide(test.url);
    EXPECT_EQ(i.action, test.information);
    EXPECT_EQ(i.alertMessage, test.informationMessage);
  }
}

TEST(ProfileNames, OnlyPlainNamesAreTaken) {
  EXPECT_EQ(ProfilePage::fileName("profile://annasmith.html"), "annasmith.html");
  EXPECT_EQ(ProfilePage::fileName("profile://anna%20smith.html"), "anna smith.html");
  EXPECT_EQ(ProfilePage::fileName("profile://profile://x.html"), "x.html");
  // Refused: an empty name, dot names, any slash or backslash even when percent-encoded, an
  // encoded NUL, an absolute path, and climbs out of the folder.
  for (const char* refused : {"profile://", "profile://.", "profile://..", "profile://a/b.html",
                              "profile://..%2Fx.html", "profile:///etc/passwd", "profile://a%00b.html",
                              "profile://a%5Cb.html", "profile://../../Library/Preferences/x.plist"}) {
    EXPECT_FALSE(ProfilePage::fileName(refused).has_value()) << refused;
  }
  // A 256-character name is too long to be taken.
  EXPECT_FALSE(ProfilePage::fileName("profile://" + std::string(256, 'a')).has_value());
}

TEST(ProfileFiles, OnlyRegularFilesInsideTheFolderAreRead) {
  ScratchFolder scratch;
  const auto html = scratch / "html";
  std::filesystem::create_directories(html);
  std::ofstream(html / "anna.html") << "<p>Anna \xFF</p>";
  std::ofstream(scratch / "outside.html") << "outside bytes";
  // The symlink points outside the folder and folder.html is a directory; both must be refused, as
  // must a file one byte over kMaximumBytes.
  std::filesystem::create_symlink(scratch / "outside.html", html / "evil.html");
  std::filesystem::create_directories(html / "folder.html");
  {
    std::ofstream big(html / "big.html");
    big << std::string(ProfilePage::kMaximumBytes + 1, 'x');
  }
  std::string shown;
  // The invalid byte 0xFF comes back as the UTF-8 replacement character, EF BF BD.
  EXPECT_EQ(ProfilePage::read("profile://anna.html", html, shown), "<p>Anna \xEF\xBF\xBD</p>");
  for (const char* missing : {"profile://evil.html", "profile://folder.html", "profile://big.html",
                              "profile://none.html", "profile://..%2Foutside.html"}) {
    EXPECT_FALSE(ProfilePage::read(missing, html, shown).has_value()) << missing;
  }
  // After the loop, shown holds the last of the refused addresses.
  EXPECT_EQ(shown, "profile://..%2Foutside.html");
  // An empty folder path reads nothing.
  EXPECT_FALSE(ProfilePage::read("profile://anna.html", "", shown).has_value());
}

}  // namespace
