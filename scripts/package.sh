#!/usr/bin/env bash
# Builds the release preset and makes the game's Debian package,
# build/release/package/cadre-clash_<version>_<arch>.deb; prints its path.
#
#   bash scripts/package.sh
#   sudo apt install ./build/release/package/cadre-clash_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target cadre-clash cadre-remote-server cadre-icon -- -j"$(nproc)" >/dev/null
rm -f build/release/package/*.deb
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
(cd build/release && cpack) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
ls build/release/package/*.deb
