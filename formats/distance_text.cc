/*
 * Turns the text of a distance matrix into full n by n values with names, or into one defect with
 * its line and field. read_distance_text picks the reader for the format; the reader cuts the text
 * into lines, records or words, settles the shape of the rows, puts each number with its place
 * into a matrix_builder, and lets the builder complete or check the other half before take() hands
 * the matrix over. A failed check throws through fail(), so a reader goes on only with input that
 * has passed, and read_distance_text turns the throw into the result's defect. detect_format looks
 * at the start of the text first and, for a text that begins with a count, runs trial readings
 * whose matrices it drops.
 */
#include "distance_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "text_input.h"

// Written out by hand beside format_words, so a format added to that table has to be added here
// too.
const char* const matrix_format_words = "square, phylip, relaxed, csv, mega or auto";

namespace {

// Both lookups below walk this table. The words are matched exactly, so "CSV" in capitals is no
// format.
const std::pair<const char*, matrix_format> format_words[] = {
    {"square", matrix_format::square},   {"phylip", matrix_format::phylip},
    {"relaxed", matrix_format::relaxed}, {"csv", matrix_format::csv},
    {"mega", matrix_format::mega},       {"auto", matrix_format::automatic},
};

// The defect that ends a reading: thrown inside a reader, caught at its
// top, so that each check is a line where it is made.
struct defect_thrown {
  text_defect defect;
};

// Being [[noreturn]], it lets the code after a check rely on it, as `*value` does after `if
// (!value) fail(...)`. A call must run under a catch of defect_thrown; read_distance_text and
// detect_format have one.
[[noreturn]] void fail(long line, long field, std::string message) {
  throw defect_thrown{{line, field, std::move(message)}};
}

// A newline is not a blank here, because the readers count lines by it; words_of adds it to its
// own separators.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Text of blanks alone gives an empty string, since both ends meet.
std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// `word` must be given in lower case: the text's letters are lowered before comparing, the word's
// are not. A text that ends inside the word does not match, and what follows the word is not
// looked at.
bool starts_with_word(const std::string& text, size_t at, const char* word) {
  for (size_t k = 0; word[k] != '\0'; ++k) {
    if (at + k >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) {
      return false;
    }
  }
  return true;
}

// A UTF-16 text (a byte-order mark, or a zero byte every other byte, as
// Excel's "Unicode text" is saved) cannot be read byte for byte.
void refuse_utf16(const std::string& text) {
  // Compared as char literals on both sides, so the test holds whether char is signed or not.
  const bool mark = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                         (text[0] == '\xFE' && text[1] == '\xFF'));
  // Without a mark, a first character from ASCII still betrays itself: "A" is the bytes 41 00 or
  // 00 41, so one of the first two bytes is zero.
  const bool zeros = text.size() >= 2 && (text[0] == '\0' || text[1] == '\0');
  if (mark || zeros) {
    fail(1, 0, "the file is UTF-16 text (Excel's \"Unicode text\"): save it as UTF-8 text");
  }
}

