// The bound event lists run as their object is switched on and off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/reflection.h"
#include "presentation/invoke_events_on_activation.h"
#include "tests/presentation/presentation_world.h"

namespace presentation_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Switches an object on and off and records which bound handlers run, and in what order. The
// Listener's handlers append to this list, which is shared by the tests and cleared by build()
// just before the scene loads, so calls made while loading are kept. Bindings find their handler
// by registered names, which is why build() registers the Listener first.
std::vector<std::string> calls;

class Listener : public engine::SceneScript {
 public:
  void Shown() { calls.push_back("shown"); }
  void Hidden() { calls.push_back("hidden"); }
};

void registerListener() {
  // The registry outlives a single test while build() runs in each, so the flag keeps the class
  // from being registered again.
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry::get()
        .add<Listener>("PresentationListener")
        .handler("Shown", &Listener::Shown)
        .handler("Hidden", &Listener::Hidden);
  });
}

class EventsOnActivation : public PresentationWorld {
 protected:
  engine::SceneObject* dialog = nullptr;
  presentation::InvokeEventsOnActivation* events = nullptr;

  void build(bool startActive) {
    registerListener();
    calls.clear();
    load([&](engine::Scene& s) {
      engine::SceneObject& listener = s.createObject("Listener");
      listener.addComponent<Listener>();
      dialog = &s.createObject("Dialog");
      // Done before the component is added, so this switch itself cannot run either list.
      dialog->setActive(startActive);
      events = &dialog->addComponent<presentation::InvokeEventsOnActivation>();
      events->onActivateEvent.bindings = {{&listener, "PresentationListener", "Shown", {}}};
      // The unknown handler stands in the middle, so the last entry shows whether the list goes on
      // after it.
      events->onDeactivateEvent.bindings = {
          {&listener, "PresentationListener", "Hidden", {}},
          {&listener, "PresentationListener", "NoSuchHandler", {}},
          {&listener, "PresentationListener", "Shown", {}}};
    });
  }
};

TEST_F(EventsOnActivation, EachSwitchRunsItsListAtOnceAndInOrder) {
  build(false);
  EXPECT_THAT(calls, ::testing::IsEmpty());
  // Drops what loading logged, so the check below sees only lines from the switches.
  eng.log().take();
  eng.runHooks([&] { dialog->setActive(true); });
  EXPECT_THAT(calls, ElementsAre("shown"));
  eng.runHooks([&] { dialog->setActive(false); });
  // A broken binding is said and skipped; the rest of the list still runs.
  EXPECT_THAT(calls, ElementsAre("shown", "hidden", "shown"));
  EXPECT_THAT(eng.log().take(), ElementsAre(HasSubstr("NoSuchHandler")));
  eng.runHooks([&] { dialog->setActive(true); });
  // Three calls from before and one more "shown": the activation list runs again on a second
  // switch.
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(EventsOnActivation, AnObjectActiveWhenTheSceneStartsRunsItsActivationList) {
  build(true);
  EXPECT_THAT(calls, ElementsAre("shown"));
}

}  // namespace
}  // namespace presentation_test
