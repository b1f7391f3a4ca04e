#!/usr/bin/env bash
# Sets up, builds and starts Quillmap: ./run.sh [corpus-file]
# With no file named it opens the sample corpus shipped in data/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
corpus="$PWD/build/bin/sample_tweets.txt"
[ -n "${1:-}" ] && corpus="$(cd "$OLDPWD" && realpath -- "$1")"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found: Quillmap is a desktop program and needs one." >&2
  echo "On a machine without a display, run it under a virtual one: xvfb-run ./run.sh ${1:-}" >&2
  exit 1
fi
exec build/bin/quillmap "$corpus"
