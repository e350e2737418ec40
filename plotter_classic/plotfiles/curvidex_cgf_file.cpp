/*
 * Converts plots between the line-based .CGF text format, with its .TPL template variant, and the
 * program's state. Reading starts at lecture_fichier_cgf, whose Cgf_Reader walks the lines key by
 * key into a Plot_Graphic_File; cgf_to_store then copies the patterns and view_to_plot the look.
 * Writing runs the other way: view_from_plot, then save_as_cgf, which calls cgf_from_store,
 * cgf_lines and the file writer. The labels printed and the keys matched are separate strings that
 * must be changed together. Lists of colours, frame values, fonts and positions are tied only by
 * index, so one order holds in all their tables.
 */
#include "curvidex_cgf_file.h"
#include "curvidex_cvx_file.h"
#include "curvidex_format.h"
#include "curvidex_log.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <type_traits>

#include "curvidex_macros.h"
#include "curvidex_space_groups.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex_classic {


namespace {

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }
// An empty string also counts as blank, since the search then finds nothing.
bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }
// Flags are stored as 1 or 0 because the reading side tests its numbers with == 1.
int on(bool b) { return b ? 1 : 0; }

// Entry k labels colours[k] and must keep the order of keys in Cgf_Reader::run and of
// view_colours(). The reader takes as value what follows the first colon, so a label can hold no
// earlier one.
const char* colour_labels[9] = {"# MAIN TITLE COLOR       :  ", "# X LEGEND COLOR         :  ",
                                "# Y LEGEND COLOR         :  ", "# X GRADUATIONS COLOR    :  ",
                                "# Y GRADUATIONS COLOR    :  ", "# BACKGROUND SCREEN COLOR:  ",
                                "# BACKGROUND TEXT COLOR  :  ", "# BACKGROUND PLOT COLOR  :  ",
                                "# PLOT FRAME COLOR       :  "};
// Entry k labels fonts[k]. The number is used directly elsewhere: 1 is the X legend and 6 the
// (hkl) indices in cgf_lines, and run() maps its keys to the same 0 to 7.
const char* font_labels[8] = {"#    MAIN TITLE:  ", "#      X LEGEND:  ", "#      Y LEGEND:  ", "# X GRADUATIONS:  ",
                              "# Y GRADUATIONS:  ", "#     FILE NAME:  ", "# (hkl) INDICES:  ", "#  DIALOG BOXES:  "};
// Same order as the pos array in cgf_lines. The reader tells the four apart by their first letter
// once the "#" and blanks are gone: X, Y, M, else the file name.
const char* position_labels[4] = {"#      X LEGEND POSITION AND ROTATION:     ",
                                  "#      Y LEGEND POSITION AND ROTATION:     ",
                                  "#   MAIN LEGEND POSITION AND ROTATION:     ",
                                  "#      FILENAME POSITION AND ROTATION:     "};
// The hex escape stops at the closing bracket, which is no hex digit, so the degree sign is one
// byte and not UTF-8.
constexpr const char* symbol_legend = "2q (\xB0)";

}  // namespace

// Takes 2, 6 or 7 numbers for the axis chosen by `x`; with another count it returns false before
// changing anything. For example 0 100 10 90 1 1 0 gives the range 0..100, graduations from 10 to
// 90 with both ends automatic, and minor intervals that are not automatic.
bool apply_extrema(Plot_File_View& v, bool x, const std::vector<double>& n) {
  if (n.size() != 2 && n.size() != 6 && n.size() != 7) return false;
  (x ? v.xmin : v.ymin) = float(n[0]);
  (x ? v.xmax : v.ymax) = float(n[1]);
  (x ? v.x_range_read : v.y_range_read) = true;
  // With two values the graduation limits and their flags keep what the view already held.
  if (n.size() >= 6) {
    (x ? v.x_first_graduation : v.y_first_graduation) = float(n[2]);
    (x ? v.x_last_graduation : v.y_last_graduation) = float(n[3]);
    (x ? v.auto_x_first_graduation : v.auto_y_first_graduation) = int(n[4]) == 1;
    (x ? v.auto_x_last_graduation : v.auto_y_last_graduation) = int(n[5]) == 1;
  }
  if (n.size() == 7) (x ? v.auto_x_minor_intervals : v.auto_y_minor_intervals) = int(n[6]) == 1;
  return true;
}

// Reads major X, major Y and, when four values are given, minor X and minor Y. The values 0 5 2 4
// give an automatic X, 5 major intervals in Y, and minors 2 and 4; the pair 10 5 sets both minors
// to 0.
void apply_graduations(Plot_File_View& v, const std::vector<double>& n) {
  if (n.size() == 2 || n.size() == 4) {
    v.x_major_intervals = int(n[0]), v.y_major_intervals = int(n[1]);
    v.x_minor_intervals = n.size() == 4 ? int(n[2]) : 0;
    v.y_minor_intervals = n.size() == 4 ? int(n[3]) : 0;
  }
  // Zero major intervals stand for automatic, the convention cgf_lines writes. The flags are
  // worked out again even when the count of values was not accepted, from the intervals already in
  // the view.
  v.auto_x_major_intervals = v.x_major_intervals == 0;
  v.auto_y_major_intervals = v.y_major_intervals == 0;
}

