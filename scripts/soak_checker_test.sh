#!/usr/bin/env bash
# The soak checker itself: a program that leaks memory or descriptors fails the
# watch, a program that settles passes it. Short runs, all three at once.
set -uo pipefail
soak="python3 $(dirname "$0")/soak.py watch --minutes 0.25 --interval 0.5 --"
leak_memory='import time
a = []
while True:
    a.append(bytearray(1 << 20)); time.sleep(0.1)'
leak_fds='import time
a = []
while True:
    a.append(open("/dev/null")); time.sleep(0.1)'
settled='import time
a = bytearray(64 << 20)
while True:
    time.sleep(0.1)'
$soak python3 -c "$leak_memory" >/tmp/soak_check_mem.$$ 2>&1 & m=$!
$soak python3 -c "$leak_fds" >/tmp/soak_check_fds.$$ 2>&1 & f=$!
$soak python3 -c "$settled" >/tmp/soak_check_ok.$$ 2>&1 & s=$!
wait $m; mem=$?; wait $f; fds=$?; wait $s; ok=$?
status=0
grep -q 'keeps growing: rss_kib' /tmp/soak_check_mem.$$ && [ $mem -ne 0 ] || { echo "a memory leak passed:"; cat /tmp/soak_check_mem.$$; status=1; }
grep -q 'keeps growing: fds' /tmp/soak_check_fds.$$ && [ $fds -ne 0 ] || { echo "a descriptor leak passed:"; cat /tmp/soak_check_fds.$$; status=1; }
[ $ok -eq 0 ] || { echo "a settled program failed:"; cat /tmp/soak_check_ok.$$; status=1; }
rm -f /tmp/soak_check_*.$$
[ $status -eq 0 ] && echo "soak checker: leaks found, settled program passed"
exit $status
