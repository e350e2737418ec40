/*
 * Loads line-broadening data as a curve of the point store, converts curves between the two plot
 * forms, writes a curve back as text and fits a straight line through one.
 * open_microstructure_file settles the file, its format code and, where the format leaves it open,
 * the plot kind; lecture_mic_file then claims a column and passes the lines to one of three
 * readers. Those fill X and Y from row 1 of column nb_patterns and report through read_ok, which
 * decides whether the claimed column is given back. The plot kind must be set before a .MIC or
 * .IPC read, because those readers choose their coordinates by it.
 */
#include "curvidex_microstructure.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "curvidex_profiles.h"
#include "curvidex_results_internal.h"
#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_io_replace.h"

namespace curvidex_classic {

using namespace results_detail;

namespace {

constexpr const char* Message_Title = "Curvidex message: ";

// Blank lines count as comments too. REM is matched on the first three characters in either case,
// so a line starting with "Remark" is also taken as a comment.
bool comment_line(const std::string& s) {
  const std::string t = trim(s);
  if (t.empty() || t[0] == '!' || t[0] == '#') return true;
  if (t.size() >= 3) {
    std::string head = t.substr(0, 3);
    upper_case(head);
    if (head == "REM") return true;
  }
  return false;
}

// Free-format numbers of a text (blanks, tabs or commas between them).
// Free-format numbers of a text; false on an item that is not one.
bool free_numbers(std::string_view s, std::vector<double>& v, std::vector<std::string>* items = nullptr) {
  // v and items stay parallel, one entry per word, so items[19] is the text behind v[19]. After a
  // failure they hold just the words ahead of the bad one.
  v.clear();
  if (items) items->clear();
  for (const std::string& w : words(s)) {
    double x = 0;
    if (!real_of(w, x)) return false;
    v.push_back(x);
    if (items) items->push_back(w);
  }
  return true;
}

// Indices h, k, l read free-format as integers: "1.0" does not read.
bool indices_of(const std::string& a, const std::string& b, const std::string& c, int& h, int& k, int& l) {
  // The reads stop at the first index that fails, so h and k may already be changed when the
  // result is false; use the three only on true.
  return korv::io::read_list_int(a, h) == korv::io::io_ok && korv::io::read_list_int(b, k) == korv::io::io_ok &&
         korv::io::read_list_int(c, l) == korv::io::io_ok;
}

// The indices are kept twice: as floats in extra, and as the text that mic_file_lines later writes
// out.
void set_label(Reflection_Record_Type& r, int h, int k, int l) {
  r.extra[0] = static_cast<float>(h);
  r.extra[1] = static_cast<float>(k);
  r.extra[2] = static_cast<float>(l);
  r.index_text = hkl_label(h, k, l);
}

// read_ok is cleared after the error report, so the read ends as failed whatever the report call
// leaves in the state.
void fail(curvidex_params& p, const Report_Sinks& out, const std::string& message) {
  p.state.command.io_status = 1;
  gestion_des_erreurs(p, p.state.results.file_to_read, out, message);
  p.state.command.read_ok = false;
}

// The capacity rule of the microstructure readers: a curve takes at most
// MaxPoints - 1 points; point MaxPoints ends the read as a failure.
bool full(curvidex_params& p, int n, const Report_Sinks& out) {
  // n is the number of points already stored, so this must be asked before n is raised. With
  // MaxPoints = 100, n = 98 still allows point 99, and n = 99 is refused. The second test keeps
  // the row index inside X as allocated.
  if (n + 1 < p.dims.MaxPoints && n + 1 < p.store.X.rows()) return false;
  box(out, Message_Title,
      "! NPTS = " + std::to_string(p.dims.MaxPoints + 1) + ". Please increase MaxPoints in \"Curvidex.set\" file !");
  p.state.command.read_ok = false;
  return true;
}

// H_ref is indexed by point and not by curve, so it holds the labels of one curve at a time and a
// new read discards the earlier ones. The limit in full() keeps the point number within this size.
void renew_h_ref(curvidex_params& p) {
  p.store.H_ref = Array1<Reflection_Record_Type>(std::max(p.dims.MaxPoints, 1));
}

// .WHP and .ASS: X Y, or X Y h k l, per point.
void lecture_fichier_whp_ass(curvidex_params& p, const std::vector<std::string>& lines, size_t first,
                             const Report_Sinks& out) {
  renew_h_ref(p);
  const int c = p.state.selection.nb_patterns;
  // The first data line fixes the layout for the whole file: two columns for plain points, five
  // for points with indices.
  const int nf = nombre_de_colonnes(p, lines[first], out);
  if (nf != 2 && nf != 5) {
    box(out, Message_Title, "!! Erroneous format !!");
    p.state.command.read_ok = false;
    return;
  }
  const bool hkl = nf == 5;
  p.state.results.mic_hkl = hkl;
  std::vector<double> v, pending;
  std::vector<std::string> items, pending_items;
  int n = 0;
  for (size_t i = first; i < lines.size(); ++i) {
    if (!free_numbers(lines[i], v, &items)) {
      fail(p, out, "");
      return;
    }
    // Values are gathered across lines until a point is complete. In a two-column file, "0.1"
    // followed by "0.02 7" gives the point (0.1, 0.02); the surplus 7 is dropped when pending is
    // cleared. A point still incomplete at the end of the file is ignored.
    pending.insert(pending.end(), v.begin(), v.end());
    pending_items.insert(pending_items.end(), items.begin(), items.end());
    const size_t want = hkl ? 5 : 2;
    if (pending.size() < want) continue;
    if (full(p, n, out)) return;
    ++n;
    p.store.X(n, c) = static_cast<float>(pending[0]);
    p.store.Y(n, c) = static_cast<float>(pending[1]);
    if (hkl) {
      int h = 0, k = 0, l = 0;
      // The indices are read from the original words and not from the converted numbers, so that a
      // non-integer such as "1.0" is refused instead of being rounded.
      if (!indices_of(pending_items[2], pending_items[3], pending_items[4], h, k, l)) {
        fail(p, out, "");
        return;
      }
      set_label(p.store.H_ref(n), h, k, l);
    }
    pending.clear();
    pending_items.clear();
  }
  // The point count is stored only once the loop has ended normally; a read that fails midway
  // leaves the previous count of this column as it was.
  p.store.nombre_de_points(c) = n;
  p.state.command.read_ok = true;
}

// .MIC of the refinement program: the first block of reflection lines in
// fixed columns.
void lecture_fichier_pvmic(curvidex_params& p, const std::vector<std::string>& lines, size_t first,
                           const Report_Sinks& out) {
  renew_h_ref(p);
  const int c = p.state.selection.nb_patterns;
  const bool ass = p.state.kind.ass_plot;
  int n = 0;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& t = lines[i];
    // A reflection whose broadening the resolution covers has a line of
    // instrumental widths only: no sample breadth to plot.
    if (t.find("<- Resolution limited") != std::string::npos) continue;
    // Of the fields read, only f[0], f[7] and the three indices are used. The others are there to
    // give the format its full list of targets.
    float f[11] = {}, tail[6] = {};
    int h = 0, k = 0, l = 0;
    if (korv::io::read_fmt(t, "(9f10.4,f10.2,f10.4,3i6,2x,3f8.4,2f10.2,f10.4)", f[0], f[1], f[2], f[3], f[4], f[5],
                           f[6], f[7], f[8], f[9], f[10], h, k, l, tail[0], tail[1], tail[2], tail[3], tail[4],
                           tail[5]) != korv::io::io_ok) {
      // A blank line ends the block whichever way it reads: here if the format read fails on it,
      // or at the test on s below if its fields come back as zeros.
      if (trim(t).empty()) break;
      fail(p, out, "!! Erroneous PVMIC format !!");
      return;
    }
    const float s = f[0], beta = f[7];
    // Besides ending the block, this keeps s away from zero, which the divisions for the ASS form
    // rely on.
    if (s < 1.0e-6f) break;
    if (full(p, n, out)) return;
    ++n;
    p.store.X(n, c) = s;
    p.store.Y(n, c) = beta;
    // The file gives (s, beta); the ASS form plots beta/s² against (beta/s)². For s = 0.5 and beta
    // = 0.01 the point becomes (0.04, 0.0004).
    if (ass) {
      p.store.X(n, c) = beta / (s * s);
      p.store.Y(n, c) = (beta / s) * (beta / s);
    }
    set_label(p.store.H_ref(n), h, k, l);
  }
  p.store.nombre_de_points(c) = n;
  p.state.results.mic_hkl = true;
  p.state.command.read_ok = true;
}

// .IPC of the peak fitting: 19 values a line, 22 with h k l.
void lecture_fichier_ipc(curvidex_params& p, const std::vector<std::string>& lines, size_t first,
                         const Report_Sinks& out) {
  const int c = p.state.selection.nb_patterns;
  const bool hkl = nombre_de_colonnes(p, lines[first], out) == 22;
  p.state.results.mic_hkl = hkl;
  // Without indices the labels of an earlier read stay in H_ref, but mic_hkl is then false and
  // mic_file_lines does not use them.
  if (hkl) renew_h_ref(p);
  const bool ass = p.state.kind.ass_plot;
  std::vector<double> v;
  std::vector<std::string> items;
  int n = 0;
  for (size_t i = first; i < lines.size(); ++i) {
    if (trim(lines[i]).empty()) break;
    if (!free_numbers(lines[i], v, &items)) {
      fail(p, out, "!! Erroneous IPC format !!");
      return;
    }
    // A line with too few values ends the data quietly and the points so far are kept, whereas a
    // word that is not a number fails the whole read. The test also makes the fixed positions used
    // below valid, up to items[21].
    if (v.size() < (hkl ? 22u : 19u)) break;
    // Positions count from zero: the second and fifteenth values of the line. The other measured
    // values are not used.
    const double ds = v[1], beta = v[14];
    if (ds < 1.0e-6) break;
    if (full(p, n, out)) return;
    ++n;
    p.store.X(n, c) = static_cast<float>(ds);
    p.store.Y(n, c) = static_cast<float>(beta);
    if (hkl) {
      int h = 0, k = 0, l = 0;
      if (!indices_of(items[19], items[20], items[21], h, k, l)) {
        fail(p, out, "!! Erroneous IPC format !!");
        return;
      }
      set_label(p.store.H_ref(n), h, k, l);
    }
    if (ass) {
      p.store.X(n, c) = static_cast<float>(beta / (ds * ds));
      p.store.Y(n, c) = static_cast<float>((beta / ds) * (beta / ds));
    }
  }
  p.store.nombre_de_points(c) = n;
  p.state.command.read_ok = true;
}


}  // namespace