// Where the text starts: after a UTF-8 byte-order mark.
size_t text_start(const std::string& text) {
  // On a text shorter than three bytes compare() takes what there is and finds it different, so an
  // empty text starts at 0.
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

// The lines of the text from `start`, without their line ends.
std::vector<std::string> lines_of(const std::string& text, size_t start) {
  // The line at index k is line k + 1 of the file, which the PHYLIP reader relies on for its
  // messages; empty lines are therefore kept. A newline at the very end adds no further line:
  // "2\n" is one line.
  std::vector<std::string> lines;
  size_t at = start;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// `row` counts from 1, as it is printed. The length is in bytes, so a name in UTF-8 may reach the
// limit with fewer characters.
void check_name(const std::string& name, long line, long row) {
  if (name.empty()) fail(line, 0, "row " + std::to_string(row) + " has no name");
  if (name.size() > static_cast<size_t>(max_long_name_length)) {
    fail(line, 0,
         "the name of row " + std::to_string(row) + " is " + std::to_string(name.size()) +
             " bytes long, more than " + std::to_string(max_long_name_length) + " bytes");
  }
}

bool is_missing(const std::string& word) { return word == "NA" || word == "?"; }

// A distance by the one number rule; with a decimal comma, 0,5 reads as 0.5.
double distance_value(std::string word, bool decimal_comma, long line, long field) {
  // Tested ahead of the number rule, so that NA and ? are reported as missing values and not as
  // badly written numbers.
  if (is_missing(word)) {
    fail(line, field, "the distance " + word + " is a missing value: every distance is needed");
  }
  // Kept from before the commas are replaced, so that the message shows the word as it stands in
  // the file.
  const std::string written = word;
  if (decimal_comma) std::replace(word.begin(), word.end(), ',', '.');
  std::string fault;
  const std::optional<double> value = written_number(word, fault);
  if (!value) fail(line, field, "the distance " + shown_word(written) + " " + fault);
  return *value;
}

// A distance as it was most likely written: the fewest digits that read
// back as the same double.
std::string shortest(double value) {
  char text[32];
  // 17 significant digits are enough to give back any finite double, so the loop needs no more.
  // For 0.25, one digit prints 0.2, which reads back as another number, and two digits print 0.25,
  // where it stops.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// Where a value of the matrix stands in the file, for messages.
struct place {
  long line = 0;
  long field = 0;
};

// The matrix being read: each value given, with its place.
class matrix_builder {
 public:
  // Values lie row by row, (r, c) at r * n + c. They start at 0, which is what a diagonal that is
  // not given stays at. Room for n * n values is taken here, so the readers check the count
  // against the text before they make a builder.
  explicit matrix_builder(size_t n) : n_(n), values_(n * n, 0.0), places_(n * n) {}

  void set(size_t r, size_t c, double value, place where) {
    values_[r * n_ + c] = value;
    places_[r * n_ + c] = where;
  }

  // Fills the half not given from the one given (`lower`: below the
  // diagonal), or with both halves given checks that they agree.
  void mirror(bool lower) {
    // Goes through the pairs with c > r, so the diagonal is left as set. With n = 3 and `lower`,
    // the value of (2, 0) at index 6 is copied to (0, 2) at index 2.
    for (size_t r = 0; r < n_; ++r) {
      for (size_t c = r + 1; c < n_; ++c) {
        if (lower) {
          values_[r * n_ + c] = values_[c * n_ + r];
        } else {
          values_[c * n_ + r] = values_[r * n_ + c];
        }
      }
    }
  }

  void check_symmetry(const std::vector<std::string>& names) const {
    // The tolerance is scaled by the largest absolute value of the whole matrix, not by the pair:
    // with a largest distance of 5, two halves may differ by 5e-12, which lets rounding in the
    // last printed digits pass.
    double largest = 0.0;
    for (const double v : values_) largest = std::max(largest, std::fabs(v));
    for (size_t r = 0; r < n_; ++r) {
      for (size_t c = r + 1; c < n_; ++c) {
        const double above = values_[r * n_ + c];
        const double below = values_[c * n_ + r];
        // With `<=`, a matrix of zeros passes although its tolerance is 0.
        if (std::fabs(above - below) <= 1e-12 * largest) continue;
        // The place below the diagonal is reported: it is in the later row, where the second of
        // the two values stands.
        const place& where = places_[c * n_ + r];
        fail(where.line, where.field,
             "the distance of " + shown_word(names[r]) + " and " + shown_word(names[c]) +
                 " is given twice, as " + shortest(above) + " and " + shortest(below) +
                 ": the matrix is not symmetric");
      }
    }
  }

  // The last step of a reading: it moves the values out, so the builder must not be used
  // afterwards, and mirror() or check_symmetry() has to come before it. `names` and `name_lines`
  // run parallel, one entry for each row.
  named_matrix take(std::vector<std::string> names, const std::vector<long>& name_lines) {
    std::map<std::string, size_t> first;
    for (size_t r = 0; r < names.size(); ++r) {
      // emplace leaves an existing entry alone, so `at` is the row where the name stood first: for
      // the names A, B, A it fails at r = 2 with "rows 1 and 3".
      const auto [at, fresh] = first.emplace(names[r], r);
      if (!fresh) {
        fail(name_lines[r], 0,
             "the name " + shown_word(names[r]) + " stands twice, in rows " +
                 std::to_string(at->second + 1) + " and " + std::to_string(r + 1) +
                 " (names cut short by another program may read so)");
      }
    }
    named_matrix m;
    m.matrix.dimension = static_cast<int32_t>(n_);
    // n_ stays as it was, but values_ is given up here, not copied.
    m.matrix.values = std::move(values_);
    m.names.slots = std::move(names);
    return m;
  }

 private:
  size_t n_;
  std::vector<double> values_;
  std::vector<place> places_;
};

// A lone count on a line: the dimension of a PHYLIP or square matrix.
std::optional<size_t> count_of(const std::string& line) {
  const std::string word = trimmed(line);
  // Nine digits at most, so that stoul cannot run out of range even where unsigned long has 32
  // bits. A sign, a point or an exponent makes the word no count.
  if (word.empty() || word.size() > 9) return std::nullopt;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return static_cast<size_t>(std::stoul(word));
}

// ---- PHYLIP ----

struct word_at {
  std::string text;
  long line;
};

// A line split into a row's name and the words after it, or all of its
// words when it continues a row.
struct phylip_line {
  std::string name;
  std::vector<std::string> after_name;
  std::vector<std::string> words;
  bool blank = true;
};

std::vector<std::string> words_of(const std::string& text, size_t from) {
  std::vector<std::string> words;
  size_t at = from;
  // Newlines separate too, for reads_as_square, which passes the whole text; a single line holds
  // none.
  const auto apart = [](char c) { return is_blank(c) || c == '\n'; };
  while (at < text.size()) {
    while (at < text.size() && apart(text[at])) ++at;
    const size_t begin = at;
    while (at < text.size() && !apart(text[at])) ++at;
    if (at > begin) words.push_back(text.substr(begin, at - begin));
  }
  return words;
}

// Whether a line starts a row or continues one depends on the shape being tried, so both splits
// are made here once and fit_rows takes the one it needs.
phylip_line split_phylip_line(const std::string& line, bool relaxed) {
  phylip_line split;
  split.words = words_of(line, 0);
  split.blank = split.words.empty();
  if (relaxed) {
    // A blank line has no front() to take and keeps its empty name.
    if (!split.words.empty()) {
      split.name = split.words.front();
      split.after_name.assign(split.words.begin() + 1, split.words.end());
    }
    return split;
  }
  // The first 10 bytes, or fewer before a tab, blanks inside kept.
  size_t end = std::min<size_t>(line.size(), max_name_length);
  // With no tab, find() gives npos, which is not below `end`. The values start right where the
  // name field ends, blank or not: "Homo sapie0.1 0.2" has the name "Homo sapie" and the values
  // 0.1 and 0.2.
  const size_t tab = line.find('\t');
  if (tab < end) end = tab;
  split.name = trimmed(line.substr(0, end));
  split.after_name = words_of(line, end);
  return split;
}

// `count` gives how many values row `row`, counted from 0, must hold. For row 2 of 4 the three
// shapes below want 4, 2 and 3.
struct phylip_shape {
  const char* name;
  size_t (*count)(size_t row, size_t n);
};

// read_phylip compares the name "square" to choose between checking and mirroring, so the names
// are more than text for messages. The other shapes are all mirrored from below the diagonal.
const phylip_shape phylip_shapes[] = {
    {"square", [](size_t, size_t n) { return n; }},
    {"lower triangle", [](size_t row, size_t) { return row; }},
    {"lower triangle with its diagonal", [](size_t row, size_t) { return row + 1; }},
};

// The rows of one shape as they fall on the lines: each row's name, the
// line it starts on and its words with their lines; or where they do not
// fit it.
struct phylip_rows {
  std::vector<std::string> names;
  std::vector<long> name_lines;
  std::vector<std::vector<word_at>> values;
  size_t next_line = 0;  // the first line after the matrix
  // When set, the rows above it are those reached so far, and next_line is of no use.
  std::optional<text_defect> misfit;
};

// Counts words and does not read them as numbers, so a word that is no distance is found later, by
// read_phylip, once the shape is settled.
phylip_rows fit_rows(const std::vector<phylip_line>& lines, size_t first, size_t n,
                     const phylip_shape& shape, bool several) {
  phylip_rows rows;
  size_t at = first;
  // Hands back the rows gathered so far along with the reason, since read_phylip compares how many
  // rows each shape reached.
  const auto misfit = [&](long line, long field, const std::string& why) {
    rows.misfit = text_defect{line, field, std::string("as ") + shape.name + ", " + why};
    return rows;
  };
  for (size_t r = 0; r < n; ++r) {
    while (at < lines.size() && lines[at].blank) ++at;
    // 0 for the first row of a plain lower triangle: its line then holds the name alone and the
    // next line starts a new row.
    const size_t wanted = shape.count(r, n);
    if (at == lines.size()) {
      return misfit(
          static_cast<long>(at), 0,
          "the file ends before row " + std::to_string(r + 1) + " of " + std::to_string(n));
    }
    const long name_line = static_cast<long>(at) + 1;
    // Added before the values are counted, so a row that fails its count still counts as reached.
    rows.names.push_back(lines[at].name);
    rows.name_lines.push_back(name_line);
    std::vector<word_at> values;
    for (const std::string& w : lines[at].after_name) values.push_back({w, name_line});
    ++at;
    // A row may run over several lines. Lines are taken whole until there are enough values, so a
    // line that brings too many is caught by the check below: with 3 wanted, "A 0 1" followed by
    // "2" fits, followed by "2 3" it does not.
    while (values.size() < wanted && at < lines.size()) {
      for (const std::string& w : lines[at].words) values.push_back({w, static_cast<long>(at) + 1});
      ++at;
    }
    if (values.size() < wanted) {
      // `at` has moved past the last line read, which makes it that line's number counted from 1.
      // The field is the first value that is lacking.
      return misfit(static_cast<long>(at), static_cast<long>(values.size()) + 1,
                    "row " + std::to_string(r + 1) + " ends after " +
                        std::to_string(values.size()) + " of its " + std::to_string(wanted) +
                        " values");
    }
    // This is what tells a square file from a lower triangle: tried as a triangle, its first row
    // already holds n values where 0 or 1 is wanted.
    if (values.size() > wanted) {
      return misfit(values[wanted].line, static_cast<long>(wanted) + 1,
                    "row " + std::to_string(r + 1) + " holds more than its " +
                        std::to_string(wanted) + " values");
    }
    rows.values.push_back(std::move(values));
  }
  while (at < lines.size() && lines[at].blank) ++at;
  rows.next_line = at;
  // The loop before has skipped blank lines, so words.front() exists. With `several` a lone count
  // may follow, as the start of the next matrix.
  if (at < lines.size() &&
      !(several && count_of(lines[at].words.front()) && lines[at].words.size() == 1)) {
    return misfit(static_cast<long>(at) + 1, 0,
                  "more lines follow the " + std::to_string(n) + " rows");
  }
  return rows;
}

void read_phylip(const std::vector<std::string>& text_lines, bool relaxed, bool several,
                 distance_text_result& result) {
  std::vector<phylip_line> lines;
  lines.reserve(text_lines.size());
  // Blank lines are kept in the vector, so that index + 1 stays the line number.
  for (const std::string& line : text_lines) lines.push_back(split_phylip_line(line, relaxed));
  size_t at = 0;
  while (at < lines.size() && lines[at].blank) ++at;
  while (at < lines.size()) {
    const long count_line = static_cast<long>(at) + 1;
    const std::optional<size_t> count =
        lines[at].words.size() == 1 ? count_of(lines[at].words[0]) : std::nullopt;
    if (!count) fail(count_line, 0, "the count of the matrix's rows was expected");
    const size_t n = *count;
    if (n < 2) fail(count_line, 0, "the matrix has " + std::to_string(n) + " rows, less than 2");
    // Each row takes at least one line, so a larger count cannot be met; this also keeps a huge
    // count from asking for n * n values. The lines left include the count's own, so a file just
    // one row short passes here and is reported by fit_rows.
    if (n > lines.size() - at) {
      fail(count_line, 0,
           "the count " + std::to_string(n) + " promises more rows than the file has lines");
    }
    std::vector<phylip_rows> fits;
    std::vector<const char*> fitting;
    // Of the shapes that do not fit, the one that read the most rows tells why.
    std::optional<text_defect> farthest;
    size_t farthest_rows = 0;
    for (const phylip_shape& shape : phylip_shapes) {
      // All shapes are tried even after one has fitted, because a text that fits two of them is
      // refused and not guessed at.
      phylip_rows rows = fit_rows(lines, at + 1, n, shape, several);
      if (!rows.misfit) {
        fits.push_back(std::move(rows));
        fitting.push_back(shape.name);
      } else if (!farthest || rows.names.size() > farthest_rows ||
                 (rows.names.size() == farthest_rows && rows.misfit->line > farthest->line)) {
        // More rows reached wins, then the later line; on a full tie the shape tried first keeps
        // its message.
        farthest = rows.misfit;
        farthest_rows = rows.names.size();
      }
    }
    if (fits.empty()) {
      fail(farthest->line, farthest->field,
           "the rows fit none of the shapes square, lower triangle and lower triangle with its "
           "diagonal (" +
               farthest->message + ")");
    }
    if (fits.size() > 1) {
      fail(count_line, 0,
           std::string("the rows fit several shapes: ") + fitting[0] + " and " + fitting[1]);
    }
    const phylip_rows& rows = fits.front();
    const std::string shape = fitting.front();
    matrix_builder matrix(n);
    for (size_t r = 0; r < n; ++r) {
      check_name(rows.names[r], rows.name_lines[r], static_cast<long>(r) + 1);
      const std::vector<word_at>& values = rows.values[r];
      for (size_t k = 0; k < values.size(); ++k) {
        const long field = static_cast<long>(k) + 1;
        // The k-th word of a row is column k in every shape, since none of them starts right of
        // column 0. The field counts along the row even where it runs over several lines.
        const double value = distance_value(values[k].text, false, values[k].line, field);
        matrix.set(r, k, value, {values[k].line, field});
      }
    }
    // A diagonal that is written is kept as read, in a square as in a triangle; without one it is
    // 0.
    if (shape == "square") {
      matrix.check_symmetry(rows.names);
    } else {
      matrix.mirror(true);
    }
    result.matrices.push_back({matrix.take(rows.names, rows.name_lines), count_line, shape});
    // Either the next count or the end of the lines. Without `several`, fit_rows has already
    // refused any lines after the rows, so leaving the loop skips no text.
    at = rows.next_line;
    if (!several) break;
  }
}

// ---- CSV ----

struct csv_field {
  // `quoted` matters after the text is taken: a quoted field keeps its outer blanks, and even an
  // empty one keeps its record from counting as an empty row.
  std::string text;
  bool quoted = false;
  long line = 0;
};

struct csv_record {
  std::vector<csv_field> fields;
  long line = 0;
  // A line of no text, or of separators alone, as spreadsheets save an
  // empty row.
  bool empty() const {
    for (const csv_field& f : fields) {
      if (f.quoted || !trimmed(f.text).empty()) return false;
    }
    return true;
  }
};

// Judged by the first line alone, leaving out separators inside quotes. The header ";A;B" counts
// two semicolons and no others, so ';' is taken.
char csv_separator(const std::string& text, size_t start) {
  size_t counts[3] = {0, 0, 0};
  const char separators[3] = {'\t', ';', ','};
  bool quoted = false;
  for (size_t k = start; k < text.size() && (quoted || text[k] != '\n'); ++k) {
    // A doubled quote inside a field flips this twice and so changes nothing.
    if (text[k] == '"') quoted = !quoted;
    for (int s = 0; s < 3; ++s) {
      if (!quoted && text[k] == separators[s]) ++counts[s];
    }
  }
  // Starts from the comma, which stays when none of the three occurs. As `>=` is used, a tie goes
  // to ';' over ',' and to the tab over both.
  int best = 2;
  for (int s = 1; s >= 0; --s) {
    if (counts[s] >= counts[best] && counts[s] > 0) best = s;
  }
  return separators[best];
}

// Splits the text into records by a small state machine: inside quotes, separators and newlines
// are text. Every record gets at least one field, even from an empty line, and read_csv depends on
// that when it takes fields[0].
std::vector<csv_record> csv_records(const std::string& text, size_t start, char separator) {
  std::vector<csv_record> records;
  long line = 1;
  size_t at = start;
  while (at < text.size()) {
    csv_record record;
    record.line = line;
    csv_field field;
    field.line = line;
    bool in_quotes = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (in_quotes) {
        // Two quotes inside a quoted field stand for one; the second is stepped over here.
        if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
          field.text.push_back('"');
          ++at;
        } else if (c == '"') {
          in_quotes = false;
        } else {
          // A newline inside quotes belongs to the field but is still counted, so later lines keep
          // their right numbers.
          if (c == '\n') ++line;
          field.text.push_back(c);
        }
      } else if (c == '"' && trimmed(field.text).empty() && !field.quoted) {
        // A quote opens a field when just blanks stand before it, and these are dropped; anywhere
        // else it is an ordinary character, so 5"x stays as written.
        in_quotes = true;
        field.quoted = true;
        field.text.clear();
      } else if (c == separator) {
        // The field is made anew after the move, which also resets `quoted`.
        record.fields.push_back(std::move(field));
        field = csv_field();
        field.line = line;
      } else if (c == '\n') {
        // `at` stays on the newline; the step after the record passes it and counts the line.
        break;
      } else if (c != '\r' || (at + 1 < text.size() && text[at + 1] != '\n')) {
        // A carriage return is dropped before a newline and at the end of the text, and kept
        // elsewhere.
        field.text.push_back(c);
      }
    }
    if (in_quotes) fail(field.line, 0, "a quoted field is not closed before the end of the file");
    record.fields.push_back(std::move(field));
    records.push_back(std::move(record));
    ++line;
    ++at;
  }
  return records;
}

std::string csv_text(const csv_field& field) {
  return field.quoted ? field.text : trimmed(field.text);
}

void read_csv(const std::string& text, size_t start, bool several, distance_text_result& result) {
  const char separator = csv_separator(text, start);
  // A comma can be a decimal sign here because it does not split the fields; with a tab or a comma
  // as separator, distances need a point.
  const bool decimal_comma = separator == ';';
  const std::vector<csv_record> records = csv_records(text, start, separator);
  size_t at = 0;
  while (at < records.size() && records[at].empty()) ++at;
  while (at < records.size()) {
    std::vector<csv_field> header = records[at].fields;
    const long header_line = records[at].line;
    // Separators that trail the header would otherwise count as columns.
    while (!header.empty() && !header.back().quoted && trimmed(header.back().text).empty()) {
      header.pop_back();
    }
    ++at;
    // Points into `records`, which is const and so stays in place. An empty row ends the matrix.
    std::vector<const csv_record*> rows;
    while (at < records.size() && !records[at].empty()) rows.push_back(&records[at++]);
    const size_t n = rows.size();
    // One cell more than there are rows is the corner above the names: with three rows, ",A,B,C"
    // loses its first cell and "A,B,C" stays as it is.
    if (header.size() == n + 1) header.erase(header.begin());
    if (header.size() != n) {
      fail(header_line, 0,
           "the header holds " + std::to_string(header.size()) + " cells, but " +
               std::to_string(n) + " rows follow it");
    }
    if (n < 2) fail(header_line, 0, "the matrix has " + std::to_string(n) + " rows, less than 2");
    std::vector<std::string> names;
    std::vector<long> name_lines;
    // Which cells hold text: the shape is the half that does.
    bool above = false;
    bool below = false;
    for (size_t r = 0; r < n; ++r) {
      const std::vector<csv_field>& fields = rows[r]->fields;
      names.push_back(csv_text(fields[0]));
      name_lines.push_back(rows[r]->line);
      check_name(names.back(), rows[r]->line, static_cast<long>(r) + 1);
      const std::string column = csv_text(header[r]);
      // Columns are found by position, so the header must list the names in the order of the rows.
      if (names.back() != column) {
        fail(rows[r]->line, 0,
             "the name " + shown_word(names.back()) + " of row " + std::to_string(r + 1) +
                 " is not the header's " + shown_word(column));
      }
      // fields[0] is the name, so index k is also the value's number in the row. Empty cells past
      // the last column are let through.
      for (size_t k = n + 1; k < fields.size(); ++k) {
        if (!csv_text(fields[k]).empty()) {
          fail(
              fields[k].line, static_cast<long>(k),
              "row " + std::to_string(r + 1) + " holds more than " + std::to_string(n) + " values");
        }
      }
      // A row may stop early, as in a lower triangle, hence the bound by fields.size().
      for (size_t c = 0; c < n && c + 1 < fields.size(); ++c) {
        if (csv_text(fields[c + 1]).empty()) continue;
        // The diagonal counts for neither half, so a triangle written with its diagonal remains a
        // triangle.
        if (c > r) above = true;
        if (c < r) below = true;
      }
    }
    // One filled cell on each side is enough to make it square. A lower triangle with a stray
    // value above the diagonal is thus held to the square's rule and fails at its first empty
    // cell.
    const bool square = above && below;
    const bool lower = below && !above;
    if (!above && !below) fail(header_line, 0, "the matrix holds no distances");
    // A null pointer stands both for an empty cell and for one past the end of a short row.
    const auto cell = [&](size_t r, size_t c) -> const csv_field* {
      const std::vector<csv_field>& fields = rows[r]->fields;
      if (c + 1 >= fields.size() || csv_text(fields[c + 1]).empty()) return nullptr;
      return &fields[c + 1];
    };
    // Every cell of the shape holds text before room is made for the values.
    for (size_t r = 0; r < n; ++r) {
      // Columns that must be filled in row r: all n of a square, its diagonal included, 0 to r - 1
      // of a lower triangle, r + 1 to n - 1 of an upper one.
      for (size_t c = square ? 0 : lower ? 0 : r + 1; c < (square ? n : lower ? r : n); ++c) {
        if (cell(r, c) != nullptr) continue;
        const std::vector<csv_field>& fields = rows[r]->fields;
        // A cell past the end of its row has no line of its own, so the row's line is given.
        fail(c + 1 < fields.size() ? fields[c + 1].line : rows[r]->line, static_cast<long>(c) + 1,
             "the cell is empty: a missing value, where every distance is needed");
      }
    }
    matrix_builder matrix(n);
    for (size_t r = 0; r < n; ++r) {
      for (size_t c = 0; c < n; ++c) {
        const csv_field* given = cell(r, c);
        if (given == nullptr) continue;
        const long line = given->line;
        const long field = static_cast<long>(c) + 1;
        // Skipped before the number is read, so the diagonal of a triangle may hold any text.
        if (c == r && !square) continue;  // a triangle's diagonal, if written, is not used
        const double value = distance_value(csv_text(*given), decimal_comma, line, field);
        matrix.set(r, c, value, {line, field});
      }
    }
    if (square) {
      matrix.check_symmetry(names);
    } else {
      matrix.mirror(lower);
    }
    const char* shape = square ? "square" : lower ? "lower triangle" : "upper triangle";
    named_matrix read = matrix.take(names, name_lines);
    while (at < records.size() && records[at].empty()) ++at;
    // With `several`, the record after the empty rows is taken as the header of the next matrix.
    if (!several && at < records.size()) {
      fail(records[at].line, 0, "more lines follow the matrix after an empty line");
    }
    result.matrices.push_back({std::move(read), header_line, shape});
  }
}

// ---- MEGA ----

// The words of a MEGA file, its comments in [ ] (which nest) left out; '='
// and ';' are words of their own.
std::vector<word_at> mega_words(const std::string& text, size_t start) {
  // Line ends carry no meaning in the result beyond each word's line number, so rows may be broken
  // anywhere.
  std::vector<word_at> words;
  long line = 1;
  int depth = 0;
  long comment_line = 0;
  std::string word;
  const auto end_word = [&] {
    // Uses the current line, so a word must be ended before `line` is raised.
    if (!word.empty()) words.push_back({word, line});
    word.clear();
  };
  for (size_t at = start; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      end_word();
      ++line;
      continue;
    }
    if (c == '[') {
      // A comment also separates words: "ab[x]cd" gives ab and cd.
      end_word();
      // The line of the outermost bracket is kept, to be named if the comment is never closed.
      if (depth++ == 0) comment_line = line;
    } else if (c == ']') {
      if (depth == 0) fail(line, 0, "a ] closes no comment");
      --depth;
    } else if (depth > 0) {
      continue;
    } else if (is_blank(c)) {
      end_word();
    } else if (c == '=' || c == ';') {
      end_word();
      words.push_back({std::string(1, c), line});
    } else {
      word.push_back(c);
    }
  }
  end_word();
  if (depth > 0) fail(comment_line, 0, "a comment in [ ] is not closed before the end of the file");
  return words;
}

