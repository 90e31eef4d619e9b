#!/usr/bin/env bash
# Names every C++ file of the project whose text differs from what
# clang-format makes of it with the project's .clang-format; exits non-zero
# when any does.
#
#   bash scripts/check-format.sh          # list them
#   clang-format -i FILE...               # format them
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
differ=0
checked=0
while IFS= read -r file; do
  [ -f "$file" ] || continue
  checked=$((checked + 1))
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    echo "$file"
    differ=$((differ + 1))
  fi
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ "$differ" -ne 0 ]; then
  echo "check-format: $differ of $checked files differ from clang-format's output" >&2
  exit 1
fi
echo "check-format: all $checked files follow .clang-format"
