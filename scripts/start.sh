#!/usr/bin/env bash
# Installs what the game needs, builds the release preset and starts the game.
# Extra arguments go to the game, e.g. scripts/start.sh --headless --frames 600
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-remote-server -- -j"$(nproc)"

# The content server beside the game: the game's addresses point at it, and
# it stops when the game ends (also on a crash or Ctrl-C).
source scripts/content-server.sh
start_content_server build/release/tools/cadre-remote-server
run_game build/release/cadre-clash --set remote.base_url="$content_server_url" "$@"
