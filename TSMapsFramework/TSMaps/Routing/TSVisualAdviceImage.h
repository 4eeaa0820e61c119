#pragma once

#include <filesystem>
#include <memory>

#include "TSMapsFramework/TSMaps/Common/route/TSCrossingDescriptor.h"
#include "TSMapsFramework/TSMaps/Common/route/TSVisualAdviceConfiguration.h"
#include "platform/ui/toolkit/Image.h"
#include "shared/vxcc/advice/pictures/VXAdvisorColor.h"

// The two visual advice pictures the engine draws, in the documents folder, and the
// queues that draw them.
inline constexpr const char* kFirstVisualAdviceFileName = "firstVisualAdvisorImage.png";
inline constexpr const char* kSecondVisualAdviceFileName = "secondVisualAdvisorImage.png";
inline constexpr const char* kFirstVisualAdviceQueueName = "FirstVisualAdviceImageQueue";
inline constexpr const char* kSecondVisualAdviceQueueName = "SecondVisualAdviceImageQueue";

// The configuration's four colours as the engine takes them, each packed to bytes and
// back, so that components outside 0..1 are clamped and NaN counts as 0.
VisualAdviceColors tsVisualAdviceColors(const TSVisualAdviceConfiguration& configuration);

// Draws the junction into the PNG file at `path` in the configuration's colours and loads
// the file back. The work runs synchronously on a serial queue of that name made for this
// call. None without a descriptor and when the engine draws nothing (no renderer, a path
// that cannot hold a file): a file left at the path from before is another junction's
// picture, so it is neither returned nor touched.
std::shared_ptr<const platform::Image> tsRenderVisualAdviceImage(
    const char* queueName, const std::shared_ptr<TSCrossingDescriptor>& descriptor,
    const std::filesystem::path& path, const TSVisualAdviceConfiguration& configuration);
