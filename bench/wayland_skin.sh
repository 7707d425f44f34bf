#!/usr/bin/env bash
# The launcher's skin on a Wayland compositor, natively, against the least a
# GTK program does to show it there: exec to skin on screen for the
# launcher (a Wayland client: WAYLAND_DISPLAY set) and for bare_skin_window
# (one 1044 x 616 RGBA GTK window painting the background PNG), on sway
# nested in an Xvfb of this script's own through sway's X11 backend. Both
# windows are floating and centred by sway, and undecorated.
#
# The time is to the frame the compositor presented: the outer Xvfb's
# screen holds a frame only once sway has composed it and put it in its
# output window, so bench/screen_probe.c (polling pixels of the outer
# screen every 0.5 ms) sees the skin no earlier than a user would. The
# points are those of bench/real_screen.sh: a pixel of the background's
# artwork and one of the close button's image, the later of the two for
# the launcher; the colours are read from the screen first, with each
# program settled.
#
#   bench/wayland_skin.sh <build dir>
#
# The build dir is bench/real_screen.sh's, with its programs built (run that
# script first). Each figure is the median of QUARROW_BENCH_RUNS runs
# (default 7), the programs taking turns. Prints "skin_wayland_launcher ms"
# and "skin_wayland_bare ms" on success; otherwise one line on standard
# error and a non-zero status. Every process it started is stopped before
# it returns; each run's figures go to <build dir>/wayland-skin.log.
set -Eeuo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "wayland_skin: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: bench/wayland_skin.sh <build dir>"
build="$1"
runs="${QUARROW_BENCH_RUNS:-7}"
command -v sway >/dev/null || fail "sway is not installed (scripts/setup installs it)"
launcher="$build/app/quarrow-launcher"
skin="$build/bench/bare_skin_window"
probe="$build/bench/screen_probe"
[ -x "$launcher" ] && [ -x "$skin" ] && [ -x "$probe" ] || fail "the programs are not built in $build (run bench/real_screen.sh first)"
log="$build/wayland-skin.log"
: >"$log"

work="$(mktemp -d /tmp/quarrow-wayland-skin-XXXXXX)"
pids=()
source scripts/lib/processes.bash
stop_all_on_exit "$work"

screen_w=1280
screen_h=800
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
wait_for_file "$work/display" 20 Xvfb "$work/xvfb.log"
export DISPLAY=":$(head -n 1 "$work/display")"
source scripts/lib/session-buses.bash
start_session_buses "$work"

# sway refuses to run as root: there it runs as the unprivileged user
# nobody, in a runtime folder of that user's, which the programs (root)
# reach all the same. sway tells its socket's name to the program it
# starts once it runs.
runtime="$work/runtime"
mkdir -m 700 "$runtime"
as=()
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown 65534:65534 "$runtime"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
cat >"$work/sway.config" <<EOF
output X11-1 mode ${screen_w}x${screen_h} position 0 0 bg #000000 solid_color
default_border none
default_floating_border none
for_window [app_id="bare_skin_window"] floating enable
exec sh -c 'echo \$WAYLAND_DISPLAY > $runtime/socket'
EOF
chmod 644 "$work/sway.config"
XDG_RUNTIME_DIR="$runtime" HOME="$runtime" WLR_BACKENDS=x11 WLR_X11_OUTPUTS=1 WLR_RENDERER=pixman \
    "${as[@]}" sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
pids+=("$!")
wait_for_file "$runtime/socket" 30 sway "$work/sway.log"
export XDG_RUNTIME_DIR="$runtime"
WAYLAND_DISPLAY="$(head -n 1 "$runtime/socket")"
export WAYLAND_DISPLAY
unset GDK_BACKEND

# The launcher as installed: the program with its files beside it.
mkdir -p "$work/launcher/web-extension"
cp "$launcher" "$work/launcher/quarrow-launcher"
for file in web-extension/quarrow-webext.so quarrow-webkit.so; do
    found="$(find "$build" -name "$(basename "$file")" -path '*webkit*' -print -quit)"
    if [ -n "$found" ]; then cp "$found" "$work/launcher/$file"; fi
