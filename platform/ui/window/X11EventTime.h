#pragma once

#include <cstdint>
#include <optional>

union SDL_Event;

namespace platform {

// The X server's stamp of the pointer event a system event of SDL carries (button press or
// release, motion); none for other events or other window systems. Kept apart: the X
// headers define names that clash with the toolkit's.
std::optional<std::uint32_t> x11PointerEventStamp(const SDL_Event& event);

}  // namespace platform
