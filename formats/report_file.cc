#include "report_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "file_identity.h"
#include "name_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// The system's maker of a new file, with the mode a plain fopen would give
// it.
int make_new_file(const char* path) {
#ifdef _WIN32
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
#else
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

void remove_file(const std::string& path);

// This host's name as a part of a file name: letters, digits, '-', '_' and
// '.', anything else as '_'.
std::string host_label() {
  char name[256] = {};
#ifdef _WIN32
  DWORD size = sizeof name;
  if (GetComputerNameA(name, &size) == 0) name[0] = '\0';
#else
  if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
#endif
  std::string label;
  for (const char* c = name; *c != '\0' && label.size() < 64; ++c) {
    const bool plain =
        std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '-' || *c == '_' || *c == '.';
    label += plain ? *c : '_';
  }
  return label.empty() ? "host" : label;
}

unsigned long this_process() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// Whether the process `pid` of this host has ended.
bool process_ended(unsigned long pid) {
#ifdef _WIN32
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
#else
  if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// The start of the names of this host's new files of `last`:
// ".NAME.HOST.", then the process id, a random part and ".tmp".
std::string temporary_prefix(const std::string& last) {
  return "." + last + "." + host_label() + ".";
}

// The process id of a new file named `prefix` PID "." 8 hex digits ".tmp",
// or 0 for another name.
unsigned long temporary_owner(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = name.substr(prefix.size());
  size_t k = 0;
  unsigned long pid = 0;
  while (k < rest.size() && k < 10 && rest[k] >= '0' && rest[k] <= '9') {
    pid = pid * 10 + static_cast<unsigned long>(rest[k] - '0');
    ++k;
  }
  if (k == 0 || rest.size() != k + 1 + 8 + 4 || rest[k] != '.' ||
      rest.compare(k + 9, 4, ".tmp") != 0) {
    return 0;
  }
  for (size_t h = k + 1; h < k + 9; ++h) {
    if (std::isxdigit(static_cast<unsigned char>(rest[h])) == 0) return 0;
  }
  return pid;
}

// Removes the new files of `last` in `directory` that a process of this
// host left when it ended before putting them in place (killed, or the
// machine stopped).
void remove_left_files(const std::string& directory, const std::string& last) {
  const std::string prefix = temporary_prefix(last);
  const std::string folder = directory.empty() ? "." : directory;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> left;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const unsigned long owner = temporary_owner(name, prefix);
    if (owner != 0 && owner != this_process() && process_ended(owner)) left.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : left) remove_file(directory + name);
}

// Makes a new file of a unique name in the directory of `target` by
// `make_new`: ".NAME.HOST.PID.XXXXXXXX.tmp", so that a file a killed run
// left can be told from one a running process writes. Returns its
// descriptor, or -1 with errno.
int create_beside(const std::string& target, std::string& temporary,
                  report_file::new_file_maker make_new) {
  static std::mt19937 random{std::random_device{}()};
  const auto [directory, last] = split_path(target);
  remove_left_files(directory, last);
  const std::string prefix = directory + temporary_prefix(last) + std::to_string(this_process());
  constexpr int attempts = 100;
  for (int k = 0; k < attempts; ++k) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    temporary = prefix + suffix;
    const int fd = make_new(temporary.c_str());
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Flushes the file's data to the disk: the rename must not put in place a
// file whose content a crash could still lose. Systems that cannot say so
// for a file pass.
int sync_to_disk(std::FILE* file) {
#ifdef _WIN32
  return _commit(_fileno(file)) == 0 ? 0 : errno;
#else
  if (fsync(fileno(file)) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
  return errno;
#endif
}

// Ends the file where it has been written to: 0 or an errno.
int cut_to_position(std::FILE* file) {
#ifdef _WIN32
  const int64_t length = _ftelli64(file);
  if (length < 0) return errno;
  return _chsize_s(_fileno(file), length);
#else
  const off_t length = ftello(file);
  if (length < 0) return errno;
  return ftruncate(fileno(file), length) == 0 ? 0 : errno;
#endif
}

// Replaces `target` with `temporary` in one step; returns 0 or an errno.
int replace_file(const std::string& temporary, const std::string& target) {
#ifdef _WIN32
  if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return 0;
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
#else
  return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
#endif
}

void remove_file(const std::string& path) {
#ifdef _WIN32
  _unlink(path.c_str());
#else
  unlink(path.c_str());
#endif
}

void close_descriptor(int fd) {
#ifdef _WIN32
  _close(fd);
#else
  ::close(fd);
#endif
}

// The system's own answer to writing the existing file `path` (a read-only
// file, say), without emptying it: 0 or an errno.
int may_write(const std::string& path) {
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_WRONLY);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
#endif
  if (fd < 0) return errno;
  close_descriptor(fd);
  return 0;
}

// A stream on the new file `fd`. It takes the place of the file `earlier`
// describes, when there is one, with its mode and, where the system lets
// it, its owner.
std::FILE* stream_on(int fd, const struct stat* earlier) {
#ifdef _WIN32
  static_cast<void>(earlier);
  return _fdopen(fd, "w");
#else
  if (earlier != nullptr) {
    // A mode or an owner the system will not carry over leaves the new file
    // with its own: no reason to lose the report.
    const int mode = fchmod(fd, earlier->st_mode & 07777);
    const bool other_owner = earlier->st_uid != geteuid() || earlier->st_gid != getegid();
    const int owner = other_owner ? fchown(fd, earlier->st_uid, earlier->st_gid) : 0;
    static_cast<void>(mode);
    static_cast<void>(owner);
  }
  return fdopen(fd, "w");
#endif
}

// A link to no file yet where final_path cannot follow it (Windows): opened
// as it is, which makes the file it names.
bool is_unfollowed_link(const std::string& name, bool target_exists) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return !target_exists && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  static_cast<void>(name);
  static_cast<void>(target_exists);
  return false;
#endif
}

// The new files not yet put in place, for remove_temporary_files. A slot is
// free (0), being filled (1) or holds a file (2); a signal handler reads
// only slots that hold one.
constexpr int temporary_slots = 16;
constexpr size_t temporary_path_bytes = 4096;
struct temporary_slot {
  std::atomic<int> state{0};
  char path[temporary_path_bytes];
};
temporary_slot held_files[temporary_slots];

#ifdef _WIN32
// A closed console window, a logoff or a shutdown ends the process, and
// Ctrl-Break does by default: the new files go first. Ctrl-C is the C
// library's (SIGINT), passed on.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT) remove_temporary_files();
  return FALSE;
}
#endif

