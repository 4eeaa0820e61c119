#pragma once

namespace mapc {

// mapc worldtextures --input PBF --output DIR: writes the renderer's world resources for
// the extract: the atlases "worldL-1.tex", "worldL0.tex" and "worldL1.tex", the globe
// layers "globeL0.tex" and "globeL1.tex" and the glow "globeglow001.ppng" (a PNG). Land is
// the extract's box; the rest of the world is water.
int runWorldTexturesCommand(int argc, char** argv);

}  // namespace mapc
