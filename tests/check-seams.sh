#!/bin/sh
# Fails when a shipped program holds a name of the layer's test seams (it would then carry the
# seam, or read its variable), or when the seams library or a test binary lacks one (a name
# misspelt here, or a seam that no longer reaches the tests).
# Usage: check-seams.sh SEAMS_LIBRARY TEST_BINARY SHIPPED_BINARY...
# A new seam adds its functions' and variables' names to the list.
names="PMPROBE_FD PMPROBE_TEXT PmSetMessageBoxHook PmSetAlarmHook PmSetIdleHook PmSetShownHook
PmQueryMainFrame PmQueryScreenUpdates PmWidgetOfWindow PmHwndOfWidget PmWindowPixels PmGlyphCell
PrfSetBeforeRenameHook StartProbe ProbeMarkReached DosTestSetIoctlObserver DosTestSetReadObserver
DosTestFailIoctl DosTestFailModemLines DosTestSetReportedBuffering DosTestSetReportedMaxRate
DosTestSetStuckOutput DosTestSetLockDirectory DosTestSetModemInput DosTestReset LogTestSetClock"
# What every test binary that drives the window system gets: the probe comes with the hooks.
test_names="PMPROBE_FD PmSetMessageBoxHook StartProbe"
library=$1
test_binary=$2
shift 2
status=0
for name in $names; do
    if ! grep -q -a -F "$name" "$library"; then
        echo "$library lacks $name"
        status=1
    fi
    for shipped in "$@"; do
        if grep -q -a -F "$name" "$shipped"; then
            echo "$shipped holds $name"
            status=1
        fi
    done
done
for name in $test_names; do
    if ! grep -q -a -F "$name" "$test_binary"; then
        echo "$test_binary lacks $name"
        status=1
    fi
done
[ $status = 0 ] && echo "no seam in $*"
exit $status