void lecture_mic_file(curvidex_params& p, const Report_Sinks& out,
                      const std::function<void(const std::string& mode)>& reading_box) {
  Plot_View_State_Type& v = p.state;
  Result_Files_State& r = v.results;
  Selection_State& sel = v.selection;
  const std::string name = trim(r.file_to_read);
  // The reading box while the file is read; closed again when it fails, so
  // that no box without a button outlasts the read.
  Reading_Box wait(p, reading_box);
  std::vector<std::string> lines;
  if (!korv::io::file_exists(name) || !load_lines(name, lines)) {
    box(out, Message_Title, "! ERROR OPENING THE " + name + " FILE !");
    v.command.read_ok = false;
    return;
  }
  // Taken before the counters move, so that restore() can put them back. When plot_file_restore is
  // set, the counters are left alone and the file is read into the present column nb_patterns.
  const int curves_before = sel.nb_patterns, screen_before = sel.nb_files_on_screen;
  if (!r.plot_file_restore) {
    ++sel.nb_patterns;
    ++sel.nb_files_on_screen;
    if (sel.nb_files_on_screen == 1) sel.selected_pattern = 1;
    r.append_curves = sel.nb_patterns != p.dims.Max_Patterns;
  }
  const int c = sel.nb_patterns;
  auto restore = [&]() {
    sel.nb_patterns = curves_before;
    sel.nb_files_on_screen = screen_before;
    v.command.read_ok = false;
  };
  // Must come before any access by column: c can be 0 when plot_file_restore is set with no curve
  // counted, and past the last column when the store is full.
  if (c < 1 || c > p.store.X.cols()) {
    box(out, Message_Title, "! No room for another curve: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !");
    return restore();
  }
  p.store.data_file_features(c).format_code = r.format_to_read;
  p.store.data_file_features(c).full_path = name;
  r.extra_curve_offset = 0;
  size_t first = 0;
  while (first < lines.size() && comment_line(lines[first])) ++first;
  // From here on lines[first] exists, which the readers depend on when they count its columns.
  if (first >= lines.size()) {
    box(out, Message_Title, name + " file contains no data !!!");
    return restore();
  }
  // The readers set read_ok only at their normal end, so clearing it here makes each early return
  // count as a failure.
  v.command.read_ok = false;
  if (r.format_to_read == Mic_Code_Pravelin)
    lecture_fichier_pvmic(p, lines, first, out);
  else if (r.format_to_read == Mic_Code_Ipc)
    lecture_fichier_ipc(p, lines, first, out);
  else
    lecture_fichier_whp_ass(p, lines, first, out);
  if (c <= p.store.sigma.size()) p.store.sigma(c) = 0;
  r.plain_data_mode = false;
  v.x.x_space = 0;
  if (!v.command.read_ok) return restore();
  // Read: the processing box stays until the plot is drawn.
  wait.processed();
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  p.store.data_file_features(c).short_name = short_name;
  // A name given without a directory leaves the current data directory unchanged.
  if (!dir.empty()) v.dirs.data_dir = dir;
  if (!v.drawing.legends_changed) {
    Legend_Texts& l = v.legends;
    // The format code takes precedence over the plot flags, because for .WHP and .ASS files
    // open_microstructure_file sets the flags only after this read. Formats that fit both plots
    // follow the flags.
    const bool whp = r.format_to_read == Mic_Code_Whp ||
                     (r.format_to_read != Mic_Code_Ass && v.kind.whp_plot);
    const bool ass = r.format_to_read == Mic_Code_Ass || (r.format_to_read != Mic_Code_Whp && v.kind.ass_plot);
    if (whp) {
      l.x_legend = l.legend_d_star;
      l.y_legend = l.legend_beta_star;
    } else if (ass) {
      l.x_legend = l.legend_beta_d2;
      l.y_legend = trim(l.legend_beta_d_sq);
    }
  }
}

