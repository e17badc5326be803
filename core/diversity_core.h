// Diversity core: the distance matrix file, the sorted pair list, the
// closest-pair diversity recursion and the console frame shared by the three
// programs. Records are plain values; every array is an owning container.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diversity_memo.h"
#include "options.h"
#include "portable.h"

// ---------------------------------------------------------------------------
// Distance matrix file

// Longest element name a row may carry.
constexpr int max_name_length = 10;

// The n x n distances, row after row. Only values above the diagonal are used.
struct distance_matrix {
  int32_t dimension = 0;
  std::vector<double> values;

  double at(int32_t row, int32_t column) const {
    return values[static_cast<size_t>(row) * static_cast<size_t>(dimension) +
                  static_cast<size_t>(column)];
  }
};

// Element r's name is slot r, taken byte for byte from the file. Printing
// goes through name(r), which stops at a zero byte as the names always have.
struct element_names {
  std::vector<std::string> slots;

  const char* name(int32_t r) const { return slots[static_cast<size_t>(r)].c_str(); }
  int32_t size() const { return static_cast<int32_t>(slots.size()); }
};

// Reads the whole file, after a UTF-8 byte-order mark if it starts with one.
// Returns 0, or 1 after the defect has been reported (then neither record is
// to be used).
int32_t read_matrix(distance_matrix& matrix, const std::string& file_name, element_names& names);

// Reads one name: every byte up to white space (see is_white_space) or the
// end of the file; the character that ends it stays unread.
void read_name(std::FILE* file, std::string& slot);

// Every value of the diversity is a sum of at most n - 1 distances above
// the diagonal. True after "Error: the distances are too large to be added
// up: the largest is %g!" when `headroom` times such a sum could pass the
// largest double (read_matrix asks for a headroom of 2).
bool refuse_large_distances(const distance_matrix& matrix, double headroom);

void free_matrix(distance_matrix& matrix);

// ---------------------------------------------------------------------------
// Pairs

// A node of a binary tree of pairs; also the node of divtree's leaf tree.
struct pair_node {
  int32_t first = 0;
  int32_t second = 0;
  double distance = 0.0;
  std::unique_ptr<pair_node> left;
  std::unique_ptr<pair_node> right;
};

pair_node make_pair_node(int32_t first, int32_t second, double distance);

// Releases every node below `root`; the root record itself stays with its
// owner. Iterative, so a tree as deep as the number of pairs is fine.
void free_pair_tree(pair_node& root);

// Pairs in ascending order of distance; equal distances in ascending `first`,
// then `second`. Every derived list keeps this order, so the closest pair of
// any remaining set is entry 0.
struct pair_list {
  int64_t count = 0;
  std::vector<int32_t> first;
  std::vector<int32_t> second;
  std::vector<double> distance;
};

// Number of elements m of a set with c = m(m-1)/2 pairs.
int64_t element_count(int64_t pair_count);

// Sets `count` and zero-fills the three arrays.
void alloc_pair_list(pair_list& list, int64_t count);

// All pairs above the diagonal: a stable sort of the row-major pair sequence
// by distance, the order an unbalanced tree insertion would give.
pair_list build_pair_list(const distance_matrix& matrix);

void free_pair_list(pair_list& list);

// The list of the same set without the members, in the same order. Its
// count is (r*r - r)/2 for the r elements that remain, so the members must
// be distinct elements of the set; none gives a copy of the whole list.
pair_list drop_members(const pair_list& list, const std::vector<int32_t>& members);

// The list of the same set without element x (a member of the set).
pair_list drop_element(const pair_list& list, int32_t x);

// ---------------------------------------------------------------------------
// Result records

// One elimination path of divtree: count = n - 1 rows.
struct path_table {
  int32_t count = 0;
  std::vector<int32_t> representative;
  std::vector<int32_t> link;
  std::vector<double> distance;
  std::vector<double> cumulated;
};

// One row per element (divdrop) or per group (divpool).
struct contribution_table {
  int32_t count = 0;
  std::vector<int32_t> index;
  std::vector<double> v_without;
  std::vector<double> dv;
  std::vector<double> dv_percent;
};

// Sets `count` and zero-fills the four arrays.
void size_contribution_table(contribution_table& table, int32_t rows);

