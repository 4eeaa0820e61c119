#include "tools/drivegen/ShortestPath.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <tuple>

namespace {

// Metres along the direction of travel to a place `along` metres from node A.
double alongDirection(const RoadGraph& graph, const DirectedSegment& directed, double along) {
  return directed.forward ? along : graph.segments()[directed.segment].lengthMetres - along;
}

// The shortest way found to a node: its metres and the segment driven to it, which is the
// start's own segment or begins at the node reached before.
struct Arrival {
  double metres = 0.0;
  DirectedSegment by;
  bool fromStart = false;
};

// The shortest stretches from one place to the next, by length over the end nodes, obeying
// one-way. Ties go to the node with the smaller key and to the exits in tile order.
bool shortestLeg(const RoadGraph& graph, const RoadPoint& from, const RoadPoint& to,
                 std::vector<PathStretch>& leg) {
  const double length = graph.segments()[from.segment].lengthMetres;
  // Along the one segment, when its direction allows.
  double best = -1.0;
  std::vector<PathStretch> direct;
  if (from.segment == to.segment) {
    for (const bool forward : {true, false}) {
      const DirectedSegment directed{from.segment, forward};
      const double start = alongDirection(graph, directed, from.along);
      const double end = alongDirection(graph, directed, to.along);
      if (graph.allows(directed) && end >= start && (best < 0.0 || end - start < best)) {
        best = end - start;
        direct = {{directed, start, end}};
      }
    }
  }
  using Entry = std::tuple<double, uint64_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  std::map<uint64_t, Arrival> arrivals;
  const auto reach = [&](uint64_t node, const Arrival& arrival) {
    const auto found = arrivals.find(node);
    if (found == arrivals.end() || arrival.metres < found->second.metres) {
      arrivals[node] = arrival;
      open.emplace(arrival.metres, node);
    }
  };
  for (const bool forward : {true, false}) {
    const DirectedSegment directed{from.segment, forward};
    if (graph.allows(directed)) {
      reach(graph.exitNode(directed),
            {length - alongDirection(graph, directed, from.along), directed, true});
    }
  }
  DirectedSegment lastBy;
  uint64_t lastNode = 0;
  bool viaNodes = false;
  while (!open.empty()) {
    const auto [metres, node] = open.top();
    open.pop();
    if (metres > arrivals[node].metres || (best >= 0.0 && metres >= best)) {
      continue;
    }
    for (const DirectedSegment& exit : graph.exits(node)) {
      if (exit.segment == to.segment) {
        const double total = metres + alongDirection(graph, exit, to.along);
        if (best < 0.0 || total < best) {
          best = total;
          lastBy = exit;
          lastNode = node;
          viaNodes = true;
        }
      }
      reach(graph.exitNode(exit),
            {metres + graph.segments()[exit.segment].lengthMetres, exit, false});
    }
  }
  if (best < 0.0) {
    return false;
  }
  // A way over nodes is only taken when strictly shorter than the one along the segment.
  if (!viaNodes) {
    leg = direct;
    return true;
  }
  leg.clear();
  leg.push_back({lastBy, 0.0, alongDirection(graph, lastBy, to.along)});
  for (uint64_t node = lastNode;;) {
    const Arrival& arrival = arrivals.at(node);
    const SegmentForMatching& segment = graph.segments()[arrival.by.segment];
    if (arrival.fromStart) {
      leg.push_back(
          {arrival.by, alongDirection(graph, arrival.by, from.along), segment.lengthMetres});
      break;
    }
    leg.push_back({arrival.by, 0.0, segment.lengthMetres});
    node = graph.entryNode(arrival.by);
  }
  std::reverse(leg.begin(), leg.end());
  return true;
}

}  // namespace

double pathLength(const std::vector<PathStretch>& path) {
  double length = 0.0;
  for (const PathStretch& stretch : path) {
    length += stretch.to - stretch.from;
  }
  return length;
}

bool shortestPath(const RoadGraph& graph, const std::vector<RoadPoint>& stops,
                  std::vector<PathStretch>& path, std::size_t& unreachable) {
  path.clear();
  for (std::size_t i = 1; i < stops.size(); ++i) {
    std::vector<PathStretch> leg;
    if (!shortestLeg(graph, stops[i - 1], stops[i], leg)) {
      unreachable = i;
      return false;
    }
    auto next = leg.begin();
    if (!path.empty() && path.back().directed == next->directed) {
      path.back().to = next->to;
      ++next;
    }
    path.insert(path.end(), next, leg.end());
  }
  return true;
}
