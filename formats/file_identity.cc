/*
 * Tells whether two paths lead to one file by asking the system, not by comparing spellings.
 * same_file builds an identity for each path and compares the two field by field; identify_file
 * takes the numbers of an existing file and otherwise falls back on names. Outside Windows that
 * fallback runs through final_path and split_path, so a dangling link counts as the file it would
 * create.
 */
#include "file_identity.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

std::pair<std::string, std::string> split_path(const std::string& path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.rfind('/');
#endif
  // The separator stays on the directory: "/m.txt" splits into "/" and "m.txt", and joining the
  // halves restores the path.
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

#ifdef _WIN32

std::string final_path(const std::string& path) {
  const HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return path;
  char buffer[4 * MAX_PATH];
  const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  if (length == 0 || length >= sizeof buffer) return path;
  const std::string final(buffer, length);
  // The long-path prefix, where the path is short enough to go without it.
  const std::string unc = "\\\\?\\UNC\\";
  const std::string local = "\\\\?\\";
  std::string plain = final;
  // The UNC prefix begins with the local one and must be tried first, or \\?\UNC\srv\x would
  // become UNC\srv\x instead of \\srv\x.
  if (final.compare(0, unc.size(), unc) == 0) {
    plain = "\\\\" + final.substr(unc.size());
  } else if (final.compare(0, local.size(), local) == 0) {
    plain = final.substr(local.size());
  }
  return plain.size() < MAX_PATH ? plain : final;
}

file_identity identify_file(const std::string& path) {
  file_identity id;
  const HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (known) {
      id.exists = true;
      id.device = info.dwVolumeSerialNumber;
      // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
      id.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
      return id;
    }
  }
  const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  std::string full(size, '\0');
  // The first call counts the terminating null and this one does not, so a success is shorter than
  // `size`.
  const DWORD length = size == 0 ? 0 : GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
  full = length == 0 || length >= size ? path : full.substr(0, length);
  // Windows names differ in case only for the same file.
  for (char& c : full) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  id.name = full;
  return id;
}

#else

std::string final_path(const std::string& path) {
  // As many links as the system itself follows before it gives up.
  constexpr int max_links = 40;
  std::string at = path;
  for (int k = 0; k < max_links; ++k) {
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    // readlink cuts a long target without an error; the extra byte makes a full buffer the sign of
    // that. A link that reports size 0 gets 257 bytes.
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t length = readlink(at.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return at;
    target.resize(static_cast<size_t>(length));
    // A relative target starts at the link's directory: "sub/up" leading to "../m.txt" becomes
    // "sub/../m.txt".
    at = target.front() == '/' ? target : split_path(at).first + target;
  }
  return at;
}

file_identity identify_file(const std::string& path) {
  file_identity id;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.device = static_cast<uint64_t>(info.st_dev);
    id.file = static_cast<uint64_t>(info.st_ino);
    return id;
  }
  const std::string end = final_path(path);
  const auto [directory, last] = split_path(end);
  // `exists` stays false, so a file yet to be made in a directory differs from the directory
  // itself, which has the same numbers. An empty directory part stands for the current one.
  if (stat(directory.empty() ? "." : directory.c_str(), &info) == 0) {
    id.device = static_cast<uint64_t>(info.st_dev);
    id.file = static_cast<uint64_t>(info.st_ino);
    id.name = last;
  } else {
    id.name = end;
  }
  return id;
}

#endif

bool same_file(const std::string& a, const std::string& b) {
  return identify_file(a) == identify_file(b);
}