// Fills row `row` for item `index` (an element or a group) whose removal
// leaves V(S-i) = v_without: dV = V(S) - V(S-i) and dV / V(S) * 100, divided
// before it is multiplied.
void fill_contribution_row(contribution_table& table, int32_t row, int32_t index, double v_set,
                           double v_without);

void free_result_table(path_table& table);
void free_result_table(contribution_table& table);

// ---------------------------------------------------------------------------
// Report files

// A text report, tree or chart being written. It goes to a new file beside
// its target, put in the target's place by close() once it is whole, so
// that a run that fails leaves an earlier file as it was; a symbolic link
// is written through, and stays. A target that is no regular file (a
// device, a directory) is opened as it is. Remembers the first failed
// write, so that a full disk is reported instead of a confirmation.
class report_file {
 public:
  report_file() = default;
  report_file(const report_file&) = delete;
  report_file& operator=(const report_file&) = delete;
  // Without close(), the new file is removed and the target left as it was.
  ~report_file();

  // Opens `name` for writing: the new file is made now, so a target that
  // cannot be written is found before the results are. On failure prints
  // the system's error text after the name on the error stream and
  // returns 1.
  int32_t open(const std::string& name);

  DIV_PRINTF_FORMAT(2, 3) void print(const char* format, ...);

  // Puts the whole file in place. Returns 1 after reporting the first
  // write, close or rename error; the target is then as it was.
  int32_t close();

 private:
  int32_t open_directly(const char* mode);
  void discard();

  std::FILE* file_ = nullptr;
  std::string name_;           // as the user spelled it, for the messages
  std::string target_;         // the file the new one replaces
  std::string temporary_;      // the new file; empty when the target is written directly
  bool cut_at_close_ = false;  // written over in place: cut to its new length at close()
  int error_ = 0;
};

// Writes `text` whole to the file `name` as a report_file does; returns 1
// after a message.
int32_t write_text_file(const std::string& name, const std::string& text);

// ---------------------------------------------------------------------------
// Console frame

// Where the input file name may come from.
enum class name_rule {
  only_argument,      // divtree, divdrop: exactly one argument, else the prompt
  first_of_arguments  // divpool: the first of one or more arguments
};

// The file an argument names: the whole argument without the white space
// around it when that names a file there is (not a directory), so that a
// path may hold blanks; else its first word, as a "%s" conversion reads it.
std::string file_argument(const char* text);

// Fills `name` from the command line (file_argument) or the prompt. A typed
// name is the whole line, without its line end and the white space around
// it, when that names a file; else the first word, as a "%s" conversion
// reads it, and the rest of the line stays unread. Returns 1 after a
// message when no name could be had.
int32_t get_input_name(int argc, char** argv, name_rule rule, std::string& name);

// Flushes standard output, remembering the first failure for end_run.
void flush_console();

// "Press enter to quit...", then the rest of the answer's line, then Enter.
// Returns at the end of standard input.
void wait_for_enter();

// The one way out of every program: the final prompt in interactive mode,
// then the status; 1 when standard output could not be written.
int end_run(bool interactive, int status);

// The largest set divtree and divdrop compute without --exact: the plain
// recursion doubles its work with every element.
constexpr int32_t max_dimension = 30;

// True after "Error: the matrix dimension exceeds 30!" when the set of
// `dimension` elements is larger than that; such a run still ends with 0.
bool refuse_oversized_set(int32_t dimension);

// With more elements than the engine's masks hold: a message, and true.
bool refuse_beyond_engine(int32_t dimension);

// Runs a program's driver; a failed allocation or a broken precondition of
// the engine (a std::logic_error) ends it with a message and status 1
// instead of a crash, and so does a calculation stopped by its memory limit.
int run_guarded(bool interactive, const std::function<int()>& body);

// A driver given the arguments after the options, and the options.
using program_driver = int (*)(int argc, char** argv, bool interactive,
                               const parsed_options& options);

// Reads the options, then runs the driver guarded, on the arguments after
// them: interactive when no argument remains. A bad option ends the run with
// status 1 before anything is read; --help and --version with status 0.
int run_program(const program_info& info, int argc, char** argv, program_driver driver);
