// Report files, written whole or not at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "portable.h"

// A text report, tree or chart being written. It goes to a new file beside
// its target, put in the target's place by close() once it is whole, so
// that a run that fails leaves an earlier file as it was; a symbolic link
// is written through, and stays. A target that is no regular file (a
// device, a directory) is opened as it is. Remembers the first failed
// write, so that a full disk is reported instead of a confirmation.
class report_file {
 public:
  // Makes the new file `path`, which must not exist yet, as a plain fopen
  // would make it: its descriptor, or -1 with errno.
  using new_file_maker = int (*)(const char* path);

  report_file() = default;
  // With another maker of the new file (nullptr: the system's): a test's,
  // that refuses as a directory that takes no new file does, whoever runs
  // it.
  explicit report_file(new_file_maker make_new) : make_new_(make_new) {}
  report_file(const report_file&) = delete;
  report_file& operator=(const report_file&) = delete;
  // Without close(), the new file is removed and the target left as it was.
  ~report_file();

  // Opens `name` for writing: the new file is made now, so a target that
  // cannot be written is found before the results are. On failure prints
  // the system's error text after the name on the error stream and
  // returns 1.
  int32_t open(const std::string& name);

  // Whether `name` could be opened now: its new file made and removed at
  // once, so that a report that cannot be written is found before a long
  // calculation and no file of it stays while the calculation runs. Returns
  // 1 after the message open() would print.
  int32_t probe(const std::string& name);

  DIV_PRINTF_FORMAT(2, 3) void print(const char* format, ...);

  // Puts the whole file in place. Returns 1 after reporting the first
  // write, close or rename error; the target is then as it was.
  int32_t close();

 private:
  int32_t open_directly(const char* mode);
  void discard();

  new_file_maker make_new_ = nullptr;
  std::FILE* file_ = nullptr;
  int held_ = -1;              // the new file's place among the temporary files, or -1
  std::string name_;           // as the user spelled it, for the messages
  std::string target_;         // the file the new one replaces
  std::string temporary_;      // the new file; empty when the target is written directly
  bool cut_at_close_ = false;  // written over in place: cut to its new length at close()
  int error_ = 0;
};

// Removes every new file of a report_file of this process not yet put in
// place: for a signal that ends the run, whose handler may call it (it
// only unlinks). The targets stay as they were.
void remove_temporary_files();

// Writes `text` whole to the file `name` as a report_file does; returns 1
// after a message.
int32_t write_text_file(const std::string& name, const std::string& text);

// A field of a tab-separated report as R's read.delim and pandas both take
// it back: quoted, with its quotes doubled, when it holds a quote or a
// line end; else as it is.
std::string tsv_field(const std::string& text);

// An element's name as such a field: in quotes also where written_name
// quotes it, which both readers take back as the bare name.
std::string tsv_name(const std::string& name);

// A number of such a report: six decimals, or NA for a value that is no
// number (a percentage of a zero total), which both readers take as missing.
std::string tsv_number(double value);

// The same with every digit a double needs, "%.17g", so that the reader
// takes back the very value; NA as above.
std::string tsv_exact_number(double value);
