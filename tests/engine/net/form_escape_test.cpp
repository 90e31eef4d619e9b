/*
 * Compares engine::escape_form with a table of expected results: a space turns into a plus, so a
 * literal plus has to become %2B to stay distinct.
 */
#include <gtest/gtest.h>

#include "platform/web.h"

namespace {

TEST(FormEscape, WritesValuesAsWebFormsSendThem) {
  struct Case {
    const char* raw;
    const char* escaped;
  };
  for (const Case& c : {Case{"Cadre Clash", "Cadre+Clash"}, Case{"a+b=c&d", "a%2Bb%3Dc%26d"},
                        Case{"*-._~!", "*-._%7E%21"}, Case{"[5 Stars]", "%5B5+Stars%5D"},
                        Case{"Très", "Tr%C3%A8s"}, Case{"", ""}}) {
    EXPECT_EQ(engine::escape_form(c.raw), c.escaped) << c.raw;
  }
}

}  // namespace
