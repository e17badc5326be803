#include "name_text.h"

#include <gtest/gtest.h>

#include "report_file.h"  // tsv_name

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

// In a table a quote must be quoted too: read.delim and pandas would take
// it for the start of a quoted field.
TEST(TsvName, QuotesNamesWithABlankATabAQuoteOrALineEnd) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"Angus", "Angus"},
      {"Red Poll", "\"Red Poll\""},
      {"a\tb", "\"a\tb\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"quote\"only", "\"quote\"\"only\""},
      {"two\nlines", "\"two\nlines\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tsv_name(c.name), c.written) << c.name;
  }
}

}  // namespace
