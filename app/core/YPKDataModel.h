#pragma once

#include <memory>

#include "platform/entitystore/ManagedObjectModel.h"

// The guide store's model "YPKData": the entity "Spot" with its 23 stored
// attributes and the transient `distance`.
std::shared_ptr<const platform::ManagedObjectModel> makeYPKDataModel();

inline constexpr const char* kSpotEntity = "Spot";
