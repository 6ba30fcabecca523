#!/usr/bin/env bash
# Installs, from Debian's own packages, everything this project needs to build,
# run and test. Safe to run again: it only asks apt for what is missing and
# prints nothing when everything is already there.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git
    # JUCE and the system libraries Debian's JUCE links instead of its bundled copies
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev
    libxrandr-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev ladspa-sdk
    # a compiler cache: the builds of the tests and of the install recipes share objects
    ccache
    # libltc: tovi-ltc check reads frames with it, and the tests decode with it
    libltc-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # the locale sources a test builds a comma-decimal locale from
    locales
    clang libclang-rt-14-dev lld
    fonts-dejavu-core fonts-liberation2 xvfb xauth x11-utils xdotool
    # xrandr: the CPU measurement gives its X server a display refresh rate
    x11-xserver-utils
    jackd2 jack-capture jalv lilv-utils lv2-dev sordi
    # the Debian package (cpack, dpkg-shlibdeps from dpkg-dev) and the checks
    # of what it installs; Ardour, the DAW the plug-ins are tested in
    dpkg-dev lintian desktop-file-utils ardour
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# The package test resolves the package's dependencies from Debian's archive
# lists, as apt does on a user's machine. Images often ship without them.
lists=(/var/lib/apt/lists/*_Packages*)
have_lists=1
[ -e "${lists[0]}" ] || have_lists=0

[ ${#missing[@]} -eq 0 ] && [ "$have_lists" -eq 1 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        exec sudo "$0" "$@"
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
    else
        echo "setup: Debian's package lists (/var/lib/apt/lists) are missing and fetching them needs root" >&2
    fi
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "setup: fetching Debian's package lists${missing[*]:+, installing ${missing[*]}}" >&2
apt-get update -qq >/dev/null
[ ${#missing[@]} -eq 0 ] && exit 0
# jackd2 asks whether to enable realtime scheduling; answer for it.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
