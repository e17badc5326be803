// The groups file reader, against a fixed set of six elements, one name
// with a blank: with and without quoted names.
#include "fuzz_input.h"
#include "groups.h"
#include "matrix_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const element_names names = [] {
    element_names n;
    n.slots = {"A", "B", "C", "Dd", "e5", "F g"};
    return n;
  }();
  write_input("groups.txt", data, size);
  for (const bool quoted : {false, true}) {
    group_list groups;
    if (read_groups(names, groups, names.size(), quoted) != 0) continue;
    if (groups.count < 1 || groups.sizes.size() != static_cast<size_t>(groups.count)) std::abort();
    for (size_t g = 0; g < groups.sizes.size(); ++g) {
      if (groups.members[g].size() != static_cast<size_t>(groups.sizes[g])) std::abort();
      for (int32_t member : groups.members[g]) {
        if (member < 0 || member >= names.size()) std::abort();
      }
    }
  }
  return 0;
}
