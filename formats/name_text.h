// How a name stands in the suite's text files: as it is, unless it holds a
// blank or a tab (names read from other programs' files may), then in
// double quotes, an inner quote doubled, so that the name stays one field.
// The files that read names (groups, risks, costs, within) read a quoted
// name back whole in a run whose matrix is not of the square format.
#pragma once

#include <functional>
#include <string>

// Whether the name needs the quotes: it holds a blank or a tab.
bool name_needs_quotes(const std::string& name);

// The name as the reports write it: "Red Poll" for Red Poll, Angus as it is.
std::string written_name(const std::string& name);

// The longest name such a file reads in quotes, as long as a matrix's
// longest (max_long_name_length).
constexpr size_t max_quoted_name_length = 255;

// Reads back a name that written_name quoted, its opening quote already
// taken: `next` gives each following byte, EOF at the end of the line or
// file. A doubled quote is one; a line end, never a name's byte, leaves the
// name unclosed. Fills `name` and returns "", else what is wrong ("the
// quote of \"Red Poll is not closed"), to follow the line or group in a
// message. White space or the end must follow the closing quote; the byte
// that does is taken, and left in `after` (EOF at the end).
std::string read_quoted_name(const std::function<int()>& next, std::string& name, int& after);
