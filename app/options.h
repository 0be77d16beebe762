// The command line of fps-game.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/game.h"

namespace app {

struct RunOptions {
  bool headless = false;  // --headless was given (without it the window starts)
  std::string scene = "Splash";
  std::string script = "-";  // a file, or "-" for standard input
  bool scriptGiven = false;  // --script was given: the window takes its commands too
  bool fixedStep = false;    // --dt was given: the window runs on a fixed step, not the wall clock
  bool strict = false;
  bool verbose = false;  // the developer log's lines go to standard error as they come
  bool help = false;
  bool checkScenes = false;  // checks every scene file of the folder in full instead of playing
  int autoplay = 0;          // above 0: the game plays that many missions by itself, headless
  // The window's (the headless runner ignores them).
  int width = 1280, height = 720;  // points
  int frames = 0;                  // above 0: run that many frames, then end
  std::string screenshot;          // a PNG of the last frame, written at the end
  int benchFrames = 0;  // above 0: times that many frames after a warm-up, prints the figures, ends
  std::vector<std::string> windowOnly;  // the window's options that were given, in order
  // The progress file to write or read instead of playing (one of them at most).
  std::string exportProgress, importProgress;
  // Play recorded to this file (its inputs, and the world's digests each second) at the end.
  std::string record;
  // A recording to play back instead of taking input; the digests are checked each second.
  std::string replay;
  GameOptions game;
};

// The usage line printed with a bad command line.
extern const char* const kUsage;

// The shortest and the longest fixed frame --dt takes, in seconds.
constexpr double kShortestFrame = 0.001;
constexpr double kLongestFrame = 0.1;

// Parses the arguments after the program name; nothing, with the reason in `why`, for an unknown
// option, a missing or bad value.
std::optional<RunOptions> parseArguments(const std::vector<std::string>& args, std::string& why);

// The line that tells a headless run which of the window's options it was given and ignores;
// "" when none.
std::string ignoredWindowOptions(const RunOptions& options);

}  // namespace app
