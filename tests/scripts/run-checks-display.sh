#!/usr/bin/env bash
# scripts/run.sh looks for an X11 display before it installs or builds
# anything, and then builds the application alone. A copy of it runs here
# beside a stand-in for build.sh that notes how it was called.
# Usage: run-checks-display.sh SOURCE_FOLDER WORK_FOLDER
set -euo pipefail
source_folder="$1"
work="$2"

rm -rf "$work"
mkdir -p "$work/scripts"
cp "$source_folder/scripts/run.sh" "$work/scripts/run.sh"
cat >"$work/scripts/build.sh" <<'STANDIN'
#!/usr/bin/env bash
echo "build.sh $* TOVI_BUILD_TARGET=${TOVI_BUILD_TARGET:-}" >>"$(dirname "$0")/../build-calls"
STANDIN
chmod +x "$work/scripts/build.sh"

xvfb_pid=""
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true' EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the script with the display settings given (NAME=value ...), in an
# environment that has none of its own.
run()
{
    set +e
    output="$(env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$work/scripts/run.sh" 2>&1)"
    status=$?
    set -e
}

refused()
{
    local what="$1" text="$2"
    shift 2
    rm -f "$work/build-calls"
    run "$@"
    [ "$status" -eq 1 ] || fail "$what: exit code $status, not 1: $output"
    grep -qF -- "$text" <<<"$output" || fail "$what: the message lacks \"$text\": $output"
    [ ! -e "$work/build-calls" ] || fail "$what: it built before it looked for a display"
}

refused "no display" "no display was found (DISPLAY is not set)"
refused "Wayland without XWayland" "needs an X11 display, and this Wayland session offers none" WAYLAND_DISPLAY=wayland-0
refused "a display nobody serves" "cannot open the display :none" DISPLAY=:none

# An X server of our own, on a free display number of 100 or more.
display=""
for _ in $(seq 30); do
    number=$((100 + RANDOM % 5000))
    rm -f "$work/display"
    Xvfb ":$number" -displayfd 3 -nolisten tcp -screen 0 320x240x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ "$(cat "$work/display" 2>/dev/null)" = "$number" ]; then
        display=":$number"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$display" ] || fail "could not start Xvfb"

# With a display it builds the application alone, then starts it; here it
# was not built, so starting it fails.
rm -f "$work/build-calls"
run DISPLAY="$display"
[ "$status" -ne 0 ] || fail "with a display: the stand-in build made no application, yet it succeeded"
[ "$(cat "$work/build-calls" 2>/dev/null)" = "build.sh $work/build TOVI_BUILD_TARGET=ToviLtcGenerator_Standalone" ] ||
    fail "with a display it should build the application alone into build/: $(cat "$work/build-calls" 2>/dev/null)"

echo "run.sh looks for a display first and builds the application alone"
