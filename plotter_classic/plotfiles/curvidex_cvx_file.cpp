/*
 * Converts a plot session between the parameter store and the text of a .cvx file, with
 * Plot_Session_File as the form in between. Saving goes from save_as_cvx through cvx_from_store
 * and cvx_lines to one string that is written at the end. In the other direction
 * lecture_fichier_cvx parses the text and cvx_to_store copies the result into the store. The
 * format depends on line order as much as on keys, so cvx_lines and lecture_fichier_cvx have to
 * change together. Pattern indices are one-based in the store and zero-based in the session's
 * vector.
 */
#include "curvidex_cvx_file.h"
#include "curvidex_format.h"

#include <fstream>

#include "curvidex_log.h"
#include "curvidex_macros.h"
#include "curvidex_space_groups.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex_classic {


namespace {

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }
int on(bool b) { return b ? 1 : 0; }

// The wording of the colour and position labels is not checked on reading: the k-th line goes to
// the k-th entry, and its value is what follows the first colon. The order here therefore has to
// match the view's arrays, and each label needs its one colon.
const char* colour_labels[9] = {"   main title             :  ", "   X legend               :  ",
                                "   Y legend               :  ", "   X graduations          :  ",
                                "   Y graduations          :  ", "   background screen color:  ",
                                "   background text color  :  ", "   background plot color  :  ",
                                "   plot frame color       :  "};
const char* font_labels[8] = {" main title   :  ", " X legend     :  ", " Y legend     :  ", " X graduations:  ",
                              " Y graduations:  ", " file name    :  ", " (hkl) indices:  ", " dialog boxes :  "};
const char* position_labels[4] = {"   X legend:     ", "   Y legend:     ", " main title:     ", "files names:     "};
// The reader looks at the end of this text: a header that ends in offset_Y announces twelve words
// per pattern, any other only eight. The text must keep that ending and fit in the 180 columns it
// is written with, or the four coefficients would be ignored.
const std::string pattern_header =
    "  File_name              format   color       marker_type   marker_size     style  pen_width         title    "
    "              coef_mult_X    coef_mult_Y       offset_X       offset_Y";

// Words of a pattern line: blank- or comma-separated, a quoted text one word.
std::vector<std::string> words(const std::string& line) {
  // Runs of separators count as one, so "a,,b" gives two words and trailing blanks give none. An
  // empty column survives only as a quoted empty text, which is pushed as an empty word and keeps
  // the later columns in place.
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      std::string t;
      ++i;
      while (i < line.size()) {
        // A doubled quote inside a quoted text stands for one quote character: "a ""b""" becomes a
        // "b". This test has to come before the one for a closing quote. A text that is never
        // closed runs to the end of the line.
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          t += '"';
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else {
          t += line[i++];
        }
      }
      w.push_back(t);
      continue;
    }
    std::size_t e = i;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',') ++e;
    w.push_back(line.substr(i, e - i));
    i = e;
  }
  return w;
}

// Infinities and NaN are refused as well as unreadable text, so a marker size or coefficient taken
// from a pattern line is finite as a double.
bool number(const std::string& w, double& v) {
  return korv::io::read_list_real(w, v) == korv::io::io_ok && std::isfinite(v);
}
bool integer(const std::string& w, int& v) { return korv::io::read_list_int(w, v) == korv::io::io_ok; }

}  // namespace

