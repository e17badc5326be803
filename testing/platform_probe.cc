// Prints what this toolchain's C library says where the programs' words are
// the platform's own, so that the end-to-end tests expect the texts of the
// programs built with the same toolchain, whichever system runs them:
//   nan          "%.2lf" of 0/0 * 100, a percentage of a zero total
//   missing      the error of opening a file that does not exist
//   directory    the error of opening the directory "d" for writing
//   full_device  the error of writing to /dev/full; nothing where the
//                system has none (Windows, also under Wine)
//   full_disk    the error of a write in the current directory, which the
//                caller has put on a full disk
//   read_only    the error of opening a read-only file for writing;
//                nothing where this user may write it all the same
//   line_end     what a line end written in text mode becomes
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#endif

namespace {

int print_open_error(const char* name, const char* mode) {
  std::FILE* file = std::fopen(name, mode);
  if (file != nullptr) {
    std::fclose(file);
    return 1;
  }
  std::fputs(std::strerror(errno), stdout);
  return 0;
}

// A C library may fail the write without saying why (errno 0, or only the
// stream's error flag): the programs call that an I/O error.
int print_write_error(const char* name) {
  std::FILE* full = std::fopen(name, "w");
  if (full == nullptr) return 1;
  errno = 0;
  std::fputs("x\n", full);
  int error = 0;
  if (std::fflush(full) != 0) {
    error = errno != 0 ? errno : EIO;
  } else if (std::ferror(full) != 0) {
    error = EIO;
  }
  std::fclose(full);
  if (error == 0) return 1;
  std::fputs(std::strerror(error), stdout);
  return 0;
}

int print_full_device_error() {
#ifdef _WIN32
  // Windows has no such device; under Wine the host's one fails the writes
  // now as a full disk, now as an I/O error, as no Windows disk would.
  return 0;
#else
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) return 0;
  std::fclose(full);
  return print_write_error("/dev/full");
#endif
}

int print_full_disk_error() {
  const int status = print_write_error("full_disk_probe");
  std::remove("full_disk_probe");
  return status;
}

int print_read_only_error() {
  std::FILE* made = std::fopen("r", "w");
  if (made == nullptr) return 1;
  std::fclose(made);
#ifdef _WIN32
  if (_chmod("r", _S_IREAD) != 0) return 1;
#else
  if (chmod("r", 0444) != 0) return 1;
#endif
  std::FILE* file = std::fopen("r", "w");
  if (file != nullptr) {
    std::fclose(file);
    return 0;
  }
  std::fputs(std::strerror(errno), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 2 ? argv[1] : "";
  if (what == "nan") {
    volatile double zero = 0.0;
    std::printf("%.2lf", zero / zero * 100.0);
    return 0;
  }
  if (what == "missing") return print_open_error("no such file", "r");
  if (what == "directory") return print_open_error("d", "w");
  if (what == "full_device") return print_full_device_error();
  if (what == "full_disk") return print_full_disk_error();
  if (what == "read_only") return print_read_only_error();
  if (what == "line_end") {
    std::fputs("\n", stdout);
    return 0;
  }
  std::fputs(
      "usage: platform_probe nan|missing|directory|full_device|full_disk|read_only|line_end\n",
      stderr);
  return 2;
}
