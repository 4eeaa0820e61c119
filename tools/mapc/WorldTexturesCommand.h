#pragma once

namespace mapc {

// mapc worldtextures --input PBF --shoreline DIR --output DIR: writes the renderer's world
// resources: the atlases "worldL-1.tex" to "worldL3.tex", the globe layers "globeL0.tex"
// and "globeL1.tex" and the glow "globeglow001.ppng" (a PNG). Land is the world's land from
// the binned shoreline files in DIR (binned_GSHHS_c/l/i.nc, each level at the detail its
// pixels show), and on the atlases also the extract's box, where the extract's own sea
// draws the water.
int runWorldTexturesCommand(int argc, char** argv);

}  // namespace mapc