// Accepts the width alone, a short form of 6 values or the full 10. The short form gives X and Y
// the same tics: 0.7 3 2 1 4 3 becomes the frame 3, 2 2, 1 1, 4 4, 3 3. A refused count leaves the
// view as it was.
bool apply_frame_features(Plot_File_View& v, const std::vector<double>& n) {
  if (n.size() != 1 && n.size() != 6 && n.size() != 10) return false;
  v.frame_width = float(n[0]);
  if (n.size() == 6) {
    // frame line, major, minor thickness, major, minor length: Y as X.
    v.frame = {int(n[1]), int(n[2]), int(n[2]), int(n[3]), int(n[3]), int(n[4]), int(n[4]), int(n[5]), int(n[5])};
  } else if (n.size() == 10) {
    // The first number is the width, so frame entry k comes from value k + 1.
    for (int k = 0; k < 9; ++k) v.frame[std::size_t(k)] = int(n[std::size_t(k + 1)]);
  }
  // A width outside 0.2..0.8 is not moved to the nearest bound but replaced by 0.7: 0.9 gives 0.7,
  // and so does 0.1.
  if (v.frame_width < 0.2f || v.frame_width > 0.8f) v.frame_width = 0.7f;
  const int defaults[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
  // Each integer is checked by itself, so one bad value leaves its neighbours alone. A 12 at index
  // 5, the major X tic length, becomes 4.
  for (int k = 0; k < 9; ++k)
    if (v.frame[std::size_t(k)] < 0 || v.frame[std::size_t(k)] > 9) v.frame[std::size_t(k)] = defaults[k];
  return true;
}

// Writes the seven-value form that apply_extrema reads back, in the same order. The fields take 4
// x 17 + 3 x 4 = 80 characters, which with the label stays inside the 132 characters the reader
// keeps of a line.
std::string extrema_fields(const Plot_File_View& v, bool x) {
  return x ? fmt("(4(2x,f15.5),3(2x,i2))", v.xmin, v.xmax, v.x_first_graduation, v.x_last_graduation,
                 on(v.auto_x_first_graduation), on(v.auto_x_last_graduation), on(v.auto_x_minor_intervals))
           : fmt("(4(2x,f15.5),3(2x,i2))", v.ymin, v.ymax, v.y_first_graduation, v.y_last_graduation,
                 on(v.auto_y_first_graduation), on(v.auto_y_last_graduation), on(v.auto_y_minor_intervals));
}

// The typeface has a field of 20 characters and the size three digits, so that the values line up
// under the TEXT FONTS heading of cgf_lines.
std::string font_line(const std::string& label, const Text_Font& f, const std::string& typeface) {
  std::string l = label + korv::fixed_text(typeface, 20) + std::string(5, ' ') + fmt("(i3)", f.size);
  // The order italic, underline, strikeout, bold is that of the heading line; nothing in the line
  // names the flags.
  for (bool b : {f.italic, f.underline, f.strikeout, f.bold}) l += std::string(10, ' ') + (b ? "T" : "F");
  return l;
}

namespace {

// The first free-format item of a value (up to a blank or a comma).
std::string first_item(const std::string& value) {
  // Leading blanks go first, or the search would stop at once and give an empty item. "a.dat, 3"
  // gives "a.dat"; a value without blank or comma is returned whole.
  const std::string t = korv::adjustl(value);
  return t.substr(0, t.find_first_of(" ,"));
}

}  // namespace

// Builds the whole file as lines in memory and writes nothing itself: the view lines first, then
// one block for each pattern, then the end line. A template keeps titles and plot features but
// drops file names, point counts and data.
std::vector<std::string> cgf_lines(const Plot_Graphic_File& file, bool template_mode, const std::string& date) {
  const Plot_File_View& v = file.view;
  std::vector<std::string> l;
  l.push_back(template_mode ? "# PRF template file created by Curvidex:"
                            : "# .CGF (Curvidex Graphics file) created by Curvidex:");
  l.push_back("# " + date);
  l.push_back("#");
  l.push_back("# X SPACE:         " + fmt("(2i3)", v.x_space, v.data_kind));
  // The flags are tested in the order linear, log, square root, so the first one set decides; with
  // none set the value stays empty, and the reader then changes no scale.
  l.push_back(std::string("# Y SCALE:         ") + (v.y_linear ? "LINEAR" : v.y_log ? "LOG" : v.y_sqrt ? "SQRT" : ""));
  l.push_back("# MAIN LEGEND TEXT: " + trim(v.main_legend));
  // The comparison at position 0 is a prefix test, so a legend that merely begins with the default
  // 2theta text is also written as symbol_legend.
  const bool two_theta = v.x_legend.rfind(default_2theta_legend, 0) == 0;
  l.push_back("# X LEGEND TEXT   : " + (two_theta ? std::string(symbol_legend) : trim(v.x_legend)));
  l.push_back("# Y LEGEND TEXT   : " + trim(v.y_legend));
  const Text_Position* pos[4] = {&v.x_legend_position, &v.y_legend_position, &v.main_legend_position,
                                 &v.file_name_position};
  for (int k = 0; k < 4; ++k)
    l.push_back(position_labels[k] + fmt("(2(1x,f6.3),1x,f5.1)", pos[k]->x, pos[k]->y, pos[k]->rotation));
  l.push_back("# XMIN XMAX:           " + extrema_fields(v, true));
  l.push_back("# YMIN YMAX:           " + extrema_fields(v, false));
  // The reader takes exactly as many lines as the count announces, straight after it, so nothing
  // may be written between the count and the regions. Without regions the count line is left out
  // too.
  if (!v.excluded_regions.empty()) {
    l.push_back("# NUMBER OF EXCLUDED REGIONS: " + fmt("(i3)", int(v.excluded_regions.size())));
    for (std::size_t k = 0; k < v.excluded_regions.size(); ++k)
      l.push_back("#        EXCLUDED REGION " + fmt("(i2,a,2f15.5)", int(k + 1), ": ", v.excluded_regions[k][0],
                                                        v.excluded_regions[k][1]));
  }
  // Automatic major intervals are written as 0 whatever number the view holds; apply_graduations
  // turns the 0 back into the flag.
  l.push_back("# X AND Y GRADUATIONS: " + fmt("(4i3)", v.auto_x_major_intervals ? 0 : v.x_major_intervals,
                                               v.auto_y_major_intervals ? 0 : v.y_major_intervals,
                                               v.x_minor_intervals, v.y_minor_intervals));
  l.push_back("# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name): " +
              fmt("(4i3)", on(v.write_x_graduations), on(v.write_y_graduations), on(v.write_negative_y_graduations),
                  on(v.write_file_names)));
  l.push_back("# GRID (X and Y):          " + fmt("(2i3)", on(v.x_grid), on(v.y_grid)));
  std::string frame = "# FRAME FEATURES:          " + fmt("(f5.2)", v.frame_width);
  // With the width this makes the ten-value form of apply_frame_features.
  for (int k : v.frame) frame += fmt("(2x,i3)", k);
  l.push_back(frame);
  l.push_back(std::string("# DRAW ERROR BARRS       :  ") + (v.error_bars ? "Y" : "N"));
  for (int k = 0; k < 9; ++k) l.push_back(colour_labels[k] + trim(get_rgb_color(v.colours[std::size_t(k)])));
  l.push_back("# TEXT FONTS:     Typeface               point     italic  underline  strikeout       bold");
  for (int k = 0; k < 8; ++k) {
    // The (hkl) font line appears only when labels are written on the plot. Its presence matters
    // beyond the font, because the reader sets the label angle to 90 degrees on meeting it.
    if (k == 6 && !v.write_hkl_texts && !v.peak_search_write_2t) continue;
    const Text_Font& f = v.fonts[std::size_t(k)];
    l.push_back(font_line(font_labels[k], f, k == 1 && trim(v.x_legend) == default_2theta_legend ? "Symbol" : f.typeface));
  }
  l.push_back("# NUMBER OF PATTERNS:       " + fmt("(i6)", int(file.patterns.size())));
  for (std::size_t b = 0; b < file.patterns.size(); ++b) {
    const Plot_File_Pattern& pat = file.patterns[b];
    // After clean_line only dashes remain, which match no key, so the reader passes over this
    // line.
    l.push_back("#" + std::string(128, '-'));
    // A block keeps its own number when it has one and otherwise takes its place in the list.
    // Patterns 2 and 5 are thus written as 2 and 5, but on reading the blocks are numbered again
    // by their order.
    l.push_back("# >>>>>>>> PATTERN #: " + fmt("(i6)", pat.number > 0 ? pat.number : int(b + 1)));
    // Written under FILE_NAME, a key the reader recognises and ignores, unlike FILE NAME with a
    // blank.
    if (!template_mode && !blank(pat.full_path)) l.push_back("#        FILE_NAME  : " + trim(pat.full_path));
    if (!blank(pat.title)) l.push_back("#            TITLE  : " + trim(pat.title));
    // Has to come before the DATA line, since the reader refuses a data block whose number of
    // points is not yet known.
    if (!template_mode) l.push_back("#  NUMBER OF POINTS : " + fmt("(i10)", int(pat.x.size())));
    l.push_back("#            MARKER : " + fmt("(i6)", pat.features.marker));
    l.push_back("#              SIZE : " + fmt("(f6.1)", pat.features.size));
    l.push_back("#          RGBCOLOR : " + korv::fixed_text(get_rgb_color(pat.features.colour), 16));
    l.push_back("#             STYLE : " + fmt("(i6)", pat.features.style));
    l.push_back("#         PEN WIDTH : " + fmt("(i6)", pat.features.pen_width));
    // A template's block ends with the plot features.
    if (template_mode) continue;
    // Positions share the TEXT header with labels, so an xy_position block comes back from a file
    // as xy_text.
    const char* header = pat.data == Cgf_Data::xy_sigma     ? "#   DATA: X Y SIGY"
                         : pat.data == Cgf_Data::xy_comment ? "#   DATA: X Y COMMENT"
                         : pat.data == Cgf_Data::xy_text || pat.data == Cgf_Data::xy_position
                             ? "#   DATA: X Y TEXT"
                             : "#   DATA: X Y ";
    l.push_back(header);
    for (std::size_t i = 0; i < pat.x.size(); ++i) {
      // A missing Y, like a missing sigma below, is written as 0, so that there is one line for
      // each X and the lines agree with the announced count.
      const float y = i < pat.y.size() ? pat.y[i] : 0.0f;
      switch (pat.data) {
        case Cgf_Data::xy: l.push_back(fmt("(2f15.7)", pat.x[i], y)); break;
        case Cgf_Data::xy_sigma:
          l.push_back(fmt("(3f15.7)", pat.x[i], y, i < pat.sigma.size() ? pat.sigma[i] : 0.0f));
          break;
        // The label of a position block is the X itself, in the third column; read back it is
        // taken as text.
        case Cgf_Data::xy_position: l.push_back(fmt("(3f15.7)", pat.x[i], y, pat.x[i])); break;
        default:
          l.push_back(fmt("(2f15.7,5x,a)", pat.x[i], y, i < pat.texts.size() ? trim(pat.texts[i]) : std::string()));
      }
    }
  }
  // The reader accepts a file only on reaching this line, which is how a file cut short is
  // noticed.
  l.push_back("# END OF FILE");
  return l;
}

namespace {

// Leading "#" and ">" with the blanks after each removed.
std::string clean_line(const std::string& line) {
  // Removes every leading "#" first and every ">" after them, so "# >>>>>>>> PATTERN #:      3"
  // becomes "PATTERN #:      3". The "#" inside the key stays because only the start of the line
  // is treated.
  std::size_t i = 0;
  for (char mark : {'#', '>'}) {
    for (;;) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < line.size() && line[i] == mark) {
        ++i;
        continue;
      }
      break;
    }
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

// A prefix test that minds upper and lower case. As keys share beginnings, the order of the
// branches in run() is part of the matching.
bool starts(const std::string& s, const char* key) { return s.rfind(key, 0) == 0; }

// Cuts at the last slash or backslash, so paths of either style work; a path that ends in a
// separator gives an empty name.
std::string name_of_path(const std::string& path) {
  const std::string t = trim(path);
  const std::size_t at = t.find_last_of("/\\");
  return at == std::string::npos ? t : t.substr(at + 1);
}

// Holds references to the caller's file, message and warning, so it must not outlive them, and it
// is filled by position in lecture_fichier_cgf, so the fields must keep their order. Failures are
// of two kinds: stop() ends the reading at once, while soft_fail() lets it go on and is reported
// at the end line if nothing has cleared it.
struct Cgf_Reader {
  const Cgf_Limits& limits;
  bool template_mode;
  Plot_Graphic_File& file;
  std::string& message;
  std::string& warning;
  std::vector<std::string> lines;
  // Index of the line to take next. Each line is taken with next++, so while it is handled `next`
  // equals its number counted from 1, which where() prints.
  std::size_t next = 0;
  std::string soft;  // the first soft failure

  std::string where() const { return " (line " + std::to_string(next) + ")"; }
  // Returns false in all cases, so a caller can set the message and leave in one statement.
  bool stop(const std::string& m) {
    message = m + where();
    return false;
  }
  // Only the first soft failure is kept, with the line number of the moment it happened and not
  // that of the end line where it is reported.
  void soft_fail(const std::string& m) {
    if (soft.empty()) soft = m + where();
  }
  // Null until the first PATTERN line. The pointer goes into a vector and is lost when the next
  // block is added, so it is fetched anew for each line.
  Plot_File_Pattern* current() { return file.patterns.empty() ? nullptr : &file.patterns.back(); }

  // Numbers of a value: at most `wanted`; false when one does not read.
  bool numbers(const std::string& value, std::size_t wanted, std::vector<double>& v) {
    bool ended = false;
    v = read_free_values(value, wanted, &ended);
    // A list shorter than `wanted` still passes when `ended` was not set, so callers that need all
    // the values check v.size() as well.
    return !ended || v.size() == wanted;
  }
  // Counts the numbers of a value, up to 64. An unreadable value gives size_t(-1), which is larger
  // than any count and has to be tested for before the result is used as one.
  std::size_t fields(const std::string& value) {
    std::vector<double> v;
    bool ended = false;
    v = read_free_values(value, 64, &ended);
    return ended ? std::size_t(-1) : v.size();
  }
  // Takes either the text form beginning with "RGB(" or a plain integer. In the integer form `c`
  // is changed only after the number has been read.
  bool colour(const std::string& value, int& c) {
    const std::string t = korv::adjustl(value);
    if (starts(t, "RGB(")) return decode_rgb_color(t, c);
    std::vector<double> v;
    if (!numbers(t, 1, v) || v.empty()) return false;
    c = int(v[0]);
    return true;
  }
  // N points read as one free-format list over the lines that follow.
  bool read_points(Plot_File_Pattern& pat, int n, int per_point) {
    n = std::max(n, 0);  // a count below 1 reads no point
    std::vector<double> all;
    // Counts numbers, not lines, so a point may run over a line end and a line may hold several.
    // Three points of two values need 6 numbers: a line "1 10 2 20" brings 4 and "3 30" the last
    // 2.
    while (int(all.size()) < n * per_point) {
      if (next >= lines.size()) return stop("! The file ends inside a data block !");
      const std::string& l = lines[next++];
      // A "#" marks the next key, so the block is shorter than announced; reading on would swallow
      // the lines of the next pattern.
      if (korv::adjustl(l).rfind('#', 0) == 0) return stop("! A data block ends before its points !");
      bool ended = false;
      // Asks only for the numbers still missing, so anything beyond them on the last line of the
      // block is ignored.
      const std::vector<double> v = read_free_values(l, std::size_t(n * per_point) - all.size(), &ended);
      if (ended && v.empty()) return stop("! Unreadable data line !");
      all.insert(all.end(), v.begin(), v.end());
    }
    // The arrays are sized only once all numbers are in, so a block that fails leaves the
    // pattern's points as they were.
    pat.x.resize(std::size_t(n));
    pat.y.resize(std::size_t(n));
    if (per_point == 3) pat.sigma.resize(std::size_t(n));
    // Values lie one point after another: with three per point, the second point (i = 1) takes
    // numbers 3, 4 and 5 as X, Y and sigma.
    for (int i = 0; i < n; ++i) {
      pat.x[std::size_t(i)] = float(all[std::size_t(i * per_point)]);
      pat.y[std::size_t(i)] = float(all[std::size_t(i * per_point + 1)]);
      if (per_point == 3) pat.sigma[std::size_t(i)] = float(all[std::size_t(i * per_point + 2)]);
    }
    return true;
  }
  // Here one line is one point, unlike read_points, because the rest of the line after X and Y is
  // free text.
  bool read_texts(Plot_File_Pattern& pat, int n) {
    n = std::max(n, 0);
    pat.x.assign(std::size_t(n), 0.0f);
    pat.y.assign(std::size_t(n), 0.0f);
    pat.texts.assign(std::size_t(n), std::string());
    for (int i = 0; i < n; ++i) {
      if (next >= lines.size()) return stop("! The file ends inside a data block !");
      std::string l = korv::adjustl(lines[next++]);
      if (l.rfind('#', 0) == 0) return stop("! A data block ends before its points !");
      // X and Y that do not read are refused, as in a block of points.
      const std::vector<double> v = read_free_values(l, 2);
      if (v.size() < 2) return stop("! Unreadable data line !");
      pat.x[std::size_t(i)] = float(v[0]), pat.y[std::size_t(i)] = float(v[1]);
      // Drops the first two words, cutting at blanks. "12.5 100.0 1 1 0" becomes "100.0 1 1 0" and
      // then "1 1 0"; a line with only X and Y ends with an empty text.
      for (int w = 0; w < 2; ++w) {
        const std::size_t b = l.find(' ');
        l = b == std::string::npos ? std::string() : korv::adjustl(l.substr(b + 1));
      }
      pat.texts[std::size_t(i)] = trim(l);
    }
    return true;
  }

  bool run();
};

// Takes one line at a time, matches its key against the branches below and returns true only at
// END OF FILE. Lines that match no key are skipped without a message. Data blocks are the
// exception to line by line: their branch moves `next` past the lines it uses.
bool Cgf_Reader::run() {
  Plot_File_View& v = file.view;
  v.sc_f2_plot = false;
  // These two belong to the current block: NUMBER OF POINTS sets them, DATA needs them and each
  // PATTERN line resets them.
  int declared_points = 0;
  bool points_defined = false;
  while (next < lines.size()) {
    const std::string raw = lines[next++];
    const std::string c = clean_line(raw);
    // Anything after this line is not read. A soft failure still standing makes the whole reading
    // fail here.
    if (starts(c, "END OF FILE")) {
      if (!soft.empty()) {
        message = soft;
        return false;
      }
      return true;
    }
    std::string value;
    if (!blank(c)) {
      // Only the first colon separates key and value, so a later one, as in a drive letter, stays
      // in the value. A line without a colon is its own value.
      const std::size_t colon = c.find(':');
      value = trim(korv::adjustl(colon == std::string::npos ? c : c.substr(colon + 1)));
    }
    std::vector<double> n;
    // A per-pattern key before the first block is refused.
    // A per-pattern key also overrides a soft failure of a view line before it.
    auto check_pat_number = [&]() -> Plot_File_Pattern* {
      // On a missing block stop() only records the message; the null result tells the caller to
      // return false.
      Plot_File_Pattern* pat = current();
      if (!pat) stop("PATTERN NUMBER NOT DEFINED !");
      else soft.clear();
      return pat;
    };
    if (starts(c, "X SPACE")) {
      const std::size_t f = fields(value);
      if (f == 0 || f == std::size_t(-1) || !numbers(value, 2, n)) return stop("! X SPACE: unreadable value !");
      v.x_space = int(n[0]);
      // A single value means data kind 0.
      v.data_kind = n.size() > 1 ? int(n[1]) : 0;
      // X space 0 is a microstructure plot and needs kind -1 or -2, the codes save_as_cgf writes.
      // Another kind is only a soft failure, so the reading goes on.
      if (v.x_space == 0) {
        v.mic_file_shown = true;
        if (v.data_kind == -1) v.williamson_hall_plot = true, v.size_strain_plot = false;
        else if (v.data_kind == -2) v.williamson_hall_plot = false, v.size_strain_plot = true;
        else soft_fail("! X SPACE: unknown kind of microstructure plot !");
      } else if (v.x_space == 4) {
        // The codes 4, -1 and -2 are those cgf_from_store gives to single-crystal plots.
        v.sc_sinthl_plot = true;
      } else if (v.x_space == -1) {
        v.sc_f2_plot = true;
      } else if (v.x_space == -2) {
        v.sc_flipping_plot = true;
      }
    } else if (starts(c, "Y SCALE")) {
      // Lower-cased first, so LINEAR, Linear and linear are all understood.
      std::string w = korv::adjustl(value);
      lower_case(w);
      if (starts(w, "linear")) v.y_linear = true;
      else if (starts(w, "log")) v.y_log = true;
      else if (starts(w, "sqrt")) v.y_sqrt = true;
    } else if (starts(c, "MAIN LEGEND TEXT")) {
      v.main_legend = value;
    } else if (starts(c, "X LEGEND TEXT")) {
      // As written: the 2theta legend "2q (" 0xB0 ")" shows as 2θ in the
      // Symbol face its font line gives.
      v.x_legend = value;
    } else if (starts(c, "Y LEGEND TEXT")) {
      v.y_legend = value;
    } else if (starts(c, "X LEGEND POSITION AND ROTATION") || starts(c, "Y LEGEND POSITION AND ROTATION") ||
               starts(c, "MAIN LEGEND POSITION AND ROTATION") || starts(c, "FILENAME POSITION AND ROTATION")) {
      // The first letter is enough because the condition above has already limited the key to
      // these four. This branch must stay ahead of the font branch, whose "X LEGEND" would match
      // "X LEGEND POSITION" too.
      Text_Position& t = c[0] == 'X' ? v.x_legend_position
                         : c[0] == 'Y' ? v.y_legend_position
                         : c[0] == 'M' ? v.main_legend_position
                                       : v.file_name_position;
      if (!numbers(value, 3, n) || n.size() < 3) return stop("! Unreadable position and rotation !");
      t = {float(n[0]), float(n[1]), float(n[2])};
    } else if (starts(c, "XMIN XMAX") || starts(c, "YMIN YMAX")) {
      const bool x = c[0] == 'X';
      const std::size_t f = fields(value);
      // A blank value stops the reading, but a wrong count is only noted: a later pattern key
      // clears the note, and lecture_fichier_cgf works a range out from the points when the range
      // flag is not set.
      if (f == 0) return stop("! Blank extrema !");
      if (f == std::size_t(-1) || !numbers(value, f, n) || !apply_extrema(v, x, n))
        soft_fail(x ? "! XMIN XMAX: 2, 6 or 7 values !" : "! YMIN YMAX: 2, 6 or 7 values !");
    } else if (starts(c, "NUMBER OF EXCLUDED REGIONS")) {
      // The count is clamped while it is still a double, since converting a double beyond the
      // range of int is undefined. A value of 1e12 becomes 1e9 and is then refused as more than
      // 100.
      if (!numbers(value, 1, n) || n.empty()) return stop("! Unreadable number of excluded regions !");
      // A count below 1 gives no region; the plot holds 100 at most.
      const int count = int(std::clamp(n[0], -1.0, 1.0e9));
      if (count > 100) return stop("! Too many excluded regions (100 at most) !");
      // The regions of the file replace those the caller's view came with.
      v.excluded_regions.clear();
      for (int k = 0; k < count; ++k) {
        if (next >= lines.size()) return stop("! The file ends inside the excluded regions !");
        const std::string r = clean_line(lines[next++]);
        // The region's own number stands before the colon and is cut off here; otherwise it would
        // be read as the lower limit.
        const std::size_t colon = r.find(':');
        if (!numbers(colon == std::string::npos ? r : r.substr(colon + 1), 2, n) || n.size() < 2)
          return stop("! Unreadable excluded region !");
        v.excluded_regions.push_back({float(n[0]), float(n[1])});
      }
    } else if (starts(c, "X AND Y GRADUATIONS")) {
      const std::size_t f = fields(value);
      if (f == 0 || f == std::size_t(-1)) return stop("! Unreadable graduations !");
      // The result needs no test, as fields() has just shown that the value reads.
      numbers(value, f, n);
      apply_graduations(v, n);
    } else if (starts(c, "WRITE TEXT")) {
      if (!numbers(value, 4, n) || n.size() < 4) return stop("! Unreadable WRITE TEXT values !");
      v.write_x_graduations = int(n[0]) == 1, v.write_y_graduations = int(n[1]) == 1;
      v.write_negative_y_graduations = int(n[2]) == 1;
      // Both flags are cleared before the one for this mode is set, so a file turns on at most one
      // of them.
      v.write_file_names = v.write_prf_file_names = false;
      (template_mode ? v.write_prf_file_names : v.write_file_names) = int(n[3]) == 1;
    } else if (starts(c, "GRID")) {
      if (!numbers(value, 2, n) || n.size() < 2) return stop("! Unreadable GRID values !");
      v.x_grid = int(n[0]) == 1, v.y_grid = int(n[1]) == 1;
    } else if (starts(c, "FRAME FEATURES")) {
      const std::size_t f = fields(value);
      if (f == std::size_t(-1) || !numbers(value, f, n) || !apply_frame_features(v, n))
        return stop("! FRAME FEATURES: 1, 6 or 10 values !");
    } else if (starts(c, "DRAW ERROR BARRS")) {
      const std::string t = korv::adjustl(value);
      // Only the first letter counts; a blank value means no error bars.
      v.error_bars = !t.empty() && (t[0] == 'Y' || t[0] == 'y');
    } else if (starts(c, "MAIN TITLE COLOR") || starts(c, "X LEGEND COLOR") || starts(c, "Y LEGEND COLOR") ||
               starts(c, "X GRADUATIONS COLOR") || starts(c, "Y GRADUATIONS COLOR") ||
               starts(c, "BACKGROUND SCREEN COLOR") || starts(c, "BACKGROUND TEXT COLOR") ||
               starts(c, "BACKGROUND PLOT COLOR") || starts(c, "PLOT FRAME COLOR")) {
      static const char* keys[9] = {"MAIN TITLE COLOR",        "X LEGEND COLOR",        "Y LEGEND COLOR",
                                    "X GRADUATIONS COLOR",     "Y GRADUATIONS COLOR",   "BACKGROUND SCREEN COLOR",
                                    "BACKGROUND TEXT COLOR",   "BACKGROUND PLOT COLOR", "PLOT FRAME COLOR"};
      // The search has no end test: it relies on the condition above listing the same nine keys. A
      // key added there but not in `keys` would run past the array.
      int k = 0;
      while (!starts(c, keys[k])) ++k;
      if (!colour(value, v.colours[std::size_t(k)])) return stop("! Unreadable colour !");
    } else if (starts(c, "MAIN TITLE") || starts(c, "X LEGEND") || starts(c, "Y LEGEND") ||
               starts(c, "X GRADUATIONS") || starts(c, "Y GRADUATIONS") || starts(c, "(hkl) INDICES") ||
               starts(c, "DIALOG BOXES") || (starts(c, "FILE NAME") && file.patterns.empty())) {
      // Reached only by lines the LEGEND TEXT, position and colour branches did not take, though
      // their keys begin alike. FILE NAME means the file-name font before the first pattern and
      // the pattern's own file after it.
      const int k = starts(c, "MAIN TITLE")      ? 0
                    : starts(c, "X LEGEND")      ? 1
                    : starts(c, "Y LEGEND")      ? 2
                    : starts(c, "X GRADUATIONS") ? 3
                    : starts(c, "Y GRADUATIONS") ? 4
                    : starts(c, "FILE NAME")     ? 5
                    : starts(c, "(hkl) INDICES") ? 6
                                                 : 7;
      // Works on a copy, stored only when the line reads, so an unreadable font line keeps the
      // font already in the view and does not fail the file.
      Text_Font f = v.fonts[std::size_t(k)];
      if (read_font_params(c, f)) v.fonts[std::size_t(k)] = f;
      if (k == 6) v.hkl_text_angle = 90.0f;
    } else if (starts(c, "FILE NAME")) {
      // Inside a block: the pattern's file in the data folder (the refinement
      // program names its patterns with FILE NAME).
      Plot_File_Pattern* pat = check_pat_number();
      // No separator is put between folder and name, so data_directory has to end with its own.
      // The name stops at its first blank or comma, and the joined path is cut to 256 characters.
      if (!pat) return false;
      pat->full_path = trim(trim(file.data_directory) + first_item(value)).substr(0, 256);
    } else if (starts(c, "FILE_NAME")) {
      // The name a plot file was made from: not taken back.
    } else if (starts(c, "NUMBER OF PATTERNS")) {
      if (!numbers(value, 1, n) || n.empty()) return stop("! Unreadable number of patterns !");
      // The count the file announces; the blocks read give the count kept.
      file.declared_patterns = int(std::clamp(n[0], -2.0e9, 2.0e9));
      // Refused on the announced count, before any block is read.
      if (file.declared_patterns > limits.Max_Patterns)
        return stop(" !! Increase MaxPoints in the settings file to plot all the data files !!");
    } else if (starts(c, "PATTERN")) {
      // The blocks met are checked separately from the announced count, since nothing makes the
      // two agree.
      if (int(file.patterns.size()) >= limits.Max_Patterns)
        return stop(" !! More pattern blocks than Max_Patterns (" + std::to_string(limits.Max_Patterns) + ") !!");
      file.patterns.emplace_back();
      // The number comes from the order of the blocks; the one printed in the line is not used.
      file.patterns.back().number = int(file.patterns.size());
      declared_points = 0;
      points_defined = false;
    } else if (starts(c, "TITLE")) {
      Plot_File_Pattern* pat = check_pat_number();
      if (!pat) return false;
      pat->title = value;
    } else if (starts(c, "NUMBER OF POINTS")) {
      Plot_File_Pattern* pat = check_pat_number();
      if (!pat) return false;
      if (!numbers(value, 1, n) || n.empty()) return stop("! Unreadable number of points !");
      // A negative count gives a block of no point.
      declared_points = int(std::clamp(n[0], -2.0e9, 2.0e9));
      points_defined = true;
      // Zero stops the reading, while a negative count goes on and gives an empty block, as
      // read_points and read_texts raise it to 0.
      if (declared_points == 0) return stop("! NUMBER OF POINTS = 0 !");
      if (declared_points > limits.MaxPoints) {
        warning += " Pattern " + std::to_string(file.patterns.size()) + ": " + std::to_string(declared_points) +
                   " points cut to MaxPoints = " + std::to_string(limits.MaxPoints) + "\n";
        // The reading then stops after MaxPoints points. The data lines left over go back through
        // the main loop, where lines of numbers match no key: with a limit of 1000 and 1200 points
        // on a line each, 200 lines are passed over.
        declared_points = limits.MaxPoints;
      }
    } else if (starts(c, "FORMAT")) {
      Plot_File_Pattern* pat = check_pat_number();
      if (!pat) return false;
      if (!numbers(value, 1, n) || n.empty()) return stop("! Unreadable format code !");
      pat->format_code = int(n[0]);
    } else if (starts(c, "MARKER") || starts(c, "SIZE") || starts(c, "RGBCOLOR") || starts(c, "STYLE") ||
               starts(c, "PEN WIDTH")) {
      Plot_File_Pattern* pat = check_pat_number();
      if (!pat) return false;
      // Tells cgf_to_store that the block gave at least one feature; the separate given flags say
      // which ones.
      pat->features_read = true;
      if (starts(c, "RGBCOLOR")) {
        if (!colour(value, pat->features.colour)) return stop("! Unreadable colour !");
        pat->colour_given = true;
        // Skips the number test below, which would refuse a colour written in the "RGB(" form.
        continue;
      }
      if (!numbers(value, 1, n) || n.empty()) return stop("! Unreadable plot feature !");
      if (starts(c, "MARKER")) pat->features.marker = int(n[0]), pat->marker_given = true;
      else if (starts(c, "SIZE")) pat->features.size = float(n[0]), pat->size_given = true;
      else if (starts(c, "STYLE")) pat->features.style = int(n[0]), pat->style_given = true;
      else pat->features.pen_width = int(n[0]), pat->pen_given = true;
    } else if (starts(c, "DATA: X Y")) {
      Plot_File_Pattern* pat = check_pat_number();
      if (!pat) return false;
      if (!points_defined || declared_points == 0) return stop("NUMBER OF POINTS NOT DEFINED !");
      // The longer headers are tested first, since the plain "DATA: X Y" is the beginning of all
      // of them and is left for the last else.
      if (starts(c, "DATA: X Y SIGY")) {
        pat->data = Cgf_Data::xy_sigma;
        if (!read_points(*pat, declared_points, 3)) return false;
      } else if (starts(c, "DATA: X Y COMM") || starts(c, "DATA: X Y TEXT")) {
        pat->data = starts(c, "DATA: X Y TEXT") ? Cgf_Data::xy_text : Cgf_Data::xy_comment;
        int count = declared_points;
        // Texts have a limit of their own besides MaxPoints, because cgf_to_store keeps them with
        // the reflections.
        if (count > limits.MaxRefl) {
          warning += " ! Increase MaxRefl and MaxPoints in \"Curvidex.set\" to plot all data points !\n";
          count = limits.MaxRefl;
        }
        if (!read_texts(*pat, count)) return false;
        v.write_hkl_texts = pat->data == Cgf_Data::xy_text;  // a COMMENT block turns the labels off
      } else {
        pat->data = Cgf_Data::xy;
        if (!read_points(*pat, declared_points, 2)) return false;
      }
    }
  }
  // The lines ran out before END OF FILE, so the file counts as incomplete even if all its blocks
  // were read.
  return stop("! No END OF FILE line !");
}

}  // namespace

// Clears the patterns but not file.view, so view values the file does not mention stay as the
// caller set them. When it returns false, `file` may hold the part read so far. Warnings can come
// with either result.
bool lecture_fichier_cgf(const std::string& path, bool template_mode, const Cgf_Limits& limits,
                         Plot_Graphic_File& file, std::string& message, std::string& warning) {
  message.clear();
  warning.clear();
  file.patterns.clear();
  file.declared_patterns = 0;
  Cgf_Reader r{limits, template_mode, file, message, warning, {}, 0, {}};
  // Both texts are empty at this point, which is how a caller can tell a file that did not open or
  // read from one that was refused.
  if (!read_file_lines(path, r.lines)) return false;  // no message of its own
  // The reader keeps the first 132 characters of a line; a pattern's file
  // name is kept whole, cut it would name another file.
  for (std::string& line : r.lines)
    if (line.size() > 132 && !starts(clean_line(line), "FILE NAME")) line.resize(132);
  // The result is kept and not returned at once, so the ranges below are completed after a failed
  // reading too.
  const bool ok = r.run();
  Plot_File_View& v = file.view;
  // A range the file did not give comes from each pattern's own points.
  if (!v.x_range_read || v.xmin > v.xmax || !v.y_range_read || v.ymin > v.ymax) {
    // The limits start inverted, lowest at the largest float and highest at its negative, so the
    // first point replaces both. Without any point they stay inverted, and the range flag is
    // false.
    float x0 = std::numeric_limits<float>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Plot_File_Pattern& pat : file.patterns)
      for (std::size_t i = 0; i < pat.x.size(); ++i) {
        x0 = std::min(x0, pat.x[i]), x1 = std::max(x1, pat.x[i]);
        y0 = std::min(y0, pat.y[i]), y1 = std::max(y1, pat.y[i]);
      }
    // Each axis is settled alone: a good Y range from the file survives when only X has to be
    // worked out. The cleared flag records that the range came from the points.
    if (!v.x_range_read || v.xmin > v.xmax) v.xmin = x0, v.xmax = x1, v.x_range_read = false;
    if (!v.y_range_read || v.ymin > v.ymax) v.ymin = y0, v.ymax = y1, v.y_range_read = false;
  }
  // A template may come without pattern blocks; a plot file may not.
  if (ok && !template_mode && file.patterns.empty()) {
    message = "! No pattern in the file !";
    return false;
  }
  return ok;
}

