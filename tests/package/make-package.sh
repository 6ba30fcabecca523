#!/usr/bin/env bash
# Makes the Debian package from this build with cpack, as the README tells a
# user to, checks its control data, and unpacks it into a scratch root for the
# tests that run the installed files.
#
# Usage: make-package.sh CPACK BUILD_FOLDER WORK_FOLDER VERSION
set -euo pipefail

cpack="$1"
build="$2"
work="$3"
version="$4"

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

name="tovi-ltc-generator_${version}_$(dpkg --print-architecture).deb"
deb="$work/$name"

rm -rf "$work"
mkdir -p "$work"

status=0
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/cpack.log"; fail "cpack ended with status $status"; }
[ -f "$work/cpack/$name" ] || { ls "$work/cpack"; fail "cpack made no $name"; }
mv "$work/cpack/$name" "$deb"
rm -rf "$work/cpack"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"

# Nothing runs when the package is installed or removed: the menu and the
# icon caches are refreshed by the triggers of the packages that own them.
[ "$(ls "$work/control")" = "$(printf 'control\nmd5sums')" ] \
    || fail "the package holds control files besides control and md5sums: $(ls "$work/control" | xargs)"

field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = "tovi-ltc-generator" ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Section)" = "sound" ] || fail "Section is $(field Section)"
description="$(field Description)"
[[ "${description%%$'\n'*}" == *timecode* ]] || fail "the description's first line is ${description%%$'\n'*}"
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "the description has no long text"

# dpkg-shlibdeps found what the programs link; the X11 libraries, which JUCE
# opens at run time, are named by hand.
depends="$(field Depends)"
for library in libc6 libstdc++6 libgcc-s1 libasound2 libfreetype6 libpng16-16 libjpeg62-turbo zlib1g \
               libx11-6 libxext6 libxcursor1 libxinerama1 libxrandr2 libxrender1; do
    [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends lacks $library: $depends"
done

echo "$name: $(du -k "$deb" | cut -f1) KiB, Depends: $depends"
