/*
 * Reads files as raw bytes and uses that to set up a loopback server with the shipped promotion
 * content.
 */
#include "support/shipped_remote.h"

#include <fstream>
#include <iterator>

namespace testing_support {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files are read once, here, so later changes on disk aren't served. One that can't be read is
// still routed, as a 200 with an empty body.
void serve_shipped_promotion(LoopbackServer& server) {
  const std::filesystem::path remote = std::filesystem::path(CADRE_SOURCE_DIR) / "assets/remote";
  server.route("/probe.html", LoopbackServer::text("ok", 200, "text/html"));
  server.route("/moregame.json",
               LoopbackServer::text(file_text(remote / "moregame.json"), 200, "application/json"));
  server.route("/moregame/icon.png",
               LoopbackServer::text(file_text(remote / "moregame/icon.png"), 200, "image/png"));
  server.route("/moregame/start.jpg",
               LoopbackServer::text(file_text(remote / "moregame/start.jpg"), 200, "image/jpeg"));
}

}  // namespace testing_support
