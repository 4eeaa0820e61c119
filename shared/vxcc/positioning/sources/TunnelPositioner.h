#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/projection/Vec2.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/sources/Positioner.h"

// Registry slot of the tunnel-state report: 1 when a tunnel is entered, 0 when it is left.
// Only the engine sets it; no function of the flat interface does.
inline constexpr std::size_t kTunnelStateSlot = 23;
using VXTunnelStateCallback = void (*)(int state);

// Dead reckoning through tunnels. While the car approaches a tunnel the matching offers the
// nearest tunnel segments (one for free drive, one for the followed route); once the matcher
// decides the tunnel was entered, each matcher step moves the position a fixed distance
// along the chosen segment's polyline until the polyline ends or good fixes return.
// Everything runs on the matcher thread; `latest` is taken under `positionLock` like any
// source's, and the debug drawing copies `trail` under `trailMutex` and the candidates under
// `candidateMutex` from the GL thread.
struct TunnelPositioner : Positioner {
  // Keeps the candidate as the best of its kind (route or free drive) when it lies nearer
  // than the stored one; only while tunnel handling is on.
  void offerCandidate(const SegmentForMatching& candidate, bool routeMode);
  // Drops each stored candidate that the good fix has passed (both ends of its nearest
  // piece behind the course) or that lies too far (1000 world units in free drive, 1500 on
  // the route).
  void setLastGoodPosition(const GpsPosition& fix);
  // Starts dead reckoning on the stored candidate of the given kind at `speedPerStep`
  // metres per matcher step (never less than 5). False without such a candidate, or while
  // dead reckoning already runs.
  bool enterTunnel(double speedPerStep, bool routeMode);
  // One matcher step of dead reckoning: the position advances along the tunnel's polyline
  // and is appended to the trail. Stops at the polyline's last point.
  void step();
  // Back to waiting for a tunnel; reports the tunnel left when one was driven. Always true.
  bool exitTunnel();
  // The stored route candidate (route mode) or free-drive candidate, copied into `out`; from
  // any thread.
  void getTunnelSegment(SegmentForMatching& out, bool routeMode);
  // Forgets both candidates and the geometry of the piece being driven.
  void reset();
  // The dead-reckoned positions, oldest first; from any thread.
  std::vector<GpsPosition> copyTrail();

  // Longitude (x) and latitude (y) in degrees of the piece being driven, in travel order.
  vec2<double> subsegmentStart{0.0, 0.0};
  vec2<double> subsegmentEnd{0.0, 0.0};
  // Whole degrees.
  double subsegmentBearing = 0.0;
  // Metres.
  double subsegmentLength = 0.0;
  // Metres per matcher step.
  double stepDistance = 0.0;
  // The tunnel being driven; `pointIndex` is the first point of the piece being driven.
  SegmentForMatching currentSegment;
  // Guards the two candidates and their distances; taken inside the segment matcher's mutex
  // and inside `positionLock`.
  std::mutex candidateMutex;
  SegmentForMatching bestFreeCandidate;
  SegmentForMatching bestRouteCandidate;
  // Candidates may be offered and a tunnel entered; off while dead reckoning runs.
  bool tunnelHandlingOn = true;
  // World units.
  double bestFreeDistance = 500.0;
  double bestRouteDistance = 500.0;
  // A tunnel is being driven: set on entry, cleared only by leaving.
  std::atomic<bool> tunnelActive{false};
  // The dead-reckoned positions, oldest first, at most 50.
  std::vector<GpsPosition> trail;
  std::mutex trailMutex;

 private:
  void initSubsegment();
  void appendToTrail(const GpsPosition& position);
};
