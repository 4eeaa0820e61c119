/*
 * Builds a log line of one incident and prints "(null)" when it has no info text.
 */
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficIncident.h"

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSTrafficIncident::description() const {
  return tsFormat(
      "TSTrafficIncident type:%ld, severity:%d, latitude:%f longitude:%f, description:%s",
      static_cast<long>(type_), severity_, location_.latitude, location_.longitude,
      info_ ? info_->c_str() : "(null)");
}
