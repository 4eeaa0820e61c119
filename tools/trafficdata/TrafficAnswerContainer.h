#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A traffic tile answer as the service sends it: the payload header (two unread bytes,
// the header value, the data's time stamp) before `body`, all packed in the engine's
// LZMA container. Answers nothing when the encoder fails.
std::optional<std::vector<uint8_t>> packTrafficAnswer(int32_t headerValue, int32_t timestamp,
                                             const std::vector<uint8_t>& body);
