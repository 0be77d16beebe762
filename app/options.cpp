/*
 * Turns the argument list into RunOptions in one pass from left to right, then refuses
 * combinations that clash. A refusal returns nothing and puts the reason in `why`, so a
 * half-filled RunOptions does not reach the caller. The result depends on the arguments alone:
 * main parses them to choose the kind of run, and runHeadless parses them again. The names of
 * window options are collected on the way, for ignoredWindowOptions to report.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>

#include "app/driver_text.h"

namespace app {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this file.
const char* const kUsage =
    "usage: fps-game [--headless] [--scene NAME] [--dt SECONDS] [--store PATH|:memory:] "
    "[--seed N] [--script FILE|-] [--scenes DIR] [--strict] [--verbose] [--width W --height H] "
    "[--frames N] [--screenshot FILE.png] [--bench-frames N] [--autoplay N]\n"
    "[--record FILE | --replay FILE] "
    "[--export-progress FILE | --import-progress FILE] [--check-scenes]";

namespace {

// The whole text must be digits: from_chars skips no spaces and takes no plus sign, nor a minus
// for an unsigned type. "12x" fails because `end` stops at the x, and "4294967296" because it
// overflows.
std::optional<uint32_t> parseSeed(const std::string& text) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// A whole number in [lo, hi].
std::optional<int> parseCount(const std::string& text, int lo, int hi) {
  // A minus sign does parse here; it is the lower bound that refuses "-5", as the callers pass 1
  // for `lo`.
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    return std::nullopt;
  return v;
}

}  // namespace

// A repeated option overwrites the earlier one, so `--seed 1 --seed 2` gives 2. --help does not
// stop the pass: a bad option after it is still an error.
std::optional<RunOptions> parseArguments(const std::vector<std::string>& args, std::string& why) {
  RunOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    // A copy, because the name is cut at "=" below while messages still quote args[i] as it was
    // typed.
    std::string arg = args[i];
    if (arg == "--headless") {
      o.headless = true;
      continue;
    }
    if (arg == "--strict") {
      o.strict = true;
      continue;
    }
    if (arg == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (arg == "--check-scenes") {
      o.checkScenes = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    // Options with a value: "--name VALUE" or "--name=VALUE".
    std::optional<std::string> value;
    // Only the first "=" splits, so `--record=a=b` gives the value "a=b". A flag with a value,
    // such as `--headless=1`, has missed the exact comparisons above and ends as an unknown
    // option.
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // A new option with a value needs its name here and a branch in the chain below; with the name
    // alone it would be accepted and its value dropped.
    static const char* const kWithValue[] = {"--scene",  "--dt",        "--store", "--seed",
                                             "--script", "--scenes",    "--width", "--height",
                                             "--frames", "--screenshot", "--bench-frames",
                                             "--export-progress", "--import-progress", "--autoplay",
                                             "--record", "--replay"};
    bool known = false;
    for (const char* name : kWithValue) known = known || arg == name;
    if (!known) {
      why = (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + args[i];
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        why = arg + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken whatever it looks like. That lets `--script -` work, and it
      // also means `--scene --strict` asks for a scene called "--strict".
      value = args[++i];
    }
    // Catches both `--store=` and an empty next argument. Later code reads an empty `record`,
    // `replay` or progress path as "not given", so an empty value must not get through.
    if (value->empty()) {
      why = arg + " needs a value";
      return std::nullopt;
    }
    if (arg == "--width" || arg == "--height" || arg == "--frames" || arg == "--screenshot" ||
        arg == "--bench-frames") {
      // Holds the bare name even for `--width=800`, and repeats are kept; ignoredWindowOptions
      // drops them.
      o.windowOnly.push_back(arg);
    }
    if (arg == "--scene") {
      o.scene = *value;
    } else if (arg == "--script") {
      o.script = *value;
      // Tells an explicit `--script -` from the default, which is the same "-".
      o.scriptGiven = true;
    } else if (arg == "--store") {
      o.game.store = *value;
    } else if (arg == "--scenes") {
      o.game.scenesDir = *value;
    } else if (arg == "--dt") {
      // A tiny step would make `seconds 1` run for ever, a long one breaks the physics.
      std::optional<double> dt = parseNumber(*value);
      // Written as a negated range so that a NaN, which fails every comparison, is refused too.
      // Both ends are allowed.
      if (!dt || !(*dt >= kShortestFrame && *dt <= kLongestFrame)) {
        why = "--dt needs a number of seconds from 0.001 to 0.1, not " + *value;
        return std::nullopt;
      }
      o.game.frameSeconds = *dt;
      o.fixedStep = true;
    } else if (arg == "--seed") {
      std::optional<uint32_t> seed = parseSeed(*value);
      if (!seed) {
        why = "--seed needs a whole number from 0 to 4294967295, not " + *value;
        return std::nullopt;
      }
      o.game.seed = *seed;
    } else if (arg == "--width" || arg == "--height") {
      std::optional<int> n = parseCount(*value, 1, 16384);
      if (!n) {
        why = arg + " needs a whole number of points from 1 to 16384, not " + *value;
        return std::nullopt;
      }
      (arg == "--width" ? o.width : o.height) = *n;
    } else if (arg == "--frames") {
      std::optional<int> n = parseCount(*value, 1, 1 << 30);
      if (!n) {
        why = "--frames needs a whole number above 0, not " + *value;
        return std::nullopt;
      }
      o.frames = *n;
    } else if (arg == "--bench-frames") {
      std::optional<int> n = parseCount(*value, 1, 1 << 20);
      if (!n) {
        why = "--bench-frames needs a whole number from 1 to 1048576, not " + *value;
        return std::nullopt;
      }
      o.benchFrames = *n;
    } else if (arg == "--autoplay") {
      std::optional<int> n = parseCount(*value, 1, 1000000);
      if (!n) {
        why = "--autoplay needs a whole number of missions from 1 to 1000000, not " + *value;
        return std::nullopt;
      }
      o.autoplay = *n;
    } else if (arg == "--screenshot") {
      o.screenshot = *value;
    } else if (arg == "--export-progress") {
      o.exportProgress = *value;
    } else if (arg == "--import-progress") {
      o.importProgress = *value;
    } else if (arg == "--record") {
      o.record = *value;
    } else if (arg == "--replay") {
      o.replay = *value;
    }
  }
  // Clashes are checked after the loop, so the order in which the options were given does not
  // matter.
  if (!o.exportProgress.empty() && !o.importProgress.empty()) {
    why = "--export-progress and --import-progress cannot be given together";
    return std::nullopt;
  }
  // Tests `scriptGiven` rather than the script's name, so even `--script -` is refused with
  // --autoplay.
  if (o.autoplay > 0 && o.scriptGiven) {
    why = "--autoplay plays by itself; it takes no --script";
    return std::nullopt;
  }
  if (!o.replay.empty()) {
    // A replay takes its start and every input from the recording.
    const char* clash = !o.record.empty()    ? "--record"
                        : o.scriptGiven      ? "--script"
                        : o.autoplay > 0     ? "--autoplay"
                        : !o.exportProgress.empty() ? "--export-progress"
                        : !o.importProgress.empty() ? "--import-progress"
                                                    : nullptr;
    // Only the first clash in the chain is named: with both --record and --script given, the
    // message speaks of --record.
    if (clash) {
      why = std::string("--replay plays a recording's own input; it takes no ") + clash;
      return std::nullopt;
    }
  }
  return o;
}

std::string ignoredWindowOptions(const RunOptions& options) {
  if (options.windowOnly.empty()) return {};
  std::vector<std::string> seen;
  std::string names;
  // Keeps the first mention of each name in the order given: --width, --height, --width becomes
  // "--width, --height are options of the window", with the plural chosen by the distinct names.
  for (const std::string& name : options.windowOnly) {
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    names += (names.empty() ? "" : ", ") + name;
  }
  const bool one = seen.size() == 1;
  return names + (one ? " is an option" : " are options") +
         " of the window; the headless runner ignores " + (one ? "it" : "them");
}

}  // namespace app
