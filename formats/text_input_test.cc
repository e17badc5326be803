/*
 * Checks the token, integer, byte-order mark and number readers against tables of texts, and for
 * "%s", "%d" and the white-space directive also against the C library on the same bytes. For the
 * file readers, a row's text goes into a temporary file or a pipe, the reader takes its part, and
 * rest_of collects what is left, so that both the value and the place where reading stopped are
 * judged. Where a reader has a form for strings, the same rows go through it too. Reading uses a
 * file up, so a new one is made for the next reading.
 */
#include "text_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The text in a temporary file, rewound.
file_handle file_of(const std::string& text) {
  // tmpfile gives null on failure, and fclose removes the file when the handle closes it. Callers
  // must test the handle before they read.
  file_handle file(std::tmpfile());
  if (file) {
    // fputs stops at the first zero byte, so a text with one inside would reach the file cut
    // short.
    std::fputs(text.c_str(), file.get());
    // Besides going back to the start, this is the repositioning C requires between writing to an
    // update stream and reading from it.
    std::rewind(file.get());
  }
  return file;
}

// Reads with fgetc, not read_char, so it sees what the stream itself still holds. The int keeps
// the byte 0xFF, read as 255, apart from the negative EOF; a char could end the loop early.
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
    // A token is no longer than its text, so size() + 1 leaves room for the terminator: 301
    // characters give a buffer of 302. On blank input sscanf returns EOF, not 0, hence the test
    // for exactly 1.
    const int n = std::sscanf(c.text.c_str(), "%s", &expected[0]);
    EXPECT_EQ(n == 1 ? std::string(expected.c_str()) : std::string(), c.token);
  }
}

// What fscanf leaves unread of `text` after `format` (with one int), and
// whether it stored a value, and which.
struct scanf_result {
  bool stored = false;
  int value = 0;
  std::string rest;
};

// Without a file the result stays "not stored" with an empty rest. Trailing white space in
// `format` stores nothing and leaves the count at 1, so "%d\n" is judged like "%d".
scanf_result scanf_of(const std::string& text, const char* format) {
  scanf_result result;
  file_handle file = file_of(text);
  if (!file) return result;
  result.stored = std::fscanf(file.get(), format, &result.value) == 1;
  result.rest = rest_of(file.get());
  return result;
}

TEST(read_int32, reads_as_the_d_conversion_does_within_32_bits) {
  struct int_case {
    std::string text;
    bool read;  // an integer within 32 bits
    int32_t value;
    std::string rest;  // what a file leaves unread
    // Overflow in "%d" is undefined in C, so rows with false here are judged by the table alone
    // and skip the library.
    bool in_range;     // "%d" can store what it reads (or reads nothing)
  };
  // clang-format off
  const std::vector<int_case> cases = {
      {"0", true, 0, "", true},
      {"42\n", true, 42, "\n", true},
      {"+12", true, 12, "", true},
      {"-12 7", true, -12, " 7", true},
      {" \t\n\v\f\r5x", true, 5, "x", true},
      {"12abc", true, 12, "abc", true},
      {"007", true, 7, "", true},
      {"-0", true, 0, "", true},
      {"1.5", true, 1, ".5", true},
      {"0x10", true, 0, "x10", true},
      {std::string(40, '0') + "9\t", true, 9, "\t", true},
      {"2147483647\n", true, 2147483647, "\n", true},
      {"-2147483648\t", true, INT32_MIN, "\t", true},
      {"", false, 0, "", true},
      {" \n ", false, 0, "", true},
      {"x1", false, 0, "x1", true},
      {"+x", false, 0, "x", true},   // the sign stays read
      {"- 1", false, 0, " 1", true},
      {"-", false, 0, "", true},
      {"++1", false, 0, "+1", true},
      {"2147483648\n", false, 0, "\n", false},
      {"4294967297", false, 0, "", false},
      {"-2147483649", false, 0, "", false},
      {"12345678901234567890", false, 0, "", false},
      {"-12345678901234567890 1", false, 0, " 1", false},
      {"9223372036854775808", false, 0, "", false},
      {"18446744073709551617", false, 0, "", false},
  };
  // clang-format on
  for (const int_case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = -77;  // left alone when nothing is read
    EXPECT_EQ(parse_int32(c.text.c_str(), value), c.read);
    EXPECT_EQ(value, c.read ? c.value : -77);
    // Set back so that the file reading is not judged by what parse_int32 stored.
    value = -77;
    file_handle file = file_of(c.text);
    ASSERT_TRUE(file);
    EXPECT_EQ(read_int32(file.get(), value), c.read);
    EXPECT_EQ(value, c.read ? c.value : -77);
    // Holds for refused integers too: "2147483648\n" must leave just the line feed, so the reader
    // has to take the whole numeral before it judges the range.
    EXPECT_EQ(rest_of(file.get()), c.rest);

    // Where "%d" is defined, the C library reads the same and leaves the same.
    if (!c.in_range) continue;
    const scanf_result library = scanf_of(c.text, "%d");
    EXPECT_EQ(library.stored, c.read);
    // Without a conversion, library.value is merely its initial 0 and says nothing.
    if (library.stored) {
      EXPECT_EQ(library.value, c.value);
    }
    EXPECT_EQ(library.rest, c.rest);
    int sscanf_value = 0;
    EXPECT_EQ(std::sscanf(c.text.c_str(), "%d", &sscanf_value) == 1, c.read);
  }
}

