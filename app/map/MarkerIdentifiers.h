#pragma once

// The identifiers of the map screen's pins: one counter for the whole process, from 1,
// never reset, so that a rebuilt map gives its pins new identifiers. Main thread only.
class MarkerIdentifiers {
 public:
  // The identifier the next pin takes.
  static int peek();
  // Takes the next identifier and raises the counter by one.
  static int take();
};
