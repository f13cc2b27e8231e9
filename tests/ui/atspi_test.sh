#!/bin/sh
# The settings dialog as a screen reader meets it: the built program on Xvfb with Qt's
# accessibility on, on an AT-SPI bus of its own inside a private session bus, read through
# pyatspi as Orca reads it: each field is labelled by the label beside it.
#
#   atspi_test.sh BUILD_DIR
#
# Every wait is bounded; whatever the test starts, it ends.
set -eu

build=$(cd "${1:?usage: atspi_test.sh BUILD_DIR}" && pwd)
if [ -z "${PELMAR_ATSPI_SESSION:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is missing (scripts/setup.sh installs dbus)" >&2; exit 1; }
    # dbus-daemon's note that it may not raise its descriptor limit is left out.
    rc=0
    PELMAR_ATSPI_SESSION=1 dbus-run-session -- "$0" "$@" >"${TMPDIR:-/tmp}/pelmar-atspi.$$" 2>&1 \
        || rc=$?
    grep -v 'Failed to set fd limit' "${TMPDIR:-/tmp}/pelmar-atspi.$$" || true
    rm -f "${TMPDIR:-/tmp}/pelmar-atspi.$$"
    exit $rc
fi

launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3
[ -x "$launcher" ] || { echo "FAIL: at-spi-bus-launcher is missing (scripts/setup.sh installs at-spi2-core)" >&2; exit 1; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "FAIL: pyatspi is missing (scripts/setup.sh installs python3-pyatspi)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-atspi.XXXXXX")
# The accessibility bus puts its socket under the runtime folder: one of its own, so that runs
# side by side do not take each other's bus.
mkdir -m 700 "$tmp/xdg"
export XDG_RUNTIME_DIR="$tmp/xdg"
pids=""
# Ended in the reverse order of their start, the accessibility bus last.
cleanup() {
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

"$launcher" --launch-immediately >"$tmp/launcher.log" 2>&1 &
pids="$! $pids"
"$build/sim/pelmar-sim" --link "$tmp/ttySIM" --log "$tmp/sim.log" >"$tmp/sim.out" 2>"$tmp/sim.err" &
pids="$! $pids"
wait_for 100 test -s "$tmp/sim.out" || { echo "FAIL: the simulator did not start" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids="$! $pids"
wait_for 100 test -s "$tmp/display" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
display=":$(cat "$tmp/display")"

mkdir -p "$tmp/run"
cp "$build/pelmar" "$tmp/run/pelmar"
printf '[Pelmar]\nDevice = "%s"\n%s\n' "$tmp/ttySIM" \
    'DcbParameters = hex 01 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 00 00' \
    >"$tmp/run/Pelmar.ini"
DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME="$tmp" \
    "$tmp/run/pelmar" >"$tmp/pelmar.log" 2>&1 &
pids="$! $pids"
shown() { DISPLAY=$display xdotool search --onlyvisible --name '^Pelmar version' >/dev/null 2>&1; }
wait_for 200 shown || { echo "FAIL: no window appeared: $(cat "$tmp/pelmar.log")" >&2; exit 1; }
sleep 1
DISPLAY=$display xdotool key alt+s

"$python" - <<'PY'
import sys, time
import pyatspi

expected = ["Device Name", "Init String", "Speed", "Log buffer: Lines", "Line Width"]
field_roles = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_SPIN_BUTTON,
               pyatspi.ROLE_ENTRY}

def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)

def labels():
    found = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "pelmar":
            continue
        for node in walk(app):
            if node.getRole() not in field_roles:
                continue
            for relation in node.getRelationSet():
                if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                    found.append(relation.getTarget(0).name)
    return found

deadline = time.time() + 20
found = []
while time.time() < deadline:
    found = labels()
    if all(name in found for name in expected):
        break
    time.sleep(0.2)
print("fields labelled by:", found)
missing = [name for name in expected if name not in found]
if missing:
    print("FAIL: no field labelled by", missing, file=sys.stderr)
    sys.exit(1)
PY
echo "atspi_test: passed"
