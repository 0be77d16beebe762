/*
 * Records the car's path while a timed run is driven and replays the course's stored best
 * alongside. The first Update that finds a course number calls begin, which notes the starting
 * allowance and loads the stored path; from then on each frame appends samples and moves the
 * ghost, both by runTime. finished closes the path and writes it to the store only when it beats
 * the one kept there. GhostPath's text and parse are two halves of one format, so their units and
 * limits must change together.
 */
#include "missions/run_ghost.h"

#include <charconv>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <sstream>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/save_store.h"
#include "engine/ui.h"
#include "foundation/player_settings.h"
#include "maths/portable_rotation.h"
#include "missions/game_play_script.h"

namespace missions {

namespace {

// A whole number that takes up the whole of `word` and lies within [lo, hi].
std::optional<int32_t> whole(std::string_view word, int32_t lo, int32_t hi) {
  int32_t v = 0;
  // from_chars skips no leading space, takes no plus sign and reports overflow as an error, so
  // "+5", "5x" and an empty word are all refused.
  auto [end, err] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (err != std::errc() || end != word.data() + word.size() || v < lo || v > hi)
    return std::nullopt;
  return v;
}

// The words of `text` split at single spaces; empty words (two spaces) stay, so they are refused.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (true) {
    size_t space = text.find(' ', at);
    // After the last space the length is npos, which takes the rest; an empty text therefore gives
    // one empty word, not none.
    out.push_back(text.substr(at, space == std::string_view::npos ? space : space - at));
    if (space == std::string_view::npos) return out;
    at = space + 1;
  }
}

int32_t centimetres(float metres) {
  const double cm = std::round(static_cast<double>(metres) * 100.0);
  // The clamp comes before the cast because converting a double outside int32_t is undefined.
  // 12.34 m gives 1234; a NaN or infinite coordinate becomes 0.
  return static_cast<int32_t>(std::clamp<double>(
      std::isfinite(cm) ? cm : 0.0, -GhostPath::kMaxCoordinate, GhostPath::kMaxCoordinate));
}

std::optional<GhostPath> refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return std::nullopt;
}

float headingOf(const engine::Transform& t) {
  glm::vec3 f = t.forward();
  // A car pointing almost straight up or down has no direction along the ground, so it gets 0. The
  // test is on the squared length: it applies below a horizontal length of 0.0001.
  return f.x * f.x + f.z * f.z < 1e-8f ? 0.f : glm::degrees(maths::atan2(f.x, f.z));
}

}  // namespace

std::string GhostPath::storeKey(int32_t course) {
  return "RunGhost" + std::to_string(course);
}

std::string GhostPath::text() const {
  std::ostringstream out;
  const double ms = std::round(static_cast<double>(time) * 1000.0);
  out << "ghost 1 " << vehicle << " "
      << static_cast<int32_t>(std::clamp<double>(std::isfinite(ms) ? ms : 0.0, 0, kMaxTimeMs))
      << " " << samples.size();
  for (const Sample& s : samples) {
    // remainder brings the heading into -180 to 180, so ten times it stays within the 1800 that
    // parse allows: 270 degrees is written as -900.
    const double h = std::round(static_cast<double>(std::remainder(s.heading, 360.f)) * 10.0);
    out << ";" << centimetres(s.position.x) << " " << centimetres(s.position.y) << " "
        << centimetres(s.position.z) << " " << static_cast<int32_t>(std::isfinite(h) ? h : 0.0);
  }
  return out.str();
}

