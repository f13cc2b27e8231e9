#!/bin/sh
# Keys typed through a Wayland compositor: the built program on weston, whose RDP back end
# gives each RDP client a seat with a keyboard (the headless back end has no seat, and weston
# offers no virtual keyboard for wtype). An RDP client on Xvfb is that keyboard: xdotool types
# into it, the client sends the keys to weston, weston to the program's window. What the keys
# do is seen where it lands: on the simulated station's line, and in the program's end. Pause is
# left out: typed into the RDP client, it never reached the program.
#
#   wayland_keys_test.sh BUILD_DIR
#
# Every wait is bounded; whatever the test starts, it ends.
set -eu

build=$(cd "${1:?usage: wayland_keys_test.sh BUILD_DIR}" && pwd)
for tool in weston xfreerdp Xvfb xdotool openssl python3; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-wlkeys.XXXXXX")
pids=""
pelmar_pid=""
# Ended in the reverse order of their start.
cleanup() {
    [ -n "$pelmar_pid" ] && kill -TERM "$pelmar_pid" 2>/dev/null && wait "$pelmar_pid" 2>/dev/null
    for pid in $pids; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

wait_for() {
    tries=$1
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}
fail() {
    echo "FAIL: $*" >&2
    echo "== weston's log" >&2; tail -n 20 "$tmp/weston.log" >&2 2>/dev/null || true
    echo "== the RDP client's log" >&2; tail -n 20 "$tmp/rdp.log" >&2 2>/dev/null || true
    echo "== the program's output" >&2; cat "$tmp/pelmar.log" >&2 2>/dev/null || true
    echo "== what the station received" >&2; cat "$tmp/sim.log" >&2 2>/dev/null || true
    exit 1
}

mkdir -m 700 "$tmp/xdg" "$tmp/home"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/xdg"
unset DISPLAY WAYLAND_DISPLAY

# The RDP back end speaks TLS only: a key and a certificate of the test's own.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/key.pem" -out "$tmp/cert.pem" -days 1 \
    -subj /CN=localhost >/dev/null 2>&1 || fail "openssl could not make a certificate"
openssl rsa -in "$tmp/key.pem" -out "$tmp/rdp-key.pem" -traditional >/dev/null 2>&1 \
    || fail "openssl could not write the key"
# A port that was free a moment ago; weston fails at once if another took it since.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

timeout -k 5 120 weston --backend=rdp-backend.so --rdp-tls-cert="$tmp/cert.pem" \
    --rdp-tls-key="$tmp/rdp-key.pem" --address=127.0.0.1 --port="$port" --socket=wl-pelmar \
    --width=1024 --height=768 --idle-time=0 --log="$tmp/weston.log" >/dev/null 2>&1 &
pids="$! $pids"
wait_for 100 test -S "$tmp/xdg/wl-pelmar" || fail "weston did not start"

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids="$! $pids"
wait_for 100 test -s "$tmp/display" || fail "Xvfb did not start"
display=":$(cat "$tmp/display")"

DISPLAY=$display timeout -k 5 120 xfreerdp /v:127.0.0.1:"$port" /cert:ignore /u:pelmar /p:pelmar \
    /size:1024x768 /kbd:0x409 >"$tmp/rdp.log" 2>&1 &
pids="$! $pids"
seated() { grep -q 'xf_peer_activate' "$tmp/weston.log" 2>/dev/null; }
wait_for 200 seated || fail "the RDP client did not connect"

"$build/sim/pelmar-sim" --link "$tmp/ttySIM" --log "$tmp/sim.log" >"$tmp/sim.out" 2>"$tmp/sim.err" &
pids="$! $pids"
wait_for 100 test -s "$tmp/sim.out" || fail "the simulator did not start"

mkdir -p "$tmp/run"
cp "$build/pelmar" "$tmp/run/pelmar"
printf '[Pelmar]\nDevice = "%s"\n%s\n' "$tmp/ttySIM" \
    'DcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00' \
    >"$tmp/run/Pelmar.ini"
# Under AddressSanitizer: Qt 6.4's Wayland client leaves objects of its display behind at the
# end, reached through frames that only the slow unwinder gets past; the program's own leaks
# never have only these frames.
printf 'leak:libQt6WaylandClient.so\nleak:libwayland-client.so\nleak:libqwayland-generic.so\n' \
    >"$tmp/lsan.supp"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0" \
    LSAN_OPTIONS="${LSAN_OPTIONS:-}:suppressions=$tmp/lsan.supp" \
    QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wl-pelmar "$tmp/run/pelmar" >"$tmp/pelmar.log" 2>&1 &
pelmar_pid=$!

count() { grep -cF "$1" "$tmp/sim.log" 2>/dev/null || true; }
has() { [ "$(count "$1")" -ge "$2" ]; }
wait_for 100 has '"XZzA1\r"' 1 || fail "the link did not start"

# The RDP client's window takes the X keyboard; a click on the middle of the compositor's screen,
# where the program's window lies, gives the program weston's keyboard.
client=$(DISPLAY=$display xdotool search --onlyvisible --class xfreerdp 2>/dev/null | head -n 1)
[ -n "$client" ] || fail "no window of the RDP client"
DISPLAY=$display xdotool windowfocus --sync "$client" 2>/dev/null || true
sleep 1
DISPLAY=$display xdotool mousemove --window "$client" 512 384 click 1
sleep 0.5
key() { DISPLAY=$display xdotool key --delay 60 "$@"; }

# Characters, Backspace and Enter: "V" reaches the station, the erased "X" does not.
DISPLAY=$display xdotool type --delay 60 "VX"
key BackSpace Return
wait_for 50 has '"V\r"' 1 || fail "Enter did not send the line typed"
grep -qF '"VX' "$tmp/sim.log" && fail "Backspace did not erase"
# F2 recalls the line sent, Enter sends it again.
key F2 Return
wait_for 50 has '"V\r"' 2 || fail "F2 and Enter did not send the line again"
# Esc sends a break, and the init string after it.
key Escape
wait_for 50 has '[break]' 2 || fail "Esc sent no break"
wait_for 50 has '"XZzA1\r"' 2 || fail "no init string after the break"
# Shift+F10 opens the context menu, a popup that its keys choose in: Disconnect, then Connect,
# whose start sends the break and the init string once more.
key shift+F10
sleep 1
key d
sleep 1
key shift+F10
sleep 1
key e
wait_for 50 has '[break]' 3 || fail "Disconnect and Connect from the context menu: no new start"
wait_for 50 has '"XZzA1\r"' 3 || fail "no init string after Connect"
# F1 opens the Help dialog, which takes the keys typed while it is open; Enter closes it.
key F1
sleep 1
DISPLAY=$display xdotool type --delay 60 "V"
key Return
sleep 1
# Alt+S opens the settings, Esc closes them without a change.
key alt+s
sleep 1
DISPLAY=$display xdotool type --delay 60 "V"
key Escape
sleep 1
DISPLAY=$display xdotool type --delay 60 "L 3"
key Return
wait_for 50 has '"L 3\r"' 1 || fail "no line after the Help dialog and the settings"
[ "$(count '"V\r"')" = 2 ] || fail "a key typed into a dialog reached the command line"
grep -qF '"VL 3' "$tmp/sim.log" && fail "a key typed into a dialog reached the command line"
# F3 ends the program at once, without a question.
key F3
exited() { ! ps -p "$pelmar_pid" -o stat= 2>/dev/null | grep -qv Z; }
wait_for 100 exited || fail "F3 did not end the program"
status=0
wait "$pelmar_pid" || status=$?
pelmar_pid=""
[ $status = 0 ] || fail "the program ended with status $status"
echo "== what the station received"
cat "$tmp/sim.log"
echo "wayland_keys_test: passed"
