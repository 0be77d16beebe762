#!/usr/bin/env bash
# Builds and signs (with the SDK's debug key) a debug APK of the game for arm64 phones:
#   ANDROID_HOME=... ANDROID_NDK_HOME=... SDL2_SOURCE_DIR=.../SDL2-2.26.5 scripts/build-android.sh
# Needs the Android SDK, the NDK, a JDK, Gradle (or android/gradlew) and SDL's source release of
# the version the game is built against (Debian's source package leaves out SDL's Java files).
# The native build compiles Bullet, SQLite, SDL2, SDL2_ttf and simdjson from the pinned sources
# that `scripts/setup.sh bundled` fetches into third_party/. FPS_CMAKE_ARGS adds arguments to its
# CMake (CMAKE_PREFIX_PATH for nlohmann_json and glm). Says in one line what is missing, and exits
# 1, when it cannot build.
# docs/android.md says what to install and how to put the APK on a phone.
set -euo pipefail
cd "$(dirname "$0")/.."

sdl_version=2.26.5  # SDL's Java must match the C library it drives
sdl=${SDL2_SOURCE_DIR:-}
gradle=""
if [[ -x android/gradlew ]]; then gradle=android/gradlew; elif command -v gradle >/dev/null; then gradle=gradle; fi

missing=()
[[ -n "${ANDROID_HOME:-}" && -d "${ANDROID_HOME:-}/platforms" ]] ||
  missing+=("the Android SDK (ANDROID_HOME, with a platform installed)")
[[ -n "${ANDROID_NDK_HOME:-}" && -f "${ANDROID_NDK_HOME:-}/build/cmake/android.toolchain.cmake" ]] ||
  missing+=("the Android NDK (ANDROID_NDK_HOME)")
[[ -n "$sdl" && -f "$sdl/android-project/app/src/main/java/org/libsdl/app/SDLActivity.java" ]] ||
  missing+=("SDL's Java files (SDL2_SOURCE_DIR: the unpacked SDL2-$sdl_version source release)")
command -v java >/dev/null || missing+=("a Java JDK (java)")
[[ -n "$gradle" ]] || missing+=("Gradle (gradle on the PATH, or android/gradlew)")
for dep in $(sed -n 's/^\([a-z][^ ]*\) .*/\1/p' cmake/bundled-versions.txt); do
  if [[ ! -f "third_party/$dep/.fps-version" ]]; then
    missing+=("the dependencies' sources (scripts/setup.sh bundled)")
    break
  fi
done
if ((${#missing[@]})); then
  joined=$(printf '; %s' "${missing[@]}")
  echo "build-android: cannot build the APK, missing: ${joined:2}" >&2
  exit 1
fi

found=$(sed -n 's/^#define SDL_\(MAJOR_VERSION\|MINOR_VERSION\|PATCHLEVEL\) *\([0-9]*\).*/\2/p' \
  "$sdl/include/SDL_version.h" | paste -sd.)
if [[ "$found" != "$sdl_version" ]]; then
  echo "build-android: SDL2_SOURCE_DIR is SDL $found; the game is built against SDL $sdl_version" >&2
  exit 1
fi

# The APK's assets, laid out by the script the desktop build uses.
assets="$PWD/android/app/build/fps-assets"
cmake -DSCENES_DIR="$PWD/scenes" -DFONT_DIR=/usr/share/fonts/truetype/dejavu \
  -DFONT_LICENSE=/usr/share/doc/fonts-dejavu-core/copyright -DOUT="$assets" \
  -P cmake/lay_out_assets.cmake

"$gradle" -p android assembleDebug -Psdl.source.dir="$sdl" -Pfps.asset.dir="$assets" \
  -Pfps.cmake.args="${FPS_CMAKE_ARGS:-}"

apk=android/app/build/outputs/apk/debug/app-debug.apk
signer=$(ls -1 "$ANDROID_HOME"/build-tools/*/apksigner 2>/dev/null | sort -V | tail -n 1 || true)
if [[ -n "$signer" ]]; then
  "$signer" verify "$apk"
fi
echo "build-android: $apk (debug-signed); install it with: adb install -r $apk"
