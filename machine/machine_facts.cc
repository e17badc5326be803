#include "machine_facts.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "decimal_digits.h"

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
  facts.group_limit = group_memory_limit(system_file);
#endif
  return facts;
}
#endif

}  // namespace

int thread_count_of(unsigned hardware) {
  return static_cast<int>(std::min(static_cast<int64_t>(std::max(1u, hardware)), most_threads));
}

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

uint64_t suggested_memory_limit(uint64_t limit) {
  constexpr uint64_t smallest = uint64_t{32} << 20;
  return limit > UINT64_MAX / 2 ? limit : std::max(2 * limit, smallest);
}

machine_defaults defaults_of(const memory_facts& facts, unsigned hardware_threads) {
  return {default_memory_limit(facts), thread_count_of(hardware_threads)};
}

const machine_defaults& machine_defaults_at_start() {
  static const machine_defaults defaults =
      defaults_of(memory_facts_at_start(), std::thread::hardware_concurrency());
  return defaults;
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
  const uint64_t value = decimal_digits_value(std::string_view(text).substr(0, end)).value_or(0);
  return value >= no_limit ? 0 : value;
}

uint64_t group_memory_limit(const system_file_reader& read) {
  uint64_t smallest = 0;
  for (const std::string& file : cgroup_limit_files(read("/proc/self/cgroup"))) {
    const uint64_t limit = cgroup_limit(read("/sys/fs/cgroup/" + file));
    if (limit != 0 && (smallest == 0 || limit < smallest)) smallest = limit;
  }
  return smallest;
}
