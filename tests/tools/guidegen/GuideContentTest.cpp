// The generator's building blocks on hand-made input: escaping of map texts and names
// that become files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/guidegen/GuideNames.h"
#include "tools/guidegen/HtmlPages.h"
#include "tools/guidegen/Pickers.h"
#include "tools/guidegen/SpotText.h"

TEST(GuideContent, MapTextsAreEscapedAndNeverReachAPath) {
  // Mixes markup, both quote kinds, an ampersand and a parent-directory path, testing HTML
  // escaping and file-name making at once.
  const std::string hostile = "<script>\"Bar\" & 'Grill'</script>/../x";
  guidegen::SpotFacts facts;
  facts.name = hostile;
  facts.kind = "fast_food";
  facts.area = "Quartier & Co";
  facts.opening = "Mo<Su";
  facts.website = "javascript:alert(1)";
  facts.address = "Rue \"A\"";
  const std::string article = guidegen::spotArticle(facts);
  EXPECT_EQ(article.find("<script>"), std::string::npos) << article;
  EXPECT_NE(article.find("&lt;script&gt;&quot;Bar&quot; &amp; &#39;Grill&#39;"), std::string::npos)
      << article;
  EXPECT_NE(article.find("Mo&lt;Su"), std::string::npos);
  // A value that is not a web address yields no link at all.
  EXPECT_EQ(article.find("href"), std::string::npos) << "only web addresses become links";
  const std::string credit = "Data \xC2\xA9 OpenStreetMap contributors (ODbL).";
  ASSERT_GE(article.size(), credit.size());
  // The article must end with the credit line.
  EXPECT_EQ(article.substr(article.size() - credit.size()), credit);
  facts.website = "https://a.example/?q=\"x\"";
  EXPECT_NE(guidegen::spotArticle(facts).find("<a href=\"https://a.example/?q=&quot;x&quot;\">"),
            std::string::npos);

  // slug lowercases, joins runs of other characters into single hyphens and trims them; ../..
  // leaves nothing, which gives the fallback spot. Accents fold to plain letters, as in musee.
  EXPECT_EQ(guidegen::slug(hostile), "script-bar-grill-script-x");
  EXPECT_EQ(guidegen::slug("../.."), "spot");
  EXPECT_EQ(guidegen::slug("Musée Océanographique"), "musee-oceanographique");
  // The expected name keeps only the ASCII letters, lowercased, with .html appended: the space and
  // the two-byte character are dropped.
  EXPECT_EQ(guidegen::profilePageName("Anna Mar\xC3\xAD"
                                      "a"),
            "annamara.html");
  EXPECT_EQ(guidegen::capitalisedKey("laturbie"), "Laturbie");
  EXPECT_EQ(guidegen::cityKey("La Turbie"), "laturbie");
}

TEST(GuideContent, ProfilePagesCoverEveryPickerAndEscapeSpotNames) {
  // One empty spot list per sample picker; only the first gets a spot.
  std::vector<std::vector<guidegen::ProfileEntry>> spots(guidegen::samplePickers().size());
  spots[0].push_back({"Caf\xC3\xA9 <Lune> & \"Sol\"", "cafe", "Monaco-Ville"});
  const auto pages = guidegen::htmlPages("monaco", "Monaco", spots);
  // One page per picker plus the stylesheet.
  ASSERT_EQ(pages.size(), guidegen::samplePickers().size() + 1);
  EXPECT_TRUE(pages.count("monacohtml/style.css"));
  for (const auto& picker : guidegen::samplePickers()) {
    ASSERT_TRUE(pages.count("monacohtml/" + picker.profilePage())) << picker.profilePage();
  }
  EXPECT_TRUE(pages.count("monacohtml/insrivire.html")) << "name-made page of the third picker";
  const std::string& first = pages.at("monacohtml/" + guidegen::samplePickers()[0].profilePage());
  EXPECT_NE(first.find("Caf\xC3\xA9 &lt;Lune&gt; &amp; &quot;Sol&quot;"), std::string::npos);
  // The stylesheet is linked by a path relative to the page.
  EXPECT_NE(first.find("href=\"style.css\""), std::string::npos);
}

