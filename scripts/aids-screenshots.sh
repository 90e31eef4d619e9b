#!/usr/bin/env bash
# Plays a new player's first level with the player's aids in the window under
# Xvfb (tests/app/player_aids.txt, the guide on as a player has it) and keeps
# its screenshots in docs/screenshots/: the guide, the merge preview, the army
# strength bar, the collection's cards and the battle at x2.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/screenshot-window.sh
shots_build cadre-clash
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p docs/screenshots
shots_window "$data/log.txt" -- --data-dir "$data/aids" --scene levels --set guide=1 \
  --set dev_keys=1 --script tests/app/player_aids.txt --screenshot-dir docs/screenshots
ls -l docs/screenshots/{guide,merge_preview,strength,cards,battle_x2}.png
