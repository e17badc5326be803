// The console frame reading standard input: the typed file name, then the
// final wait for Enter.
#include <cctype>

#include "diversity_core.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_input("stdin.txt", data, size);
  if (std::freopen("stdin.txt", "r", stdin) == nullptr) std::abort();
  char program[] = "divdrop";
  char* argv[] = {program, nullptr};
  std::string name;
  if (get_input_name(1, argv, name_rule::only_argument, name) == 0) {
    if (name.empty()) std::abort();
    for (char c : name) {
      if (std::isspace(static_cast<unsigned char>(c))) std::abort();
    }
  }
  wait_for_enter();
  return 0;
}
