#!/usr/bin/env bash
# Installs everything Mervolite needs to build, run and test on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev qt6-declarative-dev
  libqt6opengl6-dev libgl-dev
  libsqlite3-dev libsqlitecpp-dev sqlite3 libpcre2-dev libcurl4-openssl-dev zlib1g-dev liblzo2-dev
  libsimpleini-dev libsodium-dev libmicrohttpd-dev minisign libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev
  unicode-data bzip2 python3-jieba opencc libopencc-dev libopencc-data fonts-noto-cjk xvfb xauth imagemagick
  espeak-ng dictzip sdcv
  clang libclang-rt-14-dev libfuzzer-14-dev
  dpkg-dev file desktop-file-utils appstream
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
