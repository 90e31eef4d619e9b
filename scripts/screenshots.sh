#!/usr/bin/env bash
# Plays the game in the window under Xvfb as a new player would, from the
# splash screen with the content server beside it, through the first two
# levels (scripts/new-player.txt: no developer keys), then the big battle of
# a stored level against a full board, the last blow of another, the
# archers' cards, a lone unit's defeat, the settings and more-games panels and
# a rating dialog, and keeps the screenshots in docs/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/screenshot-window.sh
shots_build cadre-clash cadre-remote-server cadre-prepare-battle
source scripts/content-server.sh
start_content_server build/release/tools/cadre-remote-server
data="$(mktemp -d)"
trap 'stop_content_server; rm -rf "$data"' EXIT
mkdir -p docs/screenshots
# play DATA_DIR SCRIPT [GAME FLAGS...]
play() {
  local dir="$1" script="$2"
  shift 2
  shots_window "$data/log.txt" -- --data-dir "$dir" --set remote.base_url="$content_server_url" \
    "$@" --script "$script" --screenshot-dir docs/screenshots
}
# The splash while it loads, then the level scene it opens.
{
  printf 'wait 20\nscreenshot splash\nwait 300\n'
  cat scripts/new-player.txt
} >"$data/new-player.txt"
play "$data/new" "$data/new-player.txt"
# The twenty-fifth line-up, the most enemy units, against a full board.
build/release/tools/cadre-prepare-battle --data-dir "$data/battle" --level 24 >/dev/null
printf 'wait 30\nclick btn_fight\nwait 170\nscreenshot big-battle\n' >"$data/battle.txt"
play "$data/battle" "$data/battle.txt" --scene levels
# The fifth line-up against a full board, caught in the slow motion of its
# last blow (the battle ends 206 frames after the fight starts).
build/release/tools/cadre-prepare-battle --data-dir "$data/blow" --level 4 >/dev/null
printf 'wait 30\nclick btn_fight\nwait 214\nscreenshot last-blow\n' >"$data/blow.txt"
play "$data/blow" "$data/blow.txt" --scene levels
# The archers' cards after four more archer levels (the developer key M):
# the fighters reached so far, the dark silhouettes of the rest.
{
  printf 'wait 20\n'
  for _ in 1 2 3 4; do printf 'key M\nwait 10\n'; done
  printf 'click btn_open_card_panel\nwait 5\nclick btn_show_warriors\nwait 10\nscreenshot collection\n'
} >"$data/collection.txt"
play "$data/collection" "$data/collection.txt" --scene levels --set dev_keys=1 --set guide=0
# A lone level-1 unit against the twenty-fifth line-up: the defeat panel.
build/release/tools/cadre-prepare-battle --data-dir "$data/defeat" --level 24 --lone >/dev/null
printf 'wait 30\nclick btn_fight\nwait 600\nscreenshot defeat\n' >"$data/defeat.txt"
play "$data/defeat" "$data/defeat.txt" --scene levels
# The settings, then the more-games panel with both pictures in
# (tests/app/more_games.txt).
play "$data/more" tests/app/more_games.txt --scene levels
# A rating dialog over the first level (tests/app/rating_dialog.txt).
play "$data/rating" tests/app/rating_dialog.txt --settings tests/app/rating_dialog.settings
ls -l docs/screenshots/*.png
