// soundgen: offline synthesiser for every sound effect and music loop under assets/sounds.
//
// The game only ships audio it makes itself, so all of it is rendered here from code as
// 16-bit PCM mono WAV at 22050 Hz. Noise uses fixed seeds, so a rerun reproduces the
// committed files byte for byte.
//
//   g++ -std=c++20 -O2 tools/soundgen/soundgen.cpp -o /tmp/soundgen && /tmp/soundgen assets/sounds

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The time base for rendering, filter tuning and the WAV header. Half of it, 11025 Hz, is the
// highest pitch the samples can hold.
constexpr int kSampleRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Samples = std::vector<float>;

// Rounds to the nearest sample instead of cutting off: 0.06 s gives 1323 samples. Song lengths and
// note starts use the same rounding, so parts stay on one grid.
int SecondsToSamples(double seconds) {
  return static_cast<int>(std::lround(seconds * kSampleRate));
}

// Equal temperament around note 69 at 440 Hz. Twelve steps double the frequency, so 81 gives 880
// Hz, and fractions of a step are allowed.
double MidiToHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Amplitude decibels, hence the division by 20: -6 gives about 0.501 and -3 about 0.708.
double DbToGain(double db) {
  return std::pow(10.0, db / 20.0);
}

// Small xorshift generator: the standard distributions are not guaranteed to give the same
// numbers everywhere, and the output has to be reproducible.
class Rng {
 public:
  // A xorshift state of zero would stay zero for good and give a constant output, so a zero seed
  // is swapped for a fixed non-zero one.
  explicit Rng(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}