void open_microstructure_file(curvidex_params& p, int code, const Microstructure_Io& io) {
  if (code < 105 || code > 108) return;
  Data_Kind_State& k = p.state.kind;
  // A file that fits the plot already shown is added to it: .MIC and .IPC fit either kind, .WHP
  // and .ASS just their own. In other cases, including when neither plot is active, the program is
  // reinitialised first.
  const bool keep = ((code == 105 || code == 108) && (k.whp_plot || k.ass_plot)) || (code == 106 && k.whp_plot) ||
                    (code == 107 && k.ass_plot);
  if (!keep && io.reinitialisation) io.reinitialisation(p);
  if (code != 107) {
    p.state.drawing.linear_fit_shown = false;
    if (io.close_fit_window) io.close_fit_window();
  }
  static const char* titles[4] = {"Select a .MIC file (created by Pravelin)", "Select a WHP file:", "Select a ASS file:",
                                  "Select a .IPC file (created by Curvidex)"};
  static const char* filters[4] = {"*.MIC", "*.WHP", "*.ASS", "*.IPC"};
  // The menu code gives a row from 1 to 4, used for the titles, the filters and the format code.
  // Code 106 gives row 2, the "*.WHP" filter and format_to_read = 202.
  const int row = code - 104;
  std::string filter = filters[row - 1];
  if (p.store.MIC_file.size() >= row && !trim(p.store.MIC_file(row).filter).empty()) filter = p.store.MIC_file(row).filter;
  std::string& last = p.state.files.micro_file_names[static_cast<size_t>(row - 1)];
  // A missing chooser yields an empty name, which is handled like a cancelled choice.
  const std::string chosen = io.choose_file ? io.choose_file(titles[row - 1], filter, p.state.dirs.data_dir, last) : "";
  if (trim(chosen).empty()) return;
  last = chosen;
  std::string short_name, dir;
  get_name_directory(chosen, short_name, dir);
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  p.state.results.file_to_read = chosen;
  p.state.files.current_file_name = chosen;
  p.state.results.format_to_read = 200 + row;
  // These two formats can be drawn either way, so the kind is asked for, and it has to be stored
  // before the read because the readers test ass_plot. Any answer other than 1 or 2 abandons the
  // opening.
  if (code == 105 || code == 108) {
    const int kind = io.plot_kind ? io.plot_kind() : 0;
    if (kind != 1 && kind != 2) return;
    const bool want_whp = kind == 1;
    if (!k.whp_plot && !k.ass_plot) {
      k.whp_plot = want_whp;
      k.ass_plot = !want_whp;
    } else if (k.whp_plot != want_whp) {
      box(io.report, Message_Title, "WHP and ASS plots can not be mixed: please Reset !!");
      return;
    }
  }
  lecture_mic_file(p, io.report, io.reading_box);
  if (!p.state.command.read_ok) return;
  // For .WHP and .ASS the kind follows from the file, and it is set only after a successful read,
  // so a failed one leaves the flags as they were.
  if (code == 106) k.whp_plot = true, k.ass_plot = false;
  if (code == 107) k.ass_plot = true, k.whp_plot = false;
  k.microstructure_plot = true;
  k.raw_powder_data = false;
  p.state.results.extra_curve_offset = 0;
  p.state.modes.peak_list_active = false;
  p.state.modes.background_list_active = false;
}

