#!/usr/bin/env bash
# Keeps two screenshots of a boss level in docs/screenshots/: level 40 as it
# opens, its champion's banner up (boss-intro.png), and five seconds into the
# fight with the champion's bar at the top of the screen (boss-fight.png),
# against a full board, in the window under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-prepare-battle -- -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
printf 'wait 20\nscreenshot boss-intro\nwait 10\nclick btn_fight\nwait 300\nscreenshot boss-fight\n' \
  >"$work/boss.txt"
build/release/tools/cadre-prepare-battle --data-dir "$work/data" --level 39 >/dev/null
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 600x1000x24" \
  build/release/cadre-clash --data-dir "$work/data" --scene levels --fixed-step 0.0166667 \
  --set window.width=540 --set window.height=960 --script "$work/boss.txt" \
  --screenshot-dir "$work/shots" >"$work/log.txt" 2>&1 || {
  tail -5 "$work/log.txt" >&2
  exit 1
}
cp "$work/shots/boss-intro.png" "$work/shots/boss-fight.png" docs/screenshots/
ls -l docs/screenshots/boss-*.png
