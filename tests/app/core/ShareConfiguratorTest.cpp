/*
 * Checks that YPKShareConfigurator answers each sharing setting with a value of the expected kind
 * and content. It also checks that some keys and one color key give no answer at all, and that the
 * credential answers follow whichever ApplicationSettings were installed last. Settings are
 * installed globally before the configurator is asked. The test installs empty settings at the
 * end, so its host and credentials do not reach later tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/YPKShareConfigurator.h"
#include "app/service/ApplicationSettings.h"
#include "platform/ui/toolkit/Colors.h"

namespace {

using platform::PlistArray;
using platform::PlistValue;

TEST(ShareConfigurator, AnswersEverySettingWithItsKind) {
  ApplicationSettings settings;
  settings.guideWebSiteHost = "guide.example.org";
  // The install must come before any query, because appURL and microBlogCallbackUrl are expected
  // to contain the guide host set just above.
  ApplicationSettings::install(settings);
  const YPKShareConfigurator configurator;
  const std::pair<const char*, PlistValue> answers[] = {
      {"appName", "Yonder Picks iPhone app"},
      {"appURL", "http://guide.example.org/"},
      {"socialNetworkAppId", "903528416072598"},
      {"socialNetworkLocalAppId", ""},
      {"socialNetworkWritePermissions", PlistArray{"publish_actions"}},
      {"socialNetworkReadPermissions", PlistArray{}},
      {"forcePre6SocialNetworkPosting", false},
      {"microBlogConsumerKey", "Lm7RkTw2PzVnXc8HbQe5Ja"},
      {"microBlogSecret", "Hw3NtYq8LmRx2KvZp6DcJf0BsGa9TeUo4WiMy7Xk1"},
      {"microBlogCallbackUrl", "http://guide.example.org/iphoneapp/twitteroauth"},
      {"microBlogUseXAuth", 0},
      {"microBlogUsername", ""},
      {"forcePre5MicroBlogAccess", false},
      {"linkShortenerLogin", "yonderpicks"},
      {"linkShortenerKey", "Wq4Zm9Lc"},
      {"photoServiceConsumerKey", ""},
      {"photoServiceConsumerSecret", ""},
      {"photoServiceCallbackUrl", "app://flickr"},
      {"readLaterConsumerKey", ""},
      {"readLaterUseXAuth", 1},
      {"venueCheckInRedirectAddress", ""},
      {"barStyle", "UIBarStyleDefault"},
      {"modalPresentationStyle", "UIModalPresentationFormSheet"},
      {"modalTransitionStyle", "UIModalTransitionStyleCoverVertical"},
      {"shareMenuAlphabeticalOrder", 1},
      {"showActionSheetMoreButton", false},
      {"favoriteSharersForLinks", PlistArray{"microblog", "socialnetwork", "mail"}},
      {"favoriteSharersForFiles", PlistArray{"microblog", "socialnetwork", "mail"}},
      {"autoOrderFavoriteSharers", true},
      {"maxFavCount", 3},
      {"allowOffline", true},
      {"allowAutoShare", true},
      {"printOutputType", 1},
      {"isMailHTML", 1},
      {"mailJPGQuality", 1.0},
      {"isMailSignatureOn", 0},
      {"popoverSourceRect", "{{0, 0}, {0, 0}}"},
  };
  // Each answer is named in any failure message by its setting, so one loop can cover the whole
  // table.
  for (const auto& [setting, expected] : answers) {
    const auto answer = configurator.value(setting);
    ASSERT_TRUE(answer.has_value()) << setting;
    // Comparing the kind first keeps integer and boolean answers apart: isMailHTML must be the
    // integer 1, while allowOffline must be the boolean true.
    EXPECT_EQ(answer->type(), expected.type()) << setting;
    EXPECT_EQ(*answer, expected) << setting;
  }
  // These keys get no answer, which is different from an empty value; formFontColor gets no answer
  // from colorValue either.
  for (const char* absent : {"formFontColor", "formBackgroundColor", "mailToRecipients", "nothing"}) {
    EXPECT_FALSE(configurator.value(absent).has_value()) << absent;
  }
  EXPECT_EQ(configurator.colorValue("barTintForView"), platform::blackColor());
  EXPECT_FALSE(configurator.colorValue("formFontColor").has_value());

  // The credentials are settings: an override changes the answers.
  settings.microBlogConsumerKey = "key";
  settings.microBlogConsumerSecret = "secret";
  settings.linkShortenerApiKey = "short";
  // The same configurator, built before this install, now answers with the new values, so it holds
  // no copy of the settings from when it was built.
  ApplicationSettings::install(settings);
  EXPECT_EQ(configurator.value("microBlogConsumerKey"), PlistValue("key"));
  EXPECT_EQ(configurator.value("microBlogSecret"), PlistValue("secret"));
  EXPECT_EQ(configurator.value("linkShortenerKey"), PlistValue("short"));
  // Empty settings are installed again so that the overrides do not leak into any later test in
  // the process.
  ApplicationSettings::install({});
}

}  // namespace
