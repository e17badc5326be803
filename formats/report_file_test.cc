#include "report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <regex>

#include "e2e.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The earlier file stays whole until close() puts the new one in its place,
// with the earlier file's mode.
TEST(report_file, replaces_the_target_only_when_closed) {
  temp_dir dir;
  dir.write("r.txt", "an earlier report\n");
  ASSERT_EQ(chmod(dir.file("r.txt").c_str(), 0640), 0);
  report_file report;
  ASSERT_EQ(report.open(dir.file("r.txt")), 0);
  report.print("line %d\n", 1);
  EXPECT_EQ(dir.read("r.txt"), "an earlier report\n");
  EXPECT_EQ(directory_names(dir.path()).size(), 2u);  // the new file beside it
  ASSERT_EQ(report.close(), 0);
  EXPECT_EQ(dir.read("r.txt"), "line 1\n");
  EXPECT_EQ(mode_of(dir.file("r.txt")), 0640u);
  EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"r.txt"});
}

TEST(report_file, a_report_never_closed_leaves_the_target) {
  temp_dir dir;
  dir.write("r.txt", "an earlier report\n");
  {
    report_file report;
    ASSERT_EQ(report.open(dir.file("r.txt")), 0);
    report.print("half a report");
  }
  EXPECT_EQ(dir.read("r.txt"), "an earlier report\n");
  {
    report_file report;
    ASSERT_EQ(report.open(dir.file("new.txt")), 0);
  }
  EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"r.txt"});
}

// What a signal's handler removes: the new files of the reports still open,
// not those already put in place, nor the targets.
TEST(report_file, remove_temporary_files_takes_the_open_reports_new_files_alone) {
  temp_dir dir;
  dir.write("r.txt", "an earlier report\n");
  report_file done;
  ASSERT_EQ(done.open(dir.file("done.txt")), 0);
  done.print("whole\n");
  ASSERT_EQ(done.close(), 0);
  report_file first;
  report_file second;
  ASSERT_EQ(first.open(dir.file("r.txt")), 0);
  ASSERT_EQ(second.open(dir.file("new.txt")), 0);
  EXPECT_EQ(directory_names(dir.path()).size(), 4u);
  remove_temporary_files();
  EXPECT_EQ(directory_names(dir.path()), (std::vector<std::string>{"done.txt", "r.txt"}));
  EXPECT_EQ(dir.read("r.txt"), "an earlier report\n");
  EXPECT_EQ(dir.read("done.txt"), "whole\n");
}

// The id of a process that has ended.
pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// A new file is ".NAME.HOST.PID.XXXXXXXX.tmp"; opening a report removes the
// new files of that report which a process of this host left when it ended,
// and nothing else.
TEST(report_file, new_files_name_their_host_and_process_and_ended_ones_are_removed) {
  temp_dir dir;
  std::string prefix;
  {
    report_file report;
    ASSERT_EQ(report.open(dir.file("r.txt")), 0);
    const std::vector<std::string> names = directory_names(dir.path());
    ASSERT_EQ(names.size(), 1u);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(names[0], parts,
                                 std::regex(R"(\.r\.txt\.(.+)\.([0-9]+)\.[0-9a-f]{8}\.tmp)")))
        << names[0];
    EXPECT_EQ(parts[2].str(), std::to_string(getpid()));
    prefix = ".r.txt." + parts[1].str() + ".";
  }
  const std::string ended = std::to_string(ended_process());
  const std::string running = std::to_string(getppid());
  const std::string left = prefix + ended + ".0000abcd.tmp";
  const std::vector<std::string> kept = {
      prefix + running + ".0000abcd.tmp",                     // a running process's
      ".r.txt.another-host." + ended + ".0000abcd.tmp",       // another host's
      prefix + ended + ".tmp",                                // not of the form
      ".s.txt" + prefix.substr(6) + ended + ".0000abcd.tmp",  // another report's
  };
  dir.write(left, "");
  for (const std::string& name : kept) dir.write(name, "");
  report_file report;
  ASSERT_EQ(report.open(dir.file("r.txt")), 0);
  const std::vector<std::string> names = directory_names(dir.path());
  EXPECT_EQ(std::count(names.begin(), names.end(), left), 0);
  for (const std::string& name : kept) {
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
  EXPECT_EQ(names.size(), kept.size() + 1);
}

