/*
 * Gathers the memory and processor bounds the system tells and turns them into a default memory
 * limit and thread count. The platform readers fill memory_facts and processor_facts, each kept in
 * a function-local static, and default_memory_limit and thread_count_of work on those structs
 * alone. On Linux the group bounds start from the text of /proc/self/cgroup, which groups_of turns
 * into folders, and the smallest bound in their files wins. A bound of 0 is one not told, so
 * merging has to skip zeros, where a plain minimum would let an unknown bound win.
 */
#include "machine_facts.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif

#include "decimal_digits.h"

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;

// The smaller of two bounds, 0 standing for one the system does not tell.
uint64_t smaller_told(uint64_t a, uint64_t b) {
  // Two zeros give 0, so a loop can start from 0 and fold in its bounds in any order.
  if (a == 0) return b;
  return b == 0 ? a : std::min(a, b);
}

// A system file's text without the line end and blanks that close it.
std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  // Still a view into the caller's characters, so it must be used or copied while that text lives.
  return text;
}

#ifdef _WIN32
memory_facts read_memory_facts() {
  memory_facts facts;
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx needs dwLength set before the call and fails without it; after a failure
  // both fields stay 0.
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) != 0) {
    facts.physical = status.ullTotalPhys;
    facts.available = status.ullAvailPhys;
  }
  // The job the process runs in, if any; a process outside every job gets
  // no limit flags.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  // A null job handle asks about the job of the calling process.
  if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                nullptr) != 0) {
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) facts.group_limit = job.ProcessMemoryLimit;
    // Both limits can be set at once and the smaller is kept; a group_limit still at 0 must not
    // win the comparison.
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
  // Reads to the end without asking for a size, which files under /proc give as 0. Where the file
  // did not open, nothing is inserted and the text stays empty.
  text << file.rdbuf();
  return text.str();
}

memory_facts read_memory_facts() {
  memory_facts facts;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for what it cannot tell, which the casts would turn into a huge number.
  // Widening before the product keeps it from overflowing a 32-bit long.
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

processor_facts read_processor_facts() {
  processor_facts facts;
  facts.hardware = std::thread::hardware_concurrency();
  facts.cpu_set = cpu_set_processors();
#ifdef __linux__
  facts.group_quota = group_cpu_quota(system_file);
#endif
  return facts;
}

}  // namespace

const processor_facts& processor_facts_at_start() {
  // Read by whichever thread calls first, and on Linux the CPU set counted is that thread's own,
  // so the first call belongs before any pinning of threads.
  static const processor_facts facts = read_processor_facts();
  return facts;
}

uint64_t cpu_set_processors() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // Both masks are 0 where the process's threads span processor groups.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return 0;
  return std::bitset<8 * sizeof process>(process).count();
#elif defined(__linux__)
  // The kernel refuses a set smaller than its own: a machine of more
  // processors than a cpu_set_t holds asks again with a larger one.
  for (int processors = CPU_SETSIZE; processors <= (1 << 22); processors *= 2) {
    // The set must go back through CPU_FREE, a macro and hence wrapped in a lambda; this happens
    // on each return and before each retry.
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(
        CPU_ALLOC(processors), [](cpu_set_t* allocated) { CPU_FREE(allocated); });
    if (!set) return 0;
    const size_t size = CPU_ALLOC_SIZE(processors);
    if (sched_getaffinity(0, size, set.get()) == 0) {
      return static_cast<uint64_t>(CPU_COUNT_S(size, set.get()));
    }
    // EINVAL is the error a larger set can cure; any other ends the search as not told.
    if (errno != EINVAL) return 0;
  }
  return 0;
#else
  return 0;
#endif
}

int thread_count_of(const processor_facts& facts) {
  const uint64_t processors =
      smaller_told(facts.cpu_set != 0 ? facts.cpu_set : facts.hardware, facts.group_quota);
  // No known count, 0, becomes 1 thread, and 2048 becomes 1024. Clamping before the cast keeps a
  // huge quota from overflowing the int.
  return static_cast<int>(std::clamp(processors, uint64_t{1}, static_cast<uint64_t>(most_threads)));
}

const memory_facts& memory_facts_at_start() {
  static const memory_facts facts = read_memory_facts();
  return facts;
}

uint64_t default_memory_limit(const memory_facts& facts) {
  uint64_t limit = 0;
  for (const uint64_t bound : {facts.physical / 2, facts.available, facts.group_limit}) {
    limit = smaller_told(limit, bound);
  }
  if (limit == 0) return uint64_t{4} << 30;
  // The division drops what is below a whole MiB: 100 KiB gives 0, which the maximum lifts to 1
  // MiB.
  return std::max(mib, limit / mib * mib);
}

uint64_t suggested_memory_limit(uint64_t limit) {
  constexpr uint64_t smallest = uint64_t{32} << 20;
  // Above half of UINT64_MAX doubling would wrap, so such a limit comes back unchanged.
  return limit > UINT64_MAX / 2 ? limit : std::max(2 * limit, smallest);
}

