/*
 * Checks that phylip, relaxed, csv and mega texts are read into the same names and distances as
 * the square file, that a text's format can be detected, and that a defect is reported with its
 * line, field and message. The main tests walk tables of small texts: read_distance_text gets each
 * text with its format named, and the good texts then go through detect_format, which has to find
 * the format by itself. The four-breed results are measured against square_matrix, which reads the
 * square text through read_matrix, so two separate ways into the program have to agree. The last
 * tests cover the wording of messages and the words that name the formats.
 */
#include "distance_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "matrix_file.h"

namespace {

// Four breeds as the square file holds them; every other format below
// writes the same distances.
const std::string square_text =
    "4\n"
    "Angus\t0\t1.5\t2\t3\n"
    "Jersey\t1.5\t0\t4\t5.25\n"
    "Holstein\t2\t4\t0\t6\n"
    "Dexter\t3\t5.25\t6\t0\n";

// read_matrix takes a file name, so the text first goes into a temporary directory, which lives no
// longer than this call. EXPECT_EQ does not leave the function: after a failed read the caller
// still gets a matrix, and the cause stands in the first failure reported.
named_matrix square_matrix() {
  temp_dir dir;
  dir.write("m.txt", square_text);
  named_matrix m;
  EXPECT_EQ(read_matrix(m.matrix, dir.file("m.txt"), m.names), 0);
  return m;
}

// `format` is what the reader is told, `detected` what the text looks like without being told. The
// two differ where a phylip square has short names without blanks: "Angus 0 1.5 2 3" is just as
// good a row of a square file, and detection then settles on square.
struct written_case {
  const char* what;
  matrix_format format;
  std::string text;
  matrix_format detected;  // what auto takes it for
  const char* shape;
};

// Aliases of the scoped enumerators, so that a row of the tables below names its format in one
// word.
const matrix_format phylip = matrix_format::phylip;
const matrix_format relaxed = matrix_format::relaxed;
const matrix_format csv = matrix_format::csv;
const matrix_format mega = matrix_format::mega;
const matrix_format square = matrix_format::square;

// Each text gives the six distances 1.5, 2, 3, 4, 5.25 and 6, whatever part of the matrix it
// writes out. In a lower triangle Holstein has the row "2 4", its distances to Angus and Jersey.
// The reader has to put 0 on the diagonal and mirror 2 and 4 into the rows of Angus and Jersey
// before the values can equal those of the full square.
TEST(read_distance_text, reads_every_format_as_the_square_file) {
  const named_matrix expected = square_matrix();
  // With ';' between the cells a comma is free to be the decimal sign, so 1,5 is 1.5 there. The
  // tab-separated header leaves out its first cell: 4 cells stand above rows of 5 and still name
  // the 4 columns. The csv upper triangle is called "upper triangle" although it writes its
  // diagonal, while phylip tells the two kinds of triangle apart. Mega reports the shape in one
  // spelling, so "upperright" in the text comes back as UpperRight.
  const written_case cases[] = {
      {"phylip, names padded to 10 bytes", phylip,
       "    4\n"
       "Angus     0 1.5 2 3\n"
       "Jersey    1.5 0 4 5.25\n"
       "Holstein  2 4 0 6\n"
       "Dexter    3 5.25 6 0\n",
       square, "square"},
      {"phylip, a tab after a short name, a header with trailing blanks", phylip,
       "4 \t \n"
       "Angus\t0 1.5 2 3\n"
       "Jersey\t1.5 0 4 5.25\n"
       "Holstein\t2 4 0 6\n"
       "Dexter\t3 5.25 6 0\n",
       square, "square"},
      {"phylip, lower triangle", phylip,
       "4\nAngus\nJersey    1.5\nHolstein  2 4\nDexter    3 5.25 6\n", phylip, "lower triangle"},
      {"phylip, lower triangle with its diagonal, Windows line ends, byte-order mark", phylip,
       "\xEF\xBB\xBF"
       "4\r\nAngus     0\r\nJersey    1.5 0\r\nHolstein  2 4 0\r\nDexter    3 5.25 6 0\r\n",
       phylip, "lower triangle with its diagonal"},
      {"phylip, rows over several lines", phylip,
       "4\n"
       "Angus     0 1.5\n  2 3\n"
       "Jersey    1.5 0\n  4 5.25\n"
       "Holstein  2 4\n  0 6\n"
       "Dexter    3 5.25\n  6 0\n\n",
       square, "square"},
      {"relaxed, a name to its first blank", relaxed,
       "4\nAngus 0 1.5 2 3\nJersey 1.5 0 4 5.25\nHolstein 2 4 0 6\nDexter 3 5.25 6 0\n", square,
       "square"},
      {"csv as R writes it: an empty first cell, quoted names", csv,
       "\"\",\"Angus\",\"Jersey\",\"Holstein\",\"Dexter\"\n"
       "\"Angus\",0,1.5,2,3\n\"Jersey\",1.5,0,4,5.25\n\"Holstein\",2,4,0,6\n"
       "\"Dexter\",3,5.25,6,0\n",
       csv, "square"},
      {"csv with ';' and decimal commas, a labelled first cell", csv,
       "breed;Angus;Jersey;Holstein;Dexter\n"
       "Angus;0;1,5;2;3\nJersey;1,5;0;4;5,25\nHolstein;2;4;0;6\nDexter;3;5,25;6;0\n",
       csv, "square"},
      {"tab-separated, a header without its first cell", csv,
       "Angus\tJersey\tHolstein\tDexter\n"
       "Angus\t0\t1.5\t2\t3\nJersey\t1.5\t0\t4\t5.25\nHolstein\t2\t4\t0\t6\nDexter\t3\t5."
       "25\t6\t0\n",
       csv, "square"},
      {"csv, lower triangle with empty cells", csv,
       ",Angus,Jersey,Holstein,Dexter\n"
       "Angus,,,,\nJersey,1.5,,,\nHolstein,2,4,,\nDexter,3,5.25,6,\n",
       csv, "lower triangle"},
      {"csv, upper triangle with its diagonal, Windows line ends", csv,
       ",Angus,Jersey,Holstein,Dexter\r\n"
       "Angus,0,1.5,2,3\r\nJersey,,0,4,5.25\r\nHolstein,,,0,6\r\nDexter,,,,0\r\n",
       csv, "upper triangle"},
      {"mega, lower left, nested comments", mega,
       "#mega\n!Title Four breeds [of [several] herds];\n"
       "!Format DataType=Distance DataFormat=LowerLeft NTaxa=4;\n"
       "[ a comment [ nested ] ]\n#Angus\n#Jersey\n#Holstein [milk]\n#Dexter\n\n"
       "[     1    2    3 ]\n\n1.5\n2 4\n3 5.25 6\n",
       mega, "LowerLeft"},
      {"mega, upper right, keywords in any case", mega,
       "#MEGA\n!TITLE x;\n!format datatype=distance dataformat=upperright ntaxa=4;\n"
       "#Angus #Jersey #Holstein #Dexter\n1.5 2 3\n4 5.25\n6\n",
       mega, "UpperRight"},
  };
  for (const written_case& c : cases) {
    SCOPED_TRACE(c.what);
    const distance_text_result read = read_distance_text(c.text, c.format);
    // ASSERT_FALSE leaves the test when it fails, and the text after << is evaluated just in that
    // case, so the defect is dereferenced only when there is one. The next check guards
    // matrices[0] in the same way.
    ASSERT_FALSE(read.defect) << read.defect->line << ": " << read.defect->message;
    ASSERT_EQ(read.matrices.size(), 1u);
    const named_matrix& m = read.matrices[0].matrix;
    EXPECT_EQ(m.names.slots, expected.names.slots);
    EXPECT_EQ(m.matrix.dimension, expected.matrix.dimension);
    // Comparing doubles for equality is sound here: 1.5, 5.25 and the whole numbers have exact
    // binary forms, so no rounding can creep in between one notation and another.
    EXPECT_EQ(m.matrix.values, expected.matrix.values);
    EXPECT_EQ(read.matrices[0].shape, c.shape);
    // Detection sees the bare text and the longest name allowed, not the format the row was read
    // with.
    const detected_format detected = detect_format(c.text, max_name_length, false);
    EXPECT_FALSE(detected.defect);
    // Comparing the words instead of the enumerators makes a failure readable. One side has to be
    // a std::string, since two char pointers would be compared by address.
    EXPECT_EQ(matrix_format_name(detected.format), std::string(matrix_format_name(c.detected)));
  }
  // No row of the table is in the square format, so the detection of the square text is checked
  // apart.
  EXPECT_EQ(detect_format(square_text, max_name_length, false).format, square);
}

// The opposite of the cases above: these names do not fit a square file, through a blank, a quote
// or their length, so detection has to settle on the format the text was written in.
TEST(read_distance_text, keeps_names_that_the_square_file_cannot_hold) {
  struct names_case {
    const char* what;
    matrix_format format;
    std::string text;
    std::vector<std::string> names;
    matrix_format detected;
  };
  // 255 bytes is the longest name accepted; the table of defects below refuses one of 256.
  const std::string long_name(255, 'x');
  // A phylip name is the first 10 bytes of its row: "Holstein F0 1" splits into "Holstein F" and
  // the values 0 and 1 though no blank stands between them, and "Angus x   " loses its three
  // trailing blanks. In the csv text the outer quotes hold the comma inside the name, and each
  // doubled quote stands for one, which leaves Holstein, "Friesian".
  const names_case cases[] = {
      {"phylip: blanks inside a name, trailing ones dropped",
       phylip,
       "2\nHolstein F0 1\nAngus x   1 0\n",
       {"Holstein F", "Angus x"},
       phylip},
      {"relaxed: names cut at 11 characters",
       relaxed,
       "2\nHolstein_Fr 0 1\nAberdeen_An 1 0\n",
       {"Holstein_Fr", "Aberdeen_An"},
       relaxed},
      {"relaxed: a name of 255 bytes",
       relaxed,
       "2\n" + long_name + " 0 1\nB 1 0\n",
       {long_name, "B"},
       relaxed},
      {"csv: quoted names with blanks, separators and quotes",
       csv,
       ",\"Holstein, \"\"Friesian\"\"\",Angus x\n\"Holstein, \"\"Friesian\"\"\",0,1\nAngus x,1,0\n",
       {"Holstein, \"Friesian\"", "Angus x"},
       csv},
  };
  for (const names_case& c : cases) {
    SCOPED_TRACE(c.what);
    const distance_text_result read = read_distance_text(c.text, c.format);
    ASSERT_FALSE(read.defect) << read.defect->message;
    EXPECT_EQ(read.matrices[0].matrix.names.slots, c.names);
    // Row by row: 0 on the diagonal and the one distance, 1, on both sides of it.
    EXPECT_EQ(read.matrices[0].matrix.matrix.values, (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(detect_format(c.text, max_name_length, false).format, c.detected);
  }
}

// With the third argument true a text may hold a series of matrices, each with its own names,
// order and shape.
TEST(read_distance_text, reads_several_matrices_one_after_another) {
  struct several_case {
    const char* what;
    matrix_format format;
    std::string text;
  };
  // What parts two matrices depends on the format: a new count in phylip and relaxed, a blank line
  // or a row of bare separators in csv, a new #mega in mega. Where the second matrix is a
  // triangle, it follows a square, so its shape has to be worked out afresh.
  const several_case cases[] = {
      {"phylip, two shapes", phylip, "2\nA         0 1\nB         1 0\n\n  2\nB\nA         2\n"},
      {"relaxed", relaxed, "2\nA 0 1\nB 1 0\n2\nB\nA 2\n"},
      {"csv, a blank line between", csv, ",A,B\nA,0,1\nB,1,0\n\n,B,A\nB,,\nA,2,\n"},
      {"csv, a row of separators between", csv, ",A,B\nA,0,1\nB,1,0\n,,\n,B,A\nB,,\nA,2,\n"},
      {"mega, files joined", mega,
       "#mega\n!Format DataType=Distance NTaxa=2;\n#A\n#B\n1\n"
       "#mega\n!Format DataType=Distance NTaxa=2;\n#B\n#A\n2\n"},
  };
  for (const several_case& c : cases) {
    SCOPED_TRACE(c.what);
    const distance_text_result read = read_distance_text(c.text, c.format, true);
    ASSERT_FALSE(read.defect) << read.defect->line << ": " << read.defect->message;
    ASSERT_EQ(read.matrices.size(), 2u);
    EXPECT_EQ(read.matrices[0].matrix.names.slots, (std::vector<std::string>{"A", "B"}));
    // The second matrix turns the names round and has the distance 2 instead of 1, so names or
    // values carried over from the first would show up here.
    EXPECT_EQ(read.matrices[1].matrix.names.slots, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(read.matrices[1].matrix.matrix.values, (std::vector<double>{0, 2, 2, 0}));
    // The third argument tells detection too that more may follow the first matrix.
    EXPECT_EQ(detect_format(c.text, max_name_length, true).format, c.format);
    // Read as one matrix, what follows the first is a defect.
    EXPECT_TRUE(read_distance_text(c.text, c.format).defect);
  }
}

// Messages are compared whole, because a user sees them as they stand. A change of wording in the
// reader therefore needs the same change in this table.
TEST(read_distance_text, names_the_line_and_field_of_each_defect) {
  struct defect_case {
    const char* what;
    matrix_format format;
    std::string text;
    long line;
    // Counts the values of a row from 1 and leaves out the name: in "C 2 3.5 0" the 3.5 is field
    // 2. A 0 means that the defect belongs to the line or the file as a whole.
    long field;
    std::string message;
  };
  // The common start of the messages for rows that fit no shape; each case adds in parentheses
  // where one of the shapes breaks down.
  const std::string no_shape =
      "the rows fit none of the shapes square, lower triangle and lower triangle with its "
      "diagonal ";
  // The common end of the messages for a word that is no number. It covers forms that C's strtod
  // would take, such as 0x10 and inf.
  const std::string not_written =
      " is not a number written as digits with an optional point and "
      "exponent";
  // The text that fits two shapes can be followed by hand. As a square, A has 0 and, from the next
  // line, 1, and Simmentals fills its 10 bytes and has 1 and 0. As a lower triangle with its
  // diagonal, A has just 0, the next row is named 1, and its two words are Simmentals1 and 0. Both
  // counts come out even, so the reader refuses to choose. Texts with zero bytes are built with an
  // explicit length, since a plain char pointer would end at the first of them.
  const defect_case cases[] = {
      {"phylip: no shape fits", phylip, "3\nA\t0 1 2\nB\t1 0\nC\t2 3 0\n", 4, 4,
       no_shape + "(as square, row 2 holds more than its 3 values)"},
      {"phylip: a row too long for every shape", phylip, "2\nA\t0 1\nB\t1 0 7\n", 3, 3,
       no_shape + "(as square, row 2 holds more than its 2 values)"},
      {"phylip: the file ends early", phylip, "3\nA\nB\t1\n", 3, 0,
       no_shape + "(as lower triangle, the file ends before row 3 of 3)"},
      {"phylip: two shapes fit, a name of 10 bytes before a value", phylip,
       "2\nA\t0\n1\nSimmentals1 0\n", 1, 0,
       "the rows fit several shapes: square and lower triangle with its diagonal"},
      {"phylip: no count", phylip, "A 0 1\nB 1 0\n", 1, 0,
       "the count of the matrix's rows was expected"},
      {"phylip: a count of 1", phylip, "1\nA 0\n", 1, 0, "the matrix has 1 rows, less than 2"},
      {"phylip: a count beyond the lines", phylip, "900000000\nA\n", 1, 0,
       "the count 900000000 promises more rows than the file has lines"},
      {"phylip: a name twice", phylip, "3\nAberdeen A\nAberdeen A1\nBorder\t2 3\n", 3, 0,
       "the name Aberdeen A stands twice, in rows 1 and 2 (names cut short by another program "
       "may read so)"},
      {"phylip: no name", phylip, "2\n          0 1\nB\t1 0\n", 2, 0, "row 1 has no name"},
      {"relaxed: a name of 256 bytes", relaxed, "2\n" + std::string(256, 'x') + " 0 1\nB 1 0\n", 2,
       0, "the name of row 1 is 256 bytes long, more than 255 bytes"},
      {"phylip: NA", phylip, "3\nA\nB\tNA\nC\t2 3\n", 3, 1,
       "the distance NA is a missing value: every distance is needed"},
      {"relaxed: ?", relaxed, "3\nA\nB 1\nC 2 ?\n", 4, 2,
       "the distance ? is a missing value: every distance is needed"},
      {"phylip: a bad number", phylip, "2\nA\nB\t1x\n", 3, 1, "the distance 1x" + not_written},
      {"phylip: hexadecimal", phylip, "2\nA\nB\t0x10\n", 3, 1, "the distance 0x10" + not_written},
      {"phylip: inf", phylip, "2\nA\nB\tinf\n", 3, 1, "the distance inf" + not_written},
      {"phylip: beyond a double", phylip, "2\nA\nB\t1e999\n", 3, 1,
       "the distance 1e999 is too large to be held as a number, beyond 1.7e308"},
      {"phylip: asymmetric", phylip, "3\nA\t0 1 2\nB\t1 0 3\nC\t2 3.5 0\n", 4, 2,
       "the distance of B and C is given twice, as 3 and 3.5: the matrix is not symmetric"},
      {"csv: asymmetric", csv, ",A,B\nA,0,1\nB,1.000001,0\n", 3, 1,
       "the distance of A and B is given twice, as 1 and 1.000001: the matrix is not symmetric"},
      {"csv: an empty cell of a square", csv, ",A,B,C\nA,0,1,2\nB,1,,3\nC,2,3,0\n", 3, 2,
       "the cell is empty: a missing value, where every distance is needed"},
      {"csv: an empty cell of a lower triangle", csv, ",A,B,C\nA,,,\nB,1,,\nC,,3,\n", 4, 1,
       "the cell is empty: a missing value, where every distance is needed"},
      {"csv: NA", csv, ",A,B\nA,0,NA\nB,NA,0\n", 2, 2,
       "the distance NA is a missing value: every distance is needed"},
      {"csv: a decimal comma without ';'", csv, "\tA\tB\nA\t0\t1,5\nB\t1,5\t0\n", 2, 2,
       "the distance 1,5" + not_written},
      {"csv: the header and the rows disagree", csv, ",A,B,C\nA,0,1\nB,1,0\n", 1, 0,
       "the header holds 4 cells, but 2 rows follow it"},
      {"csv: a row's name not the header's", csv, ",A,B\nA,0,1\nC,1,0\n", 3, 0,
       "the name C of row 2 is not the header's B"},
      {"csv: a name twice", csv, ",A,A\nA,0,1\nA,1,0\n", 3, 0,
       "the name A stands twice, in rows 1 and 2 (names cut short by another program may read "
       "so)"},
      {"csv: a row too long", csv, ",A,B\nA,0,1,9\nB,1,0\n", 2, 3,
       "row 1 holds more than 2 values"},
      {"csv: a quote not closed", csv, ",A,B\n\"A,0,1\nB,1,0\n", 2, 0,
       "a quoted field is not closed before the end of the file"},
      {"mega: no #mega", mega, "!Format DataType=Distance;\n", 1, 0, "#mega was expected"},
      {"mega: not distances", mega, "#mega\n!Format DataType=DNA NTaxa=2;\n#A\n#B\n", 1, 0,
       "!Format DataType=Distance was expected: this is no distance matrix"},
      {"mega: no NTaxa", mega, "#mega\n!Format DataType=Distance;\n#A\n#B\n1\n", 1, 0,
       "NTaxa=n was expected in the !Format command"},
      {"mega: a command without ;", mega, "#mega\n!Format DataType=Distance NTaxa=2\n#A\n#B\n1\n",
       2, 0, "the command !format ends with no ;"},
      {"mega: a comment not closed", mega, "#mega\n[ a [ b ]\n", 2, 0,
       "a comment in [ ] is not closed before the end of the file"},
      {"mega: a taxon missing", mega,
       "#mega\n!Format DataType=Distance NTaxa=3;\n#A\n#B\n1 2 3 4\n", 5, 0,
       "the name of taxon 3 of 3 was expected, as #name"},
      {"mega: a value missing", mega,
       "#mega\n!Format DataType=Distance NTaxa=3;\n#A\n#B\n#C\n1\n2\n", 7, 0,
       "the file ends before the 3 names and 3 distances of NTaxa=3"},
      {"mega: a taxon where a value belongs", mega,
       "#mega\n!Format DataType=Distance NTaxa=2;\n#A\n#B\n#C\n", 5, 1,
       "the matrix ends early: a value of row 2 was expected"},
      {"mega: a value too many", mega, "#mega\n!Format DataType=Distance NTaxa=2;\n#A\n#B\n1 2\n",
       5, 0, "more values follow the matrix's 1 distances"},
      {"mega: ?", mega, "#mega\n!Format DataType=Distance NTaxa=2;\n#A\n#B\n?\n", 5, 1,
       "the distance ? is a missing value: every distance is needed"},
      {"UTF-16 with its byte-order mark", csv, std::string("\xFF\xFE,\0A\0", 6), 1, 0,
       "the file is UTF-16 text (Excel's \"Unicode text\"): save it as UTF-8 text"},
      {"UTF-16 without a mark", phylip, std::string("2\0\n\0A\0", 6), 1, 0,
       "the file is UTF-16 text (Excel's \"Unicode text\"): save it as UTF-8 text"},
      {"an empty file", csv, "", 1, 0, "the file holds no matrix"},
  };
  for (const defect_case& c : cases) {
    SCOPED_TRACE(c.what);
    const distance_text_result read = read_distance_text(c.text, c.format);
    // Without this stop the checks below would dereference an empty defect.
    ASSERT_TRUE(read.defect);
    EXPECT_EQ(read.defect->message, c.message);
    EXPECT_EQ(read.defect->line, c.line);
    EXPECT_EQ(read.defect->field, c.field);
    // A defect leaves no matrix behind, not even the rows that were read well before it.
    EXPECT_TRUE(read.matrices.empty());
  }
  // UTF-16 with the other byte order: the mark FE FF, then a zero byte and "2". The literal is
  // split because \0 followed by the digit 2 would be read as the single octal escape \02.
  EXPECT_TRUE(detect_format(std::string("\xFE\xFF\0"
                                        "2",
                                        4),
                            max_name_length, false)
                  .defect);
}

// The two halves of a square may differ by the rounding of the program that wrote them. The bounds
// of that are set from both sides: a difference in the last bit passes here, while 1 against
// 1.000001 is refused as not symmetric in the table above.
TEST(read_distance_text, mirrors_a_triangle_and_allows_rounding_in_a_square) {
  // 0.1 + 0.2 and 0.3 differ in their last bit: the same distance.
  const distance_text_result read =
      read_distance_text(",A,B,C\nA,0,0.30000000000000004,1\nB,0.3,0,2\nC,1,2,0\n", csv);
  ASSERT_FALSE(read.defect) << read.defect->message;
  // Of the two notations the one above the diagonal is kept, from the row of A, and not the 0.3 in
  // the row of B.
  EXPECT_EQ(read.matrices[0].matrix.matrix.at(0, 1), 0.30000000000000004);
}

// The first argument completes "the ... file", so one function serves several kinds of file. The
// closing "!" and line feed are added to the defect's message, which must not bring its own.
TEST(defect_message, names_the_file_line_and_field) {
  EXPECT_EQ(
      defect_message("matrix", "m.txt", {4, 3, "the distance NA is a missing value"}),
      "Error in the matrix file m.txt, line 4, field 3: the distance NA is a missing value!\n");
  // A field of 0 drops the words ", field n" from the message.
  EXPECT_EQ(defect_message("replicates", "r.csv", {2, 0, "row 1 has no name"}),
            "Error in the replicates file r.csv, line 2: row 1 has no name!\n");
}

// Word to format and back again has to give the same word, so the two functions cannot drift apart
// unnoticed. "auto" is a word of this list like the others.
TEST(matrix_format_named, knows_each_word) {
  for (const char* word : {"square", "phylip", "relaxed", "csv", "mega", "auto"}) {
    const std::optional<matrix_format> format = matrix_format_named(word);
    ASSERT_TRUE(format) << word;
    // EXPECT_STREQ compares the characters, where EXPECT_EQ would compare two addresses.
    EXPECT_STREQ(matrix_format_name(*format), word);
  }
  // Case counts: a capital letter makes the word unknown.
  EXPECT_FALSE(matrix_format_named("Phylip"));
  EXPECT_FALSE(matrix_format_named(""));
}

}  // namespace
