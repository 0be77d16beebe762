// The start-up floor: a program that loads every shared library the game links (the linker is
// told to keep them all) and does nothing else. What the game's start costs beyond this is the
// game's own work.
int main() {
  return 0;
}
