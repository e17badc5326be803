// Runs a real program binary in a fresh temporary directory and compares
// what a user observes: standard output, the error stream, the exit status
// and the files left in the directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct program_run {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when killed or not started
};

// A directory under the system's temporary folder, removed with its content.
// The bytes of a file as they stand, "" when it cannot be read.
std::string file_bytes(const std::string& path);

class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  // A file the program wrote, its line ends read as "\n" whatever the
  // platform writes in text mode.
  std::optional<std::string> read(const std::string& name) const;
  // Copies each of `names` from `folder` (the bundled examples, say) byte
  // for byte.
  void copy_in(const std::string& folder, const std::vector<std::string>& names) const;

 private:
  std::string path_;
};

// What `work` prints on standard output.
std::string printed(const std::function<void()>& work);

// What `work` prints on standard output, with `dir`'s path and the slash
// after it taken out wherever they stand: messages name files as they were
// given, here paths into the test's folder.
std::string printed_in(const temp_dir& dir, const std::function<void()>& work);

// The names in the directory `path`, sorted, without "." and "..".
std::vector<std::string> directory_names(const std::string& path);

// The program under test: `built`, the one built beside the tests, unless
// the environment variable `variable` names another (say, the same program
// built for Windows, run through DIV_TEST_WRAPPER).
std::string program_binary(const char* variable, const char* built);

// Where the programs' words are their C library's own, the texts the
// platform probe (built with the programs' toolchain, see platform_probe.cc;
// DIV_PLATFORM_PROBE names another) prints, so that the tests hold whichever
// C library the programs use: on Windows, say, opening a directory is
// "Permission denied" and 0/0 prints as "nan".
std::string nan_text();           // "%.2lf" of 0/0 * 100
std::string missing_file_text();  // opening a file that does not exist
std::string directory_text();     // opening a directory for writing
std::string full_device_text();   // writing to /dev/full
// Opening a read-only file for writing; "" where this user may write it
// all the same (root).
std::string read_only_text();
// False where the programs' system has no /dev/full (Windows, also under
// Wine): the rows that write to it are then skipped.
bool has_full_device();

// Starts `binary` with `args` in `directory`, feeding `input` on standard
// input. Standard output goes to `stdout_path` when one is given (say
// /dev/full), else it is captured, its line ends read as "\n". A command in
// DIV_TEST_WRAPPER (say, valgrind with its options, or wine) is put in
// front of the binary. Wine is given Windows programs only: it starts any
// other file detached and returns before its output is written, so such a
// run fails the test instead.
program_run run_program(const std::string& binary, const std::vector<std::string>& args,
                        const std::string& input, const std::string& directory,
                        int timeout_seconds = 300, const std::string& stdout_path = "");

// A signal a test sends once a line starting with `line_start` has come
// on the error stream.
struct signal_step {
  std::string line_start;
  int signal_number;
};

// How long a run may take to end after its last signal: a bound on its
// reaction alone, never on how soon it reaches a line.
constexpr int reaction_seconds = 120;

// Starts `binary` with `args` in `directory` (no wrapper), with `environment`
// ("NAME=value") added to its own, both its streams through pipes, and reads
// them as they come: after each step's line (looked for after the line of
// the step before) it sends that step's signal. `out` and `err` hold what
// the streams got; `status` is the exit status, or 128 plus the signal that
// ended the program, as a shell gives it (130 for SIGINT, 143 for SIGTERM);
// -1 when it did not end within reaction_seconds of the last signal and
// was killed. Steps whose line does not come are not taken.
program_run run_signalled(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& directory, const std::vector<signal_step>& steps,
                          const std::vector<std::string>& environment = {});

// One signal, after the line: run_signalled.
program_run run_signalled_after_line(const std::string& binary,
                                     const std::vector<std::string>& args,
                                     const std::string& directory, const std::string& line_start,
                                     int signal_number);

// A run held at `hold` by the programs' hold for tests (hold_for_test:
// "POINT", or "POINT until killed", which holds on after the stop is
// noted), sent `signals` in turn: the first once the hold's line has come,
// the second once the stop is noted. Its error stream must begin with the
// hold's line.
program_run run_held(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& directory, const std::string& hold,
                     const std::vector<int>& signals);

// Temporary files a run left under `directory` (a report's new file).
std::vector<std::string> temporaries_left(const std::string& directory);

