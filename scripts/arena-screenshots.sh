#!/usr/bin/env bash
# Keeps a battle screenshot of each arena in docs/screenshots/arena-<theme>.png:
# the first level of each theme (stored levels 0, 5, 10 and 15) against a
# full board, two seconds into the fight, in the window under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-prepare-battle -- -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
printf 'wait 30\nclick btn_fight\nwait 120\nscreenshot arena\n' >"$work/fight.txt"
for pair in 0:meadow 5:desert 10:snow 15:courtyard; do
  level="${pair%%:*}"
  theme="${pair#*:}"
  build/release/tools/cadre-prepare-battle --data-dir "$work/$theme" --level "$level" >/dev/null
  env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 600x1000x24" \
    build/release/cadre-clash --data-dir "$work/$theme" --scene levels --fixed-step 0.0166667 \
    --set window.width=540 --set window.height=960 --script "$work/fight.txt" \
    --screenshot-dir "$work/shots-$theme" >"$work/log.txt" 2>&1 || {
    tail -5 "$work/log.txt" >&2
    exit 1
  }
  cp "$work/shots-$theme/arena.png" "docs/screenshots/arena-$theme.png"
done
ls -l docs/screenshots/arena-*.png
