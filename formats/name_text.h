// How a name stands in the suite's text files: as it is, unless it holds a
// blank or a tab (names read from other programs' files may), then in
// double quotes, an inner quote doubled, so that the name stays one field.
// The files that read names (groups, risks, costs, within) read a quoted
// name back whole in a run whose matrix is not of the square format.
#pragma once

#include <string>

// Whether the name needs the quotes: it holds a blank or a tab.
bool name_needs_quotes(const std::string& name);

// The name as the reports write it: "Red Poll" for Red Poll, Angus as it is.
std::string written_name(const std::string& name);

// The name as a field of a tab-separated table: written_name's quotes, and
// the same quotes around a name that holds a quote or a line end, which
// R's read.delim and pandas would otherwise take apart.
std::string tsv_name(const std::string& name);