std::string lower_case(std::string word) {
  // The cast is needed because tolower is undefined for negative values other than EOF, which
  // bytes above 127 are where char is signed.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

void read_mega(const std::string& text, size_t start, bool several, distance_text_result& result) {
  const std::vector<word_at> words = mega_words(text, start);
  size_t at = 0;
  // For use when the words may have run out: it then gives the last word's line. There is at least
  // one word wherever it is called, since the loop below is not entered without one.
  const auto line_here = [&] { return at < words.size() ? words[at].line : words.back().line; };
  while (at < words.size()) {
    const long first_line = words[at].line;
    if (lower_case(words[at].text) != "#mega") fail(first_line, 0, "#mega was expected");
    ++at;
    std::string data_type;
    // Stands when the commands name no DataFormat.
    std::string data_format = "lowerleft";
    std::optional<size_t> taxa;
    long taxa_line = first_line;
    // The commands: !Name key=value ... ;
    while (at < words.size() && words[at].text[0] == '!') {
      const std::string command = lower_case(words[at].text.substr(1));
      const long command_line = words[at].line;
      ++at;
      std::vector<const word_at*> parts;
      while (at < words.size() && words[at].text != ";") parts.push_back(&words[at++]);
      if (at == words.size()) fail(command_line, 0, "the command !" + command + " ends with no ;");
      ++at;
      // Free text, in which an '=' would be mistaken for a setting.
      if (command == "title" || command == "description") continue;
      for (size_t k = 0; k < parts.size(); ++k) {
        // A setting is three words in a row, key, = and value, so blanks around the = make no
        // difference. Parts that do not start such a triple are passed over one at a time; after a
        // match, `k += 2` and the loop's own step move on by three.
        if (k + 2 >= parts.size() || parts[k + 1]->text != "=") continue;
        const std::string key = lower_case(parts[k]->text);
        const std::string value = parts[k + 2]->text;
        if (key == "datatype") data_type = lower_case(value);
        if (key == "dataformat") data_format = lower_case(value);
        if (key == "ntaxa") {
          taxa = count_of(value);
          taxa_line = parts[k]->line;
          if (!taxa) fail(taxa_line, 0, "NTaxa=" + shown_word(value) + " is not a count");
        }
        k += 2;
      }
    }
    // Also fails when no DataType was given, as data_type is then empty.
    if (data_type != "distance") {
      fail(first_line, 0, "!Format DataType=Distance was expected: this is no distance matrix");
    }
    if (data_format != "lowerleft" && data_format != "upperright") {
      fail(first_line, 0,
           "DataFormat=" + shown_word(data_format) + " is not LowerLeft nor UpperRight");
    }
    if (!taxa) fail(first_line, 0, "NTaxa=n was expected in the !Format command");
    const size_t n = *taxa;
    if (n < 2) fail(taxa_line, 0, "the matrix has " + std::to_string(n) + " taxa, less than 2");
    // Its names and values must be there before room is made for them.
    const size_t left = words.size() - at;
    // count_of allows nine digits, so n * (n - 1) stays below 10^18, which fits in 64 bits.
    const size_t distances = n * (n - 1) / 2;
    // `n > left` is tested first so that left - n cannot wrap below zero. For n = 4, 4 names and 6
    // distances are needed, 10 words in all.
    if (n > left || distances > left - n) {
      fail(words.back().line, 0,
           "the file ends before the " + std::to_string(n) + " names and " +
               std::to_string(distances) + " distances of NTaxa=" + std::to_string(n));
    }
    std::vector<std::string> names;
    std::vector<long> name_lines;
    for (size_t r = 0; r < n; ++r) {
      if (at == words.size() || words[at].text[0] != '#') {
        fail(line_here(), 0,
             "the name of taxon " + std::to_string(r + 1) + " of " + std::to_string(n) +
                 " was expected, as #name");
      }
      names.push_back(words[at].text.substr(1));
      name_lines.push_back(words[at].line);
      check_name(names.back(), words[at].line, static_cast<long>(r) + 1);
      ++at;
    }
    const bool lower = data_format == "lowerleft";
    matrix_builder matrix(n);
    for (size_t r = 0; r < n; ++r) {
      // The first row of a lower triangle and the last of an upper one hold no values, so the
      // inner loop does not run for them.
      const size_t from = lower ? 0 : r + 1;
      const size_t to = lower ? r : n;
      for (size_t c = from; c < to; ++c) {
        // Counted from the row's first given value: in an upper triangle, column 1 of row 0 is
        // field 1.
        const long field = static_cast<long>(c - from) + 1;
        // A word with # is a name or the next #mega, so the values have run out; tested here, it
        // is reported as that and not as a bad distance.
        if (at == words.size() || words[at].text[0] == '#') {
          fail(line_here(), field,
               "the matrix ends early: a value of row " + std::to_string(r + 1) + " was expected");
        }
        const double value = distance_value(words[at].text, false, words[at].line, field);
        matrix.set(r, c, value, {words[at].line, field});
        ++at;
      }
    }
    matrix.mirror(lower);
    // With `several`, another #mega may follow and the outer loop reads it; any other word is one
    // too many.
    if (at < words.size() && !(several && lower_case(words[at].text) == "#mega")) {
      fail(words[at].line, 0,
           "more values follow the matrix's " + std::to_string(n * (n - 1) / 2) + " distances");
    }
    result.matrices.push_back(
        {matrix.take(names, name_lines), first_line, lower ? "LowerLeft" : "UpperRight"});
  }
}

// The square file's rows as auto sees them: n + 1 words each, numbers
// after the name.
bool reads_as_square(const std::string& text, size_t start, int32_t name_limit, bool several) {
  // Works on words alone, so it does not matter how the rows are broken into lines.
  const std::vector<std::string> words = words_of(text.substr(start), 0);
  size_t at = 0;
  while (at < words.size()) {
    const std::optional<size_t> count = count_of(words[at]);
    if (!count || *count < 2) return false;
    const size_t n = *count;
    ++at;
    // The division avoids n * (n + 1), which could overflow, and ensures that the loops below stay
    // within `words`. For n = 3, 12 words are needed: with 11 left, 11 / 4 is 2, less than 3.
    if ((words.size() - at) / (n + 1) < n) return false;
    for (size_t r = 0; r < n; ++r) {
      if (words[at].size() > static_cast<size_t>(name_limit)) return false;
      ++at;
      for (size_t c = 0; c < n; ++c) {
        if (!decimal_number(words[at++])) return false;
      }
    }
    if (!several) break;
  }
  // Words left over mean that the text was not read whole.
  return at == words.size();
}

}  // namespace

