#!/bin/sh
# Starts the built Pelmar with the settings in force.
set -eu
build=${1:-build}
exec "$build/pelmar"
