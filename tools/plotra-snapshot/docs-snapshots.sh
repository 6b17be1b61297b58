#!/usr/bin/env bash
# Renders the four pictures of docs/snapshots/ with plotra-snapshot.
# usage: tools/plotra-snapshot/docs-snapshots.sh [build dir] (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
# The control built here, whatever the component registry says.
S() { "$build/bin/plotra-snapshot" --library "$build/lib/libplotra.so" "$@"; }
out=$root/docs/snapshots
mkdir -p "$out"

S -o "$out/default.png"

S --size 800x600 --set ChannelCount=3 --set NumPoints=2000 --set NumPointsVisible=2000 --set IndFirstVisible=0 \
  --call SetChannelColor 0 '#ff60ff' --call SetChannelColor 1 '#ffff00' --call SetChannelColor 2 '#00ffff' \
  --call SetChannelVisible 1 1 --call SetChannelVisible 2 1 \
  --call SetChannelLabel 0 M --call SetChannelLabel 1 str:1 --call SetChannelLabel 2 str:2 \
  --call SetTextFieldVisible 0 1 --call SetTextFieldText 0 'str:1: 500 мВ' --call SetTextFieldX 0 0.0 --call SetTextFieldY 0 -0.08 --call SetTextFieldAlign 0 2 --call SetTextFieldTxtColor 0 '#ffff00' \
  --call SetTextFieldVisible 1 1 --call SetTextFieldText 1 'str:2: 1 В' --call SetTextFieldX 1 0.35 --call SetTextFieldY 1 -0.08 --call SetTextFieldAlign 1 2 --call SetTextFieldTxtColor 1 '#00ffff' \
  --call SetTextFieldVisible 2 1 --call SetTextFieldText 2 'str:M: 2 мс' --call SetTextFieldX 2 1.0 --call SetTextFieldY 2 -0.08 --call SetTextFieldAlign 2 1 --call SetTextFieldTxtColor 2 '#ffffff' \
  --call SetTextFieldVisible 3 1 --call SetTextFieldText 3 'str:Частота' --call SetTextFieldX 3 1.2 --call SetTextFieldY 3 0.9 --call SetTextFieldTxtColor 3 '#ffffff' \
  --call SetTextFieldVisible 4 1 --call SetTextFieldText 4 'str:1.000 кГц' --call SetTextFieldX 4 1.35 --call SetTextFieldY 4 0.83 --call SetTextFieldAlign 4 1 --call SetTextFieldTxtColor 4 '#ffff00' \
  --call SetTextFieldVisible 5 1 --call SetTextFieldText 5 'str:Размах' --call SetTextFieldX 5 1.2 --call SetTextFieldY 5 0.7 --call SetTextFieldTxtColor 5 '#ffffff' \
  --call SetTextFieldVisible 6 1 --call SetTextFieldText 6 'str:300 мВ' --call SetTextFieldX 6 1.35 --call SetTextFieldY 6 0.63 --call SetTextFieldAlign 6 1 --call SetTextFieldTxtColor 6 '#ffff00' \
  --signal 1:sine,amp=0.15,periods=3,zero=0.7 --signal 2:square,amp=0.1,periods=4,zero=0.4 --signal 0:noise,amp=0.03,zero=0.15 \
  -o "$out/three-channels.png" >/dev/null

two=(--size 800x600 --set ChannelCount=2 --set NumPoints=2000 --set NumPointsVisible=2000 --set IndFirstVisible=0
  --call SetChannelColor 0 '#ffff00' --call SetChannelColor 1 '#00ffff' --call SetChannelLabel 0 str:1
  --call SetChannelLabel 1 str:2 --call SetChannelVisible 1 1 --set VisibleMarkerX=0 --set VisibleMarkerY=0)

S "${two[@]}" --set AfterGlowStyle=1 --set AfterGlowGraphs=10 \
  --signal 0:sine,amp=0.2,periods=2,zero=0.7,drift=0.003,jitter=0.01 \
  --signal 1:square,amp=0.12,periods=3,zero=0.3,jitter=0.03,drift=0.002 --frames 30 \
  -o "$out/analog-afterglow.png" >/dev/null

S "${two[@]}" --set AfterGlowStyle=2 \
  --signal 0:sine,amp=0.2,periods=2,zero=0.7,jitter=0.04 \
  --signal 1:square,amp=0.12,periods=3,zero=0.3,jitter=0.05,drift=0.002 --frames 60 \
  -o "$out/digital-afterglow-60.png" >/dev/null
