#!/usr/bin/env bash
# Runs the given test program (and its arguments) with QOR_ONE_CORE=1 on a
# real X server (Xvfb, 1920x1080), both confined to one core: the first core
# this script may run on. From the build folder that holds data/.
# Usage: one_core.sh PROGRAM [ARG ...]
set -euo pipefail
name=one_core
source "$(dirname "$0")/xvfb_lib.sh"
core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
start_xvfb 1920x1080 taskset -c "$core"
export QOR_ONE_CORE=1
taskset -c "$core" "$@"
