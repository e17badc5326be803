// A fresh directory of files reached by several names, for the tests of
// file identity: m.txt, other.txt, sub/, a hard link and symbolic links.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e.h"

struct linked_files {
  temp_dir dir;
  linked_files() {
    dir.write("m.txt", "3\n");
    dir.write("other.txt", "3\n");
    EXPECT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    EXPECT_EQ(link(dir.file("m.txt").c_str(), dir.file("hard.txt").c_str()), 0);
    EXPECT_EQ(symlink("m.txt", dir.file("soft.txt").c_str()), 0);
    // A chain of relative links, each read from its own directory.
    EXPECT_EQ(symlink("../soft.txt", dir.file("sub/up").c_str()), 0);
    EXPECT_EQ(symlink("new.txt", dir.file("dangling").c_str()), 0);
    EXPECT_EQ(symlink("sub/../absent/x", dir.file("nowhere").c_str()), 0);
  }
};
