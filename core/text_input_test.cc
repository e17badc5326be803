#include "text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text in a temporary file, rewound.
file_handle file_of(const std::string& text) {
  file_handle file(std::tmpfile());
  if (file) {
    std::fputs(text.c_str(), file.get());
    std::rewind(file.get());
  }
  return file;
}

std::string rest_of(std::FILE* file) {
  std::string rest;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    rest.push_back(static_cast<char>(c));
  return rest;
}

TEST(read_token, reads_as_the_s_conversion_does) {
  struct token_case {
    std::string text;
    std::string token;
    std::string rest;  // what a file leaves unread
  };
  // clang-format off
  const std::vector<token_case> cases = {
      {"name", "name", ""},
      {"  \t\n\v\f\rname rest", "name", " rest"},
      {"a\tb", "a", "\tb"},
      {"a\nb", "a", "\nb"},
      {"a\rb", "a", "\rb"},
      {"\xff\xa0x y", "\xff\xa0x", " y"},  // bytes above 127 are no white space
      {"", "", ""},
      {" \n\t", "", ""},
      {std::string(300, 'n') + "\n", std::string(300, 'n'), "\n"},
  };
  // clang-format on
  for (const token_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_token(c.text.c_str()), c.token);
    file_handle file = file_of(c.text);
    ASSERT_TRUE(file);
    EXPECT_EQ(read_token(file.get()), c.token);
    EXPECT_EQ(rest_of(file.get()), c.rest);

    // The C library's own reading of the same text.
    std::string expected(c.text.size() + 1, '\0');
    const int n = std::sscanf(c.text.c_str(), "%s", &expected[0]);
    EXPECT_EQ(n == 1 ? std::string(expected.c_str()) : std::string(), c.token);
  }
}

}  // namespace
