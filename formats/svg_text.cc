/*
 * Turns bytes of unknown encoding into text fit for XML, estimates how wide that text is drawn,
 * and builds the pieces of an SVG document as strings. xml_text and text_width both go through
 * to_utf8, so the characters measured are the ones drawn. svg_begin leaves the root element open;
 * the caller appends its drawing and then svg_end. svg_axis takes its positions from axis_ticks
 * and its wording from tick_label, which needs the distance between two ticks. No function here
 * keeps state between calls.
 */
#include "svg_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The branch is chosen by how many payload bits c needs: 7, 11, 16 or 21. U+00E9 takes two bytes:
// 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Nothing is checked here; callers pass only decoded
// code points or single byte values.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the code points of well-formed UTF-8; returns false at the first
// defect.
template <typename Visit>
bool decode_utf8(const std::string& bytes, Visit visit) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    uint32_t c = 0;
    size_t length = 0;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 AF decodes
    // to 0x2F, below 0x80, and is refused.
    uint32_t lowest = 0;
    if (b0 < 0x80) {
      c = b0;
      length = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      c = b0 & 0x1Fu;
      length = 2;
      lowest = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      c = b0 & 0x0Fu;
      length = 3;
      lowest = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      c = b0 & 0x07u;
      length = 4;
      lowest = 0x10000;
    } else {
      // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 on cannot begin a character.
      return false;
    }
    // Tested before the continuation bytes are read, so a character cut short at the end never
    // leads to an index past the string.
    if (n - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      c = (c << 6) | (b & 0x3Fu);
    }
    // ED A0 80 decodes to the surrogate 0xD800 and F4 90 80 80 to 0x110000; both have well-shaped
    // bytes and are caught only here.
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // Visits happen as decoding goes on, so a visitor has already seen every character before a
    // defect when false is returned.
    visit(c);
    i += length;
  }
  return true;
}

bool allowed_in_xml(uint32_t c) {
  if (c < 0x20) return false;  // tab and line breaks too: a name holds none of them
  // Surrogates need no test: decode_utf8 refuses them, and bytes read as Latin-1 end at 0xFF.
  return c != 0xFFFE && c != 0xFFFF;
}

// The family every document names; the widths below hold for each of its
// fonts (Arial and Helvetica have the advances of Liberation Sans and Nimbus
// Sans, measured in their place).
constexpr const char* font_family = "DejaVu Sans, Arial, Helvetica, sans-serif";

// The largest advance of each printable ASCII character among those fonts,
// in thousandths of an em, regular then bold: a W of DejaVu Sans is 0.989 em,
// far beyond an average letter.
// clang-format off
constexpr uint16_t ascii_advance[2][95] = {
  {
    //  !"#$%&'()*+,-./
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337,
    // 0123456789:;<=>?
    637, 637, 637, 637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 557,
    // @ABCDEFGHIJKLMNO
    1016, 685, 687, 723, 771, 667, 611, 778, 752, 295, 500, 667, 558, 863, 749, 788,
    // PQRSTUVWXYZ[\]^_
    667, 788, 723, 667, 611, 732, 685, 989, 686, 667, 686, 391, 337, 391, 838, 557,
    // `abcdefghijklmno
    500, 613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580, 278, 975, 634, 612,
    // pqrstuvwxyz{|}~
    635, 635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838,
  },
  {
    //  !"#$%&'()*+,-./
    349, 457, 521, 838, 696, 1002, 873, 307, 458, 458, 523, 838, 380, 416, 380, 366,
    // 0123456789:;<=>?
    696, 696, 696, 696, 696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 611,
    // @ABCDEFGHIJKLMNO
    1000, 774, 763, 734, 831, 684, 684, 821, 837, 373, 557, 775, 638, 996, 837, 851,
    // PQRSTUVWXYZ[\]^_
    733, 851, 771, 721, 683, 813, 774, 1104, 771, 725, 726, 458, 366, 458, 838, 557,
    // `abcdefghijklmno
    500, 675, 716, 593, 716, 679, 436, 716, 712, 343, 343, 666, 343, 1042, 712, 688,
    // pqrstuvwxyz{|}~
    716, 716, 494, 596, 479, 712, 652, 924, 646, 652, 583, 712, 366, 712, 838,
  },
};
// clang-format on

