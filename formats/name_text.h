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
