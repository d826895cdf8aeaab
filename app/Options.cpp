/*
 * Turns the argument list into an Options value in one pass from left to right, and holds the help
 * text. A recognised flag fills its field, so when a flag is repeated the last one wins. The first
 * bad argument ends the pass with an empty result and a message in `error`; --help and --version
 * merely set a flag, so the arguments after them are still checked.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

// Succeeds only when from_chars consumes the whole text, so "12x", " 5", "+5" and an empty string
// fail, as does a number outside T's range. After a failure `out` may still have changed: "12x"
// leaves 12 in it.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

// `args` must not include the program name: the loop starts at index 0 and would report it as an
// unknown argument.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the flag's value and moves `i` onto it, so the loop does not read
    // it again as a flag. Whatever follows is taken, even if it starts with dashes.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      int n = 0;
      if (!value(v)) return std::nullopt;
      // A minus sign parses for int, so -3 gets past ParseNumber and is refused by the range test;
      // 0 is accepted.
      if (!ParseNumber(v, n) || n < 0) {
        error = "--frames takes a whole number of frames, not \"" + v + "\"";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      // from_chars also reads "nan" and "inf" as doubles, so a successful parse is not enough. NaN
      // fails `s >= 0` because every ordered comparison with it is false.
      double s = 0;
      // Not infinity: a bounded headless run goes at full speed, so it must end.
      if (!ParseNumber(v, s) || !(s >= 0) || !std::isfinite(s)) {
        error = "--seconds takes a finite number of seconds, not \"" + v + "\"";
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      // The field is unsigned, and from_chars takes no minus sign for unsigned types, so "-1" is
      // refused rather than wrapped round.
      if (!ParseNumber(v, o.seed)) {
        error = "--seed takes a whole number, not \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--input") {
      if (!value(o.inputFile)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--snapshot") {
      if (!value(o.snapshot)) return std::nullopt;
    } else if (a == "--log-level") {
      if (!value(v)) return std::nullopt;
      if (!eng::Log::ParseLevel(v, o.logLevel)) {
        error = "--log-level takes debug, info, warning or error, not \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else {
      error = "unknown argument \"" + a + "\" (see --help)";
      return std::nullopt;
    }
  }
  return o;
}

std::string UsageText() {
  return R"(usage: skorva [options]

Runs the game: a 1280x720 window where there is a display, else the headless game.
Closing the window quits; in play, Escape pauses.

  --headless          run without a window
  --frames N          stop after N frames (headless frames are 1/60 s)
  --seconds S         stop after S seconds of game time
  --scene NAME        load this scene after the first one (a name from the build order)
  --data-dir DIR      where saves live (default: $SKORVA_DATA_DIR, else
                      $XDG_DATA_HOME/skorva, else ~/.local/share/skorva)
  --offline           behave as if there were no network
  --seed N            seed of the random source (default 1)
  --input FILE        scripted input: one "<seconds> <verb> [arguments]" per line
                      (axis, button, key, click, tap, warp, snapshot, screenshot, quit)
  --screenshot FILE   write a PNG of the last frame when the run ends (with --frames N);
                      without a display it renders with SDL's offscreen driver
  --snapshot FILE     write the state snapshot (JSON) when the run ends
  --log-level LEVEL   debug, info, warning or error (default info)
  --help              this text
  --version           the version
)";
}

}  // namespace app
