#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking, packaging and the sandbox world
# need.
# Idempotent: packages already present are left alone and apt-get update runs at most once.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  libsdl2-dev libimgui-dev libstb-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  libpng-dev
  libboost1.81-dev libssl-dev openssl ca-certificates
  nlohmann-json3-dev libfmt-dev libicu-dev libzstd-dev zstd
  libgtest-dev libgmock-dev libbenchmark-dev libmsgpuck-dev
  clang libclang-rt-14-dev
  python3 python3-websockets python3-msgpack python3-pytest
  xvfb xauth x11-utils xdotool mesa-utils libgl1-mesa-dri libegl1 libegl-mesa0 imagemagick
  dpkg-dev file lintian desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

echo "setup: installing ${missing[*]}"
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
