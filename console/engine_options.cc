#include "engine_options.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "console_frame.h"
#include "engine_settings.h"
#include "options.h"
#include "progress.h"

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;

#ifdef _WIN32
memory_facts read_memory_facts() {
  memory_facts facts;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) != 0) {
    facts.physical = status.ullTotalPhys;
    facts.available = status.ullAvailPhys;
  }
  // The job the process runs in, if any; a process outside every job gets
  // no limit flags.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                nullptr) != 0) {
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) facts.group_limit = job.ProcessMemoryLimit;
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0 &&
        (facts.group_limit == 0 || job.JobMemoryLimit < facts.group_limit)) {
      facts.group_limit = job.JobMemoryLimit;
    }
  }
  return facts;
}
#else
// The whole text of a small system file; empty when it cannot be read.
std::string system_file(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

memory_facts read_memory_facts() {
  memory_facts facts;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) {
    facts.physical = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
  }
#ifdef __linux__
  facts.available = meminfo_available(system_file("/proc/meminfo"));
  for (const std::string& file : cgroup_limit_files(system_file("/proc/self/cgroup"))) {
    const uint64_t limit = cgroup_limit(system_file("/sys/fs/cgroup/" + file));
    if (limit != 0 && (facts.group_limit == 0 || limit < facts.group_limit)) {
      facts.group_limit = limit;
    }
  }
#endif
  return facts;
}
#endif

// One decimal in the largest unit that is at least 1: "11.5G", "512M".
std::string approximate_size(uint64_t bytes) {
  static const char suffixes[] = {'T', 'G', 'M', 'K'};
  for (int k = 0; k < 4; ++k) {
    const uint64_t unit = uint64_t{1} << (40 - 10 * k);
    if (bytes >= unit) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f",
                    static_cast<double>(bytes) / static_cast<double>(unit));
      std::string number(text);
      if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0) {
        number.resize(number.size() - 2);
      }
      return number + suffixes[k];
    }
  }
  return std::to_string(bytes);
}

bool error_stream_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

constexpr int64_t most_threads = 1024;

}  // namespace

const memory_facts& memory_facts_at_start() {
  static const memory_facts facts = read_memory_facts();
  return facts;
}

uint64_t default_memory_limit(const memory_facts& facts) {
  uint64_t limit = 0;
  for (const uint64_t bound : {facts.physical / 2, facts.available, facts.group_limit}) {
    if (bound != 0 && (limit == 0 || bound < limit)) limit = bound;
  }
  if (limit == 0) return uint64_t{4} << 30;
  return std::max(mib, limit / mib * mib);
}

std::string memory_option_help(uint64_t default_limit) {
#ifdef _WIN32
  const char* group = "the job's limit";
#else
  const char* group = "the control group's limit";
#endif
  return std::string(
             "most memory the calculation may use, with K, M or G;\n"
             "                         default the smallest of half the physical memory,\n"
             "                         the memory available and ") +
         group + "\n                         (here " + approximate_size(default_limit) + ")";
}

uint64_t meminfo_available(const std::string& meminfo) {
  std::istringstream lines(meminfo);
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (lines >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

std::vector<std::string> cgroup_limit_files(const std::string& self_cgroup) {
  // Lines "hierarchy:controllers:path"; v2's has hierarchy 0 and no
  // controllers.
  std::string v1_path;
  std::string v1_directory;  // the hierarchy's, named after its controllers
  std::string v2_path;
  bool v1 = false;
  bool v2 = false;
  std::istringstream lines(self_cgroup);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string path = line.substr(second + 1);
    if (controllers.find(",memory,") != std::string::npos) {
      v1 = true;
      v1_path = path;
      v1_directory = controllers.substr(1, controllers.size() - 2) + "/";
    } else if (line.compare(0, first, "0") == 0 && controllers == ",,") {
      v2 = true;
      v2_path = path;
    }
  }
  if (!v1 && !v2) return {};
  const std::string prefix = v1 ? v1_directory : "";
  const std::string file = v1 ? "memory.limit_in_bytes" : "memory.max";
  std::string path = v1 ? v1_path : v2_path;
  // The group, then each one above it: each may hold a lower limit. The
  // top one is a container's own group where the container is its root.
  std::vector<std::string> files;
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    files.push_back(prefix + (path.empty() ? "" : path + "/") + file);
    if (path.empty()) return files;
    const size_t up = path.rfind('/');
    path = up == std::string::npos ? "" : path.substr(0, up);
  }
}

