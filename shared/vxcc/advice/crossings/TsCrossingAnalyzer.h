#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "shared/vxcc/advice/crossings/TurnAngle.h"

class CRoute;
class RouteItem;

// Decides for the crossing where route item i ends whether it needs advice and of which
// type (an AdviceType; kAdviceNone for none). It reads the items' types, attributes,
// texts and turn angles, and marks the items inside a U-turn made of several turns as
// advice-suppressed. The caller holds the route's read lock; indices outside the route
// raise std::out_of_range. Names and references count only when present.
class TsCrossingAnalyzer {
 public:
  TsCrossingAnalyzer() = default;

  // simplifiedDestination: the route was computed without a destination street of its own
  // (the advisor's flag for the route), so its end is only "dest" or "last".
  int32_t analyze(std::size_t index, const TurnContext& context, bool simplifiedDestination);

  // Whether going on from incoming into outgoing needs no advice: the route runs straight
  // and no allowed road there could be mistaken for it.
  bool isObviousContinuation(const std::shared_ptr<RouteItem>& incoming,
                             const std::shared_ptr<RouteItem>& outgoing, int32_t length) const;
  // A U-turn across a divided road made of two or more turns starting at the crossing
  // after `current`: the index of the item it ends with, the items after `current` up to
  // it marked advice-suppressed; none when the turns make no U-turn within 60 m.
  std::optional<std::size_t> findComposedUTurn(const TurnAngle& r120, std::size_t current);
  // Whether a road where `next` begins lies in the fork interval, measured at its
  // reference point: the allowed roads, and unless allowedOnly the forbidden ones.
  bool hasBifurcationRoad(std::size_t current, bool allowedOnly) const;

  CRoute* route = nullptr;

 private:
  int32_t classifySimplified(std::size_t i);
  int32_t classifyWithDestination(std::size_t i);
  int32_t classifyCrossing(std::size_t i);
  int32_t classifyRoundabout(std::size_t i) const;
  // In their own files: the motorway rules and the ordinary rules.
  int32_t classifyMotorway(std::size_t i);
  bool isSameMotorwayLink(std::size_t i) const;
  int32_t classifyMotorwayFork(std::size_t i) const;
  int32_t classifyOrdinary(std::size_t i);

  TurnAngle measureAt(std::size_t i, int32_t length) const;
  // The angle to the n-th allowed road where item i + 1 begins.
  TurnAngle measureToAllowed(std::size_t i, std::size_t n, int32_t length) const;
  RouteItem& item(std::size_t i) const;
  // The item's length from the distance totals; none when no item follows it.
  std::optional<int32_t> lengthOf(std::size_t i) const;

  TurnContext context_;
};
