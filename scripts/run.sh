#!/bin/sh
# Starts the built Pelmar on the simulated command station, pelmar-sim, without touching the
# user's own settings: Pelmar keeps its profile beside the program file as started, so it is
# started through a link in a run directory of its own (BUILD/run/pelmar -> ../pelmar) whose
# Pelmar.ini names the simulator's device. Without a display the same session runs under
# Xvfb, a short session is typed and a screenshot saved. With --pictures the session always runs
# under Xvfb and leaves the README's pictures in DIR. Everything started here is ended here.
#
# usage: scripts/run.sh [BUILD_DIR] [--pictures DIR]     (default build)
set -eu

title="Pelmar version 0.8 by Marlowin"
build=$(cd "${1:-build}" && pwd)
pictures=""
if [ "${2:-}" = "--pictures" ]; then
    mkdir -p "${3:?--pictures needs a directory}"
    pictures=$(cd "$3" && pwd)
fi
run="$build/run"
program="$build/pelmar"
sim="$build/sim/pelmar-sim"
device="$run/ttySIM"
log="$run/sim.log"

say() { echo "run: $*"; }
fail() { echo "run: $*" >&2; exit 1; }

[ -x "$program" ] || fail "$program is not built (make build)"
[ -x "$sim" ] || fail "$sim is not built (make build)"

sim_pid=""
pelmar_pid=""
xvfb_pid=""

# True while process $1 runs: its state can be read and it is not a zombie. kill -0 alone would
# also be true for a child that has ended but has not been waited for yet, and a process whose
# entry has gone (reaped meanwhile) has ended too.
alive() {
    alive_state=$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$alive_state" ] && [ "$alive_state" != Z ] && [ "$alive_state" != X ]
}

