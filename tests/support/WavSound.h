#pragma once

#include <stdio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// A PCM WAV file as the speech tests read it, with a RIFF reader of their own (so the
// writer is not checked by itself) and the answers of soxi for a second opinion.
struct WavSound {
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  std::vector<std::int16_t> samples;

  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
  }

  double rms() const {
    double sum = 0;
    for (const std::int16_t s : samples) {
      sum += static_cast<double>(s) * s;
    }
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
  }

  // Seconds before the first sample louder than a whisper.
  double leadingSilenceSeconds() const {
    std::size_t i = 0;
    while (i < samples.size() && std::abs(samples[i]) < 64) {
      ++i;
    }
    return sampleRate > 0 ? static_cast<double>(i) / sampleRate : 0;
  }
};

// The sound of a 16-bit PCM WAV file; none when the file is missing or malformed.
inline std::optional<WavSound> readWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  const auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0 || u32(4) != bytes.size() - 8) {
    return std::nullopt;
  }
  WavSound sound;
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) {
      return std::nullopt;
    }
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
      if (u16(body) != 1) {
        return std::nullopt;
      }
      sound.channels = u16(body + 2);
      sound.sampleRate = static_cast<int>(u32(body + 4));
      sound.bitsPerSample = u16(body + 14);
      haveFormat = true;
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && haveFormat &&
               sound.bitsPerSample == 16) {
      for (std::size_t i = body; i + 1 < body + size; i += 2) {
        sound.samples.push_back(static_cast<std::int16_t>(u16(i)));
      }
      return sound;
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

// What soxi reads of the file: "rate channels bits seconds".
inline std::string soxiDescription(const std::filesystem::path& path) {
  std::string answer;
  for (const char* option : {"-r", "-c", "-b", "-D"}) {
    const std::string command = std::string("soxi ") + option + " '" + path.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      return "soxi cannot start";
    }
    char line[256] = {};
    const bool read = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string value = read ? line : "";
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
      value.pop_back();
    }
    answer += (answer.empty() ? "" : " ") + value;
  }
  return answer;
}
