/*
 * Checks two kinds of service helpers. encodeFormFields turns an ordered list of field pairs into
 * a form body, and mayCarrySecrets and resolveServiceAddress decide which addresses may be used.
 * Each test lists its cases inline, so the expectations also serve as the rules these helpers must
 * keep.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "app/service/FormEncoder.h"
#include "app/service/ServiceAddress.h"

namespace {

TEST(FormEncoderTest, KeepsTheFieldOrderAndEscapesEverythingButUnreservedBytes) {
  EXPECT_EQ(encodeFormFields({{"platform", "ios"}, {"city_id", "1"}}), "platform=ios&city_id=1");
  // A field with an empty value is left out entirely, so an email of "a b" with an empty password
  // gives only the email pair and no trailing ampersand.
  EXPECT_EQ(encodeFormFields({{"email", "a b"}, {"password", ""}}), "email=a%20b");
  EXPECT_EQ(encodeFormFields({}), "");
  EXPECT_EQ(encodeFormFields({{"password", "p&ss=+ word"}}), "password=p%26ss%3D%2B%20word");
  EXPECT_EQ(encodeFormFields({{"deviceid", "Undetermined device identifier"}}),
            "deviceid=Undetermined%20device%20identifier");
  // Non-ASCII text is escaped byte by byte in UTF-8, so é becomes %C3%A9, while ~ - . _ stay
  // literal because they are unreserved.
  EXPECT_EQ(encodeFormFields({{"name", "Musée/?@~-._"}}), "name=Mus%C3%A9e%2F%3F%40~-._");
}

TEST(FormEncoderTest, WritesNumbersAsDecimalsAndSkipsOtherValues) {
  // Integers and doubles are written in decimal, but a boolean and an array are dropped like an
  // empty value, so c and d vanish from the body.
  EXPECT_EQ(encodeFormFields({{"a", std::int64_t{12}},
                              {"b", 2.5},
                              {"c", true},
                              {"d", platform::PlistArray{}},
                              {"e", "x"}}),
            "a=12&b=2.5&e=x");
}

TEST(ServiceAddressTest, LetsOnlyHttpsOrThisMachineCarryAPassword) {
  struct Case {
    const char* address;
    bool allowed;
  };
  for (const Case& c :
       {Case{"https://guide.example.org/app/", true}, Case{"http://127.0.0.1:4000/app/", true},
        Case{"http://localhost:80/app/", true}, Case{"http://[::1]:8080/app/", true},
        Case{"http://guide.invalid/app/", false}, Case{"http://127.0.0.1.evil.org/app/", false},
        Case{"http://user@127.0.0.1:1/", true}, Case{"http://127.0.0.1@evil.org/", false},
        Case{"ftp://127.0.0.1/", false}, Case{"", false}}) {
    EXPECT_EQ(mayCarrySecrets(c.address), c.allowed) << c.address;
  }
}

TEST(ServiceAddressTest, ResolvesRelativeAddressesAndKeepsAbsoluteOnes) {
  const std::string base = "http://127.0.0.1:4000";
  struct Case {
    const char* address;
    std::optional<std::string> resolved;
  };
  for (const Case& c : {
           // Absolute http or https addresses pass unchanged, and paths with or without a leading
           // slash are joined to the base. Other schemes, a missing host or a tab give no address.
           Case{"http://127.0.0.1:4000/Monaco/iphone/a.jpg",
                "http://127.0.0.1:4000/Monaco/iphone/a.jpg"},
           // Another port that merely starts with the base's digits is another host.
           Case{"http://127.0.0.1:40001/x", "http://127.0.0.1:40001/x"},
           Case{"/Monaco/iphone/a.jpg", "http://127.0.0.1:4000/Monaco/iphone/a.jpg"},
           Case{"Monaco/iphone/a.jpg", "http://127.0.0.1:4000/Monaco/iphone/a.jpg"},
           Case{"https://cdn.example.org/a.jpg", "https://cdn.example.org/a.jpg"},
           Case{"javascript:alert(1)", std::nullopt},
           Case{"http://", std::nullopt},
           Case{"http:///path", std::nullopt},
           Case{"a\tb", std::nullopt},
       }) {
    EXPECT_EQ(resolveServiceAddress(c.address, base), c.resolved) << c.address;
  }
}

}  // namespace
