#pragma once

#include "shared/vxcc/base/streams/ConsumeInterface.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

// The engine's LZMA container: the 5 property bytes of the encoder (level 5 defaults:
// lc 3, lp 0, pb 2, a 16 MiB dictionary, so it begins 5D 00 00 00 01) followed by the raw
// stream, with no size and no end marker. The encoder's own window is cut to the size of
// its input; the header always states the 16 MiB one, which decodes the same stream.

// Compresses the source from its cursor to its data end (advancing the cursor) into the
// destination. False when the encoder fails or the destination refuses bytes.
bool lzmaCompress(MemoryStream& source, ConsumeInterface& destination);

// Expands a container read from the source's cursor. False on a data error, a refusal
// downstream, or input that ends before the stream does; the destination may then hold
// part of the output.
bool lzmaDecompress(MemoryStream& source, ConsumeInterface& destination);
