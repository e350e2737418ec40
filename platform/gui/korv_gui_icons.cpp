/*
 * Turns short text drawings into named vector icons, and tells for an image name which icon it
 * means and how large the picture is. The drawings sit in one table as text; a second table is
 * made from it by parsing each entry once, and lookups by name search that second table. An image
 * name with the icon prefix leads to an icon, any other name is opened as a file and measured from
 * its header alone, without decoding pixels. Both tables are built on first use and handed out as
 * const, so pointers to icons stay valid while the program runs.
 */
#include "korv_gui_icons.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace korv::gui {

namespace {

// Cuts s at every by and keeps empty pieces, so the caller can count statements by position:
// "a;;b" gives three pieces, "a;" gives "a" and "", and an empty s gives one empty piece. The
// pieces are views into s and live no longer than its text.
std::vector<std::string_view> split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  // The test admits at == s.size(), which is where a final separator leaves it; substr is still
  // valid there and yields the last, empty piece.
  while (at <= s.size()) {
    const size_t end = s.find(by, at);
    parts.push_back(s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return parts;
}

// Unlike split, runs of separators count as one and no empty word is returned, so a blank
// statement gives an empty vector. Only the space separates: a tab or newline becomes part of a
// word and then fails as a letter or number.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > start) w.push_back(s.substr(start, i - start));
  }
  return w;
}

// The whole word must be a number: for "12x" from_chars stops at the x, r.ptr is not the end, and
// the word is refused. It also refuses a leading '+'. from_chars does not depend on the locale, so
// the decimal point is a point everywhere.
bool number(std::string_view w, float& v) {
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  // from_chars accepts "inf" and "nan", hence the finite test; the range checks in
  // parse_icon_drawing can then compare values without a NaN slipping past them.
  return r.ec == std::errc() && r.ptr == w.data() + w.size() && std::isfinite(v);
}

// A colour RRGGBB, or "-" for none (-1).
bool colour(std::string_view w, int& c) {
  if (w == "-") {
    c = -1;
    return true;
  }
  // Six digits exactly keep the value within 0 to 0xFFFFFF, so a real colour can never equal the
  // -1 of "-". Shorter forms such as "fff" are refused.
  if (w.size() != 6) return false;
  unsigned v = 0;
  // Base 16 takes upper and lower case but no "0x" and, for an unsigned value, no minus sign.
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
  // Red ends up in bits 16 to 23: "c83c32" gives 0xC83C32, red 0xC8, green 0x3C, blue 0x32. The
  // hardcopy helpers take red from the lowest byte instead, so the two orders must not be mixed.
  c = static_cast<int>(v);
  return true;
}

}  // namespace

// Reads the statements in order with a pen as running state: s, f, w and d change the pen, while
// l, g, o, r and a each add one shape drawn with the pen as it stands. On false, error names the
// first bad statement and shapes still holds those read before it; on true, error is left as the
// caller passed it. The shapes hold numbers only, so drawing need not outlive the call.
bool parse_icon_drawing(std::string_view drawing, std::vector<IconShape>& shapes, std::string& error) {
  shapes.clear();
  // Only stroke, fill, width and dashed are ever set here; kind and values keep their defaults and
  // are filled in on the copy made for each shape.
  IconShape pen;
  int n = 0;
  for (std::string_view statement : split(drawing, ';')) {
    // Counted before blank statements are skipped, so the number in a message is the position
    // between semicolons, starting at 1: in "w 1;;q 2" the q is statement 3.
    ++n;
    const std::vector<std::string_view> w = words(statement);
    const std::string where = "statement " + std::to_string(n) + ": ";
    if (w.empty()) continue;  // a trailing ';'
    // The letter must be a word of its own: "l1 2 3 4" fails here because its first word is "l1".
    if (w[0].size() != 1) {
      error = where + "unknown letter " + std::string(w[0]);
      return false;
    }
    const char op = w[0][0];
    // Colours are handled before the number loop, since "fcfcfc" or "-" would not pass as a
    // number.
    if (op == 's' || op == 'f') {
      int c = 0;
      if (w.size() != 2 || !colour(w[1], c)) {
        error = where + "expected a colour RRGGBB or -";
        return false;
      }
      (op == 's' ? pen.stroke : pen.fill) = c;
      continue;
    }
    // Every remaining word is read as a number before the letter itself is checked, so an unknown
    // letter followed by a bad number is reported as the bad number.
    std::vector<float> values;
    for (size_t i = 1; i < w.size(); ++i) {
      float v = 0;
      if (!number(w[i], v)) {
        error = where + "expected a number, not " + std::string(w[i]);
        return false;
      }
      values.push_back(v);
    }
    if (op == 'w' || op == 'd') {
      // A width of 0 is accepted, a negative one is not. For d the only values are 0 and 1,
      // compared as floats, so "d 1.0" passes as well.
      if (values.size() != 1 || values[0] < 0 || (op == 'd' && values[0] != 0 && values[0] != 1)) {
        error = where + (op == 'w' ? "expected one pen width" : "expected d 0 or d 1");
        return false;
      }
      if (op == 'w') pen.width = values[0];
      else pen.dashed = values[0] != 0;
      continue;
    }
    // The copy fixes the pen for this shape; later s, f, w or d statements affect only the shapes
    // after them.
    IconShape shape = pen;
    bool good = false;
    switch (op) {
      case 'l':
        shape.kind = IconShapeKind::Line;
        // Pairs of x and y for an open line through two or more points: four numbers make one
        // segment, six make two joined ones, five are refused.
        good = values.size() >= 4 && values.size() % 2 == 0;
        break;
      case 'g':
        shape.kind = IconShapeKind::Polygon;
        // At least three corners, again as x y pairs. The first point is not repeated at the end
        // in the table's drawings.
        good = values.size() >= 6 && values.size() % 2 == 0;
        break;
      case 'o':
        shape.kind = IconShapeKind::Circle;
        // Centre x, centre y and a radius, which must be above zero.
        good = values.size() == 3 && values[2] > 0;
        break;
      case 'r':
        shape.kind = IconShapeKind::Rectangle;
        // Left, top, width and height, not two corners: "r 2 3 12 2.5" spans x from 2 to 14 and y
        // from 3 to 5.5. Zero or negative extents are refused.
        good = values.size() == 4 && values[2] > 0 && values[3] > 0;
        break;
      case 'a':
        shape.kind = IconShapeKind::Arc;
        // Centre, radius, start angle and sweep in degrees. The angles are not range-checked, and
        // a negative sweep is used by "help" (160 -220). In "globe" an arc about 11.28 8 of radius
        // 7.28 starts at 116.8 and sweeps 126.4 to 243.2; its ends fall at x = 11.28 - 3.28 = 8
        // and y = 8 -/+ 6.5, on the poles of the circle of radius 6.5.
        good = values.size() == 5 && values[2] > 0;
        break;
      default: error = where + "unknown letter " + std::string(w[0]); return false;
    }
    // Also reached when the count is right but a radius or extent is not positive; the message is
    // the same.
    if (!good) {
      error = where + "wrong count of numbers for " + std::string(w[0]);
      return false;
    }
    shape.values = std::move(values);
    shapes.push_back(std::move(shape));
  }
  return true;
}