// Copies the blocks into patterns 1 to n of the store, whose arrays count from 1 while the file's
// vectors count from 0. An xy_sigma block must have as many sigmas as X values, which read_points
// ensures.
bool cgf_to_store(const Plot_Graphic_File& file, curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  const int n = int(file.patterns.size());
  // The number of patterns and the size of each one are checked before the first write, so a false
  // result leaves `p` unchanged.
  if (n > st.nombre_de_points.size()) return false;
  for (const Plot_File_Pattern& pat : file.patterns)
    if (int(pat.x.size()) > st.X.extent(1)) return false;
  for (int k = 1; k <= n; ++k) {
    const Plot_File_Pattern& pat = file.patterns[std::size_t(k - 1)];
    const int np = int(pat.x.size());
    st.nombre_de_points(k) = np;
    for (int i = 1; i <= np; ++i) {
      st.X(i, k) = pat.x[std::size_t(i - 1)];
      st.Y(i, k) = pat.y[std::size_t(i - 1)];
    }
    const bool with_sigma = pat.data == Cgf_Data::xy_sigma;
    if (with_sigma && !st.sigY.empty()) {
      // sigY can have fewer columns than there are patterns; those beyond share its last column.
      // With 2 columns, patterns 2, 3 and 4 all use column 2. cgf_from_store picks the column by
      // the same rule.
      const int col = std::min(k, st.sigY.extent(2));
      for (int i = 1; i <= np && i <= st.sigY.extent(1); ++i) st.sigY(i, col) = pat.sigma[std::size_t(i - 1)];
    }
    if (k <= st.sigma.size()) st.sigma(k) = with_sigma ? 1 : 0;
    if (k <= st.trace_pattern.size()) st.trace_pattern(k) = 1;
    Data_File_Features_Type& f = st.data_file_features(k);
    f.full_path = pat.full_path;
    f.short_name = pat.title;
    f.format_code = pat.format_code;
    // A block without any feature line keeps the features the store already has for that pattern.
    // Otherwise features_over fills the gaps from the settings file's features, or from the
    // current ones when the settings have none for k.
    if (pat.features_read)
      st.pattern_features(k) =
          features_over(pat, st.pattern_features(k),
                        k <= st.pattern_features_in_setting_file.size() ? st.pattern_features_in_setting_file(k)
                                                                         : st.pattern_features(k));
  }
  // The texts of the last block that has them, kept with the reflections.
  Reader_State& r = p.readers;
  // Reset first, so a file without texts does not leave the marks of the one loaded before.
  r.comment_pattern = 0;
  r.reflection_texts_present = r.comment_texts_are_labels = false;
  for (int k = 1; k <= n; ++k) {
    const Plot_File_Pattern& pat = file.patterns[std::size_t(k - 1)];
    if (pat.data != Cgf_Data::xy_comment && pat.data != Cgf_Data::xy_text) continue;
    r.comment_pattern = k;
    r.reflection_texts_present = true;
    r.comment_texts_are_labels = pat.data == Cgf_Data::xy_text;
    // Runs over the whole reflection list and not just the texts read, so entries beyond the last
    // text are emptied and no old label remains.
    for (int i = 1; i <= st.H_ref.size(); ++i)
      st.H_ref(i).index_text = std::size_t(i) <= pat.texts.size() ? pat.texts[std::size_t(i - 1)] : std::string();
  }
  p.state.selection.nb_patterns = n;
  p.state.selection.nb_files_on_screen = n;
  p.state.selection.room_for_pattern = n != p.dims.Max_Patterns;
  // With several patterns the selection stays as it was.
  if (n == 1) p.state.selection.selected_pattern = 1;
  p.state.legends.main_title = file.view.main_legend;
  p.state.legends.x_legend = file.view.x_legend;
  p.state.legends.y_legend = file.view.y_legend;
  p.state.selection.error_bars = file.view.error_bars;
  return true;
}