uint64_t cgroup_limit(const std::string& text) {
  // cgroup v1 says "no limit" with the largest multiple of a page below 2^63.
  constexpr uint64_t no_limit = uint64_t{1} << 62;
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  if (end == 0 || end > 20) return 0;
  uint64_t value = 0;
  for (size_t k = 0; k < end; ++k) {
    if (text[k] < '0' || text[k] > '9') return 0;
    const auto digit = static_cast<uint64_t>(text[k] - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value >= no_limit ? 0 : value;
}

engine_settings default_engine_settings() {
  engine_settings settings;
  settings.memory_limit = default_memory_limit(memory_facts_at_start());
  settings.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (settings.threads > most_threads) settings.threads = static_cast<int>(most_threads);
  if (error_stream_is_terminal()) settings.progress = progress_line_callback();
  return settings;
}

void add_engine_options(program_info& info) {
  // The programs' options live as long as the programs.
  static const std::string memory_help =
      memory_option_help(default_memory_limit(memory_facts_at_start()));
  info.options.insert(info.options.end(),
                      {
                          {"memory", option_value::required, "SIZE", memory_help.c_str()},
                          {"threads", option_value::required, "N",
                           "threads the calculation may use; default the hardware's"},
                      });
}

void add_time_limit_option(program_info& info) {
  info.options.push_back(
      {"time-limit", option_value::required, "DURATION",
       "with --exact, stop after DURATION (s, m or h) with every value\n"
       "                         found exactly and the others between two bounds"});
}

std::optional<double> parse_duration(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  const std::string unit(end);
  double scale = 0.0;
  if (unit.empty() || unit == "s") {
    scale = 1.0;
  } else if (unit == "m") {
    scale = 60.0;
  } else if (unit == "h") {
    scale = 3600.0;
  }
  // Digits and a point only: no sign, blank, exponent or hexadecimal form.
  bool plain = text[0] >= '0' && text[0] <= '9';
  for (const char* c = text.c_str(); c != end; ++c)
    plain = plain && ((*c >= '0' && *c <= '9') || *c == '.');
  if (scale == 0.0 || end == text.c_str() || !plain || !(number > 0.0) || !(number * scale < 1e9)) {
    return std::nullopt;
  }
  return number * scale;
}

namespace {

std::atomic<bool> interruption{false};

extern "C" void on_interrupt(int) {
  interruption.store(true);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

interruption_guard::interruption_guard() {
  interruption.store(false);
  std::signal(SIGINT, on_interrupt);
}

interruption_guard::~interruption_guard() { std::signal(SIGINT, SIG_DFL); }

const std::atomic<bool>* interruption_guard::interrupted() { return &interruption; }

int32_t read_engine_settings(const program_info& info, const parsed_options& options,
                             engine_settings& settings) {
  if (options.has("time-limit")) {
    const std::string text = options.value("time-limit").value_or("");
    const std::optional<double> seconds = parse_duration(text);
    if (!seconds) {
      report_bad_option(info, "invalid duration '" + text +
                                  "' for --time-limit (a number of seconds, or with s, m or h)");
      return 1;
    }
    settings.time_limit = *seconds;
  }
  if (options.has("memory")) {
    const std::string text = options.value("memory").value_or("");
    const std::optional<uint64_t> size = parse_size(text);
    if (!size) {
      report_bad_option(
          info, "invalid size '" + text + "' for --memory (a number of bytes, or with K, M or G)");
      return 1;
    }
    settings.memory_limit = *size;
  }
  int64_t threads = settings.threads;
  if (read_count_option(info, options, "threads", 1, most_threads, "number of threads", threads)) {
    return 1;
  }
  settings.threads = static_cast<int>(threads);
  return 0;
}

void report_partial_results(bool chart_asked) {
  if (chart_asked) std::printf("No chart was drawn: the results are partial.\n");
  std::printf(
      "The calculation stopped before its end: the values between two bounds are partial.\n");
  flush_console();
}

void report_memory_limit(uint64_t limit) {
  const std::string now = format_size(limit);
  // Twice the limit, but never a limit that the program's own share alone
  // would use up.
  constexpr uint64_t smallest_advice = uint64_t{32} << 20;
  const uint64_t advice = limit > UINT64_MAX / 2 ? limit : std::max(2 * limit, smallest_advice);
  const std::string twice = format_size(advice);
  std::printf(
      "Error: the calculation needs more memory than its limit of %s!\n"
      "Raise the limit with --memory=SIZE before the file name (say --memory=%s).\n",
      now.c_str(), twice.c_str());
}
