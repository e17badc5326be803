#include "newick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "matrix_file.h"
#include "name_text.h"
#include "report_file.h"
#include "svg_text.h"

namespace {

// Branch lengths. A reader adds the lengths from the root down, so they are
// chosen from the root down. Every node v has a height H(v), a join's
// distance or the leaves' height, and D(v), H(v) to 15 significant digits:
// what a double keeps of any decimal input. The root's height as read,
// R(root), is D(root); below it, with p the parent of v,
//   L(v) = the decimal of the fewest significant digits, at most 15, for
//          which R(v) = R(p) - L(v) lies within half a unit of D(v)'s 15th
//          digit, and so rounds to D(v) (R(v) = 0 when D(v) is 0), of
//          equally short ones the nearest to R(p) - D(v),
// all in exact decimal arithmetic. When the heights share their last
// decimal place, as those of a file with three decimals do, L(v) is D(p) -
// D(v) exactly and R(v) = D(v) at every node: the lengths along any path add
// up to the difference of its ends' heights as printed, with no float noise
// (0.888, not 0.8879999999999999). When no decimal of 15 digits will do
// (heights of magnitudes far apart, such as 1e-20 under 1), L(v) is R(p) -
// D(v) rounded to 15 digits, and the lengths below make up for it, so that
// the error never grows along a path.

// An exact decimal, digits x 10^exponent: `digits` without leading or
// trailing zeros, empty for zero.
struct decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

decimal normalized(decimal x) {
  const size_t first = x.digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  x.digits.erase(0, first);
  const size_t last = x.digits.find_last_not_of('0');
  x.exponent += static_cast<int>(x.digits.size() - 1 - last);
  x.digits.erase(last + 1);
  return x;
}

// `value` to 15 significant digits, rounded as printf rounds.
decimal fifteen_digits(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", value);
  decimal x;
  const char* c = text;
  if (*c == '-') {
    x.negative = true;
    ++c;
  }
  for (; *c != 'e'; ++c) {
    if (*c != '.') x.digits += *c;
  }
  x.exponent = std::atoi(c + 1) - 14;
  return normalized(x);
}

// The power of ten of the leading digit. REQUIRES: x is not zero.
int leading_power(const decimal& x) { return x.exponent + static_cast<int>(x.digits.size()) - 1; }

// |x| as a whole number of units of 10^exponent. REQUIRES: exponent <=
// x.exponent.
std::string in_units(const decimal& x, int exponent) {
  return x.digits + std::string(static_cast<size_t>(x.exponent - exponent), '0');
}

// Whole numbers written without leading zeros.
bool less_whole(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// a - b, exactly.
decimal difference(const decimal& a, decimal b) {
  if (b.digits.empty()) return a;
  b.negative = !b.negative;
  if (a.digits.empty()) return b;
  decimal out;
  out.exponent = std::min(a.exponent, b.exponent);
  std::string x = in_units(a, out.exponent);
  std::string y = in_units(b, out.exponent);
  out.negative = a.negative;
  const bool add = a.negative == b.negative;
  if (less_whole(x, y)) {
    std::swap(x, y);
    out.negative = b.negative;
  }
  // |x| >= |y|: their sum, or the smaller taken from the larger.
  y.insert(0, x.size() - y.size(), '0');
  int carry = 0;
  for (size_t i = x.size(); i-- > 0;) {
    int digit = add ? (x[i] - '0') + (y[i] - '0') + carry : (x[i] - '0') - (y[i] - '0') - carry;
    carry = add ? digit / 10 : (digit < 0 ? 1 : 0);
    digit = add ? digit % 10 : digit + 10 * carry;
    x[i] = static_cast<char>('0' + digit);
  }
  out.digits = add && carry != 0 ? "1" + x : x;
  return normalized(out);
}

// x rounded to `count` significant digits, halves away from zero; zero for
// a count of 0.
decimal rounded(const decimal& x, size_t count) {
  if (count == 0) return {};
  if (x.digits.size() <= count) return x;
  decimal out = x;
  out.exponent += static_cast<int>(x.digits.size() - count);
  out.digits.erase(count);
  if (x.digits[count] >= '5') {
    size_t i = count;
    while (i > 0 && out.digits[i - 1] == '9') out.digits[--i] = '0';
    if (i == 0) {
      out.digits.insert(0, 1, '1');
    } else {
      ++out.digits[i - 1];
    }
  }
  return normalized(out);
}

// True when |x| is less than half a unit of 10^power.
bool below_half_unit(const decimal& x, int power) {
  const decimal half{false, "5", power - 1};
  const int exponent = std::min(x.exponent, half.exponent);
  return less_whole(in_units(x, exponent), in_units(half, exponent));
}

// L(v) of the rule above, from R(p) and D(v). Rounding the exact difference
// to each count of digits in turn finds the shortest: no decimal of as many
// digits lies nearer to it.
decimal branch_length(const decimal& parent_read, const decimal& height) {
  const decimal exact = difference(parent_read, height);
  for (size_t count = 0; count <= 15; ++count) {
    const decimal length = rounded(exact, count);
    const decimal error = difference(exact, length);  // R(v) - D(v)
    if (error.digits.empty()) return length;
    if (!height.digits.empty() && below_half_unit(error, leading_power(height) - 14)) {
      return length;
    }
  }
  return rounded(exact, 15);
}

// Plain notation, no exponent: "0.00015", "120", "-2.5".
std::string plain_text(const decimal& x) {
  if (x.digits.empty()) return "0";
  std::string whole;
  std::string fraction;
  if (x.exponent >= 0) {
    whole = x.digits + std::string(static_cast<size_t>(x.exponent), '0');
  } else {
    const auto places = static_cast<size_t>(-x.exponent);
    if (places >= x.digits.size()) {
      whole = "0";
      fraction = std::string(places - x.digits.size(), '0') + x.digits;
    } else {
      whole = x.digits.substr(0, x.digits.size() - places);
      fraction = x.digits.substr(x.digits.size() - places);
    }
  }
  return (x.negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

// `read_height` is R of the node.
void append_subtree(const tree_shape& tree, const std::vector<std::string>& labels,
                    const std::vector<std::string>& join_labels, int32_t node_index,
                    const decimal& read_height, std::string& out) {
  const tree_node& node = tree.nodes[static_cast<size_t>(node_index)];
  if (node.left < 0) {
    out += newick_label(labels[static_cast<size_t>(node.element)]);
    return;
  }
  out += '(';
  for (const int32_t child : {node.left, node.right}) {
    if (child == node.right) out += ',';
    const double height = tree.nodes[static_cast<size_t>(child)].height;
    const decimal length = branch_length(read_height, fifteen_digits(height));
    append_subtree(tree, labels, join_labels, child, difference(read_height, length), out);
    out += ":" + plain_text(length);
  }
  out += ')';
  if (!join_labels.empty()) out += newick_label(join_labels[static_cast<size_t>(node_index)]);
}

}  // namespace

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

std::vector<std::string> tree_labels(const element_names& names) {
  std::vector<std::string> labels;
  for (const std::string& name : names.slots) labels.push_back(to_utf8(name));
  // A suffix never makes a label another element has.
  std::set<std::string> taken(labels.begin(), labels.end());
  std::set<std::string> seen;
  std::map<std::string, int> next_suffix;
  for (std::string& label : labels) {
    if (seen.insert(label).second) continue;
    int& suffix = next_suffix.emplace(label, 2).first->second;
    std::string unique;
    do {
      unique = label + "." + std::to_string(suffix++);
    } while (!taken.insert(unique).second);
    label = unique;
  }
  return labels;
}

std::string renamed_labels(const element_names& names) {
  const std::vector<std::string> labels = tree_labels(names);
  std::string out;
  for (size_t e = 0; e < labels.size(); ++e) {
    if (labels[e] == to_utf8(names.slots[e])) continue;
    out += (out.empty() ? "" : ", ") + written_name(labels[e]);
  }
  return out;
}

std::string newick_text(const tree_shape& tree, const element_names& names,
                        const std::vector<std::string>& join_labels) {
  std::string out;
  if (tree.root >= 0) {
    const double height = tree.nodes[static_cast<size_t>(tree.root)].height;
    append_subtree(tree, tree_labels(names), join_labels, tree.root, fifteen_digits(height), out);
  }
  return out + ";\n";
}

int32_t write_newick(const std::string& file_name, const tree_shape& tree,
                     const element_names& names, const std::vector<std::string>& join_labels) {
  return write_text_file(file_name, newick_text(tree, names, join_labels));
}
