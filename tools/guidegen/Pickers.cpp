#include "tools/guidegen/Pickers.h"

#include <json/json.h>

#include "tools/guidegen/GuideNames.h"
#include "tools/guidegen/OutputFiles.h"

namespace guidegen {
namespace {

// The third picker has no user name, so the store makes its profile address from the
// full name. The last password holds every character a form encoder must escape.
constexpr Picker kPickers[] = {
    {"Lena", "Marchetti", "lenam", "lena.marchetti@example.org", "harbour-lights-7"},
    {"Tom\xC3\xA1s", "Ferreira", "tomasf", "tomas.ferreira@example.org", "Rock&Casino 42"},
    {"In\xC3\xA8s", "Rivi\xC3\xA8re", "", "ines.riviere@example.org", "jardin-exotique"},
    {"Karl", "Oben", "karlo", "karl.oben@example.org", "p&ss=+ word"}};

}  // namespace

std::string Picker::profilePage() const {
  return username[0] != '\0' ? std::string(username) + ".html" : profilePageName(fullName());
}

std::span<const Picker> samplePickers() {
  return kPickers;
}

void writePickers(const std::filesystem::path& file) {
  Json::Value list(Json::arrayValue);
  for (const auto& picker : kPickers) {
    Json::Value entry(Json::objectValue);
    entry["email"] = picker.email;
    entry["password"] = picker.password;
    entry["firstname"] = picker.firstName;
    entry["lastname"] = picker.lastName;
    entry["username"] = picker.username;
    entry["profile"] = picker.profilePage();
    list.append(entry);
  }
  writeFile(file, jsonText(list));
}

}  // namespace guidegen
