# Sourced by the host tests. keep_failed_work copies the test's work folder,
# recordings and logs included, to <folder>.failed: the next run empties the
# work folder, and a failure that comes once in many runs needs its evidence.
# A later failure replaces the copy.

keep_failed_work()
{
    if [ -n "${work:-}" ] && [ -d "$work" ]; then
        rm -rf "$work.failed" && cp -a "$work" "$work.failed" && echo "--- kept in $work.failed"
    fi
}