  // Uniform in [-1, 1).
  double Next() {
    // The three shifts and their order define the number sequence. Changing them changes the noise
    // in every effect and drum that uses it. The unsigned type makes the bits shifted out at the
    // top simply drop.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Dropping the low 8 bits leaves 0 to 16777215. Dividing by 2^23 maps that to 0 up to just
    // under 2, and the final subtraction centres it on zero.
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// ---------------------------------------------------------------------------------------------
// Building blocks
// ---------------------------------------------------------------------------------------------

enum class Wave { kSine, kTriangle, kSquare, kSaw };

// Band-limited step correction; without it square and saw leads alias badly at 22 kHz.
double PolyBlep(double t, double dt) {
  // `t` is the phase in 0..1 and `dt` the phase step per sample. In the first sample after the
  // wrap the correction climbs from -1 to 0, and in the last one before it from 0 to 1. A `dt` of
  // zero matches neither branch, so nothing is divided by zero.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// One running waveform. The phase carries over between calls, so the pitch may change every sample
// without a jump in the wave, but Next must be called exactly once per output sample.
class Oscillator {
 public:
  explicit Oscillator(Wave wave, double duty = 0.5) : wave_(wave), duty_(duty) {}

  double Next(double freq) {
    // The phase step is capped at half a cycle, so a frequency above 11025 Hz plays as 11025 Hz.
    const double dt = std::min(freq / kSampleRate, 0.5);
    const double t = phase_;
    double value = 0.0;
    switch (wave_) {
      case Wave::kSine:
        value = std::sin(kTwoPi * t);
        break;
      case Wave::kTriangle:
        // Offset by a quarter cycle so the wave starts at zero and rising.
        value = 1.0 - 4.0 * std::abs(std::fmod(t + 0.25, 1.0) - 0.5);
        break;
      case Wave::kSaw:
        // The raw saw drops from 1 to -1 at the wrap. Subtracting the correction pulls both sides
        // of that drop to 0, which spreads the step over two samples.
        value = 2.0 * t - 1.0 - PolyBlep(t, dt);
        break;
      case Wave::kSquare:
        value = t < duty_ ? 1.0 : -1.0;
        // The pulse rises at phase 0, so that edge adds the correction. It falls at `duty_`, so
        // the next line subtracts one whose phase is shifted to put the falling edge at the wrap.
        value += PolyBlep(t, dt);
        value -= PolyBlep(std::fmod(t + 1.0 - duty_, 1.0), dt);
        // With a duty of 0.25 the plain pulse averages 0.25 - 0.75 = -0.5. Taking that off leaves
        // levels of 1.5 and -0.5 with an average of zero.
        value -= 2.0 * duty_ - 1.0;  // narrow pulses carry DC; keep the mix centred
        break;
    }
    // The phase moves on after the value is computed, so a new oscillator starts at phase 0.
    // Taking off the floor keeps it in [0, 1), which PolyBlep and the duty test expect.
    phase_ += dt;
    phase_ -= std::floor(phase_);
    return value;
  }

 private:
  Wave wave_;
  double duty_;
  double phase_ = 0.0;
};

// Three views of the same filter step. Callers pick one, and asking for a second means reading
// another field, not calling Process again, since that would advance the filter.
struct FilterOut {
  double low;
  double band;
  double high;
};

// Trapezoidal state-variable filter: stays stable while the cutoff sweeps every sample,
// which the swooshes and thuds rely on.
class Svf {
 public:
  FilterOut Process(double in, double cutoff, double q) {
    // tan() below runs off to infinity at half the sample rate, so the cutoff is held to 9922.5 Hz
    // at most. The lower bound keeps it above zero.
    cutoff = std::clamp(cutoff, 10.0, 0.45 * kSampleRate);
    const double g = std::tan(kPi * cutoff / kSampleRate);
    // Damping is the inverse of `q`, so `q` must not be zero. A higher value narrows the band
    // output and also makes it louder, since its gain at the cutoff equals `q`.
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    // Solves both integrators for this sample in one go from the states of the previous one. `v1`
    // becomes the band output and `v2` the low output.
    const double v3 = in - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // The states are updated after both outputs are known, because `v2` still needs the old
    // `ic1_`. Doubling the output and taking off the old state is the trapezoidal rule.
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    // The high output is what remains of the input after the damped band and the low part are
    // taken out.
    return {v2, v1, in - k * v1 - v2};
  }

 private:
  double ic1_ = 0.0;
  double ic2_ = 0.0;
};

// Raised-cosine 0..1 ramp. Fades built from it have no slope kink, so they never click.
double Ramp(double x) {
  // Clamping lets callers pass times before or after the fade: a negative argument gives 0 and
  // anything past 1 gives full gain.
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(kPi * x);
}

// Gain of one event inside an effect: zero outside [start, end], a short fade-in, exponential
// decay, and a fade-out that lands exactly on zero at `end`.
double NoteEnv(double t, double start, double end, double attack, double decayRate, double release) {
  // Both ends count as inside, but with a non-zero attack and release the gain there is zero
  // anyway. In the first note of MakeCoin the end is 0.083 s and the last 0.008 s are the
  // fade-out.
  if (t < start || t > end) return 0.0;
  const double local = t - start;
  double gain = attack > 0.0 ? Ramp(local / attack) : 1.0;
  // The decay rate is per second, so 0 means no decay and 75 brings the gain down to 37% after
  // about 13 ms.
  gain *= std::exp(-decayRate * local);
  const double tail = end - t;
  // `tail` is not negative here, so a release of 0 skips this line and its division. If the event
  // is shorter than attack plus release, the two fades multiply.
  if (tail < release) gain *= Ramp(tail / release);
  return gain;
}

// Renders `seconds` of audio; fn(t, total) gets the time of each sample and the time of the
// last one, so envelopes can close exactly on the final sample.
template <typename Fn>
Samples Render(double seconds, Fn&& fn) {
  const int count = SecondsToSamples(seconds);
  // The last sample sits at (count - 1) / rate. For 0.06 s that is 1322 / 22050, a little under
  // 0.06, and an envelope that ended at 0.06 would be cut off before reaching zero.
  const double total = (count - 1) / static_cast<double>(kSampleRate);
  Samples out(count);
  // `fn` runs once per sample in rising time order. The lambdas passed in advance oscillators,
  // filters and noise they hold by reference, so extra or reordered calls would change the sound.
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<float>(fn(i / static_cast<double>(kSampleRate), total));
  return out;
}

void Normalize(Samples& samples, double peakDb) {
  // Scales by the largest absolute sample, so quiet material is raised as well as loud material
  // lowered. The mix levels inside an effect therefore matter only relative to each other.
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  // Silence has no peak to scale by and is left as it is, which also avoids a division by zero.
  if (peak <= 0.0f) return;
  const float scale = static_cast<float>(DbToGain(peakDb) / peak);
  for (float& s : samples) s *= scale;
}

// Writes the low byte first whatever the byte order of the machine, as WAV requires. 22050 is
// 0x5622, so as four bytes it becomes 22 56 00 00.
void PutLe(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool WriteWav(const std::filesystem::path& path, const Samples& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  // Two bytes per mono sample, so the size is even and the data chunk needs no padding byte. The
  // 1323 samples of the click give 2646 bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header. The 36 covers the WAVE tag (4), the whole fmt
  // chunk (24) and the data chunk header (8).
  PutLe(out, 36 + dataBytes, 4);
  out.write("WAVE", 4);
  out.write("fmt ", 4);
  PutLe(out, 16, 4);  // fmt chunk size
  PutLe(out, 1, 2);   // PCM
  PutLe(out, 1, 2);   // mono
  PutLe(out, kSampleRate, 4);
  PutLe(out, kSampleRate * 2, 4);  // byte rate
  PutLe(out, 2, 2);                // block align
  PutLe(out, 16, 2);               // bits per sample
  out.write("data", 4);
  PutLe(out, dataBytes, 4);
  for (float s : samples) {
    // Full scale is 32767 on both sides, so -1.0 becomes -32767. The clamp stops anything beyond
    // full scale from wrapping to the opposite sign when it is narrowed.
    const long value = std::clamp(std::lround(static_cast<double>(s) * 32767.0), -32768L, 32767L);
    // Going through uint16_t gives the two's complement bit pattern without sign extension, so -1
    // is written as ff ff.
    PutLe(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(value))), 2);
  }
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------------------------
// Sound effects
// ---------------------------------------------------------------------------------------------

Samples MakeClick() {
  Oscillator tone(Wave::kSine);
  Svf tickFilter;
  Rng rng(101);
  Samples out = Render(0.06, [&](double t, double total) {
    // The pitch drops from 2000 Hz towards 1150 Hz with a time constant of about 11 ms, which the
    // ear takes as a tap more than a note.
    const double freq = 1150.0 + 850.0 * std::exp(-t * 90.0);
    const double body = tone.Next(freq) * NoteEnv(t, 0.0, total, 0.001, 75.0, 0.012);
    // High-passed noise that decays far faster than the body (350 against 75 per second), so it
    // colours just the onset.
    const double tick =
        tickFilter.Process(rng.Next(), 4000.0, 0.7).high * NoteEnv(t, 0.0, total, 0.0005, 350.0, 0.012);
    return 0.8 * body + 0.35 * tick;
  });
  Normalize(out, -6.0);
  return out;
}

Samples MakeCoin() {
  // Two quick notes a fourth apart (B5 then E6); the first is choked when the second starts.
  const double split = 0.075;
  // Each note has its own oscillators and filter, since the two overlap for 8 ms and a shared
  // filter would smear one into the other.
  Oscillator pulseA(Wave::kSquare, 0.25), sineA(Wave::kSine);
  Oscillator pulseB(Wave::kSquare, 0.25), sineB(Wave::kSine);
  Svf toneA, toneB;
  Samples out = Render(0.35, [&](double t, double total) {
    const double fa = MidiToHz(83), fb = MidiToHz(88);
    // Both notes run from time zero, and the envelopes below decide which is heard. The second one
    // is therefore in mid-cycle when it enters, and its 2 ms attack hides that.
    const double a = toneA.Process(0.55 * pulseA.Next(fa) + 0.45 * sineA.Next(fa), 5200.0, 0.7).low;
    const double b = toneB.Process(0.55 * pulseB.Next(fb) + 0.45 * sineB.Next(fb), 5200.0, 0.7).low;
    // The first note ends 8 ms after the split with an 8 ms release, so its fade starts exactly
    // when the second note does.
    return a * NoteEnv(t, 0.0, split + 0.008, 0.002, 4.0, 0.008) +
           b * NoteEnv(t, split, total, 0.002, 7.5, 0.06);
  });
  Normalize(out, -3.0);
  return out;
}

// Inharmonic partials with their own decay rates; higher ones die first, like a struck bell.
double Bell(double t, double freq, std::vector<Oscillator>& partials) {
  // The three tables are read by the same index, and `partials` may hold at most as many
  // oscillators as they have entries.
  static constexpr double kRatios[] = {1.0, 2.0, 2.76, 4.07, 5.43};
  static constexpr double kLevels[] = {1.0, 0.55, 0.4, 0.22, 0.12};
  static constexpr double kDecays[] = {5.0, 8.0, 11.0, 16.0, 22.0};
  double sum = 0.0;
  for (size_t i = 0; i < partials.size(); ++i) {
    const double f = freq * kRatios[i];
    const double v = partials[i].Next(f);
    // Partials close to or above half the sample rate are muted, as the oscillator would cap their
    // pitch. For note 95 (about 1976 Hz) the top ratio gives about 10727 Hz and is dropped, while
    // 4.07 gives about 8040 Hz and stays.
    if (f < 0.45 * kSampleRate) sum += v * kLevels[i] * std::exp(-kDecays[i] * t);
  }
  return sum;
}

Samples MakeCash() {
  const double chime = 0.07;
  Rng rng(202);
  // One noise value per sample feeds both filters, so thunk and clack share a source but have
  // separate filter memory.
  Svf thunkFilter, clackFilter;
  Oscillator thump(Wave::kSine);
  std::vector<Oscillator> bellLow(5, Oscillator(Wave::kSine)), bellHigh(5, Oscillator(Wave::kSine));
  Samples out = Render(0.6, [&](double t, double total) {
    // "Ka": drawer thunk plus a short mechanical clack.
    const double noise = rng.Next();
    const double thunk =
        thunkFilter.Process(noise, 900.0, 1.2).band * NoteEnv(t, 0.0, 0.12, 0.001, 45.0, 0.03);
    const double clack =
        clackFilter.Process(noise, 3500.0, 0.8).high * NoteEnv(t, 0.0, 0.04, 0.0005, 160.0, 0.01);
    const double body =
        thump.Next(70.0 + 90.0 * std::exp(-t * 40.0)) * NoteEnv(t, 0.0, 0.12, 0.001, 30.0, 0.03);
    // "Ching": two bells a fifth apart.
    double bell = 0.0;
    // The bells are advanced only from the chime onwards, so their partials start at phase zero
    // with the strike. Their decay is measured from that moment too.
    if (t >= chime) {
      const double local = t - chime;
      // The envelope has a decay rate of 0 because Bell already fades each partial. It adds just
      // the short attack and the closing fade.
      bell = (Bell(local, MidiToHz(88), bellLow) + 0.7 * Bell(local, MidiToHz(95), bellHigh)) *
             NoteEnv(t, chime, total, 0.002, 0.0, 0.08);
    }
    return 0.9 * thunk + 0.35 * clack + 0.6 * body + 0.45 * bell;
  });
  Normalize(out, -3.0);
  return out;
}

Samples MakeSold() {
  // C6, E6, G6 rising; each note keeps ringing under the next one.
  const double starts[] = {0.0, 0.1, 0.2};
  const int notes[] = {84, 88, 91};
  std::vector<Oscillator> pulses(3, Oscillator(Wave::kSquare, 0.5));
  std::vector<Oscillator> lows(3, Oscillator(Wave::kTriangle));
  std::vector<Svf> filters(3);
  Samples out = Render(0.7, [&](double t, double total) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
      // Held at zero until the note starts, so the vibrato below has no negative time to work
      // with.
      const double local = std::max(0.0, t - starts[i]);
      double freq = MidiToHz(notes[i]);
      // The last note alone gets vibrato, 0.4% either way at 6 Hz, faded in over its first 0.15 s.
      if (i == 2) freq *= 1.0 + 0.004 * std::sin(kTwoPi * 6.0 * local) * Ramp(local / 0.15);
      // The triangle runs at half the frequency, which puts a soft octave under each note.
      const double raw = 0.5 * pulses[i].Next(freq) + 0.6 * lows[i].Next(freq * 0.5);
      // The three notes share one end time. The first two decay at 9 per second and the last at 4,
      // so the top note is what remains.
      const double env = NoteEnv(t, starts[i], total, 0.003, i == 2 ? 4.0 : 9.0, 0.08);
      sum += filters[i].Process(raw, 4200.0, 0.7).low * env * (i == 2 ? 1.0 : 0.8);
    }
    return sum;
  });
  Normalize(out, -3.0);
  return out;
}

Samples MakeWarn() {
  Oscillator sawA(Wave::kSaw), sawB(Wave::kSaw), sub(Wave::kSquare, 0.5);
  Svf filter;
  Samples out = Render(0.4, [&](double t, double total) {
    // Two short buzzes, the second a little lower; the slight detune gives the "nope" growl.
    const bool second = t >= 0.2;
    // The second buzz starts at 0.21 s, so `local` is briefly negative after 0.2 s. That stretch
    // falls in the silent gap between the two envelopes.
    const double local = second ? t - 0.21 : t;
    // Each buzz sags by 6% over 0.17 s and then holds: the first goes from 110 to 103.4 Hz, the
    // second from 98 to about 92.1 Hz.
    const double base = (second ? 98.0 : 110.0) * (1.0 - 0.06 * std::min(local / 0.17, 1.0));
    const double raw = 0.5 * sawA.Next(base) + 0.5 * sawB.Next(base * 1.013) + 0.35 * sub.Next(base * 0.5);
    const double env =
        second ? NoteEnv(t, 0.21, total, 0.005, 2.0, 0.03) : NoteEnv(t, 0.0, 0.17, 0.005, 2.0, 0.03);
    // The envelope comes after the filter, so the ringing of the filter is silenced in the gap as
    // well.
    return filter.Process(raw, 1100.0, 0.9).low * env;
  });
  Normalize(out, -3.0);
  return out;
}

Samples MakeBoing() {
  Oscillator tri(Wave::kTriangle), sine(Wave::kSine);
  Samples out = Render(0.5, [&](double t, double total) {
    // Pitch springs up towards its rest note while a fast, dying wobble rides on top.
    const double base = 170.0 + 190.0 * (1.0 - std::exp(-t * 9.0));
    // The wobble swings the pitch by up to 22% at 13 Hz and dies away with a time constant of 0.2
    // s, while the base climbs from 170 towards 360 Hz.
    const double wobble = 1.0 + 0.22 * std::exp(-t * 5.0) * std::sin(kTwoPi * 13.0 * t);
    const double freq = base * wobble;
    // The sine is an octave above the triangle and follows the same bent pitch, so the two stay
    // locked together.
    const double raw = 0.7 * tri.Next(freq) + 0.4 * sine.Next(freq * 2.0);
    return raw * NoteEnv(t, 0.0, total, 0.004, 3.5, 0.08);
  });
  Normalize(out, -3.0);
  return out;
}

Samples MakeFootstep() {
  Rng rng(303);
  Svf filter;
  Oscillator thump(Wave::kSine);
  Samples out = Render(0.12, [&](double t, double total) {
    // The noise darkens as its cutoff closes from 600 towards 180 Hz, while the thump below falls
    // from 90 towards 55 Hz.
    const double cutoff = 180.0 + 420.0 * std::exp(-t * 30.0);
    const double dirt = filter.Process(rng.Next(), cutoff, 0.8).low;
    const double body = thump.Next(55.0 + 35.0 * std::exp(-t * 35.0));
    // One envelope shapes dirt and thump together. Its 4 ms attack is softer than that of the
    // click or the hit.
    return (1.0 * dirt + 0.5 * body) * NoteEnv(t, 0.0, total, 0.004, 28.0, 0.03);
  });
  Normalize(out, -6.0);
  return out;
}

Samples MakeLand() {
  Rng rng(404);
  Svf low, crunch;
  Oscillator thump(Wave::kSine);
  Samples out = Render(0.25, [&](double t, double total) {
    // Drawn once and shared, so the low rumble and the mid grit come from the same burst of noise.
    const double noise = rng.Next();
    const double rumble = low.Process(noise, 150.0 + 750.0 * std::exp(-t * 20.0), 0.8).low;
    const double grit = crunch.Process(noise, 2000.0, 1.0).band * NoteEnv(t, 0.0, total, 0.001, 60.0, 0.02);
    const double body = thump.Next(38.0 + 82.0 * std::exp(-t * 18.0));
    // The grit already has its own, much faster envelope and is added outside the main one, so it
    // is not faded twice.
    return (0.9 * rumble + 0.9 * body) * NoteEnv(t, 0.0, total, 0.003, 12.0, 0.05) + 0.25 * grit;
  });
  Normalize(out, -3.0);
  return out;
}

Samples MakeHit() {
  Rng rng(505);
  Svf snap;
  Oscillator woodA(Wave::kSine), woodB(Wave::kSine), body(Wave::kSine);
  Samples out = Render(0.2, [&](double t, double total) {
    // A sharp noise crack over two wooden resonances and a short low body.
    const double crack =
        snap.Process(rng.Next(), 1600.0, 1.0).band * NoteEnv(t, 0.0, total, 0.0008, 45.0, 0.02);
    // The two resonances are in a ratio of about 2.23, not a whole number, so they don't fuse into
    // one clear note.
    const double wood =
        (0.7 * woodA.Next(430.0) + 0.45 * woodB.Next(960.0)) * NoteEnv(t, 0.0, total, 0.001, 28.0, 0.03);
    const double low =
        body.Next(120.0 + 80.0 * std::exp(-t * 40.0)) * NoteEnv(t, 0.0, total, 0.001, 22.0, 0.04);
    return 1.2 * crack + 0.6 * wood + 0.5 * low;
  });
  Normalize(out, -3.0);
  return out;
}

Samples MakeEnemyDie() {
  Oscillator pulse(Wave::kSquare, 0.5), tri(Wave::kTriangle);
  Svf filter;
  Samples out = Render(0.6, [&](double t, double total) {
    // Falls about two and a half octaves with a wobble, getting darker as it goes.
    const double wobble = 1.0 + 0.05 * std::sin(kTwoPi * 14.0 * t);
    // The fall is exponential, so it sounds even in pitch: from 620 Hz to about 102 Hz at 0.6 s,
    // before the wobble.
    const double freq = 620.0 * std::exp(-t * 3.0) * wobble;
    const double raw = 0.45 * pulse.Next(freq) + 0.7 * tri.Next(freq);
    // The cutoff closes from 3200 Hz to about 1018 Hz at the end. It stays above the falling pitch
    // throughout, so the tone dulls without vanishing.
    const double cutoff = 800.0 + 2400.0 * std::exp(-t * 4.0);
    return filter.Process(raw, cutoff, 0.8).low * NoteEnv(t, 0.0, total, 0.005, 2.2, 0.09);
  });
  Normalize(out, -3.0);
  return out;
}

Samples MakeJump() {
  Rng rng(606);
  Svf air;
  Oscillator tone(Wave::kTriangle);
  Samples out = Render(0.25, [&](double t, double total) {
    // `total` is the time of the last sample, so progress reaches exactly 1 there and both sweeps
    // complete.
    const double progress = t / total;
    // Raising 6 to the progress sweeps the band from 500 to 3000 Hz in equal musical steps. The
    // tone below climbs from 280 to 644 Hz in the same way.
    const double swoosh = air.Process(rng.Next(), 500.0 * std::pow(6.0, progress), 1.5).band;
    const double rise = tone.Next(280.0 * std::pow(2.3, progress));
    return (0.9 * swoosh + 0.25 * rise) * NoteEnv(t, 0.0, total, 0.02, 4.0, 0.07);
  });
  Normalize(out, -4.0);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Music: a tiny step sequencer over loop-length buses
// ---------------------------------------------------------------------------------------------

// Pitched instrument: ADSR voice with an optional second oscillator, low-pass, vibrato and a
// short pitch scoop at the start of each note.
struct Voice {
  // The songs set these fields with designated initialisers, which C++20 accepts only in
  // declaration order, so reordering the members breaks those initialisers.
  Wave wave = Wave::kSquare;
  // Share of the cycle a square wave spends high. The other wave shapes ignore it.
  double duty = 0.5;
  Wave layerWave = Wave::kSine;
  // Share of the layer in the sum: 0.3 means 70% main oscillator and 30% layer. At 0 the layer is
  // not run at all.
  double layerMix = 0.0;
  // Multiplies the pitch of the note for the layer. 3.0 puts it an octave and a fifth higher,
  // which gives the bells their ring.
  double layerRatio = 1.0;
  double detuneCents = 0.0;  // adds a detuned copy of the main oscillator (pads)
  double attack = 0.005;
  // After this many seconds 37% of the way down to sustain is left. It is a divisor, so it must
  // not be zero.
  double decay = 0.2;  // time constant towards sustain
  // Level a held note settles at, relative to its peak of 1. Zero makes a plucked sound that fades
  // even while it is held.
  double sustain = 0.6;
  double release = 0.05;
  double cutoff = 0.0;  // 0 leaves the voice unfiltered
  double q = 0.7;
  double vibratoSemis = 0.0;
  double vibratoRate = 5.5;
  // Seconds before the vibrato starts. It then fades in over a further 0.1 s, so short notes stay
  // steady.
  double vibratoDelay = 0.15;
  // Pitch offset at the start of the note, in semitones. -1 starts a semitone low and slides up.
  double scoopSemis = 0.0;
  // Time constant of the slide. It is a divisor even when there is no scoop, so it must not be
  // zero.
  double scoopTime = 0.03;
};

// Renders one note from fresh oscillators. `hold` is the time until the release begins, so the
// result is longer than `hold` by the release time, and Song::Place deals with the overhang.
Samples RenderVoice(const Voice& v, double freq, double hold, float velocity) {
  // At least one sample for each part. That guarantees a level for the release to start from and a
  // non-zero divisor in its fade.
  const int holdCount = std::max(1, SecondsToSamples(hold));
  const int releaseCount = std::max(1, SecondsToSamples(v.release));
  Samples out(holdCount + releaseCount);
  Oscillator primary(v.wave, v.duty), twin(v.wave, v.duty), layer(v.layerWave);
  // 1200 cents make an octave, so 9 cents give a ratio of about 1.0052. The slow beating between
  // the two copies thickens the sound.
  const double twinRatio = std::pow(2.0, v.detuneCents / 1200.0);
  Svf filter;
  // Keeps the last level of the hold for the release to fade from. A note let go during its attack
  // therefore fades from that partial level without a jump.
  double level = 0.0;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    const double t = i / static_cast<double>(kSampleRate);
    // The scoop shrinks exponentially: with -1 semitone and 0.02 s it is about -0.37 after 20 ms.
    // Scoop and vibrato add up in semitones before the conversion to a frequency.
    double semis = v.scoopSemis * std::exp(-t / v.scoopTime);
    if (v.vibratoSemis > 0.0) {
      semis += v.vibratoSemis * Ramp((t - v.vibratoDelay) / 0.1) * std::sin(kTwoPi * v.vibratoRate * t);
    }
    const double f = freq * std::pow(2.0, semis / 12.0);
    double s = primary.Next(f);
    // Averaging the pair instead of adding it keeps the voice at about the same level with and
    // without detune.
    if (v.detuneCents != 0.0) s = 0.5 * (s + twin.Next(f * twinRatio));
    if (v.layerMix > 0.0) s = (1.0 - v.layerMix) * s + v.layerMix * layer.Next(f * v.layerRatio);
    if (v.cutoff > 0.0) s = filter.Process(s, v.cutoff, v.q).low;
    if (i < holdCount) {
      const double a = v.attack > 0.0 ? Ramp(t / v.attack) : 1.0;
      // Rises along the ramp and then sinks from 1 to sustain. With sustain 0.55 and decay 0.35,
      // the level is about 0.72 at 0.35 s after the attack.
      level = a * (v.sustain + (1.0 - v.sustain) * std::exp(-std::max(0.0, t - v.attack) / v.decay));
      out[i] = static_cast<float>(s * level * velocity);
    } else {
      // The last sample of the release is exactly zero.
      const double r = 1.0 - (i - holdCount + 1) / static_cast<double>(releaseCount);
      out[i] = static_cast<float>(s * level * Ramp(r) * velocity);
    }
  }
  return out;
}

using Instrument = std::function<Samples(double freq, double hold, float velocity)>;
using Drum = std::function<Samples(float velocity)>;

// The voice is captured by value, so an Instrument stays usable after the Voice it was made from
// has gone or changed.
Instrument Play(const Voice& v) {
  return [v](double freq, double hold, float velocity) { return RenderVoice(v, freq, hold, velocity); };
}

// Holds the tempo and the loop-length mix. A part is written to a bus from NewBus with Place, the
// bus is optionally echoed, and Mix adds it to the total. Finish comes last.
class Song {
 public:
  // The length is rounded to whole samples once, here: 16 beats at 108 bpm give 196000. Buses copy
  // that length, so they line up with the mix.
  Song(double bpm, int beats) : bpm_(bpm), beats_(beats), mix_(SecondsToSamples(beats * 60.0 / bpm), 0.0f) {}

