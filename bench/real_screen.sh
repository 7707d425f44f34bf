#!/usr/bin/env bash
# The launcher on a real screen, set against the least a program does to
# show the same things, all on one Xvfb of this script's own (no window
# manager, no compositing manager; a session bus and an accessibility bus,
# as every desktop has) with the demo portal served on loopback:
#
#   - exec to skin on screen: from exec until both windows' artwork can be
#     read back from the X server (a pixel of the background and a pixel of
#     a button image), against bare_skin_window (one 1044 x 616 RGBA GTK
#     window painting the background PNG) at the same place;
#   - exec to start page painted: until a pixel of the start page shows in
#     the panel, against bare_webview (one WebKitGTK view of the panel's
#     size in a bare GTK window) placed over the panel's spot;
#   - the same start page and memory for the launcher with WebKit's sandbox
#     turned off (WebKit's own WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS), to
#     set what the sandbox costs against what it saves;
#   - the second start: exec to start page painted for the launcher and the
#     bare web view, each started again with the browser data (cache,
#     cookies) its first start kept in XDG folders of the run's own; every
#     first start gets empty ones, so "cold" is a player's very first start;
#   - the start-up timeline: for the launcher and the bare web view, cold
#     and warm, when each step of the start-up happened, on one clock from
#     exec: the programs' own marks (this tree is built with
#     QUARROW_STARTUP_TRACE, host/StartupTrace.h: main, display open, skin
#     presented, engine module loaded, web context made, web process ready,
#     the page's request, first byte, DOM content loaded, load end), the
#     spawning of WebKit's network process, bubblewrap and the web process
#     seen from outside (bench/screen_probe.c, the kernel's process
#     events), and the pixels on the screen;
#   - memory with the start page loaded, one program at a time: the sum over
#     the program and every process below it (WebKit's web and network
#     processes) of the proportional set size (Pss, /proc/<pid>/smaps_rollup:
#     shared pages counted by their share, so the sum is what the tree
#     costs the machine) and of the peak resident size (VmHWM), and the
#     tree's distinct resident pages (bench/tree_pages.c: each page once,
#     whatever else runs, where Pss shrinks when other programs share the
#     tree's libraries), read once the page's script has been fetched and
#     QUARROW_BENCH_SETTLE seconds (default 3) have passed, against
#     bare_webview.
#
# The screen times are wall-clock (what a user waits), each the median of
# QUARROW_BENCH_RUNS runs (default 7), the programs taking turns; the memory
# figures are the median of QUARROW_BENCH_MEMORY_RUNS runs (default 3); either
# set to 0 leaves its rows out. Pixels
# are polled every 0.5 ms by bench/screen_probe.c. The colours waited for are
# read from the screen first, with each program settled, so a change of
# artwork or page needs no change here.
#
#   bench/real_screen.sh <build dir>
#
# The build dir is configured with every portal host set to a loopback port
# (the port is built into the launcher), and the programs are built there.
# The launcher runs from a folder of its own with its files beside it, as
# installed. Prints "key value" lines (times in ms, memory in kB):
#   skin_launcher skin_bare page_launcher page_bare
#   pss_launcher pss_bare hwm_launcher hwm_bare resident_launcher resident_bare
#   page_unsandboxed pss_unsandboxed hwm_unsandboxed
#   page_launcher_warm page_bare_warm pss_launcher_warm pss_bare_warm
# and "timeline PROGRAM MARK MS" lines (PROGRAM launcher_cold, bare_cold,
# launcher_warm, bare_warm; the median of each mark over the runs that had
# it) on success; otherwise one line on standard error and a non-zero status.
# Every process it started is stopped before it returns; each run's figures
# go to <build dir>/real-screen.log.
set -Eeuo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "real_screen: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: bench/real_screen.sh <build dir>"
build="$1"
settle="${QUARROW_BENCH_SETTLE:-3}"
runs="${QUARROW_BENCH_RUNS:-7}"
memory_runs="${QUARROW_BENCH_MEMORY_RUNS:-3}"
pkg-config --exists webkit2gtk-4.1 || fail "WebKitGTK 4.1 is not installed"

