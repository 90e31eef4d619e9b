#!/usr/bin/env bash
# Keeps a battle screenshot of each arena in docs/screenshots/arena-<theme>.png:
# the first level of each theme (stored levels 0, 5, 10 and 15) against a
# full board, two seconds into the fight, in the window under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/screenshot-window.sh
shots_build cadre-clash cadre-prepare-battle
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
printf 'wait 30\nclick btn_fight\nwait 120\nscreenshot arena\n' >"$work/fight.txt"
for pair in 0:meadow 5:desert 10:snow 15:courtyard; do
  level="${pair%%:*}"
  theme="${pair#*:}"
  build/release/tools/cadre-prepare-battle --data-dir "$work/$theme" --level "$level" >/dev/null
  shots_window "$work/log.txt" -- --data-dir "$work/$theme" --scene levels \
    --script "$work/fight.txt" --screenshot-dir "$work/shots-$theme"
  cp "$work/shots-$theme/arena.png" "docs/screenshots/arena-$theme.png"
done
ls -l docs/screenshots/arena-*.png
