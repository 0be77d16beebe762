#include <cstdio>

int main() {
  std::puts("fps-game: the window is not built yet");
  return 0;
}
