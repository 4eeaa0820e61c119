#pragma once

namespace mapc {

// mapc borders --gshhg FILE --output FILE: writes the globe's country borders ("borders.p3d")
// from a binned border file of the world shoreline and boundary data: its national borders
// only, joined across bin edges. Status 1 names what is wrong with the input; nothing is
// written then.
int runBordersCommand(int argc, char** argv);

}  // namespace mapc
