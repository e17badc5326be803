// Reading "groups.txt" as the C library's formatted input reads it: the
// counts accept what fscanf's "%d" accepts, except values beyond 32 bits,
// which it cannot store.
#include "groups.h"

#include <algorithm>
#include <string>

#include "element_lines.h"
#include "matrix_file.h"
#include "name_text.h"
#include "text_input.h"

namespace {

// Counts beyond this are stored as they are read, not reserved up front:
// a file that promises a billion groups costs no more than the file.
constexpr size_t initial_reserve = 4096;

// The next member's name: a token, or with `quoted_names` a quoted name
// where one starts. False after the message when the quote is bad.
bool read_member(std::FILE* file, bool quoted_names, int32_t group, std::string& name) {
  if (quoted_names) {
    skip_white_space(file);
    const int c = read_char(file);
    if (c == '"') {
      int after = EOF;
      const std::string defect = read_quoted_name([&]() { return read_char(file); }, name, after);
      if (!defect.empty()) {
        std::printf("In group %d, %s!\n", group + 1, defect.c_str());
        return false;
      }
      if (after != EOF) unread_text(file, std::string(1, static_cast<char>(after)));
      return true;
    }
    if (c != EOF) unread_text(file, std::string(1, static_cast<char>(c)));
  }
  name = read_token(file);
  return true;
}

}  // namespace

int32_t find_element(const std::string& name, int32_t n, const element_names& names) {
  if (!name.empty()) {
    for (int32_t i = 0; i < n; ++i) {
      if (same_name(name, names.slots[static_cast<size_t>(i)])) return i;
    }
  }
  std::printf("%s was not found!\n", written_name(name).c_str());
  return -1;
}

int32_t read_groups(std::FILE* file, const element_names& names, group_list& groups, int32_t n,
                    bool quoted_names) {
  skip_byte_order_mark(file);
  // Each count is read as "%d\n" or "%d\t" would: the number, then any
  // white space after it.
  int32_t count = 0;
  if (!read_int32(file, count) || count < 1) {
    std::printf("The group number is not correct!\n");
    return 1;
  }
  skip_white_space(file);
  groups.count = count;
  groups.sizes.clear();
  groups.members.clear();
  groups.sizes.reserve(std::min(static_cast<size_t>(count), initial_reserve));
  for (int g = 0; g < count; ++g) {
    const bool last = g + 1 == count;
    int32_t size = 0;
    // A negative size would make the reduced pair list's length negative.
    if (!read_int32(file, size) || size < 0) {
      std::printf(last ? "The size of the last group is not correct!\n"
                       : "The size of one of the groups is not correct!\n");
      return 1;
    }
    skip_white_space(file);
    groups.sizes.push_back(size);
  }

  // The reduced pair list's length is computed from the size, so a member
  // must not stand twice. last_group[i] is the group that last named i.
  std::vector<int32_t> last_group(static_cast<size_t>(std::max(n, 0)), -1);
  groups.members.resize(groups.sizes.size());
  for (int32_t g = 0; g < count; ++g) {
    const auto row = static_cast<size_t>(g);
    std::vector<int32_t>& members = groups.members[row];
    for (int32_t k = 0; k < groups.sizes[row]; ++k) {
      std::string name;
      if (!read_member(file, quoted_names, g, name)) return 1;
      const int32_t index = find_element(name, n, names);
      if (index < 0) return 1;
      int32_t& seen = last_group[static_cast<size_t>(index)];
      if (seen == g) {
        std::printf("The name %s stands twice in group %d!\n", written_name(name).c_str(), g + 1);
        return 1;
      }
      seen = g;
      members.push_back(index);
    }
  }
  return 0;
}

int32_t read_groups(const element_names& names, group_list& groups, int32_t n, bool quoted_names) {
  file_handle file(std::fopen("groups.txt", "r"));
  if (!file) {
    std::perror("groups.txt");
    return 1;
  }
  return read_groups(file.get(), names, groups, n, quoted_names);
}
