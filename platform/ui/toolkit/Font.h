#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace platform {

// A font by name and size in points. A name resolves to the bundle's "fonts/<name>.ttf"
// or ".otf" when present, else to a DejaVu face (see FontRegistry). The system fonts are
// the plain and bold sans faces.
class Font {
 public:
  enum class Kind { Named, System, BoldSystem };

  Font(std::string name, double pointSize);
  static Font system(double pointSize);
  static Font boldSystem(double pointSize);

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  double pointSize() const { return pointSize_; }
  Font withSize(double pointSize) const;

  // The size of the text laid out on one line.
  Size sizeOfLine(std::string_view text) const;
  // The size of the text wrapped at word boundaries to `width`, on at most
  // `numberOfLines` lines (0: as many as it takes).
  Size sizeOfText(std::string_view text, double width, int numberOfLines = 0) const;
  // The height of one line.
  double lineHeight() const;

  bool operator==(const Font&) const = default;

 private:
  Font(Kind kind, std::string name, double pointSize);

  Kind kind_;
  std::string name_;
  double pointSize_;
};

}  // namespace platform