void change_from_whp_to_ass(curvidex_params& p) {
  // Every curve of the store, whatever its origin (a point at X = 0 has no
  // value in the other plot and stays).
  const int curves = p.state.selection.nb_patterns + p.state.selection.calc_pattern;
  for (int c = 1; c <= curves && c <= p.store.X.cols(); ++c) {
    for (int i = 1; i <= p.store.nombre_de_points(c); ++i) {
      // Both old values are copied first, since each new coordinate needs the two of them.
      const float x = p.store.X(i, c), y = p.store.Y(i, c);
      if (x == 0.0f) continue;
      p.store.X(i, c) = y / (x * x);
      p.store.Y(i, c) = (y / x) * (y / x);
    }
  }
  p.state.legends.x_legend = p.state.legends.legend_beta_d2;
  // The axis title is the legend without its trailing blank.
  p.state.legends.y_legend = trim(p.state.legends.legend_beta_d_sq);
}

void change_from_ass_to_whp(curvidex_params& p) {
  // Every curve of the store, whatever its origin (a point at X = 0 has no
  // value in the other plot and stays).
  const int curves = p.state.selection.nb_patterns + p.state.selection.calc_pattern;
  for (int c = 1; c <= curves && c <= p.store.X.cols(); ++c) {
    for (int i = 1; i <= p.store.nombre_de_points(c); ++i) {
      const float x = p.store.X(i, c), y = p.store.Y(i, c);
      if (x == 0.0f) continue;
      // Inverts the ASS form: y/x gives beta back and sqrt(y)/x gives d. The point (0.04, 0.0004)
      // has f = 25 and returns to (0.5, 0.01). A negative y is taken as 0 under the root, so that
      // X does not become NaN.
      const float f = 1.0f / x;
      p.store.X(i, c) = f * std::sqrt(std::max(y, 0.0f));
      p.store.Y(i, c) = f * y;
    }
  }
  p.state.legends.x_legend = p.state.legends.legend_d_star;
  p.state.legends.y_legend = p.state.legends.legend_beta_star;
}

