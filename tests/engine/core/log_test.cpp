#include "platform/log.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Log, RemoteTextCannotSplitOrForgeALine) {
  struct Row {
    std::string remote;
    std::string logged;
  };
  const Row rows[] = {
      {"com.example.game", "com.example.game"},
      {"id\nSuccess", "id\\nSuccess"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[2Jred\x7f", "\\x1b[2Jred\\x7f"},
      // The backslash itself is escaped, so an escape in the log is never ambiguous.
      {"C:\\n", "C:\\\\n"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(engine::log_text(row.remote), row.logged) << row.logged;
  }
}

}  // namespace
