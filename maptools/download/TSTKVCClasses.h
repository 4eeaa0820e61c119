#pragma once

#include "maptools/catalog/KVCClassRegistry.h"

// The KVC classes of the download tools, the only ones a stored name may make: the item,
// its region details and its download state.
const KVCClassRegistry& tstKVCClasses();