std::optional<GhostPath> GhostPath::parse(const std::string& text, std::string* why) {
  if (text.empty()) return refuse(why, "no ghost kept");
  if (text.size() > kMaxText)
    return refuse(why, "longer than " + std::to_string(kMaxText) + " bytes");
  std::string_view rest(text);
  size_t semi = rest.find(';');
  // Without any ';' the whole text is the header and the sample loop below never runs; the count,
  // at least 2, then refuses it.
  std::vector<std::string_view> head = words(rest.substr(0, semi));
  if (head.size() != 5 || head[0] != "ghost") return refuse(why, "not a ghost path");
  if (head[1] != "1") return refuse(why, "a ghost of another version");
  GhostPath p;
  auto vehicle = whole(head[2], 1, 1000);
  auto ms = whole(head[3], 1, kMaxTimeMs);
  auto count = whole(head[4], 2, static_cast<int32_t>(kMaxSamples));
  if (!vehicle || !ms || !count) return refuse(why, "a vehicle, time or sample count out of range");
  p.vehicle = *vehicle;
  p.time = static_cast<float>(*ms) / 1000.f;
  // The samples must cover the run to its finish, and no more than a step past it.
  const double covered = (*count - 1) * static_cast<double>(kStep);
  // A run of 1.25 s passes with 13 to 15 samples, which cover 1.2 to 1.4 s; finished writes 14.
  // The 1e-3 leaves room for rounding.
  if (covered + kStep < p.time - 1e-3 || covered > p.time + 2 * kStep + 1e-3)
    return refuse(why, "the samples do not cover the run's time");
  // The count comes from the text, but it has already been held to kMaxSamples, so it cannot ask
  // for an unbounded allocation.
  p.samples.reserve(static_cast<size_t>(*count));
  while (semi != std::string_view::npos) {
    // A ';' at the very end leaves an empty sample here, which is refused for not having four
    // words.
    rest = rest.substr(semi + 1);
    semi = rest.find(';');
    std::vector<std::string_view> w = words(rest.substr(0, semi));
    if (w.size() != 4) return refuse(why, "a sample that is not X Y Z HEADING");
    auto x = whole(w[0], -kMaxCoordinate, kMaxCoordinate);
    auto y = whole(w[1], -kMaxCoordinate, kMaxCoordinate);
    auto z = whole(w[2], -kMaxCoordinate, kMaxCoordinate);
    auto h = whole(w[3], -1800, 1800);
    if (!x || !y || !z || !h) return refuse(why, "a sample out of range");
    if (p.samples.size() >= static_cast<size_t>(*count))
      return refuse(why, "more samples than told");
    p.samples.push_back({glm::vec3(*x, *y, *z) / 100.f, static_cast<float>(*h) / 10.f});
  }
  if (p.samples.size() != static_cast<size_t>(*count))
    return refuse(why, "fewer samples than told");
  return p;
}

GhostPath::Sample GhostPath::at(float t) const {
  if (samples.empty()) return {};
  // Must precede the cast to size_t below, which is undefined for a NaN or a negative number. An
  // infinite time gives the first sample too, not the last.
  if (!std::isfinite(t) || t <= 0.f) return samples.front();
  const float f = t / kStep;
  const size_t i = static_cast<size_t>(f);
  if (i + 1 >= samples.size()) return samples.back();
  // At 0.25 s f is 2.5, so i is 2 and k is 0.5: halfway between samples 2 and 3.
  const float k = f - static_cast<float>(i);
  const Sample& a = samples[i];
  const Sample& b = samples[i + 1];
  // The short way round: 179 to -179 turns two degrees, not 358.
  const float turn = std::remainder(b.heading - a.heading, 360.f);
  // The heading is not wrapped back: three quarters of the way from 179 to -179 it is 180.5, the
  // same direction as -179.5.
  return {glm::mix(a.position, b.position, k), a.heading + turn * k};
}

// --- the ghost in the run ------------------------------------------------------------------

RunGhost* RunGhost::instance = nullptr;

RunGhost::~RunGhost() {
  // A newer ghost may have taken the pointer in its Awake already; the old one must not clear it
  // then.
  if (instance == this) instance = nullptr;
}

void RunGhost::Awake() {
  instance = this;
  // All looks start hidden; begin switches on the one it needs once a stored path has been read.
  for (engine::SceneObject* c : cars)
    if (c) c->setActive(false);
  if (timeBox) timeBox->setActive(false);
}

float RunGhost::runTime() const {
  if (!begun_ || !gamePlay || !std::isfinite(gamePlay->mytime)) return 0.f;
  // The clock counts down, so run time is the allowance less what is left: 60 s at the start and
  // 47.5 s now make 12.5 s.
  return std::max(0.f, allowance_ - gamePlay->mytime);
}