# -- the port: the last run's when it is still free, else any free one ---------
port_free() {
    python3 - "$1" <<'PY'
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
PY
}
port="$(sed -n 's/^QUARROW_WEB_HOST:STRING=127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$build/CMakeCache.txt" 2>/dev/null || true)"
if [ -z "$port" ] || ! port_free "$port"; then
    port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
fi
host="127.0.0.1:$port"

mkdir -p "$build"
log="$build/real-screen.log"
: >"$log"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARROW_STARTUP_TRACE=ON \
    -DQUARROW_PORTAL_SCHEME=http \
    -DQUARROW_WEB_HOST="$host" -DQUARROW_GAME_HOST="$host" -DQUARROW_CHAT_HOST="$host" >>"$log" 2>&1 ||
    fail "configuring $build failed (see $log)"
targets=(quarrow-launcher quarrow_webext bare_webview bare_skin_window screen_probe tree_pages)
if grep -q '^quarrow_webkit_engine' <(cmake --build "$build" --target help 2>/dev/null | sed 's/^\.\.\. //'); then
    targets+=(quarrow_webkit_engine)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >>"$log" 2>&1 ||
    fail "building in $build failed (see $log)"
launcher="$build/app/quarrow-launcher"
bare="$build/bench/bare_webview"
skin="$build/bench/bare_skin_window"
probe="$build/bench/screen_probe"
pages="$build/bench/tree_pages"
[ -x "$launcher" ] && [ -x "$bare" ] && [ -x "$skin" ] && [ -x "$probe" ] && [ -x "$pages" ] ||
    fail "the programs were not built in $build"

# -- what this script starts, and how it is stopped ----------------------------
work="$(mktemp -d)"
pids=()
source scripts/lib/processes.bash
stop_all_on_exit "$work"

