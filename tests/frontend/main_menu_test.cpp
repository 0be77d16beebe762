// The splash and the main menu on the real scenes: the splash's hand-over, the sound switches,
// the exit dialog on the held back key, the store links and the tutorial's load behind the bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/ui.h"
#include "frontend/main_menu_script.h"
#include "tests/support/menu_scene.h"

namespace menu_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using SplashScreen = MenuScene;

TEST_F(SplashScreen, KeepsTheDisplayAwakeAndHandsOverToTheMenuAfterFourSeconds) {
  load("Splash");
  ok("frames 1");
  EXPECT_EQ(eng().app().sleepTimeout, -1);
  // The waits lie on both sides of the four seconds: at about 3.9 s the splash is still there, and
  // at about 4.05 s the menu has replaced it.
  ok("seconds 3.9");
  EXPECT_EQ(run("scene"), "Splash");
  ok("seconds 0.15");
  EXPECT_EQ(run("scene"), "MainMenu");
}

TEST_F(SplashScreen, ItsLoadingBarFillsAsTheFourSecondsRun) {
  load("Splash");
  ok("frames 1");
  // Reads the field anew at each call, since the value changes as time runs. The answer comes as
  // text, hence the conversion.
  auto bar = [&] { return std::stof(run("field SplashController.loadingbar.value")); };
  EXPECT_LT(bar(), 5.f);
  ok("seconds 2");
  // The bar runs from 0 to 100, so two of the four seconds make 50. The tolerance of 3 equals 0.12
  // s and takes in the frame run before the wait.
  EXPECT_NEAR(bar(), 50.f, 3.f);
  ok("seconds 1.9");
  // 3.9 of 4 seconds is 97.5, read just before the hand-over, because the splash's field is gone
  // once the menu is loaded.
  EXPECT_GT(bar(), 95.f);
  EXPECT_LE(bar(), 100.f);
}

using MainMenu = MenuScene;

TEST_F(MainMenu, AFreshStoreHasMusicAndEffectsOnAndTheTimeScaleBackAtOne) {
  eng().time().timeScale = 0.f;  // as a frozen results panel leaves it
  load();
  ok("frames 1");
  EXPECT_EQ(run("timescale"), "1");
  EXPECT_EQ(run("field MainMenuScript.musicBtn.sprite"), "icon.music_on");
  EXPECT_TRUE(active("MainMenuScript.backgroundMusic"));
  EXPECT_TRUE(active("MainMenuScript.soundEffects"));
}

// One sound switch. The handler is the name to click, key is where the state is stored, and object
// and button are field names of MainMenuScript that the tests join into a path.
struct Switch {
  const char* handler;
  const char* key;
  const char* object;
  const char* button;
  const char* offSprite;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Switch.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const Switch& s, std::ostream* os) {
  *os << s.key;
}

class SoundSwitch : public MenuScene, public ::testing::WithParamInterface<Switch> {};

TEST_P(SoundSwitch, EachPressWritesTheKeyAndSwitchesTheObjectAndTheSprite) {
  const Switch& s = GetParam();
  load();
  ok("frames 1");
  ok(std::string("click SettingsButton"));
  ok(std::string("click ") + s.handler);
  // The key holds "off" and not "on": the first press writes 1 and silences, the second writes 0.
  // That is why a fresh store, where the key reads 0, starts with sound.
  EXPECT_EQ(run(std::string("get ") + s.key), "1");
  EXPECT_FALSE(active(std::string("MainMenuScript.") + s.object));
  EXPECT_EQ(run(std::string("field MainMenuScript.") + s.button + ".sprite"), s.offSprite);
  ok(std::string("click ") + s.handler);
  EXPECT_EQ(run(std::string("get ") + s.key), "0");
  EXPECT_TRUE(active(std::string("MainMenuScript.") + s.object));
}

TEST_P(SoundSwitch, AStoredOffIsShownWhenTheMenuStarts) {
  const Switch& s = GetParam();
  // Has to be stored before load(), as the test is about what the menu reads when it starts.
  eng().store().setInt(s.key, 1);
  load();
  ok("frames 1");
  EXPECT_FALSE(active(std::string("MainMenuScript.") + s.object));
  EXPECT_EQ(run(std::string("field MainMenuScript.") + s.button + ".sprite"), s.offSprite);
}

// The last argument names each test after its key. GoogleTest accepts only letters, digits and
// underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(
    Switches, SoundSwitch,
    ::testing::Values(Switch{"MusicController", "Music", "backgroundMusic", "musicBtn",
                             "icon.music_off"},
                      Switch{"SoundEffectsController", "SoundEffects", "soundEffects",
                             "soundEffectsBtn", "icon.sfx_off"}),
    [](const auto& info) { return std::string(info.param.key); });

