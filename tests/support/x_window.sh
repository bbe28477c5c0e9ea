# Sourced by the program tests that look for a person's window on a real X server.
#
# Xvfb picks its own free display (-displayfd) and says which once it accepts connections: a
# number chosen by looking first, as xvfb-run -a does, can be taken by another server between the
# look and the start, and the program then finds no display.

# x_server_start: a fresh Xvfb; sets x_display (":N"), x_server (its id) and x_server_dir (its
# scratch folder). Status 1, with the server's words on standard error, when it did not start.
x_server_start() {
    x_server_dir=$(mktemp -d)
    mkfifo "$x_server_dir/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$x_server_dir/display" 2>"$x_server_dir/xvfb.log" &
    x_server=$!
    local number=
    if ! read -r -t 20 number <"$x_server_dir/display" || [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$x_server_dir/xvfb.log" >&2
        x_window_end "$x_server" "$x_server_dir"
        return 1
    fi
    x_display=:$number
}

# x_server_stop: the server of x_server_start stopped, its folder gone.
x_server_stop() {
    x_window_end "$x_server" "$x_server_dir"
}

# x_window_end PID DIR: the server PID stopped, its folder DIR gone.
x_window_end() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    rm -rf "$2"
}

# x_window_opens TITLE PROGRAM [ARG...]: PROGRAM runs on a fresh Xvfb until a top-level window
# titled TITLE exists (status 0), PROGRAM ends first or 30 s pass (status 1, with the reason on
# standard error).
x_window_opens() {
    local title=$1
    shift
    x_server_start || return 1
    DISPLAY=$x_display env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" &
    local program=$! status=1 why="no window titled $title within 30 s"
    local _
    for _ in $(seq 300); do
        if DISPLAY=$x_display xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then
            status=0
            break
        fi
        if ! kill -0 "$program" 2>/dev/null; then
            why="$1 ended before a window titled $title opened"
            break
        fi
        sleep 0.1
    done
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    x_server_stop
    [ "$status" = 0 ] || echo "$why" >&2
    return "$status"
}

# x_keys_end TITLE KEY... -- PROGRAM [ARG...]: PROGRAM runs on the server of x_server_start
# while tests/support/xkeys.py presses the keys in its window whose title holds TITLE; its status is
# PROGRAM's own, 124 when it did not end within 60 s of the keys (it is ended then).
x_keys_end() {
    local title=$1 keys=()
    shift
    while [ "$1" != -- ]; do
        keys+=("$1")
        shift
    done
    shift
    DISPLAY=$x_display env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" &
    local program=$!
    if ! DISPLAY=$x_display python3 "$(dirname "${BASH_SOURCE[0]}")/xkeys.py" "$title" "${keys[@]}"; then
        kill "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
        return 1
    fi
    local _
    for _ in $(seq 600); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        kill "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
        return 124
    fi
    local status=0
    wait "$program" || status=$?
    return "$status"
}
