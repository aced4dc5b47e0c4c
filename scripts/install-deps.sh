#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the program need.
# Idempotent: when nothing is missing it does nothing and asks for no rights. Otherwise it
# installs the missing packages as the super-user: directly when run as root, through sudo for
# a user who may use it, through su (the root password) on a terminal, and else it says what to
# run and stops.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev libgl-dev libglu1-mesa-dev
    libembree-dev libtbb-dev libassimp-dev
    libgdal-dev gdal-bin libproj-dev proj-bin
    libcurl4-openssl-dev libzip-dev zlib1g-dev libjpeg62-turbo-dev libjpeg-turbo-progs libtiff-tools
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils fonts-dejavu-core
    xdotool                 # keys for the test that runs the program binary
    libimage-exiftool-perl ffmpeg python3
    libxml2-utils           # xmllint checks the Collada files the tests write
    librsvg2-bin            # rsvg-convert renders the construction drawings the tests write
    locales                 # a decimal-comma locale for the number-format tests
    clang libclang-rt-dev lld llvm   # the sanitizer build and the libFuzzer harnesses (MX_BUILD_FUZZ)
    clang-format-14         # the format check (scripts/check-format.sh)
    chromium                # the HTML report opened headless in its tests
    openssl                 # test certificates and TLS servers for the download and address lookup tests
)

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "install-deps: this is no Debian system (dpkg-query not found); install the packages" >&2
    echo "  ${packages[*]}" >&2
    echo "or their equals with your system's package manager." >&2
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The tests check locale-free number output under a decimal-comma locale.
steps=()
if ((${#missing[@]})); then
    steps+=("apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}")
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    steps+=("(localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || true)")
fi
((${#steps[@]})) || exit 0

install_command="${steps[0]}"
for step in "${steps[@]:1}"; do
    install_command+=" && $step"
done
if ((${#missing[@]})); then
    echo "install-deps: installing ${#missing[@]} missing package(s): ${missing[*]}"
else
    echo "install-deps: making the de_DE.UTF-8 locale the tests use"
fi

if [ "$(id -u)" = 0 ]; then
    exec bash -c "$install_command"
fi

# sudo when it works without a password or the user belongs to a group that may use it.
if command -v sudo >/dev/null 2>&1; then
    if sudo -n true 2>/dev/null || id -nG | tr ' ' '\n' | grep -qxE 'sudo|admin|wheel'; then
        exec sudo bash -c "$install_command"
    fi
fi

# su asks for the root password, which needs a terminal.
if command -v su >/dev/null 2>&1 && [ -t 0 ]; then
    echo "install-deps: the packages are installed as root; su asks for the root password."
    exec su root -c "$install_command"
fi

echo "install-deps: packages are missing and this user can not install them." >&2
echo "Run this as root (for example after 'su -'), then run the command again:" >&2
echo "  $install_command" >&2
exit 1
