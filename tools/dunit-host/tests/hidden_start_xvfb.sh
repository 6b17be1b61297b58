#!/usr/bin/env bash
# velmora -u with dunit-host running, under a virtual X server: no window is
# mapped until the host sends "show"; "hide" unmaps it again; when the host
# is killed mid-stream the program keeps running and shows its window as a
# normal front panel.
#   hidden_start_xvfb.sh DUNIT_HOST VELMORA
set -euo pipefail
if [[ -z ${HIDDEN_START_UNDER_XVFB:-} ]]; then
  HIDDEN_START_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
host=$1
program=$2
work=$(mktemp -d /tmp/velmora-hidden-XXXXXX)
hostpid=
programpid=
cleanup() {
  exec 3>&- || true
  [[ -n $programpid ]] && kill "$programpid" 2>/dev/null || true
  [[ -n $hostpid ]] && kill "$hostpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "hidden start: $*" >&2
  echo "--- host output" >&2; head -5 "$work/out" >&2 || true
  echo "--- host errors" >&2; cat "$work/err" >&2 || true
  echo "--- program output" >&2; cat "$work/program" >&2 || true
  exit 1
}
# True when a viewable window of the program exists.
mapped() { xdotool search --onlyvisible --pid "$programpid" >/dev/null 2>&1; }
# Waits (at most $2 tenths of a second) until command $1 succeeds.
within() {
  for ((i = 0; i < $2; ++i)); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

export VELMORA_DUNIT_SOCKET=$work/dunit.sock
export VELMORA_COM_REGISTRY_DIR=$work/registry
export VELMORA_DIR_CONFIG=$work/config
export VELMORA_DIR_RESULT=$work/result
mkdir -p "$work/config" "$work/result"
unset QT_QPA_PLATFORM
mkfifo "$work/in"
"$host" <"$work/in" >"$work/out" 2>"$work/err" &
hostpid=$!
exec 3>"$work/in"
within "[[ -S $VELMORA_DUNIT_SOCKET ]]" 50 || fail "the host does not listen"

# The X keyboard library calls strndup on names that are not NUL-terminated,
# which is legal but what strict string checks report; the sanitizer build
# checks the program itself with that one check off.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
  export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
fi
"$program" -u >"$work/program" 2>&1 &
programpid=$!
within "grep -q '^values 3 ' '$work/out'" 200 || fail "no measurement values from the program"
# The program runs its ticks: its window would be there by now.
sleep 1
mapped && fail "a window is mapped before the host sent show"

echo show >&3
within mapped 100 || fail "no window after show"
echo hide >&3
within "! mapped" 100 || fail "the window stays mapped after hide"
echo show >&3
within mapped 100 || fail "no window after the second show"

echo hide >&3
within "! mapped" 100 || fail "the window stays mapped after the second hide"
# The host dies while the program streams to it.
kill -KILL "$hostpid"
wait "$hostpid" 2>/dev/null || true
hostpid=
within mapped 100 || fail "the window does not come back when the host is gone"
sleep 1
kill -0 "$programpid" 2>/dev/null || fail "the program ended with its host"
echo "hidden start: no window until show, then shown and hidden on request; the program outlived its killed host"
