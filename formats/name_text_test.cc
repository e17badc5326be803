#include "name_text.h"

#include <gtest/gtest.h>

namespace {

TEST(WrittenName, QuotesOnlyNamesThatHoldABlankOrATab) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"Angus", "Angus"},
      {"Red Poll", "\"Red Poll\""},
      {"a\tb", "\"a\tb\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"quote\"only", "quote\"only"},  // one field already: as it is
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written_name(c.name), c.written) << c.name;
  }
}

}  // namespace
