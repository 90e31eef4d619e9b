#pragma once

#include <filesystem>
#include <string>

#include "support/loopback_server.h"

namespace testing_support {

// A whole file as bytes; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

// What the content server serves the "more games" panel, from assets/remote:
// a probe page, the shipped feed and its two pictures.
void serve_shipped_promotion(LoopbackServer& server);

}  // namespace testing_support