namespace {

// The label of reflection k: its indices, its phase (I2), four blanks and
// the propagation vector of the reflection (32 characters, blank for none).
std::string reflection_label(const Pattern_Store_Type& st, int k) {
  // For indices "1 1 0" and phase 1 the label is "1 1 0", a blank, " 1", four blanks and the
  // 32-character vector. A reflection beyond the list gives an empty label.
  if (k > st.H_ref.size()) return {};
  const Reflection_Record_Type& h = st.H_ref(k);
  std::string vector(32, ' ');
  // An indicator of 0 means no propagation vector. Phase and indicator are checked against the
  // table before they index it, and outside it the field stays blank.
  if (h.indicator > 0 && h.phase >= 1 && h.phase <= st.vecteur_k.rows() && h.indicator <= st.vecteur_k.cols())
    vector = korv::fixed_text(st.vecteur_k(h.phase, h.indicator), 32);
  return trim(h.index_text) + " " + fmt("(i2)", h.phase) + "    " + vector;
}

// The Y of the calculated profile (pattern 2) nearest to x: where the label
// of a reflection stands.
float profile_height(const Pattern_Store_Type& st, float x) {
  // The stored count is limited to the rows the array really has. Without a pattern 2 or without
  // points the height is 0.
  const int n = st.nombre_de_points.size() >= 2 ? std::min(st.nombre_de_points(2), st.X.extent(1)) : 0;
  if (n < 1 || st.X.extent(2) < 2) return 0.0f;
  // A plain search through all points, so the profile need not be sorted; the strict comparison
  // keeps the first of two equally near points.
  int best = 1;
  for (int i = 2; i <= n; ++i)
    if (std::fabs(st.X(i, 2) - x) < std::fabs(st.X(best, 2) - x)) best = i;
  return st.Y(best, 2);
}

// The text of the extra block for reflection k at x: the label when the
// indices are written, then two blanks and the position and/or d by the
// phase's switches (d = lambda / 2 sin(theta), Bragg's law) when the
// positions are.
std::string bragg_text(const curvidex_params& p, const Plot_File_View& v, int k, float x, float lambda) {
  const Pattern_Store_Type& st = p.store;
  const std::string one = v.write_hkl_texts ? trim(reflection_label(st, k)) : std::string();
  std::string two;
  if (v.peak_search_write_2t) {
    // Without a usable wavelength, or in an X space other than 1, no d can be given, so the
    // position is written whatever the phase's switches say.
    if (lambda < 1.0e-6f || p.state.x.x_space != 1) {
      two = fmt("(f12.4)", x);
    } else {
      const int phase = k <= st.H_ref.size() ? st.H_ref(k).phase : 0;
      // Reads a phase's switch, taking a phase outside the table as switched off. A reflection
      // without a valid phase therefore gets neither position nor d.
      const auto on = [phase](const Array1<int>& a) { return phase >= 1 && phase <= a.size() && a(phase) != 0; };
      // x is 2theta in degrees, so theta in radians is x times pi / 360. At 2theta 30 with a
      // wavelength of 1.5406, d = 1.5406 / (2 sin 15 deg) = 2.9762.
      const double d = double(lambda) / (2.0 * std::sin(M_PI * double(x) / 360.0));
      const std::string d_part = " [d = " + trim(korv::adjustl(fmt("(f12.4)", d))) + " A]";
      if (on(st.display_position)) two = fmt("(f12.4)", x);
      // Appended, so with both switches on the d in its brackets follows the position.
      if (on(st.display_d)) two += d_part;
    }
  }
  return trim(one) + "  " + trim(two);
}

}  // namespace

