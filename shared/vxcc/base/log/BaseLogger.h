#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

struct GpsPosition;
struct VXLogWaypoint;

// Base of the position-file loggers: holds the path, the open mode and the open file;
// subclasses supply the file format.
class BaseLogger {
 public:
  enum Mode : int32_t { Read = 0, Write = 1, Append = 2 };

  BaseLogger(std::string path, int32_t mode) : mode_(mode), path_(std::move(path)) {}
  virtual ~BaseLogger();

  BaseLogger(const BaseLogger&) = delete;
  BaseLogger& operator=(const BaseLogger&) = delete;

  virtual bool addWaypoint(const VXLogWaypoint&) { return true; }
  virtual bool writePosition(const GpsPosition& position) = 0;
  // Opens the path for reading, writing or appending for modes 0, 1, 2, a regular file
  // only (a new one for writing) and without waiting; an open file counts as success.
  // Any other mode fails without touching the file system.
  virtual bool open();
  // False when no file was open.
  virtual bool close();
  virtual void newSegment() {}
  virtual bool readPosition(GpsPosition& position) = 0;
  virtual int readElements(const char*) { return 0; }
  virtual int readAll() { return 0; }
  virtual int selectPointList(const char*) { return 0; }

  int32_t mode() const { return mode_; }
  const std::string& path() const { return path_; }
  FILE* file() const { return file_; }

 private:
  int32_t mode_;
  FILE* file_ = nullptr;
  std::string path_;
};
