#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "app/autoplay_pilot.h"
#include "app/driver.h"
#include "app/game.h"
#include "app/replay.h"
#include "engine/engine.h"
#include "fps/player_controller.h"
#include "missions/level_manager_script.h"
#include "missions/mode_loads.h"
#include "shop/weapon_selection.h"

namespace app {

namespace {

constexpr int kModes = 3;
constexpr int kLastLevel = missions::LevelManagerScript::kLastLevel;
constexpr int kWeapons = 6;  // ownership keys "Weapon1" to "Weapon6"
const char* const kModeButtons[kModes] = {"Mode1Button", "Mode2Button", "Mode3Button"};

std::string unlockKey(int mode) {
  return "UnlockedLevel" + std::to_string(mode + 1);
}

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

struct Mission {
  int mode = 0;
  int level = 0;
  std::string outcome;  // "completed", "failed", or what else the handshake held
  bool givenUp = false;
  int64_t earning = 0;  // what the settlement credited
  int32_t balance = 0;
  int unlocked = 0;
  double seconds = 0;  // game time
};

class Autoplay {
 public:
  Autoplay(Game& game, const AutoplaySettings& settings, std::ostream& out, std::ostream& err)
      : engine_(game.engine()),
        settings_(settings),
        out_(out),
        err_(err),
        driver_(game.engine(), settings.frameSeconds),
        pilot_(game.engine(), driver_) {}

  int run();

 private:
  engine::SaveStore& store() const { return engine_.store(); }
  void frame();
  // Runs frames until `done` holds, at most `limit` seconds; returns whether it held.
  bool runUntil(double limit, const std::function<bool()>& done);
  // Presses the button of "HANDLER [ARG]" once it is shown and interactable. A screen that does
  // not show it within the screen time is noted; returns whether it was pressed.
  bool press(const std::function<std::string()>& what);
  bool press(const std::string& what) {
    return press([&] { return what; });
  }
  void note(const std::string& line) { err_ << "fps-game: autoplay: " << line << '\n'; }

  void startVisit(int mode);
  bool viaMenu(int mode);
  bool armoury();
  // Steps the armoury to weapon `k` and presses its Next.
  bool chooseWeapon(int k);
  void startDirectly(int mode);
  int highestLevel(int mode) const;
  missions::LevelManagerScript* mission() const;
  bool waitForMission();
  Mission play();
  bool leave(const Mission& m);  // true when the next mission needs a walk through the menu
  void awaitSceneChange();
  void report(int n, const Mission& m);

