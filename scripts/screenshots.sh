#!/bin/sh
# Makes the screenshots in docs/ from the current sources: the splash, the main menu, the armoury
# (the menu scene after Play), a mission of each mode with enemies in view and the HUD, and the
# results panel, each at 1280x720 and 2340x1080. They are drawn by the render test's child in a window
# under Xvfb, so they show exactly what the tests check. Re-run it whenever the screens change.
set -eu
cd "$(dirname "$0")/.."
PRESET=${FPS_PRESET:-release}
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" -j 6 --target platform_tests
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
for size in 1280x720 2340x1080; do
  FPS_RENDER_CHILD=1 FPS_SHOTS_DIR="$shots" FPS_WINDOW_SIZE=$size LP_NUM_THREADS=4 \
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 2400x1200x24" "build/$PRESET/tests/platform_tests" \
    --gtest_filter='RenderedScene.*' >"$shots/log.txt" 2>&1 || {
    cat "$shots/log.txt"
    exit 1
  }
done
mkdir -p docs
# Only the shots this script makes; the HUD shots in docs/ come from the HUD test.
rm -f docs/Splash-*.png docs/MainMenu-*.png docs/Armoury-*.png docs/mission-*.png docs/results-*.png
for f in "$shots"/*.png; do
  name=$(basename "$f")
  case "$name" in
    scene-Splash-* | scene-MainMenu-* | scene-*Armou*-* | scene-*Weapon*-* | mission-* | results-*)
      cp "$f" "docs/${name#scene-}" ;;
  esac
done
# The game writes its PNGs uncompressed; packed, they are a tenth of the size in the repository.
python3 - docs/Splash-*.png docs/MainMenu-*.png docs/Armoury-*.png docs/mission-*.png \
  docs/results-*.png <<'PY'
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IDAT":
            idat += body
        else:
            chunks.append((kind, body))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    packed = zlib.compress(zlib.decompress(idat), 9)
    out = data[:8] + chunk(*chunks[0]) + chunk(b"IDAT", packed)
    for kind, body in chunks[1:]:
        out += chunk(kind, body)
    open(path, "wb").write(out)
PY
ls -l docs/*.png
