#pragma once

#include <string>
#include <vector>

// Comma-separated rows of the ".csv" files of the advice configuration. A quoted field
// holds separators and line breaks, and a doubled quote inside it stands for one quote.
class CsvReader {
 public:
  using Row = std::vector<std::string>;
  // The kind of the constructor's text: a file path, or else the content itself.
  static constexpr int kPath = 1;
  static constexpr int kText = 0;

  CsvReader(std::string text, int kind);

  // Builds the rows; a file path is loaded first. True when at least one row was made.
  bool parse(char quote, char separator, char lineEnd);
  // The whole file becomes the text; false for an empty path, a file that does not open and
  // an empty file.
  bool loadFile();

  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::string path_;
  std::string text_;
  std::vector<Row> rows_;
};
