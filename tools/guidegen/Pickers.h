#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace guidegen {

// A fictional picker who signs the sample spots. Sign-in details are written for the
// guide service stand-in only.
struct Picker {
  const char* firstName;
  const char* lastName;
  const char* username;  // empty for the picker whose profile address comes from the name
  const char* email;
  const char* password;

  std::string fullName() const { return std::string(firstName) + " " + lastName; }
  // "<username>.html", or the name-made page name when there is no user name.
  std::string profilePage() const;
};

std::span<const Picker> samplePickers();

// Writes "pickers.json": every picker's names, e-mail address and password.
void writePickers(const std::filesystem::path& file);

}  // namespace guidegen
