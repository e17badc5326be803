/*
 * Reads one token from a C file or a string with a single loop. Two small adapters give both
 * inputs the same get and unget calls, and the character that ended the token is handed back.
 */
#include "text_input.h"

#include <cctype>

namespace {

// The two inputs the readers take, behind one pair of calls, so that each
// rule is written once for both.
class file_source {
 public:
  explicit file_source(std::FILE* file) : file_(file) {}
  int get() { return std::fgetc(file_); }
  void unget(int c) {
    if (c != EOF) std::ungetc(c, file_);
  }

 private:
  std::FILE* file_;
};

class text_source {
 public:
  explicit text_source(const char* text) : next_(text) {}
  // Stays on the terminator, so later calls keep returning EOF; the cast keeps byte 255 from
  // turning into EOF.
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
  source.unget(c);
  return token;
}

}  // namespace

bool is_white_space(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string read_token(std::FILE* file) {
  file_source source(file);
  return token_from(source);
}

std::string first_token(const char* text) {
  text_source source(text);
  return token_from(source);
}
