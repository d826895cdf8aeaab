// Tests for the WAV header reader: formats and chunk layouts it must accept, with the length
// they give, and the malformed files it must refuse with a message saying why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/Wav.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, the little-endian order RIFF uses, and drops any bits above the
// sixteenth. 22050 is 0x5622, so it goes out as 22 56.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// Low half first, so the four bytes are little-endian too: 0x00010002 becomes 02 00 01 00.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Copies exactly four characters, so a shorter tag would read past its string. That is why "fmt "
// carries its trailing space.
void PutTag(Bytes& b, const char* tag) {
  b.insert(b.end(), tag, tag + 4);
}

// The size field holds the length of the body alone. An odd body gets a zero byte after it that
// the size does not count: a 3-byte body declares 3 but takes 8 + 3 + 1 = 12 bytes. Passing pad =
// false leaves that byte out.
Bytes Chunk(const char* tag, const Bytes& body, bool pad = true) {
  Bytes b;
  PutTag(b, tag);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && body.size() % 2) b.push_back(0);
  return b;
}

// A negative blockAlign means "work it out": stereo 16-bit gives 2 * 16 / 8 = 4. Any other value
// is written as given. The byte rate is computed from the same value, so a forced block size
// disagrees only with the channels and bits.
Bytes Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
  Bytes b;
  uint16_t block =
      blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * bits / 8);
  Put16(b, format);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * block);
  Put16(b, block);
  Put16(b, bits);
  return Chunk("fmt ", b);
}

// WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
Bytes FmtExtensible(uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes b = Fmt(0xFFFE, channels, rate, bits);
  // Fmt returns a whole chunk. Skipping its 8 bytes of tag and size leaves the 16-byte body to
  // extend, and the Chunk call below writes a new size for it.
  Bytes body(b.begin() + 8, b.end());
  Put16(body, 22);    // extension size
  Put16(body, bits);  // valid bits
  Put32(body, 3);     // channel mask
  Put16(body, 1);     // sub-format GUID, starting with the PCM tag
  // The body holds 26 bytes here (16 + 2 + 2 + 4 + 2), so this zero-fills the other 14 bytes of
  // the GUID.
  body.resize(40, 0);
  return Chunk("fmt ", body);
}

Bytes Data(size_t bytes) {
  return Chunk("data", Bytes(bytes, 0x80));
}

// The RIFF size counts the form tag and the chunks but not its own 8-byte header: one Data(10)
// chunk gives 4 + 18 = 22. Chunks keep the order given, which lets a test put data before fmt.
Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
  Bytes body;
  PutTag(body, form);
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST(Wav, AcceptsPcmLayoutsAndMeasuresTheirLength) {
  struct Case {
    const char* what;
    Bytes file;
    int rate, channels, bits;
    float length;
  };
  // The expected length is whole frames divided by the rate. In the partial-frame case 23 bytes at
  // 4 bytes a frame make 5 frames, and 5 / 10 Hz is 0.5 s.
  const Case cases[] = {
      {.what = "mono 16-bit",
       .file = Riff({Fmt(1, 1, 22050, 16), Data(22050 * 2)}),
       .rate = 22050,
       .channels = 1,
       .bits = 16,
       .length = 1.0f},
      {.what = "stereo 8-bit after an odd-sized unknown chunk",
       .file = Riff({Fmt(1, 2, 11025, 8), Chunk("LIST", Bytes(3, 'x')), Data(22050)}),
       .rate = 11025,
       .channels = 2,
       .bits = 8,
       .length = 1.0f},
      {.what = "data before fmt",
       .file = Riff({Data(8000), Fmt(1, 1, 8000, 8)}),
       .rate = 8000,
       .channels = 1,
       .bits = 8,
       .length = 1.0f},
      {.what = "extensible PCM",
       .file = Riff({FmtExtensible(2, 44100, 16), Data(4410 * 4)}),
       .rate = 44100,
       .channels = 2,
       .bits = 16,
       .length = 0.1f},
      {.what = "a partial last frame is not counted",
       .file = Riff({Fmt(1, 2, 10, 16), Data(4 * 5 + 3)}),
       .rate = 10,
       .channels = 2,
       .bits = 16,
       .length = 0.5f},
      {.what = "an odd data chunk at the very end without its pad byte",
       .file = Riff({Fmt(1, 1, 10, 8), Chunk("data", Bytes(5, 0), false)}),
       .rate = 10,
       .channels = 1,
       .bits = 8,
       .length = 0.5f},
      {.what = "empty data",
       .file = Riff({Fmt(1, 1, 22050, 16), Data(0)}),
       .rate = 22050,
       .channels = 1,
       .bits = 16,
       .length = 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    eng::WavInfo info;
    std::string error;
    // ASSERT leaves the test at the first refused file, so the fields below are compared only
    // after a successful parse.
    ASSERT_TRUE(eng::ParseWav(c.file, info, error)) << error;
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.bitsPerSample, c.bits);
    EXPECT_NEAR(info.length, c.length, 1e-6);
  }
}

TEST(Wav, RefusesMalformedFilesSayingWhy) {
  // The file loses its last 10 bytes while the data chunk still declares 100, so the declared size
  // reaches past the end.
  Bytes truncated = Riff({Fmt(1, 1, 22050, 16), Data(100)});
  truncated.resize(truncated.size() - 10);
  Bytes shortFmt = Riff({Chunk("fmt ", Bytes(14, 0)), Data(10)});
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  // The text case is twelve bytes, as long as a RIFF header with its form tag, so its length alone
  // does not rule it out. The wrong block size is 2 where stereo 16-bit needs 4.
  const Case cases[] = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a RIFF/WAVE file"},
      {"another RIFF form", Riff({Fmt(1, 1, 22050, 16), Data(2)}, "AVI "), "not a RIFF/WAVE file"},
      {"no fmt", Riff({Data(10)}), "no fmt chunk"},
      {"no data", Riff({Fmt(1, 1, 22050, 16)}), "no data chunk"},
      {"fmt too short", shortFmt, "fmt chunk too short"},
      {"float samples", Riff({Fmt(3, 1, 22050, 32), Data(8)}), "unsupported encoding 3"},
      {"24-bit", Riff({Fmt(1, 1, 22050, 24), Data(6)}), "24 bits"},
      {"three channels", Riff({Fmt(1, 3, 22050, 16), Data(6)}), "channel count 3"},
      {"zero rate", Riff({Fmt(1, 1, 0, 16), Data(2)}), "inconsistent fmt chunk"},
      {"wrong block size", Riff({Fmt(1, 2, 22050, 16, 2), Data(4)}), "inconsistent fmt chunk"},
      {"truncated data", truncated, "\"data\" runs past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    eng::WavInfo info;
    std::string error;
    EXPECT_FALSE(eng::ParseWav(c.file, info, error));
    // Looks for a fragment, so the reader may word the rest of the message freely.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
