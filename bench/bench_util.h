// Helpers shared by the benchmarks: timing, and measuring a piece of work or
// a program run in a child process of its own, so that each peak memory
// figure belongs to that work alone.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct measured {
  double seconds = 0.0;
  long peak_kib = 0;
  int status = -1;
};

inline double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` in a forked child with standard output discarded.
inline measured in_child(const std::function<void()>& work) {
  measured m;
  std::fflush(stdout);
  std::fflush(stderr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(2);
    work();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_kib = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

// Runs a program in `directory` with standard output discarded.
inline measured run_binary(const std::string& binary, const std::vector<std::string>& args,
                           const std::string& directory) {
  std::vector<std::string> words{binary};
  words.insert(words.end(), args.begin(), args.end());
  return in_child([&] {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (chdir(directory.c_str()) != 0) _exit(2);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) _exit(2);
    execv(argv[0], argv.data());
    _exit(127);
  });
}

// Bytes the system could still give without swapping, or 0 when unknown.
inline uint64_t available_memory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (info >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return 0;
}
