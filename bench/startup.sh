#!/usr/bin/env bash
# Startup, frame-rate and memory benchmark of the release game on the PlayGround scene.
# Measures, on this machine:
#   - time from process start to the first frame, headless and windowed (the first presented
#     frame; without a display the window is a hidden one on SDL's offscreen driver);
#   - frames per second at 1280x720 under Mesa's llvmpipe, with a glFinish after each frame;
#   - peak resident memory, headless and windowed;
#   - frames per second and draw calls per frame at 1280x720 and 1920x1080, in the hidden
#     offscreen window and in a real window under Xvfb (when xvfb-run is installed), with the
#     distance level of detail and the combined scenery on and off (off: a copy of the assets
#     whose scenes lack AutoLODManager, AutoOptimizer and RuntimeMeshAtlasCombiner).
# and prints one summary line per measurement beside its target. Missing a target is a
# result, not a failure: the script fails only when a run fails or its log lacks the timings.
# Depends on: build/release/skorva (built here unless --no-build), bench/runstat.py and
# python3, awk, optionally xvfb-run; the game's debug log lines about its first and later frames
# and its last frame's draw calls.
#
# Usage: bench/startup.sh [--no-build]
# Environment: BENCH_RUNS (startup and memory runs per mode, default 5),
#              BENCH_FPS_FRAMES (frames of the frame-rate run, default 300),
#              BENCH_MATRIX_FRAMES (frames of each run of the frame-rate table, default 150;
#              0 skips the table).
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${BENCH_RUNS:-5}"
fpsFrames="${BENCH_FPS_FRAMES:-300}"
matrixFrames="${BENCH_MATRIX_FRAMES:-150}"
startupFrames=60
game=build/release/skorva