  engine::Engine& engine_;
  AutoplaySettings settings_;
  std::ostream& out_;
  std::ostream& err_;
  Driver driver_;
  MissionPilot pilot_;
  bool menuRoad_ = true;  // the menu's screens have appeared so far
  uint64_t leftGeneration_ = 0;
  bool leftOne_ = false;  // a mission scene was left: the next must be a new load
  int playedInVisit_ = 0;
  uint64_t frames_ = 0;
  std::string lastRefusal_;
};

void Autoplay::frame() {
  if (settings_.watcher) settings_.watcher->beforeStep();
  engine_.step();
  if (settings_.watcher) settings_.watcher->afterStep();
  ++frames_;
  // Nobody reads the log or the sounds here; keep them from piling up over a long run.
  engine_.log().take();
  engine_.audio().takePlayed();
}

bool Autoplay::runUntil(double limit, const std::function<bool()>& done) {
  const uint64_t most = static_cast<uint64_t>(limit / settings_.frameSeconds + 0.5);
  for (uint64_t i = 0;; ++i) {
    if (done()) return true;
    if (i >= most || engine_.app().quitRequested) return false;
    frame();
  }
}

bool Autoplay::press(const std::function<std::string()>& what) {
  std::string last;
  bool pressed = runUntil(settings_.screenSeconds, [&] {
    std::optional<std::string> r = driver_.execute("click " + what());
    if (r && *r == "ok") return true;
    last = r ? *r : "";
    return false;
  });
  if (!pressed) lastRefusal_ = what() + " not shown within " + seconds(settings_.screenSeconds) +
                               " s (" + last + ")";
  return pressed;
}

int Autoplay::highestLevel(int mode) const {
  return std::clamp<int32_t>(store().getInt(unlockKey(mode)), 1, kLastLevel);
}

void Autoplay::startVisit(int mode) {
  playedInVisit_ = 0;
  if (menuRoad_) {
    if (viaMenu(mode)) return;
    menuRoad_ = false;
    note("the menu road is not there (" + lastRefusal_ +
         "); missions start directly from now on");
  }
  startDirectly(mode);
}

bool Autoplay::viaMenu(int mode) {
  // From the splash the main menu comes by itself.
  if (!press("PlayButton") || !armoury() || !press(kModeButtons[mode])) return false;
  return press([&] { return "LoadLevel " + std::to_string(highestLevel(mode)); });
}

// Offers to buy the next locked weapon (the armoury's own dialog tells whether the balance
// reaches its price) and buys it, else goes on with the best weapon owned.
bool Autoplay::armoury() {
  int owned = 0, next = -1;
  for (int k = 1; k < kWeapons; ++k) {
    if (store().getInt("Weapon" + std::to_string(k + 1)) != 0)
      owned = k;
    else if (next < 0)
      next = k;
  }
  if (next > 0) {
    if (!chooseWeapon(next)) return false;
    const int32_t before = store().getInt("TotalEarning");
    std::string answer;
    if (!runUntil(settings_.screenSeconds, [&] {
          for (const char* h : {"UnlockYesFun", "CashOKBtnFun"})
            if (driver_.execute(std::string("click ") + h) == "ok") return !(answer = h).empty();
          return false;
        })) {
      lastRefusal_ = "neither the unlock nor the insufficient-cash dialog shown within " +
                     seconds(settings_.screenSeconds) + " s";
      return false;
    }
    frame();  // the armoury sees the purchase
    if (answer == "UnlockYesFun" && store().getInt("Weapon" + std::to_string(next + 1)) != 0) {
      note("bought weapon " + std::to_string(next) + " for " +
           std::to_string(static_cast<int64_t>(before) - store().getInt("TotalEarning")));
      owned = next;
    } else if (answer == "UnlockYesFun") {
      note("the purchase of weapon " + std::to_string(next) + " did not go through");
    }
  }
  return chooseWeapon(owned);
}

bool Autoplay::chooseWeapon(int k) {
  // Each press is decided while the armoury is on screen: its first opening shows weapon 0,
  // whatever an earlier visit left. Next on a locked weapon offers it and stays.
  for (int i = 0; i < 3 * kWeapons; ++i) {
    std::string pressed;
    if (!press([&] {
          int32_t shown = shop::WeaponSelection::activeObjectIdx;
          return pressed = shown < k ? "RightFun" : shown > k ? "LeftFun" : "NextBtnFun";
        }))
      return false;
    frame();
    if (pressed == "NextBtnFun") return true;
  }
  lastRefusal_ = "the armoury never showed weapon " + std::to_string(k);
  return false;
}

void Autoplay::startDirectly(int mode) {
  // What the menu would have done on the way: its start sets the time scale to 1 (a mission's
  // late completion step may have frozen the game after the player left for the menu).
  engine_.time().timeScale = 1.f;
  // A level-selection screen makes a fresh counter 1 when first shown; so that a completion
  // can raise it, do the same without one.
  if (store().getInt(unlockKey(mode)) < 1) store().setInt(unlockKey(mode), 1);
  store().setInt("Mode", mode);
  store().setInt("Level", highestLevel(mode));
  std::optional<std::string> r = driver_.execute(std::string("load ") + missions::kMissionScenes[mode]);
  if (!r || *r != "ok") note("the mission scene could not be loaded: " + r.value_or(""));
}

missions::LevelManagerScript* Autoplay::mission() const {
  missions::LevelManagerScript* lm = missions::LevelManagerScript::instance;
  engine::Scene* scene = engine_.scene();
  if (!lm || !scene || &lm->scene() != scene || lm->object().destroyed()) return nullptr;
  if (leftOne_ && engine_.sceneGeneration() == leftGeneration_) return nullptr;
  return lm;
}

bool Autoplay::waitForMission() {
  return runUntil(settings_.screenSeconds, [&] { return mission() != nullptr; });
}

Mission Autoplay::play() {
  Mission m;
  m.mode = store().getInt("Mode");
  m.level = store().getInt("Level");
  const uint64_t generation = engine_.sceneGeneration();
  const uint64_t start = frames_;
  const int32_t balanceBefore = store().getInt("TotalEarning");
  auto over = [&] {
    missions::LevelManagerScript* lm = mission();
    return !lm || engine_.sceneGeneration() != generation ||
           (lm->gameOverScript && lm->gameOverScript->activeInHierarchy());
  };
  bool ended = runUntil(settings_.giveUpSeconds, [&] {
    if (over()) return true;
    pilot_.steer();
    return false;
  });
  pilot_.release();
  if (ended) frame();  // the results panel settles before its first frame
  m.seconds = static_cast<double>(frames_ - start) * settings_.frameSeconds;
  m.givenUp = !ended;
  // The panel's settlement is what counts: a late step of the other ending may write the
  // handshake over again after it, but it neither pays nor switches the panel's views.
  std::string outcome = store().getString("GameOver");
  if (driver_.execute("active FinalGameOver.levelComplete") == "true")
    outcome = "LevelComplete";
  else if (driver_.execute("active FinalGameOver.LevelFailed") == "true")
    outcome = "LevelFailed";
  m.outcome = outcome == "LevelComplete" ? "completed"
              : outcome == "LevelFailed" ? "failed"
                                         : "ended with \"" + outcome + "\"";
  m.balance = store().getInt("TotalEarning");
  m.earning = static_cast<int64_t>(m.balance) - balanceBefore;
  m.unlocked = store().getInt(unlockKey(m.mode));
  return m;
}

bool Autoplay::leave(const Mission& m) {
  leftGeneration_ = engine_.sceneGeneration();
  leftOne_ = true;
  if (m.givenUp) {
    // What was left, for whoever looks into why.
    std::string at = "?";
    if (fps::PlayerController* p = fps::PlayerController::instance) {
      glm::vec3 v = p->transform().position();
      at = "(" + seconds(v.x) + "," + seconds(v.y) + "," + seconds(v.z) + ")";
    }
    note("mission given up after " + seconds(m.seconds) + " s of game time, the player at " + at +
         ", " +
         driver_.execute("fps hp").value_or("") + " hit points; enemies left: " +
         driver_.execute("fps enemies").value_or(""));
    if (!press("PauseButton") || !press("Menu")) {
      note("the pause panel's Menu could not be pressed (" + lastRefusal_ +
           "); loading MainMenu");
      driver_.execute("load MainMenu");
    }
    awaitSceneChange();
    return true;
  }
  // A player answers the rate-us dialog before going on.
  driver_.execute("click Rateuslater");
  bool again = ++playedInVisit_ < settings_.missionsPerVisit;
  // At the last level Next stays on the panel.
  if (m.outcome == "completed" && m.level >= kLastLevel) again = false;
  if (again && (m.outcome == "completed" || m.outcome == "failed") &&
      press(m.outcome == "completed" ? "Next" : "Restart"))
    return false;
  if (!press("mainMenu")) {
    note("the results panel's menu button could not be pressed (" + lastRefusal_ +
         "); loading MainMenu");
    driver_.execute("load MainMenu");
  }
  awaitSceneChange();
  return true;
}

void Autoplay::awaitSceneChange() {
  // A started load must land before anything else is loaded, or it would replace that.
  runUntil(settings_.screenSeconds, [&] {
    return engine_.sceneGeneration() != leftGeneration_ && !engine_.sceneLoadPending();
  });
}

void Autoplay::report(int n, const Mission& m) {
  out_ << "mission " << n << ": mode " << m.mode << " level " << m.level << ' ';
  out_ << (m.givenUp ? "given up (too long)" : m.outcome) << ", earning " << m.earning
       << ", balance " << m.balance << ", unlocked " << m.unlocked << ", " << seconds(m.seconds)
       << " s" << std::endl;
}

int Autoplay::run() {
  auto wallStart = std::chrono::steady_clock::now();
  int completed = 0, failed = 0, givenUp = 0, visits = 0;
  int64_t earned = 0;
  bool needMenu = true;
  int played = 0;
  for (int n = 1; n <= settings_.missions; ++n) {
    // A run started on a mission scene (--scene GamePlay) plays that one first.
    if (needMenu && !(n == 1 && mission())) startVisit(visits++ % kModes);
    if (!waitForMission()) {
      note("no mission started within " + seconds(settings_.screenSeconds) + " s");
      int32_t mode = store().getInt("Mode");
      startDirectly(mode >= 0 && mode < kModes ? mode : 0);
      if (!waitForMission()) {
        note("no mission scene; stopping");
        return 1;
      }
    }
    Mission m = play();
    report(n, m);
    if (m.givenUp) ++givenUp;
    else if (m.outcome == "completed") ++completed;
    else if (m.outcome == "failed") ++failed;
    earned += m.givenUp ? 0 : m.earning;
    ++played;
    if (!out_) break;  // nobody reads on; the store is committed on the way out
    if (engine_.app().quitRequested) {
      note("the game asked to quit; stopping");
      break;
    }
    if (n == settings_.missions) break;
    needMenu = leave(m);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  out_ << "autoplay: " << played << " missions, " << completed << " completed, " << failed
       << " failed, " << givenUp << " given up, earning " << earned << ", balance "
       << store().getInt("TotalEarning") << ", " << seconds(static_cast<double>(frames_) * settings_.frameSeconds)
       << " s of game time, " << seconds(wall) << " s of wall time" << std::endl;
  return out_ ? 0 : 1;
}

}  // namespace

int runAutoplay(Game& game, const AutoplaySettings& settings, std::ostream& out,
                std::ostream& err) {
  return Autoplay(game, settings, out, err).run();
}

}  // namespace app
