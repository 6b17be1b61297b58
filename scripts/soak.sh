#!/usr/bin/env bash
# Soak runs, bounded in time and on loopback only (not part of CI):
#   scripts/soak.sh [driver|scope|all] [MINUTES]      (default: all, 5 minutes each)
# driver: the module simulator streaming to an owner and an attached process
#         through the driver, with gaps and counter jumps injected;
# scope:  the oscilloscope under a virtual X server on a noisy simulated module.
# Resident memory, threads and open descriptors are sampled every 5 s; the run
# fails when one keeps growing after the first minute, or a process stops
# answering. See scripts/soak.py.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
minutes=${2:-5}
bash scripts/setup.sh
bash scripts/build.sh release
exec python3 scripts/soak.py "$what" --minutes "$minutes"