std::vector<std::string> mic_file_lines(const curvidex_params& p) {
  const int c = current_pattern(p);
  std::vector<std::string> out;
  // The header lines start with "!", so comment_line skips them when the file is read again.
  out.push_back("! data file: " + trim(p.store.data_file_features(c).short_name));
  out.push_back(p.state.kind.ass_plot ? "! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]"
                                      : "! beta_star (A-1) = f[d_star(A-1)]");
  out.push_back("!" + std::string(64, '-'));
  const int n = p.store.nombre_de_points(c);
  // Points are written from the last to the first.
  for (int i = n; i >= 1; --i) {
    std::string line = curvidex_classic::fmt("(2x,f12.5,2x,f12.5)", p.store.X(i, c), p.store.Y(i, c));
    if (p.state.results.mic_hkl && i <= p.store.H_ref.size()) {
      const std::string& lab = p.store.H_ref(i).index_text;
      // The label loses its first and last characters; one shorter than two characters adds only
      // the blanks.
      line += "     " + (lab.size() >= 2 ? lab.substr(1, lab.size() - 2) : std::string());
    }
    out.push_back(std::move(line));
  }
  return out;
}

bool save_as_mic_file(curvidex_params& p, const std::string& path, const Report_Sinks& out) {
  std::string short_name, dir;
  get_name_directory(path, short_name, dir);
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  std::string text, reason;
  // The whole text is built in memory before the file is touched, then handed over in a single
  // call.
  for (const std::string& l : mic_file_lines(p)) text += l + '\n';
  if (!korv::io::write_file_replacing(path, text, reason)) {
    box(out, Message_Title, "! Error writing the " + path + " file !\n" + reason);
    return false;
  }
  return true;
}

// Fits the coordinates the column holds at the time, so the result depends on which plot form is
// active. On false, slope and intercept are left unchanged.
bool williamson_hall_fit(const curvidex_params& p, int curve, double& slope, double& intercept) {
  if (curve < 1 || curve > p.store.X.cols()) return false;
  const int n = p.store.nombre_de_points(curve);
  if (n < 2) return false;
  // Ordinary least squares in double: slope = Sxy / Sxx about the means.
  double mx = 0, my = 0;
  for (int i = 1; i <= n; ++i) {
    mx += p.store.X(i, curve);
    my += p.store.Y(i, curve);
  }
  mx /= n;
  my /= n;
  // The points (0, 1), (1, 3), (2, 5) have means 1 and 3, sxx = 2 and sxy = 4, hence slope 2 and
  // intercept 1.
  double sxx = 0, sxy = 0;
  for (int i = 1; i <= n; ++i) {
    const double dx = p.store.X(i, curve) - mx;
    sxx += dx * dx;
    sxy += dx * (p.store.Y(i, curve) - my);
  }
  // sxx is zero when all points share one X; the line would be vertical and the division
  // undefined.
  if (sxx <= 0.0) return false;
  slope = sxy / sxx;
  intercept = my - slope * mx;
  return true;
}

}  // namespace curvidex_classic
