#!/bin/sh
# The program as a screen reader meets it: the built program on Xvfb with Qt's accessibility
# on, on an AT-SPI bus of its own inside a private session bus, read through pyatspi as Orca
# reads it. "settings": each field of the settings dialog is labelled by the label beside it.
# "log": the log is a terminal named "Log" whose text holds the command line being typed, and
# the line the station answers with arrives as a text-inserted event. "find": the find bar is an
# entry named "Find" whose text is the pattern typed and the search's word.
#
#   atspi_test.sh BUILD_DIR [settings|log|find]
#
# Every wait is bounded; whatever the test starts, it ends.
set -eu

build=$(cd "${1:?usage: atspi_test.sh BUILD_DIR [settings|log|find]}" && pwd)
part=${2:-settings}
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
# The heredocs below share tests/ui/atspi_tree.py.
export PYTHONPATH="$(cd "$(dirname "$0")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
[ -x "$launcher" ] || { echo "FAIL: at-spi-bus-launcher is missing (scripts/setup.sh installs at-spi2-core)" >&2; exit 1; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "FAIL: pyatspi is missing (scripts/setup.sh installs python3-pyatspi)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pelmar-atspi.XXXXXX")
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

# The bus's socket goes under the runtime folder or the home: the test's own, so that two runs
# side by side do not meet.
mkdir -m 700 "$tmp/home" "$tmp/xdg"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/xdg"
"$launcher" --launch-immediately >"$tmp/launcher.log" 2>&1 &
pids="$! $pids"
# The program and the reader abort when the bus is not there yet: wait for its address.
a11y_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_for 100 a11y_bus || { echo "FAIL: the accessibility bus did not start" >&2; exit 1; }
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

if [ "$part" = find ]; then
# Typed while the start's break may still hold the input: the pattern must follow the focus
# into the bar that the first key opens, not go to the command line it was typed over.
DISPLAY=$display xdotool key ctrl+shift+f
sleep 0.3
DISPLAY=$display xdotool type --delay 40 "zqx"

DISPLAY=$display "$python" - <<'PY'
import sys, time
import pyatspi
from atspi_tree import find, program_nodes, text_of

def find_bar():
    return find(lambda node: node.name == "Find")

deadline = time.time() + 20
bar = find_bar()
while (bar is None or "zqx" not in text_of(bar)) and time.time() < deadline:
    time.sleep(0.2)
    bar = find_bar()
if bar is None:
    print("FAIL: no accessible object named Find", file=sys.stderr)
    sys.exit(1)
print("find bar:", bar.getRoleName(), repr(text_of(bar)))
if bar.getRole() not in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
    print("FAIL: the find bar is no text field but", bar.getRoleName(), file=sys.stderr)
    sys.exit(1)
if not bar.getState().contains(pyatspi.STATE_EDITABLE):
    print("FAIL: the find bar is not editable", file=sys.stderr)
    sys.exit(1)
if text_of(bar) != "zqx  not found":
    print("FAIL: the find bar reads", repr(text_of(bar)), file=sys.stderr)
    sys.exit(1)
PY
echo "atspi_test find: passed"
exit 0
fi

if [ "$part" = log ]; then
DISPLAY=$display "$python" - <<'PY'
import subprocess, sys, time
import pyatspi
from atspi_tree import find, text_of
from gi.repository import GLib

def find_log():
    return find(lambda node: node.getRole() == pyatspi.ROLE_TERMINAL and node.name == "Log")

deadline = time.time() + 20
log = None
while log is None and time.time() < deadline:
    log = find_log()
    if log is None:
        time.sleep(0.2)
if log is None:
    print("FAIL: no terminal named Log", file=sys.stderr)
    sys.exit(1)
print("log:", log.getRoleName(), repr(log.name))

# The command line being typed is read as part of the log.
subprocess.run(["xdotool", "type", "--delay", "50", "L 3"], check=True)
deadline = time.time() + 10
while "L 3" not in text_of(log) and time.time() < deadline:
    time.sleep(0.1)
print("log text while typing:", repr(text_of(log)[-40:]))
if "L 3" not in text_of(log):
    print("FAIL: the command line is not in the log's text", file=sys.stderr)
    sys.exit(1)

# The station's answer to a loco never commanded comes as an insertion.
inserted = []
def on_insert(event):
    if event.source is not None and event.source.name == "Log":
        inserted.append(event.any_data)
        if "No Lok data!" in event.any_data:
            pyatspi.Registry.stop()
def press():
    subprocess.run(["xdotool", "key", "Return"], check=True)
    return False
pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
GLib.timeout_add(300, press)
GLib.timeout_add_seconds(20, lambda: pyatspi.Registry.stop() or False)
pyatspi.Registry.start()
print("inserted:", inserted)
if not any("No Lok data!" in text for text in inserted):
    print("FAIL: no insertion with the station's line", file=sys.stderr)
    sys.exit(1)
if "No Lok data!" not in text_of(log):
    print("FAIL: the station's line is not in the log's text", file=sys.stderr)
    sys.exit(1)
PY
echo "atspi_test log: passed"
exit 0
fi

DISPLAY=$display xdotool key alt+s

"$python" - <<'PY'
import sys, time
import pyatspi
from atspi_tree import find, program_nodes, text_of

expected = ["Device Name", "Init String", "Speed", "Log buffer: Lines", "Line Width"]
field_roles = {pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_SPIN_BUTTON,
               pyatspi.ROLE_ENTRY}

def labels():
    found = []
    for node in program_nodes():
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
echo "atspi_test settings: passed"
