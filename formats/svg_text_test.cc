#include "svg_text.h"

#include <gtest/gtest.h>

namespace {

TEST(to_utf8, keeps_utf8_and_reads_the_rest_as_latin1) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"Angus", "Angus"},
      {"", ""},
      {"Salers \xc3\xa9", "Salers \xc3\xa9"},            // UTF-8 stays
      {"\xe2\x82\xac", "\xe2\x82\xac"},                  // three bytes
      {"\xf0\x9f\x90\x84", "\xf0\x9f\x90\x84"},          // four bytes
      {"Mont\xe9liarde", "Mont\xc3\xa9liarde"},          // Latin-1
      {"\xc3\xa9\xe9", "\xc3\x83\xc2\xa9\xc3\xa9"},      // one bad byte: all Latin-1
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                  // overlong
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},      // surrogate
      {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // above U+10FFFF
      {"\xc3", "\xc3\x83"},                              // cut short
      {"a\x01" "b", "a\xef\xbf\xbd" "b"},                // not allowed in XML
      {"a\vb\fc\rd", "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd" "d"},  // VT, FF, CR
      {"\xef\xbf\xbe", "\xef\xbf\xbd"},                  // U+FFFE
  };
  // clang-format on
  for (const auto& [bytes, utf8] : cases) {
    EXPECT_EQ(to_utf8(bytes), utf8) << bytes;
    EXPECT_TRUE(is_utf8(to_utf8(bytes))) << bytes;
  }
}

TEST(xml_text, escapes_markup) {
  EXPECT_EQ(xml_text("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(xml_text("&\xe9"), "&amp;\xc3\xa9");
}

// Each text against its advance in DejaVu Sans, the widest of the fonts the
// documents name for these letters: never less, and not far beyond it.
TEST(text_width, bounds_the_widest_font_named) {
  struct example {
    std::string text;
    font_weight weight;
    double ems;   // in DejaVu Sans
    double most;  // the bound may exceed it this far, in ems
  };
  // clang-format off
  const example examples[] = {
      {"", font_weight::normal, 0, 0},
      {std::string(10, 'W'), font_weight::normal, 9.888, 0.01},
      {std::string(10, 'M'), font_weight::normal, 8.628, 0.01},
      {std::string(10, 'i'), font_weight::normal, 2.778, 0.01},  // not measured as wide letters
      {"Montb\xe9liarde", font_weight::normal, 6.580, 0.5},      // Latin-1 read as such
      {"Montb\xc3\xa9liarde", font_weight::normal, 6.580, 0.5},
      {std::string(10, '\xc6'), font_weight::normal, 9.741, 0.3},
      {"\xe6\x97\xa5\xe6\x9c\xac", font_weight::normal, 2.0, 1.5},  // two CJK characters, 1 em each
      {"a\x01" "b", font_weight::normal, 2.272, 1.0},             // drawn as U+FFFD
      {std::string(10, 'W'), font_weight::bold, 11.030, 0.01},
      {"V(S) = 4.000000", font_weight::bold, 9.192, 0.01},
  };
  // clang-format on
  for (const example& e : examples) {
    const double width = text_width(e.text, 12, e.weight);
    EXPECT_GE(width, 12 * e.ems) << e.text;
    EXPECT_LE(width, 12 * (e.ems + e.most)) << e.text;
  }
}

TEST(svg_number, two_decimals_at_most) {
  // clang-format off
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"}, {-0.0, "0"}, {-0.001, "0"}, {12.5, "12.5"}, {3.14159, "3.14"}, {100.0, "100"},
      {-2.005, "-2"}, {-7.25, "-7.25"},
  };
  // clang-format on
  for (const auto& [value, text] : cases) EXPECT_EQ(svg_number(value), text) << value;
}

TEST(axis_ticks, round_steps_inside_the_range) {
  struct example {
    double low, high;
    std::vector<double> ticks;
  };
  // clang-format off
  const example examples[] = {
      {0, 10, {0, 2, 4, 6, 8, 10}},
      {0, 7.372, {0, 2, 4, 6}},
      {-3, 1, {-3, -2, -1, 0, 1}},
      {0, 0.042, {0, 0.01, 0.02, 0.03, 0.04}},
      {-12.5, 40, {-10, 0, 10, 20, 30, 40}},
      {2, 2, {2}},
  };
  // clang-format on
  for (const example& e : examples) {
    const std::vector<double> ticks = axis_ticks(e.low, e.high);
    ASSERT_EQ(ticks.size(), e.ticks.size()) << e.low << " " << e.high;
    for (size_t k = 0; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k], e.ticks[k], 1e-12);
  }
  EXPECT_EQ(tick_label(0.03, 0.01), "0.03");
  EXPECT_EQ(tick_label(20, 10), "20");
  EXPECT_EQ(tick_label(-0.5, 0.5), "-0.5");
  // Large values as powers of ten, with the step's digits.
  EXPECT_EQ(tick_label(999999999, 1e8), "999999999");
  EXPECT_EQ(tick_label(3e11, 1e11), "3e+11");
  EXPECT_EQ(tick_label(1.2e12, 2e11), "1.2e+12");
  EXPECT_EQ(tick_label(-2.5e300, 5e299), "-2.5e+300");
}

}  // namespace

TEST(chart_beside, takes_the_chart_name_with_a_suffix) {
  const struct {
    const char* chart;
    const char* beside;
  } cases[] = {
      {"m_output.svg", "m_combined.svg"},  // the program's default
      {"c.svg", "c_combined.svg"},
      {"out/c.svg", "out/c_combined.svg"},
      {"c", "c_combined.svg"},
      {"c.SVG", "c.SVG_combined.svg"},
      {".svg", ".svg_combined.svg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chart_beside(c.chart, "m_output.svg", "m_combined.svg", "_combined"), c.beside)
        << c.chart;
  }
}
