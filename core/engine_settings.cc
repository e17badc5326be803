/*
 * Chooses the memory and thread limits of a calculation, lets the command line override them, and
 * enforces the memory limit while it runs. The defaults come from the machine first;
 * read_engine_settings then replaces only what the user gave. During the calculation memory_budget
 * counts bytes and throws once a charge does not fit, and report_memory_limit words the message.
 */
#include "engine_settings.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

uint64_t physical_memory() {
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is filled in first.
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) != 0) return status.ullTotalPhys;
  return 0;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for an unknown value, which the unsigned casts below would turn into a huge
  // size.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
#endif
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

engine_settings default_engine_settings() {
  engine_settings settings;
  const uint64_t physical = physical_memory();
  // Zero means unknown and leaves the limit at the default of the settings record.
  if (physical != 0) settings.memory_limit = physical / 2;
  // hardware_concurrency may return 0 when it cannot tell, hence at least one.
  settings.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (settings.threads > most_threads) settings.threads = static_cast<int>(most_threads);
  settings.progress = error_stream_is_terminal();
  return settings;
}

void add_engine_options(program_info& info) {
  info.options.insert(info.options.end(),
                      {
                          {"memory", option_value::required, "SIZE",
                           "most memory the calculation may use, with K, M or G;\n"
                           "                         default half of the physical memory"},
                          {"threads", option_value::required, "N",
                           "threads the calculation may use; default the hardware's"},
                      });
}

int32_t read_engine_settings(const program_info& info, const parsed_options& options,
                             engine_settings& settings) {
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
  // Starts from the default; the upper bound of 1024 lets the result fit an int again.
  int64_t threads = settings.threads;
  if (read_count_option(info, options, "threads", 1, most_threads, "number of threads", threads)) {
    return 1;
  }
  settings.threads = static_cast<int>(threads);
  return 0;
}

memory_limit_exceeded::memory_limit_exceeded(uint64_t limit)
    : std::runtime_error("memory limit exceeded"), limit_(limit) {}

void memory_budget::charge(uint64_t bytes) {
  // Adding before checking keeps two threads from both claiming the same last bytes. With 100
  // usable and 90 used, a charge of 20 makes 110, is taken back to 90 and throws; a charge of 10
  // fits exactly. The second comparison catches a sum that wraps round.
  const uint64_t before = used_.fetch_add(bytes, std::memory_order_relaxed);
  if (before + bytes > usable_ || before + bytes < before) {
    used_.fetch_sub(bytes, std::memory_order_relaxed);
    throw memory_limit_exceeded(limit_);
  }
}

void report_memory_limit(uint64_t limit) {
  const std::string now = format_size(limit);
  // Twice the limit, but never a limit that the program's own share alone
  // would use up.
  constexpr uint64_t smallest_advice = uint64_t{32} << 20;
  // A limit above half the range is repeated as it is, since doubling would wrap. 10 MiB doubles
  // to 20 and is lifted to 32 MiB; 1 GiB gives 2 GiB.
  const uint64_t advice = limit > UINT64_MAX / 2 ? limit : std::max(2 * limit, smallest_advice);
  const std::string twice = format_size(advice);
  std::printf(
      "Error: the calculation needs more memory than its limit of %s!\n"
      "Raise the limit with --memory=SIZE before the file name (say --memory=%s).\n",
      now.c_str(), twice.c_str());
}