// The reverse of cgf_to_store, except that only plotted patterns are kept, one extra block may
// hold the labels, and a template takes every pattern without its points. It reads `p` without
// changing it; each block's data kind, chosen here, decides how cgf_lines prints it.
Plot_Graphic_File cgf_from_store(const curvidex_params& p, const Plot_File_View& view, bool sigma_arrays,
                                 bool template_mode) {
  Plot_Graphic_File f;
  f.view = view;
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& kind = p.state.kind;
  // A single-crystal plot's X space tells its kind: 4 intensities against
  // sin(theta)/lambda, -1 F2 calculated against observed, -2 flipping ratios.
  const bool sc = kind.sx_prf_file;
  if (sc) f.view.x_space = kind.sx_f2_plot ? -1 : kind.sx_flipping_plot ? -2 : 4;
  // The block after the patterns carries the labels written on the plot.
  const bool extra = view.write_hkl_texts || view.peak_search_write_2t;
  // The extra block takes the number after the last pattern: with 3 patterns n is 4 and block 4
  // holds the labels. The store's size limits n.
  const int n = std::min(p.state.selection.nb_patterns + (extra ? 1 : 0), st.nombre_de_points.size());
  // The wavelength of the d labels: the one plotted pattern's, else the first plotted one's.
  float lambda = 0.0f;
  // When no pattern is plotted the wavelength stays 0, and bragg_text then writes positions
  // without d.
  for (int i = 1; i <= std::min(n, st.trace_pattern.size()); ++i)
    if (st.trace_pattern(i) != 0 && i <= st.wavelength.size()) {
      lambda = st.wavelength(i);
      break;
    }
  const bool plot_ascending = p.state.drawing.ascending_order;
  // Blocks follow the drawing order. Descending with n = 3 starts at 3, steps by -1 and ends when
  // i reaches 0; the extra block, being number n, then comes first.
  const int first_plotted = plot_ascending ? 1 : n, last_plotted = plot_ascending ? n : 1;
  const int plot_step = plot_ascending ? 1 : -1;
  for (int i = first_plotted; n > 0 && i != last_plotted + plot_step; i += plot_step) {
    const bool extra_block = extra && i == n;
    // Patterns that are not plotted are left out of a plot file, but a template keeps their
    // features, and the extra block is kept in both cases.
    if (!template_mode && !extra_block && !(i <= st.trace_pattern.size() && st.trace_pattern(i) != 0)) continue;
    Plot_File_Pattern b;
    b.number = i;
    b.full_path = st.data_file_features(i).full_path;
    // The title is the last part of the short name, or of the full path when there is no short
    // name.
    b.title = name_of_path(st.data_file_features(i).short_name.empty() ? st.data_file_features(i).full_path
                                                                        : st.data_file_features(i).short_name);
    b.format_code = st.data_file_features(i).format_code;
    b.features = get_plot_features(p, i).features;
    const bool has_sigma = i <= st.sigma.size() && st.sigma(i) != 0 && !st.sigY.empty();
    // Sigmas go out when asked for and present, or when a single pattern is shown with error bars.
    const bool with_sigma =
        (has_sigma && sigma_arrays) || (p.state.selection.nb_patterns == 1 && view.error_bars && !st.sigY.empty());
    b.data = with_sigma ? Cgf_Data::xy_sigma : Cgf_Data::xy;
    // The fitted peaks of a peak-fitting profile (pattern 5) and the texts of
    // a pattern's points go with them.
    const Reader_State& r = p.readers;
    const bool peaks = i == 5 && p.state.kind.fit_profile_file && r.Profile_parameter.size() > 0;
    const bool texts = !peaks && i == r.comment_pattern && r.reflection_texts_present;
    // Texts take precedence over sigmas: the kind set here replaces xy_sigma, and cgf_lines then
    // prints no sigma even though the values are still copied below.
    if (peaks || texts) b.data = Cgf_Data::xy_comment;
    // A refinement's profile plot: the reflections (4 and above) with their
    // labels, and the extra block of the labels written on the plot.
    const bool bragg = !sc && i > 3 && st.trace_pattern.size() >= 4 && st.trace_pattern(4) != 0 &&
                       kind.profile_file_loaded && !kind.fit_profile_file;
    const bool sc_labels = sc && i == 1;
    // Outside a refinement's plot the labels are the positions of the
    // reflections drawn after the plotted patterns.
    const int positions = p.state.selection.nb_files_on_screen + 1;
    const bool position_block = extra_block && !bragg && view.peak_search_write_2t && positions >= 1 &&
                                positions <= st.nombre_de_points.size();
    if (extra_block) {
      // What was copied above came from the store's slot n, which does not describe the labels, so
      // names and look are cleared.
      b.full_path.clear(), b.title.clear();
      b.features = Pattern_Features_Type{};
      if (bragg) b.data = Cgf_Data::xy_text;
      if (position_block) b.data = Cgf_Data::xy_position;
    } else if (bragg || sc_labels) {
      b.data = Cgf_Data::xy_comment;
    }
    if (!template_mode && position_block) {
      const int np = std::min(st.nombre_de_points(positions), st.X.extent(1));
      for (int k = 1; k <= np; ++k) b.x.push_back(st.X(k, positions)), b.y.push_back(st.Y(k, positions));
    } else if (!template_mode && extra_block && bragg) {
      // Pattern 4 gives the reflection positions, while the Y comes from the calculated profile,
      // so that each label stands on the curve. Point k is taken as reflection k of the list.
      const int np = std::min(st.nombre_de_points(4), st.X.extent(1));
      for (int k = 1; k <= np; ++k) {
        b.x.push_back(st.X(k, 4));
        b.y.push_back(profile_height(st, st.X(k, 4)));
        b.texts.push_back(bragg_text(p, view, k, st.X(k, 4), lambda));
      }
    } else if (!template_mode) {
      // The stored count is limited to the array's rows, so a larger count cannot read past its
      // end.
      const int np = std::min(st.nombre_de_points(i), st.X.extent(1));
      b.x.resize(std::size_t(np));
      b.y.resize(std::size_t(np));
      if (with_sigma) b.sigma.resize(std::size_t(np));
      const int col = std::min(i, st.sigY.extent(2));
      for (int k = 1; k <= np; ++k) {
        b.x[std::size_t(k - 1)] = st.X(k, i);
        b.y[std::size_t(k - 1)] = st.Y(k, i);
        if (with_sigma) b.sigma[std::size_t(k - 1)] = k <= st.sigY.extent(1) ? st.sigY(k, col) : 0.0f;
      }
      if (peaks) {
        // X F10.4, 3X, intensity F10.2, FWHM F8.4, eta F8.4.
        for (int k = 1; k <= np; ++k) {
          // A default record stands in when there are fewer peak parameters than points, so that
          // there is still one text for each point.
          Profile_Parameter_Type q;
          if (k <= r.Profile_parameter.size()) q = r.Profile_parameter(k);
          b.texts.push_back(" " + fmt("(f10.4,3x,f10.2,2f8.4)", st.X(k, i), q.intensity, q.fwhm, q.eta));
        }
      } else if (bragg || sc_labels) {
        // sin(theta)/lambda and flipping plots carry the calculated value first.
        const bool with_calc = sc_labels && !kind.sx_f2_plot && st.Y.extent(2) >= 2;
        for (int k = 1; k <= np; ++k)
          b.texts.push_back(with_calc ? " " + fmt("(f12.4)", st.Y(k, 2)) + "     " + reflection_label(st, k)
                                      : reflection_label(st, k));
      } else if (texts) {
        for (int k = 1; k <= np; ++k) b.texts.push_back(k <= st.H_ref.size() ? trim(st.H_ref(k).index_text) : "");
      }
    }
    f.patterns.push_back(std::move(b));
  }
  return f;
}

