#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Quiet when everything is there; uses sudo only when not root.
# `setup.sh arm64` adds what the arm64 cross-build and its emulated test run need.
# `setup.sh bundled` also fetches the sources of the bundled build (cmake/bundled-versions.txt)
# once into third_party/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libgles-dev libegl-dev
  libbullet-dev nlohmann-json3-dev libglm-dev libsqlite3-dev libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core libgl1-mesa-dri libegl-mesa0
  glslang-tools glmark2-es2-x11
  python3
  clang libclang-rt-14-dev
)
arm64=false
bundled=false
case "${1:-}" in
  arm64)
    # The cross compiler, qemu's user mode, and the arm64 libraries the build does not compile
    # itself (it takes Bullet, SQLite, SDL2, SDL2_ttf and simdjson from the bundled sources; not
    # libsimdjson-dev:arm64, which would replace this machine's own libsimdjson-dev).
    arm64=true
    bundled=true
    packages+=(g++-aarch64-linux-gnu qemu-user libgles-dev:arm64 libegl-dev:arm64
               libgtest-dev:arm64 libgmock-dev:arm64)
    ;;
  bundled) bundled=true ;;
  "") ;;
  *) echo "usage: setup.sh [arm64|bundled]" >&2; exit 2 ;;
esac
# Unpacking Debian's source packages and making SQLite's single-file source.
$bundled && packages+=(dpkg-dev tcl)

# A name without an architecture means the machine's own one (or an architecture-free package);
# with arm64 libraries beside them, dpkg lists both copies of a name.
native=$(dpkg --print-architecture)
installed() {
  local name=$1 arch=$native
  if [[ "$name" == *:* ]]; then arch=${name#*:}; name=${name%%:*}; fi
  local lines
  lines=$(dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null || true)
  grep -qE "^install ok installed ($arch|all)\$" <<<"$lines"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
as_root=()
if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}"
  if $arm64 && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${as_root[@]}" dpkg --add-architecture arm64
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
$bundled || exit 0

# The bundled sources: each package unpacked (Debian's patches applied) into third_party/NAME,
# with a stamp naming its version; a package whose stamp matches the pin is left alone.
top=third_party
mkdir -p "$top/downloads"
fetch=()
while read -r name version; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  [[ "$(cat "$top/$name/.fps-version" 2>/dev/null)" == "$version" ]] || fetch+=("$name=$version")
done <cmake/bundled-versions.txt
[[ ${#fetch[@]} -eq 0 ]] && exit 0

# apt fetches source packages only from a deb-src entry: one for the archive the machine
# already uses, Debian's main component.
if ! apt-cache showsrc bullet 2>/dev/null | grep -q '^Package: bullet'; then
  echo "setup: adding a deb-src entry for Debian's archive"
  src=/etc/apt/sources.list.d/fps-debian-src.sources
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
    "$(. /etc/os-release && echo "$VERSION_CODENAME")" /usr/share/keyrings/debian-archive-keyring.gpg |
    "${as_root[@]}" tee "$src" >/dev/null
  "${as_root[@]}" apt-get update -qq
fi
echo "setup: fetching ${fetch[*]}"
# apt checks each file against the archive's signed index; as root it warns that the download
# is not sandboxed, which is harmless here.
(cd "$top/downloads" && apt-get source --download-only -qq "${fetch[@]}" 2>&1 |
  grep -v -e 'unsandboxed' -e '^N: ' || true)
for item in "${fetch[@]}"; do
  name=${item%%=*} version=${item#*=}
  dsc=$(ls "$top/downloads/${name}_${version#*:}.dsc" 2>/dev/null) || {
    echo "setup: $name $version was not fetched (is it still in the archive?)" >&2; exit 1; }
  rm -rf "${top:?}/$name" "$top/downloads/$name"
  # apt has checked every file against the archive's signed index; dpkg-source checks them
  # against the .dsc again and only warns that it has no keyring for the uploader's signature.
  if ! log=$(cd "$top/downloads" && dpkg-source -x "${dsc##*/}" "$name" 2>&1); then
    echo "$log" >&2; exit 1
  fi
  mv "$top/downloads/$name" "$top/$name"
  echo "$version" >"$top/$name/.fps-version"
done

# SQLite's source package is its whole tree; the build compiles the single-file form that its
# own makefile generates (with tclsh).
if [[ ! -f "$top/sqlite3/amalgamation/sqlite3.c" ]]; then
  rm -rf "$top/sqlite3-work" && mkdir -p "$top/sqlite3-work"
  (cd "$top/sqlite3-work" && ../sqlite3/configure >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$top/sqlite3/amalgamation"
  cp "$top/sqlite3-work"/{sqlite3.c,sqlite3.h,sqlite3ext.h} "$top/sqlite3/amalgamation/"
  rm -rf "$top/sqlite3-work"
fi
echo "setup: bundled sources ready in $top/"
