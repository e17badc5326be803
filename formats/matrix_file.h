// The distance matrix file: its dimension, then one row per element, the
// element's name before its distances.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pair_list.h"

// Longest element name a row may carry, and with --long-names.
constexpr int max_name_length = 10;
constexpr int max_long_name_length = 255;

// Element r's name is slot r, taken byte for byte from the file. Printing
// goes through name(r), which stops at a zero byte as the names always have.
struct element_names {
  std::vector<std::string> slots;

  const char* name(int32_t r) const { return slots[static_cast<size_t>(r)].c_str(); }
  int32_t size() const { return static_cast<int32_t>(slots.size()); }
};

// Reads the whole file, after a UTF-8 byte-order mark if it starts with one.
// A name too long is "longer than 10 characters", as it always was, and
// with a longer limit counted in bytes. Returns 0, or 1 after the defect
// has been reported (then neither record is to be used).
int32_t read_matrix(distance_matrix& matrix, const std::string& file_name, element_names& names,
                    int32_t name_limit = max_name_length);

// One matrix of a file that holds several.
struct named_matrix {
  distance_matrix matrix;
  element_names names;
};

// Reads every matrix of a file that holds them one after the other (white
// space between them), each as read_matrix reads its file, a byte-order
// mark before it included (files joined with cat), with the same messages
// after "replicate N: " for the Nth matrix, a name too long counted in
// bytes. With a `dimension`, a matrix of another is refused as soon as its
// dimension is read. An empty file holds none; one that cannot be read (a
// directory) is reported. Returns 0, or 1 after the defect has been
// reported, `matrices` then holding those read whole before it.
int32_t read_matrices(const std::string& file_name, std::vector<named_matrix>& matrices,
                      int32_t name_limit = max_name_length, int32_t dimension = 0);

// Reads one name: every byte up to white space (see is_white_space) or the
// end of the file; the character that ends it stays unread.
void read_name(std::FILE* file, std::string& slot);

// Every value of the diversity is a sum of at most n - 1 distances above
// the diagonal. True after "Error: the distances are too large to be added
// up: the largest is %g!" when `headroom` times such a sum could pass the
// largest double (read_matrix asks for a headroom of 2).
// `prefix` comes before the message ("replicate 3: ").
bool refuse_large_distances(const distance_matrix& matrix, double headroom,
                            const std::string& prefix = "");