struct e2e_case {
  std::string name;
  std::vector<std::string> args;
  std::string input;                                       // standard input
  std::vector<std::pair<std::string, std::string>> files;  // name, content: made before the run
  std::string out;
  std::string err;
  int status = 0;
  // name, content after the run; nullopt: the file must not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> after;
  std::vector<std::string> directories;                    // made before the run
  std::vector<std::pair<std::string, std::string>> links;  // name, target: made before the run
  std::string stdout_path;  // where standard output goes instead of being captured
  // name, pieces of text the file must hold after the run (drawings, whose
  // every coordinate a test need not fix).
  std::vector<std::pair<std::string, std::vector<std::string>>> holds;
  std::vector<std::pair<std::string, std::string>> hard_links;  // name, file: made before the run
  std::vector<std::string> read_only;  // files made read-only before the run
};

// True when the case writes standard output or a file to /dev/full.
bool writes_to_full_device(const e2e_case& c);

// Runs one case and reports every difference as a test failure, and so is
// a temporary file the run left behind; a case that writes to /dev/full is
// skipped where there is none.
void check_case(const std::string& binary, const e2e_case& c);

// Runs `binary` with `args` in a directory of a file system of 64 KiB
// (tmpfs), holding `files` and filled to its last byte: the run must fail
// with "`failing`: " and the system's text of a full disk on the error
// stream and status 1, and leave every file byte for byte as it was and no
// other file. Skips the test where no such file system can be made (not
// root, or no mount): call it last.
void check_full_disk(const std::string& binary, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& files,
                     const std::string& failing);

// `text` without the lines that begin with one of `prefixes`: a console
// without its timing lines, which depend on the machine.
std::string without_lines_starting(const std::string& text,
                                   const std::vector<std::string>& prefixes);

// The message of a calculation stopped by its memory `limit`, with the
// limit it advises.
std::string memory_message(const std::string& limit, const std::string& advised);

// A run on the matrix file "m.txt" that must succeed: its console without
// the lines that begin with one of `dropped`, and `report` as the run left it.
struct finished_run {
  std::string out;
  std::optional<std::string> report;
};
finished_run run_on_matrix(const std::string& binary, const std::string& matrix,
                           const std::vector<std::string>& args, const std::string& report,
                           const std::vector<std::string>& dropped);

// `binary --exact --threads=N m.txt` gives the same console and report for
// one thread and for several, on sets with enough subsets per level that the
// threads share them.
void check_same_bytes_whatever_the_threads(const std::string& binary, const std::string& report,
                                           const std::vector<std::string>& dropped);

// --help and --version answer on standard output with status 0 before any
// file is read: `usage` is the first line of the help, `name` starts the
// version line.
void check_help_and_version(const std::string& binary, const std::string& name,
                            const std::string& usage);

// The report over the replicates (m_replicates.txt, g_replicates.txt) of a
// run whose replicates were stopped, `partial`, against the same run's
// without limits, `whole`: the whole run's header and a last column
// `proven`, which reads `proven` in every row; where that is fewer than the
// `replicates`, every mean and point ("loss_mean", "percent_low"...) is
// written "low..high" and holds the whole run's figure, the sd and the
// ranks of the replicates are single numbers, and the other columns are the
// whole run's.
void check_partial_replicates(const std::string& partial, const std::string& whole, size_t proven,
                              size_t replicates);

// The rows of a tab-separated file, each split at its tabs.
std::vector<std::vector<std::string>> tsv_rows(const std::string& text);

// The table of --table (divdrop, divpool) against the report of the same
// run, every figure exact: the report's rows in its order, V(S) first, each
// number as the report prints it ("%lf", a percentage "%.2lf") the report's
// text, NA where the report's line of V(S) has no figure. Returns the
// table's rows.
std::vector<std::vector<std::string>> check_table_against_report(const std::string& table,
                                                                 const std::string& report);

// A stop during the replicates of `binary` on a set of 16 random distances
// (m.txt, elements e1 to e16) and four random matrices over its names
// (r.txt), both drawn from `seed`, each run as
// `before` + "--threads=1 --replicates=r.txt m.txt" + `after`, with `files`
// beside them, and `report` the report over the replicates. Held at the
// start of the third replicate, the first Ctrl-C or SIGTERM ends the run
// with what a run over the first two alone prints and writes, then the
// message that says so, status 2; held at the second, with the console of a
// run without replicates, no report over them and the message that none
// was made; a second signal there ends the run at once, status 130 or 143,
// with everything printed before it in the captured standard output and no
// temporary file left. Timing lines and blank lines are not compared.
void check_stops_during_replicates(const std::string& binary,
                                   const std::vector<std::string>& before,
                                   const std::vector<std::string>& after, uint64_t seed,
                                   const std::vector<std::pair<std::string, std::string>>& files,
                                   const std::string& report);