// Bounds of the other characters: the widest glyph of the rest of Latin-1
// (U+00C6), and beyond it the widest glyph in those fonts (U+2031 in DejaVu
// Sans), generous for a letter but never short.
constexpr double widest_latin1 = 1.0;
constexpr double widest_latin1_bold = 1.085;
constexpr double widest_glyph = 1.736;
constexpr double widest_glyph_bold = 2.017;

}  // namespace

bool is_utf8(const std::string& bytes) {
  return decode_utf8(bytes, [](uint32_t) {});
}

std::string to_utf8(const std::string& bytes) {
  std::string out;
  auto keep = [&out](uint32_t c) { append_utf8(out, allowed_in_xml(c) ? c : 0xFFFD); };
  if (decode_utf8(bytes, keep)) return out;
  // The first pass may have written characters before it met the defect. For C3 A9 E9 it has
  // already kept one, which must go before all three bytes are read again as Latin-1.
  out.clear();
  // In Latin-1 the byte value is the code point. Without the cast, a signed char such as 0xE9
  // would widen to a huge code point.
  for (const char byte : bytes) keep(static_cast<unsigned char>(byte));
  return out;
}

std::string xml_text(const std::string& bytes) {
  std::string out;
  // Going byte by byte is sound because every byte of a multi-byte character is 0x80 or above and
  // cannot equal a markup character. Escaping is not idempotent: a second pass would turn &amp;
  // into &amp;amp;.
  for (const char c : to_utf8(bytes)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string svg_number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  // Zeros are stripped only behind a decimal point, and the point stops the loop: "100.00" becomes
  // "100." and then "100". "inf" and "nan" have no point and pass unchanged.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  // A small negative such as -0.001 prints as "-0.00" and is stripped to "-0".
  if (out == "-0") out = "0";
  return out;
}

// Adds up one advance per character, without kerning. Ten regular W at size 12 give 10 * 0.989 *
// 12 = 118.68.
double text_width(const std::string& bytes, double font_size, font_weight weight) {
  const bool bold = weight == font_weight::bold;
  double ems = 0;
  // to_utf8 gives well-formed UTF-8, so every code point is visited.
  decode_utf8(to_utf8(bytes), [&](uint32_t c) {
    // The range 0x20 to 0x7E matches the table's 95 columns. 0x7F to 0x9F fall through to the
    // widest glyph.
    if (c >= 0x20 && c < 0x7F) {
      ems += ascii_advance[bold ? 1 : 0][c - 0x20] / 1000.0;
    } else if (c >= 0xA0 && c <= 0xFF) {
      ems += bold ? widest_latin1_bold : widest_latin1;
    } else {
      ems += bold ? widest_glyph_bold : widest_glyph;
    }
  });
  return ems * font_size;
}

std::string svg_begin(double width, double height, const std::string& title) {
  // A long title widens the document rather than being cut off.
  width = std::max(width, text_width(title, svg_layout::heading_size, font_weight::bold) +
                              2 * svg_layout::margin);
  // Taken after the widening, so the viewBox, the background and the heading's centre agree. A
  // caller that needs the final width cannot assume it is the one passed in.
  const std::string w = svg_number(width);
  const std::string h = svg_number(height);
  const std::string t = xml_text(title);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " +
         w + " " + h + "\" font-family=\"" + font_family + "\" font-size=\"" +
         svg_number(svg_layout::font_size) + "\">\n<title>" + t +
         "</title>\n<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h +
         "\" fill=\"white\"/>\n<text x=\"" + svg_number(width / 2) +
         "\" y=\"24\" text-anchor=\"middle\" font-size=\"" + svg_number(svg_layout::heading_size) +
         "\" font-weight=\"bold\">" + t + "</text>\n";
}

std::string svg_end() { return "</svg>\n"; }

std::vector<double> axis_ticks(double low, double high) {
  std::vector<double> ticks;
  // Written as a negation so that a NaN bound also ends here. An empty or reversed range gives the
  // single tick low, if that is finite.
  if (!(high > low) || !std::isfinite(high - low)) {
    if (std::isfinite(low)) ticks.push_back(low);
    return ticks;
  }
  // For 0 to 7.372 rough is 1.23 and power 1. Factor 1 is too small, so the step is 2 and the
  // ticks are 0, 2, 4 and 6.
  const double rough = (high - low) / 6.0;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  // The tolerance keeps a tick at low when the division lands a hair above a whole number. For low
  // = -12.5 and step 10, ceil(-1.25) = -1 makes the first tick -10.
  const double first = std::ceil(low / step - 1e-9);
  // Each tick is a product, not a running sum, so rounding errors do not pile up along the axis.
  for (double k = first; k * step <= high + step * 1e-9; k += 1.0) {
    const double value = k * step;
    // For low = 0 the ceil above yields -0.0, which is replaced by a plain zero here, as is a
    // rounding remnant near it.
    ticks.push_back(std::fabs(value) < step * 1e-9 ? 0.0 : value);
  }
  return ticks;
}

std::string tick_label(double value, double step) {
  // Holds the longest fixed form: a double near the upper limit has 309 digits before the point,
  // and a step that is zero or infinite sends it to the last branch.
  char text[400];
  if (std::fabs(value) >= 1e9 && step > 0 && std::isfinite(step)) {
    // The mantissa keeps the digits down to the step's.
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(value))) -
                                        std::floor(std::log10(step) + 1e-9));
    // 1.2e12 with step 2e11 gives 12 - 11 = 1 digit, "1.2e+12". A step larger than the value would
    // give a negative count, hence the lower clamp.
    std::snprintf(text, sizeof text, "%.*e", std::max(0, std::min(digits, 15)), value);
    return text;
  }
  int decimals = 0;
  if (step > 0 && std::isfinite(step)) {
    // A step of 0.5 gives ceil(0.30) = 1 decimal and 0.01 gives 2. The tolerance keeps a logarithm
    // slightly above 2 from adding a third.
    decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    if (decimals < 0) decimals = 0;
    if (decimals > 12) decimals = 12;
  }
  std::snprintf(text, sizeof text, "%.*f", decimals, value == 0.0 ? 0.0 : value);
  return text;
}

