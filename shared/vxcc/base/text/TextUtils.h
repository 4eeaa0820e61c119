#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Byte-string helpers shared by the configuration readers, search, the upload
// code and the HTTP request builders. Texts are bytes: nothing here assumes an
// encoding, and every answer stays within the text it was given.

// `text` without the spaces, tabs, carriage returns and line feeds at either end.
std::string_view trimmed(std::string_view text);

// Whether the texts are equal when ASCII letters are compared without their case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Appends the trimmed, non-empty pieces of `text` cut at any byte of
// `delimiters`; an empty delimiter set makes the whole text one piece. `pieces`
// is not cleared.
void splitString(std::vector<std::string>& pieces, std::string_view text,
                 std::string_view delimiters);

std::vector<std::string> splitStringToVector(std::string_view text, std::string_view delimiters);

// Replaces `lines` with the pieces between delimiters, untrimmed: empty pieces
// between consecutive delimiters are kept, none follows a final delimiter and an
// empty text gives none.
void splitLines(std::vector<std::string>& lines, std::string_view text, char delimiter);

// Appends `text` percent-encoded to `out`: letters, digits and bytes of `kept`
// are copied, every other byte becomes "%XX" with upper-case digits.
void urlEncode(std::string_view text, std::string& out, std::string_view kept);

// Appends `text` with its "%XX" escapes decoded to `out`. A "%" that is not
// followed by two hexadecimal digits ends the decoding; "+" stays "+".
void urlDecode(std::string_view text, std::string& out);

// Locates field `field` (0-based) of a multi-name text whose fields are
// separated by "#" or "/". Answers true with its offset and length when it
// exists; otherwise the outputs describe the last field and the answer is false.
// A field number below 0 reads field 0 and answers false.
bool findNameField(std::string_view text, int field, std::size_t& offset, std::size_t& length);
