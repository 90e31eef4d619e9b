#!/usr/bin/env bash
# Installs what the game needs, builds the release preset and starts the game.
# Extra arguments go to the game, e.g. scripts/start.sh --headless --frames 600
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-remote-server -- -j"$(nproc)"
exec build/release/cadre-clash "$@"
