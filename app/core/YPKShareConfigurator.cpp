/*
 * Answers the sharing framework's setting lookups by name. Credentials and addresses are read from
 * ApplicationSettings at each call, names in kEmptyTexts answer an empty string, and every other
 * setting comes from fixed answers. Names it does not know answer nullopt. Colours answer only the
 * bar tint.
 */
#include "app/core/YPKShareConfigurator.h"

#include "app/service/ApplicationSettings.h"
#include "platform/ui/toolkit/Colors.h"

namespace {

// The texts every other service answers: none of them is offered.
constexpr std::string_view kEmptyTexts[] = {
    "secondSocialNetworkConsumerKey", "secondSocialNetworkSecret", "readItLaterKey",
    "bookmarkingConsumerKey", "bookmarkingSecret", "noteTakingConsumerKey",
    "noteTakingSecret", "noteTakingHost", "professionalNetworkConsumerKey",
    "professionalNetworkSecret", "professionalNetworkCallbackAddress",
    "venueCheckInClientId", "venueCheckInRedirectAddress", "photoServiceConsumerKey",
    "photoServiceConsumerSecret", "readLaterConsumerKey", "readLaterConsumerSecret",
    "socialNetworkLocalAppId", "microBlogUsername",
};

// The same three sharers answer all four favourite-sharer settings.
platform::PlistArray favouriteSharers() {
  return platform::PlistArray{"microblog", "socialnetwork", "mail"};
}

}  // namespace

// The kEmptyTexts list is searched before the named comparisons, so a name in both would answer
// the empty string. Settings are read again on every lookup.
std::optional<platform::PlistValue> YPKShareConfigurator::value(std::string_view setting) const {
  const ApplicationSettings settings = ApplicationSettings::current();
  for (const auto empty : kEmptyTexts) {
    if (setting == empty) {
      return platform::PlistValue(std::string());
    }
  }
  // Identity and services.
  if (setting == "appName") return platform::PlistValue(applicationName());
  if (setting == "appURL") return platform::PlistValue(settings.guideWebSiteAddress());
  if (setting == "socialNetworkAppId") return platform::PlistValue(socialNetworkApplicationId());
  if (setting == "socialNetworkWritePermissions") return platform::PlistArray{"publish_actions"};
  if (setting == "socialNetworkReadPermissions") return platform::PlistArray{};
  if (setting == "forcePre6SocialNetworkPosting") return false;
  if (setting == "microBlogConsumerKey") return platform::PlistValue(settings.microBlogConsumerKey);
  if (setting == "microBlogSecret") return platform::PlistValue(settings.microBlogConsumerSecret);
  if (setting == "microBlogCallbackUrl") {
    const std::string site = settings.guideWebSiteAddress();
    // The path is appended with no separator: a site "S/" gives "S/iphoneapp/twitteroauth". A
    // missing site gives an empty callback rather than the bare path.
    return platform::PlistValue(site.empty() ? std::string() : site + "iphoneapp/twitteroauth");
  }
  if (setting == "microBlogUseXAuth") return 0;
  if (setting == "forcePre5MicroBlogAccess") return false;
  if (setting == "linkShortenerLogin") return platform::PlistValue("yonderpicks");
  if (setting == "linkShortenerKey") return platform::PlistValue(settings.linkShortenerApiKey);
  if (setting == "photoServiceCallbackUrl") return platform::PlistValue("app://flickr");
  if (setting == "readLaterUseXAuth") return 1;
  // Presentation and behaviour.
  if (setting == "barStyle") return platform::PlistValue("UIBarStyleDefault");
  if (setting == "modalPresentationStyle") return platform::PlistValue("UIModalPresentationFormSheet");
  if (setting == "modalTransitionStyle") return platform::PlistValue("UIModalTransitionStyleCoverVertical");
  if (setting == "shareMenuAlphabeticalOrder") return 1;
  if (setting == "sharersPlistName") return platform::PlistValue("Sharers.plist");
  if (setting == "showActionSheetMoreButton") return false;
  if (setting == "favoriteSharersForLinks" || setting == "favoriteSharersForImages" ||
      setting == "favoriteSharersForText" || setting == "favoriteSharersForFiles") {
    return favouriteSharers();
  }
  if (setting == "autoOrderFavoriteSharers") return true;
  if (setting == "maxFavCount") return 3;
  if (setting == "allowOffline") return true;
  if (setting == "allowAutoShare") return true;
  if (setting == "printOutputType") return 1;
  if (setting == "isMailHTML") return 1;
  if (setting == "mailJPGQuality") return 1.0;
  if (setting == "isMailSignatureOn") return 0;
  if (setting == "popoverSourceRect") return platform::PlistValue("{{0, 0}, {0, 0}}");
  return std::nullopt;
}

// Only "barTintForView" has a colour, black; every other name answers nullopt.
std::optional<platform::Color> YPKShareConfigurator::colorValue(std::string_view setting) const {
  if (setting == "barTintForView") {
    return platform::blackColor();
  }
  return std::nullopt;
}
