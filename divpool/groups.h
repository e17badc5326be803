// The groups of elements that divpool removes from the set, read from
// "groups.txt".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "group_losses.h"
#include "matrix_file.h"

// Groups in file order (group_list), the members of one group in the order
// their names stand in the file.

// Reads "groups.txt" from the current directory. With `quoted_names` (a
// run whose matrix is not of the square format), a member that starts with
// '"' is a quoted name, as written_name writes one. Returns 0, or 1 after
// the defect has been reported (then the record is not to be used).
int32_t read_groups(const element_names& names, group_list& groups, int32_t n,
                    bool quoted_names = false);

// The same from an open file, which stays open; a UTF-8 byte-order mark
// where it starts is passed over.
int32_t read_groups(std::FILE* file, const element_names& names, group_list& groups, int32_t n,
                    bool quoted_names = false);

// Index of the first of the n elements named `name` (the same name by
// same_name: every byte, letter case counts), or -1 after "%s was not
// found!". An empty name, which is what the end of the file leaves, names
// no element.
int32_t find_element(const std::string& name, int32_t n, const element_names& names);
