/*
 * Puts names that hold a blank or a tab in double quotes, and reads them back byte by byte,
 * undoing the doubling of inner quotes.
 */
#include "name_text.h"

#include <cstdio>

#include "text_input.h"

bool name_needs_quotes(const std::string& name) {
  return name.find_first_of(" \t") != std::string::npos;
}

std::string written_name(const std::string& name) {
  if (!name_needs_quotes(name)) return name;
  std::string text = "\"";
  for (const char c : name) {
    if (c == '"') text += '"';
    text += c;
  }
  return text + "\"";
}

std::string read_quoted_name(const std::function<int()>& next, std::string& name, int& after) {
  name.clear();
  for (;;) {
    int c = next();
    if (c == '"') {
      // One more byte tells a doubled quote from the closing one: of the three quotes ending "say
      // ""hi""" the first two add one quote, the third closes.
      c = next();
      if (c != '"') {
        after = c;
        // No element has an empty name, and the message would show none.
        if (name.empty()) return "the quoted name \"\" is empty";
        if (c == EOF || is_white_space(c)) return "";
        return "the quoted name " + written_name(shown_word(name)) + " is followed by " +
               shown_word(std::string(1, static_cast<char>(c))) + ", not by white space";
      }
    } else if (c == EOF || c == '\n' || c == '\r') {
      after = c;
      return "the quote of \"" + shown_word(name) + " is not closed";
    }
    // Tested before the byte is added, so a name of 255 bytes passes and a 256th fails; a doubled
    // quote counts once.
    if (name.size() == max_quoted_name_length) {
      after = c;
      return "the quoted name \"" + shown_word(name.substr(0, 20)) + "... is longer than " +
             std::to_string(max_quoted_name_length) + " bytes";
    }
    name += static_cast<char>(c);
  }
}
