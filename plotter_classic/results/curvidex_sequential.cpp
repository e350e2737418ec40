/*
 * Turns the text results of a series of refinements into curves of the store: X, Y and sigY
 * columns with their point counts, names and flags. One path, lecture_seq_file, loads the values
 * of a file at once as many curves and lets a dialog tick those to show. The other paths list the
 * reflections or distances of a file's first block, ask for one entry, then go through the whole
 * file to follow that entry from block to block. The lists, labels and 1-based current entry stay
 * in p.state, so plot_following_hkl and plot_next_dist can move to another entry without a dialog.
 * A first curve goes through sequential_store_reset, which rewrites the state, so this has to come
 * before anything that must last is stored there.
 */
#include "curvidex_sequential.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <utility>

#include "curvidex_menu.h"
#include "curvidex_profiles.h"
#include "curvidex_results_internal.h"
#include "curvidex_store.h"
#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace results_detail;

namespace {

constexpr const char* Message_Title = "Curvidex message:";

void message(const Report_Sinks& out, const std::string& text) { box(out, Message_Title, text); }

// An integer from column 7 on ("NUMPAR", "NPHASE").
bool count_after(const std::string& line, int& v) {
  // The length test comes first because substr(6) throws on a line shorter than six characters;
  // such a line gives no words and so a false return.
  const std::vector<std::string> w = words(line.size() > 6 ? std::string_view(line).substr(6) : std::string_view());
  return !w.empty() && int_of(w[0], v) && v >= 0;
}

// A line of a phase or parameter: number, label, two reals.
struct Item_Line {
  std::string label;
  // On the first line of a phase these two reals are not a value and its deviation but two R
  // factors, which lecture_seq_file stores as two separate curves.
  double value = 0, sigma = 0;
};
bool item_line(const std::string& line, Item_Line& it) {
  // A line with fewer than four words, or without a leading integer, leaves it untouched, so a
  // caller that ignores the result still sees an empty label and can fall back on a default name.
  const std::vector<std::string> w = words(line);
  int n = 0;
  if (w.size() < 4 || !int_of(w[0], n)) return false;
  it.label = w[1].substr(0, 64);
  return real_of(w[2], it.value) && real_of(w[3], it.sigma);
}

std::string phase_number(int i) { return std::to_string(i); }

std::string label_name(std::string label, int i) {
  // "Unit_Cell_Volume:" with phase 2 becomes "Unit_Cell_Volume_2": the colon has to go before the
  // number is added.
  if (!label.empty() && label.back() == ':') label.pop_back();
  return label + "_" + phase_number(i);
}

}  // namespace

bool sequential_store_reset(curvidex_params& p, const Seq_Io& io) {
  // A full copy of the state, taken before anything is released, since the fields to carry over
  // are read from it after init_param has run. A failed allocation ends the process, so a caller
  // that gets control back has a store of 1000 points by 1000 patterns.
  Plot_View_State_Type keep = p.state;
  deallocate_arrays(p);
  p.dims.Max_Patterns = 1000;
  p.dims.MaxPoints = 1000;
  std::string failed = allocate_arrays(p);
  if (failed.empty()) failed = allocate_tmp_arrays(p);
  if (!failed.empty()) {
    // As at the start: the array named, every array released, the program
    // stopped.
    box(io.report, allocation_failure_title, allocation_failure_text(failed));
    deallocate_arrays(p);
    std::exit(0);
  }
  if (io.reread_settings) io.reread_settings(p);
  // init_param asks for its variables by name; the two directories are answered from the saved
  // state, so values already in use win over the process environment, which serves the other
  // names.
  init_param(p, [&keep](const char* name) {
    const std::string n(name);
    if (n == "PRAVELIN") return keep.dirs.suite_dir;
    if (n == "CURVIDEX") return keep.dirs.program_dir;
    return process_env(name);
  });
  // What survives a reset is this list and nothing else: a new state field that must outlive the
  // first curve has to be added here. The pattern count is not on it, which is why add_list_curve
  // sets it again afterwards.
  Plot_View_State_Type& s = p.state;
  s.dirs = keep.dirs;
  s.files = keep.files;
  s.legends.x_legend = keep.legends.x_legend;
  s.command.format_code = keep.command.format_code;
  s.command.from_command_line = keep.command.from_command_line;
  s.command.command_file_mode = keep.command.command_file_mode;
  s.seq.seq_skip_background = keep.seq.seq_skip_background;
  s.seq.seq_hkl_current = keep.seq.seq_hkl_current;
  s.seq.seq_dist_current = keep.seq.seq_dist_current;
  s.kind.seq_results_plot = keep.kind.seq_results_plot;
  s.kind.seq_hkl_plot = keep.kind.seq_hkl_plot;
  s.kind.seq_dist_plot = keep.kind.seq_dist_plot;
  s.kind.seq_mic_plot = keep.kind.seq_mic_plot;
  return true;
}

void sequential_sigma_arrays(curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  // Matching sizes keep the stored deviations, so this can be called before each curve. Any
  // mismatch with dims replaces the three arrays by zeroed ones, hence the call before deviations
  // are written, not after.
  if (st.sigY.rows() == p.dims.MaxPoints && st.sigY.cols() == p.dims.Max_Patterns &&
      st.sigma.size() == p.dims.Max_Patterns)
    return;
  st.sigY = Array2<float>(p.dims.MaxPoints, p.dims.Max_Patterns, 0.0f);
  st.sigma = Array1<int>(p.dims.Max_Patterns, 0);
  st.raw_sigma = Array1<int>(p.dims.Max_Patterns, 0);
}