// Quotes a name only when it needs it, and doubles the quotes inside, which words() undoes on
// reading. An empty name comes out as two quotes, so its column is not lost. A slash also forces
// quoting, although words() does not split there.
std::string session_name(const std::string& name) {
  const std::string t = trim(name);
  if (!t.empty() && t.find_first_of(" \t,/\"") == std::string::npos) return t;
  std::string q = "\"";
  for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Lines are pushed in the exact order in which lecture_fichier_cvx takes them; a new line in the
// middle would shift all that follow. The optional [X_offset Y_offset] line known to the reader is
// not written.
std::vector<std::string> cvx_lines(const Plot_Session_File& s) {
  const Plot_File_View& v = s.view;
  std::vector<std::string> l;
  l.push_back("[X_space]: " + fmt("(2i3)", v.x_space, v.data_kind));
  l.push_back("[Main legend]: " + trim(v.main_legend));
  l.push_back("[X legend]: " + trim(v.x_legend));
  l.push_back("[Y legend]: " + trim(v.y_legend));
  l.push_back("[Xmin Xmax]:         " + extrema_fields(v, true));
  l.push_back("[Ymin Ymax]:         " + extrema_fields(v, false));
  l.push_back("[X_shift Y_shift]:   " + fmt("(2(2x,f15.5))", s.total_shift_x, s.total_shift_y));
  // An automatic major interval count is written as 0. With automatic X, 5 major intervals in Y
  // and 2 minor ones on both axes, the fields are "  0  5  2  2".
  l.push_back("[X and Y graduations]: " + fmt("(4i3)", v.auto_x_major_intervals ? 0 : v.x_major_intervals,
                                               v.auto_y_major_intervals ? 0 : v.y_major_intervals,
                                               v.x_minor_intervals, v.y_minor_intervals));
  // The reader compares only the "[Write text]" start of this label, then cuts at the first colon,
  // so the explanation in parentheses must not contain one.
  l.push_back("[Write text](X grad., Y grad. , Yneg. grad. , file_name): " +
              fmt("(4i3)", on(v.write_x_graduations), on(v.write_y_graduations), on(v.write_negative_y_graduations),
                  on(v.write_file_names)));
  l.push_back("[Grid (X and Y)]:          " + fmt("(2i3)", on(v.x_grid), on(v.y_grid)));
  std::string frame = "[Frame features]:          " + fmt("(f5.2)", v.frame_width);
  for (int k : v.frame) frame += fmt("(2x,i3)", k);
  l.push_back(frame);
  l.push_back("[Hidden part / 3Dlines step]:     " + fmt("(2(2x,i3))", on(s.hidden_parts_removed), s.lines_3d_step));
  l.push_back("[Data directory]:                 " + trim(s.data_directory));
  l.push_back(std::string(180, '-'));
  l.push_back(korv::fixed_text(pattern_header, 180));
  for (const Session_Pattern& p : s.patterns) {
    const std::string name = session_name(p.file_name);
    // The name column grows in steps so that no name is cut: 10 characters are padded to 24, 30 to
    // 48, and anything longer than 48 is written whole. Reading goes by words, so the changing
    // width does no harm.
    std::string line = "  " + (name.size() <= 24 ? korv::fixed_text(name, 24)
                                                  : name.size() <= 48 ? korv::fixed_text(name, 48) : name);
    line += " " + fmt("(i4)", p.format_code) + "  " + get_rgb_color(p.features.colour) + "  " +
            fmt("(i6)", p.features.marker) + std::string(8, ' ') + fmt("(f5.2)", p.features.size) +
            std::string(8, ' ') + fmt("(i3)", p.features.style) + std::string(8, ' ') +
            fmt("(i3)", p.features.pen_width) + std::string(8, ' ') + session_name(p.legend) + std::string(5, ' ') +
            fmt("(4f15.5)", p.coef_mult_x, p.coef_mult_y, p.offset_x, p.offset_y);
    l.push_back(line);
  }
  l.push_back(std::string(180, '-'));
  l.push_back("[COLORS]:");
  for (int k = 0; k < 9; ++k) l.push_back(colour_labels[k] + get_rgb_color(v.colours[std::size_t(k)]));
  l.push_back("[TEXT FONTS]:    Typeface               point     italic  underline  strikeout       bold");
  for (int k = 0; k < 8; ++k) {
    Text_Font f = v.fonts[std::size_t(k)];
    // The sign of the Y graduations' font size stays out of the file: -1.2 is written as 1.2. f is
    // a copy, so the view keeps its sign.
    if (k == 4) f.size = std::abs(f.size);
    l.push_back(font_line(font_labels[k], f, f.typeface));
  }
  l.push_back("[LEGENDS POSITIONS AND ROTATION]");
  const Text_Position* pos[4] = {&v.x_legend_position, &v.y_legend_position, &v.main_legend_position,
                                 &v.file_name_position};
  for (int k = 0; k < 4; ++k)
    l.push_back(position_labels[k] + fmt("(2(1x,f6.3),1x,f5.1)", pos[k]->x, pos[k]->y, pos[k]->rotation));
  return l;
}

// Fills s as it goes, so after a false return it may hold part of the file. line_text then names
// the line or section being read when it stopped. warning is cleared at the start and set only
// when patterns were left out for lack of room.
bool lecture_fichier_cvx(const std::string& path, int Max_Patterns, Plot_Session_File& s, std::string& line_text,
                         std::string& warning) {
  warning.clear();
  std::vector<std::string> lines;
  if (!read_file_lines(path, lines)) {
    line_text = "line 1 (X_space:)";
    return false;
  }
  std::size_t next = 0;
  Plot_File_View& v = s.view;
  // The value of a view line when it begins with its key; nullopt: skipped.
  auto take = [&](const char* description, std::string& line) {
    line_text = description;
    if (next >= lines.size()) return false;
    line = korv::adjustl(lines[next++]);
    return true;
  };
  // Only the first colon separates key and value, so a legend such as "Sample: run 2" or a
  // directory with a drive letter keeps its own colons. A line without a colon gives an empty
  // value.
  auto value_of = [](const std::string& line) {
    const std::size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : trim(korv::adjustl(line.substr(colon + 1)));
  };
  std::string line;
  std::vector<double> n;
  bool ended = false;
  // Line 1.
  if (!take("line 1 (X_space:)", line)) return false;
  // X space 0 means a microstructure plot, whose data kind -1 or -2 selects Williamson-Hall or
  // size-strain; 1 is the only other value accepted. If the key is missing, the view keeps its
  // settings and reading goes on.
  if (line.rfind("[X_space]", 0) == 0) {
    const std::string val = value_of(line);
    n = read_free_values(val, 2, &ended);
    if (n.empty() || ended) return false;
    v.x_space = int(n[0]);
    v.data_kind = n.size() > 1 ? int(n[1]) : 0;
    if (v.x_space == 0) {
      v.mic_file_shown = true;
      v.williamson_hall_plot = v.data_kind == -1;
      v.size_strain_plot = v.data_kind == -2;
    } else if (v.x_space != 1) {
      return false;
    }
  }
  const std::pair<const char*, std::string*> texts[3] = {{"[Main legend]", &v.main_legend},
                                                         {"[X legend]", &v.x_legend},
                                                         {"[Y legend]", &v.y_legend}};
  const char* text_lines[3] = {"line 2 (Main legend)", "line 3 (X legend)", "line 4 (Y legend)"};
  // A line with another key is passed over and leaves its legend unchanged, while a matching key
  // with no value sets the legend to empty.
  for (int k = 0; k < 3; ++k) {
    if (!take(text_lines[k], line)) return false;
    if (line.rfind(texts[k].first, 0) == 0) *texts[k].second = value_of(line);
  }
  for (bool x : {true, false}) {
    if (!take(x ? "line 5 (Xmin Xmax)" : "line 6 (Ymin Ymax)", line)) return false;
    if (line.rfind(x ? "[Xmin Xmax]" : "[Ymin Ymax]", 0) != 0) continue;
    n = read_free_values(value_of(line), 8, &ended);
    if (ended || !apply_extrema(v, x, n)) return false;
  }
  if (!take("line 7 (X_shift Y_shift)", line)) return false;
  if (line.rfind("[X_shift Y_shift]", 0) == 0) {
    n = read_free_values(value_of(line), 2, &ended);
    if (n.size() < 2) return false;
    s.total_shift_x = float(n[0]), s.total_shift_y = float(n[1]);
  }
  if (!take("line 8 (X_offset Y_offset)", line)) return false;
  // This line may be absent. When the key is different, the index steps back so that the same line
  // is read again as the graduations line; without that step, every later line would be matched
  // one place too late.
  if (line.rfind("[X_offset Y_offset]", 0) != 0) --next;
  if (!take("line 9 (X and Y graduations)", line)) return false;
  if (line.rfind("[X and Y graduations]", 0) == 0) {
    n = read_free_values(value_of(line), 5, &ended);
    apply_graduations(v, n);
  }
  if (!take("line 10 (Write text (X grad ...))", line)) return false;
  if (line.rfind("[Write text]", 0) == 0) {
    n = read_free_values(value_of(line), 4, &ended);
    if (n.size() < 4) return false;
    v.write_x_graduations = int(n[0]) == 1, v.write_y_graduations = int(n[1]) == 1;
    v.write_negative_y_graduations = int(n[2]) == 1, v.write_file_names = int(n[3]) == 1;
  }
  if (!take("line 11 (Grid (X and Y))", line)) return false;
  if (line.rfind("[Grid (X and Y)]", 0) == 0) {
    n = read_free_values(value_of(line), 2, &ended);
    if (n.size() < 2) return false;
    v.x_grid = int(n[0]) == 1, v.y_grid = int(n[1]) == 1;
  }
  if (!take("line 12 (Frame features)", line)) return false;
  if (line.rfind("[Frame features]", 0) == 0) {
    n = read_free_values(value_of(line), 11, &ended);
    if (ended || !apply_frame_features(v, n)) return false;
  }
  if (!take("line 13 (Hidden part ...)", line)) return false;
  if (line.rfind("[Hidden part / 3Dlines step]", 0) == 0) {
    n = read_free_values(value_of(line), 3, &ended);
    if (n.empty()) return false;
    s.hidden_parts_removed = int(n[0]) == 1;
    s.lines_3d_step = n.size() == 2 ? int(n[1]) : 0;
  }
  if (!take("line 14 (Data directory)", line)) return false;
  if (line.rfind("[Data directory]", 0) == 0) s.data_directory = value_of(line);
  if (!take("line 15 (-----...)", line)) return false;
  if (!take("line 16 (File_name...)", line)) return false;
  const std::string header = trim(line);
  // The header decides how many words a pattern line needs. Words beyond the twelfth or eighth are
  // ignored, and in the short layout the coefficients and offsets keep the defaults of
  // Session_Pattern.
  const bool long_layout = header.size() >= 8 && header.substr(header.size() - 8) == "offset_Y";

  s.patterns.clear();
  bool closed = false, last_skipped = false;
  while (next < lines.size()) {
    line_text = "\"File_name  format ...\"";
    const std::string l = lines[next++];
    // Ten dashes are enough to end the list, although 180 are written. Reaching the end of the
    // file instead leaves closed false.
    if (korv::adjustl(l).rfind("----------", 0) == 0) {
      closed = true;
      break;
    }
    // The colour text holds blanks: it is one word of its own.
    std::string work = l;
    int colour = 0;
    const std::size_t rgb = work.find("RGB(");
    if (rgb != std::string::npos) {
      const std::size_t close = work.find(')', rgb);
      if (close == std::string::npos || !decode_rgb_color(work.substr(rgb, close - rgb + 1), colour)) return false;
      // Commas and blanks inside the parentheses would spread the colour over several words.
      // Replacing the text by its decoded integer makes it the third word, w[2], so a file that
      // already gives a plain integer there is read by the same code.
      work = work.substr(0, rgb) + " " + std::to_string(colour) + " " + work.substr(close + 1);
    }
    const std::vector<std::string> w = words(work);
    if (w.size() < (long_layout ? 12u : 8u)) return false;
    Session_Pattern p;
    p.file_name = w[0];
    double x = 0.0;
    if (!integer(w[1], p.format_code) || !integer(w[2], p.features.colour) || !integer(w[3], p.features.marker) ||
        !number(w[4], x) || !integer(w[5], p.features.style) || !integer(w[6], p.features.pen_width))
      return false;
    p.features.size = float(x);
    p.legend = w[7];
    if (long_layout) {
      float* c[4] = {&p.coef_mult_x, &p.coef_mult_y, &p.offset_x, &p.offset_y};
      for (int k = 0; k < 4; ++k) {
        if (!number(w[std::size_t(8 + k)], x)) return false;
        *c[k] = float(x);
      }
    }
    // Patterns beyond the limit are still parsed, so a malformed one still fails the read, but
    // they are not stored. With a limit of 2 and three lines, two are kept and last_skipped ends
    // up true.
    if (int(s.patterns.size()) >= Max_Patterns) {
      last_skipped = true;
      continue;
    }
    last_skipped = false;
    s.patterns.push_back(p);
  }
  s.list_closed = closed;
  if (s.patterns.empty()) return false;
  // A list that runs to the end of the file is accepted with the patterns read so far. Colours,
  // fonts and positions then stay as they were in s, and no warning is given even if patterns were
  // skipped.
  if (!closed) return true;
  if (last_skipped)
    warning = " !! Increase MaxPoints in the settings file to plot all the data files !!";
  if (!take("separator", line)) return false;  // [COLORS]:
  const char* colour_lines[9] = {"main title color",        "X legend color",        "Y legend color",
                                 "X graduations color",     "Y graduations color",   "background screen color",
                                 "background text color",   "background plot color", "plot frame color"};
  // Once the list is closed, all nine colours are required, each as RGB text or a plain integer. A
  // missing or unreadable one fails the whole read.
  for (int k = 0; k < 9; ++k) {
    if (!take(colour_lines[k], line)) return false;
    const std::string val = value_of(line);
    int c = 0;
    if (val.rfind("RGB(", 0) == 0) {
      if (!decode_rgb_color(val, c)) return false;
    } else if (!integer(val, c)) {
      return false;
    }
    v.colours[std::size_t(k)] = c;
  }
  // From here on the file may stop without failing. Missing font lines leave their fonts
  // unchanged, and if the positions heading is missing too, the positions are not touched.
  if (!take("TEXT FONTS", line)) return true;
  for (int k = 0; k < 8 && next < lines.size(); ++k) read_font_params(lines[next++], v.fonts[std::size_t(k)]);
  if (!take("LEGENDS POSITIONS AND ROTATION", line)) return true;
  Text_Position* pos[4] = {&v.x_legend_position, &v.y_legend_position, &v.main_legend_position,
                           &v.file_name_position};
  // The default X of the Y legend follows the frame width, so this has to come after the frame
  // line has been handled. A width of 0.7 gives 0.75 * (0.5 - 0.35) = 0.1125.
  const Text_Position defaults[4] = {{0.6f, 0.92f, 0.0f}, {0.75f * (0.5f - 0.5f * v.frame_width), 0.5f, 90.0f},
                                     {-1.0f, 0.05f, 0.0f}, {0.7f, 0.25f, 0.0f}};
  for (int k = 0; k < 4; ++k) {
    std::vector<double> t;
    if (next < lines.size()) {
      // Nothing after the colon leaves the legend where it was; a line
      // without a colon is read whole.
      const std::string& l = lines[next++];
      const std::size_t colon = l.find(':');
      const std::string values = colon == std::string::npos ? l : l.substr(colon + 1);
      if (trim(values).empty()) continue;
      // Fewer than three numbers, as in "0.6 0.9", put the legend at its default place, and so
      // does a line missing at the end of the file. That differs from an empty value, which has
      // already gone on to the next legend.
      t = read_free_values(values, 3);
    }
    *pos[k] = t.size() == 3 ? Text_Position{float(t[0]), float(t[1]), float(t[2])} : defaults[k];
    // A main title with a negative X may not be rotated: -1.0 0.05 90.0 is replaced by the
    // default, whose rotation is 0.
    if (k == 2 && pos[k]->x < 0.0f && pos[k]->rotation > 1.0e-6f) *pos[k] = defaults[2];
  }
  return true;
}

namespace {

std::string name_part_of(const std::string& path) {
  const std::string t = trim(path);
  const std::size_t at = t.find_last_of("/\\");
  return at == std::string::npos ? t : t.substr(at + 1);
}

}  // namespace

// Finds the file name and look of curve i by trying the special tables first and the general
// pattern table last. The special tables count only in ascending order. A curve past their range
// falls through: with a .gra profile, curves 1 to 3 use the profile table and curve 4 the general
// one. An index outside every table returns default features instead of failing.
Current_Features get_plot_features(const curvidex_params& p, int i) {
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& k = p.state.kind;
  Current_Features c;
  if (p.state.drawing.ascending_order) {
    // A fit's profile is loaded as a profile too: its own five curves first.
    // Four curves of a refinement's profile, three of one without its
    // reflections.
    const bool three = k.gra_file || (k.xnd_file && !k.xnd_data_read);
    const int curves = three ? 3 : 4;
    if (k.profile_file_loaded && !k.fit_profile_file && i >= 1 &&
        i <= std::min(curves, st.PRF_pattern_features.size())) {
      c.file_name = name_part_of(p.state.files.rietveld_file_name);
      c.features = st.PRF_pattern_features(i);
      return c;
    }
    if (k.fit_profile_file && i >= 1 && i <= std::min(5, st.PLV_pattern_features.size())) {
      c.file_name = name_part_of(p.state.files.rietveld_file_name);
      c.features = st.PLV_pattern_features(i);
      return c;
    }
    // A microstructure plot in its own look, until a linear fit is drawn on it.
    if (k.microstructure_plot && !p.state.drawing.linear_fit_shown && i >= 1 && i <= st.MIC_pattern_features.size()) {
      if (i <= st.data_file_features.size()) c.file_name = name_part_of(st.data_file_features(i).full_path);
      c.features = st.MIC_pattern_features(i);
      return c;
    }
  }
  // The name and the look have separate range checks, so one can be found without the other. A
  // pattern with no path is named after its short name.
  if (i >= 1 && i <= st.data_file_features.size()) {
    const Data_File_Features_Type& f = st.data_file_features(i);
    c.file_name = name_part_of(trim(f.full_path).empty() ? f.short_name : f.full_path);
  }
  if (i >= 1 && i <= st.pattern_features.size()) c.features = st.pattern_features(i);
  return c;
}

// Moves the data folder to that of pattern i. Curves that belong to a loaded profile or fit are
// left out, by the same tests as in get_plot_features, so the two functions have to stay in step.
// A path with no directory part gives "./".
void data_directory_of_pattern(curvidex_params& p, int i) {
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& k = p.state.kind;
  if (i < 1 || i > st.data_file_features.size()) return;
  if (p.state.drawing.ascending_order) {
    const bool three = k.gra_file || (k.xnd_file && !k.xnd_data_read);
    if (k.profile_file_loaded && !k.fit_profile_file && i <= std::min(three ? 3 : 4, st.PRF_pattern_features.size()))
      return;
    if (k.fit_profile_file && i <= std::min(5, st.PLV_pattern_features.size())) return;
  }
  const std::string path = trim(st.data_file_features(i).full_path);
  if (path.empty()) return;  // a curve of no file
  std::string name, dir;
  get_name_directory(path, name, dir);
  p.state.dirs.data_dir = trim(dir).empty() ? std::string("./") : dir;
}

// Takes the view as given and the rest from the store, which is not changed. X space, data kind
// and data directory are left for save_as_cvx to set.
Plot_Session_File cvx_from_store(const curvidex_params& p, const Plot_File_View& view) {
  Plot_Session_File s;
  s.view = view;
  const Pattern_Store_Type& st = p.store;
  // The sums of the shift steps applied, not the last step.
  s.total_shift_x = p.dialogs.total_x_shift;
  s.total_shift_y = p.dialogs.total_y_shift;
  s.hidden_parts_removed = !p.state.drawing.plot_hidden_parts;
  s.lines_3d_step = p.state.drawing.lines_3d_step;
  const int n = std::min(p.state.selection.nb_patterns, st.nombre_de_points.size());
  const bool ascending = p.state.drawing.ascending_order;
  for (int step = 0; step < n; ++step) {
    // Patterns are listed in drawing order. With three patterns in descending order, i runs 3, 2,
    // 1, and cvx_to_store will number them 1, 2, 3 in that new order. Patterns whose trace flag is
    // 0 are left out.
    const int i = ascending ? step + 1 : n - step;
    if (!(i <= st.trace_pattern.size() && st.trace_pattern(i) != 0)) continue;
    const Current_Features c = get_plot_features(p, i);
    Session_Pattern sp;
    sp.file_name = c.file_name;
    sp.features = c.features;
    sp.format_code = st.data_file_features(i).format_code;
    // A pattern without a short name takes its file name as legend, so the title column has a text
    // whenever the file has a name.
    sp.legend = trim(st.data_file_features(i).short_name).empty() ? c.file_name : st.data_file_features(i).short_name;
    sp.coef_mult_x = st.total_coef_mult_X(i), sp.coef_mult_y = st.total_coef_mult_Y(i);
    sp.offset_x = st.total_offset_X(i), sp.offset_y = st.total_offset_Y(i);
    s.patterns.push_back(sp);
  }
  return s;
}

// Returns the path written, or an empty string when the X space is unsuitable, no dialog is
// available, the user gives no name or the write fails. The message box is optional and tested
// before each use, so saving also works without one.
std::string save_as_cvx(curvidex_params& p, const Plot_File_View& view, const Plot_File_Services& svc) {
  if (p.state.x.x_space != 1 && !p.state.kind.microstructure_plot) {
    if (svc.box) svc.box("Curvidex message: ", "Please plot in 2Theta/TOF/Energy space !");
    if (p.state.dirs.log_enabled) write_log_file(p, "WARNING: Please plot in 2Theta/TOF/Energy space !");
    return {};
  }
  if (!svc.save_dialog) return {};
  std::string path = trim(svc.save_dialog("Select a file name to save the plot:", "Curvidex file (*.cvx)", "*.CVX",
                                          p.state.dirs.data_dir));
  if (path.empty()) return {};
  test_extension(path, ".CVX");
  std::string name, dir;
  // The name and folder are split off after the extension check, so they belong to the path that
  // is finally written.
  get_name_directory(path, name, dir);
  Plot_Session_File s = cvx_from_store(p, view);
  // The X space and the kind of data: 0 constant wavelength, 1 time of
  // flight, 2 energy; a microstructure plot is X space 0 (kept so in the
  // plot) with -1 for a Williamson-Hall plot, -2 for a size-strain plot.
  const Data_Kind_State& kind = p.state.kind;
  const X_Space_State& x = p.state.x;
  if (kind.microstructure_plot) {
    // The program's own X space is set to 0 along with the copy in the file, so the plot on screen
    // and the saved session agree.
    p.state.x.x_space = 0;
    s.view.x_space = 0;
    s.view.data_kind = kind.whp_plot ? -1 : kind.ass_plot ? -2 : 0;
  } else {
    s.view.x_space = 1;
    s.view.data_kind = x.energy_data ? 2 : x.tof_data ? 1 : 0;
  }
  s.data_directory = dir.empty() ? std::string("./") : dir;
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  p.state.files.cvx_file_name = path;
  // Each pattern written moves the data folder to its own.
  const int n = std::min(p.state.selection.nb_patterns, p.store.nombre_de_points.size());
  // This runs after s.data_directory has been filled, so the file records the folder chosen in the
  // dialog, while the program's data folder ends up at that of the last traced pattern that has a
  // path of its own.
  for (int step = 0; step < n; ++step) {
    const int i = p.state.drawing.ascending_order ? step + 1 : n - step;
    if (i <= p.store.trace_pattern.size() && p.store.trace_pattern(i) != 0) data_directory_of_pattern(p, i);
  }
  std::string text, reason;
  for (const std::string& l : cvx_lines(s)) text += l + '\n';
  if (!korv::io::write_file_replacing(path, text, reason)) {
    // Reported as an open error without a message; the reason follows.
    p.state.command.io_status = 1;
    // The error routine gets its own sinks so that the reason for the failed write can be added to
    // whatever message it shows; the log receives the line without it.
    Report_Sinks out;
    if (svc.box)
      out.box = [&](const std::string& title, const std::string& message) { svc.box(title, message + "\n" + reason); };
    out.log = [&p](const std::string& line) { write_log_file(p, line); };
    gestion_des_erreurs(p, name, out);
    return {};
  }
  if (svc.box) svc.box("Curvidex message:", name + " file has been created");
  return path;
}

// A session with more patterns than the store can hold is refused before anything is changed.
// Otherwise entries 1 to n are overwritten, and those after n keep their old contents.
bool cvx_to_store(const Plot_Session_File& s, curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  const int n = int(s.patterns.size());
  if (n > st.data_file_features.size()) return false;
  std::string dir = trim(s.data_directory);
  // The separator is added only where it is missing, so "data" and "data/" both give "data/"
  // before the file name. An empty directory stays empty and the file name is used alone.
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  bool profile = false, mic = false;
  for (int k = 1; k <= n; ++k) {
    const Session_Pattern& sp = s.patterns[std::size_t(k - 1)];
    Data_File_Features_Type& f = st.data_file_features(k);
    f.format_code = sp.format_code;
    f.full_path = dir + sp.file_name;
    f.short_name = sp.legend;
    st.total_coef_mult_X(k) = sp.coef_mult_x, st.total_coef_mult_Y(k) = sp.coef_mult_y;
    st.total_offset_X(k) = sp.offset_x, st.total_offset_Y(k) = sp.offset_y;
    // The features go to the table the curve is drawn from: a profile's
    // curves, a peak fit's, a microstructure plot's, else the pattern's.
    profile = profile || (sp.format_code >= 100 && sp.format_code <= 106);
    // Both flags stay set once a matching code has been seen, so the order of the list matters:
    // after a 201 in first place, a pattern with code 0 in second place still gets its features
    // stored in the microstructure table.
    mic = mic || (sp.format_code >= 201 && sp.format_code <= 204);
    if (profile && k <= 4 && k <= st.PRF_pattern_features.size()) {
      st.PRF_pattern_features(k) = sp.features;
    } else if (sp.format_code == 100 && k <= 5 && k <= st.PLV_pattern_features.size()) {
      st.PLV_pattern_features(k) = sp.features;
    } else if (!mic) {
      st.pattern_features_in_setting_file(k) = sp.features;
      st.pattern_features(k) = sp.features;
    } else if (k <= st.MIC_pattern_features.size()) {
      st.MIC_pattern_features(k) = sp.features;
    }
  }
  p.state.selection.nb_patterns = n;
  p.state.selection.nb_files_on_screen = n;
  // There is room for another pattern unless the session fills the table exactly to Max_Patterns.
  p.state.selection.room_for_pattern = n != p.dims.Max_Patterns;
  // The shifts the session's patterns were given, applied once they are read.
  p.dialogs.total_x_shift = s.total_shift_x;
  p.dialogs.total_y_shift = s.total_shift_y;
  // A session without a directory leaves the current data folder in force.
  p.state.dirs.data_dir = dir.empty() ? p.state.dirs.data_dir : dir;
  // An empty session still resets the pattern counts, shifts and selection above, but reports
  // false because there is nothing to plot.
  return n > 0;
}

}  // namespace curvidex_classic
