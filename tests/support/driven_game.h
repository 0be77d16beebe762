// The whole game in process on an in-memory store, driven through the automation driver one
// command at a time: the base of the tests that play a scene as a player's input would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "app/game.h"
#include "tests/support/script_statics.h"

namespace test_support {

struct DrivenGame {
  static app::GameOptions options() {
    app::GameOptions o;
    o.store = ":memory:";
    return o;
  }
  // One driver command's answer, "(nothing)" for none.
  std::string run(const std::string& line) { return driver.execute(line).value_or("(nothing)"); }
  void ok(const std::string& line) { ASSERT_EQ(run(line), "ok") << line; }

  FreshScriptStatics fresh;  // first: made before the game, ended after it
  app::Game game{options()};
  app::Driver driver{game.engine()};
};

}  // namespace test_support
