#!/usr/bin/env bash
# Starts the game in the window under Xvfb, from the splash screen with the
# content server beside it, plays the first level with the script of the
# window's smoke test (tests/app/first_level.txt) and keeps its screenshots
# in docs/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-remote-server -- -j"$(nproc)" >/dev/null
source scripts/content-server.sh
start_content_server build/release/tools/cadre-remote-server
data="$(mktemp -d)"
trap 'stop_content_server; rm -rf "$data"' EXIT
mkdir -p docs/screenshots
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  xvfb-run -a -s "-screen 0 600x1000x24" \
  build/release/cadre-clash --data-dir "$data" --set remote.base_url="$content_server_url" \
  --fixed-step 0.0166667 --set dev_keys=1 \
  --script tests/app/first_level.txt --screenshot-dir docs/screenshots >"$data/log.txt" 2>&1 || {
  tail -5 "$data/log.txt" >&2
  exit 1
}
# A rating dialog over the first level (tests/app/rating_dialog.txt).
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  xvfb-run -a -s "-screen 0 600x1000x24" \
  build/release/cadre-clash --data-dir "$data/rating" --settings tests/app/rating_dialog.settings \
  --set remote.base_url="$content_server_url" \
  --fixed-step 0.0166667 --script tests/app/rating_dialog.txt --screenshot-dir docs/screenshots \
  >"$data/rating-log.txt" 2>&1 || {
  tail -5 "$data/rating-log.txt" >&2
  exit 1
}
ls -l docs/screenshots/*.png