TEST(skip_white_space, is_the_directive_after_a_count) {
  // clang-format off
  const std::vector<std::string> texts = {
      "3\n2\t1\nA B\n", "3 \t \n\n  x", "3", "3x", "3\r\n\r\nx", "-3\v\fy",
  };
  // clang-format on
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Both directives must skip the same run of white space, whatever character they are written
    // with. From "3 \t \n\n  x" either one leaves "x".
    for (const char* format : {"%d\n", "%d\t"}) {
      file_handle file = file_of(text);
      ASSERT_TRUE(file);
      int32_t value = 0;
      // The number goes first, as in the format: the directive starts where "%d" stopped. For "3x"
      // it finds no white space and must leave the x, and for "3" it meets the end of the file.
      ASSERT_TRUE(read_int32(file.get(), value));
      skip_white_space(file.get());
      const scanf_result library = scanf_of(text, format);
      EXPECT_EQ(value, library.value);
      EXPECT_EQ(rest_of(file.get()), library.rest) << format;
    }
  }
}

// The text through a pipe, which cannot seek: the write end closed.
file_handle pipe_of(const std::string& text) {
  // The whole text is written before anything reads, so it must fit in the pipe's buffer or write
  // would block. The rows here are a few bytes long.
  int ends[2];
  if (pipe(ends) != 0) return file_handle();
  const bool written =
      write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // A reader sees the end of a pipe once its write end is closed; left open, rest_of would wait
  // forever.
  close(ends[1]);
  file_handle file(fdopen(ends[0], "r"));
  // A failed or short write gives a null handle, which the caller's ASSERT_TRUE reports, and reset
  // closes the read end.
  if (!written) file.reset();
  return file;
}

TEST(skip_byte_order_mark, passes_over_the_mark_alone) {
  struct mark_case {
    std::string text;
    std::string rest;
  };
  // Some literals below are split because a hex escape takes in the hex digits after it: "\xBB3"
  // would be one escape, not the byte BB and a 3.
  const std::string mark = "\xEF\xBB\xBF";
  // clang-format off
  const std::vector<mark_case> cases = {
      {mark + "3\n", "3\n"},
      {mark, ""},
      {mark + mark + "x", mark + "x"},  // one mark only
      {"3\n" + mark, "3\n" + mark},
      {"\xEF\xBB" "3", "\xEF\xBB" "3"},
      {"\xEF" "le 0.5", "\xEF" "le 0.5"},
      {"\xEF", "\xEF"},
      {"\xEF\xBB", "\xEF\xBB"},
      {"\xBB\xBF" "x", "\xBB\xBF" "x"},
      {" " + mark, " " + mark},
      {"", ""},
  };
  // clang-format on
  for (const mark_case& c : cases) {
    SCOPED_TRACE(c.text);
    // A pipe rules out seeking back after a partial mark. With EF BB 3, the reader has seen two
    // matching bytes before the 3 fails to match, and all three must still come out in order.
    for (const bool piped : {false, true}) {
      file_handle file = piped ? pipe_of(c.text) : file_of(c.text);
      ASSERT_TRUE(file);
      skip_byte_order_mark(file.get());
      EXPECT_EQ(rest_of(file.get()), c.rest) << (piped ? "through a pipe" : "from a file");
    }
  }
}

TEST(numeral_value, judges_any_number_of_digits_by_its_value) {
  struct value_case {
    std::string numeral;
    int64_t low;
    int64_t high;
    std::optional<int64_t> value;
  };
  // clang-format off
  const std::vector<value_case> cases = {
      {"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX},
      {"+9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX},
      {"9223372036854775808", INT64_MIN, INT64_MAX, std::nullopt},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN},
      {"-9223372036854775809", INT64_MIN, INT64_MAX, std::nullopt},
      {"18446744073709551616", INT64_MIN, INT64_MAX, std::nullopt},  // 2^64 would wrap to 0
      {"18446744073709551617", INT64_MIN, INT64_MAX, std::nullopt},
      {"99999999999999999999", INT64_MIN, INT64_MAX, std::nullopt},
      {"000000000000000000000000000001", INT64_MIN, INT64_MAX, 1},
      {"5", 1, 5, 5},
      {"6", 1, 5, std::nullopt},
      {"0", 1, 5, std::nullopt},
      {"", INT64_MIN, INT64_MAX, std::nullopt},
      {"-", INT64_MIN, INT64_MAX, std::nullopt},
      // A count of an option: nothing before or after it.
      {"+8", 1, 1024, 8},
      {"1025", 1, 1024, std::nullopt},
      {"8x", 1, 1024, std::nullopt},
      {" 8", 1, 1024, std::nullopt},
  };
  // clang-format on
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.numeral);
    // Both ends belong to the range: 5 passes in [1, 5], while 0 and 6 do not. Leading zeros do
    // not count against the length, so thirty digits ending in 1 give 1.
    EXPECT_EQ(numeral_value(c.numeral, c.low, c.high), c.value);
  }
  // White space is dropped, but the sign and leading zeros stay as written, and the x ends the
  // numeral.
  EXPECT_EQ(first_numeral(" +0012x"), "+0012");
  EXPECT_EQ(first_numeral("+x"), "");
}