// Runs once, from Update, which has checked gamePlay and its course. What the clock shows at this
// moment becomes the zero of run time.
void RunGhost::begin() {
  begun_ = true;
  course_ = gamePlay->levelPlayed;
  allowance_ = std::isfinite(gamePlay->mytime) ? gamePlay->mytime : 0.f;
  const int32_t v = store().getInt("Vehicle");
  path_.vehicle = v >= 1 && static_cast<size_t>(v) <= gamePlay->BicycleList.size() ? v : 1;
  // With the setting off best_ stays empty, so no ghost shows, yet this run is still recorded and
  // can still be kept.
  if (!foundation::PlayerSettings::read(store()).runGhost) return;
  std::string why;
  best_ = GhostPath::parse(store().getString(GhostPath::storeKey(course_)), &why);
  if (!best_) {
    // This must match parse's wording for an empty text; a course with no ghost yet then stays out
    // of the log.
    if (why != "no ghost kept")
      engine().log().write("RunGhost: the ghost of course " + std::to_string(course_) +
                           " is not used: " + why);
    return;
  }
  const size_t look = static_cast<size_t>(best_->vehicle) - 1;
  // A missing look falls back to the first car. That may be null as well, in which case place does
  // nothing.
  shown_ = look < cars.size() && cars[look] ? cars[look] : (cars.empty() ? nullptr : cars[0]);
  if (shown_) shown_->setActive(true);
  if (timeText) {
    std::ostringstream t;
    t.setf(std::ios::fixed);
    t.precision(1);
    t << "Ghost " << best_->time << " s";
    timeText->text = t.str();
    if (timeBox) timeBox->setActive(true);
  }
  place();
}

void RunGhost::record() {
  if (!gamePlay->target || path_.samples.size() >= GhostPath::kMaxSamples) return;
  // At 0.35 s the loop runs until samples 0 to 3 exist; a frame within a step already recorded
  // adds nothing.
  const float t = runTime();
  // One sample each step of run time; a long frame fills the steps it skipped with where the
  // car is now.
  while (path_.samples.size() <= static_cast<size_t>(t / GhostPath::kStep) &&
         path_.samples.size() < GhostPath::kMaxSamples)
    path_.samples.push_back(
        {gamePlay->target->transform.position(), headingOf(gamePlay->target->transform)});
}

void RunGhost::place() {
  if (!shown_ || !best_) return;
  const GhostPath::Sample s = best_->at(runTime());
  shown_->transform.setPosition(s.position);
  shown_->transform.setRotation(maths::angleAxis(glm::radians(s.heading), glm::vec3(0, 1, 0)));
}

void RunGhost::Update() {
  // Once finished has run, recording stops and the ghost stays where it was last placed.
  if (!gamePlay || saved_) return;
  if (!begun_) {
    if (gamePlay->levelPlayed <= 0) return;  // the run has not placed its car yet
    begin();
  }
  if (gamePlay->leaving()) return;
  record();
  place();
}

void RunGhost::finished() {
  if (!begun_ || saved_ || !gamePlay || gamePlay->leaving()) return;
  // Set before the checks below, so a run is weighed once even if it turns out not to be kept.
  saved_ = true;
  const float t = runTime();
  if (!(t > 0.f) || path_.samples.empty()) return;
  // The car at the finish closes the path.
  if (gamePlay->target)
    path_.samples.push_back(
        {gamePlay->target->transform.position(), headingOf(gamePlay->target->transform)});
  path_.time = t;
  // Extra samples of the last frame would reach past the finish; the path ends there.
  const size_t wanted = static_cast<size_t>(std::ceil(t / GhostPath::kStep)) + 1;
  // A run longer than a kept ghost may be is not kept.
  if (wanted > GhostPath::kMaxSamples || t * 1000.f > GhostPath::kMaxTimeMs) return;
  // A time of 12.34 s wants 125 samples, covering 12.4 s. A longer path is cut to that and a
  // shorter one repeats its last sample, so the count agrees with the time when parse checks it.
  if (path_.samples.size() > wanted) path_.samples.resize(wanted);
  while (path_.samples.size() < wanted) path_.samples.push_back(path_.samples.back());
  // The best is the one kept, shown or not (the setting only hides it).
  std::optional<GhostPath> kept = GhostPath::parse(store().getString(GhostPath::storeKey(course_)));
  // An equal time leaves the older path in place. When nothing readable is stored, kept is empty
  // and this run is written.
  if (kept && kept->time <= path_.time) return;
  store().setString(GhostPath::storeKey(course_), path_.text());
}

void reflect(engine::ClassBuilder<RunGhost>& c) {
  c.field("gamePlay", &RunGhost::gamePlay)
      .field("cars", &RunGhost::cars)
      .field("timeText", &RunGhost::timeText)
      .field("timeBox", &RunGhost::timeBox);
}

}  // namespace missions
