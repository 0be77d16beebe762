#include "platform/gamepads.h"

#include <utility>

namespace platform {

Gamepads::Gamepads(std::function<void(const std::string&)> report) : report_(std::move(report)) {
  // The controllers already there are announced as added at the first poll.
  initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!initialised_ && report_)
    report_(std::string("no game controllers (") + SDL_GetError() + ")");
}

Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::handle(const SDL_Event& e) {
  if (!initialised_) return;
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);  // a device index here
    if (!pad) {
      if (report_) report_(std::string("a game controller could not be opened: ") + SDL_GetError());
      return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads_.count(id)) {
      SDL_GameControllerClose(pad);  // the same pad announced twice keeps one handle
      return;
    }
    pads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    if (report_) report_(std::string("game controller: ") + (name ? name : "(no name)"));
  } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    auto it = pads_.find(e.cdevice.which);  // an instance id here
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
  }
}

}  // namespace platform