done

# sway centres a floating window on its output, as the launcher centres
# itself on X11: the points of bench/real_screen.sh, in window coordinates.
win_x=$(((screen_w - 1044) / 2))
win_y=$(((screen_h - 616) / 2))
point() { echo "$((win_x + $1)),$((win_y + $2))"; }
background_point="$(point 40 250)"
button_point="$(point 1006 38)"

# Runs a program under the probe, waiting for `points`; the probe's lines.
watch() {
    local name="$1" points="$2"
    shift 2
    "$probe" watch 20 $points -- "$@" >"$work/$name.probe" 2>>"$work/$name.err" &
    local probe_pid=$!
    local child=""
    for _ in $(seq 400); do
        child="$(awk '$1 == "pid" { print $2 }' "$work/$name.probe")"
        [ -n "$child" ] && grep -q '^[0-9]*,[0-9]* ' "$work/$name.probe" &&
            [ "$(grep -c '^[0-9]*,[0-9]* ' "$work/$name.probe")" -ge "$(wc -w <<<"$points")" ] && break
        sleep 0.05
    done
    # Until the program's windows are gone, so that the next run maps anew.
    if [ -n "$child" ]; then
        kill -TERM "$child" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$child" 2>/dev/null || break; sleep 0.05; done
        kill -KILL "$child" 2>/dev/null || true
    fi
    stop "$probe_pid"
    sleep 0.5
    grep '^[0-9]*,[0-9]* ' "$work/$name.probe" || true
    echo "$name: $(grep '^[0-9]*,[0-9]* ' "$work/$name.probe" | tr '\n' ' ')" >>"$log"
}
ms_at() { awk -v p="$1" '$1 == p && $2 != "timeout" { print $2 }'; }
# The colours a settled program shows at `points`.
colours() {
    local points="$1"
    shift
    "$@" >"$work/calibrate.out" 2>&1 &
    local pid=$!
    sleep 8
    local seen
    seen="$("$probe" read $points | awk '{ printf "%s ", $2 }')"
    stop "$pid"
    sleep 0.5
    echo "$seen"
}

blank="$("$probe" read "$background_point" | awk '{ print $2 }')"
read -r bg_colour button_colour <<<"$(colours "$background_point $button_point" "$work/launcher/quarrow-launcher")"
read -r bare_bg_colour <<<"$(colours "$background_point" "$skin" res/images/background.png "$win_x" "$win_y")"
echo "colours: blank $blank; launcher background $bg_colour, button $button_colour; bare skin $bare_bg_colour" >>"$log"
for c in "$bg_colour" "$button_colour" "$bare_bg_colour"; do
    [ -n "$c" ] && [ "$c" != "$blank" ] || fail "a point waited for shows nothing but the empty screen (see $log)"
done
[ "$bg_colour" = "$bare_bg_colour" ] || fail "the launcher and the bare skin show different artwork (see $log)"

skin_launcher=() skin_bare=()
for ((run = 0; run < runs; ++run)); do
    out="$(watch launcher "$background_point=$bg_colour $button_point=$button_colour" "$work/launcher/quarrow-launcher")"
    bg_ms="$(ms_at "$background_point" <<<"$out")"
    button_ms="$(ms_at "$button_point" <<<"$out")"
    [ -n "$bg_ms" ] && [ -n "$button_ms" ] || fail "the launcher did not show its skin (see $log)"
    skin_launcher+=("$(awk -v a="$bg_ms" -v b="$button_ms" 'BEGIN { print (a > b ? a : b) }')")
    out="$(watch skin "$background_point=$bare_bg_colour" "$skin" res/images/background.png "$win_x" "$win_y")"
    ms="$(ms_at "$background_point" <<<"$out")"
    [ -n "$ms" ] || fail "the bare skin did not show (see $log)"
    skin_bare+=("$ms")
done
echo "skin_wayland_launcher $(printf '%s\n' "${skin_launcher[@]}" | median)"
echo "skin_wayland_bare $(printf '%s\n' "${skin_bare[@]}" | median)"
