#!/usr/bin/env bash
# Measures a normal start of the window under Xvfb, with the content server
# beside the game as the play command runs it: the time from starting the
# process to its first frame on screen, and to the first frame of the level
# scene (which includes the splash's four-second pause after the remote
# configuration is applied). Prints the median and the slowest of RUNS runs.
#
#   bash scripts/measure-startup.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
runs="${1:-7}"

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-remote-server -- -j"$(nproc)" >/dev/null

source scripts/content-server.sh
start_content_server build/release/tools/cadre-remote-server
work="$(mktemp -d)"
trap 'stop_content_server; rm -rf "$work"' EXIT
echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"

env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 600x1000x24" \
  python3 - "$runs" "$work" "$content_server_url" <<'PYTHON'
import csv, os, signal, statistics, subprocess, sys, time
runs, work, url = int(sys.argv[1]), sys.argv[2], sys.argv[3]
first, level = [], []
for run in range(runs):
    data, stats = f"{work}/data-{run}", f"{work}/frames-{run}.csv"
    began = time.monotonic() * 1000.0  # the clock the game's frame stats use
    game = subprocess.Popen(["build/release/cadre-clash", "--data-dir", data,
                             "--set", f"remote.base_url={url}", "--frame-stats", stats],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(6.0)
    game.send_signal(signal.SIGTERM)  # SDL turns it into a quit: the stats are written
    game.wait(timeout=10)
    rows = list(csv.DictReader(open(stats)))
    first.append(float(rows[0]["shown_at_ms"]) - began)
    shown = [r for r in rows if r["scene"] == "1"]
    if not shown:
        sys.exit(f"run {run}: the level scene did not open")
    level.append(float(shown[0]["shown_at_ms"]) - began)
for name, values in (("first frame", first), ("level scene", level)):
    print(f"{name:12s} median {statistics.median(values):7.1f} ms  slowest {max(values):7.1f} ms")
pause = 4000.0
print(f"level scene without the 4 s pause: median {statistics.median(level) - pause:.1f} ms")
PYTHON
