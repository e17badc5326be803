// The tree of the best path in Newick: one tree, unlabelled joins, branch
// lengths in the fewest digits that keep the join heights to 15 digits.
#pragma once

#include <string>
#include <vector>

#include "matrix_file.h"
#include "tree_shape.h"

// A name as a Newick label: quoted with single quotes (an inner quote
// doubled) when it holds white space, an underscore, a control character or
// one of ()[]':;, or is empty; otherwise the bytes as they are.
std::string newick_label(const std::string& name);

// Each element's label in the tree, unquoted, so that tree tools take every
// file: its name in UTF-8, read as Latin-1 unless it is UTF-8 already (as
// the drawings read it), and for the second and later elements of one name
// that name with the first free suffix .2, .3, ..., one that no other
// element has as its name or label.
std::vector<std::string> tree_labels(const element_names& names);

// The labels that took a suffix, in file order, each as written_name writes
// it: "X.2, X.3", or "" for none.
std::string renamed_labels(const element_names& names);

// "(A:1,(B:0.5,C:0.5):0.5);" and a line feed, with the tree_labels. With
// `join_labels` (one per node of the tree, in its order), each join carries
// its own after its closing parenthesis: "(B:0.5,C:0.5)80:0.5".
std::string newick_text(const tree_shape& tree, const element_names& names,
                        const std::vector<std::string>& join_labels = {});

// Writes the text to `file_name`, replacing an earlier file. Returns 1 after
// reporting an open or write error.
int32_t write_newick(const std::string& file_name, const tree_shape& tree,
                     const element_names& names, const std::vector<std::string>& join_labels = {});
