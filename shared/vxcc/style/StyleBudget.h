#pragma once

#include <cstddef>
#include <string>

struct IconStyle;
struct StyleBadge;
struct StyleFont;
struct VXStyle;

// What one load of a style file builds, counted as it builds it, against the style caps
// of DecodeLimits: the records it stores, the bytes of every copy it makes, and the names
// a record lists. A value of the file is carried from entry to entry and copied into each
// record, texture or badge stored after it, so the file's size says little about what a
// load costs; each copy is counted before it is made. Once a cap is passed every take
// answers false, the walk stops and the style is refused whole.
class StyleBudget {
 public:
  // A record about to be stored, taking `bytes`.
  bool takeRecord(std::size_t bytes);
  // Any other copy about to be made: a carried-over record, a texture, badge, font or
  // zoom table.
  bool takeBytes(std::size_t bytes);
  // A record's names list about to hold `count` names.
  bool takeNames(std::size_t count);

  bool exceeded() const { return !refusal_.empty(); }
  // Why the style is refused ("it stores more than 8192 records"), empty while within.
  const std::string& refusal() const { return refusal_; }
  std::size_t records() const { return records_; }
  std::size_t bytes() const { return bytes_; }

 private:
  bool refuse(std::string why);

  std::size_t records_ = 0;
  std::size_t bytes_ = 0;
  std::string refusal_;
};

// The bytes a copy takes: the object itself and what it holds on the heap (texts, lists,
// sets), but not what it shares (textures and badges held by pointer).
std::size_t copyBytes(const VXStyle& record);
std::size_t copyBytes(const IconStyle& texture);
std::size_t copyBytes(const StyleBadge& badge);
std::size_t copyBytes(const StyleFont& font);
