#include "newick.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// "d.ddde+x" with `digits` significant digits, written out without the
// exponent.
std::string plain_form(const char* scientific) {
  std::string text = scientific;
  std::string sign;
  if (text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  // The decimal point stands after exponent + 1 digits.
  const int point = exponent + 1;
  std::string whole;
  std::string fraction;
  if (point <= 0) {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

void append_subtree(const tree_shape& tree, const element_names& names, int32_t node_index,
                    double parent_height, std::string& out) {
  const tree_node& node = tree.nodes[static_cast<size_t>(node_index)];
  if (node.left < 0) {
    out += newick_label(names.name(node.element));
  } else {
    out += '(';
    append_subtree(tree, names, node.left, node.height, out);
    out += ',';
    append_subtree(tree, names, node.right, node.height, out);
    out += ')';
  }
  if (node_index == tree.root) return;
  const double length = parent_height - node.height;
  out += ":" + shortest_decimal(length == 0.0 ? 0.0 : length);  // never "-0"
}

}  // namespace

std::string shortest_decimal(double value) {
  if (!std::isfinite(value)) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
  char text[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    if (same_bits(std::strtod(text, nullptr), value)) break;
  }
  return plain_form(text);
}

std::string newick_label(const std::string& name) {
  bool quoted = name.empty();
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F || std::strchr("_()[]':;,", c) != nullptr) quoted = true;
  }
  if (!quoted) return name;
  std::string out = "'";
  for (const char c : name) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string newick_text(const tree_shape& tree, const element_names& names) {
  std::string out;
  if (tree.root >= 0) append_subtree(tree, names, tree.root, 0.0, out);
  return out + ";\n";
}

int32_t write_newick(const std::string& file_name, const tree_shape& tree,
                     const element_names& names) {
  return write_text_file(file_name, newick_text(tree, names));
}
