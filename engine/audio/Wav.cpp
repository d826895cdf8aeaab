// Wav: RIFF/WAVE header parsing for audio clips. Depends on: the standard library only.
#include "engine/audio/Wav.h"

#include <optional>

namespace eng {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
bool IsTag(const uint8_t* p, const char* tag) {
  return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

}  // namespace

bool ParseWav(std::span<const uint8_t> bytes, WavInfo& out, std::string& error) {
  const uint8_t* base = bytes.data();
  if (bytes.size() < 12 || !IsTag(base, "RIFF") || !IsTag(base + 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  // The RIFF size field is often wrong in files from streaming writers; the chunks themselves
  // are bounded by the real file size instead.
  std::optional<size_t> fmtAt, dataAt;
  uint32_t fmtSize = 0, dataSize = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = Read32(base + at + 4);
    size_t body = at + 8;
    if (size > bytes.size() - body) {
      error = "chunk \"" + std::string(reinterpret_cast<const char*>(base + at), 4) +
              "\" runs past the end of the file";
      return false;
    }
    if (IsTag(base + at, "fmt ") && !fmtAt) {
      fmtAt = body;
      fmtSize = size;
    } else if (IsTag(base + at, "data") && !dataAt) {
      dataAt = body;
      dataSize = size;
    }
    at = body + size + (size & 1);  // chunks are padded to an even size
  }
  if (!fmtAt) {
    error = "no fmt chunk";
    return false;
  }
  if (!dataAt) {
    error = "no data chunk";
    return false;
  }
  if (fmtSize < 16) {
    error = "fmt chunk too short";
    return false;
  }
  const uint8_t* fmt = base + *fmtAt;
  uint16_t format = Read16(fmt);
  uint16_t channels = Read16(fmt + 2);
  uint32_t rate = Read32(fmt + 4);
  uint16_t blockAlign = Read16(fmt + 12);
  uint16_t bits = Read16(fmt + 14);
  // WAVE_FORMAT_EXTENSIBLE carries the real format in the first two bytes of its sub-format GUID.
  if (format == kFormatExtensible && fmtSize >= 40) format = Read16(fmt + 24);
  if (format != kFormatPcm) {
    error = "unsupported encoding " + std::to_string(format) + " (only PCM)";
    return false;
  }
  if (bits != 8 && bits != 16) {
    error = "unsupported sample size of " + std::to_string(bits) + " bits (8 or 16)";
    return false;
  }
  if (channels != 1 && channels != 2) {
    error = "unsupported channel count " + std::to_string(channels) + " (mono or stereo)";
    return false;
  }
  if (rate == 0 || blockAlign != channels * bits / 8) {
    error = "inconsistent fmt chunk (sample rate " + std::to_string(rate) + ", block size " +
            std::to_string(blockAlign) + ")";
    return false;
  }
  out.sampleRate = static_cast<int>(rate);
  out.channels = channels;
  out.bitsPerSample = bits;
  out.dataOffset = *dataAt;
  out.dataBytes = dataSize;
  out.length = static_cast<float>(static_cast<double>(dataSize / blockAlign) / rate);
  return true;
}

}  // namespace eng