const std::vector<IconSource>& icon_sources() {
  // The lambda runs once, on the first call, and the language makes that initialisation
  // thread-safe; later calls return the same vector.
  static const std::vector<IconSource> table = [] {
    // White is fcfcfc, so that a picture never looks like a plot's white page.
    // Parts several pictures share.
    const std::string doc =
        "s 505050; f fcfcfc; w 1; d 0; g 3.5 1.5 9.5 1.5 12.5 4.5 12.5 14.5 3.5 14.5; l 9.5 1.5 9.5 4.5 12.5 4.5; ";
    // The shared pieces are joined as plain text. One that ends in "; " can be followed directly
    // by more statements; one that does not, such as fit, must come last or be followed by text
    // starting with ';'. Without that, "15 14" and "s c83c32" would join to "14s", which is no
    // number, and the whole drawing would fail to parse.
    const std::string doc_lines = "s 8a8a8a; w 1; l 5 7.5 11 7.5; l 5 9.5 11 9.5; l 5 11.5 9 11.5; ";
    const std::string folder_back = "s 8a6414; f e9b949; w 1; d 0; g 1.5 3.5 5.5 3.5 7 5 13.5 5 13.5 13.5 1.5 13.5; ";
    // Sets only the fill, so it takes its outline colour and width from folder_back and has to
    // follow it.
    const std::string folder_front = "f f6d57a; g 1.5 13.5 3.5 7.5 15.5 7.5 13.5 13.5; ";
    // Starts with its own ';' so that it can be added to pieces without a closing one. It sets
    // stroke, width and dash afresh because the pen left by the picture under it can be anything.
    const std::string strike = "; s c83c32; w 2; d 0; l 2.5 13.5 13.5 2.5";
    const std::string axes = "s 505050; f -; w 1; d 0; l 1.5 1.5 1.5 14.5 14.5 14.5; ";
    // With coordinates on halves, a pen of width 1 fills whole grid cells: the left edge at 1.5
    // covers 1 to 2, and the right edge at 1.5 + 13 = 14.5 covers 14 to 15. The fill stays in the
    // pen, so a picture that adds unfilled circles to this frame has to say "f -" first.
    const std::string frame = "s 505050; f fcfcfc; w 1; d 0; r 1.5 1.5 13 13; ";
    // Leaves the pen without a stroke after the title bar; lines added to it need an s statement
    // of their own.
    const std::string window = "s 505050; f fcfcfc; w 1; d 0; r 1.5 2.5 13 11; s -; f 3a6ea5; r 2 3 12 2.5; ";
    const std::string small_glass = "s 303030; f dfeaf7; w 1.5; d 0; o 10 10 3; w 2.5; l 12.3 12.3 15 15";
    const std::string disk =
        "s 24466e; f 3a6ea5; w 1; d 0; g 1.5 1.5 12.5 1.5 14.5 3.5 14.5 14.5 1.5 14.5; s -; f e0e6ee; r 4 2 7 4.5; "
        "f 24466e; r 8.5 2.5 1.5 3; s 24466e; f fcfcfc; r 3.5 8.5 9 6; ";
    const std::string peak = "s 3a6ea5; w 1.5; f -; d 0; l 1 14 5 14 6.5 9 8 5 9.5 9 11 14 15 14";
    const std::string fit =
        "s 505050; w 1; f -; d 0; l 1 14.5 15 14.5; s -; f 303030; o 2 13.8 0.7; o 4.5 13 0.7; o 6 9.5 0.7; "
        "o 8 4.5 0.7; o 10 9.8 0.7; o 11.5 13 0.7; o 14 13.8 0.7; s c83c32; w 1.5; f -; "
        "l 1 14 3 13.7 5 12.3 6.5 8.5 8 4 9.5 8.5 11 12.3 13 13.7 15 14";
    const std::string background =
        "s 3a6ea5; w 1; f -; d 0; l 1 10.5 5 9.7 7 3 9 9.3 15 8.5; s 3f9b4b; w 1.5; l 1 13 5 12.2 10 12.5 15 11; "
        "s 1f6f2a; f fcfcfc; w 1; r 1 12 2 2; r 6.5 11 2 2; r 12 10 2 2";
    const std::string cube_lines =
        "s 505050; f -; w 1; d 0; r 1.5 5.5 9 9; r 5.5 1.5 9 9; l 1.5 5.5 5.5 1.5; l 10.5 5.5 14.5 1.5; "
        "l 10.5 14.5 14.5 10.5; l 1.5 14.5 5.5 10.5; ";
    const std::string stack =
        "s 2c5d8f; f c9ddf2; w 1; d 0; g 1 12 6 10 11 12 6 14; g 1 9 6 7 11 9 6 11; f 7fb2e5; g 1 6 6 4 11 6 6 8; ";
    // The name is the lookup key and has to be unique, as find_icon returns the first match. y
    // grows downwards: the triangle of "step_up" has its base at y 11 and its tip at y 4.
    std::vector<IconSource> t = {
        // Files and windows.
        {"new", doc + "s b08418; f f5c542; g 12 0.5 13 3 15.5 4 13 5 12 7.5 11 5 8.5 4 11 3"},
        {"open", folder_back + folder_front},
        {"folder", folder_back + "f f6d57a; g 1.5 6.5 14.5 6.5 14.5 13.5 1.5 13.5"},
        {"open_profile", folder_back + folder_front + "s c83c32; w 1.5; l 4.5 12 7 12 8.5 8.5 10 12 12.5 12"},
        {"open_graphics",
         folder_back + folder_front + "s -; f 3a6ea5; r 5 10 1.8 3; r 7.8 8.5 1.8 4.5; f c83c32; r 10.6 9.5 1.8 3.5"},
        {"close_graphics", frame + "s -; f 3a6ea5; r 3 9 2 4.5; r 6 6 2 7.5; f 3f9b4b; r 9 8 2 5.5" +
                               "; s c83c32; w 2.2; l 9 2 14.5 7.5; l 14.5 2 9 7.5"},
        {"save", disk + "s 8a8a8a; l 5 10.5 11 10.5; l 5 12.5 11 12.5"},
        {"save_picture", disk + "s -; f 3f9b4b; g 4 14 6.5 10.5 8.5 12.5 10 11 12 14; f f2b84b; o 10.5 10.2 0.9"},
        {"print",
         "s 505050; f fcfcfc; w 1; r 4.5 1.5 7 5; f 9a9a9a; r 1.5 6.5 13 6; f fcfcfc; r 4.5 10.5 7 4; "
         "s 8a8a8a; l 6 12.5 10 12.5; s -; f 3f9b4b; o 12.5 8.5 0.9"},
        {"print_preview", doc + "s -; f 7fb2e5; r 5 6 5 3.5; " + small_glass},
        {"exit",
         "s 5a3b1e; f b07a45; w 1; g 1.5 1.5 9.5 1.5 9.5 14.5 1.5 14.5; s -; f ffd34d; o 7.5 8 0.9; "
         "s c83c32; w 2; l 8 8 13 8; s -; f c83c32; g 11.5 4.5 15.5 8 11.5 11.5"},
        {"close_window", window + "s c83c32; w 2.2; l 5 7 11 12.5; l 11 7 5 12.5"},
        {"to_main_window",
         window + "s -; f 3f9b4b; g 3 8 8 8 8 6 12.5 9.5 8 13 8 11 3 11"},
        {"file_previous", doc + "s -; f 3a6ea5; g 1 10.5 6 6.5 6 9 11 9 11 12 6 12 6 14.5"},
        {"file_next", doc + "s -; f 3a6ea5; g 15 10.5 10 6.5 10 9 5 9 5 12 10 12 10 14.5"},
        {"edit_file",
         doc + doc_lines + "s 5a3b1e; f f2b84b; g 6.5 15 7.5 12 13.5 6 15.5 8 9.5 14; f 303030; g 6.5 15 7 13.5 8 14.5"},
        {"notepad",
         "s 505050; f fffbe0; w 1; r 3.5 2.5 10 12.5; s 8a8a8a; l 5.5 6.5 11.5 6.5; l 5.5 8.5 11.5 8.5; "
         "l 5.5 10.5 11.5 10.5; l 5.5 12.5 9.5 12.5; s 303030; w 1.2; l 5.5 1 5.5 4; l 8.5 1 8.5 4; l 11.5 1 11.5 4"},
        {"text_file", doc + "s 505050; w 1; l 5 7 7 7; l 8.5 7 11 7; l 5 9 7 9; l 8.5 9 11 9; l 5 11 7 11; "
                            "l 8.5 11 11 11; l 5 13 7 13; l 8.5 13 11 13"},
        {"metafile", doc + "s -; f c83c32; o 6.5 7.5 1.8; f 3a6ea5; r 8 9.5 3 3; f 3f9b4b; g 4.5 13.5 6.5 10 8.5 13.5"},
        {"postscript_file",
         doc + "s 3a6ea5; w 1.3; f -; l 5 13 5.8 10 7 8.3 8.5 7.8 10 7.2 11 5.5; s 505050; w 0.8; f fcfcfc; "
               "r 4.2 12.2 1.6 1.6; r 10.2 4.7 1.6 1.6; s 8a8a8a; l 5 13 8 11"},
        {"view_listing", doc + doc_lines + small_glass},
        {"terminal",
         "s 303030; f 202830; w 1; r 0.5 2.5 15 11; s -; f 6d6d6d; r 1 3 14 2; s 6fe07a; w 1.5; f -; "
         "l 3 7 5.5 9 3 11; l 7 11.5 11 11.5"},
        {"file_browser",
         "s 505050; w 1; f -; l 4 6 4 12.5 7 12.5; l 4 8.5 7 8.5; s 8a6414; f e9b949; "
         "g 1.5 1.5 3.5 1.5 4.5 2.5 8.5 2.5 8.5 6 1.5 6; g 7 6.5 9 6.5 10 7.5 14.5 7.5 14.5 10.5 7 10.5; "
         "g 7 11 9 11 10 12 14.5 12 14.5 15 7 15"},
        {"globe",
         "s 24466e; f 9fd0f0; w 1; o 8 8 6.5; f -; l 8 1.5 8 14.5; l 1.5 8 14.5 8; l 2.8 4.5 13.2 4.5; "
         "l 2.8 11.5 13.2 11.5; a 11.28 8 7.28 116.8 126.4; a 4.72 8 7.28 -63.2 126.4"},
        {"manual",
         "s 3a2a1a; f 8a3b2b; w 1; r 3.5 1.5 10 11.5; f f5f0e0; g 3.5 13 13.5 13 13.5 15 4.5 15 3.5 14; "
         "s -; r 6 4 5.5 2; s 3a2a1a; l 5 1.5 5 13"},
        {"help",
         "s 24466e; f 3a6ea5; w 1; o 8 8 7; s fcfcfc; w 2; f -; a 8 6 2.6 160 -220; l 9.3 8.25 8 9.4 8 10.5; "
         "s -; f fcfcfc; o 8 12.8 1.1"},
        {"info", "s 24466e; f 3a6ea5; w 1; o 8 8 7; s -; f fcfcfc; o 8 4.6 1.2; s fcfcfc; w 2.2; l 8 7 8 12.5"},
        {"run", "s 1f6f2a; f 3f9b4b; w 1; o 8 8 7; s -; f fcfcfc; g 6 4.5 6 11.5 11.5 8"},
        {"reset", "s 3f9b4b; w 2; f -; a 8 8 5 90 270; s -; f 3f9b4b; g 10.2 7.5 15.8 7.5 13 4"},
        {"reload",
         "s 3a6ea5; w 1.8; f -; a 8 8 5 30 150; a 8 8 5 210 150; s -; f 3a6ea5; g 0.5 7 5.5 7 3 10.5; "
         "g 10.5 9 15.5 9 13 5.5"},
        {"calculator",
         "s 505050; f e8e8e8; w 1; r 2.5 0.5 11 15; f b9d9a0; r 4 2 8 3.5; s -; f 505050; r 4 7 2 1.6; "
         "r 7 7 2 1.6; r 10 7 2 1.6; r 4 9.8 2 1.6; r 7 9.8 2 1.6; r 10 9.8 2 1.6; r 4 12.6 2 1.6; r 7 12.6 2 1.6; "
         "f c83c32; r 10 12.6 2 1.6"},
        // Editing.
        {"cut", "s 303030; w 1.2; f -; l 5 1 10 10.5; l 11 1 6 10.5; s c83c32; w 1.5; o 5 12.5 2.2; o 11 12.5 2.2"},
        {"copy",
         "s 505050; f fcfcfc; w 1; r 1.5 1.5 8 10; r 6.5 4.5 8 10; s 8a8a8a; l 8.5 7.5 12.5 7.5; l 8.5 10 12.5 10; "
         "l 8.5 12.5 11 12.5"},
        {"paste",
         "s 5a3b1e; f c08a4a; w 1; r 2.5 2.5 11 12; s 505050; f fcfcfc; r 4.5 5 7 8.5; f 8a8a8a; r 5.5 1.5 5 2.5"},
        {"undo", "s 3a6ea5; w 2; f -; l 13.5 13 13.5 8 5 8; s -; f 3a6ea5; g 6 4 1.5 8 6 12"},
        {"redo", "s 3a6ea5; w 2; f -; l 2.5 13 2.5 8 11 8; s -; f 3a6ea5; g 10 4 14.5 8 10 12"},
        {"delete", "s c83c32; w 2.5; f -; l 3 3 13 13; l 13 3 3 13"},
        {"properties",
         frame + "s 3f9b4b; w 1.5; f -; l 3.5 5 4.5 6 6.5 3.5; l 3.5 10 4.5 11 6.5 8.5; s 8a8a8a; w 1; "
                 "l 8 5 13 5; l 8 10 13 10"},
        {"find", "s 303030; f dfeaf7; w 1.5; o 6.5 6.5 4.5; w 3; l 10 10 14.5 14.5"},
        {"replace",
         "s 3a6ea5; w 1.5; f -; l 2 5 12 5; s -; f 3a6ea5; g 11 2 15 5 11 8; s c83c32; w 1.5; f -; l 14 11 4 11; "
         "s -; f c83c32; g 5 8 1 11 5 14"},
        {"zoom_in", "s 303030; f dfeaf7; w 1.5; o 6.5 6.5 4.5; w 3; l 10 10 14.5 14.5; w 1.3; l 4 6.5 9 6.5; l 6.5 4 6.5 9"},
        {"zoom_out", "s 303030; f dfeaf7; w 1.5; o 6.5 6.5 4.5; w 3; l 10 10 14.5 14.5; w 1.3; l 4 6.5 9 6.5"},
        // Moving and scaling a view.
        {"to_start", "s -; f 3a6ea5; r 2.5 2.5 2 11; g 13 2.5 13 13.5 5.5 8"},
        {"step_left", "s -; f 3a6ea5; g 11 2.5 11 13.5 4 8"},
        {"step_right", "s -; f 3a6ea5; g 5 2.5 5 13.5 12 8"},
        {"to_end", "s -; f 3a6ea5; r 11.5 2.5 2 11; g 3 2.5 3 13.5 10.5 8"},
        {"step_up", "s -; f 3a6ea5; g 2.5 11 13.5 11 8 4"},
        {"step_down", "s -; f 3a6ea5; g 2.5 5 13.5 5 8 12"},
        {"contract",
         "s 505050; w 1; f -; l 8 2 8 14; s 3a6ea5; w 1.5; l 1 8 5 8; l 11 8 15 8; s -; f 3a6ea5; "
         "g 4 4.5 7.5 8 4 11.5; g 12 4.5 8.5 8 12 11.5"},
        {"expand",
         "s 505050; w 1; f -; l 7 4 7 12; l 9 4 9 12; s 3a6ea5; w 1.5; l 3 8 6 8; l 10 8 13 8; s -; f 3a6ea5; "
         "g 4.5 4.5 1 8 4.5 11.5; g 11.5 4.5 15 8 11.5 11.5"},
        {"shift",
         "s 3a6ea5; w 1; f -; l 1 14 4 14 5.5 10 7 14 9 14; s 3f9b4b; l 3.5 11 6.5 11 8 7 9.5 11 11.5 11; "
         "s c83c32; l 6 8 9 8 10.5 4 12 8 15 8; s 505050; w 1.3; l 2 6 5 3; s -; f 505050; g 3.5 2 6.5 1.5 6 4.5"},
        {"shift_end",
         "s 3a6ea5; w 1; f -; l 1 14 5 14 6.5 5 8 14 15 14; s 3f9b4b; l 5.2 14 6.5 8 7.8 14; s c83c32; "
         "l 5.6 14 6.5 11 7.4 14; s -; f c83c32; r 11 2 4 4"},
        {"focus",
         "s c83c32; w 1.5; f -; o 8 8 5; w 1; l 8 1 8 5; l 8 11 8 15; l 1 8 5 8; l 11 8 15 8; s -; f c83c32; "
         "o 8 8 1.2"},
        {"select_rectangle", "s 303030; w 1; f -; d 1; r 1.5 2.5 11 9; d 0; s 303030; f 3a6ea5; r 11 10 3.5 3.5"},
        {"select_line", "s 303030; w 1.5; f -; l 3 13 13 3; w 1; f 3a6ea5; r 1.5 11.5 3 3; r 11.5 1.5 3 3"},
        // Plots.
        {"powder_pattern",
         axes + "s 3a6ea5; w 1; l 2 13 4 13 5 6 6 13 8 13 9 9 10 13 11.5 13 12.3 3 13.1 13 15 13"},
        {"line_graph",
         axes + "s 3f9b4b; w 1.5; l 3 12 6 8 9 10 13 4; s -; f 3f9b4b; o 3 12 1; o 6 8 1; o 9 10 1; o 13 4 1"},
        {"rietveld",
         "s 202020; w 1; f -; l 1 10 4 10 5.5 3 7 10 10 10 11 6 12 10 15 10; s -; f c83c32; o 5.5 3.3 0.9; "
         "o 11 6.3 0.9; o 2.5 10 0.7; o 8.5 10 0.7; o 13.5 10 0.7; s 3f9b4b; w 1; l 5.5 11 5.5 12; l 11 11 11 12; "
         "s 3a6ea5; l 1 13.5 4.5 13.5 5.5 12.8 6.5 14.5 7.5 13.5 15 13.5"},
        {"profile_fit", fit},
        {"profile_fit_off", fit + strike},
        {"peak_search", peak + "; s c83c32; w 1.5; l 8 0.5 8 2.5; s -; f c83c32; g 6 2 10 2 8 4.5"},
        {"peak_search_off", peak + "; s c83c32; w 1.5; l 8 0.5 8 2.5; s -; f c83c32; g 6 2 10 2 8 4.5" + strike},
        {"background_points", background},
        {"background_points_off", background + strike},
        {"excluded_region",
         "s -; f cfcfcf; r 1 1 5 14; s 8a8a8a; w 0.8; f -; l 1 5 5 1; l 1 9 6 4; l 1 13 6 8; l 2 15 6 11; "
         "s 3a6ea5; w 1.3; l 0.5 13 3 12 4 6 5 12 8 13 10 5 11.5 13 15.5 13"},
        {"sequential",
         "s 3a6ea5; w 1; f -; l 1 5 3.5 5 4.5 1.5 5.5 5 11 5; s 3f9b4b; l 1 10 4.5 10 5.5 6.5 6.5 10 11 10; "
         "s c83c32; l 1 15 5.5 15 6.5 11.5 7.5 15 11 15; s -; f 3f9b4b; g 12 4.5 16 8 12 11.5"},
        {"sequence_results",
         axes + "s c83c32; w 1; l 4 9.5 4 12.5; l 7 7.5 7 10.5; l 10 5 10 8; l 13 2.5 13 5.5; s -; f c83c32; "
                "o 4 11 1.2; o 7 9 1.2; o 10 6.5 1.2; o 13 4 1.2"},
        {"contour", frame + "s 3a6ea5; f -; o 7.5 8.5 5; o 8 8 3.3; o 8.5 7.5 1.6"},
        {"contour_log", frame + "s d0641e; f -; w 1; o 8 8 0.8; o 8 8 1.8; o 8 8 3.5; o 8 8 5.8"},
        {"contour_filled", frame + "s 24466e; w 0.8; f 3a6ea5; o 7.5 8.5 5; f 7fc4a0; o 8 8 3.3; f f2d14f; o 8.5 7.5 1.6"},
        {"density_map", "s -; f f2d14f; o 8 8 7; f f08c2c; o 8 8 4.8; f c83c32; o 8 8 2.6"},
        {"map_plot",
         "s 505050; f 2b3a4a; w 1; r 1.5 1.5 13 10; s 7fd0ff; f -; o 8 6.5 3.5; o 8 6.5 1.5; s 505050; w 1.5; "
         "l 8 11.5 8 13.5; l 4.5 14.5 11.5 14.5"},
        {"cross_section",
         frame + "s 3a6ea5; f -; o 8 5.5 3; o 8 5.5 1.3; s c83c32; w 1.5; l 2 5.5 14 5.5; s 3f9b4b; w 1.2; "
                 "l 2 13.5 5 13 7 9.5 9 9.5 11 13 14 13.5"},
        {"omega_scan",
         "s 24466e; f 7fb2e5; w 1; g 8 5 11 8 8 11 5 8; s c83c32; w 1.5; f -; a 8 8 6 30 120; s -; f c83c32; "
         "g 2.2 6.8 4.8 4.8 2 3.2"},
        {"surface_3d",
         "s 2c5d8f; f 7fb2e5; w 1; g 1 11 4 7 7 9 10 3 15 7 15 11 11 15 1 15; f -; l 3 13 6 10 9 11.5 12 8 15 9; "
         "l 5 15 6 10 7 9; l 10 15 11 9 10 3"},
        {"wireframe_3d",
         "s 505050; f -; w 1; g 1 11 8 15 15 9 8 5; l 4.5 13 11.5 7; l 4.5 8 11.5 12; s c83c32; w 1.3; "
         "l 4.5 10 8 2.5 11.5 10"},
        {"model_3d",
         "s 24466e; w 1; f c9ddf2; g 8 1.5 14.5 4.5 8 7.5 1.5 4.5; f 7fa7d6; g 1.5 4.5 8 7.5 8 14.5 1.5 11.5; "
         "f 3a6ea5; g 8 7.5 14.5 4.5 14.5 11.5 8 14.5"},
        {"isosurface",
         "s 2c5d8f; f 7fb2e5; w 1; g 4 3 8 1.5 12 3 14.5 7 13 11 14 14 9 14.5 5 13 2 10 2.5 6; "
         "s -; f d8ecff; o 6.5 6 1.6; s 2c5d8f; f -; l 3 9 8 8 13 9"},
        {"scale_linear", axes + "s c83c32; w 1.5; l 2 14 14 2"},
        {"scale_sqrt", axes + "s 3f9b4b; w 1.5; l 2 14 3 10.5 5 8 8 5.5 11 3.6 14 2"},
        {"scale_log",
         axes + "s 3a6ea5; w 1.5; l 2 14 2.6 10 3.6 7 5.5 4.8 9 3 14 2; s 505050; w 1; l 1.5 11 3 11; l 1.5 8 3 8; "
                "l 1.5 5 3 5"},
        // Structures, maps and their views.
        {"crystal_structure",
         cube_lines + "s -; f d9453a; o 1.5 5.5 1.5; o 10.5 5.5 1.5; o 1.5 14.5 1.5; o 10.5 14.5 1.5; "
                      "f 4f7fd0; o 8 8 2"},
        {"perspective", cube_lines + "s 3a6ea5; d 1; l 1.5 14.5 14.5 1.5"},
        {"atoms",
         "s 7a1f1a; f d9453a; w 1; o 5 10.5 3.5; s 1f3f7a; f 4f7fd0; o 11 10.5 3.5; s 1f6f2a; f 5fbf6a; o 8 5 3.5; "
         "s -; f fcfcfc; o 4 9.3 0.9; o 10 9.3 0.9; o 7 3.8 0.9"},
        {"bond_valence",
         "s 505050; w 2.5; f -; l 4 11 12 5; s 7a1f1a; f d9453a; w 1; o 4 11 3; s 1f3f7a; f 4f7fd0; o 12 5 3; "
         "s fcfcfc; w 1.2; l 2.5 11 5.5 11; l 4 9.5 4 12.5; l 10.5 5 13.5 5"},
        {"symmetry_modes",
         "s 505050; f 9aa8c8; w 1; o 3 9 2; o 8 9 2; o 13 9 2; s c83c32; w 1.3; l 3 6.5 3 3; l 8 11.5 8 13; "
         "l 13 6.5 13 3; s -; f c83c32; g 1.3 3.5 4.7 3.5 3 0.8; g 6.3 12.5 9.7 12.5 8 15.2; g 11.3 3.5 14.7 3.5 13 0.8"},
        {"indexing",
         "s 2c5d8f; f c9ddf2; w 1; g 2 4 7 3 8 8 3 9; s -; f 303030; o 2 4 0.9; o 7 3 0.9; o 12 2 0.9; "
         "o 3 9 0.9; o 8 8 0.9; o 13 7 0.9; o 4 14 0.9; o 9 13 0.9; o 14 12 0.9"},
        {"quill",
         "s 3a3a3a; f f5f5f5; w 1; g 14.5 1.5 11 3 7.5 6.5 5 10 4 13 7 11.5 10.5 9 13 5.5; l 14.5 1.5 3 14.5; "
         "s 3a6ea5; w 1.5; l 1.5 15 8 15"},
        {"fourier_sum", "s 3a6ea5; w 2; f -; l 12.5 3.5 12.5 2 3.5 2 8.5 8 3.5 14 12.5 14 12.5 12.5"},
        {"view_axes",
         "s c83c32; w 1.5; f -; l 6 10 13 10; s -; f c83c32; g 12 7.5 15.5 10 12 12.5; s 3f9b4b; w 1.5; f -; "
         "l 6 10 6 3.5; s -; f 3f9b4b; g 3.5 4.5 6 1 8.5 4.5; s 3a6ea5; w 1.5; f -; l 6 10 2.5 13.5; s -; f 3a6ea5; "
         "g 0.6 11.9 4.2 15.4 0.5 15.5"},
        {"layer_up", stack + "s 3f9b4b; w 2; f -; l 13.5 14 13.5 4.5; s -; f 3f9b4b; g 11 5.5 16 5.5 13.5 1.5"},
        {"layer_down", stack + "s c83c32; w 2; f -; l 13.5 2 13.5 11; s -; f c83c32; g 11 10.5 16 10.5 13.5 14.5"},
        {"layers_add", stack + "s 3f9b4b; w 2.2; f -; l 13 1 13 7; l 10 4 16 4"},
        {"slideshow",
         "s 303030; f 404040; w 1; r 1.5 2.5 13 11; s -; f fcfcfc; r 2.5 3.5 1.5 1.2; r 2.5 6 1.5 1.2; "
         "r 2.5 8.5 1.5 1.2; r 2.5 11 1.5 1.2; r 12 3.5 1.5 1.2; r 12 6 1.5 1.2; r 12 8.5 1.5 1.2; r 12 11 1.5 1.2; "
         "f 6fe07a; g 6 5 6 11 10.5 8"},
        {"pointer", "s 202020; f fcfcfc; w 1; g 4 1 4 13 7 10 9.5 15 11.5 14 9 9 13 9"},
        {"map_limits",
         "s 8a8a8a; f -; w 1; d 1; r 1.5 1.5 13 13; d 0; s c83c32; w 1.5; l 3 6 3 3 6 3; l 10 3 13 3 13 6; "
         "l 13 10 13 13 10 13; l 6 13 3 13 3 10; s 3a6ea5; w 1; o 8 8 2.5"},
        {"plane",
         "s 2c5d8f; f b8d4f0; w 1; g 1 11 6 4 15 5 10 12; s -; f c83c32; o 5 9 1.2; o 9 6 1.2; o 11 10 1.2"},
        {"levels",
         "s 505050; f e8e8e8; w 1; g 1 15 5 6 8 2 11 6 15 15; s c83c32; w 1.5; l 6.5 4 9.5 4; s f08c2c; "
         "l 4.5 8 11.5 8; s 3f9b4b; l 3 12 13 12"},
        {"legend",
         "s 505050; f fcfcfc; w 1; r 1.5 2.5 13 11; s -; f c83c32; r 3 4.5 2.5 2; f 3f9b4b; r 3 7.5 2.5 2; "
         "f 3a6ea5; r 3 10.5 2.5 2; s 8a8a8a; w 1; l 7 5.5 12.5 5.5; l 7 8.5 12.5 8.5; l 7 11.5 12.5 11.5"},
        {"colour_background", "s 303030; f 2c5d8f; w 1; r 1.5 1.5 13 13; f fcfcfc; r 5.5 5.5 5 5"},
        {"colour_foreground", "s 303030; f fcfcfc; w 1; r 1.5 1.5 13 13; f c83c32; r 4.5 4.5 7 7"},
    };
    return t;
  }();
  return table;
}

