#!/usr/bin/env bash
# Keeps two screenshots of a boss level in docs/screenshots/: level 40 as it
# opens, its champion's banner up (boss-intro.png), and five seconds into the
# fight with the champion's bar at the top of the screen (boss-fight.png),
# against a full board, in the window under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/screenshot-window.sh
shots_build cadre-clash cadre-prepare-battle
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
printf 'wait 20\nscreenshot boss-intro\nwait 10\nclick btn_fight\nwait 300\nscreenshot boss-fight\n' \
  >"$work/boss.txt"
build/release/tools/cadre-prepare-battle --data-dir "$work/data" --level 39 >/dev/null
shots_window "$work/log.txt" -- --data-dir "$work/data" --scene levels --script "$work/boss.txt" \
  --screenshot-dir "$work/shots"
cp "$work/shots/boss-intro.png" "$work/shots/boss-fight.png" docs/screenshots/
ls -l docs/screenshots/boss-*.png