void lecture_seq_file(curvidex_params& p, const Seq_Io& io) {
  Plot_View_State_Type& v = p.state;
  Result_Files_State& r = v.results;
  const Report_Sinks& out = io.report;
  v.command.read_ok = false;
  // A copy, not a reference: the name is used again after the store reset has rewritten the state.
  const std::string name = trim(v.files.seq_file_name);
  std::vector<std::string> lines;
  if (!load_lines(name, lines)) {
    message(out, "! ERROR OPENING THE " + name + " FILE !");
    return;
  }
  for (std::string& l : lines)
    if (l.size() > 256) l.resize(256);
  // First pass: NUMPAR, NPHASE and the background parameters of the first
  // block.
  int numpar = 0, nphase = 0, nbck = 0, blocks_seen = 0;
  // Stops at the second NEW_REFINEMENT, so background parameters of later blocks are not counted,
  // and also at the first line with fewer than two words. A count that can't be read is taken as
  // 0.
  for (const std::string& l : lines) {
    const std::vector<std::string> w = words(l);
    if (!w.empty() && w[0] == "NEW_REFINEMENT" && ++blocks_seen == 2) break;
    if (w.size() < 2) break;
    if (w[0] == "NUMPAR" && !count_after(l, numpar)) numpar = 0;
    if (w[0] == "NPHASE" && !count_after(l, nphase)) nphase = 0;
    if (starts_with(w[1], "Bck_")) ++nbck;
  }
  // One chi2, four curves per phase and the parameters: 20 parameters and 2 phases give 20 + 8 + 1
  // = 29. This is an upper figure; n is set again from the names once skipped or absent parameters
  // are known.
  int n = numpar + 4 * nphase + 1;
  if (n < 1) {
    message(out, "Unknown number of refined parameters !!");
    return;
  }
  if (nphase == 0) {
    message(out, "Number of phase not defined !!");
    return;
  }
  bool skip = false;
  if (nbck > 0) {
    // The question is put only when the first block has background parameters; without a callback
    // they are skipped.
    v.seq.seq_skip_background = !io.skip_background || io.skip_background();
    skip = v.seq.seq_skip_background;
  }
  v.kind.seq_results_plot = true;
  v.kind.raw_powder_data = false;
  // Only an empty store is reset. With curves already held, the new ones are added behind them.
  if (v.selection.nb_patterns == 0 && !sequential_store_reset(p, io)) {
    message(out, " ! Error allocating arrays !");
    return;
  }
  v.files.current_file_name = name;
  sequential_sigma_arrays(p);
  // Offset of the new curves: curve j of this file, counted from 1, lives in store column o + j
  // throughout this function.
  const int o = v.selection.nb_patterns;
  // The curves: chi2, four per phase, the parameters of the first block by
  // name (background ones left out when skipped).
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(n));
  names.push_back("GLOBAL_CHI_2");
  // With one phase in the state the R factors keep plain names; otherwise they are numbered, as
  // RB_2 and RF_2, up to phase 99.
  const bool plain_r = p.state.seq.nb_phases == 1;
  // A parameter's curve by its name and its place among the lines of that
  // name in a block.
  std::map<std::pair<std::string, int>, int> param_slot;
  {
    // The names come from the lines after the first GLOBAL_CHI_2.
    size_t g = 0;
    while (g < lines.size() && !starts_with(lines[g], "GLOBAL_CHI_2")) ++g;
    for (int i = 1; i <= nphase; ++i) {
      Item_Line rb, vol, wf;
      const size_t b = g + 1 + 3 * static_cast<size_t>(i - 1);
      if (b + 2 < lines.size()) {
        item_line(lines[b], rb);
        item_line(lines[b + 1], vol);
        item_line(lines[b + 2], wf);
      }
      if (plain_r || i >= 100) {
        names.push_back(rb.label.empty() ? "R_Bragg(%):" : rb.label);
        names.push_back("RF (%):");
      } else {
        names.push_back("RB_" + phase_number(i) + " (%)");
        names.push_back("RF_" + phase_number(i) + " (%)");
      }
      names.push_back(label_name(vol.label.empty() ? "Unit_Cell_Volume:" : vol.label, i));
      names.push_back(label_name(wf.label.empty() ? "Weight_Fraction:" : wf.label, i));
    }
    size_t q = g + 1 + 3 * static_cast<size_t>(nphase);
    std::map<std::string, int> seen;
    for (int j = 0; j < numpar && q < lines.size(); ++j, ++q) {
      Item_Line it;
      if (!item_line(lines[q], it)) break;
      // Counted before the background test, because the second pass counts every line too; both
      // passes must number equal labels the same way.
      const int occurrence = ++seen[it.label];
      if (skip && starts_with(it.label, "Bck_")) continue;
      // Slots count from 1 and names has not grown yet: with one phase it holds 5 names, so the
      // first parameter gets slot 6. The names must therefore be pushed in slot order.
      param_slot[{it.label, occurrence}] = static_cast<int>(names.size()) + 1;
      names.push_back(it.label);
    }
  }
  n = static_cast<int>(names.size());
  // Tested before any point is written. With 990 curves held and 1000 columns, a file of 20 curves
  // is refused and the message tells that 10 more fit.
  if (o + n > p.store.X.cols()) {
    message(out, "! The SEQ file gives " + std::to_string(n) + " curves: only " + std::to_string(p.store.X.cols() - o) +
                 " more fit in the store (Max_Patterns) !");
    return;
  }
  // Second pass.  Each curve takes a point in every block that carries its
  // value, at the external parameter of the block's last PARVAL line.
  std::vector<int> file_number;
  // For each curve, the block number of each of its points. A curve can miss blocks, so its point
  // index does not tell the block; the file order further down needs this link.
  std::vector<std::vector<int>> block_of(static_cast<size_t>(n));
  std::vector<int> count(static_cast<size_t>(n), 0);
  int k = 0;
  double x = 0;
  // Appends one point to a curve. It takes x and k by reference, so the NEW_REFINEMENT and PARVAL
  // lines of a block must have been handled before its chi2 line; a block without PARVAL would
  // still carry the x of the one before.
  auto add = [&](int slot, double y, double sy) {  // slot 1..n
    const size_t u = static_cast<size_t>(slot - 1);
    const int i = count[u] + 1;
    if (!verif_allocate_xy(p, i, out)) return false;
    // The check above is made for X and Y; sigY is brought to the same row here, with its old
    // values copied before the larger array takes over.
    if (p.store.sigY.rows() < i) {
      Array2<float> grown(i, p.store.sigY.cols(), 0.0f);
      for (int c = 1; c <= p.store.sigY.cols(); ++c)
        for (int a = 1; a <= p.store.sigY.rows(); ++a) grown(a, c) = p.store.sigY(a, c);
      p.store.sigY = std::move(grown);
    }
    count[u] = i;
    const int c = o + slot;
    p.store.X(i, c) = static_cast<float>(x);
    p.store.Y(i, c) = static_cast<float>(y);
    p.store.sigY(i, c) = static_cast<float>(sy);
    block_of[u].push_back(k);
    return true;
  };
  for (size_t li = 0; li < lines.size(); ++li) {
    const std::string& l = lines[li];
    if (starts_with(l, "NEW_REFINEMENT")) {
      ++k;
      // One entry per block, 0 until its PARVAL line gives the file number, so that block k always
      // has index k - 1.
      file_number.push_back(0);
      // NEW_REFINEMENT has 14 letters; the rest of the line is the name. Block 1 sets the first
      // name and each later block overwrites the last one.
      const std::string nm = trim(l.size() > 14 ? l.substr(14) : std::string());
      (k == 1 ? r.first_refinement_name : r.last_refinement_name) = nm;
    } else if (starts_with(l, "PARVAL")) {
      const std::vector<std::string> w = words(l.substr(6));
      int nf = 0;
      // A PARVAL before any NEW_REFINEMENT is refused here, which keeps the index k - 1 below from
      // going under 0.
      if (k < 1 || w.size() < 2 || !int_of(w[0], nf) || !real_of(w[1], x)) {
        message(out, "Invalid PARVAL line !");
        return;
      }
      file_number[static_cast<size_t>(k - 1)] = nf;
    } else if (starts_with(l, "GLOBAL_CHI_2")) {
      const std::vector<std::string> w = words(l.substr(12));
      double chi2 = 0;
      if (k < 1 || w.empty() || !real_of(w[0], chi2)) {
        message(out, "Invalid GLOBAL_CHI_2 line !");
        return;
      }
      if (!add(1, chi2, 0.0)) return;
      for (int i = 1; i <= nphase; ++i) {
        Item_Line rb, vol, wf;
        // Phase lines are compulsory: one that is absent or unreadable ends the whole read with
        // read_ok still false.
        if (li + 3 >= lines.size() || !item_line(lines[li + 1], rb) || !item_line(lines[li + 2], vol) ||
            !item_line(lines[li + 3], wf)) {
          // li counts from 0, so li + 2 is the number, counted from 1, of the first line of the
          // phase that failed.
          message(out, "Invalid phase lines after GLOBAL_CHI_2 (line " + std::to_string(li + 2) + ") !");
          return;
        }
        li += 3;
        // Slot 1 is chi2, so phase 1 takes slots 2 to 5 and phase 2 slots 6 to 9, in the order in
        // which the names were pushed: two R factors, volume, weight fraction.
        const int b = 4 * i - 2;
        if (!add(b, rb.value, 0.0) || !add(b + 1, rb.sigma, 0.0) || !add(b + 2, vol.value, vol.sigma) ||
            !add(b + 3, wf.value, wf.sigma))
          return;
      }
      std::map<std::string, int> seen;
      for (int j = 0; j < numpar && li + 1 < lines.size(); ++j) {
        Item_Line it;
        // The next line is tested before li moves onto it, so a line that is no parameter, such as
        // the next NEW_REFINEMENT, is left for the outer loop. Fewer than numpar lines are thus
        // accepted.
        if (!item_line(lines[li + 1], it)) break;
        ++li;
        // A label without a slot, such as a skipped background or a parameter absent from the
        // first block, is read and dropped, but still counted in seen.
        const auto f = param_slot.find({it.label, ++seen[it.label]});
        if (f != param_slot.end() && !add(f->second, it.value, it.sigma)) return;
      }
    }
  }
  // Curves, flags and styles.
  for (int j = 1; j <= n; ++j) {
    const int c = o + j;
    // Curves may differ in length, since a parameter gets a point only in blocks that list it.
    p.store.nombre_de_points(c) = count[static_cast<size_t>(j - 1)];
    p.store.trace_pattern(c) = 0;
    p.store.sigma(c) = j == 2 || j == 3 ? 0 : 1;  // the first phase's R factors carry no bars
    p.store.pattern_features(c).style = 0;
    p.store.data_file_features(c).short_name = names[static_cast<size_t>(j - 1)];
    p.store.data_file_features(c).format_code = v.formats.format_seq;
    p.store.data_file_features(c).full_path = name;
  }
  v.command.read_ok = true;
  r.plot_mode = 0;
  r.styles_fixed = true;
  v.selection.error_bars = true;
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  const Seq_Selection sel = io.select_curves ? io.select_curves(p, o + 1, names, short_name) : Seq_Selection{};
  if (!sel.ok) {
    // No selection, or no dialog at all, empties the plot; with the count at 0 the next read
    // starts from a reset store.
    v.selection.nb_patterns = 0;
    v.command.dialog_ok = false;
    return;
  }
  // The dialog's choices.
  int shown = 0;
  for (int j = 1; j <= n; ++j) {
    // A tick list shorter than the curves leaves the remaining ones unticked.
    const bool on = static_cast<size_t>(j - 1) < sel.ticked.size() && sel.ticked[static_cast<size_t>(j - 1)];
    p.store.trace_pattern(o + j) = on ? 1 : 0;
    if (!on) continue;
    ++shown;
    // The screen count is not yet raised, so the sum is 1 just for the first ticked curve on an
    // empty screen; a selection made earlier is left alone.
    if (v.selection.nb_files_on_screen + shown == 1) v.selection.selected_pattern = o + j;
  }
  v.selection.nb_files_on_screen += shown;
  r.seq_file_order = sel.file_order;
  v.legends.x_legend = trim(sel.x_legend).empty() ? (sel.file_order ? v.legends.legend_file_order
                                                                    : v.legends.legend_external_parameter)
                                                  : sel.x_legend;
  v.command.dialog_ok = true;
  // A single block has a spread of 0 by nature and is exempt. For several blocks the range is
  // taken over all n curves, shown or not.
  if (k != 1 && !r.seq_file_order) {
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= p.store.nombre_de_points(o + j); ++i) {
        lo = std::min(lo, p.store.X(i, o + j));
        hi = std::max(hi, p.store.X(i, o + j));
      }
    // Blocks all at 300 give a spread of 0 and fall back to the file order; so does a series whose
    // largest value is below 0.0001, as when PARVAL was left at zero.
    if (hi - lo < 1.0e-4f || hi < 1.0e-4f) {
      r.seq_file_order = true;
      v.legends.x_legend = v.legends.legend_file_order;
      message(out, " >> Unknown or erroneous external parameter values :  File order will be used !");
    }
  }
  if (r.seq_file_order)
    for (int j = 1; j <= n; ++j) {
      // X becomes the file number of the block behind each point: a curve present in blocks 1 and
      // 3, with file numbers 101 and 103, gets X = 101 and 103, so the gap stays visible.
      const auto& bl = block_of[static_cast<size_t>(j - 1)];
      for (size_t i = 0; i < bl.size(); ++i)
        p.store.X(static_cast<int>(i) + 1, o + j) = static_cast<float>(file_number[static_cast<size_t>(bl[i] - 1)]);
    }
  if (v.selection.nb_files_on_screen != 0) {
    v.legends.main_title.clear();
    const std::string xl = trim(v.legends.x_legend);
    // A blank axis text, or one that begins one of the standard legends, is taken as a leftover of
    // another plot kind and replaced by PARVAL.
    bool default_legend = xl.empty();
    for (const std::string* d : {&v.legends.legend_2theta, &v.legends.legend_tof, &v.legends.legend_energy,
                                 &v.legends.legend_stl, &v.legends.legend_f2obs, &v.legends.legend_reflection_number})
      if (!xl.empty() && starts_with(*d, xl)) default_legend = true;
    if (default_legend) v.legends.x_legend = "PARVAL";
    v.legends.y_legend = v.selection.nb_files_on_screen == 1
                             ? p.store.data_file_features(v.selection.selected_pattern).short_name
                             : std::string();
    v.drawing.legends_changed = true;
    // The count grows by all n curves, ticked or not, because hidden ones keep their columns. If
    // nothing is on the screen it does not grow, and the next file writes over these columns.
    v.selection.nb_patterns += n;
  }
}

}  // namespace curvidex_classic

