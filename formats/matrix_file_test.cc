/*
 * Pins down what the two matrix readers accept, what they refuse and the exact words they print.
 * Case texts are written to a file in a temp_dir and read back with standard output captured; then
 * the status, the output and the records are compared. read_text does this for a file of one
 * matrix and read_several for a file of several. Messages are compared whole, so a reworded
 * message in the reader needs the same change in these tables.
 */
#include "matrix_file.h"

#include <gtest/gtest.h>

#include "e2e.h"
#include "pair_list.h"

namespace {

// What one read left behind. The status starts at -1, which read_matrix never returns, so 0 or 1
// here comes from the call. The matrix and names may be half filled when the status is 1.
struct read_result {
  int32_t status = -1;
  std::string out;
  distance_matrix matrix;
  element_names names;
};

// Reads `text` through a real file, with the default name limit of 10. The reader prints with
// printf, so its messages are caught by capturing standard output around the call.
read_result read_text(const std::string& text) {
  temp_dir dir;
  dir.write("m.txt", text);
  read_result result;
  testing::internal::CaptureStdout();
  result.status = read_matrix(result.matrix, dir.file("m.txt"), result.names);
  // Text from printf may still sit in the C library's buffer; flushing moves it into the capture
  // before that is read.
  std::fflush(stdout);
  result.out = testing::internal::GetCapturedStdout();
  return result;
}

// A file that must be refused. `message` is the entire expected output, so a second message after
// the first would fail the case too.
struct bad_file {
  const char* what;
  const char* text;
  const char* message;
};

TEST(read_matrix, reports_the_first_defect) {
  // Dimensions must be judged by their true value: 4294967298 is 2^32 + 2 and would pass as 2 if
  // cut to 32 bits. 2000000000 is refused because its square exceeds what the vector can hold,
  // while 100000000 gets past that check and fails only when the distances run out. For the sums,
  // the test is 2 * (n - 1) * largest: 1e308 with n = 2 gives 2e308, above the largest double of
  // about 1.8e308.
  const bad_file cases[] = {
      {"empty file", "", "Error: the matrix dimension is not correct!\n"},
      {"a word first", "three\nA 0\n", "Error: the matrix dimension is not correct!\n"},
      {"dimension 1", "1\nA 0\n", "Error: the matrix dimension is less then 2\n"},
      {"dimension 0", "0\n", "Error: the matrix dimension is less then 2\n"},
      {"dimension -3", "-3\n", "Error: the matrix dimension is less then 2\n"},
      {"only the dimension", "3\n", "Problems by reading the matrix: line 1 column 1!\n"},
      {"ends after a name", "2\nA 0 1\nB", "Problems by reading the matrix: line 2 column 1!\n"},
      {"ends inside row 3", "3\nA 0 1 2\nB 1 0 3\nC 2 3",
       "Problems by reading the matrix: line 3 column 3!\n"},
      {"a surplus distance", "3\nA 0 1 2 9\nB 1 0 3\nC 2 3 0\n",
       "Problems by reading the matrix: line 2 column 1!\n"},
      {"a missing distance", "3\nA 0 1\nB 1 0 3\nC 2 3 0\n",
       "Problems by reading the matrix: line 1 column 3!\n"},
      {"decimal commas", "3\nA 0 1,5 2\nB 1,5 0 3\nC 2 3 0\n",
       "Problems by reading the matrix: line 1 column 3!\n"},
      {"a name too long", "2\nA 0 1\nElevenChars 1 0\n",
       "Error: the name in line 2 is longer than 10 characters!\n"},
      {"nan above the diagonal", "2\nA 0 nan\nB 1 0\n",
       "Error: the distance in line 1 column 2 is not a finite number!\n"},
      {"inf above the diagonal", "3\nA 0 1 2\nB 1 0 -inf\nC 2 3 0\n",
       "Error: the distance in line 2 column 3 is not a finite number!\n"},
      {"huge dimension", "2000000000\nA 0 1\n",
       "Error: not enough memory for a matrix of dimension 2000000000!\n"},
      {"a dimension beyond int", "4294967298\nA 0 1\nB 1 0\n",
       "Error: not enough memory for a matrix of dimension 4294967298!\n"},
      {"a dimension far below int", "-4294967298\n",
       "Error: the matrix dimension is less then 2\n"},
      {"a dimension of 2^31 - 1", "2147483647\nA 0 1\n",
       "Error: not enough memory for a matrix of dimension 2147483647!\n"},
      {"a dimension of 2^31", "2147483648\nA 0 1\n",
       "Error: not enough memory for a matrix of dimension 2147483648!\n"},
      {"a dimension of 2^32 + 1", "4294967297\nA 0 1\n",
       "Error: not enough memory for a matrix of dimension 4294967297!\n"},
      {"a dimension of -2^31 - 1", "-2147483649\n", "Error: the matrix dimension is less then 2\n"},
      {"the largest 64-bit dimension", "9223372036854775807\n",
       "Error: not enough memory for a matrix of dimension 9223372036854775807!\n"},
      {"a dimension of 2^63 is quoted, not capped", "9223372036854775808\n",
       "Error: not enough memory for a matrix of dimension 9223372036854775808!\n"},
      {"a 20-digit dimension", "12345678901234567890\nA 0 1\n",
       "Error: not enough memory for a matrix of dimension 12345678901234567890!\n"},
      {"a signed, zero-led dimension beyond 64 bits", " +00018446744073709551617\n",
       "Error: not enough memory for a matrix of dimension 00018446744073709551617!\n"},
      {"a 20-digit dimension below 0", "-12345678901234567890\n",
       "Error: the matrix dimension is less then 2\n"},
      {"a sign alone", "+\n", "Error: the matrix dimension is not correct!\n"},
      {"a dimension the file cannot hold", "100000000\nA 0 1\n",
       "Problems by reading the matrix: line 1 column 3!\n"},
      {"a form feed inside a name ends it", "2\nA\fB 0 1\nC 1 0\n",
       "Problems by reading the matrix: line 1 column 1!\n"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", "Error: the matrix dimension is not correct!\n"},
      {"a byte-order mark cut short",
       "\xEF\xBB"
       "3\nA 0 1 2\nB 1 0 3\nC 2 3 0\n",
       "Error: the matrix dimension is not correct!\n"},
      {"two byte-order marks",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "2\nA 0 1\nB 1 0\n",
       "Error: the matrix dimension is not correct!\n"},
      {"a sum of distances beyond the largest double", "3\nA 0 1e308 1\nB 1 0 1\nC 1 1 0\n",
       "Error: the distances are too large to be added up: the largest is 1e+308!\n"},
      {"the largest distance is named with its sign", "3\nA 0 5 -9e307\nB 1 0 7\nC 1 1 0\n",
       "Error: the distances are too large to be added up: the largest is -9e+307!\n"},
      {"a difference of two sums beyond the largest double", "2\nA 0 1e308\nB 1 0\n",
       "Error: the distances are too large to be added up: the largest is 1e+308!\n"},
  };
  for (const bad_file& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_text(c.text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.message);
  }
}

// A file that cannot be opened is reported by perror, so the name and the system's reason go to
// standard error and standard output stays empty. Both streams are captured to check that split.
TEST(read_matrix, a_missing_file_goes_to_the_error_stream) {
  distance_matrix matrix;
  element_names names;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_matrix(matrix, "no-such-file.txt", names), 1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "no-such-file.txt: No such file or directory\n");
}

struct good_file {
  const char* what;
  const char* text;
};

// Layouts that must all read as the same 3 x 3 matrix of A, B, C.
TEST(read_matrix, layouts_read_alike) {
  // Line ends count only as white space, so a row may span lines or share one with the next name.
  // In the surplus case the reader stops after the ninth distance and leaves "99 junk" unread;
  // read_matrices would take such a rest as the start of another matrix.
  const good_file cases[] = {
      {"one row per line", "3\nA\t0\t1\t2\nB\t1\t0\t3\nC\t2\t3\t0\n"},
      {"rows over several lines", "3\nA\n0 1\n2\nB 1\n\n0 3 C\n2 3\n0"},
      {"CRLF line ends", "3\r\nA\r\n0 1 2\r\nB 1 0 3\r\nC 2 3 0\r\n\r\n"},
      {"blank lines and mixed blanks", "  3  \n\n\nA \t 0  1\t\t2\n\n\nB 1 0 3\n\nC 2 3 0\n\n\n"},
      {"no final line end", "3\nA 0 1 2\nB 1 0 3\nC 2 3 0"},
      {"surplus after the last row", "3\nA 0 1 2\nB 1 0 3\nC 2 3 0 99 junk\n"},
      {"exponents and signs", "3\nA 0 1e0 +2.0\nB 1 0 0.3E1\nC 2 3 0\n"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "3\nA\t0\t1\t2\nB\t1\t0\t3\nC\t2\t3\t0\n"},
      {"a byte-order mark, CRLF line ends",
       "\xEF\xBB\xBF"
       "3\r\nA 0 1 2\r\nB 1 0 3\r\nC 2 3 0\r\n"},
  };
  for (const good_file& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_text(c.text);
    // An assertion, not an expectation: name(r) indexes its slots without a bounds check, so the
    // lines below must not run after a failed read.
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.matrix.dimension, 3);
    ASSERT_EQ(r.names.size(), 3);
    EXPECT_STREQ(r.names.name(0), "A");
    EXPECT_STREQ(r.names.name(1), "B");
    EXPECT_STREQ(r.names.name(2), "C");
    // Indices count from 0, so at(0, 1) is the distance from A to B. Only values above the
    // diagonal are compared, the ones the diversity uses.
    EXPECT_EQ(r.matrix.at(0, 1), 1.0);
    EXPECT_EQ(r.matrix.at(0, 2), 2.0);
    EXPECT_EQ(r.matrix.at(1, 2), 3.0);
  }
}

