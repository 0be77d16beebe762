// Every static a game script keeps across scenes, put back as a fresh start has it when this is
// made and again when it ends: the first member of a fixture, so a test neither sees the one
// before nor leaves anything to the one after.
#pragma once

#include "app/script_statics.h"

namespace test_support {

struct FreshScriptStatics {
  FreshScriptStatics() { app::resetScriptStatics(); }
  ~FreshScriptStatics() { app::resetScriptStatics(); }
  FreshScriptStatics(const FreshScriptStatics&) = delete;
  FreshScriptStatics& operator=(const FreshScriptStatics&) = delete;
};

}  // namespace test_support
