#pragma once

#include <string_view>

#include "shared/vxcc/base/text/GLColor.h"

// Sets `colour` from a colour text of hexadecimal digit pairs: "RRGGBB", or
// "RRGGBBAA" when the text has exactly 8 characters (other lengths from 6 on
// keep alpha 1 and ignore the characters after the sixth). Characters that are
// not hexadecimal digits, a "#" included, count as 0. A text of fewer than 6
// characters leaves the colour as it was and logs the text under "Styler".
void GLColorString(std::string_view text, GLColor& colour);
// The flat interface's form: a null text reads as empty.
void GLColorString(const char* text, GLColor& colour);
