#!/usr/bin/env bash
# Plays a new player's first level with the player's aids in the window under
# Xvfb (tests/app/player_aids.txt, the guide on as a player has it) and keeps
# its screenshots in docs/screenshots/: the guide, the merge preview, the army
# strength bar, the collection's cards and the battle at x2.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash -- -j4 >/dev/null
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p docs/screenshots
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 600x1000x24" \
  build/release/cadre-clash --data-dir "$data/aids" --scene levels \
  --set guide=1 --set dev_keys=1 --fixed-step 0.0166667 \
  --script tests/app/player_aids.txt --screenshot-dir docs/screenshots >"$data/log.txt" 2>&1 || {
  tail -5 "$data/log.txt" >&2
  exit 1
}
ls -l docs/screenshots/{guide,merge_preview,strength,cards,battle_x2}.png
