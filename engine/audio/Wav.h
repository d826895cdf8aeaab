// Wav: reads the header of a RIFF/WAVE file (PCM, 8 or 16 bits, mono or stereo, any rate) to
// learn its format and length without decoding it, so the silent backend needs no SDL.
// Unknown chunks are skipped. Depends on: the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace eng {

struct WavInfo {
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  size_t dataOffset = 0;  // first byte of the samples
  size_t dataBytes = 0;
  float length = 0;  // seconds
};

// Fills `out` from the bytes of a whole WAV file; false with `error` saying what is wrong.
bool ParseWav(std::span<const uint8_t> bytes, WavInfo& out, std::string& error);

}  // namespace eng
