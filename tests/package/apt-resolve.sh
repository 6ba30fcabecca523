#!/usr/bin/env bash
# Installs the package the way the README tells users to, as apt would on a
# Debian 12 machine that has none of its dependencies: the README's own
# `apt install ./…deb`, simulated, against an empty list of installed
# packages. On the build machine every dependency is installed already, so a
# plain simulation would resolve nothing; with the empty list apt must find
# each library, and what those need, in Debian's archive lists.
#
# Usage: apt-resolve.sh WORK_FOLDER VERSION README
set -euo pipefail

work="$1"
version="$2"
readme="$3"

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

name="tovi-ltc-generator_${version}_$(dpkg --print-architecture).deb"
[ -f "$work/$name" ] || fail "no package $name in $work"

# The file the README names is the one cpack makes.
line="$(grep -E '^(sudo )?apt install \./' "$readme" || true)"
[ "$(wc -l <<<"$line")" -eq 1 ] && [ -n "$line" ] || fail "the README does not give one apt install line: $line"
[ "${line#*apt install ./}" = "$name" ] || fail "the README installs ./${line#*apt install ./}, cpack makes $name"

# apt reads Debian's archive from the lists that `apt-get update` fetched;
# scripts/setup.sh makes sure they exist. Without them nothing can resolve.
lists=(/var/lib/apt/lists/*_Packages*)
[ -e "${lists[0]}" ] || fail "no package lists in /var/lib/apt/lists: scripts/setup.sh runs apt-get update when they are missing"

# The empty status file stands for a machine with nothing installed. No
# cache files are written: they would describe that machine, not this one.
: >"$work/empty-status"
status=0
(cd "$work" && apt-get -o Dir::State::status="$work/empty-status" -o Dir::Cache::pkgcache= \
    -o Dir::Cache::srcpkgcache= install --simulate "./$name") >"$work/apt-simulation.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/apt-simulation.txt"; fail "apt could not resolve the package's dependencies"; }
! grep -qiE "unmet dependencies|broken packages|^E:" "$work/apt-simulation.txt" \
    || { cat "$work/apt-simulation.txt"; fail "apt reports problems"; }

installs="$(grep '^Inst ' "$work/apt-simulation.txt")"
grep -qx "Inst tovi-ltc-generator ($version local-deb \[$(dpkg --print-architecture)\])" <<<"$installs" \
    || fail "apt would not install the package itself: $installs"

# Everything else comes from Debian 12's archive or its security updates.
others="$(grep -v '^Inst tovi-ltc-generator ' <<<"$installs" || true)"
[ -n "$others" ] || fail "apt would install no dependency: the empty status file did not take effect"
# apt names every release that offers the version: "Debian:12.5/stable,
# Debian-Security:12/stable-security".
release='Debian(-Security)?:12(\.[0-9]+)?/[a-z-]+'
foreign="$(grep -vE "^Inst [^ ]+ \([^ ]+ $release(, $release)* \[[a-z0-9]+\]\)( \[\])?\$" <<<"$others" || true)"
[ -z "$foreign" ] || fail "apt would install these from elsewhere than Debian 12: $foreign"

# Each of the package's dependencies is among them, one alternative at least.
installed=" $(awk '{print $2}' <<<"$installs" | xargs) "
IFS=',' read -ra groups <<<"$(dpkg-deb -f "$work/$name" Depends)"
for group in "${groups[@]}"; do
    found=0
    IFS='|' read -ra alternatives <<<"$group"
    for alternative in "${alternatives[@]}"; do
        package="$(awk '{print $1}' <<<"$alternative")"
        [[ "$installed" == *" ${package%%:*} "* ]] && found=1
    done
    [ "$found" -eq 1 ] || fail "apt would not install the dependency$group"
done

echo "$name resolves on a machine without its dependencies: $(wc -l <<<"$installs") packages"