machine_defaults defaults_of(const memory_facts& memory, const processor_facts& processors) {
  return {default_memory_limit(memory), thread_count_of(processors)};
}

const machine_defaults& machine_defaults_at_start() {
  static const machine_defaults defaults =
      defaults_of(memory_facts_at_start(), processor_facts_at_start());
  return defaults;
}

uint64_t meminfo_available(const std::string& meminfo) {
  std::istringstream lines(meminfo);
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  // Takes three words a turn, so it counts on lines of key, number and unit. Lines without a unit,
  // such as HugePages_Total, would break the rhythm, but Linux puts them below MemAvailable.
  while (lines >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

control_groups groups_of(const std::string& self_cgroup, const std::string& controller) {
  // Lines "hierarchy:controllers:path"; v2's has hierarchy 0 and no
  // controllers.
  std::string v1_path;
  std::string v1_folder;  // the hierarchy's, named after its controllers
  std::string v2_path;
  bool v1 = false;
  bool v2 = false;
  std::istringstream lines(self_cgroup);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    // The outer commas make the search match whole names: ",cpu," is in ",cpu,cpuacct," but not in
    // ",cpuset,".
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string path = line.substr(second + 1);
    if (controllers.find("," + controller + ",") != std::string::npos) {
      v1 = true;
      v1_path = path;
      v1_folder = controllers.substr(1, controllers.size() - 2) + "/";
    } else if (line.compare(0, first, "0") == 0 && controllers == ",,") {
      v2 = true;
      v2_path = path;
    }
  }
  control_groups groups;
  if (!v1 && !v2) return groups;
  groups.v1 = v1;
  const std::string prefix = v1 ? v1_folder : "";
  std::string path = v1 ? v1_path : v2_path;
  // The group, then each one above it: each may hold a lower limit. The
  // top one is a container's own group where the container is its root.
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    // The v1 memory path "/docker/abc" gives "memory/docker/abc/", "memory/docker/" and "memory/".
    // Each turn drops one part of the path, so the loop ends at the empty one.
    groups.folders.push_back(path.empty() ? prefix : prefix + path + "/");
    if (path.empty()) return groups;
    const size_t up = path.rfind('/');
    path = up == std::string::npos ? "" : path.substr(0, up);
  }
}

std::vector<std::string> cgroup_limit_files(const std::string& self_cgroup) {
  const control_groups groups = groups_of(self_cgroup, "memory");
  const std::string file = groups.v1 ? "memory.limit_in_bytes" : "memory.max";
  std::vector<std::string> files;
  for (const std::string& folder : groups.folders) files.push_back(folder + file);
  return files;
}

uint64_t cgroup_limit(const std::string& text) {
  // cgroup v1 says "no limit" with the largest multiple of a page below 2^63.
  constexpr uint64_t no_limit = uint64_t{1} << 62;
  const uint64_t value = decimal_digits_value(without_trailing_blanks(text)).value_or(0);
  return value >= no_limit ? 0 : value;
}

uint64_t cpu_quota_processors(const std::string& quota_and_period) {
  const std::string_view text = without_trailing_blanks(quota_and_period);
  // A second blank stays in the period's text, which is then refused: "200000 100000 5" gives 0.
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return 0;
  const std::optional<uint64_t> quota = decimal_digits_value(text.substr(0, blank));
  const std::optional<uint64_t> period = decimal_digits_value(text.substr(blank + 1));
  if (!quota || !period || *period == 0) return 0;
  // Rounds up by the remainder, as adding to the quota first could wrap: 150000 / 100000 is 1 with
  // a rest, so 2.
  return *quota / *period + (*quota % *period != 0 ? 1 : 0);
}

uint64_t group_memory_limit(const system_file_reader& read) {
  uint64_t smallest = 0;
  for (const std::string& file : cgroup_limit_files(read("/proc/self/cgroup"))) {
    smallest = smaller_told(smallest, cgroup_limit(read("/sys/fs/cgroup/" + file)));
  }
  return smallest;
}

uint64_t group_cpu_quota(const system_file_reader& read) {
  const control_groups groups = groups_of(read("/proc/self/cgroup"), "cpu");
  uint64_t smallest = 0;
  for (const std::string& folder : groups.folders) {
    const std::string at = "/sys/fs/cgroup/" + folder;
    // If v1's period cannot be read, the joined text is "200000 ", which is trimmed to one number
    // and counts as no quota.
    const std::string quota_and_period =
        groups.v1 ? std::string(without_trailing_blanks(read(at + "cpu.cfs_quota_us"))) + " " +
                        std::string(without_trailing_blanks(read(at + "cpu.cfs_period_us")))
                  : read(at + "cpu.max");
    smallest = smaller_told(smallest, cpu_quota_processors(quota_and_period));
  }
  return smallest;
}
