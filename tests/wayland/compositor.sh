#!/usr/bin/env bash
# Starts or stops a private headless Weston for the tests.
#
#   compositor.sh start DIR SCALE MODULE   DIR becomes the compositor's
#                                          XDG_RUNTIME_DIR; clients connect
#                                          to WAYLAND_DISPLAY=wayland-tervane
#                                          in it. Returns once the compositor
#                                          and its control socket listen.
#   compositor.sh stop DIR                 ends the compositor started there.
#
# Weston rather than Sway: Sway refuses to run as root, and CI runs as root.
# Pixman renders, so no GPU is needed; --debug enables the screenshooter
# protocol. MODULE is our input-and-windows module (westoncontrol.c).
set -euo pipefail

action=${1:?usage: compositor.sh start DIR SCALE MODULE | stop DIR}
dir=${2:?missing DIR}
socket=wayland-tervane

stop() {
    [ -f "$dir/weston.pid" ] || return 0
    local pid
    pid=$(cat "$dir/weston.pid")
    rm -f "$dir/weston.pid"
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

case $action in
start)
    scale=${3:?missing SCALE}
    module=$(realpath "${4:?missing MODULE}")
    stop
    mkdir -p "$dir"
    chmod 700 "$dir"
    rm -f "$dir/control" "$dir/$socket" "$dir/$socket.lock"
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
    XDG_RUNTIME_DIR=$dir TERVANE_WESTON_CONTROL=$dir/control \
        setsid weston --backend=headless-backend.so --use-pixman --debug \
        --socket="$socket" --width=1024 --height=768 --scale="$scale" \
        --config="$dir/weston.ini" --modules="$module" \
        >"$dir/weston.log" 2>&1 </dev/null &
    echo $! >"$dir/weston.pid"
    # Generous: a loaded machine under a sanitizer run is slow to start.
    for _ in $(seq 300); do
        if [ -S "$dir/$socket" ] && [ -S "$dir/control" ]; then
            exit 0
        fi
        if ! kill -0 "$(cat "$dir/weston.pid")" 2>/dev/null; then
            echo "weston exited; its log:" >&2
            cat "$dir/weston.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "weston did not start in 30 s; its log:" >&2
    cat "$dir/weston.log" >&2
    stop
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "unknown action: $action" >&2
    exit 2
    ;;
esac
