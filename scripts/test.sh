#!/usr/bin/env bash
# Installs what the game needs, builds it three times (a normal debug build,
# one under AddressSanitizer with UndefinedBehaviorSanitizer, and the release
# build with the benchmarks and tools) and runs every test in each; then
# builds the Debian package and plays a level with it. A file that differs
# from .clang-format fails the run (CADRE_FORMAT_CHECK=report only lists it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="$(nproc)"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1"
status=0
echo "== format"
if ! bash scripts/check-format.sh; then
  if [ "${CADRE_FORMAT_CHECK:-strict}" = strict ]; then status=1; fi
fi
for preset in debug asan release; do
  echo "== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -- -j"$jobs"
  echo "== ${preset}: tests"
  if ! ctest --preset "$preset" -j"$jobs"; then
    status=1
  fi
done
echo "== package"
if ! bash tests/package/package_test.sh; then
  status=1
fi
exit "$status"