  double Bpm() const { return bpm_; }
  int Beats() const { return beats_; }
  double BeatSeconds() const { return 60.0 / bpm_; }
  Samples NewBus() const { return Samples(mix_.size(), 0.0f); }

  // Tails running past the end wrap round to the start: that is what makes the loop seamless.
  void Place(Samples& bus, const Samples& sound, double beat, float gain) const {
    const size_t length = bus.size();
    // Rounded from the beat position itself, not added up step by step, so rounding errors don't
    // pile up over the loop.
    const size_t start = static_cast<size_t>(std::lround(beat * BeatSeconds() * kSampleRate)) % length;
    // The bus is added to, not overwritten, so chords and overlapping tails sum. The modulo also
    // copes with a sound longer than the whole loop.
    for (size_t i = 0; i < sound.size(); ++i) bus[(start + i) % length] += gain * sound[i];
  }

  // Reads as many samples as the mix has, so the bus must come from NewBus of the same song.
  void Mix(const Samples& bus, float gain) {
    for (size_t i = 0; i < mix_.size(); ++i) mix_[i] += gain * bus[i];
  }

  Samples Finish() {
    // The peak is set after all buses are summed, so the gains passed to Mix set the balance
    // between parts, not the final loudness. Mixing a bus in after this would break that peak.
    Normalize(mix_, -3.0);
    return mix_;
  }

