#!/usr/bin/env bash
# Installs what the game needs, builds it twice (a normal debug build and one
# under AddressSanitizer with UndefinedBehaviorSanitizer) and runs every test
# in both.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="$(nproc)"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1"
status=0
for preset in debug asan; do
  echo "== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -- -j"$jobs"
  echo "== ${preset}: tests"
  if ! ctest --preset "$preset" -j"$jobs"; then
    status=1
  fi
done
exit "$status"
