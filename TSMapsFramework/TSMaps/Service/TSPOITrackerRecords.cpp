/*
 * Converts between the kit's place-tracker objects and the engine's plain records: places and
 * rules both ways, and a signalled place into a detected one. Each conversion copies field by
 * field into a fresh value or a newly made object, so the two sides hold no objects in common and
 * a later change on one side does not reach the other.
 */
#include "TSMapsFramework/TSMaps/Service/TSPOITrackerRecords.h"

VXTrackablePOI vxTrackablePOI(const TSTrackablePOI& poi) {
  VXTrackablePOI record;
  record.poiID = poi.poiID();
  record.type = poi.type();
  record.latitude = poi.coordinate().latitude;
  record.longitude = poi.coordinate().longitude;
  record.heading = poi.heading();
  record.streetName = poi.streetName();
  return record;
}

// The reserve counts null entries too, so the vector may end with spare capacity when some entries
// are skipped.
std::vector<VXTrackablePOI> vxTrackablePOIs(
    const std::vector<std::shared_ptr<TSTrackablePOI>>& pois) {
  std::vector<VXTrackablePOI> records;
  records.reserve(pois.size());
  for (const std::shared_ptr<TSTrackablePOI>& poi : pois) {
    if (poi != nullptr) {
      records.push_back(vxTrackablePOI(*poi));
    }
  }
  return records;
}

// A new object is made on every call, so converting the same record twice gives two distinct
// places with equal values.
std::shared_ptr<TSTrackablePOI> tsTrackablePOI(const VXTrackablePOI& record) {
  auto poi = TSTrackablePOI::trackablePOI();
  poi->setPoiID(record.poiID);
  poi->setType(record.type);
  poi->setHeading(record.heading);
  poi->setCoordinate({record.latitude, record.longitude});
  poi->setStreetName(record.streetName);
  return poi;
}

VXPOIRule vxPOIRule(const TSTrackablePOIRule& rule) {
  VXPOIRule record;
  record.routeDistance = rule.routeDistance();
  record.aerialDistance = rule.aerialDistance();
  record.numberOfTurns = rule.numberOfTurns();
  record.maxGPSAccuracy = rule.maxGPSAccuracy();
  record.minSpeedIgnoreDistanceAfterTurn = rule.minSpeedIgnoreDistanceAfterTurn();
  record.maxDistanceAfterTurn = rule.maxDistanceAfterTurn();
  record.eliminateIfUTurn = rule.eliminateIfUTurn();
  record.playAudioWarning = rule.playAudioWarning();
  return record;
}

// Only the eight values that vxPOIRule copies are set, so converting a rule to a record and back
// keeps exactly those eight.
std::shared_ptr<TSTrackablePOIRule> tsTrackablePOIRule(const VXPOIRule& record) {
  auto rule = TSTrackablePOIRule::trackablePOIRule();
  rule->setRouteDistance(record.routeDistance);
  rule->setAerialDistance(record.aerialDistance);
  rule->setNumberOfTurns(record.numberOfTurns);
  rule->setMaxGPSAccuracy(record.maxGPSAccuracy);
  rule->setMinSpeedIgnoreDistanceAfterTurn(record.minSpeedIgnoreDistanceAfterTurn);
  rule->setMaxDistanceAfterTurn(record.maxDistanceAfterTurn);
  rule->setEliminateIfUTurn(record.eliminateIfUTurn);
  rule->setPlayAudioWarning(record.playAudioWarning);
  return rule;
}

// The type comes from the caller, who knows which tracked type the signalled places belong to.
std::shared_ptr<TSDetectedPOI> tsDetectedPOI(const VXSignaledPOI& record, int type) {
  auto poi = TSDetectedPOI::detectedPOI();
  poi->setPoiID(record.poiID);
  poi->setDistance(record.distance);
  poi->setReferenceDistance(record.referenceDistance);
  poi->setType(type);
  return poi;
}
