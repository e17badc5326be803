// Diversity core: the distance matrix file, the sorted pair list, the
// closest-pair diversity recursion and the console frame shared by the three
// programs. Records are plain values; every array is an owning container.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// Reads the whole file. Returns 0, or 1 after the defect has been reported
// (then neither record is to be used).
int32_t read_matrix(distance_matrix& matrix, const std::string& file_name, element_names& names);

// Reads one name: every byte up to a blank, tab, line feed, end of file or
// byte 255; a carriage return directly before a line feed ends it too.
void read_name(std::FILE* file, std::string& slot);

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
// Diversity

double larger_of(double a, double b);

// V of the set the list describes (at least one pair, element indices below
// 32). Bit for bit the value of the plain closest-pair recursion.
double diversity(const pair_list& list);

// Subsets of the list's elements, as bit masks.
using element_set = uint32_t;

constexpr element_set element_bit(int32_t element) { return element_set{1} << element; }

// The elements that appear in a list (indices below 32).
element_set elements_of(const pair_list& list);

// V of any subset of one sorted list's set, remembered across calls.
//
// V is a pure function of the subset, so a value computed once is the value
// of every later request. The closest pair of a subset is the first entry of
// the one sorted list whose two elements are both present: a filtered copy
// keeps the order, so that entry is the subset's own entry 0. A child's
// entry can only lie after its parent's, since every earlier entry already
// misses an element of the parent. Values are filled bottom up, level by
// level (a level is a subset size), with the same operations in the same
// order as the recursion: larger_of(V(without first), V(without second)) + d.
class diversity_memo {
 public:
  // REQUIRES: every element index of `list` is below 32.
  explicit diversity_memo(const pair_list& list);

  // REQUIRES: `subset` holds at least two elements of the list's set.
  double value(element_set subset);

  // Index of the closest pair of `subset` in the list: the first entry at or
  // after `from` whose two elements are both in it. REQUIRES: no entry
  // before `from` has both, and `subset` has two elements of the set.
  size_t closest_pair(element_set subset, size_t from) const;
  int32_t pair_first(size_t pair) const { return pair_first_[pair]; }
  int32_t pair_second(size_t pair) const { return pair_second_[pair]; }
  double pair_distance(size_t pair) const { return pair_distance_[pair]; }

  element_set full_set() const { return full_set_; }
  // Distinct subsets whose value is known.
  size_t subset_count() const;

 private:
  struct level {
    std::vector<element_set> mask;
    std::vector<uint16_t> pair;  // scan start until expanded, then the closest pair
    std::vector<uint32_t> without_first;
    std::vector<uint32_t> without_second;
    std::vector<double> value;
    std::vector<uint32_t> slots;  // open addressing on the mask: entry + 1, 0 is empty
    int slot_bits = 0;
    size_t done = 0;  // entries [0, done) hold their value
  };

  // Makes the values of the subsets known, in one pass over the levels.
  void evaluate(const element_set* subsets, size_t count);
  uint32_t find_or_add(level& lvl, element_set mask, uint16_t start);
  static constexpr uint32_t absent = UINT32_MAX;
  static uint32_t find(const level& lvl, element_set mask);
  // Rehashes into a table that holds `entries` below a load of 0.7.
  static void grow_slots(level& lvl, size_t entries);
  static void reserve(level& lvl, size_t entries);
  static void prefetch(const level& lvl, element_set mask);
  static void prefetch_entry(const level& lvl, element_set mask);

  std::vector<element_set> pair_mask_;
  std::vector<double> pair_distance_;
  std::vector<int32_t> pair_first_;
  std::vector<int32_t> pair_second_;
  element_set full_set_ = 0;
  std::vector<level> levels_;  // indexed by subset size
};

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

// A text report being written. Remembers the first failed write, so that a
// full disk is reported instead of a confirmation.
class report_file {
 public:
  report_file() = default;
  report_file(const report_file&) = delete;
  report_file& operator=(const report_file&) = delete;
  ~report_file();

  // Opens `name` with `mode` ("w" or "a"); on failure prints the system's
  // error text after the name on the error stream and returns 1.
  int32_t open(const char* name, const char* mode);

  DIV_PRINTF_FORMAT(2, 3) void print(const char* format, ...);

  // Closes the file; returns 1 after reporting the first write or close error.
  int32_t close();

 private:
  std::FILE* file_ = nullptr;
  const char* name_ = nullptr;
  int error_ = 0;
};

// ---------------------------------------------------------------------------
// Console frame

// Where the input file name may come from.
enum class name_rule {
  only_argument,      // divtree, divdrop: exactly one argument, else the prompt
  first_of_arguments  // divpool: the first of one or more arguments
};

// Fills `name` from the command line or the prompt, as a "%s" conversion
// would (leading white space skipped, the name ends at white space). Returns
// 1 after a message when no name could be had.
int32_t get_input_name(int argc, char** argv, name_rule rule, std::string& name);

// Flushes standard output, remembering the first failure for end_run.
void flush_console();

// "Press enter to quit...", then the rest of the answer's line, then Enter.
// Returns at the end of standard input.
void wait_for_enter();

// The one way out of every program: the final prompt in interactive mode,
// then the status; 1 when standard output could not be written.
int end_run(bool interactive, int status);

// The largest set divtree and divdrop compute exactly: subsets are 32-bit
// masks, and the work doubles with every element.
constexpr int32_t max_dimension = 30;

// True after "Error: the matrix dimension exceeds 30!" when the set of
// `dimension` elements is larger than that; such a run still ends with 0.
bool refuse_oversized_set(int32_t dimension);

// Runs a program's driver; a failed allocation or a broken precondition of
// the engine (a std::logic_error) ends it with a message and status 1
// instead of a crash.
int run_guarded(bool interactive, int (*driver)(int, char**, bool), int argc, char** argv);