if [[ "${1:-}" != "--no-build" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target skorva -j 8 >/dev/null
fi
[[ -x "$game" ]] || { echo "startup.sh: $game is missing (build it, or drop --no-build)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/skorva-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Software GL everywhere, so the numbers are the same kind on any machine; no sound device.
common=(--env SDL_AUDIODRIVER=dummy --env LIBGL_ALWAYS_SOFTWARE=1 --env GALLIUM_DRIVER=llvmpipe)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  windowedKind="window"
  windowed=(--env SKORVA_GL_FINISH=1)
  windowedArgs=()
else
  windowedKind="offscreen window"
  windowed=(--env SDL_VIDEODRIVER=offscreen --env SKORVA_GL_FINISH=1)
  windowedArgs=(--screenshot "@DIR@/shot.png")  # makes the game open its hidden window
fi
offscreen=(--unset DISPLAY --unset WAYLAND_DISPLAY --env SDL_VIDEODRIVER=offscreen --env SKORVA_GL_FINISH=1)

# RunOnce NAME [runstat options] -- [game arguments]: one run in a fresh data folder. Leaves
# the runstat line in $work/NAME.stat, the game's log in $work/NAME.log and the run's folder
# (its data folder and screenshot) in $runDir.
RunOnce() {
  local name="$1"
  shift
  local dir
  dir="$(mktemp -d "$work/$name.XXXXXX")"
  runDir="$dir"
  local opts=()
  while [[ "$1" != "--" ]]; do
    opts+=("$1")
    shift
  done
  shift
  local gameArgs=("${@//@DIR@/$dir}")
  if ! python3 bench/runstat.py --log "$work/$name.log" "${opts[@]}" -- "$game" --scene PlayGround \
      --data-dir "$dir/data" --log-level debug "${gameArgs[@]}" >"$work/$name.stat"; then
    echo "startup.sh: $name: runstat failed" >&2
    exit 1
  fi
  if ! grep -q ' exit=0 ' "$work/$name.stat"; then
    echo "startup.sh: $name: the game failed ($(cat "$work/$name.stat")); its log:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
}

Field() {  # Field FILE KEY: a key=value of a runstat line
  sed -n "s/.*\\b$2=\\([^ ]*\\).*/\\1/p" "$1"
}

FirstFrameMs() {  # milliseconds from spawn to the game's first frame
  local at
  at="$(sed -n 's/.*first frame done at monotonic \([0-9.]*\) ms.*/\1/p' "$work/$1.log")"
  [[ -n "$at" ]] || { echo "startup.sh: $1: no first-frame line in the log" >&2; exit 1; }
  awk -v at="$at" -v spawn="$(Field "$work/$1.stat" spawn_ms)" 'BEGIN { printf "%.1f", at - spawn }'
}

Median() {  # the median of the numbers on stdin
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

Verdict() {  # Verdict VALUE OP TARGET: "ok" or "MISSED"
  awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = op == "<=" ? v <= t : v >= t; print ok ? "ok" : "MISSED" }'
}

floorKib=0
# Measure MODE [runstat options] -- [game arguments]: $runs runs; sets firstMs and peakMib.
Measure() {
  local mode="$1"
  shift
  local times=() peaks=() i
  for ((i = 1; i <= runs; i++)); do
    RunOnce "$mode-$i" "$@"
    times+=("$(FirstFrameMs "$mode-$i")")
    peaks+=("$(Field "$work/$mode-$i.stat" maxrss_kib)")
    floorKib="$(Field "$work/$mode-$i.stat" floor_kib)"
  done
  firstMs="$(printf '%s\n' "${times[@]}" | Median)"
  peakMib="$(printf '%s\n' "${peaks[@]}" | Median | awk '{ printf "%.1f", $1 / 1024 }')"
}

Measure headless "${common[@]}" -- --headless --frames "$startupFrames"
headlessFirst="$firstMs" headlessPeak="$peakMib"
Measure windowed "${common[@]}" "${windowed[@]}" -- --frames "$startupFrames" "${windowedArgs[@]}"
windowedFirst="$firstMs" windowedPeak="$peakMib"
RunOnce fps "${common[@]}" "${offscreen[@]}" -- --headless --frames "$fpsFrames" --screenshot "@DIR@/shot.png"

renderer="$(sed -n 's/.*OpenGL renderer: \(.*\)/\1/p' "$work/fps.log" | head -n 1)"
# The frame-rate run's picture proves the size that was drawn.
size="$(python3 -c 'import struct, sys
with open(sys.argv[1], "rb") as f: head = f.read(24)
print("%dx%d" % struct.unpack(">II", head[16:24]))' "$runDir/shot.png")"
read -r later laterMs < <(sed -n 's/.*frames after the first: \([0-9]*\) in \([0-9.]*\) ms.*/\1 \2/p' "$work/fps.log")
[[ -n "${laterMs:-}" ]] || { echo "startup.sh: fps: no frame-timing line in the log" >&2; exit 1; }
fps="$(awk -v n="$later" -v ms="$laterMs" 'BEGIN { printf "%.1f", n * 1000 / ms }')"

echo "skorva startup benchmark: PlayGround, $(nproc) CPUs, $runs runs per mode (medians), GL: ${renderer:-unknown}"
printf '%-44s %8s ms   target <= 100 ms   %s\n' "first frame, headless:" "$headlessFirst" \
  "$(Verdict "$headlessFirst" "<=" 100)"
printf '%-44s %8s ms   target <= 300 ms   %s\n' "first frame, windowed ($windowedKind):" "$windowedFirst" \
  "$(Verdict "$windowedFirst" "<=" 300)"
printf '%-44s %8s fps  target >= 120 fps  %s\n' "frame rate, $size llvmpipe, glFinish:" "$fps" \
  "$(Verdict "$fps" ">=" 120)"
printf '%-44s %8s MiB  target <= 40 MiB   %s\n' "peak memory, headless:" "$headlessPeak" \
  "$(Verdict "$headlessPeak" "<=" 40)"
printf '%-44s %8s MiB  target <= 200 MiB  %s\n' "peak memory, windowed ($windowedKind):" "$windowedPeak" \
  "$(Verdict "$windowedPeak" "<=" 200)"
echo "(frame rate over frames 2..$fpsFrames; peaks below $(awk -v k="$floorKib" 'BEGIN { printf "%.1f", k / 1024 }') MiB read as that floor)"

# ---- the frame-rate table ------------------------------------------------------------------
[[ "$matrixFrames" -gt 0 ]] || exit 0
# The assets without level of detail and combined groups.
plain="$work/assets-plain"
cp -r assets "$plain"
python3 - "$plain/scenes" <<'PY'
import json, pathlib, sys
drop = {"AutoLODManager", "AutoOptimizer", "RuntimeMeshAtlasCombiner"}
def strip(o):
    o["components"] = [c for c in o.get("components", []) if c.get("type") not in drop]
    for child in o.get("children", []):
        strip(child)
for path in list(pathlib.Path(sys.argv[1]).glob("*.json")) + list(pathlib.Path(sys.argv[1]).parent.glob("templates/*.json")):
    data = json.loads(path.read_text())
    for o in data.get("objects", [data]):
        strip(o)
    path.write_text(json.dumps(data))
PY

# MatrixRun WHERE(off|xvfb) SIZE ASSETS: prints "<fps> <draw calls>".
MatrixRun() {
  local where="$1" size="$2" assetsDir="$3" dir log
  dir="$(mktemp -d "$work/matrix.XXXXXX")"
  log="$dir/log"
  local env_=(SKORVA_ASSETS_DIR="$assetsDir" SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
              SKORVA_GL_FINISH=1)
  if [[ "$where" == off ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY "${env_[@]}" SDL_VIDEODRIVER=offscreen "$game" --headless --scene PlayGround \
      --frames "$matrixFrames" --window "$size" --data-dir "$dir/data" --log-level debug --screenshot "$dir/shot.png" \
      >"$log" 2>&1 || true
  else
    env "${env_[@]}" xvfb-run -a -s "-screen 0 ${size}x24" "$game" --scene PlayGround --frames "$matrixFrames" \
      --window "$size" --data-dir "$dir/data" --log-level debug >"$log" 2>&1 || true
  fi
  local fps calls
  fps="$(sed -n 's/.*frames after the first: \([0-9]*\) in \([0-9.]*\) ms.*/\1 \2/p' "$log" |
         awk '{ printf "%.1f", $1 * 1000 / $2 }')"
  calls="$(sed -n 's/.*last frame: \([0-9]*\) draw calls.*/\1/p' "$log" | tail -n 1)"
  echo "${fps:-failed} ${calls:-?}"
}

wheres=(off)
command -v xvfb-run >/dev/null && wheres+=(xvfb)
echo "frame rate table: PlayGround, $matrixFrames frames, llvmpipe, glFinish after each frame"
for where in "${wheres[@]}"; do
  for size in 1280x720 1920x1080; do
    target=$([[ "$size" == 1280x720 ]] && echo 120 || echo 60)
    for variant in on off; do
      assetsDir="$PWD/assets"
      [[ "$variant" == off ]] && assetsDir="$plain"
      read -r fps calls < <(MatrixRun "$where" "$size" "$assetsDir")
      verdict=""
      [[ "$where" == xvfb && "$variant" == on && "$fps" != failed ]] && verdict="target >= $target fps  $(Verdict "$fps" ">=" "$target")"
      printf '%-56s %8s fps  %4s draw calls  %s\n' \
        "  $([[ $where == off ]] && echo "offscreen window" || echo "window under Xvfb") $size, LOD+atlas $variant:" \
        "$fps" "$calls" "$verdict"
    done
  done
done