// A probe finds what open would, and leaves nothing behind.
TEST(report_file, a_probe_makes_no_file_and_reports_what_open_would) {
  temp_dir dir;
  report_file report;
  EXPECT_EQ(report.probe(dir.file("r.txt")), 0);
  EXPECT_TRUE(directory_names(dir.path()).empty());
  testing::internal::CaptureStderr();
  EXPECT_EQ(report.probe(dir.file("no folder/r.txt")), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no folder/r.txt: "), std::string::npos);
  EXPECT_TRUE(directory_names(dir.path()).empty());
}

// A new file gets what a plain fopen would give it: 0666 less the umask.
TEST(report_file, a_new_file_has_the_mode_of_a_plain_open) {
  temp_dir dir;
  const mode_t mask = umask(027);
  ASSERT_EQ(write_text_file(dir.file("new.txt"), "text\n"), 0);
  umask(mask);
  EXPECT_EQ(dir.read("new.txt"), "text\n");
  EXPECT_EQ(mode_of(dir.file("new.txt")), 0640u);
}

// A link is written through and stays; its target's directory gets the new
// file, so the rename stays within one file system.
TEST(report_file, writes_through_a_symbolic_link) {
  temp_dir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
  dir.write("sub/real.txt", "an earlier report\n");
  ASSERT_EQ(symlink("sub/real.txt", dir.file("r.txt").c_str()), 0);
  ASSERT_EQ(write_text_file(dir.file("r.txt"), "new\n"), 0);
  struct stat info {};
  ASSERT_EQ(lstat(dir.file("r.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(dir.read("sub/real.txt"), "new\n");
  EXPECT_EQ(directory_names(dir.file("sub")), std::vector<std::string>{"real.txt"});
  // A link to no file yet makes the file it names.
  ASSERT_EQ(symlink("sub/new.txt", dir.file("n.txt").c_str()), 0);
  ASSERT_EQ(write_text_file(dir.file("n.txt"), "made\n"), 0);
  ASSERT_EQ(lstat(dir.file("n.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(dir.read("sub/new.txt"), "made\n");
}

// A directory that takes no new file: the report is written over in place,
// and an earlier one stays whole until the new one is written. Root, whom
// permissions do not stop, meets such a directory through a maker of new
// files that refuses as it does.
TEST(report_file, writes_in_place_where_no_new_file_may_be_made) {
  const report_file::new_file_maker refusing = [](const char*) {
    errno = EACCES;
    return -1;
  };
  const struct {
    const char* what;
    bool by_permissions;  // else by the maker
  } cases[] = {
      {"the maker of new files refuses", false},
      {"the directory may not be written", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    dir.write("r.txt", "a longer earlier report\n");
    if (c.by_permissions) {
      ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
      // Root writes the directory all the same: the maker's case is its.
      if (access(dir.path().c_str(), W_OK) == 0) continue;
    }
    const report_file::new_file_maker make_new = c.by_permissions ? nullptr : refusing;
    {
      report_file report(make_new);
      ASSERT_EQ(report.open(dir.file("r.txt")), 0);
    }
    EXPECT_EQ(dir.read("r.txt"), "a longer earlier report\n");
    report_file report(make_new);
    ASSERT_EQ(report.open(dir.file("r.txt")), 0);
    report.print("new\n");
    ASSERT_EQ(report.close(), 0);
    EXPECT_EQ(dir.read("r.txt"), "new\n");
    EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"r.txt"});
  }
}

// What cannot be opened is reported as the name and the system's text, and
// changes nothing.
TEST(report_file, reports_a_target_it_cannot_open) {
  temp_dir dir;
  ASSERT_EQ(mkdir(dir.file("d").c_str(), 0700), 0);
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {dir.file("d"), directory_text()},
      {dir.file("absent/r.txt"), missing_file_text()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    report_file report;
    EXPECT_EQ(report.open(c.name), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.name + ": " + c.text + "\n");
  }
  EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"d"});
}

}  // namespace
