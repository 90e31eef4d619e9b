#!/usr/bin/env bash
# Measures the window's frame times during a big battle under Xvfb and prints
# the median and 99th percentile of each part of a frame.
#
#   bash scripts/measure-frames.sh [LEVEL] [SAMPLES...]
#
# LEVEL is the stored level number (default 29, the thirtieth line-up, the
# strongest enemy army), fought by a full board of fifteen units. SAMPLES is
# the multisampling of a run (the setting render.msaa; default: 4, the
# game's default, and 0). The window steps the
# fixed clock of 1/60 s, so each frame does the work of one frame at 60 frames
# per second, and v-sync is off, so the times are the frame's cost rather than
# a wait for the screen. Only the frames of the battle itself are counted.
# Each run also reports the program's peak private memory (the private_mb
# column of --frame-stats). CADRE_GAME names the build to measure (default:
# the release build); CADRE_BEFORE names another (the build before a change):
# then each of CADRE_RUNS runs (default 1) plays the before build and then
# the after build, and the script ends with the ratios after / before of the
# frame's median and 99th percentile.
#
#   bash scripts/measure-frames.sh --idle [FRAMES]
#
# measures instead an idle board in the window as a player has it (the real
# clock, the display's v-sync or the game's own pace) for FRAMES frames
# (default 600): the CPU time the program takes per second of wall time, and
# the frames a second it draws, which must be no faster than the pace (60 a
# second under Xvfb, which gives no v-sync). CADRE_GAME names another build
# of the program to measure (the one before a change); CADRE_WINDOW its
# window's size (default 540x960; a smaller one draws faster on a loaded
# machine, where a software rasteriser may not reach the pace at all).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ "${1:-}" = "--idle" ]; then
  frames="${2:-600}"
  window="${CADRE_WINDOW:-540x960}"
  bash scripts/install-deps.sh
  game="${CADRE_GAME:-}"
  if [ -z "$game" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target cadre-clash -- -j"$(nproc)" >/dev/null
    game=build/release/cadre-clash
  fi
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), load $(cut -d' ' -f1-3 /proc/loadavg)"
  env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 600x1000x24" \
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" \
    "$game" --data-dir "$work/data" --scene levels --frames "$frames" \
    --set window.width="${window%x*}" --set window.height="${window#*x}" \
    --frame-stats "$work/frames.csv" >"$work/log.txt" 2>&1 || {
    echo "measure-frames: the idle run failed:" >&2
    tail -5 "$work/log.txt" >&2
    exit 1
  }
  python3 - "$work/frames.csv" "$work/time.txt" "$window" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
wall, user, system = (float(v) for v in open(sys.argv[2]).read().split())
shown = [float(r["shown_at_ms"]) for r in rows]
gaps = sorted(b - a for a, b in zip(shown, shown[1:]))
rate = 1000.0 * (len(shown) - 1) / (shown[-1] - shown[0])
print(f"idle board in a {sys.argv[3]} window: {len(rows)} frames in {wall:.2f} s of wall time")
print(f"  CPU {user + system:.2f} s ({user:.2f} user, {system:.2f} system): "
      f"{(user + system) / wall:.2f} CPU s per idle second")
print(f"  {rate:.1f} frames a second; between frames median {gaps[len(gaps) // 2]:.2f} ms, "
      f"shortest {gaps[0]:.2f} ms")
verdict = "no faster than" if rate <= 60.0 * 1.01 else "faster than"
print(f"  {verdict} the pace of 60 a second")
PY
  exit 0
