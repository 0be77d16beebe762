// The start-up baseline: a program linked against SDL that asks it one thing and ends.
#include <SDL.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  SDL_version v;
  SDL_GetVersion(&v);
  return v.major == 0;
}
