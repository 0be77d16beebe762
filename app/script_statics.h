// Every static a game script keeps across scenes: the `instance` registrations and the armoury's
// chosen weapon. They outlive their scene on purpose; this list is the one place that knows them
// all, so a test (or a fresh start in process) puts every one back as a new run has it.
#pragma once

#include <span>

namespace app {

struct ScriptStatic {
  const char* name;  // "Class::field"
  void (*reset)();
  bool (*atRest)();  // holds what a fresh start has
};

std::span<const ScriptStatic> scriptStatics();
void resetScriptStatics();

}  // namespace app
