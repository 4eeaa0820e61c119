#include "shared/vxcc/fcd/FcdStyledJson.h"

#include <json/writer.h>

std::string fcdStyledJson(const Json::Value& value) {
  // The styled writer is deprecated in favour of the stream writers, whose output differs
  // (no closing line break); the service expects this one's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  return writer.write(value);
#pragma GCC diagnostic pop
}
