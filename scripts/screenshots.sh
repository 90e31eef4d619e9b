#!/usr/bin/env bash
# Plays the first level in the window under Xvfb with the script of the
# window's smoke test (tests/app/first_level.txt) and keeps its screenshots
# in docs/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash -- -j"$(nproc)" >/dev/null
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
mkdir -p docs/screenshots
env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 600x1000x24" \
  build/release/cadre-clash --data-dir "$data" --scene levels --fixed-step 0.0166667 \
  --script tests/app/first_level.txt --screenshot-dir docs/screenshots >"$data/log.txt" 2>&1 || {
  tail -5 "$data/log.txt" >&2
  exit 1
}
ls -l docs/screenshots/*.png