std::optional<matrix_format> matrix_format_named(const std::string& word) {
  for (const auto& [name, format] : format_words) {
    if (word == name) return format;
  }
  return std::nullopt;
}

const char* matrix_format_name(matrix_format format) {
  for (const auto& [name, f] : format_words) {
    if (f == format) return name;
  }
  // Reached just for a value that is not in the table.
  return "";
}

distance_text_result read_distance_text(const std::string& text, matrix_format format,
                                        bool several) {
  // Declared outside the try, so matrices finished before a defect are still returned with it.
  distance_text_result result;
  try {
    refuse_utf16(text);
    const size_t start = text_start(text);
    switch (format) {
      case matrix_format::phylip:
      case matrix_format::relaxed:
        read_phylip(lines_of(text, start), format == matrix_format::relaxed, several, result);
        break;
      case matrix_format::csv:
        read_csv(text, start, several, result);
        break;
      case matrix_format::mega:
        read_mega(text, start, several, result);
        break;
      case matrix_format::square:
      case matrix_format::automatic:
        fail(1, 0, "the square format is read by read_matrix");
    }
    // Text without content runs through the readers' loops without a check failing, so it is
    // caught here.
    if (result.matrices.empty()) fail(1, 0, "the file holds no matrix");
  } catch (const defect_thrown& thrown) {
    result.defect = thrown.defect;
  }
  return result;
}