# A process and every process below it, the process first.
tree() {
    local -A children=()
    local stat pid ppid rest
    for stat in /proc/[0-9]*/stat; do
        rest="$(cat "$stat" 2>/dev/null)" || continue
        pid="${rest%% *}"
        rest="${rest##*) }"
        ppid="$(cut -d' ' -f2 <<<"$rest")"
        children[$ppid]+=" $pid"
    done
    local queue=("$1") next
    while [ ${#queue[@]} -gt 0 ]; do
        next="${queue[0]}"
        queue=("${queue[@]:1}")
        echo "$next"
        for pid in ${children[$next]:-}; do queue+=("$pid"); done
    done
}

# Stops a process tree: the root first, so that its children see it go and
# end by themselves; whatever is left is stopped by its id.
stop_tree() {
    local members pid rest=()
    mapfile -t members < <(tree "$1")
    pids+=("${members[@]:1}")
    stop "$1"
    for pid in "${members[@]:1}"; do kill -0 "$pid" 2>/dev/null && rest+=("$pid"); done
    [ ${#rest[@]} -eq 0 ] || stop "${rest[@]}"
}

# -- the screen and the portal -------------------------------------------------
screen_w=1280
screen_h=800

# The browsers' data (the launcher's and the bare web view's) goes to
# folders of the script's own, never the user's: each measured start gets
# its own (see browser_home below), anything else these.
export XDG_DATA_HOME="$work/xdg/data" XDG_CACHE_HOME="$work/xdg/cache"
# Mesa's shader cache (under XDG_CACHE_HOME by default) is the machine's,
# not a browser's data: it stays, in the build tree, so that a first start
# is a first start of the browser alone. (The bare web view draws with GL;
# with a cold shader cache its first paint can take seconds on this VM.)
export MESA_SHADER_CACHE_DIR="$(realpath "$build")/mesa-shader-cache"

Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
wait_for_file "$work/display" 20 Xvfb "$work/xvfb.log"
export DISPLAY=":$(head -n 1 "$work/display")"
# The session's buses, as a desktop has them (scripts/lib/session-buses.bash).
source scripts/lib/session-buses.bash
start_session_buses "$work"
# A window manager on the screen when asked (QUARROW_BENCH_WM=openbox), so
# that start-up is measured as a player on a desktop meets it; the
# programs wait until it has started.
if [ -n "${QUARROW_BENCH_WM:-}" ]; then
    mkdir -p "$work/wm-home"
    XDG_CONFIG_HOME="$work/wm-home" "$QUARROW_BENCH_WM" --sm-disable \
        --startup "sh -c 'echo ready > $work/wm-ready'" >"$work/wm.log" 2>&1 &
    pids+=("$!")
    wait_for_file "$work/wm-ready" 20 "$QUARROW_BENCH_WM" "$work/wm.log"
fi

portal_log="$work/portal.log"
python3 tools/demo-portal-server.py --port "$port" --port-file "$work/port" --log "$portal_log" \
    >/dev/null 2>"$work/server.err" &
pids+=("$!")
wait_for_file "$work/port" 10 "the portal server" "$work/server.err"
start_page="http://$host/games/vadmo/dlq/"

# The launcher as installed: the program with its files beside it, from the
# build, or from QUARROW_BENCH_LAUNCHER_DIR (a folder holding an installed
# launcher, built with the same hosts, to compare another version).
mkdir -p "$work/launcher"
if [ -n "${QUARROW_BENCH_LAUNCHER_DIR:-}" ]; then
    cp -r "$QUARROW_BENCH_LAUNCHER_DIR"/. "$work/launcher/"
else
    cp "$launcher" "$work/launcher/quarrow-launcher"
    mkdir -p "$work/launcher/web-extension"
    for file in web-extension/quarrow-webext.so quarrow-webkit.so; do
        found="$(find "$build" -name "$(basename "$file")" -path '*webkit*' -print -quit)"
        if [ -n "$found" ]; then cp "$found" "$work/launcher/$file"; fi
    done
fi
[ -f "$work/launcher/web-extension/quarrow-webext.so" ] || fail "the web-process extension was not built in $build"

# -- where to look -------------------------------------------------------------
# The launcher centres its 1044 x 616 window on the screen (the work area is
# the whole screen with no window manager); the bare skin goes to the same
# place, the bare web view over the panel (650 x 360 at 353, 209 of the
# window). Points are window coordinates: one in the background's artwork
# only, one on the close button's image, one on the start page's login
# button.
win_x=$(((screen_w - 1044) / 2))
win_y=$(((screen_h - 616) / 2))
panel_x=$((win_x + 353))
panel_y=$((win_y + 209))
point() { echo "$((win_x + $1)),$((win_y + $2))"; }
background_point="$(point 40 250)"
button_point="$(point 1006 38)"
page_point="$((panel_x + 260)),$((panel_y + 240))"

# Page loads counted in the portal's log: a program has loaded the start page
# once it has fetched the page's script.
loads() { grep -c 'GET /games/vadmo/dlq/login.js' "$portal_log" 2>/dev/null || true; }
wait_loaded() {
    local name="$1" root="$2" before="$3"
    for _ in $(seq 600); do
        [ "$(loads)" -gt "$before" ] && return 0
        kill -0 "$root" 2>/dev/null || fail "$name ended before loading the start page: $(tail -n 1 "$work/$name.out")"
        sleep 0.1
    done
    fail "$name did not load the start page within 60 s"
}

# Runs a program until it has settled (start page loaded, or at once for
# the bare skin) and the colours at the given points have stayed the same
# for two seconds, prints them, and stops the program. (A web view on a
# machine that has not run WebKit yet can show its blank page for more
# than a second after the page's script was fetched.)
calibrate() {
    local name="$1" points="$2"
    shift 2
    local before
    before="$(loads)"
    "$@" >"$work/$name.out" 2>&1 &
    local root=$!
    pids+=("$root")
    [ "$name" = skin ] || wait_loaded "$name" "$root" "$before"
    local last="" now="" same=0
    for _ in $(seq 100); do
        sleep 0.25
        # shellcheck disable=SC2086
        now="$("$probe" read $points | awk '{ print $2 }' | tr '\n' ' ')"
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
        last="$now"
        [ "$same" -ge 8 ] && break
    done
    "$probe" snap "$build/real-screen-$name.ppm" || true
    stop_tree "$root"
    echo "$now"
}

# -- exec to pixels on the screen ----------------------------------------------
# The folder whose data/ and cache/ the next watched start keeps its browser
# data in (XDG_DATA_HOME, XDG_CACHE_HOME): a new one is a first start, the
# same one again a second start.
browser_home="$work/xdg"
# Runs the probe on a program, waits until it has reported (and, for a page,
# until the page's timing marks are written), and stops the program's
# tree; prints the probe's "X,Y ms" lines.
watch() {
    local name="$1" points="$2"
    shift 2
    local before
    before="$(loads)"
    # shellcheck disable=SC2086
    XDG_DATA_HOME="$browser_home/data" XDG_CACHE_HOME="$browser_home/cache" \
        "$probe" watch 60 $points -- "$@" >"$work/$name.probe" 2>"$work/$name.out" &
    local probe_pid=$!
    pids+=("$probe_pid")
    for _ in $(seq 650); do
        [ "$(grep -c '^[0-9]*,[0-9]* ' "$work/$name.probe")" -ge "$(wc -w <<<"$points")" ] && break
        kill -0 "$probe_pid" 2>/dev/null || break
        sleep 0.05
    done
    local child
    child="$(sed -n 's/^pid //p' "$work/$name.probe")"
    # A page that is being loaded is left to finish, so that the portal's log
    # does not count half loads against the next run.
    if [ -n "$child" ] && [ "$name" != skin ] && kill -0 "$child" 2>/dev/null; then
        wait_loaded "$name" "$child" "$before"
        # The page's timing is read a second after its load has ended.
        for _ in $(seq 50); do
            grep -q '^quarrow-mark load-end ' "$work/$name.out" && break
            kill -0 "$child" 2>/dev/null || break
            sleep 0.1
        done
    fi
    [ -n "$child" ] && stop_tree "$child"
    stop "$probe_pid"
    grep '^[0-9]*,[0-9]* ' "$work/$name.probe"
    echo "$name: $(grep '^[0-9]*,[0-9]* ' "$work/$name.probe" | tr '\n' ' ')" >>"$log"
}
ms_at() { awk -v p="$1" '$1 == p && $2 != "timeout" { print $2 }'; }

# Adds the last watched run of <name> to the timeline as <program>: its own
# marks and the spawned processes, in ms from exec (the first of each), and
# the moment <point> showed its colour.
timeline_lines="$work/timeline"
: >"$timeline_lines"
add_timeline() {
    local name="$1" program="$2" point="$3"
    local start
    start="$(sed -n 's/^start //p' "$work/$name.probe")"
    [ -n "$start" ] || return 0
    {
        awk -v start="$start" '$1 == "quarrow-mark" && !seen[$2]++ { printf "%s %.1f\n", $2, $3 - start }' \
            "$work/$name.out"
        # Process names as the kernel keeps them (15 characters).
        awk 'BEGIN {
                 names["WebKitNetworkPr"] = "network-process-spawned"
                 names["WebKitWebProces"] = "web-process-spawned"
                 names["bwrap"] = "bwrap-spawned"
                 names["xdg-dbus-proxy"] = "dbus-proxy-spawned"
             }
             $1 == "exec" && ($4 in names) && !seen[$4]++ { print names[$4], $2 }' "$work/$name.probe"
        awk -v p="$point" '$1 == p && $2 != "timeout" { print "page-on-screen", $2 }' "$work/$name.probe"
    } | sed "s/^/$program /" >>"$timeline_lines"
    echo "$program processes: $(grep '^exec ' "$work/$name.probe" | cut -d' ' -f2- | tr '\n' ';')" >>"$log"
}

skin_launcher=() page_launcher=() skin_bare=() page_bare=() page_unsandboxed=()
page_launcher_warm=() page_bare_warm=()
unsandboxed=(/usr/bin/env WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 "$work/launcher/quarrow-launcher")
if [ "$runs" -gt 0 ]; then
    # The screen before anything runs, so that no colour waited for is one the
    # screen already shows.
    blank="$("$probe" read "$background_point" | awk '{ print $2 }')"
    read -r bg_colour button_colour page_colour <<<"$(calibrate launcher "$background_point $button_point $page_point" "$work/launcher/quarrow-launcher")"
    read -r bare_bg_colour <<<"$(calibrate skin "$background_point" "$skin" res/images/background.png "$win_x" "$win_y")"
    read -r bare_page_colour <<<"$(calibrate bare "$page_point" "$bare" "$start_page" "$panel_x" "$panel_y")"
    echo "colours: blank $blank; launcher background $bg_colour, button $button_colour, page $page_colour;" \
         "bare skin $bare_bg_colour, bare page $bare_page_colour" >>"$log"
    for c in "$bg_colour" "$button_colour" "$page_colour" "$bare_bg_colour" "$bare_page_colour"; do
        [ -n "$c" ] && [ "$c" != "$blank" ] || fail "a point waited for shows nothing but the empty screen (see $log)"
    done
    [ "$bg_colour" = "$bare_bg_colour" ] || fail "the launcher and the bare skin show different artwork (see $log)"
    # Under a window manager the bare web view, a plain window, gets a
    # frame, and its page sits lower: only the skins compare exactly there.
    [ -n "${QUARROW_BENCH_WM:-}" ] || [ "$page_colour" = "$bare_page_colour" ] ||
        fail "the launcher and the bare web view show the page differently (see $log)"
fi
for ((run = 0; run < runs; ++run)); do
    browser_home="$work/run-$run/launcher"
    out="$(watch launcher "$background_point=$bg_colour $button_point=$button_colour $page_point=$page_colour" \
               "$work/launcher/quarrow-launcher")"
    bg_ms="$(ms_at "$background_point" <<<"$out")"
    button_ms="$(ms_at "$button_point" <<<"$out")"
    page_ms="$(ms_at "$page_point" <<<"$out")"
    [ -n "$bg_ms" ] && [ -n "$button_ms" ] && [ -n "$page_ms" ] || fail "the launcher did not show everything (see $log)"
    # The skin is on screen once both windows' artwork is.
    skin_launcher+=("$(awk -v a="$bg_ms" -v b="$button_ms" 'BEGIN { print (a > b ? a : b) }')")
    page_launcher+=("$page_ms")
    add_timeline launcher launcher_cold "$page_point"
    echo "launcher_cold skin-on-screen ${skin_launcher[-1]}" >>"$timeline_lines"

    # The second start, with what the first kept.
    out="$(watch launcher "$background_point=$bg_colour $button_point=$button_colour $page_point=$page_colour" \
               "$work/launcher/quarrow-launcher")"
    page_ms="$(ms_at "$page_point" <<<"$out")"
    [ -n "$page_ms" ] || fail "the launcher's second start did not show the page (see $log)"
    page_launcher_warm+=("$page_ms")
    add_timeline launcher launcher_warm "$page_point"
    echo "launcher_warm skin-on-screen $(awk -v a="$(ms_at "$background_point" <<<"$out")" \
        -v b="$(ms_at "$button_point" <<<"$out")" 'BEGIN { print (a > b ? a : b) }')" >>"$timeline_lines"

    browser_home="$work/run-$run/skin"
    out="$(watch skin "$background_point=$bare_bg_colour" "$skin" res/images/background.png "$win_x" "$win_y")"
    ms="$(ms_at "$background_point" <<<"$out")"
    [ -n "$ms" ] || fail "the bare skin did not show (see $log)"
    skin_bare+=("$ms")

    browser_home="$work/run-$run/unsandboxed"
    out="$(watch unsandboxed "$page_point=$page_colour" "${unsandboxed[@]}")"
    ms="$(ms_at "$page_point" <<<"$out")"
    [ -n "$ms" ] || fail "the launcher without its sandbox did not show the page (see $log)"
    page_unsandboxed+=("$ms")

    browser_home="$work/run-$run/bare"
    out="$(watch bare "$page_point=$bare_page_colour" "$bare" "$start_page" "$panel_x" "$panel_y")"
    ms="$(ms_at "$page_point" <<<"$out")"
    [ -n "$ms" ] || fail "the bare web view did not show the page (see $log)"
    page_bare+=("$ms")
    add_timeline bare bare_cold "$page_point"

    out="$(watch bare "$page_point=$bare_page_colour" "$bare" "$start_page" "$panel_x" "$panel_y")"
    ms="$(ms_at "$page_point" <<<"$out")"
    [ -n "$ms" ] || fail "the bare web view's second start did not show the page (see $log)"
    page_bare_warm+=("$ms")
    add_timeline bare bare_warm "$page_point"
    rm -rf "$work/run-$run"
done

# -- memory with the start page loaded -----------------------------------------
# Runs a program until the start page is loaded and has settled, sets
# `pss` and `hwm` to the sums (kB) over its process tree, then stops the
# whole tree. Runs in this shell (not a subshell), so that the cleanup knows
# every process.
measure() {
    local name="$1"
    shift
    local before
    before="$(loads)"
    XDG_DATA_HOME="$browser_home/data" XDG_CACHE_HOME="$browser_home/cache" "$@" >"$work/$name.out" 2>&1 &
    local root=$!
    pids+=("$root")
    wait_loaded "$name" "$root" "$before"
    sleep "$settle"
    kill -0 "$root" 2>/dev/null || fail "$name ended early: $(tail -n 1 "$work/$name.out")"
    local members pid kb_pss kb_hwm line=""
    resident=""
    pss=0
    hwm=0
    mapfile -t members < <(tree "$root")
    for pid in "${members[@]}"; do
        kb_pss="$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)"
        kb_hwm="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)"
        line+=" $(cat "/proc/$pid/comm" 2>/dev/null || echo '?') Pss ${kb_pss:-0} HWM ${kb_hwm:-0};"
        pss=$((pss + ${kb_pss:-0}))
        hwm=$((hwm + ${kb_hwm:-0}))
    done
    # The tree's own pages, each counted once, whatever else runs (see
    # bench/tree_pages.c); empty where page frames cannot be read.
    resident="$("$pages" "${members[@]}" 2>/dev/null || true)"
    echo "$name memory (kB):$line total Pss $pss HWM $hwm, distinct resident ${resident:-?}" >>"$log"
    stop_tree "$root"
}

pss_launcher=() pss_bare=() hwm_launcher=() hwm_bare=() resident_launcher=() resident_bare=()
pss_unsandboxed=() hwm_unsandboxed=() pss_launcher_warm=() pss_bare_warm=()
for ((run = 0; run < memory_runs; ++run)); do
    # A first start, then a second one with what the first kept.
    browser_home="$work/memory-$run/launcher"
    measure launcher "$work/launcher/quarrow-launcher"
    pss_launcher+=("$pss")
    hwm_launcher+=("$hwm")
    [ -z "$resident" ] || resident_launcher+=("$resident")
    measure launcher "$work/launcher/quarrow-launcher"
    pss_launcher_warm+=("$pss")
    browser_home="$work/memory-$run/unsandboxed"
    measure unsandboxed "${unsandboxed[@]}"
    pss_unsandboxed+=("$pss")
    hwm_unsandboxed+=("$hwm")
    browser_home="$work/memory-$run/bare"
    measure bare "$bare" "$start_page"
    pss_bare+=("$pss")
    hwm_bare+=("$hwm")
    [ -z "$resident" ] || resident_bare+=("$resident")
    measure bare "$bare" "$start_page"
    pss_bare_warm+=("$pss")
    rm -rf "$work/memory-$run"
done

report() { [ $# -lt 2 ] || printf '%s %s\n' "$1" "$(printf '%s\n' "${@:2}" | median)"; }
report skin_launcher "${skin_launcher[@]}"
report skin_bare "${skin_bare[@]}"
report page_launcher "${page_launcher[@]}"
report page_bare "${page_bare[@]}"
report pss_launcher "${pss_launcher[@]}"
report pss_bare "${pss_bare[@]}"
report hwm_launcher "${hwm_launcher[@]}"
report hwm_bare "${hwm_bare[@]}"
report resident_launcher "${resident_launcher[@]}"
report resident_bare "${resident_bare[@]}"
report page_unsandboxed "${page_unsandboxed[@]}"
report pss_unsandboxed "${pss_unsandboxed[@]}"
report hwm_unsandboxed "${hwm_unsandboxed[@]}"
report page_launcher_warm "${page_launcher_warm[@]}"
report page_bare_warm "${page_bare_warm[@]}"
report pss_launcher_warm "${pss_launcher_warm[@]}"
report pss_bare_warm "${pss_bare_warm[@]}"
# The timeline: each program's median of each mark, over the runs that had it.
while read -r program mark; do
    echo "timeline $program $mark $(awk -v p="$program" -v m="$mark" '$1 == p && $2 == m { print $3 }' \
        "$timeline_lines" | median)"
done < <(awk '!seen[$1 " " $2]++ { print $1, $2 }' "$timeline_lines")