namespace {

// The colours of the view lines in their order, in the settings.
std::array<int Plot_Settings_Type::*, 9> view_colours() {
  // Members in the order of colour_labels, which exchange_look relies on when it pairs them with
  // v.colours by index. A change here alone would swap colours between plot and file without any
  // error.
  return {&Plot_Settings_Type::main_title_colour,        &Plot_Settings_Type::x_legend_colour,
          &Plot_Settings_Type::y_legend_colour,          &Plot_Settings_Type::x_graduations_colour,
          &Plot_Settings_Type::y_graduations_colour,     &Plot_Settings_Type::background_screen_colour,
          &Plot_Settings_Type::background_text_colour,   &Plot_Settings_Type::background_plot_colour,
          &Plot_Settings_Type::plot_frame_colour};
}
// The frame's nine integers in the order of the view line.
std::array<int Plot_Settings_Type::*, 9> view_frame() {
  // The order of Plot_File_View::frame: line, then major and minor thickness, then major and minor
  // length, X before Y each time. The defaults in apply_frame_features follow it too.
  return {&Plot_Settings_Type::frame_line_thickness,  &Plot_Settings_Type::major_x_tics_thickness,
          &Plot_Settings_Type::major_y_tics_thickness, &Plot_Settings_Type::minor_x_tics_thickness,
          &Plot_Settings_Type::minor_y_tics_thickness, &Plot_Settings_Type::major_x_tics_length,
          &Plot_Settings_Type::major_y_tics_length,    &Plot_Settings_Type::minor_x_tics_length,
          &Plot_Settings_Type::minor_y_tics_length};
}

}  // namespace

