#pragma once

#include <map>
#include <string>

// The headers every request of the kit's search services carries.
class TSHTTPHeadersFactory {
 public:
  // A new set of "TS-OsName" (the system name without blanks), "TS-OsVer", "TS-AppName"
  // (the bundle identifier), "TS-AppVer" and "TS-Uid" (the vendor identifier); a header
  // without a value is left out.
  static std::map<std::string, std::string> commonHeaders();
};
