# Sourced by the scripts that run the game.
#   start_content_server PROGRAM   starts the content server (cadre-remote-server,
#                                  serving assets/remote) on a free port of
#                                  127.0.0.1 and sets content_server_url;
#   run_game COMMAND...            runs the game and returns its exit status.
# The server stops when the calling script ends, whether the game exited,
# crashed or was interrupted; an interrupt or a TERM stops the game too.

content_server_pid=""
content_server_dir=""
game_pid=""

stop_content_server() {
  if [ -n "$game_pid" ]; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
  fi
  if [ -n "$content_server_pid" ]; then
    kill "$content_server_pid" 2>/dev/null || true
    wait "$content_server_pid" 2>/dev/null || true
    content_server_pid=""
  fi
  if [ -n "$content_server_dir" ]; then
    rm -rf "$content_server_dir"
    content_server_dir=""
  fi
}

start_content_server() {
  local program="$1"
  content_server_dir="$(mktemp -d)"
  trap stop_content_server EXIT
  trap 'stop_content_server; exit 129' HUP
  trap 'stop_content_server; exit 130' INT
  trap 'stop_content_server; exit 143' TERM
  "$program" --root "$root/assets/remote" --port 0 >"$content_server_dir/server.log" 2>&1 &
  content_server_pid=$!
  content_server_url=""
  for _ in $(seq 200); do
    content_server_url="$(sed -n 's|^serving .* on \(http://127\.0\.0\.1:[0-9]*\)/$|\1|p' \
      "$content_server_dir/server.log")"
    if [ -n "$content_server_url" ] || ! kill -0 "$content_server_pid" 2>/dev/null; then break; fi
    sleep 0.05
  done
  if [ -z "$content_server_url" ]; then
    echo "the content server did not start:" >&2
    cat "$content_server_dir/server.log" >&2
    return 1
  fi
}

# In the background and waited for, so that a signal to this script is
# handled at once rather than when the game ends by itself.
run_game() {
  local status=0
  "$@" <&0 &
  game_pid=$!
  wait "$game_pid" || status=$?
  game_pid=""
  return "$status"
}
