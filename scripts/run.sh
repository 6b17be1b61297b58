#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it on the simulated module.
# Without a display it runs under a virtual X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
program=build/release/bin/velmora
if [ ! -x "$program" ]; then
  echo "The oscilloscope program is not built yet: the front panel has not landed." >&2
  echo "Everything else builds and is tested by scripts/test.sh." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: starting under xvfb-run (look at it with a screenshot, see README)." >&2
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$program" "$@"
fi
exec "$program" "$@"
