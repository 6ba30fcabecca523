# Sourced by the Ardour tests: a home, configuration and cache of the test's
# own, so that Ardour reads no settings, plug-in caches or presets of the
# machine's and leaves nothing behind; helpers to run Ardour's Lua session
# tool and to fail with its log.
#
# Expects: work (the test's scratch folder, emptied here).

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

rm -rf "$work"
mkdir -p "$work"
cd "$work"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$HOME/.lv2"

# No display, whatever X servers other programs start: Ardour's tools and
# the plug-in would otherwise try :0.
export DISPLAY=":none"

source "$here/../keep-failed-work.sh"

# A test that sets no exit trap of its own keeps its work folder when it fails.
trap '[ "$?" -eq 0 ] || keep_failed_work' EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the session script (ardour_script, ltc-session.lua unless set) with
# the given arguments, its output in LOG.
# When Ardour dies of a signal and leaves a core file here, the stacks of its
# threads go into LOG.backtrace (with gdb, where it is installed), and the
# core, which is large, goes.
# Usage: run_ardour LOG ARGUMENTS...
run_ardour()
{
    local log="$1"
    shift
    local status=0
    rm -f core core.*
    (ulimit -c unlimited 2>/dev/null || true; exec timeout 300 ardour7-lua "${ardour_script:-$here/ltc-session.lua}" "$@") \
        >"$log" 2>&1 || status=$?
    local core
    core="$(ls core core.* 2>/dev/null | head -n 1 || true)"
    if [ -n "$core" ]; then
        if command -v gdb >/dev/null; then
            gdb -batch -ex "thread apply all bt 25" /usr/lib/ardour7/luasession "$core" >"$log.backtrace" 2>&1 || true
        fi
        rm -f "$core"
    fi
    if [ "$status" -ne 0 ] || ! grep -q "^RESULT done" "$log"; then
        tail -n 40 "$log"
        [ -f "$log.backtrace" ] && { echo "--- $log.backtrace"; grep -E "^(Thread|#)" "$log.backtrace" | head -n 80; }
        fail "ardour7-lua $1 ended with $status"
    fi
}

# Has Ardour's VST3 scanner describe the plug-in in FOLDER into the test's own
# cache: without its window Ardour loads only the plug-ins its scanner has
# described. Usage: scan_vst3 FOLDER
scan_vst3()
{
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f \
        "$1/Tovi LTC Generator.vst3" >scanner.log 2>&1 \
        || { cat scanner.log; fail "Ardour's VST3 scanner rejects the plug-in"; }
}

# True once the script's log has a line "RESULT <key>".
logged() { grep -q "^RESULT $2" "$1"; }

# The value of the first "RESULT KEY value" line of a log.
result() { awk -v key="RESULT $2 " 'index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$1"; }

# Starts a JACK server (dummy driver, $rate Hz, $period frames, sync mode: the
# server waits for every client in every cycle, so a busy machine delays the
# dummy clock instead of dropping a client's audio) and Ardour on it with the
# given ardour7-lua arguments, and waits until the script logs "RESULT ready".
# Sets jackd_pid and ardour_pid. The caller has sourced ../jack/processes.sh,
# taken its JACK turn and named its server in JACK_DEFAULT_SERVER.
#
# On a heavily loaded machine, Ardour 7 now and then loses its JACK server
# while it sets up the session, before any audio has gone through the
# plug-in: the server reads a garbled request from Ardour ("Unknown request"
# in its log) and drops the client. Then, and only then, the server and
# Ardour are started once more.
start_jack_and_ardour()
{
    local attempt
    for attempt in 1 2; do
        jackd -S -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p "$period" >jackd.log 2>&1 &
        jackd_pid=$!
        pids+=("$jackd_pid")
        wait_until 20 "$jackd_pid" port_exists system:playback_1 || fail "the JACK server did not come up"

        rm -rf "$work/session"
        timeout 300 ardour7-lua "$@" >ardour.log 2>&1 &
        ardour_pid=$!
        pids+=("$ardour_pid")
        wait_until 120 "$ardour_pid" logged ardour.log ready && return 0

        [ "$attempt" -eq 1 ] && grep -q "^Unknown request" jackd.log || fail "Ardour did not set up the session on JACK"
        echo "Ardour lost its JACK server while setting up the session (a garbled request); once more"
        stop_process "$ardour_pid"
        stop_process "$jackd_pid"
        mv ardour.log ardour-first-attempt.log
        mv jackd.log jackd-first-attempt.log
    done
}
