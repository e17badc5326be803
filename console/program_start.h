// The one start-up of the suite's programs: the options, the input file's
// name, the files checked against each other, the matrix, the refusal of a
// set too large, the engine's settings and the pair list. A program's
// main.cc says only what is its own: its options, its other files, the size
// of set it takes and what it does with the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console_frame.h"
#include "distance_text.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "exact_values.h"  // max_exact_elements
#include "matrix_file.h"
#include "options.h"
#include "pair_list.h"
#include "replicates.h"
#include "run_files.h"

// How large a set a program takes.
enum class set_size_rule {
  by_exact,    // divtree, divdrop: 30, or `exact_limit` with --exact; beyond 30 a run ends with 0
  exact_only,  // divpool: `exact_limit` with --exact, any without
  engine       // divrisk: 64
};

// What the start-up hands the program: the arguments after the options
// (argv[0] first), the options, and what it has read.
struct started_run {
  int argc = 0;
  char** argv = nullptr;
  bool interactive = false;
  const parsed_options* options = nullptr;
  engine_settings settings;
  // Each replicate's time limit (replicate_settings): --replicate-time-limit,
  // by default --time-limit's; 0: none.
  double replicate_time_limit = 0.0;
  std::string file_name;
  // The format the matrix file was read in (--format; with auto, the one
  // found).
  matrix_format format = matrix_format::square;
  element_names names;
  // Whether the files of names (groups, risks, costs) read a name in double
  // quotes: a matrix not of the square format may give names with blanks.
  bool quoted_names = false;
  int32_t dimension = 0;
  pair_list list;
  // With --replicates: every matrix of its file, in the order of `names`.
  std::vector<distance_matrix> replicates;
};

// The settings the replicates start from: the run's, with each
// replicate's time limit.
engine_settings replicate_settings(const started_run& run);

struct program_steps {
  name_rule name = name_rule::only_argument;
  set_size_rule size = set_size_rule::by_exact;
  // The most elements --exact takes: the memo's, or up to max_exact_elements
  // for a program that names its subsets as element_subset.
  int32_t exact_limit = max_engine_elements;
  // Beside read_matrix's own: true after the message when the distances are
  // too large for the program's sums (refuse_large_distances); the message
  // starts with the prefix given ("replicate 3: ", or none).
  matrix_refusal refuse_matrix;
  // Reads the program's own options; 1 after reporting a bad value.
  std::function<int32_t(const parsed_options&)> read_options;
  // The files the run reads and writes besides the matrix file, which is
  // the first of the list; given the arguments after the options.
  std::function<std::vector<run_file>(int argc, char** argv)> files;
  // Whether a run with any option takes Ctrl-C as a stop in every phase
  // (divrisk); else only an --exact run of a program with --time-limit does.
  bool stops_with_any_option = false;
  // The rest of the run; its status, through end_run.
  std::function<int(started_run&)> run;
};

// Runs the program: names of up to 255 bytes with --long-names, the file
// of --replicates read after the matrix file and before the rest of the
// run, each in its --format; a bad option ends it with status 1 before
// anything is read, --help and --version with status 0; the rest runs
// guarded (run_guarded), interactive when no argument remains after the
// options.
int run_console_program(const program_info& info, const program_steps& steps, int argc,
                        char** argv);