namespace curvidex_classic {

namespace {

struct Hkl_Row {
  // h, k, l and v together identify a reflection; v = 0 stands for none of the propagation
  // vectors.
  int h = 0, k = 0, l = 0, v = 0;
  float intensity = 0, sigma = 0, position = 0, fwhm = 0;
};

// A reflection line: 4I4, I5, 2F15.3, 2F13.4 (the vector number read only
// when the file has vectors).
bool hkl_row(const std::string& line, bool vectors, Hkl_Row& r) {
  int n = 0;
  if (korv::io::read_fmt(line, "(4i4,i5,2f15.3,2f13.4)", r.h, r.k, r.l, r.v, n, r.intensity, r.sigma, r.position,
                         r.fwhm) != korv::io::io_ok)
    return false;
  // The fourth integer is cleared for files without vectors, so that a list entry and the rows of
  // later blocks compare equal whatever that column holds.
  if (!vectors) r.v = 0;
  return true;
}

std::string hkl_text(int h, int k, int l, int v) {
  // Fixed widths matter: the bracket and three indices fill 13 characters, the place where
  // read_pvseq_hkl_file cuts the label. Indices 1 0 2 with vector 1 give "(   1   0   2   1)".
  std::string t = "(" + curvidex_classic::fmt("(3i4)", h, k, l);
  if (v != 0) t += curvidex_classic::fmt("(i4)", v);
  return t + ")";
}

// The number after the first ":" of a line.
bool number_after_colon(const std::string& line, double& v) {
  const size_t c = line.find(':');
  if (c == std::string::npos) return false;
  const std::vector<std::string> w = words(std::string_view(line).substr(c + 1));
  return !w.empty() && real_of(w[0], v);
}

// The header rule: the number of data files of line 2.
bool data_file_count(const std::vector<std::string>& lines, int& n, const Report_Sinks& out) {
  double v = 0;
  // The count is read as a real and must convert to an integer. Zero is reported to the user; a
  // header that is absent, unreadable or negative just returns false.
  if (lines.size() < 2 || lines[1].find("Number of data files:") == std::string::npos ||
      !number_after_colon(lines[1], v) || !korv::Real_To_Int(v, n))
    return false;
  if (n == 0) {
    if (out.box) out.box("Curvidex", "Number of data files = 0 !");
    return false;
  }
  return n > 0;
}

// The series finish of curve c with n points.
void series_finish(curvidex_params& p, int c, const std::string& name, const std::string& title,
                   const std::string& y_legend) {
  Plot_View_State_Type& v = p.state;
  Pattern_Store_Type& st = p.store;
  // The caller must have stored the point count and filled X and sigY for rows 1 to n, as the
  // ranges below are taken from them.
  const int n = st.nombre_de_points(c);
  st.data_file_features(c).short_name = name;
  // The title belongs to a single curve; adding a second one clears it.
  v.legends.main_title = c == 1 ? title : std::string();
  v.legends.y_legend = y_legend;
  float lo = std::numeric_limits<float>::max(), hi = -lo, slo = lo, shi = -lo;
  for (int i = 1; i <= n; ++i) {
    lo = std::min(lo, st.X(i, c));
    hi = std::max(hi, st.X(i, c));
    slo = std::min(slo, st.sigY(i, c));
    shi = std::max(shi, st.sigY(i, c));
  }
  // Without a usable spread the points are numbered 1 to n and the axis changes to the file order.
  // One point at 300 also has a spread of 0 and so moves to X = 1. An empty curve keeps its
  // legend.
  if (n >= 1 && hi - lo < 1.0e-4f) {
    for (int i = 1; i <= n; ++i) st.X(i, c) = static_cast<float>(i);
    v.results.seq_file_order = true;
    v.legends.x_legend = v.legends.legend_file_order;
  } else {
    v.results.seq_file_order = false;
  }
  // One deviation of 0.0001 or more is enough to draw bars for the curve.
  const bool bars = n >= 1 && (slo >= 1.0e-4f || shi >= 1.0e-4f);
  v.selection.error_bars = bars;
  if (c <= st.sigma.size()) st.sigma(c) = bars ? 1 : 0;
  v.results.plot_mode = 0;
  v.selection.selected_pattern = c;
  v.selection.nb_files_on_screen = c;
  v.command.read_ok = true;
}

}  // namespace

namespace {

// Compared with the trimmed start of a line, blanks between the titles included, so this text has
// to match the tables to the character.
constexpr const char* Mic_Title_Line =
    "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain";

// A reflection line of a microstructure table: its indices and the size and
// strain (values 10 and 11); resolution-limited lines carry neither.
bool mic_row(const std::string& line, int& h, int& k, int& l, double& size, double& strain) {
  // Tested first, as such a line has fewer values and its indices would be looked for in the wrong
  // words. On a false return the outputs may be partly filled and must not be used.
  if (line.find("<- Resolution limited") != std::string::npos) return false;
  const std::vector<std::string> w = words(line);
  return w.size() >= 14 && real_of(w[9], size) && real_of(w[10], strain) && int_of(w[11], h) && int_of(w[12], k) &&
         int_of(w[13], l);
}

// Adds a curve for a sequential list: the store reset for the first, the
// standard-deviation arrays.  False (count restored) without room.
bool add_list_curve(curvidex_params& p, std::string& file, const Seq_Io& io, int& before) {
  Plot_View_State_Type& v = p.state;
  before = v.selection.nb_patterns;
  ++v.selection.nb_patterns;
  if (v.selection.nb_patterns == 1) {
    // The callers pass a name that lives inside p.state, which the reset rewrites, so it is copied
    // first and put back afterwards.
    const std::string keep = file;
    if (!sequential_store_reset(p, io)) return false;
    file = keep;
    v.files.current_file_name = keep;
    // Set again because the reset does not carry the count over.
    v.selection.nb_patterns = 1;
  }
  if (v.selection.nb_patterns > p.store.X.cols()) {
    v.selection.nb_patterns = before;
    return false;
  }
  sequential_sigma_arrays(p);
  return true;
}

std::string list_title(const std::string& tag) {
  // A tag such as "#2" gives "phase #2": its second character is the phase. An empty tag or one
  // starting with "?" gives the title without a phase.
  return tag.empty() || tag[0] == '?' ? "Select reflexion to plot:"
                                      : "Select reflexion to plot for phase #" + std::string(1, tag.size() > 1 ? tag[1] : '?') +
                                            ": ";
}

// Keeps the list in the state and asks for an entry; a cancel takes the
// added curve back.
bool choose_reflection(curvidex_params& p, const std::vector<Seq_Reflection>& list, const std::string& tag,
                       const Seq_Hkl_Dialog& dialog, int before, Seq_Hkl_Choice& choice) {
  Plot_View_State_Type& v = p.state;
  // The two lists are filled side by side and share one index. They replace the earlier list even
  // if the dialog is then cancelled.
  v.results.seq_hkl_list.clear();
  v.results.seq_hkl_labels.clear();
  for (const Seq_Reflection& r : list) {
    v.results.seq_hkl_list.push_back({r.h, r.k, r.l, r.v});
    v.results.seq_hkl_labels.push_back(r.label);
  }
  const int current = v.seq.seq_hkl_current >= 1 ? v.seq.seq_hkl_current : 1;
  choice = dialog ? dialog(list, current, list_title(tag)) : Seq_Hkl_Choice{};
  // An empty list always ends here, since no entry can be both at least 1 and within its size.
  if (!choice.ok || choice.entry < 1 || choice.entry > static_cast<int>(list.size())) {
    v.command.dialog_ok = false;
    v.selection.nb_patterns = before;
    return false;
  }
  v.seq.seq_hkl_current = choice.entry;
  v.legends.x_legend = choice.x_legend;
  v.command.dialog_ok = true;
  return true;
}


}  // namespace

// The lines of a collection, its data-file count and the entry plotted;
// the store sized for the points.
bool series_lines(curvidex_params& p, const std::string& file, const Seq_Io& io, std::array<int, 4>& want,
                  std::vector<std::string>& lines, int& nfiles) {
  const Plot_View_State_Type& v = p.state;
  const int cur = v.seq.seq_hkl_current;
  // The current entry is checked here for the callers too: both go on to index seq_hkl_labels with
  // cur - 1, and that list has the length of seq_hkl_list.
  if (v.selection.nb_patterns < 1 || cur < 1 || cur > static_cast<int>(v.results.seq_hkl_list.size())) return false;
  want = v.results.seq_hkl_list[static_cast<size_t>(cur - 1)];
  return load_lines(trim(file), lines) && data_file_count(lines, nfiles, io.report) &&
         verif_allocate_xy(p, nfiles, io.report);
}

bool read_pvseq_hkl_list(const std::string& file, std::vector<Seq_Reflection>& list) {
  list.clear();
  std::vector<std::string> lines;
  if (!load_lines(file, lines) || lines.size() < 9) return false;
  const std::vector<std::string> w = words(lines[7]);
  int nref = 0;
  if (w.empty() || !int_of(w[0], nref) || nref < 0) return false;
  size_t i = 8;
  int m = 0;
  if (lines[8].find("Number of propagation vectors:") != std::string::npos) {
    double x = 0;
    if (!number_after_colon(lines[8], x) || !korv::Real_To_Int(x, m) || m < 0) return false;
    // Passes the announcing line and the m vector lines: with m = 2 the reflections begin at index
    // 11, the twelfth line.
    i = 9 + static_cast<size_t>(m);
  }
  // The count comes from the file, so the reservation is capped; a count larger than the lines
  // present then ends as a failed read below. Longer lists still grow as needed.
  list.reserve(static_cast<size_t>(std::min(nref, 100000)));
  for (int r = 0; r < nref; ++r, ++i) {
    Hkl_Row row;
    if (i >= lines.size() || !hkl_row(lines[i], m > 0, row)) return false;
    list.push_back({row.h, row.k, row.l, row.v, hkl_text(row.h, row.k, row.l, row.v)});
  }
  return true;
}

void read_pvseq_hkl_file(curvidex_params& p, const Seq_Io& io) {
  Plot_View_State_Type& v = p.state;
  const int c = v.selection.nb_patterns;
  const int cur = v.seq.seq_hkl_current;
  std::array<int, 4> want{};
  std::vector<std::string> lines;
  int nfiles = 0;
  if (!series_lines(p, v.files.seq_hkl_file_name, io, want, lines, nfiles)) return;
  sequential_sigma_arrays(p);
  const std::string& feature = v.seq.seq_feature;
  // Stays false on each early return below; series_finish sets it once all blocks have been read.
  v.command.read_ok = false;
  size_t li = 2;
  int n = 0;
  for (int b = 1; b <= nfiles; ++b) {
    // A block without its "Pattern#" line, its record, its vectors or all
    // its reflection lines ends the reading: the points read so far stay,
    // the series is not finished.
    while (li < lines.size() && lines[li].find("Pattern#") == std::string::npos) ++li;
    if (li + 1 >= lines.size()) return;
    // The record below "Pattern#" gives the number of reflections as its first word and the X
    // value of this data file as its third.
    const std::vector<std::string> w = words(lines[li + 1]);
    int nref = 0;
    double x = 0;
    if (w.size() < 3 || !int_of(w[0], nref) || !real_of(w[2], x)) return;
    li += 2;
    int m = 0;
    if (li < lines.size() && lines[li].find("Number of propagation vectors:") != std::string::npos) {
      double mm = 0;
      if (!number_after_colon(lines[li], mm) || !korv::Real_To_Int(mm, m)) return;
      li += 1 + static_cast<size_t>(std::max(m, 0));
      if (li > lines.size()) return;
    }
    // The reflection by its indices; a data file without it leaves a gap.
    for (int r = 0; r < nref; ++r, ++li) {
      // Every row of the block is read, also after a match, so that li ends on the line after the
      // block for the next search.
      Hkl_Row row;
      if (li >= lines.size() || !hkl_row(lines[li], m > 0, row)) return;
      if (row.h != want[0] || row.k != want[1] || row.l != want[2] || row.v != want[3]) continue;
      ++n;
      p.store.X(n, c) = static_cast<float>(x);
      // Any feature other than position and fwhm plots the intensity. Deviations go with the name
      // "intensity" alone; the rows hold none for the other two.
      p.store.Y(n, c) = feature == "position" ? row.position : feature == "fwhm" ? row.fwhm : row.intensity;
      p.store.sigY(n, c) = feature == "intensity" ? row.sigma : 0.0f;
    }
  }
  p.store.nombre_de_points(c) = n;
  const std::string label = trim(v.results.seq_hkl_labels[static_cast<size_t>(cur - 1)]);
  const std::string title = want[3] == 0 ? label : label.substr(0, 13) + "  \\ k#" + label.substr(std::min<size_t>(13, label.size()));
  const Legend_Texts& l = v.legends;
  series_finish(p, c, label, title,
                feature == "position" ? l.legend_bragg_position : feature == "fwhm" ? l.legend_fwhm : l.legend_intensity);
  v.kind.seq_hkl_plot = true;
}

// Adds the curve, reads the list of file and asks for an entry.
bool open_reflection_list(curvidex_params& p, std::string& file, const std::string& tag, const Seq_Io& io,
                          const Seq_Hkl_Dialog& dialog,
                          bool (*reader)(const std::string&, std::vector<Seq_Reflection>&), Seq_Hkl_Choice& choice) {
  p.state.command.read_ok = false;
  int before = 0;
  // The curve comes before the list: a first curve resets the state, and the results in which
  // choose_reflection keeps the list are not carried over by a reset.
  if (!add_list_curve(p, file, io, before)) return false;
  std::vector<Seq_Reflection> list;
  if (!reader(trim(file), list)) return false;
  return choose_reflection(p, list, tag, dialog, before, choice);
}

void lecture_pvseq_hkl_list(curvidex_params& p, const std::string& tag, const Seq_Io& io, const Seq_Hkl_Dialog& dialog) {
  Plot_View_State_Type& v = p.state;
  Seq_Hkl_Choice choice;
  if (!open_reflection_list(p, v.files.seq_hkl_file_name, tag, io, dialog, read_pvseq_hkl_list, choice)) return;
  v.seq.seq_feature = choice.feature;
  v.kind.seq_mic_plot = false;
  read_pvseq_hkl_file(p, io);
  if (!v.drawing.hkl_buttons_shown) modif_toolbar(p, "hkl");
}

bool plot_following_hkl(curvidex_params& p, int step, const Seq_Io& io) {
  Plot_View_State_Type& v = p.state;
  const int count = static_cast<int>(v.results.seq_hkl_list.size());
  // A step past either end keeps the end entry and draws nothing: on entry 12 of 12, a step of 1
  // returns false and stays at 12.
  int cur = v.seq.seq_hkl_current + step;
  if (cur < 1) {
    v.seq.seq_hkl_current = 1;
    return false;
  }
  if (cur > count) {
    v.seq.seq_hkl_current = count;
    return false;
  }
  v.seq.seq_hkl_current = cur;
  // The new entry takes the place of the plot in column 1; other curves are dropped from the
  // count.
  v.selection.nb_patterns = 1;
  if (v.kind.seq_hkl_plot)
    read_pvseq_hkl_file(p, io);
  else if (v.kind.seq_mic_plot)
    read_pvseq_mic_file(p, io);
  return true;
}


bool read_seq_mic_list(const std::string& file, std::vector<Seq_Reflection>& list) {
  list.clear();
  std::vector<std::string> lines;
  if (!load_lines(file, lines)) return false;
  size_t i = 0;
  while (i < lines.size() && !starts_with(trim(lines[i]), Mic_Title_Line)) ++i;
  if (i >= lines.size()) return false;
  // Takes the first table only, up to its blank line. A row that does not parse fails the whole
  // list, whereas read_pvseq_mic_file passes over such rows.
  for (++i; i < lines.size() && !trim(lines[i]).empty(); ++i) {
    if (lines[i].find("<- Resolution limited") != std::string::npos) continue;
    // The indices are values 12 to 14 (fixed columns would shift with the
    // blanks a left adjustment takes off).
    int h = 0, k = 0, l = 0;
    double size = 0, strain = 0;
    if (!mic_row(lines[i], h, k, l, size, strain)) return false;
    list.push_back({h, k, l, 0, hkl_text(h, k, l, 0)});
  }
  // A table with nothing but resolution-limited lines counts as a failure, since there would be no
  // entry to choose.
  return !list.empty();
}

void read_pvseq_mic_file(curvidex_params& p, const Seq_Io& io) {
  Plot_View_State_Type& v = p.state;
  const int c = v.selection.nb_patterns;
  const int cur = v.seq.seq_hkl_current;
  std::array<int, 4> want{};
  std::vector<std::string> lines;
  int nfiles = 0;
  if (!series_lines(p, v.files.seq_mic_file_name, io, want, lines, nfiles)) return;
  const bool size = v.seq.seq_feature != "Max_strain";
  v.command.read_ok = false;
  size_t li = 2;
  int n = 0;
  for (int b = 1; b <= nfiles; ++b) {
    // A block without its column titles ends the reading: the points read
    // so far stay, the series is not finished.
    while (li < lines.size() && !starts_with(trim(lines[li]), Mic_Title_Line)) ++li;
    if (li >= lines.size()) return;
    // The reflection by its indices; a data file without it leaves a gap.
    for (++li; li < lines.size() && !trim(lines[li]).empty(); ++li) {
      int h = 0, k = 0, l = 0;
      double sz = 0, st = 0;
      if (!mic_row(lines[li], h, k, l, sz, st) || h != want[0] || k != want[1] || l != want[2]) continue;
      ++n;
      // X is the number of the block, not an external parameter: a reflection found in blocks 1, 2
      // and 4 gets X = 1, 2 and 4.
      p.store.X(n, c) = static_cast<float>(b);
      p.store.Y(n, c) = static_cast<float>(size ? sz : st);
      p.store.sigY(n, c) = 0.0f;
    }
  }
  p.store.nombre_de_points(c) = n;
  const std::string label = trim(v.results.seq_hkl_labels[static_cast<size_t>(cur - 1)]);
  // Both are saved because series_finish clears the file order whenever the X values have a
  // spread, and may change the legend; a file order already in force is put back below.
  const bool order = v.results.seq_file_order;
  const std::string x_legend = v.legends.x_legend;
  series_finish(p, c, label, label, size ? v.legends.legend_size : v.legends.legend_strain);
  if (order) {  // the fallback only without the file order
    v.results.seq_file_order = true;
    v.legends.x_legend = x_legend;
  }
  v.selection.error_bars = false;
  if (c <= p.store.sigma.size()) p.store.sigma(c) = 0;
  v.kind.seq_mic_plot = true;
}

void lecture_seq_mic(curvidex_params& p, const std::string& tag, const Seq_Io& io, const Seq_Hkl_Dialog& dialog) {
  Plot_View_State_Type& v = p.state;
  Seq_Hkl_Choice choice;
  if (!open_reflection_list(p, v.files.seq_mic_file_name, tag, io, dialog, read_seq_mic_list, choice)) return;
  v.seq.seq_feature = choice.feature == "Max_strain" ? "Max_strain" : "Size";
  // Must be cleared: plot_following_hkl tests this flag before seq_mic_plot and would otherwise go
  // on with the other file.
  v.kind.seq_hkl_plot = false;
  read_pvseq_mic_file(p, io);
  if (!v.drawing.hkl_buttons_shown) modif_toolbar(p, "hkl");
}

// ---- distance lists --------------------------------------------------------

namespace {

// Shifts a cell translation by 5 to make one character: 0 gives "5", -1 gives "4" and 1 gives "6",
// so (0, 0, 1) reads "556". Beyond -5 to 4 one digit no longer holds it.
std::string translation_digit(int t) { return t >= -5 && t <= 4 ? std::to_string(t + 5) : std::string("*"); }

std::string four(std::string_view s) { return trim(s).substr(0, 4); }

}  // namespace

std::string seq_distance_label(const std::string& line) {
  // Brackets at columns 16 and 32 mark a distance line; an empty label tells the callers that the
  // line is something else.
  if (line.size() < 32 || line[15] != '(' || line[31] != ')') return {};
  int t[3] = {0, 0, 0};
  // The translation is either three fields of two characters behind a bracket at column 47, or a
  // bracketed list from column 73. A line with neither keeps zeros and ends in "_555".
  if (line.size() >= 59 && line[46] == '(') {
    if (!int_of(trim(line.substr(47, 2)), t[0]) || !int_of(trim(line.substr(52, 2)), t[1]) ||
        !int_of(trim(line.substr(57, 2)), t[2]))
      return {};
  } else if (line.size() > 72) {
    const std::string rest = line.substr(72, line.find(')', 72) == std::string::npos ? std::string::npos
                                                                                       : line.find(')', 72) - 72);
    std::string digits;
    // Brackets and commas become blanks so that words can split the list: "(0,1,-1" gives 0, 1 and
    // -1, written "564".
    for (char c : rest) digits += (c == '(' || c == ',') ? ' ' : c;
    const std::vector<std::string> w = words(digits);
    if (w.size() < 3 || !int_of(w[0], t[0]) || !int_of(w[1], t[1]) || !int_of(w[2], t[2])) return {};
  }
  std::string a = four(line.substr(16, 6)), b = four(line.substr(25, 6));
  // The first name is padded to four characters so that labels line up: Fe1 and O2 without
  // translation give "(Fe1  - O2_555)". Names alike in their first four characters share a label.
  a.resize(4, ' ');
  const std::string label = "(" + a + " - " + b;
  return trim(label) + "_" + translation_digit(t[0]) + translation_digit(t[1]) + translation_digit(t[2]) + ")";
}

bool read_seq_dist_list(const std::string& file, std::vector<std::string>& labels) {
  labels.clear();
  std::vector<std::string> lines;
  if (!load_lines(file, lines)) return false;
  // Only the first block is listed.  A table begins at its head line, whose
  // next 8 lines (rules, column titles) are passed over, and ends at a rule
  // of hyphens or a "#" line; a later table of the block adds to the list.
  int banners = 0;
  auto second_banner = [&banners](const std::string& t) {
    return t.find("PROGRAM VALTRIX") != std::string::npos && ++banners == 2;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = trim(lines[i]);
    if (second_banner(t)) break;
    if (!starts_with(t, "Distances less than")) continue;
    // With the ++i of the loop below, a head at index 20 makes index 29 the first line read.
    i += 8;
    for (++i; i < lines.size(); ++i) {
      const std::string u = trim(lines[i]);
      if (starts_with(u, "----------") || starts_with(u, "#")) break;
      if (second_banner(u)) return true;
      const std::string label = seq_distance_label(lines[i]);
      // The list stops growing at 1000 labels; reading goes on to the end of the block.
      if (!label.empty() && labels.size() < 1000) labels.push_back(label);
    }
  }
  // A block without any distance still returns true with an empty list, a case that
  // lecture_seq_dist lets through.
  return true;
}

void read_seq_dis_file(curvidex_params& p, const Seq_Io& io) {
  Plot_View_State_Type& v = p.state;
  const int c = v.selection.nb_patterns;
  const int cur = v.seq.seq_dist_current;
  if (c < 1) return;
  const std::vector<std::string>& list = v.results.seq_dist_labels;
  // No entry of the list (an empty list) plots no point.
  const std::string want = cur >= 1 && cur <= static_cast<int>(list.size()) ? list[static_cast<size_t>(cur - 1)] : "";
  // The entry is found in each block by its label and, where lines of one
  // pair through other operators share it, by its place among them: the
  // tables of a series gain and lose lines at the distance limit.
  const int occurrence =
      want.empty() ? 0 : static_cast<int>(std::count(list.begin(), list.begin() + cur, want));
  std::vector<std::string> lines;
  int nfiles = 0;
  if (!load_lines(trim(v.files.seq_dist_file_name), lines) || !data_file_count(lines, nfiles, io.report)) return;
  if (!verif_allocate_xy(p, nfiles, io.report)) return;
  auto banner = [](const std::string& t) { return t.find("PROGRAM VALTRIX") != std::string::npos; };
  // A block ends at the next banner met between its tables; a table runs
  // from the second line after its head to a rule of equals signs.  A block
  // without the distance leaves no point.
  int n = 0;
  size_t li = 2;
  for (int block = 1; block <= nfiles && !want.empty(); ++block) {
    // The search for the end of a block has already consumed the banner of the next one, so from
    // the second block on that banner counts as met.
    int banners = block == 1 ? 0 : 1;
    int seen = 0;
    bool found = false;
    float value = 0, esd = 0;
    while (li < lines.size()) {
      const std::string t = trim(lines[li++]);
      if (banner(t) && ++banners == 2) break;
      if (!starts_with(t, "Distances less than")) continue;
      // li already stands on the line after the head; this passes it, so a head at index 20 starts
      // the table at index 22.
      ++li;
      for (; li < lines.size(); ++li) {
        const std::string& l = lines[li];
        if (starts_with(trim(l), "==========")) {
          ++li;
          break;
        }
        // The order of the tests matters: seen rises only on lines with the wanted label. With
        // occurrence 2 the first match is passed over and the second taken, and since seen keeps
        // rising through the block's tables, no later line replaces it.
        if (l.size() < 32 || l[15] != '(' || l[31] != ')' || seq_distance_label(l) != want || ++seen != occurrence)
          continue;
        std::string text = l.size() > 33 ? trim(l.substr(33, 13)) : std::string();
        // Reading goes on after the value is found, because li must reach the next banner before
        // the next block starts. A text that can't be read leaves the block without a point.
        found = get_value_esd(text, value, esd);
      }
    }
    if (!found) continue;
    ++n;
    // The block number is the X value, so blocks without the distance leave a gap in X while the
    // rows stay contiguous.
    p.store.X(n, c) = static_cast<float>(block);
    p.store.Y(n, c) = value;
    p.store.sigY(n, c) = esd;
  }
  p.store.nombre_de_points(c) = n;
  series_finish(p, c, trim(want), "dist_" + trim(want), v.legends.legend_distance);
  v.kind.seq_dist_plot = true;
}

void lecture_seq_dist(curvidex_params& p, const std::string& tag, const Seq_Io& io,
                      const std::function<Seq_Hkl_Choice(const std::vector<std::string>& labels, int current,
                                                         const std::string& title)>& dialog) {
  Plot_View_State_Type& v = p.state;
  v.command.read_ok = false;
  int before = 0;
  if (!add_list_curve(p, v.files.seq_dist_file_name, io, before)) return;
  std::vector<std::string> labels;
  const std::string file = trim(v.files.seq_dist_file_name);
  std::error_code ec;
  // The error code overload returns false instead of throwing when the path can't be examined.
  if (!std::filesystem::is_regular_file(file, ec) || !read_seq_dist_list(file, labels)) {
    // The added curve taken back; the curves held stay.
    v.selection.nb_patterns = before;
    message(io.report, "! ERROR OPENING THE " + file + " FILE !");
    return;
  }
  v.results.seq_dist_labels = labels;
  const std::string title = tag.empty() || tag[0] == '?'
                                ? "Select calculated distance to plot:"
                                : "Select calculated distance to plot for phase #" +
                                      std::string(1, tag.size() > 1 ? tag[1] : '?') + ":";
  const int current = v.seq.seq_dist_current >= 1 ? v.seq.seq_dist_current : 1;
  const Seq_Hkl_Choice choice = dialog ? dialog(labels, current, title) : Seq_Hkl_Choice{};
  // With an empty list there is no valid entry to demand, so a confirmed dialog passes with any
  // entry and read_seq_dis_file makes a curve without points.
  if (!choice.ok || (!labels.empty() && (choice.entry < 1 || choice.entry > static_cast<int>(labels.size())))) {
    v.command.dialog_ok = false;
    v.selection.nb_patterns = before;
    return;
  }
  v.seq.seq_dist_current = choice.entry;
  v.legends.x_legend = choice.x_legend;
  v.command.dialog_ok = true;
  read_seq_dis_file(p, io);
  if (!v.drawing.dist_buttons_shown) modif_toolbar(p, "dist");
}

bool plot_next_dist(curvidex_params& p, int step, const Seq_Io& io) {
  Plot_View_State_Type& v = p.state;
  const int count = static_cast<int>(v.results.seq_dist_labels.size());
  const int cur = v.seq.seq_dist_current + step;
  if (cur < 1 || cur > count) {
    // std::clamp needs an upper bound not below the lower one, hence at least 1 for an empty list.
    // With 8 labels, a step from 8 to 9 stays at 8 and returns false without drawing.
    v.seq.seq_dist_current = std::clamp(cur, 1, std::max(count, 1));
    return false;
  }
  v.seq.seq_dist_current = cur;
  // As in plot_following_hkl, the distance replaces the plot in column 1, and the reader takes its
  // column from this count.
  v.selection.nb_patterns = 1;
  read_seq_dis_file(p, io);
  return true;
}

}  // namespace curvidex_classic