 private:
  double bpm_;
  int beats_;
  Samples mix_;
};

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) {
    // A bar line is skipped only when it stands alone between spaces. Stuck to a note it would
    // become part of the note's name.
    if (word != "|") out.push_back(word);
  }
  return out;
}

// "C4" is MIDI 60; accepts '#' and 'b' accidentals.
int ParseNote(const std::string& name) {
  static constexpr int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  // The name must start with a capital A to G, as the letter is used directly as a table index.
  // Capitals also keep the note B apart from the flat sign 'b'.
  int semis = kSemis[name.at(0) - 'A'];
  size_t pos = 1;
  if (pos < name.size() && name[pos] == '#')
    semis++, pos++;
  else if (pos < name.size() && name[pos] == 'b')
    semis--, pos++;
  // "F#5" is 12 * 6 + 6 = 78 and "Bb1" is 12 * 2 + 10 = 34. stoi throws if no octave number
  // follows.
  return 12 * (std::stoi(name.substr(pos)) + 1) + semis;
}

// "C4+E4+G4" gives 60, 64, 67 in the order written, and PlayChords picks chord tones by that
// order. A single note name gives a list of one.
std::vector<int> ParseChord(const std::string& text) {
  std::vector<int> notes;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, '+');) notes.push_back(ParseNote(part));
  return notes;
}

// Swing delays the odd steps by a fraction of a step. With two steps per beat and 0.33, step 1
// falls on beat 0.665 instead of 0.5, close to a triplet feel.
double StepBeat(int step, double stepsPerBeat, double swing) {
  return (step + (step % 2 == 1 ? swing : 0.0)) / stepsPerBeat;
}

// A note that has started but whose length is not yet known. It grows with every hold and is
// rendered when something else follows.
struct PendingNote {
  std::vector<int> notes;
  int start = 0;
  int steps = 0;
};

