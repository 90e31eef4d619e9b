#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root and plays a
# level with the unpacked program, started from / with a fresh home folder:
# what a player gets from installing the package.
#
#   bash tests/package/package_test.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "package test: $*" >&2
  failures=$((failures + 1))
}

deb="$(bash scripts/package.sh | tail -1)"
version="$(sed -n 's/^project(cadre_clash VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
expected="cadre-clash_${version}_$(dpkg --print-architecture).deb"
[ "$(basename "$deb")" = "$expected" ] || fail "the package is $(basename "$deb"), not $expected"

# Every library the programs link against comes from a package the game
# depends on, and so does the font.
unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
programs=("$unpacked/usr/bin/cadre-clash" "$unpacked/usr/bin/cadre-remote-server")
depends="$(dpkg-deb -f "$deb" Depends)"
depended="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
# The package that owns a library file, looked up by the path the loader
# found and by the path it resolves to (with merged /usr, either may be known).
owner_of() {
  { dpkg -S "$1" || dpkg -S "$(readlink -f "$1")" || dpkg -S "/usr$1"; } 2>/dev/null | head -1 | cut -d: -f1
}
needed_packages=(fonts-dejavu-core libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libsqlite3-0 librecast1)
for program in "${programs[@]}"; do
  for library in $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    path="$(ldd "$program" | awk -v lib="$library" '$1 == lib { print $3 }')"
    owner="$(owner_of "$path")"
    if [ -z "$owner" ]; then
      fail "no package owns $library ($path)"
    else
      needed_packages+=("$owner")
    fi
  done
done
for package in $(printf '%s\n' "${needed_packages[@]}" | sort -u); do
  grep -qxF "$package" <<<"$depended" || fail "Depends lacks $package: $depends"
done

# Store pages and mails open through xdg-open, which the package recommends.
recommends="$(dpkg-deb -f "$deb" Recommends)"
tr ',' '\n' <<<"$recommends" | sed 's/^ *//; s/ .*//' | grep -qxF xdg-utils ||
  fail "Recommends lacks xdg-utils: $recommends"

# The files a desktop looks for, well formed.
share="$unpacked/usr/share"
for file in cadre-clash/board.json cadre-clash/levels.json cadre-clash/units.json cadre-clash/ui.json \
  applications/com.cadreclash.game.desktop metainfo/com.cadreclash.game.metainfo.xml \
  doc/cadre-clash/copyright; do
  [ -s "$share/$file" ] || fail "the package lacks /usr/share/$file"
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$share/icons/hicolor/${size}x${size}/apps/com.cadreclash.game.png"
  if [ ! -s "$icon" ]; then
    fail "the package lacks the ${size}x${size} icon"
  elif [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" != "$(printf '%08x%08x' "$size" "$size")" ]; then
    fail "the ${size}x${size} icon is not a PNG of that size"
  fi
done
desktop-file-validate "$share/applications/com.cadreclash.game.desktop" || fail "the .desktop file is not valid"
appstreamcli validate --no-net --pedantic "$share/metainfo/com.cadreclash.game.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
  fail "the metainfo file is not valid: $(cat "$work/appstream.txt")"

# Nothing installed names the folder it was built in.
if grep -rlF "$root" "$unpacked" >"$work/paths.txt"; then
  fail "installed files name the build machine's folder $root: $(tr '\n' ' ' <"$work/paths.txt")"
fi

# The content server starts from / and serves its folder beside it; the game
# started below reads its remote files from it.
remote_setting=()
if [ -d "$share/cadre-clash/remote" ]; then
  (cd / && exec "$unpacked/usr/bin/cadre-remote-server" --port 0) >"$work/server.txt" 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 50); do grep -q "http://" "$work/server.txt" && break; sleep 0.1; done
  url="$(grep -o 'http://[0-9.]*:[0-9]*' "$work/server.txt" | head -1)"
  if [ -z "$url" ]; then
    fail "the unpacked content server did not start: $(cat "$work/server.txt")"
  else
    remote_setting=(--set "remote.base_url=$url")
  fi
else
  echo "package test: no remote/ folder in the data yet, the content server is not started"
fi

# The unpacked game, started from / with a fresh home folder and no XDG
# variables, as a player's desktop starts it.
play() {
  local home="$1"
  shift
  mkdir -p "$home"
  (cd / && env -i HOME="$home" PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
    "$unpacked/usr/bin/cadre-clash" --headless "${remote_setting[@]}" "$@")
}
stored() { sqlite3 "$1/.local/share/cadre-clash/prefs.db" "SELECT value FROM prefs WHERE key = '$2'"; }

# A first run from the first scene leaves the first-run keys.
if ! play "$work/first" --frames 600 >"$work/first.log" 2>&1; then
  fail "the unpacked game's first run failed: $(tail -5 "$work/first.log")"
elif [ "$(stored "$work/first" firsttime_genaral)" != 0 ] || [ "$(stored "$work/first" monster_type2)" != 1 ]; then
  fail "the first run left no first-run keys under the home's data folder"
fi

# A level played: buy, merge, fight. The developer keys work headless; U
# fills the purse.
cat >"$work/play.txt" <<'SCRIPT'
wait 10
key U
wait 5
click btn_monster_
click btn_monster_
click btn_warrior_
wait 10
press-object cadre_0
wait 3
move-object cadre_1
wait 3
release
wait 20
click btn_close_new_character_monster_panel
wait 10
click btn_fight
wait 400
SCRIPT
if ! play "$work/player" --scene levels --script "$work/play.txt" >"$work/play.log" 2>&1; then
  fail "the unpacked game failed to play a level: $(tail -5 "$work/play.log")"
elif [ ! -f "$work/player/.local/share/cadre-clash/prefs.db" ]; then
  fail "the game wrote no store under the home's data folder"
else
  [ "$(stored "$work/player" monster_type1)" = 2 ] || fail "the merged melee unit is not stored on cell 1"
  [ "$(stored "$work/player" level_general)" = 1 ] || fail "the won fight did not store the next level"
fi

# The menu's launcher starts the content server beside the game: the splash
# loads the remote configuration and hands over to the level scene.
if ! (cd / && env -i HOME="$work/menu" PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
  "$unpacked/usr/bin/cadre-clash-play" --headless --frames 600) >"$work/menu.log" 2>&1; then
  fail "the menu's launcher failed: $(tail -5 "$work/menu.log")"
elif ! grep -q "^go Main$" "$work/menu.log"; then
  fail "the menu's launcher did not reach the level scene: $(tail -5 "$work/menu.log")"
fi

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failure(s)" >&2
  exit 1
fi
echo "package test: $(basename "$deb") installs and plays a level"
