# Sourced by the tests that run programs on a JACK server of their own:
# every process started in the background goes into pids, and the exit trap
# set here stops them all, newest first, also when a step fails, showing the
# ends of the logs in the current folder after a failure and keeping a copy
# of the test's work folder. Helpers to wait for a client and to ask the
# server about its ports, and the turn at JACK shared with other test runs
# (turn.sh).

source "$(dirname "${BASH_SOURCE[0]}")/turn.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../keep-failed-work.sh"

pids=()

stop_all()
{
    local status=$?
    # A FIFO the test may hold open on descriptor 3 for a client's input.
    exec 3>&-
    # Newest first: the clients, then the server.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        stop_process "${pids[i]}"
    done
    if [ "$status" -ne 0 ]; then
        for log in *.log; do
            [ -f "$log" ] && { echo "--- $log"; tail -n 30 "$log"; }
        done
        keep_failed_work
    fi
    exit "$status"
}
trap stop_all EXIT

# Ends one process started in the background and forgets it: SIGTERM, and
# SIGKILL when it is still there five seconds later.
stop_process()
{
    local pid="$1" kept=()
    if kill -TERM "$pid" 2>/dev/null; then
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    for p in "${pids[@]}"; do
        [ "$p" = "$pid" ] || kept+=("$p")
    done
    pids=("${kept[@]}")
}
trap 'exit 130' INT TERM

# Waits up to $1 seconds for the command after the process $2 to succeed,
# and gives up at once when that process has ended.
wait_until()
{
    local deadline=$((SECONDS + $1))
    local pid="$2"
    shift 2
    until "$@" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

port_exists() { jack_lsp "$1" | grep -qx "$1"; }
connected() { jack_lsp -c "$1" | grep -q "^   $2"; }
