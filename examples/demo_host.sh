# Sourced by the hostscreen tests, with source_dir set: start_demo TYPE [ARGS...] starts the
# demo host of that type (3270 or 5250), with fakehost.py's further ARGS, on a free port and
# sets port; stop_demo ends it.
demo_pid=
start_demo() {
    local python=/usr/bin/python3 word=
    [ -x "$python" ] || python=python3
    coproc DEMO { exec "$python" "$source_dir/tests/support/fakehost.py" --demo "$@"; }
    demo_pid=$DEMO_PID
    read -r -t 30 word port <&"${DEMO[0]}" || true
    [ "$word" = PORT ] || { echo "the demo host did not start" >&2; exit 1; }
}
stop_demo() {
    [ -n "$demo_pid" ] || return 0
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
}
