// Which file a path names, whatever its spelling: "./m.txt", a hard link and
// a symbolic link all name the file "m.txt" names.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A path's directory, with its last separator ("" for a bare name), and its
// last name.
std::pair<std::string, std::string> split_path(const std::string& path);

// The path that a chain of symbolic links starting at `path` ends at: `path`
// itself when it is no link. The end need not exist (a dangling link gives
// the file it would create). On Windows, the full final path of a file that
// exists, else `path`.
std::string final_path(const std::string& path);

// A file that exists is its device and file number (on Windows the volume
// serial number and the file index); one that does not is the identity of
// its directory and its last name, after links are followed. Paths whose
// directory does not exist either are compared by their text (on Windows
// the full path, case-insensitively).
struct file_identity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t file = 0;
  std::string name;  // last name, or the text, of a file that does not exist

  bool operator==(const file_identity& other) const {
    return exists == other.exists && device == other.device && file == other.file &&
           name == other.name;
  }
};

file_identity identify_file(const std::string& path);

bool same_file(const std::string& a, const std::string& b);
