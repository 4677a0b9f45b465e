#!/usr/bin/env bash
# Starts or stops a private headless Weston for the tests, with a D-Bus
# session bus and the accessibility bus beside it (session-bus.sh), as a
# desktop session has.
#
#   compositor.sh start DIR SCALE MODULE   DIR becomes the compositor's
#                                          XDG_RUNTIME_DIR; clients connect
#                                          to WAYLAND_DISPLAY=wayland-tervane
#                                          in it, and to the session bus at
#                                          DIR/bus. Returns once the
#                                          compositor, its control socket and
#                                          the buses answer.
#   compositor.sh stop DIR                 ends the compositor started there
#                                          and everything started in its
#                                          session (what the bus activated
#                                          included).
#   compositor.sh run DIR PROGRAM [ARG...] runs the program as a client of
#                                          that session.
#
# The compositor that several ctest tests share lives in a folder of the
# ctest run that started it, so that two runs on one build folder never end
# each other's compositor:
#
#   compositor.sh shared-start BASE SCALE MODULE
#   compositor.sh shared-stop BASE
#   compositor.sh shared-run BASE PROGRAM [ARG...]
#
# use BASE/ctest-<pid of the ctest run>, ctest being the parent of each of
# them; shared-start first stops what runs ended without a shared-stop left.
#
# Weston rather than Sway: Sway refuses to run as root, and CI runs as root.
# Pixman renders, so no GPU is needed; --debug enables the screenshooter
# protocol. MODULE is our input-and-windows module (westoncontrol.c).
set -euo pipefail

action=${1:?usage: compositor.sh start DIR SCALE MODULE | stop DIR}
dir=${2:?missing DIR}
socket=wayland-tervane
session_bus=$(dirname "$(realpath "$0")")/../support/session-bus.sh

# Every process of a session carries its mark in its environment.
marked() {
    local file pid
    grep -lzxF "TERVANE_WAYLAND_SESSION=$1" /proc/[0-9]*/environ 2>/dev/null | while read -r file; do
        pid=${file#/proc/}
        pid=${pid%/environ}
        [ "$pid" = $$ ] || echo "$pid"
    done
    return 0
}

# Ends the processes: SIGTERM, and SIGKILL to those still there after 5 s.
end_pids() {
    local pid
    local -a left
    [ $# -gt 0 ] || return 0
    kill -TERM "$@" 2>/dev/null || true
    for _ in $(seq 50); do
        left=()
        for pid in "$@"; do
            kill -0 "$pid" 2>/dev/null && left+=("$pid")
        done
        [ ${#left[@]} -gt 0 ] || return 0
        sleep 0.1
    done
    kill -KILL "${left[@]}" 2>/dev/null || true
}

stop() {
    local dir=$1 pids=()
    [ -d "$dir" ] || return 0
    # The compositor first, so that its clients see it go; then whatever the
    # session started, the buses last.
    [ ! -f "$dir/weston.pid" ] || end_pids "$(cat "$dir/weston.pid")"
    mapfile -t pids < <(marked "$dir" | grep -vxF -f <(cat "$dir"/*.pid 2>/dev/null) || true)
    end_pids ${pids[@]+"${pids[@]}"}
    [ ! -f "$dir/dbus.pid" ] || end_pids "$(cat "$dir/dbus.pid")"
    mapfile -t pids < <(marked "$dir")
    end_pids ${pids[@]+"${pids[@]}"}
    rm -f "$dir/weston.pid" "$dir/dbus.pid"
}

session_environment() {
    local dir=$1
    export XDG_RUNTIME_DIR=$dir WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus TERVANE_WAYLAND_SESSION=$dir
    unset DISPLAY
}

start() {
    local dir=$1 scale=$2 module
    module=$(realpath "$3")
    stop "$dir"
    mkdir -p "$dir"
    chmod 700 "$dir"
    rm -f "$dir/control" "$dir/$socket" "$dir/$socket.lock" "$dir/bus"
    # No panel, no animations (a fading window is half drawn in a
    # screenshot), no on-screen keyboard, never idle.
    cat >"$dir/weston.ini" <<INI
[core]
idle-time=0
require-input=false

[shell]
panel-position=none
background-color=0xff303030
animation=none
close-animation=none
startup-animation=none
focus-animation=none

[input-method]
path=
INI
    (
        session_environment "$dir"
        export HOME=$dir XDG_CONFIG_HOME=$dir/config
        TERVANE_WESTON_CONTROL=$dir/control \
            setsid weston --backend=headless-backend.so --use-pixman --debug \
            --socket="$socket" --width=1024 --height=768 --scale="$scale" \
            --config="$dir/weston.ini" --modules="$module" \
            >"$dir/weston.log" 2>&1 </dev/null &
        echo $! >"$dir/weston.pid"
    )
    # Generous: a loaded machine under a sanitizer run is slow to start.
    for _ in $(seq 300); do
        if [ -S "$dir/$socket" ] && [ -S "$dir/control" ]; then
            break
        fi
        if ! kill -0 "$(cat "$dir/weston.pid")" 2>/dev/null; then
            echo "weston exited; its log:" >&2
            cat "$dir/weston.log" >&2
            stop "$dir"
            exit 1
        fi
        sleep 0.1
    done
    if ! [ -S "$dir/$socket" ] || ! [ -S "$dir/control" ]; then
        echo "the compositor did not start in 30 s; its log:" >&2
        cat "$dir/weston.log" >&2
        stop "$dir"
        exit 1
    fi
    if ! (session_environment "$dir" && export HOME=$dir XDG_CONFIG_HOME=$dir/config &&
        "$session_bus" "$dir"); then
        stop "$dir"
        exit 1
    fi
}

# The folder of the ctest run that runs this script.
shared_dir() {
    echo "$1/ctest-$PPID"
}

case $action in
start)
    start "$dir" "${3:?missing SCALE}" "${4:?missing MODULE}"
    ;;
stop)
    stop "$dir"
    rm -rf "$dir"
    ;;
run)
    shift 2
    session_environment "$dir"
    exec "$@"
    ;;
shared-start)
    mkdir -p "$dir"
    for old in "$dir"/ctest-*; do
        [ -d "$old" ] || continue
        kill -0 "${old##*/ctest-}" 2>/dev/null && continue
        stop "$old"
        rm -rf "$old"
    done
    start "$(shared_dir "$dir")" "${3:?missing SCALE}" "${4:?missing MODULE}"
    ;;
shared-stop)
    stop "$(shared_dir "$dir")"
    rm -rf "$(shared_dir "$dir")"
    ;;
shared-run)
    shift 2
    session_environment "$(shared_dir "$dir")"
    exec "$@"
    ;;
*)
    echo "unknown action: $action" >&2
    exit 2
    ;;
esac
