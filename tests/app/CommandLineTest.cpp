#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "yonderpicks");
  return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(YonderpicksCommandLine, ReadsTheDemoInEitherOrder) {
  for (const auto& arguments : {std::vector<const char*>{"--demo", "--out", "/tmp/x"},
                                std::vector<const char*>{"--out", "/tmp/x", "--demo"}}) {
    const auto commandLine = parse(arguments);
    EXPECT_EQ(commandLine.action, CommandLine::Action::Demo);
    EXPECT_EQ(commandLine.outputFolder, "/tmp/x");
  }
}

TEST(YonderpicksCommandLine, AsksForUsageWithoutArguments) {
  EXPECT_EQ(parse({}).action, CommandLine::Action::Usage);
  EXPECT_NE(usageText().find("--demo --out DIR"), std::string_view::npos);
}

TEST(YonderpicksCommandLine, RefusesIncompleteOrUnknownArguments) {
  const std::vector<std::vector<const char*>> refused = {{"--demo"},
                                                         {"--out", "/tmp/x"},
                                                         {"--demo", "--out"},
                                                         {"--demo", "--out", ""},
                                                         {"--demo", "--out", "/tmp/x", "--frames"},
                                                         {"demo"}};
  for (const auto& arguments : refused) {
    const auto commandLine = parse(arguments);
    EXPECT_EQ(commandLine.action, CommandLine::Action::Invalid) << arguments.size();
    EXPECT_FALSE(commandLine.problem.empty());
  }
}

}  // namespace
