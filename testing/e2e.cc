/*
 * Runs the command-line programs as child processes in temporary directories and compares their
 * streams, exit status and files with what a test expects. An ordinary run goes from run_program
 * through run_unconverted to run_once, which forks, waits under a deadline and reads the streams
 * back from files; the line ends are converted on the way out. Runs that are to be signalled go
 * through run_signalled instead, which reads pipes so that it can answer a line as it appears.
 * Texts that depend on the platform come from a separate probe program, asked once per process and
 * kept in function statics.
 */
#include "e2e.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "reference.h"

namespace {

// Binary mode keeps the bytes as the program wrote them. A file that cannot be opened gives the
// same empty string as an empty file, so a caller that must tell them apart checks for the file
// first, as temp_dir::read does.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Depth first, since rmdir takes an empty directory only. lstat looks at a symbolic link itself,
// so a link is unlinked and what it points to stays untouched. Failures are passed over: this runs
// from a destructor.
void remove_tree(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // A directory whose permissions were taken away could be neither listed nor emptied, so the
    // owner's are restored first.
    chmod(path.c_str(), 0700);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
    if (dir) {
      while (dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") remove_tree(path + "/" + name);
      }
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Names of the new files a report is written to before it is renamed.
bool is_temporary(const std::string& name) {
  // ".r.txt.tmp" counts; "r.tmp" lacks the leading dot, and ".tmp" alone is too short to hold a
  // name between dot and ending.
  return name.size() > 4 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// The temporary files below `path`, with their paths from it.
void find_temporaries(const std::string& path, const std::string& shown,
                      std::vector<std::string>& found) {
  // A directory that cannot be opened adds nothing to `found`.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) return;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // lstat again, so that a link to a directory is not descended into and a link back up cannot
    // make the search endless.
    if (lstat((path + "/" + name).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      // `shown` grows with the depth: a file .a.tmp in sub is reported as "sub/.a.tmp".
      find_temporaries(path + "/" + name, shown + name + "/", found);
    } else if (is_temporary(name)) {
      found.push_back(shown + name);
    }
  }
}

// Windows executables begin with the two bytes "MZ". A missing file, or one shorter than two
// bytes, reads fewer than two and gives false.
bool starts_a_windows_program(const std::string& binary) {
  std::ifstream in(binary, std::ios::binary);
  char header[2] = {};
  in.read(header, 2);
  return in.gcount() == 2 && header[0] == 'M' && header[1] == 'Z';
}

// The command put in front of the program under test, split at white space without regard to
// quotes, so no word of it can contain a space. With the variable unset the list is empty and the
// program is started directly.
std::vector<std::string> wrapper_words() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("DIV_TEST_WRAPPER");
  if (wrapper == nullptr) return words;
  std::istringstream in(wrapper);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Looks for `program` anywhere within a word, so a full path such as /usr/bin/wine64 counts as
// "wine".
bool wrapper_words_name(const char* program) {
  for (const std::string& word : wrapper_words()) {
    if (word.find(program) != std::string::npos) return true;
  }
  return false;
}

// The output of a quick computation that a loaded machine or a checker
// such as valgrind slowed past the change of the clock's second `seconds`
// times, as it reads when quick: each reading of the time up to `seconds`
// at 0, and divdrop's early reading (shown once V(S) took two seconds)
// left out. The caller accepts it only for a run that did span them.
std::string as_if_quick(const std::string& out, long seconds) {
  // Matches a whole early reading: its line, the line of the expected remaining time if there is
  // one, and the blank line after them.
  static const std::regex early(
      R"(calculation time: (\d+) s\.\n(expected remaining time: \d+ s\.\n)?\n)");
  static const std::regex reading(R"((calculation time: |calculation time \(in seconds\): )(\d+))");
  // Both bounds are inclusive. The caller's `least` is 2 for an early reading and 0 for an
  // ordinary one.
  const auto within = [seconds](const std::string& digits, long least) {
    const long taken = std::stol(digits);
    return taken >= least && taken <= seconds;
  };
  // Early readings are cut before any time is set to 0: once zeroed, they would fall below their
  // bound of 2 and stay in the text. With `seconds` 3, "calculation time: 2 s." and its blank line
  // go, a later "calculation time: 3" becomes 0, and a reading of 7 stays and makes the comparison
  // fail.
  std::string kept;
  auto from = out.cbegin();
  for (std::sregex_iterator m(out.begin(), out.end(), early), end; m != end; ++m) {
    // `from` is left where it was, so the text of a match that is kept goes along with the next
    // append.
    if (!within((*m)[1].str(), 2)) continue;
    kept.append(from, (*m)[0].first);
    from = (*m)[0].second;
  }
  kept.append(from, out.cend());
  std::string quick;
  from = kept.cbegin();
  for (std::sregex_iterator m(kept.begin(), kept.end(), reading), end; m != end; ++m) {
    quick.append(from, (*m)[2].first);
    // Group 2 holds the digits alone; the words before them were copied by the append above.
    quick += within((*m)[2].str(), 0) ? "0" : (*m)[2].str();
    from = (*m)[2].second;
  }
  quick.append(from, kept.cend());
  return quick;
}

// Declared ahead of its definition because probe() needs it here.
program_run run_unconverted(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& input, const std::string& directory,
                            int timeout_seconds, const std::string& stdout_path);

// One answer of the platform probe, run as the programs are, in
// `directory` (by default a fresh one).
program_run probe(const std::string& what, const std::string& directory = "") {
  // A probe named in the environment goes before the built one; an empty value counts as unset.
  const char* named = std::getenv("DIV_PLATFORM_PROBE");
#ifdef DIV_PLATFORM_PROBE
  const std::string binary = named != nullptr && *named != '\0' ? named : DIV_PLATFORM_PROBE;
#else
  if (named == nullptr || *named == '\0') throw std::runtime_error("no platform probe was built");
  const std::string binary = named;
#endif
  // Made even when the caller names a directory, in which case the run does not start in it.
  temp_dir dir;
  mkdir(dir.file("d").c_str(), 0700);
  // The unconverted run is needed here: run_program converts line ends with an answer of this very
  // probe, and would come back to as_read_in_text_mode while its static is still being set.
  program_run run =
      run_unconverted(binary, {what}, "", directory.empty() ? dir.path() : directory, 300, "");
  if (run.status != 0) {
    // A static whose initialization ends by an exception stays unset, so the callers that keep an
    // answer ask the probe again at their next call.
    throw std::runtime_error("the platform probe failed on " + what + ": " + run.err);
  }
  return run;
}

// Text written in text mode, with the platform's line ends as "\n".
std::string as_read_in_text_mode(std::string text) {
  static const std::string line_end = probe("line_end").out;
  // An empty line end has to leave here too: find() would match it at every position and the loop
  // below would not advance.
  if (line_end == "\n" || line_end.empty()) return text;
  std::string read;
  // With "\r\n" as the line end, "a\r\nb" is found at 1, gives "a\n", goes on at 3 and ends with
  // the tail "b". A "\r" on its own is kept.
  for (size_t at = 0;;) {
    const size_t end = text.find(line_end, at);
    if (end == std::string::npos) return read + text.substr(at);
    read += text.substr(at, end - at) + "\n";
    at = end + line_end.size();
  }
}

}  // namespace

// The environment variable replaces the built path, so the same tests can be pointed at another
// binary; set but empty, it counts as unset.
std::string program_binary(const char* variable, const char* built) {
  const char* named = std::getenv(variable);
  return named != nullptr && *named != '\0' ? named : built;
}

// The probe runs at the first call and its answer serves the rest of the process, as in the four
// functions after this one.
std::string nan_text() {
  static const std::string text = probe("nan").out;
  return text;
}

std::string missing_file_text() {
  static const std::string text = probe("missing").out;
  return text;
}

std::string directory_text() {
  static const std::string text = probe("directory").out;
  return text;
}

std::string full_device_text() {
  static const std::string text = probe("full_device").out;
  return text;
}

std::string read_only_text() {
  static const std::string text = probe("read_only").out;
  return text;
}

// Both sides must agree: the probe, run as the programs are, gave a text for it, and the test
// process itself may write to the device.
bool has_full_device() { return !full_device_text().empty() && access("/dev/full", W_OK) == 0; }

// The bytes unconverted, unlike temp_dir::read; a missing file gives an empty string.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted, because readdir promises no order and callers compare the list whole. A directory that
// cannot be opened gives an empty list.
std::vector<std::string> directory_names(const std::string& path) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) return names;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest allows one capture of stdout at a time, so `work` must not start another. The flush
// moves what stdio still buffers into the captured stream before it is read.
std::string printed(const std::function<void()>& work) {
  testing::internal::CaptureStdout();
  work();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The directory has a random name, so it is cut from the output to let a fixed text be compared:
// "<directory>/m.txt" becomes "m.txt". The path without a slash after it is left as it is.
std::string printed_in(const temp_dir& dir, const std::function<void()>& work) {
  std::string out = printed(work);
  const std::string prefix = dir.path() + "/";
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix)) {
    out.erase(at, prefix.size());
  }
  return out;
}

// A name is taken both below `folder` and in this directory. A source that cannot be read ends up
// as an empty file here.
void temp_dir::copy_in(const std::string& folder, const std::vector<std::string>& names) const {
  for (const std::string& name : names) write(name, file_bytes(folder + "/" + name));
}

temp_dir::temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/div_e2e_XXXXXX";
  // mkdtemp replaces the six X in place, so it needs a writable buffer ending in a zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

// The directory goes with everything in it, so paths from file() are good only while the object
// lives.
temp_dir::~temp_dir() { remove_tree(path_); }

// Binary mode writes the content byte for byte, and a file of that name is replaced.
void temp_dir::write(const std::string& name, const std::string& content) const {
  std::ofstream out(file(name), std::ios::binary);
  out << content;
}

// No value means no such file, which keeps a missing report apart from an empty one. stat follows
// links, so a link whose target is missing counts as missing too.
std::optional<std::string> temp_dir::read(const std::string& name) const {
  struct stat info {};
  if (stat(file(name).c_str(), &info) != 0) return std::nullopt;
  return as_read_in_text_mode(slurp(file(name)));
}

// The form most tests use: the streams come with "\n" line ends whatever the platform wrote, so
// expected texts need a single version.
program_run run_program(const std::string& binary, const std::vector<std::string>& args,
                        const std::string& input, const std::string& directory, int timeout_seconds,
                        const std::string& stdout_path) {
  program_run run = run_unconverted(binary, args, input, directory, timeout_seconds, stdout_path);
  run.out = as_read_in_text_mode(run.out);
  run.err = as_read_in_text_mode(run.err);
  return run;
}

// Starts the program without the wrapper's words and by its path alone, since execv does not
// search PATH. Pipes take the place of run_once's files because a signal has to follow its line at
// once.
program_run run_signalled(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& directory, const std::vector<signal_step>& steps,
                          const std::vector<std::string>& environment) {
  int out_channel[2];
  int err_channel[2];
  program_run run;
  if (pipe(out_channel) != 0) return run;
  if (pipe(err_channel) != 0) {
    close(out_channel[0]);
    close(out_channel[1]);
    return run;
  }
  std::vector<std::string> words = {binary};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into `words`, which must not change from here until the exec.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out_channel[1], 1) < 0 || dup2(err_channel[1], 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      // _exit and not exit: the child is a copy of the test process and must not flush its buffers
      // or run its exit handlers. 127 is the shell's status for a command that could not be
      // started.
      _exit(127);
    }
    // The streams now hang on descriptors 1 and 2; the originals would otherwise be inherited by
    // the program.
    for (const int end : {out_channel[0], out_channel[1], err_channel[0], err_channel[1]}) {
      close(end);
    }
    // As at a terminal, whatever the test's own start ignores (a run in the
    // background ignores Ctrl-C, and a program keeps a signal ignored).
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
    for (const std::string& setting : environment) {
      // The first '=' divides name from value, so "A=b=c" sets A to "b=c".
      const size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // As long as the parent held a write end itself, its reads would not reach the end of the stream
  // and the loop below would not finish.
  close(out_channel[1]);
  close(err_channel[1]);
  if (child < 0) {
    close(out_channel[0]);
    close(err_channel[0]);
    return run;
  }
  // Each step's line, read as it comes, searched from where the last one
  // ended; both streams to their end. Only the reaction to the last signal
  // is bounded in time: reaching a line never is.
  size_t step = 0;
  // Moves past each line that was answered, so two steps with the same text need two lines.
  size_t searched_from = 0;
  // The greatest time point stands for no bound; poll then gets -1 and waits as long as it takes.
  std::chrono::steady_clock::time_point reaction_bound =
      std::chrono::steady_clock::time_point::max();
  // Keeps the kill to a single one and, at the end, keeps this function's own SIGKILL from being
  // reported as the program's status.
  bool killed = false;
  pollfd streams[2] = {{out_channel[0], POLLIN, 0}, {err_channel[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  // Ends once both pipes are closed. A finished stream gets descriptor -1, which poll skips, so
  // the array keeps its two places.
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    int wait_ms = -1;
    if (reaction_bound != std::chrono::steady_clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          reaction_bound - std::chrono::steady_clock::now());
      // A bound already past must give 0: a negative wait would mean no limit to poll.
      wait_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    const int ready = poll(streams, 2, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    // poll returns 0 only when a bound ran out. After the kill the bound is lifted, and the loop
    // goes on to collect what is still in the pipes until they close.
    if (ready == 0 && !killed) {
      kill(child, SIGKILL);
      killed = true;
      reaction_bound = std::chrono::steady_clock::time_point::max();
      run.err +=
          "[killed: no end within " + std::to_string(reaction_seconds) + " s of the last signal]";
      continue;
    }
    for (size_t k = 0; k < 2; ++k) {
      // Any event leads to a read, since a closed pipe may report a hang-up without readable data;
      // the read then returns 0 and the stream is closed below.
      if (streams[k].fd < 0 || streams[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(streams[k].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(streams[k].fd);
        streams[k].fd = -1;
        continue;
      }
      texts[k]->append(buffer, static_cast<size_t>(got));
    }
    // One read may bring the lines of several steps, so the search goes on until a step's line is
    // not there yet.
    while (step < steps.size()) {
      const size_t at = run.err.find(steps[step].line_start, searched_from);
      if (at == std::string::npos || (at != 0 && run.err[at - 1] != '\n')) break;
      const size_t line_end = run.err.find('\n', at);
      // The signal waits for the whole line; a partial one is looked at again when more text
      // comes.
      if (line_end == std::string::npos) break;
      kill(child, steps[step].signal_number);
      searched_from = line_end + 1;
      if (++step == steps.size()) {
        reaction_bound = std::chrono::steady_clock::now() + std::chrono::seconds(reaction_seconds);
      }
    }
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  // The shell's convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143, the values
  // check_stops_during_replicates expects.
  if (WIFSIGNALED(wait_status) && !killed) run.status = 128 + WTERMSIG(wait_status);
  return run;
}

program_run run_signalled_after_line(const std::string& binary,
                                     const std::vector<std::string>& args,
                                     const std::string& directory, const std::string& line_start,
                                     int signal_number) {
  return run_signalled(binary, args, directory, {{line_start, signal_number}});
}

namespace {

// The environment that holds a run at `point`, the line the run writes
// there and the one it writes once the stop is noted.
std::string hold_at(const std::string& point) { return "DIV_TEST_HOLD=" + point; }

std::string hold_line(const std::string& point) { return "test hold: " + point + "\n"; }

const char* const stop_noted_line = "test hold: stop noted\n";

}  // namespace

// Starts the program with a hold and sends the first signal when the hold's line appears, so the
// stop falls at a known point of the calculation and not after a guessed wait. `signals` must hold
// at least one; at() throws otherwise.
program_run run_held(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& directory, const std::string& hold,
                     const std::vector<int>& signals) {
  // "replicate 3 until killed" gives the point "replicate 3"; without " until" the find fails and
  // the whole text is the point. The environment still receives the full text.
  const std::string point = hold.substr(0, hold.find(" until"));
  std::vector<signal_step> steps = {{hold_line(point), signals.at(0)}};
  // The second signal waits for the line saying that the first was noted: two equal signals sent
  // close together can merge into one.
  if (signals.size() > 1) steps.push_back({stop_noted_line, signals[1]});
  const program_run run = run_signalled(binary, args, directory, steps, {hold_at(hold)});
  // Searching backwards from position 0 tests whether stderr begins with the line, so anything
  // written before the hold fails the check.
  EXPECT_EQ(run.err.rfind(hold_line(point), 0), 0u) << run.err;
  return run;
}

std::vector<std::string> temporaries_left(const std::string& directory) {
  std::vector<std::string> found;
  find_temporaries(directory, "", found);
  return found;
}

namespace {

program_run run_once(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& input, const std::string& directory, int timeout_seconds,
                     const std::string& stdout_path) {
  // The streams go through files kept outside the run's directory.
  if (wrapper_words_name("wine") && !starts_a_windows_program(binary)) {
    ADD_FAILURE() << binary
                  << " is no Windows program, and wine would start it detached: name the "
                     "preset's program";
    return program_run{};
  }
  std::vector<std::string> words = wrapper_words();
  // Apart from the run's directory, the streams neither show up among its files nor take room on
  // the disk that check_full_disk fills.
  temp_dir streams;
  streams.write("in", input);
  words.push_back(binary);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const std::string in_path = streams.file("in");
  const std::string out_path = stdout_path.empty() ? streams.file("out") : stdout_path;
  const std::string err_path = streams.file("err");
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    // A path given for stdout must exist already and is opened as it is, neither created nor cut
    // short, which suits a device such as /dev/full. The streams are opened before the chdir, so a
    // relative path counts from the test's own directory.
    const int out = stdout_path.empty() ? open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                        : open(out_path.c_str(), O_WRONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    // execvp finds a wrapper such as wine on PATH. A relative path containing a slash is resolved
    // after the chdir, so from the run's directory.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  program_run run;
  if (child < 0) return run;
  int wait_status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    // Asks without blocking, every 2 ms, since a blocking wait could not keep the deadline.
    const pid_t done = waitpid(child, &wait_status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Reaps the killed child, so that it has stopped writing before its files are read.
      waitpid(child, &wait_status, 0);
      run.out = slurp(out_path);
      run.err = slurp(err_path) + "[killed after the time limit]";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Output sent to a given path is not read back: /dev/full, for one, yields zero bytes without
  // end.
  run.out = stdout_path.empty() ? slurp(out_path) : "";
  run.err = slurp(err_path);
  // A run ended by a signal gives -1 here, unlike run_signalled, which tells the signal's number.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}

program_run run_unconverted(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& input, const std::string& directory,
                            int timeout_seconds, const std::string& stdout_path) {
  // At most three runs in all. With a path given for stdout the output was not collected, so an
  // empty `out` proves nothing and no run is repeated.
  program_run run = run_once(binary, args, input, directory, timeout_seconds, stdout_path);
  // Wine now and then fails to start a program while others start beside
  // it: status 1 and nothing written (seen twice in about a dozen runs of
  // the tests under Wine). Every status 1 of the programs comes with a
  // message, so such a run, its output taken here, is made again, twice at
  // most.
  for (int again = 0; again < 2 && run.status == 1 && run.out.empty() && run.err.empty() &&
                      stdout_path.empty() && wrapper_words_name("wine");
       ++again) {
    run = run_once(binary, args, input, directory, timeout_seconds, stdout_path);
  }
  return run;
}

}  // namespace

bool writes_to_full_device(const e2e_case& c) {
  bool full = c.stdout_path == "/dev/full";
  // The device may also be reached through a link in the case's directory, such as a report's name
  // pointing to it.
  for (const auto& link : c.links) full |= link.second == "/dev/full";
  return full;
}

// Lays out the case's files, runs the program once among them and compares streams, status and
// files. The files come before the hard links, which need an existing file, and the write
// permissions go last, when everything is in place.
void check_case(const std::string& binary, const e2e_case& c) {
  SCOPED_TRACE("case " + c.name);
  if (writes_to_full_device(c) && !has_full_device()) {
    GTEST_SKIP() << "no /dev/full for the programs under test: " << c.name;
  }
  temp_dir dir;
  for (const auto& [name, content] : c.files) dir.write(name, content);
  for (const std::string& name : c.directories) mkdir(dir.file(name).c_str(), 0700);
  for (const auto& [name, target] : c.links) {
    ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0) << std::strerror(errno);
  }
  for (const auto& [name, file] : c.hard_links) {
    ASSERT_EQ(link(dir.file(file).c_str(), dir.file(name).c_str()), 0) << std::strerror(errno);
  }
  for (const std::string& name : c.read_only) {
    ASSERT_EQ(chmod(dir.file(name).c_str(), 0444), 0) << std::strerror(errno);
  }
  // Whole seconds of the clock, as the programs' readings may be: a run from 10.9 to 11.1 spans 1
  // although it took 0.2 s.
  const std::time_t started = std::time(nullptr);
  const program_run run = run_program(binary, c.args, c.input, dir.path(), 300, c.stdout_path);
  const long spanned = static_cast<long>(std::time(nullptr) - started);
  // The looser comparison needs a run that crossed a second and a text that already differs; a run
  // within one second must match exactly.
  if (spanned > 0 && run.out != c.out && as_if_quick(run.out, spanned) == c.out) {
    // the run straddled seconds; nothing but the readings of time differs
  } else {
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
  for (const auto& [name, expected] : c.after) {
    const std::optional<std::string> actual = dir.read(name);
    // An entry without a value demands that the file be absent after the run.
    if (expected) {
      ASSERT_TRUE(actual.has_value()) << name << " was not written";
      EXPECT_EQ(*actual, *expected) << "in " << name;
    } else {
      EXPECT_FALSE(actual.has_value()) << name << " should not exist";
    }
  }
  std::vector<std::string> temporaries;
  find_temporaries(dir.path(), "", temporaries);
  for (const std::string& name : temporaries) ADD_FAILURE() << "the run left " << name;
  for (const auto& [name, pieces] : c.holds) {
    const std::optional<std::string> actual = dir.read(name);
    ASSERT_TRUE(actual.has_value()) << name << " was not written";
    for (const std::string& piece : pieces) {
      EXPECT_NE(actual->find(piece), std::string::npos) << name << " lacks " << piece;
    }
  }
}

// Fills a 64 KiB file system to its last byte, runs the program there and expects status 1, a
// message beginning with `failing`, the input files unchanged and no new name in the directory.
void check_full_disk(const std::string& binary, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& files,
                     const std::string& failing) {
  if (geteuid() != 0) GTEST_SKIP() << "only root mounts the small file system of a full disk";
  temp_dir dir;
  const std::string disk = dir.file("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0) << std::strerror(errno);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
  }
  // Declared after `dir` and so destroyed before it: the disk is unmounted before the directory is
  // removed, also when an ASSERT returns early. A mount point could not be removed.
  struct unmount_at_end {
    std::string path;
    ~unmount_at_end() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  std::vector<std::string> names = {"filler"};
  for (const auto& [name, content] : files) {
    // The unnamed stream closes at the end of the statement, so the content is on the disk before
    // the filler takes the remaining room.
    std::ofstream(disk + "/" + name, std::ios::binary) << content;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  {
    // Whole pages first, then the rest of the last one byte by byte.
    const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(filler, 0) << std::strerror(errno);
    const std::vector<char> page(4096, 'x');
    // 64k is sixteen pages of 4096 bytes, less what the input files took. write returns -1 once
    // nothing more fits.
    while (write(filler, page.data(), page.size()) > 0) {
    }
    while (write(filler, page.data(), 1) > 0) {
    }
    close(filler);
  }
  // The text of a full disk, from this very disk: under Wine, say, it is
  // an I/O error.
  const std::string full_disk_text = probe("full_disk", disk).out;
  const program_run run = run_program(binary, args, "", disk);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.err, failing + ": " + full_disk_text + "\n");
  for (const auto& [name, content] : files) {
    EXPECT_EQ(slurp(disk + "/" + name), content) << "in " << name;
  }
  // The filler and the inputs alone: a temporary report left behind would show here.
  EXPECT_EQ(directory_names(disk), names);
}

// Help and version must be answered even beside other options or a file that does not exist. The
// input offers a file name, so a program that went on to ask for one would print its prompt, which
// the last two checks look for.
void check_help_and_version(const std::string& binary, const std::string& name,
                            const std::string& usage) {
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } answers[] = {
      {{"--help"}, usage},
      {{"--help", "absent.txt"}, usage},
      {{"--exact", "--help"}, usage},
      {{"--version"}, name + " "},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.args[0] + (answer.args.size() > 1 ? " " + answer.args[1] : ""));
    temp_dir dir;
    const program_run run = run_program(binary, answer.args, "absent.txt\n", dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.compare(0, answer.first_line.size(), answer.first_line), 0) << run.out;
    EXPECT_EQ(run.out.find("Enter the name"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Press enter"), std::string::npos) << run.out;
  }
}

// Lines are cut with their "\n", so the prefix "\n" drops empty lines, as
// check_stops_during_replicates uses it. A last line without a line end is handled like the
// others.
std::string without_lines_starting(const std::string& text,
                                   const std::vector<std::string>& prefixes) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    bool dropped = false;
    for (const std::string& prefix : prefixes) {
      dropped = dropped || text.compare(start, prefix.size(), prefix) == 0;
    }
    if (!dropped) kept.append(text, start, end - start);
    start = end;
  }
  return kept;
}

// `args` must name m.txt, the file the matrix is written to. The report comes without a value if
// the run wrote none, and the caller decides whether that matters.
finished_run run_on_matrix(const std::string& binary, const std::string& matrix,
                           const std::vector<std::string>& args, const std::string& report,
                           const std::vector<std::string>& dropped) {
  temp_dir dir;
  dir.write("m.txt", matrix);
  const program_run run = run_program(binary, args, "", dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.err, "");
  return {without_lines_starting(run.out, dropped), dir.read(report)};
}

void check_same_bytes_whatever_the_threads(const std::string& binary, const std::string& report,
                                           const std::vector<std::string>& dropped) {
  // A fixed seed gives the same matrices in each run of the test; both kinds draw from one
  // generator, so their order is part of the result.
  std::mt19937_64 random(34);
  for (const matrix_kind kind : {matrix_kind::random_doubles, matrix_kind::integer_ties}) {
    SCOPED_TRACE(kind_name(kind));
    const std::string matrix = matrix_text(random_matrix(kind, 34, random));
    const finished_run one =
        run_on_matrix(binary, matrix, {"--exact", "--threads=1", "m.txt"}, report, dropped);
    // Without this, runs that wrote no report would compare equal to each other below.
    ASSERT_TRUE(one.report.has_value());
    for (const char* threads : {"--threads=8", "--threads=3"}) {
      const finished_run many =
          run_on_matrix(binary, matrix, {"--exact", threads, "m.txt"}, report, dropped);
      EXPECT_EQ(many.out, one.out) << threads;
      EXPECT_EQ(many.report, one.report) << threads;
    }
  }
}

std::string memory_message(const std::string& limit, const std::string& advised) {
  return "Error: the calculation needs more memory than its limit of " + limit +
         "!\nRaise the limit with --memory=SIZE before the file name (say --memory=" + advised +
         ").\n";
}

// Empty fields are kept: "a\t\tb" gives three, a tab at the end an empty last one. An empty line
// gives a row of one empty field, so front() and back() exist for any row returned.
std::vector<std::vector<std::string>> tsv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
      fields.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    fields.push_back(line.substr(from));
    rows.push_back(fields);
  }
  return rows;
}

// Compares a table's numbers with the rounded ones of the report, and returns the table's rows so
// that the caller can check further columns. Row 0, the header, is not compared.
std::vector<std::vector<std::string>> check_table_against_report(const std::string& table,
                                                                 const std::string& report) {
  const std::vector<std::vector<std::string>> got = tsv_rows(table);
  const std::vector<std::vector<std::string>> want = tsv_rows(report);
  EXPECT_EQ(got.size(), want.size()) << table;
  for (size_t r = 1; r < std::min(got.size(), want.size()); ++r) {
    const std::vector<std::string>& row = got[r];
    std::string label = want[r].front();
    // The report pads its labels with spaces; of a label made of spaces alone nothing is left, as
    // npos + 1 is 0.
    label.erase(label.find_last_not_of(' ') + 1);
    if (r == 1) label = "V(S)";  // "V(S)  ", "Set V(S)"
    EXPECT_EQ(row.front(), label);
    SCOPED_TRACE(label);
    EXPECT_GE(row.size(), 4U);
    for (size_t c = 1; c < std::min<size_t>(row.size(), 4); ++c) {
      // A figure the report has no column for must stand as NA in the table.
      if (c >= want[r].size()) {
        EXPECT_EQ(row[c], "NA");
        continue;
      }
      // Room for the longest double in %lf, which has 309 digits before the point.
      char text[400];
      // The table's number is rounded as the report prints it: 12.3456789 becomes "12.345679", and
      // "12.35" in column 3.
      std::snprintf(text, sizeof text, c == 3 ? "%.2lf" : "%lf", std::stod(row[c]));
      EXPECT_EQ(text, want[r][c]) << row[c];
    }
  }
  return got;
}

// Compares a summary in which just `proven` of the replicates were finished with that of a
// complete calculation. A figure given as two ends must enclose the complete one; if all were
// proven, the cells must be equal.
void check_partial_replicates(const std::string& partial, const std::string& whole, size_t proven,
                              size_t replicates) {
  const std::vector<std::vector<std::string>> got = tsv_rows(partial);
  const std::vector<std::vector<std::string>> want = tsv_rows(whole);
  ASSERT_EQ(got.size(), want.size()) << partial;
  ASSERT_FALSE(want.empty());
  std::vector<std::string> header = want.front();
  header.push_back("proven");
  ASSERT_EQ(got.front(), header);
  const std::vector<std::string> figures = {"loss_mean",    "loss_low",    "loss_high",
                                            "percent_mean", "percent_low", "percent_high"};
  // Single numbers even in a partial table. They may differ from the complete calculation's, so
  // only their form is checked.
  const std::vector<std::string> of_middles = {"loss_sd", "rank_best", "rank_worst"};
  const auto named = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (size_t r = 1; r < got.size(); ++r) {
    const std::vector<std::string>& row = got[r];
    SCOPED_TRACE(row.front());
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row.back(), std::to_string(proven));
    // Stops before the last column, `proven`, which the complete table lacks.
    for (size_t c = 0; c + 1 < row.size(); ++c) {
      SCOPED_TRACE(header[c]);
      const std::string& value = row[c];
      const std::string& reference = want[r][c];
      if (proven == replicates || reference == "NA") {
        EXPECT_EQ(value, reference);
      } else if (named(figures, header[c])) {
        // "1.5..2.25" has its dots at 3: the lower end is "1.5", the upper begins at 5, and a
        // reference of 2 lies between them.
        const size_t dots = value.find("..");
        ASSERT_NE(dots, std::string::npos) << value;
        EXPECT_LE(std::stod(value.substr(0, dots)), std::stod(reference)) << value;
        EXPECT_GE(std::stod(value.substr(dots + 2)), std::stod(reference)) << value;
      } else if (named(of_middles, header[c])) {
        EXPECT_EQ(value.find(".."), std::string::npos) << value;
      } else {
        EXPECT_EQ(value, reference);
      }
    }
  }
}

// Stops a run at chosen replicates and holds it to undisturbed runs: after two finished
// replicates, output and report must equal those of a run given just these two. `before` and
// `after` are the arguments on either side of the options and file name added here.
void check_stops_during_replicates(const std::string& binary,
                                   const std::vector<std::string>& before,
                                   const std::vector<std::string>& after, uint64_t seed,
                                   const std::vector<std::pair<std::string, std::string>>& files,
                                   const std::string& report) {
  std::mt19937_64 random(seed);
  const std::string matrix = matrix_text(random_matrix(matrix_kind::random_doubles, 16, random));
  std::vector<std::string> replicates;
  for (int r = 0; r < 4; ++r) {
    replicates.push_back(matrix_text(random_matrix(matrix_kind::random_doubles, 16, random)));
  }
  // Times vary from run to run, and blank lines go with them, so both are left out of the
  // comparisons.
  const auto untimed = [](const std::string& out) {
    return without_lines_starting(out, {"calculation time", "\n"});
  };
  // r.txt gets the first `count` matrices one after the other, so the run over two sees exactly
  // the replicates a stopped run finishes before the third.
  const auto prepared = [&](const temp_dir& dir, size_t count) {
    dir.write("m.txt", matrix);
    std::string text;
    for (size_t r = 0; r < count; ++r) text += replicates[r];
    dir.write("r.txt", text);
    for (const auto& [name, content] : files) dir.write(name, content);
  };
  const auto args_of = [&](bool replicated) {
    std::vector<std::string> args = before;
    args.push_back("--threads=1");
    if (replicated) args.push_back("--replicates=r.txt");
    args.push_back("m.txt");
    args.insert(args.end(), after.begin(), after.end());
    return args;
  };
  // What the stopped runs are held to.
  temp_dir alone_dir;
  prepared(alone_dir, 0);
  const program_run alone = run_program(binary, args_of(false), "", alone_dir.path());
  ASSERT_EQ(alone.status, 0) << alone.out;
  temp_dir two_dir;
  prepared(two_dir, 2);
  const program_run two = run_program(binary, args_of(true), "", two_dir.path());
  ASSERT_EQ(two.status, 0) << two.out;
  const std::string none_made =
      "The calculation stopped before the replicates' end: no summary over them was made.\n";
  const std::string over_two =
      "The run stopped before the replicates' end: the summary is over the 2 replicates done of " +
      std::to_string(replicates.size()) + ".\n";
  struct stop_case {
    const char* name;
    const char* hold;  // where the run is held
    std::vector<int> signals;
    int status;
  };
  // Held at the third, two replicates are done and summarized; held at the second, a single one
  // is, and no summary is made. Status 2 is a stop that still finished its output, 130 and 143 a
  // program ended by its second signal.
  const stop_case cases[] = {
      {"Ctrl-C at the third: the summary over two", "replicate 3", {SIGINT}, 2},
      {"SIGTERM at the third: the summary over two", "replicate 3", {SIGTERM}, 2},
      {"Ctrl-C at the second: no summary", "replicate 2", {SIGINT}, 2},
      {"a second Ctrl-C ends the run at once", "replicate 3 until killed", {SIGINT, SIGINT}, 130},
      {"a second SIGTERM ends the run at once",
       "replicate 3 until killed",
       {SIGTERM, SIGTERM},
       143},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    prepared(dir, replicates.size());
    const program_run run = run_held(binary, args_of(true), dir.path(), c.hold, c.signals);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Checked for the killed runs too, so not even those may leave a half-written report behind.
    EXPECT_TRUE(temporaries_left(dir.path()).empty());
    if (c.status != 2) {
      // Everything printed before the replicates, nothing lost.
      EXPECT_EQ(untimed(run.out), untimed(alone.out));
      EXPECT_FALSE(dir.read(report).has_value());
      continue;
    }
    if (std::string(c.hold) == "replicate 2") {
      EXPECT_EQ(untimed(run.out), untimed(alone.out) + none_made);
      EXPECT_FALSE(dir.read(report).has_value());
    } else {
      EXPECT_EQ(untimed(run.out), untimed(two.out) + over_two);
      EXPECT_EQ(dir.read(report), two_dir.read(report));
    }
  }
}