TEST_F(MainMenu, TheHeldBackKeyReopensTheExitDialogAfterNoUntilItIsReleased) {
  load();
  ok("frames 1");
  ok("key escape down");
  ok("frames 1");
  EXPECT_TRUE(active("MainMenuScript.ExitDialogue"));
  ok("click NoButton");
  EXPECT_FALSE(active("MainMenuScript.ExitDialogue"));
  // No frame runs between the click on No and the check above, so the dialog is seen closed. The
  // next frame finds the key still down and opens it again.
  ok("frames 1");
  EXPECT_TRUE(active("MainMenuScript.ExitDialogue")) << "held: it comes back";
  // The key is let go before No is pressed; otherwise the two frames below would bring the dialog
  // back once more.
  ok("key escape up");
  ok("click NoButton");
  ok("frames 2");
  EXPECT_FALSE(active("MainMenuScript.ExitDialogue"));
  ok("click SettingsButton");
  ok("key escape down");
  ok("frames 1");
  EXPECT_TRUE(active("MainMenuScript.ExitDialogue")) << "over the settings dialog too";
  ok("key escape up");
  ok("click YesButton");
  EXPECT_TRUE(eng().app().quitRequested);
}

TEST_F(MainMenu, PlayOpensTheArmouryAfterHalfASecondOfRealTimeAndTheBackKeyIsIgnoredThere) {
  load();
  ok("frames 1");
  eng().time().timeScale = 0.f;  // real time: the freeze does not hold it back
  ok("click PlayButton");
  ok("seconds 0.45");
  EXPECT_FALSE(active("MainMenuScript.WeaponSelectionPanel"));
  // Together with the 0.45 s above this makes exactly half a second, so the delay is checked from
  // both sides.
  ok("seconds 0.05");
  EXPECT_TRUE(active("MainMenuScript.WeaponSelectionPanel"));
  EXPECT_TRUE(active("MainMenuScript.WeaponSelectionScript"));
  EXPECT_FALSE(active("MainMenuScript.MainMenuPanel"));
  EXPECT_FALSE(active("MainMenuScript#1.MMenuScript"));
  // The main menu's own script is off by now, and the two frames with the key held show that
  // nothing else opens the exit dialog.
  ok("key escape down");
  ok("frames 2");
  EXPECT_FALSE(active("MainMenuScript#1.ExitDialogue"));
}

TEST_F(MainMenu, RateUsOpensTheGamesStorePageAndWritesNothing) {
  load();
  ok("frames 1");
  ok("click RateUsButton");
  EXPECT_EQ(run("links"), "market://details?id=com.fpsgame.mobile");
  // The two spellings are separate keys, and neither may be written by the press.
  EXPECT_EQ(run("get RateUs"), "0");
  EXPECT_EQ(run("get Rateus"), "0");
  EXPECT_EQ(run("sounds"), "click");
  ok("click MoreAppsButton");
  // Holds both links in the order they were opened; reading "links" above did not remove the
  // first.
  EXPECT_THAT(eng().app().openedUrls,
              ElementsAre("market://details?id=com.fpsgame.mobile",
                          "https://play.google.com/store/apps/dev?id=0"));
}

class BadIdentifier : public MenuScene, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadIdentifier, OpensNoLinkAndSaysWhy) {
  // Replaced before the press because the store link carries the application's identifier, as in
  // the test above.
  eng().app().identifier = GetParam();
  load();
  ok("frames 1");
  ok("click RateUsButton");
  EXPECT_THAT(eng().app().openedUrls, IsEmpty());
  EXPECT_THAT(run("log"), HasSubstr("is not a valid identifier"));
}

// Apart from the empty text, each holds a character that does not belong in a package name, such
// as a space, a slash or a semicolon. An "&" would begin a second parameter in the link.
INSTANTIATE_TEST_SUITE_P(Identifiers, BadIdentifier,
                         ::testing::Values("", "com.game&referrer=x", "com.game x",
                                           "../../sdcard", "com.game;reboot",
                                           "https://evil.example/"));

TEST_F(MainMenu, TheTutorialLoadsBehindTheOverlayWithTheBarFillingUntilTheSceneIsReplaced) {
  load();
  ok("frames 1");
  ok("click TutorialButton");
  EXPECT_EQ(run("sounds"), "click");
  EXPECT_FALSE(active("MainMenuScript.MainMenuPanel"));
  EXPECT_TRUE(active("MainMenuScript.Loading"));
  ok("call MainMenuScript.TutorialButton");  // pressed again: still one load
  // Reading the sounds also empties the list, so "none" here means the second press made no sound
  // of its own.
  EXPECT_EQ(run("sounds"), "none");
  std::vector<float> bar;
  // The scene is asked first because MainMenuScript's fields can be read only while the menu is
  // loaded. The limit of 20 frames turns a load that never ends into a failed check below instead
  // of an endless loop.
  for (int i = 0; i < 20 && run("scene") == "MainMenu"; ++i) {
    bar.push_back(std::stof(run("field MainMenuScript.loadingbar")));
    EXPECT_TRUE(active("MainMenuScript.Loading"));
    ok("frames 1");
  }
  EXPECT_EQ(run("scene"), "Tutorial");
  // At least three samples give the loop below two steps or more to compare. A load that finished
  // at once would otherwise pass without showing a filling bar.
  ASSERT_GE(bar.size(), 3u);
  for (size_t i = 1; i < bar.size(); ++i) EXPECT_GT(bar[i], bar[i - 1]) << "frame " << i;
}

}  // namespace
}  // namespace menu_test
