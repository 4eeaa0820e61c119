/*
 * Copies advice between the engine's AdviceInfo (with TsAdvice's texts) and the flat
 * VXAdviceInfoExport record, in both directions. AdviceInfo holds its texts as shared pointers
 * that may be null. Export copies only non-null texts and import sets only non-empty ones, so a
 * missing text leaves the target's text as it was. onRight is converted between bool and 0/1.
 * Export also fills the audio and display texts and the non-empty audio tokens; import reads none
 * of these back.
 */
#include "shared/vxcc/advice/VXAdviceInfoExport.h"

#include "shared/vxcc/advice/TsAdvice.h"

namespace {

// An empty source leaves the target untouched: with target "Main St" and source "", the target
// stays "Main St".
void assignWhenPresent(AdviceText& target, const std::string& source) {
  if (!source.empty()) {
    target = std::make_shared<const std::string>(source);
  }
}

// A null source keeps whatever string the target already held.
void copyWhenPresent(std::string& target, const AdviceText& source) {
  if (source != nullptr) {
    target = *source;
  }
}

}  // namespace

void copyAdviceToExport(VXAdviceInfoExport& target, const TsAdvice& advice) {
  const AdviceInfo& source = advice.info;
  target.type = source.type;
  target.timeToDestination = source.timeToDestination;
  target.distanceToDestination = source.distanceToDestination;
  target.distanceToManeuver = source.distanceToManeuver;
  target.timeToManeuver = source.timeToManeuver;
  target.farDistance = source.farDistance;
  target.middleDistance = source.middleDistance;
  target.nearDistance = source.nearDistance;
  target.maneuverIndex = source.maneuverIndex;
  copyWhenPresent(target.streetName, source.streetName);
  copyWhenPresent(target.nextStreetName, source.nextStreetName);
  target.maneuverRoadType = source.maneuverRoadType;
  target.nextRoadType = source.nextRoadType;
  target.maneuverRoadClass = source.maneuverRoadClass;
  target.nextRoadClass = source.nextRoadClass;
  copyWhenPresent(target.nextReference, source.nextReference);
  copyWhenPresent(target.auxText, source.auxText);
  target.announced = source.announced;
  target.isUrban = source.isUrban;
  target.direction = source.direction;
  target.roundaboutExit = source.roundaboutExit;
  target.combineMode = source.combineMode;
  // The flat record carries the side as an int, 1 for right and 0 otherwise.
  target.onRight = source.onRight ? 1 : 0;
  target.maneuverPoint = source.maneuverPoint;
  target.isLast = source.isLast;
  target.sentenceFlag = source.sentenceFlag;
  target.lastStage = source.lastStage;
  target.orientation = source.orientation;
  copyWhenPresent(target.exitNumber, source.exitNumber);
  target.audioText = advice.audioText;
  target.displayText = advice.displayText;
  // The tokens are cleared first so that a reused record holds only this advice's tokens; without
  // audioAdvice they end up empty.
  target.audioTokens.clear();
  if (advice.audioAdvice != nullptr) {
    for (const std::string& token : advice.audioAdvice->tokens) {
      // Empty tokens are skipped, so {"turn", "", "left"} exports as {"turn", "left"}.
      if (!token.empty()) {
        target.audioTokens.push_back(token);
      }
    }
  }
}

// Only AdviceInfo is written; the export's audio text, display text and tokens have no counterpart
// here.
void copyAdviceFromExport(AdviceInfo& target, const VXAdviceInfoExport& source) {
  target.type = source.type;
  target.timeToDestination = source.timeToDestination;
  target.distanceToDestination = source.distanceToDestination;
  target.distanceToManeuver = source.distanceToManeuver;
  target.timeToManeuver = source.timeToManeuver;
  target.farDistance = source.farDistance;
  target.middleDistance = source.middleDistance;
  target.nearDistance = source.nearDistance;
  target.maneuverIndex = source.maneuverIndex;
  target.maneuverRoadClass = source.maneuverRoadClass;
  target.nextRoadClass = source.nextRoadClass;
  assignWhenPresent(target.streetName, source.streetName);
  assignWhenPresent(target.nextStreetName, source.nextStreetName);
  target.maneuverRoadType = source.maneuverRoadType;
  target.nextRoadType = source.nextRoadType;
  assignWhenPresent(target.nextReference, source.nextReference);
  assignWhenPresent(target.auxText, source.auxText);
  target.announced = source.announced;
  target.isUrban = source.isUrban;
  target.direction = source.direction;
  target.roundaboutExit = source.roundaboutExit;
  target.combineMode = source.combineMode;
  // Any nonzero value, not just 1, becomes true.
  target.onRight = source.onRight != 0;
  target.maneuverPoint = source.maneuverPoint;
  target.isLast = source.isLast;
  target.sentenceFlag = source.sentenceFlag;
  target.lastStage = source.lastStage;
  target.orientation = source.orientation;
  assignWhenPresent(target.exitNumber, source.exitNumber);
}
