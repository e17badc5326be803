/*
 * Checks file identity against the links that linked_files sets up in a directory of its own. One
 * test compares pairs of paths through same_file, for files that exist and files yet to be made;
 * the other looks at the path final_path returns.
 */
#include "file_identity.h"

#include <gtest/gtest.h>

#include "linked_files.h"

namespace {

TEST(same_file, by_identity_not_by_spelling) {
  const linked_files files;
  const auto at = [&](const char* name) { return files.dir.file(name); };
  const struct {
    const char* a;
    // Already a full path, unlike `a`, so that a case can spell it with "." and "..".
    std::string b;
    bool same;
  } cases[] = {
      {"m.txt", at("m.txt"), true},
      {"m.txt", files.dir.path() + "/./sub/../m.txt", true},
      {"m.txt", at("hard.txt"), true},
      {"m.txt", at("soft.txt"), true},
      {"m.txt", at("sub/up"), true},
      {"m.txt", at("other.txt"), false},
      // Identical content is no identity.
      {"other.txt", at("hard.txt"), false},
      // Files yet to be made: their directory and their name.
      {"new.txt", files.dir.path() + "/sub/../new.txt", true},
      {"new.txt", at("dangling"), true},
      {"new.txt", at("sub/new.txt"), false},
      {"new.txt", at("newer.txt"), false},
      // No directory either: the text the links lead to.
      {"absent/x", at("nowhere"), false},
      {"absent/x", at("absent/x"), true},
      {"absent/x", at("absent/y"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    EXPECT_EQ(same_file(at(c.a), c.b), c.same);
  }
}

TEST(final_path, follows_a_chain_of_relative_links) {
  const linked_files files;
  // The link's target is joined as text, so the ".." stays in the result.
  EXPECT_EQ(final_path(files.dir.file("sub/up")), files.dir.file("sub/../m.txt"));
  EXPECT_EQ(final_path(files.dir.file("dangling")), files.dir.file("new.txt"));
  EXPECT_EQ(final_path(files.dir.file("m.txt")), files.dir.file("m.txt"));
}

}  // namespace
