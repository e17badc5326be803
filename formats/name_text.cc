#include "name_text.h"

#include "report_file.h"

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

std::string tsv_name(const std::string& name) {
  return name_needs_quotes(name) ? written_name(name) : tsv_field(name);
}