void Emit(const Song& song, Samples& bus, const PendingNote& note, double stepsPerBeat, double swing,
          const Instrument& instrument, float gain) {
  // Nothing is pending before the first note or after a rest, so callers may call this at every
  // change without checking.
  if (note.notes.empty() || note.steps == 0) return;
  const double beat = StepBeat(note.start, stepsPerBeat, swing);
  // The end goes through the same swing as the start, so a note reaches exactly to the next step.
  // With 0.33 and two steps per beat, a one-step note lasts 0.665 beats from step 0 and 0.335 from
  // step 1.
  const double endBeat = StepBeat(note.start + note.steps, stepsPerBeat, swing);
  const double hold = (endBeat - beat) * song.BeatSeconds();
  // Chord tones are rendered one by one and summed on the bus, so a chord is louder than a single
  // note at the same gain.
  for (int midi : note.notes) song.Place(bus, instrument(MidiToHz(midi), hold, 1.0f), beat, gain);
}

// Melody line on a step grid: a note name (or '+'-joined chord) starts a note, '-' holds it,
// '.' rests and '|' is only a bar line. The pattern repeats until the song is covered.
void PlayMelody(const Song& song, Samples& bus, const std::string& pattern, double stepsPerBeat,
                const Instrument& instrument, float gain, double swing = 0.0) {
  const std::vector<std::string> tokens = Tokens(pattern);
  // The song sets the number of steps, not the pattern: 16 beats at 2 steps per beat are 32. A
  // shorter pattern repeats and a longer one is cut off.
  const int totalSteps = static_cast<int>(std::lround(song.Beats() * stepsPerBeat));
  PendingNote current;
  for (int step = 0; step < totalSteps; ++step) {
    // The pattern needs at least one token, or the modulo divides by zero.
    const std::string& token = tokens[step % tokens.size()];
    if (token == "-") {
      // A hold after a rest, or at the very start, has nothing to extend and stays silent.
      if (!current.notes.empty()) current.steps++;
      continue;
    }
    // A new note or a rest ends the pending one, so it must be rendered before `current` is
    // replaced.
    Emit(song, bus, current, stepsPerBeat, swing, instrument, gain);
    current = {};
    if (token != ".") current = {ParseChord(token), step, 1};
  }
  // The last note has no following token to end it, so it is rendered here. Its tail wraps to the
  // start of the loop in Place.
  Emit(song, bus, current, stepsPerBeat, swing, instrument, gain);
}

// Chord-driven part (arpeggios, stabs, bass figures), one chord per bar. Each rhythm character is
// a step: a digit plays that chord tone (indices past the top wrap up an octave), 'x' plays the
// whole chord, '-' holds and '.' rests.
void PlayChords(const Song& song, Samples& bus, const std::vector<std::string>& chords,
                const std::string& rhythm, double stepsPerBeat, int beatsPerBar, const Instrument& instrument,
                float gain, double swing = 0.0) {
  std::string steps;
  for (char c : rhythm) {
    if (c != ' ' && c != '|') steps += c;
  }
  // Eight for 2 steps per beat in a 4-beat bar. The rhythm needs at least this many characters
  // once spaces and bar lines are gone, and any beyond that are not played.
  const int stepsPerBar = static_cast<int>(std::lround(stepsPerBeat * beatsPerBar));
  const int totalSteps = static_cast<int>(std::lround(song.Beats() * stepsPerBeat));
  PendingNote current;
  for (int step = 0; step < totalSteps; ++step) {
    // The chord follows from the bar number, and the list starts again when the song has more bars
    // than chords.
    const std::vector<int> chord = ParseChord(chords[(step / stepsPerBar) % chords.size()]);
    const char c = steps[step % stepsPerBar];
    if (c == '-') {
      // A hold that crosses a bar line keeps the old chord sounding, since the pending note
      // already has its pitches.
      if (!current.notes.empty()) current.steps++;
      continue;
    }
    Emit(song, bus, current, stepsPerBeat, swing, instrument, gain);
    current = {};
    if (c == 'x') {
      current = {chord, step, 1};
    } else if (c >= '0' && c <= '9') {
      const int index = c - '0';
      const int n = static_cast<int>(chord.size());
      // With the chord C4+E4+G4, digit 3 gives index 0 plus 12, which is C5. With a one-note
      // chord, digit 1 is the same note an octave up, which the bass lines use.
      current = {{chord[index % n] + 12 * (index / n)}, step, 1};
    }
  }
  Emit(song, bus, current, stepsPerBeat, swing, instrument, gain);
}

// Drum line: 'X' accent, 'x' normal, 'o' ghost, '.' rest; spaces and '|' are ignored.
void PlayDrums(const Song& song, Samples& bus, const std::string& pattern, double stepsPerBeat,
               const Drum& drum, float gain, double swing = 0.0) {
  std::string steps;
  for (char c : pattern) {
    if (c != ' ' && c != '|') steps += c;
  }
  const int totalSteps = static_cast<int>(std::lround(song.Beats() * stepsPerBeat));
  for (int step = 0; step < totalSteps; ++step) {
    const char c = steps[step % steps.size()];
    // Any other character counts as a rest, so a mistyped mark is silent and raises no error.
    const float velocity = c == 'X' ? 1.0f : c == 'x' ? 0.7f : c == 'o' ? 0.4f : 0.0f;
    // The drum decides its own length, so a hit rings on over later steps and hits may overlap.
    // Velocity reaches the drum and `gain` scales the finished hit.
    if (velocity > 0.0f) song.Place(bus, drum(velocity), StepBeat(step, stepsPerBeat, swing), gain);
  }
}

// Feed-forward echo that reads around the loop, so the echoes of the last bar land in the first.
void LoopEcho(Samples& bus, double delaySeconds, float feedback, int taps) {
  // The taps read this untouched copy. Reading the bus while writing to it would echo the echoes.
  const Samples dry = bus;
  const size_t length = bus.size();
  const size_t delay = static_cast<size_t>(SecondsToSamples(delaySeconds));
  float gain = 1.0f;
  for (int tap = 1; tap <= taps; ++tap) {
    // Each tap is quieter by the same factor: with 0.28 the first two are at 0.28 and about 0.078.
    gain *= feedback;
    const size_t offset = (delay * tap) % length;
    // Adding the length before subtracting keeps the unsigned index from going below zero for the
    // first samples of the loop.
    for (size_t i = 0; i < length; ++i) bus[i] += gain * dry[(i + length - offset) % length];
  }
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  // The trailing space keeps the copies readable and is ignored by PlayDrums, so just the marks
  // count as steps.
  for (int i = 0; i < count; ++i) out += text + " ";
  return out;
}

// ---------------------------------------------------------------------------------------------
// Drum kit. Every hit reseeds its noise, so a drum sounds the same each time, like a sample.
// ---------------------------------------------------------------------------------------------

Samples Kick(float velocity) {
  Oscillator body(Wave::kSine);
  Rng rng(1);
  Svf click;
  return Render(0.28, [&](double t, double total) {
    // The pitch falls from 158 towards 48 Hz with a time constant of about 36 ms, which gives the
    // punch. The beater noise is gone within a few milliseconds.
    const double tone =
        body.Next(48.0 + 110.0 * std::exp(-t * 28.0)) * NoteEnv(t, 0.0, total, 0.001, 9.0, 0.04);
    const double beater =
        click.Process(rng.Next(), 2500.0, 0.7).low * NoteEnv(t, 0.0, total, 0.0005, 250.0, 0.01);
    // Velocity scales the finished hit, so a softer kick has the same tone at a lower level.
    return velocity * (tone + 0.3 * beater);
  });
}

Samples Snare(float velocity) {
  Oscillator body(Wave::kTriangle);
  Rng rng(2);
  Svf filter;
  return Render(0.2, [&](double t, double total) {
    const double noise =
        filter.Process(rng.Next(), 1900.0, 0.6).band * NoteEnv(t, 0.0, total, 0.001, 18.0, 0.04);
    // A short drum-skin tone falling from 230 towards 180 Hz. It decays faster than the noise, so
    // the rattle outlasts it.
    const double tone =
        body.Next(180.0 + 50.0 * std::exp(-t * 40.0)) * NoteEnv(t, 0.0, total, 0.001, 30.0, 0.04);
    return velocity * (1.3 * noise + 0.5 * tone);
  });
}

