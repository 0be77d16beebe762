// Runs the game's shared-library form the way SDL's Java activity does on Android: loads SDL's
// libraries first (the activity's getLibraries(), SDL2 before main), then the game's library
// (RTLD_GLOBAL), looks up SDL_main, and calls it on a thread of its own with "app_process" as the
// program's name and the rest of this command line as its arguments.
//
//   fps-main-host path/to/libmain.so [game arguments...]
//
// Exits with SDL_main's result, or 127 when the library or its entry cannot be found.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LIBRARY [ARGUMENTS...]\n", argv[0]);
    return 127;
  }
  // Loaded for good, as Java loads them: unloading the game's library leaves SDL in place.
  for (const char* preload : {FPS_HOST_PRELOAD})
    if (!dlopen(preload, RTLD_NOW | RTLD_GLOBAL)) {
      std::fprintf(stderr, "fps-main-host: cannot load %s: %s\n", preload, dlerror());
      return 127;
    }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    std::fprintf(stderr, "fps-main-host: cannot load %s: %s\n", argv[1], dlerror());
    return 127;
  }
  using Entry = int (*)(int, char**);
  auto entry = reinterpret_cast<Entry>(dlsym(library, "SDL_main"));
  if (!entry) {
    std::fprintf(stderr, "fps-main-host: no SDL_main in %s\n", argv[1]);
    dlclose(library);
    return 127;
  }
  std::vector<std::string> args = {"app_process"};
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<char*> list;
  for (std::string& a : args) list.push_back(a.data());
  list.push_back(nullptr);
  int status = -1;
  std::thread game([&] { status = entry(static_cast<int>(args.size()), list.data()); });
  game.join();
  // The activity unloads the library after its main returns; static destructors run there.
  dlclose(library);
  return status;
}
