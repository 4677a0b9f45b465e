#!/usr/bin/env bash
# Starts the D-Bus session bus of a test's desktop session, with the
# accessibility bus on it, as a desktop's log-in does; for the X sessions
# (XSession) and the Wayland ones (compositor.sh) alike.
#
#   session-bus.sh DIR   the bus listens at DIR/bus (unix:path=DIR/bus), its
#                        process id in DIR/dbus.pid, its log in DIR/dbus.log.
#                        Returns once both buses answer.
#
# The bus and what it activates run with the caller's environment: the
# session's, with its mark, by which the caller ends them.
set -euo pipefail

dir=${1:?usage: session-bus.sh DIR}
export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus

fail() {
    echo "$1; the bus's log:" >&2
    cat "$dir/dbus.log" >&2
    exit 1
}

rm -f "$dir/bus"
setsid dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$dir/dbus.log" 2>&1 </dev/null &
echo $! >"$dir/dbus.pid"
# Generous: a loaded machine under a sanitizer run is slow to start.
for _ in $(seq 300); do
    [ ! -S "$dir/bus" ] || break
    kill -0 "$(cat "$dir/dbus.pid")" 2>/dev/null || fail "dbus-daemon exited"
    sleep 0.1
done
[ -S "$dir/bus" ] || fail "the session bus did not start in 30 s"
# A desktop starts the accessibility bus with the session; asking for its
# address activates it, and the answer comes once it is up.
dbus-send --session --print-reply --reply-timeout=30000 --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>>"$dir/dbus.log" ||
    fail "the accessibility bus did not start"
