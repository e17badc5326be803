// The files of a run: its outputs checked against its inputs and against
// each other before it reads anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file a run reads or writes, as the user spelled it.
struct run_file {
  enum class role { input, report, option };
  role kind = role::input;
  std::string path;
  std::string option;  // of an option's file: the option, "--svg"
};

// Before anything is read: an output that is one of the inputs, or two
// outputs that are one file, give a message on standard output and 1.
int32_t refuse_clashing_files(const std::vector<run_file>& files);
