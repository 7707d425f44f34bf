# Sourced by the benchmark scripts that start programs of their own
# (bench/real_screen.sh, bench/wayland_skin.sh): stopping them, waiting for
# one to say it is ready, and the median of their figures. The caller keeps
# the ids of what it started in its `pids` array and has a `fail` function.

# On exit, stops what the script started, newest first, and removes its
# scratch folder <work>; Ctrl+C ends the script through the same path.
stop_all_on_exit() {
    scratch="$1"
    trap '__status=$?; for ((__i = ${#pids[@]} - 1; __i >= 0; --__i)); do stop "${pids[__i]}"; done; rm -rf "$scratch"; exit "$__status"' EXIT
    trap 'exit 130' INT TERM
}

# Stops processes: SIGTERM to all, then SIGKILL to any still there after
# five seconds; each is reaped.
stop() {
    local pid
    for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "$@"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# Waits until the process started last has written <file> (it says it is
# ready there), for at most <seconds>; fails with <what> and the last line
# of <log> if the process ends first.
wait_for_file() {
    local file="$1" seconds="$2" what="$3" log="$4"
    for _ in $(seq $((seconds * 10))); do
        [ -s "$file" ] && return 0
        kill -0 "${pids[-1]}" 2>/dev/null || fail "$what cannot start: $(tail -n 1 "$log")"
        sleep 0.1
    done
    fail "$what did not start within $seconds s"
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print ""; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
