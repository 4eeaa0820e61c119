#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "platform/zip/ZipLimits.h"

// The addresses and keys the application is given at start-up. Every field is empty
// by default, so an unconfigured build contacts no host; the host (or a test) installs
// the real values before the launch.
struct ApplicationSettings {
  // The guide content service's root, ending in "/": the catalog is root +
  // "cities.json", and the service's operations live under root + "app/".
  std::string guideServiceRoot;
  // The upload service that holds the spot images, without a trailing "/". Its scheme,
  // host and port are the guide's media host: spot images come from there only.
  std::string uploadServiceBase;
  // The media service that holds the catalog preview pictures.
  std::string mediaServiceBase;
  std::string mapKitKey;
  std::string trackingId;
  // The hosts the map kit talks to; the launch installs them before the kit starts.
  TSServiceHosts mapKitHosts;
  // What a downloaded guide archive may cost; a real guide (a few pages and their
  // pictures) fits many times over. 65,535 entries is all a zip's classic directory can
  // count.
  platform::ZipLimits archiveLimits{256u << 20, 64u << 20, 256u << 20, 65535};
  // The largest map package catalog taken in; a catalog of thousands of packages is a
  // few MB.
  std::size_t mapsCatalogMaxBytes = 16u << 20;
  // The largest spot image taken in. The guide's photographs are screen-sized JPEGs of
  // a few hundred KB; 8 MiB holds any of them many times over, while an answer that never
  // ends costs at most that much disk and time per image.
  std::uint64_t spotImageMaxBytes = 8u << 20;

  // The guide's web site, a host name without scheme ("guide.example.org"): the articles'
  // addresses that the article page reads as links into the guide, the shared application
  // address "http://<host>/app/" and the sharing configuration's addresses. Empty switches
  // the link stripping and sharing the application off.
  std::string guideWebSiteHost;
  // The web map service for "maps?q=" when no maps application is offered; ends in "/".
  std::string webMapServiceBase;
  // The application's page in the store, opened by "Rate this app".
  std::string storePageAddress;
  // The sharing services' credentials. Settings rather than constants, so that a build
  // can be given its own; never logged or shown.
  std::string microBlogConsumerKey = "Lm7RkTw2PzVnXc8HbQe5Ja";
  std::string microBlogConsumerSecret = "Hw3NtYq8LmRx2KvZp6DcJf0BsGa9TeUo4WiMy7Xk1";
  std::string linkShortenerApiKey = "Wq4Zm9Lc";

  // The guide web site's home address "http://<host>/"; empty without a host.
  std::string guideWebSiteAddress() const;

  // The guide service's operations base: root + "app/"; empty when no root is set.
  std::string guideServiceBase() const;

  // The settings installed for the process. Safe from any thread.
  static ApplicationSettings current();
  static void install(ApplicationSettings settings);
};
