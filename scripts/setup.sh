#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Quiet when everything is there; uses sudo only when not root.
# `setup.sh arm64` adds what the arm64 cross-build and its emulated test run need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libgles-dev libegl-dev
  libbullet-dev nlohmann-json3-dev libglm-dev libsqlite3-dev libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core libgl1-mesa-dri libegl-mesa0
  python3
  clang libclang-rt-14-dev
)
arm64=false
if [[ "${1:-}" == arm64 ]]; then
  arm64=true
  # The cross compiler, qemu's user mode, and the arm64 builds of the libraries we link.
  packages+=(
    g++-aarch64-linux-gnu qemu-user
    libsdl2-dev:arm64 libsdl2-ttf-dev:arm64 libgles-dev:arm64 libegl-dev:arm64
    libbullet-dev:arm64 libsqlite3-dev:arm64 libsimdjson-dev:arm64 libgtest-dev:arm64
    libgmock-dev:arm64
  )
fi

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
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if $arm64 && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${as_root[@]}" dpkg --add-architecture arm64
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