TEST(read_matrix, names_are_taken_byte_for_byte) {
  // The names probe the edges of a token: one exactly at the limit of 10, one ending in byte 255,
  // which equals EOF if it passes through a signed char, and two ended by a carriage return.
  const read_result r =
      read_text("4\n0123456789 0 1 1 1\nx\xff 1 0 1 1\n;-(\r 1 1 0 1\nlast\r\n1 1 1 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_STREQ(r.names.name(0), "0123456789");  // ten characters fit whole
  EXPECT_STREQ(r.names.name(1), "x\xff");       // byte 255 belongs to it
  EXPECT_STREQ(r.names.name(2), ";-(");         // a lone carriage return ends it
  EXPECT_STREQ(r.names.name(3), "last");        // and so does a CRLF line end
}

// White space ends a name; every other byte belongs to it. The second row's
// name stands before " 1 0".
TEST(read_matrix, white_space_alone_ends_a_name) {
  // The literal "a\xff" "b" is split because a hex escape takes all the hex digits after it, and b
  // is one; joined, it would no longer mean byte 255 and a b.
  struct name_case {
    const char* what;
    std::string name;  // as it stands in the file, with what ends it
    std::string read;
  };
  // clang-format off
  const std::vector<name_case> cases = {
      {"byte 255 alone", "\xff", "\xff"},
      {"byte 255 inside", "a\xff" "b", "a\xff" "b"},
      {"control bytes", "\x01\x1b\x7f", "\x01\x1b\x7f"},
      {"bytes above 127", "\xa0x\x85", "\xa0x\x85"},
      {"a vertical tab ends it", "ab\v", "ab"},
      {"a form feed ends it", "ab\f", "ab"},
      {"a tab ends it", "ab\t", "ab"},
      {"a line end ends it", "ab\n", "ab"},
  };
  // clang-format on
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_text("2\nA 0 1\n" + c.name + " 1 0\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The slot itself is compared, not name(1), which would stop at a zero byte and hide anything
    // after it.
    EXPECT_EQ(r.names.slots[1], c.read);
  }
}

// Just under the bound: n = 3 with 4e307 gives 2 * 2 * 4e307 = 1.6e308, and n = 2 with 8e307 gives
// 2 * 1 * 8e307 = 1.6e308. The 1e308 below the diagonal would give 2e308, so the second text also
// shows that the lower half is left out of the search for the largest.
TEST(read_matrix, the_largest_sums_that_fit_are_read) {
  for (const char* text :
       {"3\nA 0 4e307 -4e307\nB 1 0 4e307\nC 1 1 0\n", "2\nA 0 -8e307\nB 1e308 0\n"}) {
    SCOPED_TRACE(text);
    const read_result r = read_text(text);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
  }
}

// Unjudged values must still parse as numbers, since fscanf reads them like the rest; it accepts
// nan and inf.
TEST(read_matrix, values_off_the_upper_triangle_are_unjudged) {
  const read_result r = read_text("3\nA nan 1 2\nB inf 0 3\nC -5 1e300 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.matrix.at(1, 2), 3.0);
}

// The limit is inclusive: 255 bytes pass and 256 do not. The wording depends on it too: with the
// default limit of 10 a plain matrix file keeps the "characters" message, with another limit the
// length is given in bytes.
TEST(read_matrix, a_name_limit_of_255_takes_long_names) {
  temp_dir dir;
  const std::string long_name(255, 'x');
  struct limit_case {
    std::string name;
    int32_t limit;
    const char* message;
  };
  const limit_case cases[] = {
      {"ElevenChars", max_long_name_length, ""},
      {long_name, max_long_name_length, ""},
      {long_name + "y", max_long_name_length,
       "Error: the name in line 2 is 256 bytes long, more than 255 bytes!\n"},
      {"ElevenChars", max_name_length, "Error: the name in line 2 is longer than 10 characters!\n"},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name.size());
    dir.write("m.txt", "2\nA 0 1\n" + c.name + " 1 0\n");
    distance_matrix matrix;
    element_names names;
    testing::internal::CaptureStdout();
    const int32_t status = read_matrix(matrix, dir.file("m.txt"), names, c.limit);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    // An empty message marks a case that must succeed, so the expected status follows from it.
    EXPECT_EQ(status, *c.message == '\0' ? 0 : 1);
    if (status == 0) {
      EXPECT_EQ(names.slots[1], c.name);
    }
  }
}

// The counterpart of read_result for a file of several matrices. After a failure `matrices` is
// still meaningful: it holds those read whole before the defect.
struct several_result {
  int32_t status = -1;
  std::string out;
  std::vector<named_matrix> matrices;
};

// Leaves the name limit at 10 and passes no dimension, so matrices of different sizes may follow
// one another in `text`.
several_result read_several(const std::string& text) {
  temp_dir dir;
  dir.write("r.txt", text);
  several_result result;
  testing::internal::CaptureStdout();
  result.status = read_matrices(dir.file("r.txt"), result.matrices);
  std::fflush(stdout);
  result.out = testing::internal::GetCapturedStdout();
  return result;
}

// Unlike read_matrix, which reports an empty file, read_matrices takes the end of the file where a
// matrix could begin as a normal end, so empty and blank files give status 0 and no matrices.
TEST(read_matrices, reads_each_matrix_after_the_other) {
  struct count_case {
    const char* what;
    std::string text;
    size_t count;
  };
  const std::string ab = "2\nA 0 1\nB 1 0\n";
  const count_case cases[] = {
      {"an empty file", "", 0},
      {"white space alone", " \n\n\t\n", 0},
      {"one matrix", ab, 1},
      {"two, back to back", ab + "2 B 0 2 A 2 0", 2},
      {"three, blank lines between", ab + "\n\n" + ab + "\r\n\r\n" + ab + "\n\n", 3},
      {"a byte-order mark first", "\xEF\xBB\xBF" + ab + ab, 2},
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.what);
    const several_result r = read_several(c.text);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.matrices.size(), c.count);
  }
  // Two sizes in one file, with no line ends inside the second matrix: after the 3 come C 0 1 2, A
  // 1 0 3 and B 2 3 0, so at(1, 2) is the 3 between A and B.
  const several_result r = read_several(ab + "3 C 0 1 2 A 1 0 3 B 2 3 0");
  ASSERT_EQ(r.matrices.size(), 2u);
  EXPECT_EQ(r.matrices[1].matrix.dimension, 3);
  EXPECT_STREQ(r.matrices[1].names.name(0), "C");
  EXPECT_EQ(r.matrices[1].matrix.at(1, 2), 3.0);
}

