#!/usr/bin/env bash
# Resident memory and CPU of the oscilloscope at default settings, side by
# side with a bare Qt window holding one QOpenGLWidget of the same size, under
# one virtual X server (Xvfb).
#
#   bench/memory/resident-memory.sh [bin-dir] [runs] [seconds]
#
# bin-dir defaults to build/release/bin (it must hold velmora, libplotra.so's
# lib folder beside it, and bare_gl_window; a second bin-dir in
# BARE_BIN_DIR may give the bare window of another build). Each run starts
# from an empty configuration folder, so every setting is its default. The
# runs alternate between the two programs, so load from other work on the
# machine falls on both alike. Reported: peak (VmHWM) and current (VmRSS)
# resident memory read from /proc at the same moment of each run, min /
# median / max over the runs, their ratio against the target of 1.3, and the
# program's CPU per thread group (main thread, module thread, renderer
# threads, others) in % of one core over the last seconds of each run.
# Exit status 2 when the target is missed.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/release/bin}
runs=${2:-5}
seconds=${3:-12}
bare_bin=${BARE_BIN_DIR:-$bin}
for f in "$bin/velmora" "$bare_bin/bare_gl_window"; do
  [[ -x $f ]] || { echo "missing $f" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inner=$work/inner.sh
cat >"$inner" <<'EOS'
#!/usr/bin/env bash
# Runs inside xvfb-run: one program, sampled at warm-up end and near its end.
set -uo pipefail
kind=$1 bin=$2 seconds=$3 out=$4 size=${5:-}
ticks=$(getconf CLK_TCK)
if [[ $kind == velmora ]]; then
  cfg=$(mktemp -d)
  VELMORA_DIR_CONFIG=$cfg VELMORA_DIR_RESULT=$cfg VELMORA_COM_REGISTRY_DIR=$cfg \
    "$bin/velmora" >/dev/null 2>&1 &
else
  "$bin/bare_gl_window" --size "$size" --ms $(( (seconds + 2) * 1000 )) >/dev/null 2>&1 &
fi
pid=$!
# Per thread group: utime + stime in clock ticks.
cpu() {
  local main=0 module=0 render=0 other=0 t comm v
  for t in /proc/$pid/task/*; do
    comm=$(cat "$t/comm" 2>/dev/null) || continue
    v=$(awk '{print $14 + $15}' "$t/stat" 2>/dev/null) || continue
    if [[ ${t##*/} == "$pid" ]]; then main=$((main + v))
    elif [[ $comm == kxadc-module ]]; then module=$((module + v))
    elif [[ $comm == llvmpipe-* ]]; then render=$((render + v))
    else other=$((other + v)); fi
  done
  echo "$main $module $render $other"
}
warm=3
sleep $warm
if [[ $kind == velmora ]]; then
  geometry=$(xwininfo -name Velmora 2>/dev/null | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
else
  geometry=$size
fi
read -r m0 d0 r0 o0 < <(cpu)
t0=$(date +%s.%N)
sleep $((seconds - warm))
read -r m1 d1 r1 o1 < <(cpu)
t1=$(date +%s.%N)
hwm=$(awk '/VmHWM/{print $2}' /proc/$pid/status)
rss=$(awk '/VmRSS/{print $2}' /proc/$pid/status)
threads=$(ls /proc/$pid/task | wc -l)
kill $pid 2>/dev/null; wait $pid 2>/dev/null
awk -v m="$((m1 - m0))" -v d="$((d1 - d0))" -v r="$((r1 - r0))" -v o="$((o1 - o0))" \
    -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v hwm="$hwm" -v rss="$rss" -v g="$geometry" -v n="$threads" \
    'BEGIN { s = (t1 - t0) * hz / 100; printf "%s %s %s %d %.1f %.1f %.1f %.1f\n", g, hwm, rss, n, m / s, d / s, r / s, o / s }' >"$out"
EOS
chmod +x "$inner"

run() {  # kind bin out [size]
  xvfb-run -a -s "-screen 0 1920x1080x24" "$inner" "$1" "$2" "$seconds" "$3" "${4:-}" >/dev/null 2>&1 || true
}

size=""
for ((i = 1; i <= runs; i++)); do
  run velmora "$bin" "$work/v$i"
  [[ -z $size ]] && size=$(awk '{print $1}' "$work/v$i")
  run bare "$bare_bin" "$work/b$i" "$size"
done

load=$(cut -d' ' -f1-3 /proc/loadavg)
cat "$work"/v* >"$work/all-v"
cat "$work"/b* >"$work/all-b"
echo "resident memory at default settings, window $size, $runs runs of ${seconds} s each (load average $load)"
python3 - "$work/all-v" "$work/all-b" <<'EOP'
import statistics, sys
def rows(path):
    return [l.split() for l in open(path) if l.strip()]
v, b = rows(sys.argv[1]), rows(sys.argv[2])
def col(rs, i): return [float(r[i]) for r in rs]
def mmm(xs): return min(xs), statistics.median(xs), max(xs)
def mib(kb): return kb / 1024.0
for name, i in (("peak (VmHWM)", 1), ("current (VmRSS)", 2)):
    pv, pb = mmm(col(v, i)), mmm(col(b, i))
    print(f"  {name:16} program {mib(pv[1]):6.1f} MiB (min {mib(pv[0]):.1f}, max {mib(pv[2]):.1f})"
          f"   bare window {mib(pb[1]):6.1f} MiB (min {mib(pb[0]):.1f}, max {mib(pb[2]):.1f})"
          f"   ratio {pv[1] / pb[1]:.2f}")
ratio = statistics.median(col(v, 1)) / statistics.median(col(b, 1))
print(f"  peak ratio {ratio:.2f}, target <= 1.30: {'ok' if ratio <= 1.30 else 'FAIL'}")
print(f"  threads: program {int(statistics.median(col(v, 3)))}, bare window {int(statistics.median(col(b, 3)))}")
print("CPU of the program in % of one core (min / median / max):")
for name, i in (("main thread", 4), ("module thread", 5), ("renderer threads", 6), ("other threads", 7)):
    lo, me, hi = mmm(col(v, i))
    print(f"  {name:17} {me:5.1f}  ({lo:.1f} / {hi:.1f})")
tot = mmm([sum(float(r[i]) for i in range(4, 8)) for r in v])
print(f"  {'whole program':17} {tot[1]:5.1f}  ({tot[0]:.1f} / {tot[2]:.1f})")
lo, me, hi = mmm([sum(float(r[i]) for i in range(4, 8)) for r in b])
print(f"  bare window, whole {me:5.1f}  ({lo:.1f} / {hi:.1f})")
sys.exit(0 if ratio <= 1.30 else 2)
EOP