namespace {

// The look one way: into the view from a const plot, else out of the view.
template <class S, class P>
void exchange_look(std::conditional_t<std::is_const_v<S>, Plot_File_View&, const Plot_File_View&> v, S& s, P& p) {
  // The direction is fixed when compiling, by whether the settings type is const, and only the
  // matching assignment is compiled. One list of fields thus serves both ways, and a field added
  // below is saved and restored together.
  const auto pass = [](auto& view_field, auto& plot_field) {
    if constexpr (std::is_const_v<S>)
      view_field = plot_field;
    else
      plot_field = view_field;
  };
  for (std::size_t k = 0; k < 9; ++k) pass(v.colours[k], s.*view_colours()[k]), pass(v.frame[k], s.*view_frame()[k]);
  pass(v.x_legend_position, s.x_legend_position), pass(v.y_legend_position, s.y_legend_position);
  pass(v.main_legend_position, s.main_legend_position), pass(v.file_name_position, s.file_name_position);
  pass(v.frame_width, s.frame_width);
  pass(v.x_major_intervals, s.x_major_intervals), pass(v.y_major_intervals, s.y_major_intervals);
  pass(v.x_minor_intervals, s.x_minor_intervals), pass(v.y_minor_intervals, s.y_minor_intervals);
  pass(v.auto_x_major_intervals, s.auto_x_major_intervals), pass(v.auto_y_major_intervals, s.auto_y_major_intervals);
  pass(v.x_grid, s.x_grid), pass(v.y_grid, s.y_grid);
  pass(v.write_negative_y_graduations, s.write_negative_y_graduations);
  pass(v.write_prf_file_names, s.write_prf_file_names);
  // From here on the fields live in the plot state and not in the settings, which is why both
  // objects are passed.
  pass(v.write_x_graduations, p.state.drawing.write_x_graduations);
  pass(v.write_y_graduations, p.state.drawing.write_y_graduations);
  pass(v.write_file_names, p.state.drawing.write_filenames);
  pass(v.error_bars, p.state.selection.error_bars);
}

}  // namespace

