# Sourced by the screenshot scripts from the repository's root.

# shots_build TARGET...: installs the Debian packages the project needs and
# builds the release targets a script plays.
shots_build() {
  bash scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target "$@" -- -j"$(nproc)" >/dev/null
}

# shots_window LOG [ENV...] -- [GAME FLAGS...]: plays the release game in a
# 540 x 960 window under Xvfb on the fixed step of 1/60 s, without sound.
# ENV are env(1) words put before the game (`-u NAME`, `NAME=VALUE`). On a
# failure it shows the end of the game's log and stops the script.
shots_window() {
  local log="$1"
  shift
  local env_words=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    env_words+=("$1")
    shift
  done
  [ "$#" -gt 0 ] && shift
  env -u SDL_VIDEODRIVER "${env_words[@]}" SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 600x1000x24" \
    build/release/cadre-clash --fixed-step 0.0166667 --set window.width=540 --set window.height=960 \
    "$@" >"$log" 2>&1 || {
    tail -5 "$log" >&2
    exit 1
  }
}
