#pragma once

// A JSON text the test expects to be well formed (comments refused), parsed; a null value,
// and a failed expectation naming the error and the text, when it is not.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <json/json.h>

inline Json::Value parsedJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors))
      << errors << " in " << text;
  return root;
}
