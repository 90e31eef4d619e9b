/*
 * Resolves a table of relative references against one base address with engine::resolve_url, then
 * tries two bases that carry a port.
 */
#include "platform/url.h"

#include <gtest/gtest.h>

namespace {

TEST(ResolveUrl, ReferencesResolveAgainstTheirDocumentAsABrowserDoes) {
  // The examples of RFC 3986, section 5.4, and the feed's own cases.
  const char* const base = "http://a/b/c/d;p?q";
  const struct {
    const char* reference;
    const char* expected;
  } cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"  g  ", "http://a/b/c/g"},
      {"https://cdn.example/icon.png", "https://cdn.example/icon.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::resolve_url(base, c.reference), c.expected) << '"' << c.reference << '"';
  }
  EXPECT_EQ(engine::resolve_url("http://127.0.0.1:8765/moregame.json", "moregame/icon.png"),
            "http://127.0.0.1:8765/moregame/icon.png");
  // A base with no path still needs a slash put in, or the port would run into the name as
  // 8765icon.png.
  EXPECT_EQ(engine::resolve_url("http://127.0.0.1:8765", "icon.png"),
            "http://127.0.0.1:8765/icon.png");
}

}  // namespace
