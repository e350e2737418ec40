// Control file: a phase's group of blocks in each pattern (scale,
// extinction or widths, cell, preferred orientation and asymmetry, the
// phase zero, March-Dollase axes, Lambda2 widths, additional pair, Shift
// line), the end of each group, special reflections, propagation vectors
// with their chirality, and the soft constraints.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_propagation_vectors.h"
#include "refine_control_file_body_internal.h"
#include "refine_control_file_tls.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

namespace {

namespace io = korv::io;
using korv::trimmed;
using namespace pcr;

// Scale factors Sc1 .. Sc24 (and domain fractions 1 .. 23 from Sc2 on).
constexpr int scale_pos[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// Values and codes share one table of positions per pattern and phase, numbered from 1, and the
// accessors return references so that item_line can store straight into a slot. A position has no
// single meaning: 17 is Shape1 in a profile block but Ext5 in an integrated one, and 13 is Pref2
// or Ext1. Reader and writer must therefore choose the same kind of block before they touch it.
Phase_Pattern_Params& params(int p, int k) { return in_pattern(p, k).Params; }
float& V(int p, int k, int j) { return params(p, k).Values(j); }
float& C(int p, int k, int j) { return params(p, k).Codes(j); }

// Value line and code line of the positions given.
bool read_values(int p, int k, std::string_view d, std::initializer_list<int> pos) {
  // Pcr_Item_Line makes the next line current in Pcr_Reader.line, and the numbers are then taken
  // from that line. The buffer starts at zero, so items left out at the end of the line are stored
  // as 0 rather than keeping an old value.
  if (!Pcr_Item_Line(d)) return false;
  float v[16] = {};
  Read_Free_Reals(Pcr_Reader.line, static_cast<int>(d.size()), v);
  int i = 0;
  // The length of d sets how many numbers are read and pos sets how many are stored, in the order
  // listed. A pos longer than d would store zeros in its last positions; more than 16 entries
  // would run past v.
  for (int j : pos) V(p, k, j) = v[i++];
  return true;
}
// Same scheme as read_values, but it fills the refinement codes. The two are separate because
// several callers adjust or test the values before the code line is read.
bool read_codes(int p, int k, std::string_view d, std::initializer_list<int> pos) {
  if (!Pcr_Item_Line(d)) return false;
  float v[16] = {};
  Read_Free_Reals(Pcr_Reader.line, static_cast<int>(d.size()), v);
  int i = 0;
  for (int j : pos) C(p, k, j) = v[i++];
  return true;
}
// The value line has to come first in the file. The && keeps the code line unread when the value
// line fails, so the reader stays at the line that caused the error.
bool read_pair(int p, int k, std::string_view d, std::initializer_list<int> pos) {
  return read_values(p, k, d, pos) && read_codes(p, k, d, pos);
}

// The format is applied once per number, so a single item such as "F9.5" serves lists of any
// length. Three values with F9.5 give 27 characters.
std::string row(std::string_view each, const std::vector<float>& v) {
  std::string s;
  for (float x : v) s += checked_fmt("(" + std::string(each) + ")", x);
  return s;
}
// The result follows the order of pos, not the numeric order, so callers can index it by column:
// in {1, 17, 2, 18, 19, 20} entry 3 is position 18.
std::vector<float> vals(int p, int k, std::initializer_list<int> pos) {
  std::vector<float> v;
  for (int j : pos) v.push_back(V(p, k, j));
  return v;
}
std::vector<float> codes(int p, int k, std::initializer_list<int> pos) {
  std::vector<float> v;
  for (int j : pos) v.push_back(C(p, k, j));
  return v;
}

// Strain_Model and Num_ScaleFact are reset first because an integrated block has no strain model,
// and a phase with domains has no scale count on its line. A count left from an earlier pattern
// would otherwise make the reader expect extra lines.
bool read_integrated_scale(int p, int k) {
  Refine_Phase_Type& ph = phase(k);
  ph.Strain_Model = 0;
  int& nsf = ph.Pattern(p).Num_ScaleFact;
  nsf = 0;
  if (ph.N_Domains != 0) {
    if (!read_values(p, k, "ffffff", {1, 2, 3, 4, 5, 12})) return false;
  } else if (!item_line("ffffffi", V(p, k, 1), V(p, k, 2), V(p, k, 3), V(p, k, 4), V(p, k, 5), V(p, k, 12), nsf)) {
    return false;
  }
  if (!read_codes(p, k, "ffffff", {1, 2, 3, 4, 5, 12})) return false;
  const int nd = ph.N_Domains;
  // Each further group of six has its own value and code line, present only when the count reaches
  // into it. With nsf = 8 only this pair is read; with nsf = 13 the next pair follows too. The
  // thresholds have to agree with those of write_integrated_scale.
  if ((nsf > 6 || nd > 6) && !read_pair(p, k, "ffffff", {20, 21, 22, 23, 24, 25})) return false;
  if ((nsf > 12 || nd > 12) && !read_pair(p, k, "ffffff", {26, 27, 28, 29, 30, 31})) return false;
  if ((nsf > 18 || nd > 18) && !read_pair(p, k, "ffffff", {32, 33, 34, 36, 37, 38})) return false;
  return true;
}

// Without domains the block lists up to 24 scale factors; with domains the same positions hold one
// scale followed by the domain fractions. Both layouts go through scale_pos, since the positions
// are not consecutive: the sixth factor is at 12 and the seventh at 20.
void write_integrated_scale(Lines& out, int p, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const int nd = ph.N_Domains;
  if (nd == 0) {
    const int nsf = ph.Pattern(p).Num_ScaleFact;
    put_text(out, "!  Scale Factors ");
    if (nsf != 0) {
      put_text(out, "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
      put_text(out, row("G12.4", vals(p, k, {1, 2, 3, 4, 5, 12})) + checked_fmt("(I6)", nsf));
    } else {
      put_text(out, "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
      put_text(out, row("G12.4", vals(p, k, {1, 2, 3, 4, 5, 12})));
    }
    put_text(out, row("F12.2", codes(p, k, {1, 2, 3, 4, 5, 12})));
    const char* heads[3] = {"!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ",
                            "!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ",
                            "!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  "};
    for (int g = 1; g <= 3; ++g) {
      // A group is written only if its first factor exists. For nsf = 13 the limits are 7, 13 and
      // 19, so groups 1 and 2 are printed and the loop ends at group 3.
      if (nsf < 6 * g + 1) break;
      put_text(out, heads[g - 1]);
      std::vector<float> v, c;
      // Zero-based indices into scale_pos: for g = 1 they run from 6 to 11, which are Sc7 to Sc12
      // at positions 20 to 25.
      for (int i = 6 * g; i < 6 * g + 6; ++i) {
        v.push_back(V(p, k, scale_pos[i]));
        c.push_back(C(p, k, scale_pos[i]));
      }
      put_text(out, row("G12.4", v));
      put_text(out, row("F12.2", c));
    }
    return;
  }
  // Scale and domain fractions; the last fraction is 1 minus the others.
  put_text(out, "!  Scale Factor + Domain Fractions ");
  // Index 0 stays unused, so that f[i] is the fraction of domain i and scale_pos[i] its position.
  // Index 0 of scale_pos is the scale itself.
  std::vector<float> f(static_cast<size_t>(nd + 1), 0.0f);
  float sum = 0;
  for (int i = 1; i < nd; ++i) {
    f[static_cast<size_t>(i)] = V(p, k, scale_pos[i]);
    sum += f[static_cast<size_t>(i)];
  }
  // The last fraction is computed here, not taken from the table, which keeps the printed
  // fractions adding up to 1. With nd = 3 and stored fractions 0.5 and 0.2, Dom3 prints as 0.3
  // whatever its slot holds.
  f[static_cast<size_t>(nd)] = 1.0f - sum;
  auto code_of = [&](int i) { return C(p, k, scale_pos[i]); };
  // Up to six domains fit on the line of the scale; for nd = 6 that is seven numbers, of which the
  // reader takes the first six and leaves the derived Dom6. For more domains the line stops at
  // Dom5, because Dom6 is then a stored fraction at position 20, on the next line.
  const int first_last = nd <= 6 ? nd : 5;
  std::string head = "!    Scale   ";
  for (int i = 1; i <= first_last; ++i) head += "        Dom" + checked_fmt("(I1)", i);
  put_text(out, head);
  std::string v = " " + checked_fmt("(G12.4)", V(p, k, 1)), c = " " + checked_fmt("(F12.2)", C(p, k, 1));
  for (int i = 1; i <= first_last; ++i) {
    v += checked_fmt("(F12.6)", f[static_cast<size_t>(i)]);
    // The last domain gets no code, as its fraction is not a parameter of its own. The test also
    // keeps code_of from indexing past scale_pos when nd is 24.
    if (i != nd) c += checked_fmt("(F12.2)", code_of(i));
  }
  put_text(out, v);
  put_text(out, c);
  for (int from = 6; nd > 6 && from <= nd; from += 6) {
    // The group from Dom18 runs to the end instead of taking six. With nd = 24 it prints Dom18 to
    // Dom24: the first six have positions in the table and the seventh is the derived remainder.
    const int to = from == 18 ? nd : std::min(from + 5, nd);
    std::string h = "!";
    std::string vv = " ", cc = " ";
    for (int i = from; i <= to; ++i) {
      h += "       Dom" + checked_fmt("(I2)", i);
      vv += checked_fmt("(F12.6)", f[static_cast<size_t>(i)]);
      if (i != nd) cc += checked_fmt("(F12.2)", code_of(i));
    }
    put_text(out, h);
    put_text(out, vv);
    put_text(out, cc);
    if (to == nd) break;
  }
}

// Applies the keywords of the pattern's Vary and Fix lines to the codes already read. It must run
// after the code lines of the scale, widths and cell, which would otherwise overwrite its changes.
void vary_fix(int p, int k) {
  struct Key {
    const char* word;
    int first, last;
    bool uni0;
    bool cells;
  };
  // Each word stands for a range of positions: "Cells" covers the six cell parameters 6 to 11, the
  // others one position. Words marked uni0 act only in patterns with Uni 0.
  static const Key keys[] = {{"Scale_Factors", 1, 1, false, false}, {"Boveralls", 2, 2, false, false},
                             {"Ysize", 16, 16, true, false},        {"Gsize", 34, 34, true, false},
                             {"Xstrain", 15, 15, true, false},      {"Ustrain", 3, 3, true, false},
                             {"Cells", 6, 11, false, true}};
  const Pcr_Pattern_Type& x = extra(p);
  // The Vary pass comes first and the Fix pass second, so a word on both lines ends up with code
  // 0.
  for (int pass = 0; pass < 2; ++pass) {
    const bool vary = pass == 0;
    if (vary ? !x.Vary_Present : !x.Fix_Present) continue;
    const std::string& line = vary ? x.Vary_Line : x.Fix_Line;
    for (const Key& key : keys) {
      if (!contains(line, key.word)) continue;
      if (key.uni0 && pat(p).Uni != 0) continue;
      // Varying the cell by keyword needs the Aut option; fixing it does not.
      if (key.cells && vary && !Job.Options.Aut) continue;
      for (int j = key.first; j <= key.last; ++j) {
        float& c = C(p, k, j);
        if (vary) {
          // Only a code that is practically zero becomes 1. A code already given, for instance
          // 21.0, is kept together with any link it expresses.
          if (std::abs(c) < 1e-5f) c = 1.0f;
        } else {
          c = 0.0f;
        }
      }
    }
  }
}

// The cell of a Jbt 3 phase from its reflection file when it differs.
void cell_from_hkl_file(int p, int k) {
  // The cell is replaced only if the file has a header for the wanted phase, six readable numbers
  // after "CELL:", and values clearly different from those in the control file. Without a file
  // name nothing is done.
  const Pcr_Phase_Type& x = phase_extra(k);
  const std::string name(trimmed(Job.Phases(k).Pattern(p).Pcr.Hkl_File));
  if (name.empty()) return;
  if (const std::string why = korv::io::input_file_refusal(name); !why.empty()) {
    Stop_Warning_Box(" => Error opening the file " + name + " when checking cell parameters (" + why + ")", 1);
    return;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  if (!in) Stop_Warning_Box(" => Error opening the file " + name + " when checking cell parameters", 1);
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    const size_t at = line.find("Phase No.:");
    if (at == std::string::npos) continue;
    int n = 0;
    // The phase number starts 10 characters after the match, the length of "Phase No.:". A header
    // without a readable number ends the search, and found stays false.
    if (Read_Free_Ints(std::string_view(line).substr(at + 10), 1, &n) < 1) break;
    if (n == x.Hkl_File_Phase) {
      found = true;
      break;
    }
  }
  if (!found || !std::getline(in, line))
    Stop_Warning_Box(" => Error reading the phase number in the file " + name + " when checking cell parameters", 1);
  // The cell is expected on the line directly below the phase header. If the mark or any of the
  // six numbers is missing, the cell of the control file stays.
  const size_t at = line.find("CELL:");
  if (at == std::string::npos) return;
  float c[6] = {};
  if (Read_Free_Reals(std::string_view(line).substr(at + 5), 6, c) < 6) return;
  float diff = 0;
  for (int i = 0; i < 6; ++i) diff += std::abs(c[i] - V(p, k, 6 + i));
  // Lengths and angles are summed together. Six differences of 0.5 make 3.0 and keep the control
  // file's cell, while one angle of 120 against 90 makes 30 and replaces all six values.
  if (diff <= 4.0f) return;
  for (int i = 0; i < 6; ++i) V(p, k, 6 + i) = c[i];
}

// Squared length of the vector (a, b, c) under the metric gr. The off-diagonal elements are taken
// from the upper triangle only and counted twice, which relies on gr being symmetric.
float norm2(const korv::Mat3f& gr, float a, float b, float c) {
  return a * a * gr(1, 1) + b * b * gr(2, 2) + c * c * gr(3, 3) + 2.0f * a * b * gr(1, 2) + 2.0f * a * c * gr(1, 3) +
         2.0f * b * c * gr(2, 3);
}

// Lengths positive and angles strictly between 0 and 180 degrees with a
// positive volume factor 1 - cos2 a - cos2 b - cos2 g + 2 cos a cos b cos g
// (International Tables Vol. B, 1.1.2); a zero angle or length would make
// the metric singular and the reflection box endless.
bool possible_cell(float a, float b, float c, float al, float be, float ga) {
  // The comparisons are written in the form !(x > limit) so that a NaN, for which every comparison
  // is false, is refused as well.
  if (!(a > 1.0e-3f && b > 1.0e-3f && c > 1.0e-3f)) return false;
  for (float g : {al, be, ga})
    if (!(g > 0.1f && g < 179.9f)) return false;
  const double d = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(al * d), cb = std::cos(be * d), cg = std::cos(ga * d);
  // Three right angles give 1 and pass. Angles of 120, 120 and 120 give 1 - 0.75 - 0.25 = 0 and
  // are refused, since the three axes then lie in one plane.
  return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6;
}

// Turns the cell just read into the form used afterwards. The order matters: constraints act on
// the cell still in positions 6 to 11, Cell_Par then keeps the constrained cell, and only after
// that are the positions overwritten with metric terms.
void end_of_group(int p, int k) {
  Refine_Phase_Type& ph = phase(k);
  Pattern_Phase_Type& q = in_pattern(p, k);
  Control_File_Hooks.Apply_Cell_Constraints(k, p);
  for (int i = 1; i <= 6; ++i) q.Cell_Par(i) = V(p, k, 5 + i);
  korv::Cell_Type cell;
  korv::set_crystal_cell({q.Cell_Par(1), q.Cell_Par(2), q.Cell_Par(3)}, {q.Cell_Par(4), q.Cell_Par(5), q.Cell_Par(6)},
                         cell);
  // For a magnetic phase the Laue number is changed only when it lies outside 8 to 12, the angles
  // are 90, 90 and 120 to within 0.001 in total, and the code of gamma is above 0.5 in size.
  if (magnetic_jbt(ph.Jbt) && !(ph.Laue >= 8 && ph.Laue <= 12) &&
      std::abs(q.Cell_Par(4) - 90) + std::abs(q.Cell_Par(5) - 90) + std::abs(q.Cell_Par(6) - 120) < 0.001f &&
      std::abs(C(p, k, 11)) > 0.5f)
    ph.Laue = 10;
  const korv::Mat3f& g = cell.GR;
  // From here positions 6 to 11 no longer hold a cell. They are the coefficients of h2, k2, l2,
  // kl, hl and hk in the quadratic form of g, so each mixed term carries the factor 2. Code that
  // needs lengths and angles has to use Cell_Par.
  V(p, k, 6) = g(1, 1);
  V(p, k, 7) = g(2, 2);
  V(p, k, 8) = g(3, 3);
  V(p, k, 9) = 2.0f * g(2, 3);
  V(p, k, 10) = 2.0f * g(1, 3);
  V(p, k, 11) = 2.0f * g(1, 2);
  Pcr_Phase_Pattern_Type& xp = Job.Phases(k).Pattern(p).Pcr;
  // The first norm comes from the single direction Pref_Dir. For Nor 2 or 3 with at least one axis
  // the loop below replaces it with the norm of the first listed axis.
  xp.PO_Axis_Norm2(1) = norm2(g, q.Pref_Dir(1, 1), q.Pref_Dir(2, 1), q.Pref_Dir(3, 1));
  const int nor = pat(p).Nor;
  if ((nor == 2 || nor == 3) && ph.Pattern(p).naxes >= 1)
    for (int a = 1; a <= ph.Pattern(p).naxes; ++a)
      xp.PO_Axis_Norm2(a) = norm2(g, xp.PO_Axes(1, a), xp.PO_Axes(2, a), xp.PO_Axes(3, a));
  microstructure_axis_norms(k, g);
}

// Reads one phase's group of one pattern in the strict order of the file; each optional line
// depends on flags or values read earlier. Returning false leaves the rest of the group unread. A
// line added here needs its counterpart at the same place in write_phase_group.
bool read_phase_group(int p, int k) {
  Refine_Phase_Type& ph = phase(k);
  Pattern_Phase_Type& q = in_pattern(p, k);
  const int uni = pat(p).Uni;
  const int npr = q.Npr;
  if (integrated_block(p, k)) {
    if (!read_integrated_scale(p, k)) return false;
    ph.Size_Model = 0;
    if (!item_line("fffffffi", V(p, k, 13), V(p, k, 14), V(p, k, 15), V(p, k, 16), V(p, k, 17), V(p, k, 18),
                   V(p, k, 19), ph.Ext_Model))
      return false;
    if (!read_codes(p, k, "fffffff", {13, 14, 15, 16, 17, 18, 19})) return false;
    // A code on Ext1 asks for an extinction refinement, which needs a model, so model 0 becomes 1.
    // Codes on Ext2 to Ext7 alone do not trigger this.
    if (std::abs(C(p, k, 13)) > 0.001f && ph.Ext_Model == 0) ph.Ext_Model = 1;
  } else {
    // Items left out at the end of these lines read as 0.
    if (!Pcr_Item_Line("ffffffi") ||
        !Pcr_Items(V(p, k, 1), V(p, k, 17), V(p, k, 2), V(p, k, 18), V(p, k, 19), V(p, k, 20), ph.Strain_Model))
      return false;
    // Shape1 is cleared for the profiles that do not take it from here, even if the file gives a
    // number. For Npr 5 it is raised to at least 1e-5 so that it never reaches zero or below.
    if (npr < 4 || npr == 7) V(p, k, 17) = 0.0f;
    if (npr == 5) V(p, k, 17) = std::max(V(p, k, 17), 1e-5f);
    if (!read_codes(p, k, "ffffff", {1, 17, 2, 18, 19, 20})) return false;
    // The loop covers the codes of Shape1 and of Str1 to Str3. The values of the three strain
    // terms stay as read; they just cannot be refined with these profiles.
    if (npr < 4)
      for (int j = 17; j <= 20; ++j) C(p, k, j) = 0.0f;
    // With Uni 1 this position is the Extinc column; value and code are both dropped for phases
    // with Jbt 2 or -2.
    if (std::abs(ph.Jbt) == 2 && uni == 1) V(p, k, 17) = C(p, k, 17) = 0.0f;
    if (!Pcr_Item_Line("fffffffi") ||
        !Pcr_Items(V(p, k, 3), V(p, k, 4), V(p, k, 5), V(p, k, 15), V(p, k, 16), V(p, k, 34), V(p, k, 51),
                   ph.Size_Model))
      return false;
    // Absolute values are summed so that a negative V cannot cancel U or W and make a valid set
    // look empty. An all-zero set is accepted only when a resolution file supplies the widths.
    float sum = 0;
    for (int j : {3, 4, 5, 15, 16, 34, 51}) sum += std::abs(V(p, k, j));
    if (sum < 1e-6f && pat(p).Res == 0) {
      Pcr_Error({io::message_fmt("(A,I2,A)", " Zero half-width parameters for phase", k, " and NO resolution-file provided! "),
                 " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y .."});
      return false;
    }
    if (!read_codes(p, k, "fffffff", {3, 4, 5, 15, 16, 34, 51})) return false;
    if ((npr == 11 || uni == 1) && !read_pair(p, k, "fffff", {46, 47, 48, 49, 50})) return false;
  }
  // Cell line (a line cut short reads as zeros, which no cell has).
  if (!read_values(p, k, "ffffff", {6, 7, 8, 9, 10, 11})) return false;
  // The remark after the cell is kept once per phase, from the group of pattern 1. It includes the
  // '#' and is padded or cut to 80 characters; the writer puts it back trimmed. It has to be taken
  // now, while the cell line is still the current line.
  if (p == 1) {
    const size_t hash = Pcr_Reader.line.find('#');
    if (hash != std::string::npos) {
      std::string info(trimmed(Pcr_Reader.line.substr(hash)));
      info.resize(80, ' ');
      ph.Cell_Info = info;
    }
  }
  // A Jbt 3 phase may take its cell from its reflection file.
  if (std::abs(ph.Jbt) == 3) cell_from_hkl_file(p, k);
  // Tested after a possible replacement from the reflection file, so that cell is checked too, and
  // before end_of_group computes the metric from it.
  if (!possible_cell(V(p, k, 6), V(p, k, 7), V(p, k, 8), V(p, k, 9), V(p, k, 10), V(p, k, 11))) {
    Pcr_Error({" Impossible cell (a length not positive, an angle outside 0..180 degrees or no volume):",
               " " + std::string(korv::trimmed(Pcr_Reader.line)).substr(0, 100)});
    return false;
  }
  if (!read_codes(p, k, "ffffff", {6, 7, 8, 9, 10, 11})) return false;
  vary_fix(p, k);
  if (integrated_block(p, k)) {
    // The cell is not refined from an integrated block, so this also cancels what the keyword
    // "Cells" on a Vary line has just set.
    for (int j = 6; j <= 11; ++j) C(p, k, j) = 0.0f;
    if (!read_pair(p, k, "fffff", {35, 36, 37, 38, 39})) return false;
  } else {
    // Preferred orientation and asymmetry.
    if (npr == 7) {
      if (!read_pair(p, k, "ffffffff", {12, 13, 14, 35, 36, 37, 41, 42})) return false;
      // All eight numbers are read in either case to stay in step with the file. With Uni 1 only
      // Pref1 and Pref2, positions 12 and 13, keep theirs.
      if (uni == 1)
        for (int j : {14, 35, 36, 37, 41, 42}) V(p, k, j) = C(p, k, j) = 0.0f;
    } else if (!read_pair(p, k, "ffffff", {12, 13, 14, 35, 36, 37})) {
      return false;
    }
    // The format asks for six numbers but only four positions are listed, so a fifth or sixth
    // number on the line is read and dropped.
    if (uni == 1 && npr == 10 && !read_pair(p, k, "ffffff", {60, 61, 62, 63})) return false;
    if (ph.Pattern(p).Ph_Shift != 0.0f && !read_pair(p, k, "fff", {95, 96, 97})) return false;
    const int nor = pat(p).Nor;
    if (nor == 0) {
      // Only the neutral value 1 of a fixed Pref1 means "no preferred orientation".
      if (std::abs(C(p, k, 12)) < 1e-4f && std::abs(V(p, k, 12) - 1.0f) < 1e-5f) V(p, k, 12) = 0.0f;
    } else if (nor == 1) {
      // For Nor 1 a missing or zero Pref1 becomes 1, the neutral value; negative input is treated
      // the same way.
      if (V(p, k, 12) < 1e-5f) V(p, k, 12) = 1.0f;
    } else if (nor == 2 || nor == 3) {
      Phase_Pattern_Type& pp = ph.Pattern(p);
      if (!item_line("ii", pp.naxes, pp.N_Int_steps)) return false;
      if (nor == 3 && pp.N_Int_steps == 0) pp.N_Int_steps = 20;
      // The limit protects the table. Axis a uses positions 83 + 2a and 84 + 2a, so five axes end
      // at 94, while a sixth would write over 95 and 96, which hold the phase zero and its first
      // companion.
      if (pp.naxes > Max_Pref_Axes) {
        korv::FindFMT_Error_Code = -2;
        korv::FindFMT_Messages.nlines = 1;
        korv::set_text(korv::FindFMT_Messages.txt(1), "  Maximum 5 preferred orientation directions");
        return false;
      }
      Pcr_Phase_Pattern_Type& xp = Job.Phases(k).Pattern(p).Pcr;
      // One line per axis: direction, then value and code of r, then value and code of the
      // fraction. Axis 1 uses positions 85 and 86, axis 2 uses 87 and 88. After the loop the
      // fraction code of the last axis is set to 0, so a code given there has no effect.
      for (int a = 1; a <= pp.naxes; ++a) {
        if (!item_line("fffffff", xp.PO_Axes(1, a), xp.PO_Axes(2, a), xp.PO_Axes(3, a), V(p, k, 83 + 2 * a),
                       C(p, k, 83 + 2 * a), V(p, k, 84 + 2 * a), C(p, k, 84 + 2 * a)))
          return false;
        // As for Nor 1, an r that is missing, zero or negative is replaced by the neutral value 1.
        if (V(p, k, 83 + 2 * a) < 1e-5f) V(p, k, 83 + 2 * a) = 1.0f;
      }
      // A count below -41 would name a position before the table.
      if (84 + 2 * pp.naxes >= 1) C(p, k, 84 + 2 * pp.naxes) = 0.0f;
    }
  }
  if (pat(p).UVW_Lambda2 == 1 && !read_pair(p, k, "fff", {43, 44, 45})) return false;
  // Here each value is followed by its code on a single line, unlike the usual pair of lines. Npr
  // 7 is left out because it has already read positions 41 and 42 with the asymmetry.
  if ((npr == 4 || npr >= 8) &&
      !item_line("ffff", V(p, k, 41), C(p, k, 41), V(p, k, 42), C(p, k, 42)))
    return false;
  if (ph.Sol == 1) {
    if (!item_line("fffi", V(p, k, 38), V(p, k, 39), V(p, k, 40), ph.ModS)) return false;
    if (!read_codes(p, k, "fff", {38, 39, 40})) return false;
  }
  if (!read_microstructure_blocks(p, k)) return false;
  if (!Read_TLS_Lines(p, k)) return false;
  // The cell is converted only once the microstructure and TLS lines are in. The special
  // reflections come last because their lines close the group in the file.
  end_of_group(p, k);
  Read_Special_Reflections(k, p);
  // Read_Special_Reflections returns no status, so a failure in it is noticed through stopped().
  return !stopped();
}

// Mirror of read_phase_group: the same lines in the same order under the same conditions, with '!'
// headings between them. Conditions changed on one side only would make a written file unreadable.
void write_phase_group(Lines& out, int p, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const Pattern_Phase_Type& q = in_pattern(p, k);
  const int uni = pat(p).Uni;
  const int npr = q.Npr;
  const bool integ = written_integrated_block(p, k);
  // With a resolution file the width and asymmetry lines are preceded by the
  // instrumental values plus the stored shifts, or by a note that a list of
  // the file gives them.
  const int res = pat(p).Res;
  const Instrument_Resolution_Type& irf = pat(p).Instrument;
  if (integ) {
    put(out, "(A,I3)", "!-------> Scale, Extinction and  Cell Parameters for Pattern #", p);
    write_integrated_scale(out, p, k);
    put_text(out, "!  Extinction Parameters ");
    put(out, "(A,A)", "! Ext1       Ext2       Ext3       Ext4", "       Ext5       Ext6       Ext7   Ext-Model");
    put_text(out, row("G11.4", vals(p, k, {13, 14, 15, 16, 17, 18, 19})) + checked_fmt("(I4)", ph.Ext_Model));
    put_text(out, row("F11.2", codes(p, k, {13, 14, 15, 16, 17, 18, 19})));
  } else {
    put(out, "(A,I3)", "!-------> Profile Parameters for Pattern #", p);
    // Str1..Str3 print as 0 only where the class lines of the strain model give them again.
    const bool str_as_stored =
        ph.Str == 0 || ph.Str == 3 || (ph.Str == 1 && ph.Strain_Model == 0) || !strain_line_rewrites_str123(k);
    // The six columns are Scale, Shape1 (or Extinc), Bov and Str1 to Str3, so indices 3 to 5 are
    // the strain terms. Zeroing works on these copies and leaves the stored parameters untouched.
    std::vector<float> v = vals(p, k, {1, 17, 2, 18, 19, 20}), c = codes(p, k, {1, 17, 2, 18, 19, 20});
    if (!str_as_stored)
      for (int i = 3; i < 6; ++i) v[static_cast<size_t>(i)] = c[static_cast<size_t>(i)] = 0.0f;
    if (uni != 1) {
      put(out, "(A,A)", "!  Scale        Shape1      Bov      Str1", "      Str2      Str3   Strain-Model");
      // The scale has a G format of its own because it can span many orders of magnitude, while
      // the other columns fit a fixed number of decimals.
      put_text(out, checked_fmt("(G12.5)", v[0]) + row("F10.5", {v.begin() + 1, v.end()}) + checked_fmt("(I8)", ph.Strain_Model));
      put_text(out, checked_fmt("(F12.5)", c[0]) + row("F10.3", {c.begin() + 1, c.end()}));
    } else {
      put(out, "(A,A)", "!  Scale       Extinc      Bov     Str1", "     Str2     Str3    Strain-Model");
      put_text(out, checked_fmt("(G12.5)", v[0]) + row("F9.4", {v.begin() + 1, v.end()}) + checked_fmt("(I8)", ph.Strain_Model));
      put_text(out, checked_fmt("(F12.5)", c[0]) + row("F9.2", {c.begin() + 1, c.end()}));
    }
    std::vector<float> w = vals(p, k, {3, 4, 5, 15, 16, 34, 51}), wc = codes(p, k, {3, 4, 5, 15, 16, 34, 51});
    const int sm = ph.Size_Model;
    // LorSiz, the last of the seven, prints as 0 when Size_Model is 15 or more or lies from -9 to
    // -2 and the size lines give it again. For example, -3 can suppress it, while 0 and -10
    // cannot.
    if (!(sm < 15 && (sm >= -1 || sm <= -10)) && size_line_rewrites_lorsiz(k)) w[6] = wc[6] = 0.0f;
    if (uni != 1) {
      if (npr != 11)
        put(out, "(A,A)", "!       U         V          W           X   ", "       Y        GauSiz   LorSiz Size-Model");
      else
        put(out, "(A,A)", "!       Ul        Vl         Wl          Xl  ", "       Y        GauSiz    LorSiz Size-Model");
      put_text(out, row("F11.6", w) + checked_fmt("(I5)", sm));
      put_text(out, row("F11.3", wc));
    } else {
      put(out, "(A,A)", "!     Sig-2      Sig-1      Sig-0        Xt  ", "       Yt         Z1      Z0      Size-Model");
      // What is refined is the shift relative to the instrumental value. The sum is shown on a
      // line beginning with '!' for information, and the line after it holds the bare shifts that
      // will be read back. Printing the sum there would add the instrumental part twice.
      if (res != 0) {
        if (irf.IRF_SigGam_Table)
          put_text(out, "!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
        else
          put(out, "(A,F10.3,2F11.3,A)", "!", irf.Sig2_i + w[0], irf.Sig1_i + w[1], irf.Sig0_i + w[2],
              " <- Instr. par. + shifts. Only shifts are refined");
      }
      put_text(out, row("F11.3", w) + checked_fmt("(I4)", sm));
      put_text(out, row("F11.2", wc));
    }
    if (uni != 1 && npr == 11) {
      put_text(out, "!       Ur        Vr         Wr        Etar0       Xr   ");
      put_text(out, row("F11.6", vals(p, k, {46, 47, 48, 49, 50})));
      put_text(out, row("F11.2", codes(p, k, {46, 47, 48, 49, 50})));
    } else if (uni == 1) {
      put(out, "(A,A)", "!    Gam-2     Gam-1     Gam-0     LStr", "       LSiz  ");
      if (res != 0) {
        if (irf.IRF_SigGam_Table) {
          put_text(out, "!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
        } else {
          const std::vector<float> g = vals(p, k, {46, 47, 48});
          put(out, "(A,F9.3,2F10.3,A)", "!", irf.Gamma2_i + g[0], irf.Gamma1_i + g[1], irf.Gamma0_i + g[2],
              " <- Instr. par. + shifts. Only shifts are refined");
        }
      }
      put_text(out, row("F10.3", vals(p, k, {46, 47, 48, 49, 50})));
      put_text(out, row("F10.2", codes(p, k, {46, 47, 48, 49, 50})));
    }
  }
  put(out, "(A,A)", "!     a          b         c        alpha", "      beta       gamma      #Cell Info");
  std::string cl;
  // Taken from Cell_Par because positions 6 to 11 hold metric terms after end_of_group. The codes
  // below still belong to the six cell parameters and come from the table.
  for (int i = 1; i <= 6; ++i) cl += checked_fmt("(F11.6)", q.Cell_Par(i));
  const std::string info(trimmed(ph.Cell_Info));
  if (!info.empty()) cl += "   " + info;
  put_text(out, cl);
  put_text(out, row("F11.5", codes(p, k, {6, 7, 8, 9, 10, 11})));
  if (integ) {
    put_text(out, "! x-Lambda/2  +          Not yet used parameters");
    put_text(out, row("F12.5", vals(p, k, {35, 36, 37, 38, 39})));
    put_text(out, row("F12.2", codes(p, k, {35, 36, 37, 38, 39})));
  } else {
    if (uni != 1 && npr != 7) {
      put_text(out, "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
      put_text(out, row("F9.5", vals(p, k, {12, 13, 14, 35, 36, 37})));
      put_text(out, row("F9.2", codes(p, k, {12, 13, 14, 35, 36, 37})));
    } else if (uni != 1) {
      put_text(out, "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
      put_text(out, row("F9.5", vals(p, k, {12, 13, 14, 35, 36, 37, 41, 42})));
      put_text(out, row("F9.2", codes(p, k, {12, 13, 14, 35, 36, 37, 41, 42})));
    } else {
      put_text(out, npr == 13 ? "!      Pref1      Pref2        alph0       beta0       alph1       Kappa"
                              : "!      Pref1      Pref2        alph0       beta0       alph1       beta1");
      if (res != 0) {
        if (irf.IRF_AlfBet_Table) {
          put_text(out, "!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
        } else {
          // The order alpha0, beta0, alpha1, beta1 corresponds to positions 14, 35, 36 and 37, so
          // each instrumental value has to be paired with the shift of the same column.
          const std::vector<float> a = vals(p, k, {14, 35, 36, 37});
          put(out, "(A,4F12.6,A)", "!  Instr. par. + shifts:", irf.Alpha0_i + a[0], irf.Beta0_i + a[1],
              irf.Alpha1_i + a[2], irf.Beta1_i + a[3], " <- Only shifts are refined");
        }
      }
      put_text(out, row("F12.6", vals(p, k, {12, 13, 14, 35, 36, 37})));
      put_text(out, row("F12.2", codes(p, k, {12, 13, 14, 35, 36, 37})));
    }
    if (uni == 1 && npr == 10) {
      put_text(out, "!     alph0t      beta0t      alph1t      beta1t");
      if (res != 0) {
        const std::vector<float> a = vals(p, k, {60, 61, 62, 63});
        put(out, "(A,4F12.6,A)", "!  Instr. par. + shifts:", irf.Alpha0t_i + a[0], irf.Beta0t_i + a[1],
            irf.Alpha1t_i + a[2], irf.Beta1t_i + a[3], " <- Only shifts are refined");
      }
      put_text(out, row("F12.6", vals(p, k, {60, 61, 62, 63})));
      put_text(out, row("F12.2", codes(p, k, {60, 61, 62, 63})));
    }
    // The same Ph_Shift test decides in the reader whether these two lines are expected, so the
    // flag and the lines have to stay consistent.
    if (ph.Pattern(p).Ph_Shift != 0.0f) {
      put_text(out, "!      Zero_ph      SyCos_ph      SySin_ph ");
      put_text(out, row("F14.6", vals(p, k, {95, 96, 97})));
      put_text(out, row("F14.6", codes(p, k, {95, 96, 97})));
    }
    const int nor = pat(p).Nor;
    if (nor == 2 || nor == 3) {
      const Phase_Pattern_Type& pp = ph.Pattern(p);
      if (nor == 2) {
        put_text(out, "!  March-Dollase multi-axial model for preferred orientation (naxes)");
        put(out, "(I6)", pp.naxes);
      } else {
        put_text(out, "!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
        put(out, "(2I6)", pp.naxes, pp.N_Int_steps);
      }
      put_text(out, "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
      const Pcr_Phase_Pattern_Type& xp = Job.Phases(k).Pattern(p).Pcr;
      for (int a = 1; a <= pp.naxes; ++a)
        put(out, "(3F6.2,2(F12.4,F9.3))", xp.PO_Axes(1, a), xp.PO_Axes(2, a), xp.PO_Axes(3, a), V(p, k, 83 + 2 * a),
            C(p, k, 83 + 2 * a), V(p, k, 84 + 2 * a), C(p, k, 84 + 2 * a));
    }
  }
  if (pat(p).UVW_Lambda2 == 1) {
    put_text(out, "!Additional U,V,W parameters for Lambda2");
    put_text(out, row("F11.6", vals(p, k, {43, 44, 45})) + "   <--  U2,V2,W2 for lambda(2) ");
    put_text(out, row("F11.6", codes(p, k, {43, 44, 45})));
  }
  // Only the heading and the trailing label depend on Job and Npr. Positions 41 and 42 are written
  // alike in every case, in the value and code order the reader expects.
  if (npr == 4 || npr >= 8) {
    const bool abs = pat(p).Job == -1;
    put_text(out, abs ? "!Absorption correction parameters"
                      : npr == 12 ? "!Additional asymmetry parameters (S_L, D_L)" : "!Additional shape parameters");
    put(out, abs ? "(2(F10.5,F8.2),'            ABS: ABSCOR1  ABSCOR2')"
                 : "(2(F10.5,F8.2),'            Shape: Shp1 CShp1 & Shp2 CShp2')",
        V(p, k, 41), C(p, k, 41), V(p, k, 42), C(p, k, 42));
  }
  if (ph.Sol == 1) {
    put_text(out, "!   Shift1    Shift2    Shift3    ModS");
    put(out, "(3F10.5,i8/3F10.2)", V(p, k, 38), V(p, k, 39), V(p, k, 40), ph.ModS, C(p, k, 38), C(p, k, 39),
        C(p, k, 40));
  }
  write_microstructure_blocks(out, p, k);
  Write_TLS_Lines(out, p, k);
  // Special reflections.
  const int nsp = q.Nsp_Ref;
  if (nsp != 0) {
    put_text(out, "! Special reflections: ");
    put_text(out,
             "!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift    "
             "Del_U/sig1      Code     Del_Y/gam2     Code");
    const Pcr_Phase_Pattern_Type& xp = Job.Phases(k).Pattern(p).Pcr;
    // Start of this phase's special parameters, computed exactly as in Read_Special_Reflections:
    // five positions for each special reflection of the earlier phases in this pattern, negative
    // counts taken as 0. If phases 1 and 2 have 3 and 2 of them, phase 3 starts 25 positions after
    // Phase_Param_Count.
    int base = phase_extra(k).Phase_Param_Count;
    for (int e = 1; e < k; ++e) base += 5 * std::max(in_pattern(p, e).Nsp_Ref, 0);
    // Bounded by the size of the list as well as by the count, because a count can be set while
    // the list holds fewer entries.
    for (int j = 1; j <= nsp && j <= static_cast<int>(xp.Special.size()); ++j) {
      const Special_Reflection_Type& r = xp.Special[static_cast<size_t>(j - 1)];
      const int b = base + 5 * (j - 1);
      put(out, uni == 1 ? "(3i4,i5,2f12.3,4(f12.5,f12.3))" : "(3i4,i5,g13.5,f12.3,4(f12.5,f12.3))", r.h, r.k, r.l,
          r.nvk, V(p, k, b + 1), C(p, k, b + 1), V(p, k, b + 2), C(p, k, b + 2), V(p, k, b + 3), C(p, k, b + 3),
          V(p, k, b + 4), C(p, k, b + 4), V(p, k, b + 5), C(p, k, b + 5));
    }
  }
}

// The vectors follow all pattern groups and belong to the phase, not to a pattern. Phases whose
// Jbt is neither 1 nor -1, or that have no vector, leave after reading them: no chirality test is
// made and Irf stays unchanged.
bool read_kvectors(int k) {
  Refine_Phase_Type& ph = phase(k);
  Pcr_Phase_Type& x = phase_extra(k);
  for (int i = 1; i <= ph.Nvk; ++i) {
    if (!item_line("fff", ph.Kvec_Values(i, 1), ph.Kvec_Values(i, 2), ph.Kvec_Values(i, 3))) return false;
    if (!item_line("fff", ph.Kvec_Codes(i, 1), ph.Kvec_Codes(i, 2), ph.Kvec_Codes(i, 3))) return false;
  }
  if (ph.Nvk < 1 || std::abs(ph.Jbt) != 1) return true;
  x.Kvec_Chiral = false;
  // The centring matters for the test, since K and -K are equivalent only if 2K is a reciprocal
  // lattice vector. In a P lattice (0.5, 0, 0) passes, as 2K = (1, 0, 0), whereas (0.3, 0, 0) does
  // not. One such vector is enough to end the loop.
  const std::string lattice(ph.SpG.Lattice_Letter.substr(0, 1));
  for (int i = 1; i <= ph.Nvk && !x.Kvec_Chiral; ++i)
    if (!korv::K_Equiv_Minus_K({ph.Kvec_Values(i, 1), ph.Kvec_Values(i, 2), ph.Kvec_Values(i, 3)}, lattice))
      x.Kvec_Chiral = true;
  if (x.Kvec_Chiral) {
    // A single vector with sign flag "N" is refused here, since its -K partner would be missing.
    // The message tells the user to give Nvk = -1.
    if (ph.Nvk == 1 && ph.Nvk_Sign_Flag == "N") {
      korv::FindFMT_Error_Code = -2;
      korv::FindFMT_Messages.nlines = 1;
      korv::set_text(korv::FindFMT_Messages.txt(1),
                     "  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!");
      return false;
    }
    // The chirality lines are optional, so one raw line is read ahead. If it mentions "Chiral",
    // one value and code line follows for each pattern; if not, the line is given back for the
    // next reader. End of input just means no chirality, not an error.
    std::string line;
    if (Pcr_Read_Raw(line) != io::io_ok) {
      x.Kvec_Chiral = false;
    } else if (contains(line, "Chiral")) {
      for (int p = 1; p <= npatt(); ++p)
        if (!item_line("ff", V(p, k, 39), C(p, k, 39))) return false;
    } else {
      x.Kvec_Chiral = false;
      Pcr_Give_Back(line);
    }
  }
  // Only a zero Irf is changed, in every pattern; a value given by the user stays.
  for (int p = 1; p <= npatt(); ++p)
    if (in_pattern(p, k).Irf == 0) in_pattern(p, k).Irf = -1;
  return true;
}

// Atom numbers of the labels of the constraints not yet matched.
template <class T>
void match_labels(int k, std::vector<T>& list, int n_labels) {
  // Numbers over all phases' atoms; a label that no atom of the phase
  // carries keeps its number 0 without a message (the cycles warn of it).
  const int off = Atom_Offset(k);
  for (T& r : list)
    for (int l = 1; l <= n_labels; ++l) {
      // Numbers already set are kept, so a second call fills in only what is still unmatched.
      if (r.Atom_Index(l) != 0) continue;
      for (int i = off + 1; i <= off + phase(k).Nat; ++i)
        if (std::string_view(Job.Atoms(i).Label).substr(0, 6) == r.Atoms(l).view()) {
          // The first atom of the phase with this label wins; a duplicate label further down is
          // never reached. The number stored counts over all phases, so it indexes Job.Atoms
          // directly.
          r.Atom_Index(l) = i;
          break;
        }
    }
}

}  // namespace

void Read_Special_Reflections(int k, int p) {
  const int nsp = in_pattern(p, k).Nsp_Ref;
  if (nsp == 0) return;
  // The first group with special reflections sizes the table: 4 integers
  // for each of max(200, Nsp_Ref) reflections of every phase and pattern.
  if (!Special_Reflections_Counted) {
    // The 64-bit cast is made before the products so that large counts cannot overflow an int.
    // With 10 reflections, 2 phases and 1 pattern it adds 16 * 200 * 2 = 6400 bytes, and only once
    // per run of the flag.
    Allocated_Bytes += 16 * static_cast<std::int64_t>(std::max(200, nsp)) * std::max(Job.Options.Nph, 1) *
                       std::max(npatt(), 1);
    Special_Reflections_Counted = true;
  }
  Pcr_Phase_Pattern_Type& xp = Job.Phases(k).Pattern(p).Pcr;
  // A negative count takes part in the byte count above but has no lines to read.
  if (nsp < 0) return;
  int base = phase_extra(k).Phase_Param_Count;
  for (int e = 1; e < k; ++e) base += 5 * std::max(in_pattern(p, e).Nsp_Ref, 0);
  // The last position used is base + 5 * nsp, so the whole block is checked once before anything
  // is stored. The test has to precede the loop, which writes through V and C by position.
  if (base + 5 * nsp > N_Phase_Params) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3,a,i3)", " Too many special reflections:", nsp, " phase", k, " pattern", p)});
    return;
  }
  xp.Special.assign(static_cast<size_t>(nsp), Special_Reflection_Type{});
  for (int j = 1; j <= nsp; ++j) {
    Special_Reflection_Type& r = xp.Special[static_cast<size_t>(j - 1)];
    // Reflection j owns the five positions b + 1 to b + 5: for j = 2 these are base + 6 to base +
    // 10. They are D-HG^2, D-HL, Shift and the two width terms, each with its code.
    const int b = base + 5 * (j - 1);
    if (!item_line("iiiiffffffffff", r.h, r.k, r.l, r.nvk, V(p, k, b + 1), C(p, k, b + 1), V(p, k, b + 2),
                   C(p, k, b + 2), V(p, k, b + 3), C(p, k, b + 3), V(p, k, b + 4), C(p, k, b + 4), V(p, k, b + 5),
                   C(p, k, b + 5)))
      return;
  }
}

// A pattern to which the phase does not contribute has no group in the file and must be skipped
// without reading. After a failed group neither later patterns nor the vectors are read, as the
// position in the file is no longer reliable.
void Read_Phase_Pattern_Blocks(int k) {
  for (int p = 1; p <= npatt(); ++p) {
    if (in_pattern(p, k).Contribution == 0) continue;
    if (!read_phase_group(p, k)) return;
  }
  read_kvectors(k);
}

void Read_Soft_Constraints(int k) {
  Refine_Phase_Type& ph = phase(k);
  // The announced count is checked before any line of its list is read, and a count equal to
  // Max_Restraints is still accepted.
  auto too_many = [&](int n, const char* what) {
    if (n <= Max_Restraints) return false;
    Pcr_Error({io::message_fmt("(a,a,i6,a,i4)", " Too many soft ", what, n, "  maximum:", Max_Restraints)});
    return true;
  };
  // The lists are emptied first, so a second reading replaces the restraints instead of adding to
  // them, also when a count is now 0.
  ph.Distances.clear();
  ph.Angles.clear();
  ph.Moments.clear();
  if (ph.Dis > 0) {
    if (too_many(ph.Dis, "distance constraints:")) return;
    for (int i = 1; i <= ph.Dis; ++i) {
      Distance_Restraint_Type r;
      std::string a1(6, ' '), a2(6, ' ');
      if (!item_line("66ifffff", a1, a2, r.Symop, r.Trans(1), r.Trans(2), r.Trans(3), r.Dobs, r.Sigma)) return;
      r.Atoms(1) = trimmed(a1);
      r.Atoms(2) = trimmed(a2);
      // A zero, negative or tiny sigma is raised to 1e-5, which keeps it usable as a divisor in a
      // weight and makes the restraint very strong.
      if (r.Sigma < 1e-8f) r.Sigma = 1e-5f;
      ph.Distances.push_back(r);
    }
    // Labels are matched after the whole list is in. If a line fails, the function returns before
    // this and the numbers of that list are not looked up.
    match_labels(k, ph.Distances, 2);
  }
  if (ph.Ang > 0) {
    if (too_many(ph.Ang, "angle constraints:")) return;
    for (int i = 1; i <= ph.Ang; ++i) {
      Angle_Restraint_Type r;
      std::string a1(4, ' '), a2(4, ' '), a3(4, ' ');
      if (!item_line("444iiffffffff", a1, a2, a3, r.Symop(1), r.Symop(2), r.Trans(1), r.Trans(2), r.Trans(3),
                     r.Trans(4), r.Trans(5), r.Trans(6), r.Ang_obs, r.Sigma))
        return;
      r.Atoms(1) = trimmed(a1);
      r.Atoms(2) = trimmed(a2);
      r.Atoms(3) = trimmed(a3);
      // Same protection as for distances, with a larger replacement value because this sigma
      // belongs to an angle.
      if (r.Sigma < 1e-7f) r.Sigma = 1e-4f;
      ph.Angles.push_back(r);
    }
    match_labels(k, ph.Angles, 3);
  }
  if (ph.Mom > 0) {
    if (too_many(ph.Mom, "moment constraints:")) return;
    for (int i = 1; i <= ph.Mom; ++i) {
      Moment_Restraint_Type r;
      std::string a(6, ' ');
      if (!item_line("6ff", a, r.Mobs, r.Sigma)) return;
      r.Atom = trimmed(a);
      ph.Moments.push_back(r);
    }
  }
}

namespace pcr {

// Follows the reading order of Read_Phase_Pattern_Blocks: the groups of all contributing patterns,
// then the vectors, then the chirality lines.
void write_phase_pattern_blocks(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  for (int p = 1; p <= npatt(); ++p)
    if (in_pattern(p, k).Contribution != 0) write_phase_group(out, p, k);
  if (ph.Nvk != 0) {
    // the vectors as given: the -k ones appended by the symmetry set-up (Minus_K) are not written
    const int n = ph.Minus_K ? ph.Nvk / 2 : ph.Nvk;
    put_text(out, "! Propagation vectors: ");
    // With Minus_K set and Nvk = 4, vectors 1 and 2 are written and the appended 3 and 4 left out;
    // the loop relies on the given vectors coming first.
    for (int i = 1; i <= n; ++i) {
      put(out, "(3F12.7,10X,A,I2)", ph.Kvec_Values(i, 1), ph.Kvec_Values(i, 2), ph.Kvec_Values(i, 3),
          "Propagation Vector ", i);
      put(out, "(3F12.6)", ph.Kvec_Codes(i, 1), ph.Kvec_Codes(i, 2), ph.Kvec_Codes(i, 3));
    }
  }
  // The flag stays set only if the lines were present when reading, so none are added to a file
  // that had none. The word "Chiral" in the heading is what read_kvectors looks for and must not
  // be changed.
  if (phase_extra(k).Kvec_Chiral) {
    for (int p = 1; p <= npatt(); ++p) {
      put_text(out, "! Chiral fraction + code");
      put(out, "(2F14.5)", V(p, k, 39), C(p, k, 39));
    }
  }
}

// Each section depends on its count, but the lines come from the lists. The order distances,
// angles, moments is the one Read_Soft_Constraints expects.
void write_soft_constraints(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  if (ph.Dis != 0) {
    put_text(out, "! Soft distance constraints:");
    for (const auto& r : ph.Distances)
      put(out, "(2(A,1X),I3,5(1X,F10.5))", r.Atoms(1).str(), r.Atoms(2).str(), r.Symop, r.Trans(1), r.Trans(2),
          r.Trans(3), r.Dobs, r.Sigma);
  }
  // Sigma prints here with two decimals, so the replacement value 1e-4 appears as 0.00. On the
  // next reading 0.00 is below the limit and becomes 1e-4 again.
  if (ph.Ang != 0) {
    put_text(out, "! Soft angle constraints:");
    for (const auto& r : ph.Angles)
      put(out, "(3(A,1X),I3,I4,2(1X,3F7.4),F7.2,F5.2)", r.Atoms(1).str(), r.Atoms(2).str(), r.Atoms(3).str(),
          r.Symop(1), r.Symop(2), r.Trans(1), r.Trans(2), r.Trans(3), r.Trans(4), r.Trans(5), r.Trans(6), r.Ang_obs,
          r.Sigma);
  }
  if (ph.Mom != 0) {
    put_text(out, "! Soft moment constraints:");
    for (const auto& r : ph.Moments) put(out, "(A,F8.3,F8.5)", r.Atom.str(), r.Mobs, r.Sigma);
  }
}

}  // namespace pcr

}  // namespace refine
