# Sourced by the program tests that look for a person's window on a real X server.
#
# Xvfb picks its own free display (-displayfd) and says which once it accepts connections: a
# number chosen by looking first, as xvfb-run -a does, can be taken by another server between the
# look and the start, and the program then finds no display.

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
    local dir
    dir=$(mktemp -d)
    mkfifo "$dir/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/xvfb.log" &
    local xvfb=$!
    local display=
    if ! read -r -t 20 display <"$dir/display" || [ -z "$display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        x_window_end "$xvfb" "$dir"
        return 1
    fi
    DISPLAY=:$display env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" &
    local program=$! status=1 why="no window titled $title within 30 s"
    local _
    for _ in $(seq 300); do
        if DISPLAY=:$display xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; then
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
    x_window_end "$xvfb" "$dir"
    [ "$status" = 0 ] || echo "$why" >&2
    return "$status"
}