// Messages carry the matrix's number, counted from 1, and rows are counted anew within each
// matrix. Names are measured in bytes here even at the limit of 10, because the prefix alone rules
// out the plain wording. In the last case the rest "1 x" is read as a new matrix, whose dimension
// 1 is too small.
TEST(read_matrices, a_defect_names_its_matrix) {
  struct bad_files {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string ab = "2\nA 0 1\nB 1 0\n";
  const bad_files cases[] = {
      {"a word where the first begins", "x\n",
       "replicate 1: Error: the matrix dimension is not correct!\n"},
      {"the second cut short", ab + "2\nA 0 1\nB 1",
       "replicate 2: Problems by reading the matrix: line 2 column 2!\n"},
      {"a long name in the third", ab + ab + "2\nA 0 1\nElevenChars 1 0\n",
       "replicate 3: Error: the name in line 2 is 11 bytes long, more than 10 bytes!\n"},
      {"a name of ten characters but eleven bytes", ab + "2\nA 0 1\nMontb\xC3\xA9liar 1 0\n",
       "replicate 2: Error: the name in line 2 is 11 bytes long, more than 10 bytes!\n"},
      {"a dimension below 2", ab + "1\nA 0\n",
       "replicate 2: Error: the matrix dimension is less then 2\n"},
      {"a distance that is no number", ab + "2\nA 0 nan\nB 1 0\n",
       "replicate 2: Error: the distance in line 1 column 2 is not a finite number!\n"},
      {"distances too large", ab + "2\nA 0 1e308\nB 1 0\n",
       "replicate 2: Error: the distances are too large to be added up: the largest is 1e+308!\n"},
      {"surplus after the last row starts another", ab + "1 x",
       "replicate 2: Error: the matrix dimension is less then 2\n"},
  };
  for (const bad_files& c : cases) {
    SCOPED_TRACE(c.what);
    const several_result r = read_several(c.text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.message);
    // What is left holds only the matrices read whole, never the one cut.
    const size_t whole = static_cast<size_t>(c.message[10] - '1');
    // "replicate " is ten characters long, so message[10] is the matrix's digit: '3' - '1' gives 2
    // matrices read before the third failed. This holds for a single digit, so a case must fail
    // within the first nine matrices.
    EXPECT_EQ(r.matrices.size(), whole);
    for (const named_matrix& m : r.matrices) {
      EXPECT_EQ(m.names.size(), m.matrix.dimension);
      // The matrices before the defect are copies of `ab`, 2 x 2, hence four values; a case with
      // another size in front would need a different check.
      EXPECT_EQ(m.matrix.values.size(), 4u);
    }
  }
}

// The names live in a record of their own, so freeing the matrix resets its dimension and values
// while the names can still be printed.
TEST(free_matrix, keeps_the_names) {
  read_result r = read_text("2\nA 0 1\nB 1 0\n");
  ASSERT_EQ(r.status, 0);
  free_matrix(r.matrix);
  EXPECT_EQ(r.matrix.dimension, 0);
  EXPECT_TRUE(r.matrix.values.empty());
  EXPECT_STREQ(r.names.name(1), "B");
}

}  // namespace
