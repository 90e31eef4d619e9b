#!/usr/bin/env bash
# Plays the first two levels in the window under Xvfb as a new player would
# (scripts/new-player.txt: no developer keys), then the big battle of a
# stored level against a full board, and keeps the screenshots in
# docs/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-prepare-battle -- -j"$(nproc)" >/dev/null
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p docs/screenshots
play() {
  env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 600x1000x24" \
    build/release/cadre-clash --data-dir "$1" --scene levels --fixed-step 0.0166667 \
    --set window.width=540 --set window.height=960 \
    --script "$2" --screenshot-dir docs/screenshots >"$data/log.txt" 2>&1 || {
    tail -5 "$data/log.txt" >&2
    exit 1
  }
}
play "$data/new" scripts/new-player.txt
# The twenty-fifth line-up, the most enemy units, against a full board.
build/release/tools/cadre-prepare-battle --data-dir "$data/battle" --level 24 >/dev/null
printf 'wait 30\nclick btn_fight\nwait 170\nscreenshot big-battle\n' >"$data/battle.txt"
play "$data/battle" "$data/battle.txt"
ls -l docs/screenshots/*.png
