#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the program need.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev libgl-dev libglu1-mesa-dev
    libembree-dev libtbb-dev libassimp-dev
    libgdal-dev gdal-bin libproj-dev proj-bin
    libcurl4-openssl-dev libzip-dev zlib1g-dev libjpeg62-turbo-dev libjpeg-turbo-progs libtiff-tools
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils fonts-dejavu-core
    libimage-exiftool-perl ffmpeg python3
    libxml2-utils           # xmllint checks the Collada files the tests write
    locales                 # a decimal-comma locale for the number-format tests
    clang libclang-rt-dev lld llvm   # the sanitizer build and the libFuzzer harnesses (MX_BUILD_FUZZ)
    clang-format-14
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The tests check locale-free number output under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || true
fi