std::string svg_axis(double low, double high, double x_low, double x_high, double y,
                     double grid_top, const std::string& label) {
  std::string out = "<g stroke=\"black\" stroke-width=\"1\">\n<line x1=\"" + svg_number(x_low) +
                    "\" y1=\"" + svg_number(y) + "\" x2=\"" + svg_number(x_high) + "\" y2=\"" +
                    svg_number(y) + "\"/>\n";
  const std::vector<double> ticks = axis_ticks(low, high);
  const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
  // Collected apart because the lines' group sets a black stroke, which text placed inside it
  // would inherit as an outline.
  std::string labels;
  for (const double tick : ticks) {
    // Linear from value to position: on 0 to 10 drawn from 100 to 660, tick 4 lands at 100 + 0.4 *
    // 560 = 324. With equal bounds the division would be by zero, so the tick sits at x_low.
    const double x = high > low ? x_low + (tick - low) / (high - low) * (x_high - x_low) : x_low;
    const std::string xs = svg_number(x);
    out += "<line x1=\"" + xs + "\" y1=\"" + svg_number(grid_top) + "\" x2=\"" + xs + "\" y2=\"" +
           svg_number(y) + "\" stroke=\"#dddddd\"/>\n";
    out += "<line x1=\"" + xs + "\" y1=\"" + svg_number(y) + "\" x2=\"" + xs + "\" y2=\"" +
           svg_number(y + 5) + "\"/>\n";
    labels += "<text x=\"" + xs + "\" y=\"" + svg_number(y + 18) + "\">" + tick_label(tick, step) +
              "</text>\n";
  }
  // The axis label's baseline is 36 units below y, so the document's height must leave more than
  // that under the axis.
  out += "</g>\n<g text-anchor=\"middle\">\n" + labels + "<text x=\"" +
         svg_number((x_low + x_high) / 2) + "\" y=\"" + svg_number(y + 36) + "\">" +
         xml_text(label) + "</text>\n</g>\n";
  return out;
}

std::string chart_beside(const std::string& svg_file, const char* chart_default,
                         const char* beside_default, const char* suffix) {
  if (svg_file == chart_default) return beside_default;
  const std::string ending = ".svg";
  // The strict comparison keeps the subtraction from wrapping and treats a bare ".svg" as a name
  // without ending, giving ".svg_combined.svg" for the suffix "_combined". Case counts: "c.SVG"
  // becomes "c.SVG_combined.svg".
  if (svg_file.size() > ending.size() &&
      svg_file.compare(svg_file.size() - ending.size(), ending.size(), ending) == 0) {
    return svg_file.substr(0, svg_file.size() - ending.size()) + suffix + ending;
  }
  return svg_file + suffix + ending;
}