Samples Hat(float velocity, bool open) {
  Rng rng(3);
  Svf filter;
  return Render(open ? 0.25 : 0.06, [&](double t, double total) {
    // Open and closed hats share the same noise and filter and differ in length and decay alone.
    const double decay = open ? 12.0 : 70.0;
    return velocity * filter.Process(rng.Next(), 7000.0, 0.7).high *
           NoteEnv(t, 0.0, total, 0.0008, decay, 0.02);
  });
}

Samples Clap(float velocity) {
  Rng rng(4);
  Svf filter;
  return Render(0.2, [&](double t, double total) {
    // Three quick slaps smeared together, then a short room tail.
    double env = 0.0;
    // The slaps start at 0, 10 and 20 ms. At 220 per second each has dropped to about 11% when the
    // next begins, so they stay distinct, and the tail then takes over at 30 ms.
    for (int i = 0; i < 3; ++i) env += NoteEnv(t, 0.01 * i, total, 0.0008, 220.0, 0.005);
    env += 0.6 * NoteEnv(t, 0.03, total, 0.002, 20.0, 0.04);
    return velocity * filter.Process(rng.Next(), 1200.0, 1.2).band * env * 1.5;
  });
}

Samples Tom(float velocity, double freq) {
  Oscillator body(Wave::kSine);
  return Render(0.3, [&](double t, double total) {
    // Starts at one and a half times the given pitch and settles on it, so a 220 Hz tom begins at
    // 330 Hz.
    return velocity * body.Next(freq * (1.0 + 0.5 * std::exp(-t * 25.0))) *
           NoteEnv(t, 0.0, total, 0.001, 10.0, 0.05);
  });
}

Samples Shaker(float velocity) {
  Rng rng(5);
  Svf filter;
  return Render(0.08, [&](double t, double total) {
    // The 8 ms attack, the slowest in the kit, turns the noise into a swish instead of a tick.
    return velocity * filter.Process(rng.Next(), 5000.0, 1.0).band *
           NoteEnv(t, 0.0, total, 0.008, 40.0, 0.02);
  });
}

Samples Rim(float velocity) {
  Oscillator body(Wave::kSine);
  Rng rng(6);
  Svf filter;
  return Render(0.06, [&](double t, double total) {
    const double tone = body.Next(900.0) * NoteEnv(t, 0.0, total, 0.0008, 80.0, 0.015);
    const double tick =
        filter.Process(rng.Next(), 3000.0, 1.0).band * NoteEnv(t, 0.0, total, 0.0005, 200.0, 0.01);
    return velocity * (0.6 * tone + 0.6 * tick);
  });
}

const Drum kKick = Kick;
const Drum kSnare = Snare;
const Drum kClap = Clap;
const Drum kShaker = Shaker;
const Drum kRim = Rim;
// Hat takes a second argument, so it is bound here to fit the Drum signature.
const Drum kClosedHat = [](float v) { return Hat(v, false); };
const Drum kOpenHat = [](float v) { return Hat(v, true); };

// The pitch is captured by value, so the result can be passed on as a temporary.
Drum TomAt(double freq) {
  return [freq](float v) { return Tom(v, freq); };
}

// ---------------------------------------------------------------------------------------------
// Music loops
// ---------------------------------------------------------------------------------------------

// Calm and friendly: C major, 108 bpm, C Am F G.
Samples MakeMainMenu() {
  Song song(108.0, 16);

  // The triangle carries the tune, and the 30% square layer adds an edge that the 2600 Hz cutoff
  // keeps mild.
  Voice lead{.wave = Wave::kTriangle,
             .layerWave = Wave::kSquare,
             .layerMix = 0.3,
             .attack = 0.012,
             .decay = 0.35,
             .sustain = 0.55,
             .release = 0.12,
             .cutoff = 2600.0,
             .vibratoSemis = 0.12,
             .vibratoDelay = 0.2};
  Samples leadBus = song.NewBus();
  // Two steps per beat and eight tokens per bar, so the 32 tokens fill the four bars exactly.
  PlayMelody(song, leadBus,
             "E5 - - G5 A5 - G5 - | E5 - C5 - D5 E5 - - | F5 - A5 - G5 - F5 E5 | D5 - - - B4 - D5 -", 2,
             Play(lead), 1.0f);
  // The echo works on the bus in place and must run before Mix, which takes the bus as it stands
  // at that moment. The delay is three quarters of a beat, so it falls between the eighths.
  LoopEcho(leadBus, 0.75 * song.BeatSeconds(), 0.28f, 2);

  Voice bass{.wave = Wave::kTriangle, .attack = 0.006, .decay = 0.4, .sustain = 0.7, .release = 0.08};
  Samples bassBus = song.NewBus();
  PlayMelody(song, bassBus, "C3 - G2 - | A2 - E2 - | F2 - C3 - | G2 - B2 D3", 1, Play(bass), 1.0f);

  // Zero sustain makes these plucks, and the narrow pulse keeps them thin under the lead.
  Voice arp{.wave = Wave::kSquare,
            .duty = 0.125,
            .attack = 0.003,
            .decay = 0.1,
            .sustain = 0.0,
            .release = 0.06,
            .cutoff = 1800.0};
  Samples arpBus = song.NewBus();
  // One bar of eighths that runs up and down the chord. The 3 is the lowest note an octave higher.
  PlayChords(song, arpBus, {"C4+E4+G4", "A3+C4+E4", "F3+A3+C4", "G3+B3+D4"}, "01213121", 2, 4, Play(arp),
             1.0f);

  Samples drums = song.NewBus();
  // At 4 steps per beat, 16 characters are one bar, which repeats through the song. Drums that
  // share a bus keep their balance through the gain given here.
  PlayDrums(song, drums, "X.......x.......", 4, kKick, 0.8f);
  PlayDrums(song, drums, "....x.......x...", 4, kRim, 0.35f);
  PlayDrums(song, drums, "..x...x...x...x.", 4, kClosedHat, 0.2f);

  song.Mix(leadBus, 0.55f);
  song.Mix(bassBus, 0.6f);
  song.Mix(arpBus, 0.18f);
  song.Mix(drums, 0.6f);
  return song.Finish();
}

// Upbeat play: G major, 116 bpm, G Em C D.
Samples MakePlayground() {
  Song song(116.0, 16);

  Voice lead{.wave = Wave::kSquare,
             .duty = 0.5,
             .attack = 0.004,
             .decay = 0.15,
             .sustain = 0.5,
             .release = 0.04,
             .cutoff = 3500.0,
             .vibratoSemis = 0.1,
             .vibratoDelay = 0.18};
  Samples leadBus = song.NewBus();
  // Sixteenth-note steps here, so a bar takes 16 tokens, twice as many as in the bass line below.
  PlayMelody(song, leadBus,
             "G5 - . G5 B5 - D6 - B5 - G5 - A5 - B5 - | E5 - . E5 G5 - B5 - A5 - G5 - F#5 - E5 - | "
             "C5 - E5 - G5 - C6 - B5 - A5 - G5 - E5 - | D5 - F#5 - A5 - - - G5 - F#5 - D5 - . .",
             4, Play(lead), 1.0f);

  Voice bass{.wave = Wave::kTriangle,
             .layerWave = Wave::kSquare,
             .layerMix = 0.25,
             .attack = 0.004,
             .decay = 0.15,
             .sustain = 0.6,
             .release = 0.04,
             .cutoff = 1200.0};
  Samples bassBus = song.NewBus();
  PlayMelody(song, bassBus,
             "G2 - G3 . G2 - D3 . | E2 - E3 . E2 - B2 . | C3 - C4 . C3 - G2 . | D3 - D4 . D3 - A2 .", 2,
             Play(bass), 1.0f);

  Voice stab{.wave = Wave::kSquare,
             .duty = 0.25,
             .attack = 0.003,
             .decay = 0.07,
             .sustain = 0.0,
             .release = 0.05,
             .cutoff = 2500.0};
  Samples stabBus = song.NewBus();
  // The stabs fall on the off-beats, between the bass notes on the beat. From each of the first
  // two chords to the next just one note moves, and by a step or less.
  PlayChords(song, stabBus, {"G4+B4+D5", "G4+B4+E5", "G4+C5+E5", "F#4+A4+D5"}, ".x.x.x.x", 2, 4, Play(stab),
             1.0f);

  Samples drums = song.NewBus();
  PlayDrums(song, drums, "X.......X.x.....", 4, kKick, 1.0f);
  PlayDrums(song, drums, "....X.......X...", 4, kSnare, 0.7f);
  // The ghost strokes fall just before the next eighth, which gives the hat its skip.
  PlayDrums(song, drums, "x.xox.xox.xox.xo", 4, kClosedHat, 0.35f);

  song.Mix(leadBus, 0.4f);
  song.Mix(bassBus, 0.6f);
  song.Mix(stabBus, 0.12f);
  song.Mix(drums, 0.55f);
  return song.Finish();
}

