/*
 * Writes 8-bit RGBA or grey pictures as PNG files through libpng. The public writers check that
 * the buffer matches the stated size. writeRows then builds one pointer per row, creates a
 * temporary file beside the target and runs encode on it. It renames the file over the path only
 * when encoding, flushing and closing all succeeded. encode keeps libpng's longjmp error path
 * inside one function, and a PNGErrorState carries the message out.
 */
#include "platform/image/PNGWriter.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

// libpng reports errors by longjmp; the message is kept here, in memory without destructors,
// so that nothing is skipped by the jump.
struct PNGErrorState {
  // A fixed array, not a std::string, so the longjmp in onPNGError skips no destructor; snprintf
  // cuts longer messages to 255 characters.
  char message[256] = {};
};

[[noreturn]] void onPNGError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PNGErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors fail the write.
void onPNGWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors because libpng may longjmp out of it. Returns false
// with the reason in errorState.
bool encode(std::FILE* file, int width, int height, int colourType, png_bytep* rows,
            PNGErrorState* errorState) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, errorState, onPNGError, onPNGWarning);
  if (png == nullptr) {
    std::snprintf(errorState->message, sizeof errorState->message, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(errorState->message, sizeof errorState->message, "libpng could not start");
    return false;
  }
  // Any libpng error after this point lands back at this setjmp, which frees both structs before
  // reporting failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Bit depth 8 with the caller's colour type, no interlacing.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes rows of `bytesPerPixel` bytes into the path through a temporary file.
ImageResult<void> writeRows(const std::filesystem::path& path, int width, int height,
                            int colourType, std::size_t bytesPerPixel, const std::uint8_t* pixels) {
  // libpng takes one pointer per row. Width 10 in RGBA gives rowBytes 40, so row 2 starts 80 bytes
  // into pixels.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = const_cast<png_bytep>(pixels + row * rowBytes);
  }
  // The picture is written beside its path and renamed into place, so the path never holds a
  // partly written frame and a failed write leaves an earlier one alone.
  std::string temporary = path.string() + ".XXXXXX";
  // mkstemp replaces the six X characters in place, so temporary then holds the real name. It
  // creates the file with mode 0600, which fchmod widens to 0644 for the renamed picture.
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    return ImageResult<void>::failure("cannot create " + path.string() + ": " + std::strerror(errno));
  }
  ::fchmod(descriptor, 0644);
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) {
    // errno is saved before close and unlink, either of which may change it.
    const int openError = errno;
    ::close(descriptor);
    ::unlink(temporary.c_str());
    return ImageResult<void>::failure("cannot write " + path.string() + ": " +
                                   std::strerror(openError));
  }
  PNGErrorState errorState;
  const bool encoded = encode(file, width, height, colourType, rows.data(), &errorState);
  // errno is read right after fflush. fclose's errno replaces it only when the flush succeeded, so
  // the earliest failure is reported.
  const bool flushed = std::fflush(file) == 0;
  int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (flushed && !closed) {
    writeError = errno;
  }
  // The rename comes only after the file is fully closed, so the path switches from the old
  // picture to the complete new one in one step.
  if (encoded && flushed && closed && ::rename(temporary.c_str(), path.c_str()) == 0) {
    return ImageResult<void>::success();
  }
  // With all three true here, the rename itself failed, so its errno is the reason.
  if (encoded && flushed && closed) {
    writeError = errno;
  }
  ::unlink(temporary.c_str());
  // An encoding failure reports libpng's message instead of errno.
  if (!encoded) {
    return ImageResult<void>::failure("cannot write " + path.string() + ": " + errorState.message);
  }
  return ImageResult<void>::failure("cannot write " + path.string() + ": " +
                                 std::strerror(writeError));
}

}  // namespace

ImageResult<void> writePNG(const std::filesystem::path& path, const RGBAImage& image) {
  // Checked first, so writeRows can rely on width * height * 4 bytes being present.
  if (!image.isWellFormed()) {
    return ImageResult<void>::failure("cannot write a PNG of a " + std::to_string(image.width) + "x" +
                                   std::to_string(image.height) + " image holding " +
                                   std::to_string(image.pixels.size()) + " bytes");
  }
  return writeRows(path, image.width, image.height, PNG_COLOR_TYPE_RGB_ALPHA,
                   RGBAImage::kBytesPerPixel, image.pixels.data());
}

ImageResult<void> writeGreyPNG(const std::filesystem::path& path, int width, int height,
                               const std::vector<std::uint8_t>& pixels) {
  // A grey pixel is one byte, so a 3x2 picture needs exactly 6 bytes.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return ImageResult<void>::failure("cannot write a grey PNG of " + std::to_string(width) + "x" +
                                   std::to_string(height) + " holding " +
                                   std::to_string(pixels.size()) + " bytes");
  }
  return writeRows(path, width, height, PNG_COLOR_TYPE_GRAY, 1, pixels.data());
}

}  // namespace platform