// The whole text is one number as strtod reads it, or there is none.
TEST(decimal_number, is_a_number_with_nothing_after_it) {
  struct number_case {
    std::string text;
    std::optional<double> value;
  };
  // clang-format off
  const std::vector<number_case> cases = {
      {"1.5", 1.5},
      {"0", 0.0},
      {"-2", -2.0},
      {"+.5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"0x10", 16.0},
      {" \t1", 1.0},  // strtod's own white space before it
      {"1e999", HUGE_VAL},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"1.5x", std::nullopt},
      {"1 ", std::nullopt},
      {"1\n", std::nullopt},
      {"1,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"e3", std::nullopt},
      {"x", std::nullopt},
      {std::string("1\0" "2", 3), std::nullopt},  // a zero byte ends no text
  };
  // clang-format on
  for (const number_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimal_number(c.text), c.value);
  }
  // A nan equals nothing, itself included, so it cannot be a table row. The fallback of 0.0 makes
  // a nullopt fail here.
  EXPECT_TRUE(std::isnan(decimal_number("nan").value_or(0.0)));
}

// The suite's own numbers: one form, the whole text, a finite value.
TEST(written_number, is_a_sign_digits_a_point_and_an_exponent_and_nothing_else) {
  const std::string not_a_number =
      "is not a number written as digits with an optional point and exponent";
  struct number_case {
    std::string text;
    std::optional<double> value;
    std::string fault;
    // Counted even when the text is refused: "1.2.3" gives 3 for "1.2", and "1e+" gives 1 because
    // an exponent without digits is not taken. "1e999" gives 5, since its form is right and just
    // its value is too large.
    size_t length;  // of the form's longest start
  };
  // clang-format off
  const std::vector<number_case> cases = {
      {"1.5", 1.5, "", 3},
      {"0", 0.0, "", 1},
      {"-2", -2.0, "", 2},
      {"+.5", 0.5, "", 3},
      {"5.", 5.0, "", 2},
      {"1e3", 1000.0, "", 3},
      {"2.5E-2", 0.025, "", 6},
      {"1e+2", 100.0, "", 4},
      {"007", 7.0, "", 3},
      {"1e308", 1e308, "", 5},
      {"4.9e-324", 4.9e-324, "", 8},  // the least above 0 is one
      {"0e-999", 0.0, "", 6},         // 0 written small is still 0
      {"1e999", std::nullopt, "is too large to be held as a number, beyond 1.7e308", 5},
      {"-1e999", std::nullopt, "is too large to be held as a number, beyond 1.7e308", 6},
      {"1e-999", std::nullopt, "is too close to 0 to be held as a number", 6},
      {"0x10", std::nullopt, not_a_number, 1},
      {"inf", std::nullopt, not_a_number, 0},
      {"nan", std::nullopt, not_a_number, 0},
      {"infinity", std::nullopt, not_a_number, 0},
      {" 1", std::nullopt, not_a_number, 0},
      {"1 ", std::nullopt, not_a_number, 1},
      {"", std::nullopt, not_a_number, 0},
      {".", std::nullopt, not_a_number, 0},
      {"-", std::nullopt, not_a_number, 0},
      {"+-1", std::nullopt, not_a_number, 0},
      {"1e", std::nullopt, not_a_number, 1},
      {"1e+", std::nullopt, not_a_number, 1},
      {"e3", std::nullopt, not_a_number, 0},
      {"1,5", std::nullopt, not_a_number, 1},
      {"1.2.3", std::nullopt, not_a_number, 3},
      {"10k", std::nullopt, not_a_number, 2},
      {"1.5m", std::nullopt, not_a_number, 3},
      {std::string("3\0", 2), std::nullopt, "holds a zero byte", 1},
      {std::string("3\0" "x", 3), std::nullopt, "holds a zero byte", 1},
  };
  // clang-format on
  for (const number_case& c : cases) {
    // Shown through shown_word so that the rows with a zero byte are not cut short in the trace.
    SCOPED_TRACE(shown_word(c.text));
    // Filled beforehand: rows with a value expect "", so success must clear an old fault.
    std::string fault = "left over";
    EXPECT_EQ(written_number(c.text, fault), c.value);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(written_number_length(c.text), c.length);
  }
}

TEST(shown_word, shows_a_zero_byte) {
  EXPECT_EQ(shown_word("Angus"), "Angus");
  // The length 3 keeps the zero byte and the x; from a bare literal the string would end after A.
  // The result has four characters: A, backslash, 0, x.
  EXPECT_EQ(shown_word(std::string("A\0x", 3)), "A\\0x");
  EXPECT_EQ(shown_word(std::string("\0\0", 2)), "\\0\\0");
  EXPECT_EQ(shown_word(""), "");
}

}  // namespace