// Faster and tense: E minor, 160 bpm, six bars ending on the B major dominant.
Samples MakeGameplay2() {
  // Six bars of four beats, exactly 9 seconds. Parts written for a four-bar phrase would not close
  // at the loop point.
  Song song(160.0, 24);

  Voice lead{.wave = Wave::kSquare,
             .duty = 0.5,
             .attack = 0.003,
             .decay = 0.1,
             .sustain = 0.35,
             .release = 0.03,
             .cutoff = 3000.0};
  Samples leadBus = song.NewBus();
  PlayMelody(song, leadBus,
             "E5 . B4 . E5 . F#5 G5 - - F#5 . E5 . D5 . | E5 . C5 . E5 . F#5 G5 - - A5 . G5 . F#5 . | "
             "B5 . G5 . E5 . G5 B5 - - C6 . B5 . A5 . | G5 . E5 . C5 . E5 G5 - - A5 . G5 . E5 . | "
             "A5 - - - C6 - - - B5 - A5 - G5 - F#5 - | D#5 - - - F#5 - - - B5 - - - A5 - F#5 -",
             4, Play(lead), 1.0f);

  Voice bass{
      .wave = Wave::kSaw, .attack = 0.003, .decay = 0.1, .sustain = 0.6, .release = 0.03, .cutoff = 700.0};
  Samples bassBus = song.NewBus();
  // Six one-note chords, one for each bar. The 1 in the rhythm jumps up an octave because the
  // chord has no second tone.
  PlayChords(song, bassBus, {"E2", "C2", "E2", "C2", "A1", "B1"}, "00100010", 2, 4, Play(bass), 1.0f);

  Voice pulse{.wave = Wave::kSquare,
              .duty = 0.125,
              .attack = 0.002,
              .decay = 0.05,
              .sustain = 0.0,
              .release = 0.04,
              .cutoff = 2000.0};
  Samples pulseBus = song.NewBus();
  // Groups of three sixteenths run against the four-beat bar: five groups make 15 steps, and the
  // final 1 fills the bar so that the next starts on the lowest note again.
  PlayChords(song, pulseBus, {"E4+G4+B4", "E4+G4+C5", "E4+G4+B4", "E4+G4+C5", "E4+A4+C5", "D#4+F#4+B4"},
             "0120120120120121", 4, 4, Play(pulse), 1.0f);

  Samples drums = song.NewBus();
  PlayDrums(song, drums, "X...x...X...x...", 4, kKick, 1.0f);
  // Five plain bars and one with extra strokes at the end make 96 steps, so the fill is heard once
  // per loop.
  PlayDrums(song, drums, Repeat("....X.......X...", 5) + "....X.......X.xx", 4, kSnare, 0.7f);
  PlayDrums(song, drums, "xoxoxoxoxoxoxoxo", 4, kClosedHat, 0.3f);

  song.Mix(leadBus, 0.4f);
  song.Mix(bassBus, 0.5f);
  song.Mix(pulseBus, 0.12f);
  song.Mix(drums, 0.55f);
  return song.Finish();
}

// Bouncy: F major, 120 bpm, shuffled eighths, F Dm Bb C.
Samples MakeGameplay() {
  Song song(120.0, 16);
  // Passed to every part below. A part left without it would play its off-beats early against the
  // others.
  const double shuffle = 0.33;

  // Each note starts a semitone low and slides up within a few hundredths of a second, which
  // supplies the bounce.
  Voice lead{.wave = Wave::kTriangle,
             .layerWave = Wave::kSquare,
             .layerMix = 0.35,
             .attack = 0.004,
             .decay = 0.12,
             .sustain = 0.4,
             .release = 0.05,
             .cutoff = 3200.0,
             .scoopSemis = -1.0,
             .scoopTime = 0.02};
  Samples leadBus = song.NewBus();
  PlayMelody(song, leadBus,
             "A4 C5 F5 - A5 - G5 F5 | D5 - F5 - A5 G5 F5 - | D5 - Bb4 D5 F5 - E5 D5 | C5 E5 G5 - E5 - C5 -",
             2, Play(lead), 1.0f, shuffle);

  Voice bass{.wave = Wave::kTriangle,
             .layerWave = Wave::kSquare,
             .layerMix = 0.2,
             .attack = 0.004,
             .decay = 0.12,
             .sustain = 0.5,
             .release = 0.04,
             .cutoff = 1000.0};
  Samples bassBus = song.NewBus();
  // Each pair is a root and its fifth, played in turn on the beats. The notes start on even steps,
  // which swing does not move, but end on swung ones, so they last 0.665 of a beat.
  PlayChords(song, bassBus, {"F2+C3", "D2+A2", "Bb1+F2", "C2+G2"}, "0.1.0.1.", 2, 4, Play(bass), 1.0f,
             shuffle);

  Voice stab{.wave = Wave::kSquare,
             .duty = 0.25,
             .attack = 0.003,
             .decay = 0.06,
             .sustain = 0.0,
             .release = 0.05,
             .cutoff = 2400.0};
  Samples stabBus = song.NewBus();
  PlayChords(song, stabBus, {"A3+C4+F4", "A3+D4+F4", "Bb3+D4+F4", "G3+C4+E4"}, ".x.x.x.x", 2, 4, Play(stab),
             1.0f, shuffle);

  Samples drums = song.NewBus();
  PlayDrums(song, drums, "X...X.x.", 2, kKick, 1.0f, shuffle);
  PlayDrums(song, drums, "..X...X.", 2, kSnare, 0.6f, shuffle);
  // The ghosts sit on the odd steps, so in the drums the shuffle is heard in the hat. Kick and
  // snare use even steps.
  PlayDrums(song, drums, "xoxoxoxo", 2, kClosedHat, 0.3f, shuffle);

  song.Mix(leadBus, 0.5f);
  song.Mix(bassBus, 0.6f);
  song.Mix(stabBus, 0.12f);
  song.Mix(drums, 0.55f);
  return song.Finish();
}

