# Sourced by the hostscreen tests, tools/run and hostprint_demo.sh, with source_dir set:
# start_demo TYPE [ARGS...] starts the demo host of that type (3270 or 5250), with fakehost.py's
# further ARGS, on a free port and sets port; stop_demo ends it.
# start_child CMD... starts a process in the background ($! is its id); run_child CMD... runs
# one to its end and returns its status. stop_children ends every process whose parent is
# the script, these and any other; after end_children_with_script the script's end does, whatever ends it: its last
# line, a failure, SIGINT, SIGTERM or SIGHUP. The paths in scratch are removed then too.
demo_pid=
scratch=()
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
# Never in the foreground: bash holds a trapped signal back until a foreground child ends.
# The child keeps the script's input (a background one would read /dev/null).
start_child() {
    "$@" <&0 &
}
run_child() {
    start_child "$@"
    wait "$!"
}
# The children are found in /proc when they are to end, never kept in a list: a trap can run
# between a fork and the list's update, and the id of a child that ended may have gone to
# another process since.
stop_children() {
    local file stat ppid pid found=()
    for file in /proc/[0-9]*/stat; do
        { read -r stat <"$file"; } 2>/dev/null || continue
        read -r _ ppid _ <<<"${stat##*) }"
        [ "$ppid" = "$$" ] && found+=("${file//[^0-9]/}")
    done
    for pid in "${found[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${found[@]}"; do wait "$pid" 2>/dev/null || true; done
}
end_children_with_script() {
    # A signal during the clean-up would end the script before its children: ignored then.
    trap 'trap "" INT TERM HUP; stop_children; rm -rf -- "${scratch[@]}"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
}
