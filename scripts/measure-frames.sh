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
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
level="${1:-29}"
shift || true
samples=("$@")
if [ ${#samples[@]} -eq 0 ]; then samples=(4 0); fi

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-prepare-battle -- -j"$(nproc)" >/dev/null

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

for renderer in "${samples[@]}"; do
  rm -rf "$work/data"
  build/release/tools/cadre-prepare-battle --data-dir "$work/data" --level "$level" >/dev/null
  env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 600x1000x24" \
    build/release/cadre-clash --data-dir "$work/data" --scene levels --fixed-step 0.0166667 \
    --set window.width=540 --set window.height=960 --set render.vsync=0 --set render.msaa="$renderer" \
    --script "$work/fight.txt" --frame-stats "$work/frames-$renderer.csv" >"$work/log-$renderer.txt" 2>&1 || {
    echo "measure-frames: the run with msaa $renderer failed:" >&2
    tail -5 "$work/log-$renderer.txt" >&2
    exit 1
  }
  python3 - "$work/frames-$renderer.csv" "$first" "$battle_frames" "$renderer" <<'EOF'
import csv, sys
path, first, count, renderer = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rows = [r for r in csv.DictReader(open(path)) if first <= int(r["frame"]) < first + count]
def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]
parts = {k: [float(r[k]) for r in rows] for k in ("logic_ms", "build_ms", "draw_ms", "present_ms")}
frame = [sum(v) for v in zip(*parts.values())]
calls = [int(r["draw_calls"]) for r in rows]
budget = 1000 / 60
print(f"msaa {renderer}: {len(rows)} battle frames, draw calls median {pct(calls, 50)} max {max(calls)}")
for name, values in list(parts.items()) + [("frame_ms", frame)]:
    print(f"  {name:10s} median {pct(values, 50):6.2f}  p99 {pct(values, 99):6.2f}  max {max(values):6.2f}")
over = sum(1 for v in frame if v > budget)
verdict = "holds" if pct(frame, 99) <= budget else "does not hold"
print(f"  frames over {budget:.2f} ms: {over}; {verdict} 60 frames per second")
EOF
done