// Drum-heavy beat zone: D minor, 112 bpm, a syncopated groove with a tom fill every fourth bar.
Samples MakeBeat() {
  Song song(112.0, 16);

  Samples drums = song.NewBus();
  // Three equal bars and a thinner fourth make a 64-step phrase. The drum lines below are built
  // the same way so their fourth bars meet.
  PlayDrums(song, drums, Repeat("X..x..x.X.x.....", 3) + "X..x..x.X.......", 4, kKick, 1.0f);
  PlayDrums(song, drums, Repeat("....X.......X...", 3) + "....X..........x", 4, kSnare, 0.75f);
  PlayDrums(song, drums, Repeat("....X.......X...", 3) + "....X...........", 4, kClap, 0.5f);
  // The rest near the end of each plain bar is where the open hat of the next line sounds. In the
  // fourth bar the hat stops halfway to leave room for the toms.
  PlayDrums(song, drums, Repeat("XoxoXoxoXoxoXo.o", 3) + "XoxoXoxo........", 4, kClosedHat, 0.35f);
  PlayDrums(song, drums, Repeat("..............x.", 3) + "................", 4, kOpenHat, 0.3f);
  // The three tom lines hand over to each other in the second half of the fourth bar: 220 Hz at
  // steps 8 and 9, 160 Hz at 10 and 11, 110 Hz at 12 and 14.
  PlayDrums(song, drums, Repeat("................", 3) + "........Xx......", 4, TomAt(220.0), 0.6f);
  PlayDrums(song, drums, Repeat("................", 3) + "..........Xx....", 4, TomAt(160.0), 0.65f);
  PlayDrums(song, drums, Repeat("................", 3) + "............X.x.", 4, TomAt(110.0), 0.7f);

  Voice bass{.wave = Wave::kSine,
             .layerWave = Wave::kSquare,
             .layerMix = 0.25,
             .attack = 0.004,
             .decay = 0.2,
             .sustain = 0.7,
             .release = 0.05,
             .cutoff = 500.0};
  Samples bassBus = song.NewBus();
  // Each chord is a single note, so the 1 in the rhythm plays it an octave up, D3 above D2.
  PlayChords(song, bassBus, {"D2", "D2", "Bb1", "C2"}, "0-.0..0-..1.0-..", 4, 4, Play(bass), 1.0f);

  Voice lead{.wave = Wave::kSquare,
             .duty = 0.5,
             .attack = 0.003,
             .decay = 0.12,
             .sustain = 0.3,
             .release = 0.05,
             .cutoff = 2800.0};
  Samples leadBus = song.NewBus();
  PlayMelody(song, leadBus,
             "D5 . . D5 . . F5 . . . G5 . A5 - . . | C6 . . A5 . . G5 . . . F5 . G5 - . . | "
             "D5 . . D5 . . F5 . . . G5 . Bb5 - . . | C6 - . A5 - . G5 - E5 - . . . . . .",
             4, Play(lead), 1.0f);
  LoopEcho(leadBus, 0.75 * song.BeatSeconds(), 0.3f, 2);

  song.Mix(drums, 0.7f);
  song.Mix(bassBus, 0.7f);
  song.Mix(leadBus, 0.3f);
  return song.Finish();
}

// Light and airy: D major, 104 bpm, Dmaj7 Bm7 Gmaj7 A7, soft bells and a breathy lead.
Samples MakePlaygroundZone() {
  Song song(104.0, 16);

  // No cutoff is set, so the voice skips the filter. The quarter-second release lets neighbouring
  // notes melt together.
  Voice lead{.wave = Wave::kSine,
             .layerWave = Wave::kTriangle,
             .layerMix = 0.3,
             .attack = 0.04,
             .decay = 0.5,
             .sustain = 0.7,
             .release = 0.25,
             .vibratoSemis = 0.15,
             .vibratoRate = 5.0,
             .vibratoDelay = 0.25};
  Samples leadBus = song.NewBus();
  PlayMelody(song, leadBus,
             "F#5 - - - A5 - E5 - | D5 - - - F#5 - C#5 - | B4 - D5 - F#5 - - E5 | E5 - - - - - . .", 2,
             Play(lead), 1.0f);
  LoopEcho(leadBus, 0.75 * song.BeatSeconds(), 0.35f, 3);

  // The layer at three times the pitch supplies the metallic overtone, and zero sustain lets each
  // strike die away.
  Voice bell{.wave = Wave::kSine,
             .layerWave = Wave::kSine,
             .layerMix = 0.2,
             .layerRatio = 3.0,
             .attack = 0.003,
             .decay = 0.25,
             .sustain = 0.0,
             .release = 0.2};
  Samples bellBus = song.NewBus();
  // These chords have four notes, so the digit 4 in the middle of the bar is the lowest one an
  // octave up.
  PlayChords(song, bellBus, {"D4+F#4+A4+C#5", "B3+D4+F#4+A4", "G3+B3+D4+F#4", "A3+C#4+E4+G4"}, "01234321", 2,
             4, Play(bell), 1.0f);

  Voice bass{.wave = Wave::kTriangle, .attack = 0.02, .decay = 0.6, .sustain = 0.6, .release = 0.15};
  Samples bassBus = song.NewBus();
  PlayMelody(song, bassBus, "D3 - - - A2 - - - | B2 - - - F#2 - - - | G2 - - - D3 - - - | A2 - - - E2 - - -",
             2, Play(bass), 1.0f);

  Samples drums = song.NewBus();
  PlayDrums(song, drums, "..x...x...x...x.", 4, kShaker, 0.35f);
  PlayDrums(song, drums, "....x.......x...", 4, kRim, 0.2f);
  PlayDrums(song, drums, "x.........o.....", 4, kKick, 0.5f);

  song.Mix(leadBus, 0.45f);
  song.Mix(bellBus, 0.25f);
  song.Mix(bassBus, 0.5f);
  song.Mix(drums, 0.5f);
  return song.Finish();
}

// Short ambient pad for loading screens: 60 bpm, Am9 to Fmaj7 with a few slow bell tones.
Samples MakeLoading() {
  Song song(60.0, 8);

  // The slow attack and long release make the chords swell and overlap. The detuned saw copy gives
  // movement under the low cutoff.
  Voice pad{.wave = Wave::kSaw,
            .detuneCents = 9.0,
            .attack = 1.2,
            .decay = 2.0,
            .sustain = 0.85,
            .release = 1.6,
            .cutoff = 900.0};
  Samples padBus = song.NewBus();
  // One step per beat, so each chord is held for four seconds. The 1.6 s release of the second
  // wraps to the start, where it fades out under the rising first chord and hides the loop point.
  PlayChords(song, padBus, {"A2+E3+G3+B3+C4", "F2+C3+E3+G3+A3"}, "x---", 1, 4, Play(pad), 1.0f);

  Voice bell{.wave = Wave::kSine,
             .layerWave = Wave::kSine,
             .layerMix = 0.15,
             .layerRatio = 3.0,
             .attack = 0.005,
             .decay = 0.6,
             .sustain = 0.0,
             .release = 0.4};
  Samples bellBus = song.NewBus();
  PlayMelody(song, bellBus, "E5 - - - . . B4 - | . . . . C5 - - - | A4 - - - . . E5 - | . . . . . . . .", 2,
             Play(bell), 1.0f);
  // The delay is given in seconds here. At 60 bpm a beat lasts one second, so it is three quarters
  // of a beat as in the other songs.
  LoopEcho(bellBus, 0.75, 0.35f, 3);

  Samples ticks = song.NewBus();
  PlayDrums(song, ticks, "o.x.", 2, kShaker, 0.25f);

  song.Mix(padBus, 0.35f);
  song.Mix(bellBus, 0.4f);
  song.Mix(ticks, 0.3f);
  return song.Finish();
}

// Pairs a file name, without extension, with the function that renders it. A new sound needs one
// such function and one row in the table in main.
struct Asset {
  const char* name;
  Samples (*make)();
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: soundgen OUTPUT_DIR\n";
    // Status 2 marks wrong usage, while a file that can't be written ends with 1.
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // An existing directory is fine. If it can't be created, this overload throws.
  std::filesystem::create_directories(dir);

  // The generators create their own oscillators, filters and noise on each call, so the order of
  // the rows has no effect on the sound.
  const Asset assets[] = {
      {"click", MakeClick},
      {"coin", MakeCoin},
      {"cash", MakeCash},
      {"sold", MakeSold},
      {"warn", MakeWarn},
      {"boing", MakeBoing},
      {"footstep", MakeFootstep},
      {"land", MakeLand},
      {"hit", MakeHit},
      {"enemy_die", MakeEnemyDie},
      {"jump", MakeJump},
      {"music_mainmenu", MakeMainMenu},
      {"music_playground", MakePlayground},
      {"music_gameplay2", MakeGameplay2},
      {"music_gameplay", MakeGameplay},
      {"music_beat", MakeBeat},
      {"music_playground_zone", MakePlaygroundZone},
      {"music_loading", MakeLoading},
  };

  for (const Asset& asset : assets) {
    // Rendered and written one at a time, so a single sound is in memory at once.
    const Samples samples = asset.make();
    const std::filesystem::path path = dir / (std::string(asset.name) + ".wav");
    if (!WriteWav(path, samples)) {
      std::cerr << "soundgen: cannot write " << path << "\n";
      // Stops at the first file that fails. Those written before it stay in place.
      return 1;
    }
    std::cout << path.string() << "  " << samples.size() / static_cast<double>(kSampleRate) << " s\n";
  }
  return 0;
}
