#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/entitystore/ManagedObject.h"
#include "platform/plist/PlistValue.h"

// The ids of an "activity" text such as "[3,12,3]": "[" and "]" trimmed from both
// ends, split at ",", duplicates dropped, joined with "," in first-seen order.
std::string normalizedActivities(std::string_view activity);

// Sets a spot's attributes from one record of the service's article list. Answers
// why the record cannot be stored (naming the key) when it is not an object or a
// key holds a value of the wrong kind; the spot may then be half set.
std::optional<std::string> applySpotRecord(const platform::PlistValue& record,
                                           platform::ManagedObject& spot);
