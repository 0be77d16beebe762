/*
 * Builds a Recording while a game runs and later drives a second game from it, checking that both
 * pass through the same states. PlayRecorder stamps each input with the steps run so far and
 * closes a second of digests whenever the step count reaches a multiple of perSecond_. Replayer
 * hands those inputs to the router before the step they preceded, then compares digests at each
 * recorded second until one differs or the list ends. Both count steps from the engine's
 * frameCount at construction, so beforeStep, the engine's step and afterStep must follow each
 * other in that order.
 */
#include "app/replay.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "app/autoplay.h"
#include "app/game.h"
#include "app/options.h"
#include "app/world_digest.h"
#include "engine/engine.h"

namespace app {

// Rounding takes 0.016666666666666666 to 60 and 0.03 to 33. The floor of 1 is for steps longer
// than two seconds, since afterStep divides by the result.
uint64_t stepsPerSecond(double stepSeconds) {
  const double n = std::round(1.0 / stepSeconds);
  return n < 1 ? 1 : static_cast<uint64_t>(n);
}

// --- recording ---------------------------------------------------------------------------------

PlayRecorder::PlayRecorder(engine::Engine& engine, uint32_t seed, std::string scene,
                           double stepSeconds, int autoplay)
    : engine_(engine),
      base_(engine.time().frameCount),
      perSecond_(stepsPerSecond(stepSeconds)),
      screenW_(engine.screen().width),
      screenH_(engine.screen().height),
      screenScale_(engine.screen().renderScale) {
  r_.seed = seed;
  r_.scene = std::move(scene);
  r_.stepSeconds = stepSeconds;
  r_.autoplay = autoplay;
  r_.screenWidth = screenW_;
  r_.screenHeight = screenH_;
  r_.renderScale = screenScale_;
  r_.store = engine.store().values();
}

// An input that arrives after five steps gets step 5, and the replay delivers it before the sixth.
void PlayRecorder::add(RecordedInput in) {
  in.step = engine_.time().frameCount - base_;
  r_.inputs.push_back(in);
}

void PlayRecorder::event(const SDL_Event& e) {
  if (!recordable(e)) return;
  RecordedInput in;
  in.kind = RecordedInput::Kind::Event;
  in.event = e;
  add(in);
}

void PlayRecorder::key(int source, engine::Key key, bool down) {
  RecordedInput in;
  in.kind = RecordedInput::Kind::Key;
  in.source = source;
  in.key = static_cast<int>(key);
  in.down = down;
  add(in);
}

void PlayRecorder::captured(bool captured) {
  RecordedInput in;
  in.kind = RecordedInput::Kind::Captured;
  in.down = captured;
  add(in);
}

void PlayRecorder::geometry(glm::ivec2 points, glm::ivec2 pixels) {
  // The window gives it every frame; only a change is input.
  const glm::ivec4 g(points, pixels);
  // An empty size leaves geometry_ alone, so the old size coming back after it is not recorded
  // again.
  if (g == geometry_ || points.x <= 0 || points.y <= 0 || pixels.x <= 0 || pixels.y <= 0) return;
  geometry_ = g;
  RecordedInput in;
  in.kind = RecordedInput::Kind::Geometry;
  in.a = g.x, in.b = g.y, in.c = g.z, in.d = g.w;
  add(in);
}

void PlayRecorder::beforeStep() {
  // The screen does not come through the router's observer, so it is polled here and a change is
  // stored as an input, in its place among the others.
  const engine::Screen& s = engine_.screen();
  if (s.width == screenW_ && s.height == screenH_ && s.renderScale == screenScale_) return;
  screenW_ = s.width, screenH_ = s.height, screenScale_ = s.renderScale;
  RecordedInput in;
  in.kind = RecordedInput::Kind::Screen;
  in.a = s.width, in.b = s.height, in.scale = s.renderScale;
  add(in);
}

void PlayRecorder::afterStep() {
  steps_.push_back(static_cast<uint16_t>(poseDigest(engine_)));
  const uint64_t step = engine_.time().frameCount - base_;
  // Digests of a last, unfinished second stay in steps_ and never reach the recording.
  if (step % perSecond_ != 0) return;
  RecordedSecond s;
  s.step = step;
  std::vector<uint64_t> objects = objectDigests(engine_);
  s.world = worldDigest(objects);
  s.steps = std::move(steps_);
  // A moved-from vector has no specified content; clearing it makes the next second start empty.
  steps_.clear();
  s.count = objects.size();
  // An index past the old list counts as changed, so the first second lists every object. A list
  // that shrinks shows only in count: going from 5 entries to 4 equal ones gives count 4 and no
  // changes.
  for (size_t i = 0; i < objects.size(); ++i)
    if (i >= objects_.size() || objects[i] != objects_[i]) s.changed.emplace_back(i, objects[i]);
  objects_ = std::move(objects);
  r_.seconds.push_back(std::move(s));
}

// --- replay ------------------------------------------------------------------------------------

Replayer::Replayer(engine::Engine& engine, platform::InputRouter& input, const Recording& r,
                   std::ostream& out)
    : engine_(engine),
      input_(input),
      r_(r),
      out_(out),
      base_(engine.time().frameCount),
      screen_{r.screenWidth, r.screenHeight, r.renderScale} {
  // With no seconds finished() is true from the start and compare never runs, so the verdict has
  // to be set here.
  if (r_.seconds.empty()) verdict_ = "replay: the recording holds no whole second to check";
}

uint64_t Replayer::stepsRun() const {
  return engine_.time().frameCount - base_;
}

void Replayer::beforeStep() {
  const uint64_t step = stepsRun();
  // Inputs meet the screen they met when recorded, in their order.
  engine_.screen() = screen_;
  // Inputs are in order of arrival, so the first one with a later step ends the loop, and
  // nextInput_ keeps the place for the next call.
  for (; nextInput_ < r_.inputs.size() && r_.inputs[nextInput_].step <= step; ++nextInput_) {
    const RecordedInput& in = r_.inputs[nextInput_];
    switch (in.kind) {
      case RecordedInput::Kind::Event:
        // The life cycle's events go where the phone's go: to its life cycle, as they came.
        if (in.event.type == SDL_APP_WILLENTERBACKGROUND)
          input_.raiseAppEvents({SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND});
        else if (in.event.type == SDL_APP_DIDENTERFOREGROUND)
          input_.raiseAppEvents({SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND});
        else
          input_.handle(in.event);
        break;
      case RecordedInput::Kind::Key:
        input_.setKey(in.source, static_cast<engine::Key>(in.key), in.down);
        break;
      case RecordedInput::Kind::Captured:
        input_.setCaptured(in.down);
        break;
      case RecordedInput::Kind::Geometry:
        input_.setGeometry({in.a, in.b}, {in.c, in.d});
        break;
      case RecordedInput::Kind::Screen:
        // Kept in screen_ too, because each call begins by putting screen_ back into the engine.
        screen_ = {in.a, in.b, in.scale};
        engine_.screen() = screen_;
        break;
    }
  }
}

void Replayer::afterStep() {
  if (finished()) return;
  steps_.push_back(static_cast<uint16_t>(poseDigest(engine_)));
  const RecordedSecond& s = r_.seconds[next_];
  if (stepsRun() < s.step) return;
  compare(s);
  // Cleared only after compare, which needs these digests to find the step that differs.
  steps_.clear();
  ++next_;
  if (!failed_ && next_ == r_.seconds.size())
    verdict_ = "replay: all " + std::to_string(r_.seconds.size()) +
               " seconds match the recording (" + std::to_string(s.step) + " steps)";
}

void Replayer::compare(const RecordedSecond& s) {
  std::vector<uint64_t> objects = objectDigests(engine_);
  const uint64_t world = worldDigest(objects);
  out_ << "replay second " << next_ + 1 << " step " << s.step << " world " << hex64(world) << '\n';
  // The recorded digests as of this second: the ones before, with this second's changes.
  expected_.resize(s.count);
  // This must happen even when the worlds match, since the next second lists only its changes
  // against this state. The indexes must lie below s.count, the size just set.
  for (const auto& [i, d] : s.changed) expected_[i] = d;
  if (world == s.world) return;
  failed_ = true;
  // The first step of the second whose poses differ; the second's end when only values do.
  uint64_t step = s.step;
  // A second ending at step 120 with 60 digests starts at 61, so a difference at i = 4 is reported
  // as step 65.
  const uint64_t first = s.step - s.steps.size() + 1;
  for (size_t i = 0; i < s.steps.size() && i < steps_.size(); ++i)
    if (s.steps[i] != steps_[i]) {
      step = first + i;
      break;
    }
  std::string what;
  std::vector<std::string> names = objectNames(engine_);
  const size_t n = std::min(objects.size(), expected_.size());
  for (size_t i = 0; i < n && what.empty(); ++i) {
    // The store is always last: compare it with the recorded store, not with an object.
    const bool storeHere = i + 1 == objects.size(), storeThere = i + 1 == expected_.size();
    // The two lists part where only one has reached its store. With 3 objects here and 4 recorded,
    // that is index 3 at the latest; an earlier pair of unequal digests is named first.
    if (storeHere != storeThere)
      what = "the objects (" + std::to_string(objects.size() - 1) + " here, " +
             std::to_string(expected_.size() - 1) + " recorded), first differing at " + names[i];
    else if (objects[i] != expected_[i])
      what = names[i];
  }
  // No pair differed although the world digests did, so only the object counts can be given.
  if (what.empty())
    what = "the objects (" + std::to_string(objects.size() - 1) + " here, " +
           std::to_string(expected_.size() - 1) + " recorded)";
  verdict_ = "replay: differs from the recording at step " + std::to_string(step) + " (second " +
             std::to_string(next_ + 1) + "), first at " + what + " (world " + hex64(world) +
             ", recorded " + hex64(s.world) + ")";
}

// --- the headless run --------------------------------------------------------------------------

std::optional<int> startAsRecorded(Game& game, const Recording& r, std::ostream& err) {
  // Store and screen are set before the scene loads because the recorder takes both before its
  // first scene, and scripts may read them as they start.
  engine::Engine& e = game.engine();
  for (const auto& [key, value] : r.store) {
    if (const int32_t* i = std::get_if<int32_t>(&value))
      e.store().setInt(key, *i);
    else
      e.store().setString(key, std::get<std::string>(value));
  }
  e.screen() = {r.screenWidth, r.screenHeight, r.renderScale};
  return game.loadStartScene(r.scene, err);
}

GameOptions replayGameOptions(const Recording& r, const GameOptions& given) {
  GameOptions o = given;
  o.seed = r.seed;
  // Step numbers and digests only line up when each step lasts as long as the recorded one.
  o.frameSeconds = r.stepSeconds;
  o.store = ":memory:";  // a replay never touches the player's store
  return o;
}

int replayHeadless(const RunOptions& options, std::ostream& out, std::ostream& err) {
  Recording r;
  std::string why;
  if (!readRecording(options.replay, r, why)) {
    err << "fps-game: " << why << '\n';
    return 2;
  }
  Game game(replayGameOptions(r, options.game));
  for (const std::string& m : game.refusedSceneFiles()) err << "fps-game: " << m << '\n';
  if (std::optional<int> code = startAsRecorded(game, r, err)) return *code;
  engine::Engine& e = game.engine();
  platform::InputRouter input(e);
  Replayer replay(e, input, r, out);
  if (r.autoplay > 0) {
    AutoplaySettings settings;
    settings.missions = r.autoplay;
    settings.frameSeconds = r.stepSeconds;
    // Autoplay runs the steps itself, so the replayer checks them as its watcher and the loop
    // below is not used.
    settings.watcher = &replay;
    std::ostringstream missions;  // the missions' lines are the recording's business, not ours
    runAutoplay(game, settings, missions, err);
  } else {
    while (!replay.finished() && !e.app().quitRequested) {
      replay.beforeStep();
      e.step();
      // Here each step is a whole frame, so the router's frame ends after every one and a tap does
      // not last into the next step.
      input.beginFrame();
      replay.afterStep();
    }
  }
  if (!replay.finished())
    err << "fps-game: replay: the game quit at step " << replay.stepsRun()
        << ", before the recording's end\n";
  out << replay.verdict() << '\n' << std::flush;
  // A game that quits early fails too, even if every second checked so far matched.
  return replay.finished() && !replay.failed() ? 0 : 1;
}

}  // namespace app