// Fills only the fields listed in exchange_look; legend texts, fonts, ranges and the X space of
// `v` keep what the caller put there.
void view_from_plot(Plot_File_View& v, const Plot_Settings_Type& s, const curvidex_params& p) {
  exchange_look<const Plot_Settings_Type, const curvidex_params>(v, s, p);
}
// Overwrites the settings and the plot state with the view's look, so `v` should hold a value for
// every field listed in exchange_look.
void view_to_plot(const Plot_File_View& v, Plot_Settings_Type& s, curvidex_params& p) {
  exchange_look<Plot_Settings_Type, curvidex_params>(v, s, p);
}

std::string cgf_date() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // Uses the local time zone and a struct of its own, not the buffer that localtime shares between
  // calls.
  localtime_r(&now, &t);
  char stamp[40];
  // tm counts months from 0 and years from 1900, hence the two additions. A four-digit year makes
  // 23 characters, well within the buffer.
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d  at %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec);
  return stamp;
}

// Returns the path written, or an empty string when there is no dialog, the user cancels or the
// write fails. A mode beginning with "last" saves without asking and leaves the remembered file
// names and folder alone; "PRF_template" writes a template; any other mode writes a plot file.
std::string save_as_cgf(curvidex_params& p, const Plot_File_View& view, bool sigma_arrays, const std::string& mode,
                        const Plot_File_Services& svc) {
  Plot_View_State_Type& s = p.state;
  const bool last = mode.rfind("last", 0) == 0;
  const bool template_mode = mode.rfind("PRF_template", 0) == 0;
  std::string path;
  if (last) {
    std::string dir(korv::trimmed(s.dirs.settings_dir));
    // An empty settings folder becomes ".", since "/last.cgf" would point to the root of the file
    // system.
    path = (dir.empty() ? std::string(".") : dir) + "/last.cgf";
  } else {
    if (!svc.save_dialog) return {};
    path = trim(template_mode ? svc.save_dialog("Select a file name to create a PRF template file:",
                                                "PRF template file (*.TPL)", "*.TPL", s.dirs.data_dir)
                              : svc.save_dialog("Select a file name to save the plot as Curvex graphic file:",
                                                "Curvidex file (*.CGF)", "*.CGF", s.dirs.data_dir));
    if (path.empty()) return {};
    test_extension(path, template_mode ? ".TPL" : ".CGF");
    if (template_mode) s.files.template_file_name = path;
    // The names and the data folder are remembered before the write, so they stay changed even if
    // it fails.
    s.files.plot_file_name = path;
    std::string name, dir;
    get_name_directory(path, name, dir);
    if (!dir.empty()) s.dirs.data_dir = dir;
  }
  // The X space and the kind of data: 0 constant wavelength, 1 time of
  // flight, 2 energy; a microstructure plot is X space 0 with -1 for a
  // Williamson-Hall plot and -2 for an average size-strain plot.
  Plot_File_View v = view;
  const X_Space_State& x = s.x;
  // Energy is tested before time of flight, so it decides when both flags are set. X spaces other
  // than 1 keep the kind the view came with.
  if (v.x_space == 1) v.data_kind = x.energy_data ? 2 : x.tof_data ? 1 : 0;
  if (s.kind.microstructure_plot) {
    // The program's own X space is set to 0 as well as the view's copy, so a save changes the plot
    // state here.
    s.x.x_space = 0;
    v.x_space = 0;
    if (s.kind.whp_plot) v.data_kind = -1;
    else if (s.kind.ass_plot) v.data_kind = -2;
  }
  const std::vector<std::string> lines =
      cgf_lines(cgf_from_store(p, v, sigma_arrays, template_mode), template_mode, cgf_date());
  std::string text, reason;
  // The text is complete before the file is touched; every line, the last one too, ends with a
  // line feed.
  for (const std::string& l : lines) text += l + '\n';
  if (!korv::io::write_file_replacing(path, text, reason)) {
    // Reported as an open error without a message, under the short name;
    // the reason follows.
    p.state.command.io_status = 1;
    // The two functions set below hold references to `reason`, `svc` and `p`, so this object must
    // not be kept beyond the call that uses it.
    Report_Sinks out;
    if (svc.box)
      out.box = [&](const std::string& title, const std::string& message) { svc.box(title, message + "\n" + reason); };
    out.log = [&p](const std::string& line) { write_log_file(p, line); };
    gestion_des_erreurs(p, name_of_path(path), out);
    return {};
  }
  // The automatic "last" save stays silent on success; only a save the user asked for is
  // confirmed.
  if (!last && svc.box) svc.box("Curvidex message:", name_of_path(path) + " file has been created");
  return path;
}

// Starts from the current features and replaces just those the block gave, so a block with only a
// STYLE line changes nothing but the style.
Pattern_Features_Type features_given(const Plot_File_Pattern& pat, const Pattern_Features_Type& current) {
  Pattern_Features_Type f = current;
  if (pat.marker_given) f.marker = pat.features.marker;
  if (pat.size_given) f.size = pat.features.size;
  if (pat.colour_given) f.colour = pat.features.colour;
  if (pat.style_given) f.style = pat.features.style;
  if (pat.pen_given) f.pen_width = pat.features.pen_width;
  return f;
}

Pattern_Features_Type features_over(const Plot_File_Pattern& pat, const Pattern_Features_Type& current,
                                    const Pattern_Features_Type& settings) {
  Pattern_Features_Type f = features_given(pat, current);
  // Marker and size fall back as a pair, and only when the file gave neither. With only SIZE in
  // the file, the size is the file's, the marker stays the current one, and colour, style and pen
  // width come from the settings.
  if (!pat.marker_given && !pat.size_given) f.marker = settings.marker, f.size = settings.size;
  if (!pat.colour_given) f.colour = settings.colour;
  if (!pat.style_given) f.style = settings.style;
  if (!pat.pen_given) f.pen_width = settings.pen_width;
  return f;
}

}  // namespace curvidex_classic
