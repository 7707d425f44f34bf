# Sourced by the scripts that run the real program on an X server of their
# own. A desktop session gives every program in it a session bus and, on
# it, the accessibility bus; without them GTK and WebKit start buses of
# their own (dbus-launch's X11 autolaunch, where dbus-x11 is installed)
# that outlive the program. So the script starts both itself, and its
# cleanup ends them with the rest of what it started.
#
# start_session_buses <folder for logs>
#   Starts dbus-daemon (session) and at-spi2-core's bus launcher, appends
#   their process ids to the caller's `pids` array (the launcher after the
#   daemon, so that a cleanup going backwards ends it first), exports
#   DBUS_SESSION_BUS_ADDRESS and waits until the accessibility bus is
#   registered. Needs DISPLAY set (the accessibility bus is announced on the
#   display). Calls the caller's `fail` when a bus does not come up.
start_session_buses() {
    local dir="$1"
    unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/session-bus.address" \
        >"$dir/session-bus.log" 2>&1 &
    pids+=("$!")
    local _
    for _ in $(seq 200); do
        [ -s "$dir/session-bus.address" ] && break
        kill -0 "${pids[-1]}" 2>/dev/null || fail "the session bus cannot start: $(tail -n 1 "$dir/session-bus.log")"
        sleep 0.1
    done
    [ -s "$dir/session-bus.address" ] || fail "the session bus gave no address within 20 s"
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$dir/session-bus.address")"
    export DBUS_SESSION_BUS_ADDRESS
    # With --launch-immediately the accessibility bus is up before the
    # program asks for it.
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$dir/accessibility-bus.log" 2>&1 &
    pids+=("$!")
    for _ in $(seq 200); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
            string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && return 0
        kill -0 "${pids[-1]}" 2>/dev/null ||
            fail "the accessibility bus cannot start: $(tail -n 1 "$dir/accessibility-bus.log")"
        sleep 0.1
    done
    fail "the accessibility bus did not register on the session bus within 20 s"
}
