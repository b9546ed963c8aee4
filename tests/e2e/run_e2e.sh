#!/usr/bin/env bash
# The default end-to-end walk: start the program, wait for its first window by caption,
# check a screenshot, close the window and expect a clean exit.
# Arguments: <program> <stage folder> <caption> <xwin> <screenshot folder>
set -u
PROGRAM=$1 STAGE=$2 CAPTION=$3 XWIN=$4 SHOTS=$5
. "$(dirname "$0")/lib.sh"
trap e2e_cleanup EXIT
e2e_start_display
e2e_launch
id=$(e2e_window "$CAPTION") || exit 1
e2e_shot "$id" "$(basename "$PROGRAM")"
"$XWIN" close "$id"
e2e_expect_exit
echo "e2e: $(basename "$PROGRAM") passed"
