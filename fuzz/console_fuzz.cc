// The console frame reading standard input: the typed file name, then the
// final wait for Enter.
#include "console_frame.h"
#include "fuzz_input.h"
#include "text_input.h"

namespace {

std::string rest_of(std::FILE* file) {
  std::string rest;
  for (int c = read_char(file); c != EOF; c = read_char(file)) rest.push_back(static_cast<char>(c));
  return rest;
}

bool is_white(char c) { return is_white_space(static_cast<unsigned char>(c)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file whose name holds a blank, for a whole typed line to name.
  static const bool made = [] {
    write_input("a b.txt", nullptr, 0);
    return true;
  }();
  static_cast<void>(made);
  write_input("stdin.txt", data, size);
  if (std::freopen("stdin.txt", "r", stdin) == nullptr) std::abort();
  char program[] = "divdrop";
  char* argv[] = {program, nullptr};
  std::string name;
  const bool named = get_input_name(1, argv, name_rule::only_argument, name) == 0;
  if (named && (name.empty() || is_white(name.front()) || is_white(name.back()))) std::abort();

  // What stays unread is what "%s" leaves, or, after a whole line that
  // names a file, its line end and what follows.
  file_handle model(std::fopen("stdin.txt", "r"));
  if (!model) std::abort();
  if (name != read_token(model.get())) {
    if (name != "a b.txt") std::abort();
    read_line(model.get());
  }
  const std::string unread = rest_of(stdin);
  if (unread != rest_of(model.get())) std::abort();
  unread_text(stdin, unread);
  wait_for_enter();
  rest_of(stdin);  // nothing given back stays for the next input
  return 0;
}
