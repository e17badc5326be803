// Reading text as the C library's formatted input reads it in the C locale:
// the "%s" token and its white space, for files, standard input and the
// command line alike, and the file handle every reader opens.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Closes the file when the handle goes out of scope.
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// White space as "%s" and a white-space directive see it; EOF is none.
bool is_white_space(int c);

// One token as "%s" reads it: white space skipped, then every character up
// to the next white space, of any length. The character that ends it stays
// unread. Empty at the end of the input.
std::string read_token(std::FILE* file);

// The same from a string, as sscanf's "%s" would store it.
std::string first_token(const char* text);