# Ends one process started here: SIGTERM, then SIGKILL if it is still there after 5 s.
stop() {
    pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    i=0
    while alive "$pid" && [ $i -lt 50 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    if alive "$pid"; then
        say "process $pid did not end on SIGTERM; killing it"
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# Pelmar first, then the station it talks to, then the X server both of them may use.
cleanup() {
    stop "$pelmar_pid"
    pelmar_pid=""
    stop "$sim_pid"
    sim_pid=""
    stop "$xvfb_pid"
    xvfb_pid=""
}
trap cleanup EXIT
# A signal ends the script through the exit trap too, so nothing started here is left behind
# (a closed output pipe, as in "make run | head", is one of them).
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 141' PIPE
trap 'exit 143' TERM

# Waits up to $1 tenths of a second for the command $2... to succeed.
wait_for() {
    tries=$1
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}

mkdir -p "$run"
ln -sfn ../pelmar "$run/pelmar"

# The profile in the profile service's text form. Only what the demo needs is set; every other
# key takes its default. The device is named relative to the run directory, where Pelmar starts,
# so that the settings dialog shows a short name. A pty has no UART FIFO, so extended hardware
# buffering is off (with it on, Pelmar would warn that the device cannot do it).
cat >"$run/Pelmar.ini" <<EOF
[Pelmar]
Device = "./$(basename "$device")"
DcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00
EOF

# The old path file goes first: the new one is only truncated once the simulator has started.
rm -f "$run/sim.out"
"$sim" --link "$device" --log "$log" >"$run/sim.out" &
sim_pid=$!
wait_for 50 test -s "$run/sim.out" || fail "pelmar-sim did not start"
say "pelmar-sim plays the command station on $(cat "$run/sim.out") (link $device)"

show_log() {
    echo "== What Pelmar sent to the station ($log):"
    cat "$log"
}

if [ -z "$pictures" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    say "starting $run/pelmar; the simulator ends with it"
    status=0
    (cd "$run" && exec ./pelmar) || status=$?
    cleanup
    show_log
    exit $status
fi

if [ -n "$pictures" ]; then
    say "taking the pictures in $pictures: running the session under Xvfb"
else
    say "no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the session under Xvfb"
fi
command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/setup.sh installs it)"
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/setup.sh installs it)"
command -v import >/dev/null || fail "ImageMagick's import is missing (scripts/setup.sh installs it)"

# Xvfb picks a free display itself and writes its number once it accepts clients.
rm -f "$run/xvfb.display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$run/xvfb.display" 2>"$run/xvfb.log" &
xvfb_pid=$!
wait_for 100 test -s "$run/xvfb.display" || fail "Xvfb did not start (see $run/xvfb.log)"
DISPLAY=":$(cat "$run/xvfb.display")"
export DISPLAY
unset WAYLAND_DISPLAY
say "Xvfb on display $DISPLAY"

(cd "$run" && exec ./pelmar) &
pelmar_pid=$!

sent() { grep -qF "$1" "$log"; }
linked=no
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
if [ -z "$window" ]; then
    say "no window titled \"$title\" appeared within 20 s"
elif ! alive "$pelmar_pid"; then
    say "Pelmar ended before the session could be typed"
else
    say "Pelmar's window is $window; typing a short session"
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
    # The link start sends a break (about 1.8 s) and then the init string by itself.
    if wait_for 100 sent 'ZzA1'; then
        linked=yes
    else
        say "the init string did not reach the station"
    fi
    for line in "V" "L 3,64,1,f" "L 3"; do
        xdotool type --delay 40 "$line"
        xdotool key Return
        if [ $linked = yes ]; then
            wait_for 50 sent "\"$line\\r" || say "\"$line\" did not reach the station"
        fi
    done
    # Let the last answer be drawn before the picture is taken.
    sleep 0.5
fi

# Pelmar's window alone when there is one; the X server has no window manager to frame it.
import -window "${window:-root}" "$run/pelmar.png"
say "screenshot saved: $run/pelmar.png"
if [ -n "$pictures" ]; then
    [ -n "$window" ] && [ $linked = yes ] || fail "the session did not run; no pictures taken"
    import -window "$window" -strip "$pictures/pelmar.png"
    say "picture of the window: $pictures/pelmar.png"
    # The settings dialog, opened from the menu by its mnemonic; it takes the keyboard.
    xdotool key alt+s
    dialog_open() { dialog=$(xdotool getwindowfocus 2>/dev/null) && [ "$dialog" != "$window" ]; }
    wait_for 50 dialog_open || fail "the settings dialog did not open"
    sleep 0.3
    import -window "$dialog" -strip "$pictures/settings.png"
    say "picture of the settings dialog: $pictures/settings.png"
    xdotool key Escape
    dialog_closed() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
    wait_for 50 dialog_closed || fail "the settings dialog did not close"
    # The context menu, opened by its key under the cell where the next character goes. It is a
    # window of its own that reaches below Pelmar's, so the picture is the part of the screen
    # that holds both.
    xdotool key shift+F10
    menu_open() {
        menu=$(xdotool search --onlyvisible --pid "$pelmar_pid" 2>/dev/null | grep -vx "$window" | head -n 1)
        [ -n "$menu" ]
    }
    wait_for 50 menu_open || fail "the context menu did not open"
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/W_/')"
    eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/M_/')"
    right=$((W_X + W_WIDTH > M_X + M_WIDTH ? W_X + W_WIDTH : M_X + M_WIDTH))
    bottom=$((W_Y + W_HEIGHT > M_Y + M_HEIGHT ? W_Y + W_HEIGHT : M_Y + M_HEIGHT))
    import -window root -crop "$((right - W_X))x$((bottom - W_Y))+$W_X+$W_Y" +repage -strip \
        "$pictures/contextmenu.png"
    say "picture of the context menu: $pictures/contextmenu.png"
    xdotool key Escape
    menu_closed() { ! xdotool search --onlyvisible --pid "$pelmar_pid" 2>/dev/null | grep -qvx "$window"; }
    wait_for 50 menu_closed || say "the context menu did not close"
    # The find bar under the log, a pattern typed into it.
    xdotool key ctrl+shift+f
    sleep 0.3
    xdotool type --delay 40 "l 3"
    sleep 0.5
    import -window "$window" -strip "$pictures/findbar.png"
    say "picture of the find bar: $pictures/findbar.png"
    xdotool key Escape
    # The time stamps beside the log, switched on in the context menu by its mnemonic; the
    # window grows by their width.
    xdotool key shift+F10
    wait_for 50 menu_open || fail "the context menu did not open again"
    sleep 0.3
    xdotool key h
    wait_for 50 menu_closed || say "the context menu did not close"
    sleep 0.5
    import -window "$window" -strip "$pictures/timestamps.png"
    say "picture of the time stamps: $pictures/timestamps.png"
fi

# The pictures live in git: smaller files when optipng is there, which nothing else needs.
if [ -n "$pictures" ] && command -v optipng >/dev/null; then
    optipng -quiet -o5 -strip all "$pictures/pelmar.png" "$pictures/settings.png" \
        "$pictures/contextmenu.png" "$pictures/findbar.png" "$pictures/timestamps.png" \
        || say "optipng failed; the pictures stay as taken"
fi

# End Pelmar as its user would (F3 is Exit); cleanup stops it otherwise.
ended() { ! alive "$pelmar_pid"; }
if [ -n "$window" ] && alive "$pelmar_pid"; then
    xdotool key F3 2>/dev/null || true
    if wait_for 50 ended; then
        status=0
        wait "$pelmar_pid" || status=$?
        say "Pelmar ended with status $status"
        pelmar_pid=""
    fi
fi
cleanup
show_log
say "screenshot: $run/pelmar.png"