fi
level="${1:-29}"
shift || true
samples=("$@")
if [ ${#samples[@]} -eq 0 ]; then samples=(4 0); fi
runs="${CADRE_RUNS:-1}"

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-prepare-battle -- -j"$(nproc)" >/dev/null
builds=(after)
declare -A program=([after]="${CADRE_GAME:-build/release/cadre-clash}")
if [ -n "${CADRE_BEFORE:-}" ]; then
  builds=(before after)
  program[before]="$CADRE_BEFORE"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rehearsal="$(build/release/tools/cadre-prepare-battle --data-dir "$work/probe" --level "$level")"
battle_frames="$(sed -n 's/^battle frames \([0-9]*\).*/\1/p' <<<"$rehearsal")"
if [ -z "$battle_frames" ]; then
  echo "measure-frames: the rehearsal did not report the battle's length" >&2
  echo "$rehearsal" >&2
  exit 1
fi
echo "level $level against a full board: $(sed -n 's/^battle frames //p' <<<"$rehearsal")"
echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"

# Thirty frames on the board, the fight button (pressed on frame 30, acting
# on its release on frame 31), the battle, and a second more.
first=31
printf 'wait 30\nclick btn_fight\nwait %d\n' $((battle_frames + 60)) >"$work/fight.txt"

# The runs alternate between the builds, so both meet the same load.
for renderer in "${samples[@]}"; do
  for ((run = 1; run <= runs; ++run)); do
    for build in "${builds[@]}"; do
      rm -rf "$work/data"
      build/release/tools/cadre-prepare-battle --data-dir "$work/data" --level "$level" >/dev/null
      csv="$work/frames-$renderer-$build-$run.csv"
      env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        xvfb-run -a -s "-screen 0 600x1000x24" \
        "${program[$build]}" --data-dir "$work/data" --scene levels --fixed-step 0.0166667 \
        --set window.width=540 --set window.height=960 --set render.vsync=0 \
        --set render.msaa="$renderer" \
        --script "$work/fight.txt" --frame-stats "$csv" >"$work/log.txt" 2>&1 || {
        echo "measure-frames: the $build run with msaa $renderer failed:" >&2
        tail -5 "$work/log.txt" >&2
        exit 1
      }
      cut -d' ' -f1 /proc/loadavg >"$csv.load"
    done
  done
  python3 - "$work" "$renderer" "$first" "$battle_frames" "$runs" "${builds[@]}" <<'EOF'
import csv, statistics, sys
work, renderer = sys.argv[1], sys.argv[2]
first, count, runs = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
builds = sys.argv[6:]
def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]
budget = 1000 / 60
frames = {b: [] for b in builds}
for run in range(1, runs + 1):
    for build in builds:
        path = f"{work}/frames-{renderer}-{build}-{run}.csv"
        every = list(csv.DictReader(open(path)))
        rows = [r for r in every if first <= int(r["frame"]) < first + count]
        load = open(path + ".load").read().strip()
        parts = {k: [float(r[k]) for r in rows]
                 for k in ("logic_ms", "build_ms", "draw_ms", "present_ms")}
        frame = [sum(v) for v in zip(*parts.values())]
        frames[build].append((pct(frame, 50), pct(frame, 99)))
        calls = [int(r["draw_calls"]) for r in rows]
        name = f"{build} build, run {run}, " if len(builds) > 1 or runs > 1 else ""
        print(f"msaa {renderer}: {name}load {load}: {len(rows)} battle frames, "
              f"draw calls median {pct(calls, 50)} max {max(calls)}")
        for part, values in list(parts.items()) + [("frame_ms", frame)]:
            print(f"  {part:10s} median {pct(values, 50):6.2f}  p99 {pct(values, 99):6.2f}"
                  f"  max {max(values):6.2f}")
        over = sum(1 for v in frame if v > budget)
        verdict = "holds" if pct(frame, 99) <= budget else "does not hold"
        print(f"  frames over {budget:.2f} ms: {over}; {verdict} 60 frames per second")
        if every and "private_mb" in every[0]:
            private = [float(r["private_mb"]) for r in every]
            print(f"  private memory: peak {max(private):.1f} MB")
if len(builds) == 2:
    def ratio(i):
        return statistics.median(a[i] / b[i] for a, b in zip(frames["after"], frames["before"]))
    print(f"msaa {renderer}: after / before (median over {runs} pairs of runs): "
          f"frame median {ratio(0):.3f}, p99 {ratio(1):.3f}")
EOF
done
