/*
 * Reads words, lines and whole numbers from streams or C strings, and checks strings as decimal
 * numbers. The scanning rules are templates over two small sources with get and unget, and the
 * public functions wrap a stream or a string in one of them. Text handed to unread_text waits in a
 * single shared slot, which file_source empties before it touches the stream. skip_byte_order_mark
 * reads the stream directly, past that slot, so it belongs at the start, before anything is given
 * back.
 */
#include "text_input.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "decimal_digits.h"

namespace {

// What unread_text gave back, read before the rest of its stream.
struct given_back {
  std::FILE* file = nullptr;
  std::string text;
  // Index of the first character not read again yet. The text itself is not shortened, so a step
  // back only lowers the index.
  size_t next = 0;
};
// Holds text for one stream at a time.
given_back pending;

// The two inputs the readers take, behind one pair of calls, so that each
// rule is written once for both.
class file_source {
 public:
  explicit file_source(std::FILE* file) : file_(file) {}
  int get() {
    // Remembers where this character came from, since unget must return it to the same place. A
    // source is made anew for each call, so unget only makes sense after a get on the same object.
    from_pending_ = pending.file == file_ && pending.next < pending.text.size();
    // The cast keeps byte 0xFF apart from EOF.
    if (from_pending_) return static_cast<unsigned char>(pending.text[pending.next++]);
    return std::fgetc(file_);
  }
  // Gives back the character get() returned last.
  void unget(int c) {
    if (c == EOF) return;
    if (from_pending_) {
      --pending.next;
    } else {
      std::ungetc(c, file_);
    }
  }

 private:
  std::FILE* file_;
  bool from_pending_ = false;
};

class text_source {
 public:
  explicit text_source(const char* text) : next_(text) {}
  // Does not step past the terminator, so further calls keep returning EOF, and unget has nothing
  // to undo for it.
  int get() { return *next_ == '\0' ? EOF : static_cast<unsigned char>(*next_++); }
  void unget(int c) {
    if (c != EOF) --next_;
  }

 private:
  const char* next_;
};

template <class Source>
std::string token_from(Source& source) {
  int c = source.get();
  while (is_white_space(c)) c = source.get();
  std::string token;
  while (c != EOF && !is_white_space(c)) {
    token.push_back(static_cast<char>(c));
    c = source.get();
  }
  // The white space that ended the token goes back, so a following read_line still sees the line
  // break. An empty token means that the input ended.
  source.unget(c);
  return token;
}

template <class Source>
void skip_white_space_of(Source& source) {
  int c = source.get();
  while (is_white_space(c)) c = source.get();
  source.unget(c);
}

// Stops at the first character that does not fit: "12abc" gives "12" and leaves "abc". A sign
// without digits gives an empty string; the sign is then consumed, and only the character after it
// goes back.
template <class Source>
std::string numeral_from(Source& source) {
  skip_white_space_of(source);
  std::string numeral;
  int c = source.get();
  if (c == '+' || c == '-') {
    numeral.push_back(static_cast<char>(c));
    c = source.get();
  }
  const size_t sign_length = numeral.size();
  while (c >= '0' && c <= '9') {
    numeral.push_back(static_cast<char>(c));
    c = source.get();
  }
  source.unget(c);
  if (numeral.size() == sign_length) return std::string();
  return numeral;
}

std::optional<int32_t> int32_of(const std::string& numeral) {
  const std::optional<int64_t> value = numeral_value(numeral, INT32_MIN, INT32_MAX);
  if (!value) return std::nullopt;
  // Cannot lose bits, as numeral_value has already held the value to the int32_t range.
  return static_cast<int32_t>(*value);
}

}  // namespace

void unread_text(std::FILE* file, std::string text) {
  // Must come before the slot is overwritten. With "cd" still unread, giving back "ab" makes
  // "abcd", so the latest text is read first.
  if (pending.file == file) text += pending.text.substr(pending.next);
  pending.file = file;
  pending.text = std::move(text);
  pending.next = 0;
}

int read_char(std::FILE* file) {
  file_source source(file);
  return source.get();
}

std::string read_line(std::FILE* file) {
  file_source source(file);
  std::string line;
  int c = source.get();
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = source.get();
  }
  // The line break stays unread, so the caller has to consume it, for instance with read_char;
  // otherwise the next read_line returns an empty line.
  source.unget(c);
  return line;
}