detected_format detect_format(const std::string& text, int32_t name_limit, bool several) {
  detected_format detected;
  try {
    refuse_utf16(text);
  } catch (const defect_thrown& thrown) {
    detected.defect = thrown.defect;
    return detected;
  }
  const size_t start = text_start(text);
  // Empty lines at the top are passed over, so that they are not taken for a first line without a
  // count.
  size_t first = start;
  while (first < text.size() && (is_blank(text[first]) || text[first] == '\n')) ++first;
  if (starts_with_word(text, first, "#mega")) {
    detected.format = matrix_format::mega;
    return detected;
  }
  size_t end = text.find('\n', first);
  if (end == std::string::npos) end = text.size();
  // The tests go from the surest sign to the weakest. A lone count may open a square or a PHYLIP
  // file, so these are told apart by reading the rows.
  if (!count_of(text.substr(first, end - first))) {
    detected.format = matrix_format::csv;
  } else if (reads_as_square(text, start, name_limit, several)) {
    detected.format = matrix_format::square;
  } else {
    // Of two readings that fail, the one that got farther is the file's.
    const std::optional<text_defect> strict =
        read_distance_text(text, matrix_format::phylip, several).defect;
    // Tried just when the strict reading fails, so a text that both can read is phylip. No defect
    // means that the text was read.
    const std::optional<text_defect> relaxed =
        strict ? read_distance_text(text, matrix_format::relaxed, several).defect : std::nullopt;
    const bool phylip = !strict || (relaxed && strict->line > relaxed->line);
    detected.format = phylip ? matrix_format::phylip : matrix_format::relaxed;
  }
  return detected;
}

std::string defect_message(const char* kind, const std::string& file_name,
                           const text_defect& defect) {
  std::string text = std::string("Error in the ") + kind + " file " + file_name + ", line " +
                     std::to_string(defect.line);
  // Field 0 marks a defect that belongs to no single value, so it is left out of the message.
  if (defect.field > 0) text += ", field " + std::to_string(defect.field);
  return text + ": " + defect.message + "!\n";
}
