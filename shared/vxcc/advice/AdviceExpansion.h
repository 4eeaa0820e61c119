#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"

// Sentence templates of the advice configuration filled from a maneuver's description.
// A template is the configuration's own text; the values put into it (distances, words,
// street names, references, exit numbers) are written as they are and never read again as
// template text, whatever characters they hold.

// The token string of a template: text outside placeholders is copied without '@'; a
// placeholder ("$name" or "$(name)", ending before '|', at ')' or at the end) gives its
// value; "$hasname" and its kind stop the copying while their text is absent, and the
// placeholder that says that text resumes it. A name that is no placeholder is looked up
// as a key whose value, when it names a side placeholder, selects the key's side variant.
std::string expandTemplate(const AdviceVoice& voice, std::string_view sentence,
                           const AdviceInfo& info);

// The value of placeholder `code` (placeholderCode) for the maneuver; `skipping` is the
// running expansion's flag, which a placeholder may set or clear. While it is set only the
// placeholders that resume give a value.
std::string expandPlaceholder(const AdviceVoice& voice, int32_t code, const AdviceInfo& info,
                              bool& skipping);

// The word of "$unit": the small or large unit of the measurement unit for the distance to
// the maneuver, in its singular or plural form.
std::string unitToken(const AdviceVoice& voice, const AdviceInfo& info);

// A road or exit number as tokens, each followed by '|'.
std::string spellReference(const AdviceVoice& voice, std::string_view reference);
