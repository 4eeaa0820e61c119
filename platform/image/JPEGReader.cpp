/*
 * Decodes JPEG bytes held in memory through libjpeg into an RGBAImage, or reads only the size from
 * the header. A Decompressor owns the libjpeg state and an error trap. The trap's handlers replace
 * libjpeg's process exit with a longjmp back into readHeader or readPixels, which then return
 * false, and the Decompressor turns the trapped message into a failure. The header is always read
 * first, so decode can check progressive mode and the size limits before it allocates pixels. It
 * then reads the scanlines and converts CMYK sources to RGB afterwards.
 */
#include "platform/image/JPEGReader.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <string>

#include "platform/image/DecodeLimits.h"

namespace platform {

namespace {

// libjpeg's standard error handler ends the process. This one jumps back into the decode
// step that failed, with the message kept in memory without destructors so the jump skips
// nothing. Warnings (libjpeg's word for corrupt data it can paper over) are counted.
struct JPEGErrorTrap {
  // Must stay the first member: libjpeg is handed a pointer to it, and the handlers cast that
  // pointer back to the whole trap.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  // Holds the fatal error's text or the first warning's text; a zero first byte means nothing was
  // recorded.
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onJPEGError(j_common_ptr info) {
  auto* trap = reinterpret_cast<JPEGErrorTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->jump, 1);
}

void onJPEGMessage(j_common_ptr info, int level) {
  // Level -1 is a warning about corrupt data; higher levels are trace output.
  if (level < 0) {
    auto* trap = reinterpret_cast<JPEGErrorTrap*>(info->err);
    // Only the first warning's text is kept, so a later warning never overwrites the message the
    // caller sees.
    if (info->err->num_warnings == 0) {
      (*info->err->format_message)(info, trap->message);
    }
    ++info->err->num_warnings;
  }
}

void onJPEGOutput(j_common_ptr) {}

// The steps below hold no objects with destructors, since libjpeg may longjmp out of them.
// Each answers false with the reason in the trap.

bool readHeader(jpeg_decompress_struct* info, JPEGErrorTrap* trap, const unsigned char* bytes,
                unsigned long size) {
  // setjmp gives zero on the first pass; when onJPEGError jumps back here it gives 1, and the step
  // reports failure.
  if (setjmp(trap->jump)) {
    return false;
  }
  jpeg_create_decompress(info);
  jpeg_mem_src(info, bytes, size);
  jpeg_read_header(info, TRUE);
  return true;
}

bool readPixels(jpeg_decompress_struct* info, JPEGErrorTrap* trap, unsigned char* pixels,
                std::size_t rowBytes) {
  if (setjmp(trap->jump)) {
    return false;
  }
  jpeg_start_decompress(info);
  // output_scanline advances by one per row read, so each row lands at its own offset: with width
  // 100, rowBytes is 400 and row 3 starts at byte 1200.
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = pixels + static_cast<std::size_t>(info->output_scanline) * rowBytes;
    // A count other than one is treated as failure; the trap may hold no message then, so
    // failure() falls back to "cannot decode".
    if (jpeg_read_scanlines(info, &row, 1) != 1) {
      return false;
    }
  }
  jpeg_finish_decompress(info);
  return true;
}

// CMYK samples become RGB in place. Adobe's encoders store the inks inverted.
void convertCMYK(RGBAImage& image, bool inverted) {
  // Each four-byte group is one pixel. Inverted (200, 100, 50, 255) gives R = (200*255+127)/255 =
  // 200, and c = 255 with k = 128 gives (32640+127)/255 = 128; the +127 rounds to nearest.
  for (std::size_t at = 0; at + 3 < image.pixels.size(); at += 4) {
    unsigned c = image.pixels[at], m = image.pixels[at + 1], y = image.pixels[at + 2],
             k = image.pixels[at + 3];
    // Without the Adobe marker the samples are flipped first, so both cases share the same
    // multiplication by k.
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    image.pixels[at] = static_cast<std::uint8_t>((c * k + 127) / 255);
    image.pixels[at + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    image.pixels[at + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    // The fourth byte held the black ink, so it is replaced with opaque alpha.
    image.pixels[at + 3] = 255;
  }
}

class Decompressor {
 public:
  // info_ is zeroed before the error manager is attached. The three handlers replace libjpeg's
  // exit, warning and output routines.
  Decompressor() {
    std::memset(&info_, 0, sizeof info_);
    info_.err = jpeg_std_error(&trap_.manager);
    trap_.manager.error_exit = onJPEGError;
    trap_.manager.emit_message = onJPEGMessage;
    trap_.manager.output_message = onJPEGOutput;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  ImageResult<ImageDimensions> dimensions(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!readHeader(&info_, &trap_, data, static_cast<unsigned long>(bytes.size()))) {
      return ImageResult<ImageDimensions>::failure(failure().error());
    }
    // Only the header is read: the size is returned as stated, without the decode limits or a
    // warning check.
    return ImageResult<ImageDimensions>::success(ImageDimensions{info_.image_width, info_.image_height});
  }

  ImageResult<RGBAImage> decode(std::string_view bytes) {
    using Result = ImageResult<RGBAImage>;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!readHeader(&info_, &trap_, data, static_cast<unsigned long>(bytes.size()))) {
      return failure();
    }
    // Both refusals use header values only, before the pixel buffer below is allocated.
    if (info_.progressive_mode) {
      return Result::failure("JPEG: progressive pictures are not supported");
    }
    if (const std::string refusal = decodeSizeRefusal(info_.image_width, info_.image_height);
        !refusal.empty()) {
      return Result::failure("JPEG: " + refusal);
    }
    // YCCK sources are asked to come out as CMYK as well, so both go through convertCMYK. Every
    // other colour space is requested as four-byte RGBA, matching kBytesPerPixel.
    const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    RGBAImage image;
    image.width = static_cast<int>(info_.image_width);
    image.height = static_cast<int>(info_.image_height);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * RGBAImage::kBytesPerPixel;
    // The size check above bounds this buffer at kMaxDecodedPixels * 4 bytes.
    image.pixels.resize(rowBytes * static_cast<std::size_t>(image.height));
    if (!readPixels(&info_, &trap_, image.pixels.data(), rowBytes)) {
      return failure();
    }
    // A stream that libjpeg finished with warnings still fails; the message is the first warning's
    // text.
    if (trap_.manager.num_warnings > 0) {
      return failure();
    }
    if (cmyk) {
      // saw_Adobe_marker selects the inverted-ink reading.
      convertCMYK(image, info_.saw_Adobe_marker);
    }
    return Result::success(std::move(image));
  }

 private:
  ImageResult<RGBAImage> failure() const {
    return ImageResult<RGBAImage>::failure(
        std::string("JPEG: ") + (trap_.message[0] != '\0' ? trap_.message : "cannot decode"));
  }

  jpeg_decompress_struct info_;
  JPEGErrorTrap trap_;
};

}  // namespace

// Checks for the start-of-image marker FF D8 followed by the FF that opens the next marker; fewer
// than three bytes never match.
bool hasJPEGSignature(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

ImageResult<ImageDimensions> readJPEGDimensions(std::string_view bytes) {
  if (!hasJPEGSignature(bytes)) {
    return ImageResult<ImageDimensions>::failure("JPEG: not a JPEG file");
  }
  // A fresh Decompressor per call, so no libjpeg state is shared between calls.
  Decompressor decompressor;
  return decompressor.dimensions(bytes);
}

ImageResult<RGBAImage> decodeJPEG(std::string_view bytes) {
  if (!hasJPEGSignature(bytes)) {
    return ImageResult<RGBAImage>::failure("JPEG: not a JPEG file");
  }
  Decompressor decompressor;
  return decompressor.decode(bytes);
}

}  // namespace platform