// EOF is tested first because the cast would turn it into an ordinary byte value. The cast itself
// is needed as isspace is undefined for other negative values.
bool is_white_space(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string read_token(std::FILE* file) {
  file_source source(file);
  return token_from(source);
}

std::string first_token(const char* text) {
  text_source source(text);
  return token_from(source);
}

void skip_byte_order_mark(std::FILE* file) {
  static const int mark[] = {0xEF, 0xBB, 0xBF};
  // A pipe cannot seek and ftell fails on it, which is no error of the read.
  const int saved_errno = errno;
  const long start = std::ftell(file);
  errno = saved_errno;
  int read[3] = {EOF, EOF, EOF};
  size_t count = 0;
  // count includes the byte that failed to match: for EF 41 the loop ends with count 2, and both
  // bytes have to be returned.
  for (bool matches = true; matches && count < 3; ++count) {
    read[count] = std::fgetc(file);
    matches = read[count] == mark[count];
  }
  // A count of 3 alone does not prove a mark, as the third byte may be the one that differed.
  if (count == 3 && read[2] == mark[2]) return;
  // A first byte that starts no mark goes back as ungetc guarantees. Of a
  // longer start, a file is read again from where it began; a pipe takes
  // the bytes back one by one, as the C libraries allow for bytes just read
  // from their buffer.
  if (count > 1 && start >= 0 && std::fseek(file, start, SEEK_SET) == 0) return;
  // Last byte first, because ungetc hands characters out in reverse order. The EOF of an empty or
  // short stream is skipped.
  while (count > 0) {
    if (read[--count] != EOF) std::ungetc(read[count], file);
  }
}

void skip_white_space(std::FILE* file) {
  file_source source(file);
  skip_white_space_of(source);
}

std::string read_numeral(std::FILE* file) {
  file_source source(file);
  return numeral_from(source);
}

std::string first_numeral(const char* text) {
  text_source source(text);
  return numeral_from(source);
}

std::optional<int64_t> numeral_value(const std::string& numeral, int64_t low, int64_t high) {
  const bool negative = !numeral.empty() && numeral[0] == '-';
  const size_t sign = !numeral.empty() && (numeral[0] == '-' || numeral[0] == '+') ? 1 : 0;
  // The magnitude up to 2^63, the largest an int64_t holds (as -2^63).
  constexpr uint64_t largest = uint64_t{1} << 63;
  const std::optional<uint64_t> read =
      decimal_digits_value(std::string_view(numeral).substr(sign), largest);
  if (!read) return std::nullopt;
  const uint64_t magnitude = *read;
  int64_t value = 0;
  if (negative) {
    // 2^63 does not fit int64_t as a positive number, so it cannot be cast and negated like the
    // others. Without a minus sign it is refused below.
    value = magnitude == largest ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude == largest) return std::nullopt;
    value = static_cast<int64_t>(magnitude);
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<double> decimal_number(const std::string& text) {
  // Cleared so that an ERANGE found after the call stems from this conversion; an overflowing text
  // is still returned, as infinity.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The first test refuses an empty text, whose end is also its beginning. The second refuses
  // trailing characters, including a zero byte and what follows it.
  if (end == text.c_str() || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

size_t written_number_length(const std::string& text) {
  size_t k = 0;
  // Moves k over a run of digits and returns how many there were.
  const auto digits = [&] {
    const size_t start = k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
    return k - start;
  };
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
  size_t mantissa = digits();
  if (k < text.size() && text[k] == '.') {
    ++k;
    mantissa += digits();
  }
  // Digits on either side of the point are enough, so "5." and ".5" pass, while "+" and "." do
  // not.
  if (mantissa == 0) return 0;
  const size_t before_exponent = k;
  if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
    ++k;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    // An exponent mark without digits is not part of the number: "12e+" has length 2.
    if (digits() == 0) return before_exponent;
  }
  return k;
}

std::optional<double> written_number(const std::string& text, std::string& fault) {
  fault.clear();
  if (text.find('\0') != std::string::npos) {
    fault = "holds a zero byte";
    return std::nullopt;
  }
  // The empty text needs its own test, as its length 0 would equal its size.
  if (text.empty() || written_number_length(text) != text.size()) {
    fault = std::string("is not a number written as ") + written_number_form;
    return std::nullopt;
  }
  // The form is strtod's decimal one, so strtod reads it whole.
  const double value = std::strtod(text.c_str(), nullptr);
  // The accepted form has no spelling for infinity or NaN, so a value that is not finite can only
  // come from overflow.
  if (!std::isfinite(value)) {
    fault = "is too large to be held as a number, beyond 1.7e308";
    return std::nullopt;
  }
  const size_t exponent = text.find_first_of("eE");
  // Looks at the mantissa alone: "0e5" is a true zero despite the 5, whereas "1e-400" has a
  // nonzero digit and became 0 by underflow. Without an exponent, substr takes the whole text.
  const bool nonzero = text.substr(0, exponent).find_first_of("123456789") != std::string::npos;
  if (value == 0.0 && nonzero) {
    fault = "is too close to 0 to be held as a number";
    return std::nullopt;
  }
  return value;
}

// Spells out zero bytes, which would otherwise end the word early wherever it is printed as a C
// string.
std::string shown_word(const std::string& word) {
  std::string shown;
  for (const char c : word) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

bool read_int32(std::FILE* file, int32_t& value) {
  const std::optional<int32_t> read = int32_of(read_numeral(file));
  // On failure value keeps what it held, though the numeral has been consumed from the stream,
  // even one that is out of range.
  if (read) value = *read;
  return read.has_value();
}

bool parse_int32(const char* text, int32_t& value) {
  const std::optional<int32_t> read = int32_of(first_numeral(text));
  if (read) value = *read;
  return read.has_value();
}
