// Reading text as the C library's formatted input reads it in the C locale:
// the "%s" token, the "%d" integer and their white space, for files,
// standard input and the command line alike, and the file handle every
// reader opens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// Closes the file when the handle goes out of scope.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Gives `text` back to `file`: every reader below, and read_char, takes it
// before what follows in the file. ungetc promises a single byte; the
// console frame gives back the rest of a typed line it has looked at.
// Text given back to another file before is forgotten.
void unread_text(std::FILE* file, std::string text);

// One byte as fgetc reads it, EOF at the end.
int read_char(std::FILE* file);

// The rest of the current line, without its line feed, which stays unread.
std::string read_line(std::FILE* file);

// White space as "%s" and a white-space directive see it in the C locale:
// blank, tab, line feed, carriage return, vertical tab and form feed; EOF is
// none. It is what ends a name in every file of the suite: every other byte,
// 0xFF and the other control bytes included, belongs to the name.
bool is_white_space(int c);

// One token as "%s" reads it: white space skipped, then every character up
// to the next white space, of any length. The character that ends it stays
// unread. Empty at the end of the input.
std::string read_token(std::FILE* file);

// The same from a string, as sscanf's "%s" would store it.
std::string first_token(const char* text);

// Passes over a UTF-8 byte-order mark (EF BB BF) at the start of a text
// file, as some editors write one; any other start stays unread.
void skip_byte_order_mark(std::FILE* file);

// Skips white space, as a white-space directive of a format does ("\n" and
// "\t" alike); the first other character stays unread.
void skip_white_space(std::FILE* file);

// One integer as "%d" and "%lld" take it: white space skipped, an optional
// sign, then every digit that follows, however many. Returns the sign and
// the digits as written, or "" when no digit came (a sign read stays read).
// The character after the last one taken stays unread.
std::string read_numeral(std::FILE* file);

// The same from the start of a string, as sscanf would take it.
std::string first_numeral(const char* text);

// The value of a numeral from read_numeral, or nothing when it lies outside
// [low, high]. Any number of digits is judged by its true value: nothing
// wraps or saturates into the range.
std::optional<int64_t> numeral_value(const std::string& numeral, int64_t low, int64_t high);

// A decimal number and nothing after it, as strtod reads it in the C
// locale; nullopt when no number starts the text or anything follows it.
// The risk file's probability of loss, read as it always was; every other
// number of the suite's own files and options is a written_number.
std::optional<double> decimal_number(const std::string& text);

// A number as the suite's own files and options take it (costs, budgets,
// the ends of ranges, option values): an optional sign, digits with an
// optional decimal point, an optional exponent (12, -0.5, .5, 2.5e3), the
// whole text and nothing else: no blank, hexadecimal form, inf or nan. Its
// value is finite: a number beyond the range of a double, or so close to 0
// that it would be read as 0, is no value. Else nullopt, and `fault` says
// what is wrong, to follow the text in a message ("is not a number
// written as ...").
std::optional<double> written_number(const std::string& text, std::string& fault);

// The length of the longest start of `text` that is a written_number's
// form; 0 when none is.
size_t written_number_length(const std::string& text);

// The form written_number takes, for messages: what was expected.
constexpr const char* written_number_form = "digits with an optional point and exponent";

// A word of a file or an option as a message shows it: its bytes as they
// are, a zero byte, which would end the printed text, as \0.
std::string shown_word(const std::string& word);

// An int32_t read as "%d" reads one. False when no integer came, and when
// the integer lies outside the 32-bit range, which "%d" cannot store.
bool read_int32(std::FILE* file, int32_t& value);
bool parse_int32(const char* text, int32_t& value);
