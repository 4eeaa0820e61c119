#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/base/streams/MemoryStream.h"

// Which download asks: each words its log lines about the answer its own way.
enum class TrafficAnswerKind { kFlow, kIncidents, kCustom };

// True while the engine's HTTP client is online; logs "No HTTP connection\n" when it is not.
bool trafficConnectionAvailable();

// One synchronous GET on the calling thread for a traffic answer: two attempts, gzip or
// deflate accepted, the body kept in memory (bounded as every body kept in memory). Done with
// the body in `body`; failed (logged) without an answer or with an empty one; not done when
// traffic stopped meanwhile. Every body received counts into trafficBytesReceived().
int32_t fetchTrafficAnswer(const std::string& url, TrafficAnswerKind kind,
                           std::unique_ptr<MemoryStream>& body);

// Bytes of every traffic answer received by this process.
int64_t trafficBytesReceived();
