// Text and drawing pieces shared by the programs' SVG files: names made
// well-formed UTF-8 and escaped for XML, numbers for coordinates, the frame
// of a document and a labelled value axis.
#pragma once

#include <string>
#include <vector>

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_utf8(const std::string& bytes);

// `bytes` as UTF-8: unchanged when it is UTF-8 already, else read as Latin-1,
// the usual encoding of files that are not UTF-8. Characters XML does not
// allow (control characters, U+FFFE, U+FFFF) become U+FFFD.
std::string to_utf8(const std::string& bytes);

// `bytes` made UTF-8, with & < > " ' escaped: safe in text and attributes.
std::string xml_text(const std::string& bytes);

// A coordinate: at most two decimals, no trailing zeros, never "-0".
std::string svg_number(double value);

// The layout the tree and the charts share, in user units.
namespace svg_layout {
inline constexpr double font_size = 12;     // of every text but the heading
inline constexpr double heading_size = 15;  // bold
inline constexpr double row_height = 20;    // one leaf or bar a row
inline constexpr double plot_width = 560;
inline constexpr double margin = 16;  // around everything
inline constexpr double top = 44;     // of the first row, below the heading
// From the middle of a row down to the baseline of its text, centring it.
inline constexpr double baseline_drop = 0.35 * font_size;
}  // namespace svg_layout

enum class font_weight { normal, bold };

// How wide `bytes` (made UTF-8 as to_utf8 does) is drawn at most, in the
// font family the documents name, so that no label is cut off or overlaps
// what stands beside it.
double text_width(const std::string& bytes, double font_size,
                  font_weight weight = font_weight::normal);

// The opening of a document of width x height units (a viewBox, no fixed
// size), a white background and `title` (UTF-8, unescaped) both as the
// document's title and as a heading across the top.
std::string svg_begin(double width, double height, const std::string& title);
std::string svg_end();

// Tick values for an axis over [low, high]: multiples of 1, 2 or 5 times a
// power of ten, five or so, inside the range.
std::vector<double> axis_ticks(double low, double high);

// A tick's label, with as many decimals as the tick step needs; from 1e9 on,
// as a power of ten ("1.5e+12") so that neighbouring labels do not overlap.
std::string tick_label(double value, double step);

// A horizontal axis at height `y` from value `low` (at x_low) to `high` (at
// x_high): the line, ticks with labels below it, light grid lines up to
// `grid_top`, and `label` centred under it.
std::string svg_axis(double low, double high, double x_low, double x_high, double y,
                     double grid_top, const std::string& label);

// The file of a second drawing of a run beside its chart `svg_file`:
// `beside_default` where the chart is the program's `chart_default`, else
// the chart's name with `suffix` before its ".svg" ("c.svg", "_plan":
// "c_plan.svg"), or after a name without it.
std::string chart_beside(const std::string& svg_file, const char* chart_default,
                         const char* beside_default, const char* suffix);