// Parses all drawings on the first call and keeps the result, so later lookups cost no parsing.
const std::vector<Icon>& icon_table() {
  static const std::vector<Icon> icons = [] {
    std::vector<Icon> v;
    for (const IconSource& s : icon_sources()) {
      Icon i;
      i.name = s.name;
      std::string error;
      // A drawing that fails to parse leaves its icon out and the message is dropped; find_icon
      // then returns nullptr for that name although icon_sources still lists it. When a drawing is
      // edited, calling parse_icon_drawing on it directly shows the reason.
      if (parse_icon_drawing(s.drawing, i.shapes, error)) v.push_back(std::move(i));
    }
    return v;
  }();
  return icons;
}

// The search is linear and the match exact, including case. The pointer goes into the static
// table, so the caller must not free it.
const Icon* find_icon(std::string_view name) {
  for (const Icon& i : icon_table())
    if (i.name == name) return &i;
  return nullptr;
}

// substr shortens itself for a name shorter than the prefix, so the comparison is simply false
// there. The prefix alone does pass, with an empty icon name that no table entry has.
bool is_icon_image(std::string_view image) { return image.substr(0, icon_prefix.size()) == icon_prefix; }

// Answers true only with both sizes above zero; each failure leaves both at 0. An icon reports the
// square drawing grid, a file the size stored in its header. The file type is told from its first
// bytes, never from the name's extension.
bool picture_size(std::string_view image, int& width, int& height) {
  width = height = 0;
  if (image.empty()) return false;
  if (is_icon_image(image)) {
    if (image_icon(image) == nullptr) return false;
    width = height = icon_grid;
    return true;
  }
  std::ifstream in{std::string(image), std::ios::binary};
  if (!in) return false;
  // For PNG, BMP and GIF the first 26 bytes would do; the larger block is for JPEG, whose size
  // comes after other segments of varying length.
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the block ends the read early, and gcount tells what arrived. Cutting the
  // string to that makes the size tests below count real bytes and not the zero padding.
  head.resize(static_cast<size_t>(in.gcount()));
  // Going through unsigned char keeps 0xFF from turning into -1 where char is signed. Positions
  // past the end read as 0, so a truncated header cannot cause a read outside the buffer.
  auto byte = [&](size_t at) { return at < head.size() ? static_cast<unsigned char>(head[at]) : 0u; };
  // Most significant byte first, as PNG and JPEG store numbers: 01 10 gives 0x0110 = 272. Four
  // bytes with the top bit set come out negative and are refused by the final test.
  auto big = [&](size_t at, int n) {
    unsigned v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | byte(at + static_cast<size_t>(k));
    return static_cast<int>(v);
  };
  // Least significant byte first, as BMP and GIF store numbers: 10 01 gives 272. The result stays
  // unsigned and the caller decides about the sign, since BMP sizes are signed and GIF sizes are
  // not.
  auto little = [&](size_t at, int n) {
    unsigned v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | byte(at + static_cast<size_t>(k));
    return v;
  };
  int w = 0, h = 0;
  if (head.size() >= 24 && head.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && head.compare(12, 4, "IHDR") == 0) {
    // The eight signature bytes and the four of the chunk length and four of "IHDR" put the width
    // at 16 and the height at 20, hence the minimum of 24 bytes.
    w = big(16, 4);
    h = big(20, 4);
  } else if (head.size() >= 26 && head.compare(0, 2, "BM") == 0) {
    // BITMAPINFOHEADER: signed width and height (negative height: top-down).
    w = static_cast<int>(static_cast<int32_t>(little(18, 4)));
    h = std::abs(static_cast<int>(static_cast<int32_t>(little(22, 4))));
  } else if (head.size() >= 10 && (head.compare(0, 6, "GIF87a") == 0 || head.compare(0, 6, "GIF89a") == 0)) {
    w = static_cast<int>(little(6, 2));
    h = static_cast<int>(little(8, 2));
  } else if (head.size() >= 4 && byte(0) == 0xFF && byte(1) == 0xD8) {
    // JPEG: the first start-of-frame segment holds height and width.
    for (size_t at = 2; at + 9 < head.size();) {
      // at must stand on the 0xFF that opens a marker; anything else means the chain of segments
      // is lost, and the search ends with no size.
      if (byte(at) != 0xFF) break;
      const unsigned marker = byte(at + 1);
      // These markers stand alone, with no length field after them; reading one would take the
      // next marker's bytes for a length.
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        at += 2;
        continue;
      }
      // The frame markers lie in 0xC0 to 0xCF, but 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
      // (arithmetic coding conditions) share that range and hold no picture size.
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        // After the marker (2 bytes), the length (2) and the sample precision (1) comes the height
        // and then the width, the reverse of the order in the other formats.
        h = big(at + 5, 2);
        w = big(at + 7, 2);
        break;
      }
      // The stored length counts its own two bytes but not the marker's: a segment at 2 with
      // length 16 puts the next marker at 2 + 2 + 16 = 20. The fixed 2 also moves the loop on when
      // the length reads as 0.
      at += 2 + static_cast<size_t>(big(at + 2, 2));
    }
  }
  // Unrecognised files arrive here with both still 0, so this one test covers unknown formats as
  // well as bad sizes.
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

// Gives nullptr both for a name without the prefix and for a prefixed name with no icon. Checking
// the prefix first also ensures that substr starts inside the string or at its end.
const Icon* image_icon(std::string_view image) {
  return is_icon_image(image) ? find_icon(image.substr(icon_prefix.size())) : nullptr;
}

// Numbers start at 1: 1 is "cut", 8 is "open", 15 is "print", and anything outside gives an empty
// view. The names carry no prefix, so they suit find_icon and not image_icon, and each must match
// a name in icon_sources. A change in the list's length has to be made in the array size and the
// range test together.
std::string_view standard_image_icon(int image) {
  static constexpr std::array<std::string_view, 15> names = {
      "cut", "copy", "paste", "undo", "redo", "delete", "new", "open",
      "save", "print_preview", "properties", "help", "find", "replace", "print"};
  return image >= 1 && image <= 15 ? names[static_cast<size_t>(image - 1)] : std::string_view();
}

}  // namespace korv::gui
