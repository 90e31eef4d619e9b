#!/usr/bin/env bash
# Plays a new player's first level in the window under Xvfb in German (from
# the locale, LANG=de_DE.UTF-8) and in Spanish (the setting language=es) and
# keeps two screenshots of each in docs/screenshots/: the board with the
# first-run guide, and the settings panel with its language button.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/screenshot-window.sh
shots_build cadre-clash
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p docs/screenshots
# play LANGUAGE LOCALE [GAME FLAGS...]
play() {
  local language="$1" locale="$2"
  shift 2
  printf 'wait 20\nscreenshot language-%s-board\nclick btn_setting\nwait 10\nscreenshot language-%s-settings\n' \
    "$language" "$language" >"$data/$language.txt"
  shots_window "$data/log.txt" -u LC_ALL -u LC_MESSAGES LANG="$locale" -- \
    --data-dir "$data/$language" --scene levels --set guide=1 "$@" \
    --script "$data/$language.txt" --screenshot-dir docs/screenshots
}
play de de_DE.UTF-8
play es C --set language=es
ls -l docs/screenshots/language-*.png
