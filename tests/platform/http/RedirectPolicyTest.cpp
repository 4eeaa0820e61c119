#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/http/RedirectPolicy.h"
#include "platform/http/UrlOrigin.h"

namespace platform {
namespace {

TEST(UrlOriginTest, ReadsSchemeHostAndPortAsTheClientDoes) {
  struct Case {
    const char* address;
    std::optional<std::string> origin;
  };
  for (const Case& c : {
           Case{"http://Guide.Example.org/app/", "http://guide.example.org:80"},
           Case{"HTTPS://guide.example.org/", "https://guide.example.org:443"},
           Case{"https://guide.example.org:8443/x?y#z", "https://guide.example.org:8443"},
           Case{"http://127.0.0.1:4000", "http://127.0.0.1:4000"},
           Case{"http://localhost:4000/", "http://localhost:4000"},
           Case{"http://[::1]:8080/", "http://[::1]:8080"},
           // User information is not the host, whatever it looks like.
           Case{"http://user:pw@media.example.org/a.jpg", "http://media.example.org:80"},
           Case{"http://127.0.0.1:4000@evil.example.org/a.jpg", "http://evil.example.org:80"},
           Case{"ftp://127.0.0.1/a.jpg", std::nullopt},
           Case{"file:///etc/passwd", std::nullopt},
           Case{"media.example.org/a.jpg", std::nullopt},
           Case{"/Monaco/iphone/a.jpg", std::nullopt},
           Case{"http://", std::nullopt},
           Case{"", std::nullopt},
       }) {
    const auto origin = urlOrigin(c.address);
    EXPECT_EQ(origin ? std::optional<std::string>(origin->text()) : std::nullopt, c.origin)
        << c.address;
  }
  // libcurl would read only up to the NUL.
  EXPECT_FALSE(urlOrigin(std::string("http://media.example.org\0@evil.example.org/", 43)));
}

TEST(RedirectPolicyTest, NeverDownToHttpAndNeverOffAPinnedOrigin) {
  const auto pinned = urlOrigin("https://media.example.org");
  struct Case {
    const char* from;
    const char* location;
    bool pin;
    bool allowed;
  };
  for (const Case& c : {
           Case{"https://media.example.org/a.jpg", "/b.jpg", true, true},
           Case{"https://media.example.org/x/a.jpg", "b.jpg", true, true},
           Case{"https://media.example.org/a.jpg", "https://MEDIA.example.org:443/b", true, true},
           Case{"https://media.example.org/a.jpg", "http://media.example.org/b.jpg", false, false},
           Case{"https://media.example.org/a.jpg", "http://media.example.org/b.jpg", true, false},
           Case{"https://media.example.org/a.jpg", "https://cdn.example.org/b.jpg", false, true},
           Case{"https://media.example.org/a.jpg", "https://cdn.example.org/b.jpg", true, false},
           // A scheme-relative address keeps https, on another host.
           Case{"https://media.example.org/a.jpg", "//cdn.example.org/b.jpg", false, true},
           Case{"https://media.example.org/a.jpg", "//cdn.example.org/b.jpg", true, false},
           Case{"https://media.example.org/a.jpg", "https://media.example.org:8443/b", true, false},
           Case{"http://media.example.org/a.jpg", "https://media.example.org/b.jpg", false, true},
           Case{"https://media.example.org/a.jpg", "ftp://media.example.org/b.jpg", false, false},
           Case{"https://media.example.org/a.jpg", "file:///etc/passwd", false, false},
           Case{"", "https://media.example.org/b.jpg", false, false},
       }) {
    const auto refusal = redirectRefusal(c.from, c.location, c.pin ? pinned : std::nullopt);
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.from << " -> " << c.location;
  }
  EXPECT_EQ(redirectRefusal("https://media.example.org/a.jpg?key=1", "http://evil.example.org/b?k",
                            std::nullopt),
            "a redirect from https://media.example.org:443 down to http://evil.example.org:80 "
            "was refused");
  EXPECT_EQ(redirectRefusal("https://media.example.org/a.jpg", "https://cdn.example.org/b", pinned),
            "a redirect from https://media.example.org:443 to https://cdn.example.org:443 was "
            "refused");
}

}  // namespace
}  // namespace platform
