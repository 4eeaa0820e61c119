#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

// Draws Monaco through the engine's flat interface into an off-screen framebuffer of
// 640 x 960 pixels at screen scale 2 and writes one picture per view into `output`:
// "map-monaco-z13.png", "map-monaco-z16-rotated.png", "map-monaco-z16-3d.png",
// "map-world-z3.png", "map-region-z9.png", "map-monaco-z11.png" (Monaco between the coasts
// of France and Italy), "map-corsica-z6.png", "globe-borders.png" (the globe over Europe with
// its country borders), "map-monaco-z17-oneways.png" and
// "map-monaco-z17-oneways-3d.png" (one-way arrows on Monaco's densest one-way streets) and
// "lines-and-text.png" (LinesAndTextDemo.h), "map-monaco-z17-3d-sky.png" (SkyDemo.h), the three
// pictures of names on the map (MapLabelsDemo.h), the two pictures of the guide's spots
// (GuideSpotsDemo.h, from the guide in DATA/guide beside DATA/maps/v1/<version>), the two
// pictures of replayed drives and the position logs of the harbour drive (DriveDemo.h, from the
// drives in DATA/drives), then has the engine itself write two pictures of boxes around the
// harbour drawn off screen, "offport-monaco-harbour.png" (1024 x 768) and
// "offport-monaco-strip.png" (1200 x 300), and three crossing pictures of visual advice
// (CrossingPicturesDemo.h). With a `trafficHost` ("HOST:PORT" of the traffic service), the
// scratch copy's version list names that service and the last step switches live traffic on
// over the harbour, prints what arrived and writes "traffic-monaco.txt" (TrafficDemo.h).
// With an `fcdHost` ("HOST:PORT" of the floating-car-data service, which writes what it
// receives into `output`/fcd), a trip along the demo route uploads to it before that, and
// "fcd-trip-monaco.png" shows what was uploaded and withheld (FcdTripDemo.h).
// The engine runs on a scratch copy of the map version folder `versionFolder` (removed again
// at the end), with the bundle's day style. Answers the exit status.
int runMapFramesDemo(const std::filesystem::path& versionFolder,
                     const std::filesystem::path& output, const std::string& trafficHost,
                     const std::string& fcdHost, std::ostream& out, std::ostream& err);