// The slot now holding `path`, or -1 where none is free or the path is too
// long (the file is then left to the run's own removal).
int hold_temporary(const std::string& path) {
#ifdef _WIN32
  static const bool watched = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  static_cast<void>(watched);
#endif
  if (path.size() >= temporary_path_bytes) return -1;
  for (int k = 0; k < temporary_slots; ++k) {
    int free_slot = 0;
    if (!held_files[k].state.compare_exchange_strong(free_slot, 1)) continue;
    std::memcpy(held_files[k].path, path.c_str(), path.size() + 1);
    held_files[k].state.store(2);
    return k;
  }
  return -1;
}

void release_temporary(int& slot) {
  if (slot >= 0) held_files[slot].state.store(0);
  slot = -1;
}

// perror's words, for an errno kept aside.
int32_t report_error(const std::string& name, int error) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(error));
  return 1;
}

}  // namespace

report_file::~report_file() { discard(); }

void report_file::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) remove_file(temporary_);
  temporary_.clear();
  release_temporary(held_);
}

int32_t report_file::open(const std::string& name) {
  discard();
  name_ = name;
  error_ = 0;
  cut_at_close_ = false;
  target_ = final_path(name);
  struct stat info {};
  const bool exists = stat(target_.c_str(), &info) == 0;
  // A device or a directory cannot be replaced: written as before.
  if ((exists && !S_ISREG(info.st_mode)) || is_unfollowed_link(name, exists)) {
    return open_directly("w");
  }
  if (exists) {
    if (const int error = may_write(target_)) return report_error(name, error);
  }
  const int fd =
      create_beside(target_, temporary_, make_new_ != nullptr ? make_new_ : make_new_file);
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    // A file that may be written, in a directory that takes no new file:
    // written over in place, emptied only at close(), so that a run that
    // stops before its results leaves it as it was.
    return exists ? open_directly("r+") : report_error(name, error);
  }
  held_ = hold_temporary(temporary_);
  file_ = stream_on(fd, exists ? &info : nullptr);
  if (file_ == nullptr) {
    const int error = errno;
    close_descriptor(fd);
    discard();
    return report_error(name, error);
  }
  return 0;
}

int32_t report_file::probe(const std::string& name) {
  const int32_t status = open(name);
  discard();
  return status;
}

int32_t report_file::open_directly(const char* mode) {
  file_ = std::fopen(name_.c_str(), mode);
  cut_at_close_ = mode[0] == 'r';
  return file_ == nullptr ? report_error(name_, errno) : 0;
}

void report_file::print(const char* format, ...) {
  if (file_ == nullptr || error_ != 0) return;
  std::va_list args;
  va_start(args, format);
  errno = 0;
  const int written = std::vfprintf(file_, format, args);
  va_end(args);
  // MinGW's printf can count a write the system refused: the stream's
  // error flag tells.
  if (written < 0 || std::ferror(file_) != 0) error_ = errno != 0 ? errno : EIO;
}

int32_t report_file::close() {
  if (file_ == nullptr) return 1;
  errno = 0;
  if (std::fflush(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  if (std::ferror(file_) != 0 && error_ == 0) error_ = EIO;
  if (cut_at_close_ && error_ == 0) error_ = cut_to_position(file_);
  if (!temporary_.empty() && error_ == 0) error_ = sync_to_disk(file_);
  errno = 0;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (!temporary_.empty()) {
    if (error_ == 0) error_ = replace_file(temporary_, target_);
    if (error_ != 0) remove_file(temporary_);
    temporary_.clear();
    release_temporary(held_);
  }
  return error_ != 0 ? report_error(name_, error_) : 0;
}

void remove_temporary_files() {
  for (temporary_slot& slot : held_files) {
    if (slot.state.load() != 2) continue;
#ifdef _WIN32
    _unlink(slot.path);
#else
    unlink(slot.path);
#endif
  }
}

int32_t write_text_file(const std::string& name, const std::string& text) {
  report_file file;
  if (file.open(name) != 0) return 1;
  file.print("%s", text.c_str());
  return file.close();
}

std::string tsv_field(const std::string& text) {
  if (text.find_first_of("\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string tsv_name(const std::string& name) {
  return name_needs_quotes(name) ? written_name(name) : tsv_field(name);
}

std::string tsv_number(double value) {
  if (!std::isfinite(value)) return "NA";
  char text[400];
  std::snprintf(text, sizeof text, "%lf", value);
  return text;
}

std::string tsv_exact_number(double value) {
  if (!std::isfinite(value)) return "NA";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}
