// Structures of a symmetry-mode phase (Jbt +-6): the structure of each
// single mode or irreducible representation and the final one, built as
// X + sum Coeff A V over the displacive-mode records, in the listing and
// summary, in viewer files with displacement arrows, VESTA files and the
// keyword file; the final positions and occupancies go back to the model.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_run_arrays.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Units 7 and 8 are not opened here: their lines go out only if the unit is already connected.
// Units 67 to 69 are opened and closed by the code below, one file at a time on each.
constexpr int Unit_Listing = 7, Unit_Summary = 8, Unit_Klf = 67, Unit_Viewer = 68, Unit_Vesta = 69;
// Same 12-column (3i4) layout as the colours from atom_colour, so the two can be compared as
// strings when the moment arrows get their colour.
const std::string Default_Colour = "   0   0 255";

std::set<int> Updated_Phases;  // phases whose model holds the final structure

// k is a refined-parameter number. A fixed parameter has number 0 and gets sigma 0, so it adds
// nothing to the error sums; numbers past the refined count or the array give 0 too.
float sigma_of(int k) {
  const Refined_Param_Type& P = Run_Arrays.Param;
  if (k < 1 || k > P.N_Refined || k > P.SVALX.size() - 1) return 0.0f;
  return P.SVALX(k);
}
float value_of(int k) {
  const Refined_Param_Type& P = Run_Arrays.Param;
  if (k < 1 || k > P.N_Refined || k > P.VALX.size() - 1) return 0.0f;
  return P.VALX(k);
}

std::string code() { return std::string(korv::trimmed(Control_File_Code)); }
std::string rtrim(std::string_view s) { return std::string(korv::trimmed(s)); }
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Representation names in file names: letters, digits and "+-_." kept.
// A representation's name in a file name: a "/" would point into a folder
// and a NUL would end the name; every other character stands.
std::string file_safe(std::string_view s) {
  std::string r = rtrim(s);
  for (char& c : r)
    if (c == '/' || c == '\0') c = '_';
  return r;
}

// A line writer that drops its lines when the unit is not connected. For files opened here the
// caller then sets w.off from the result of the open call, which decides instead of the connection
// test.
struct Unit_Out {
  io::Line_Writer w;
  explicit Unit_Out(int u) : w{u} { w.off = !io::unit_connected(u); }
  void put(const std::string& l) {
    if (!w.off) w.put(l);
  }
};

// Cofactor expansion along the first row. For a symmetry rotation the result is 1 or -1: the
// inversion diag(-1,-1,-1) gives -1 * (1 - 0) = -1.
int det3(const korv::Mat3i& R) {
  return R(1, 1) * (R(2, 2) * R(3, 3) - R(2, 3) * R(3, 2)) - R(1, 2) * (R(2, 1) * R(3, 3) - R(2, 3) * R(3, 1)) +
         R(1, 3) * (R(2, 1) * R(3, 2) - R(2, 2) * R(3, 1));
}

// Placement: the line kept up to column c - 1, then the text.
void place(std::string& l, size_t c, const std::string& text) {
  // c counts from 1. Text already standing at column c or beyond is lost, so with fields at 17, 29
  // and 41 the first two position texts have 12 columns each.
  l = korv::fixed_text(l, c - 1) + text;
}

// Work data of one Write_Mode_Structures call. The per-atom vectors count from 0 within the phase,
// and entry i belongs to Job.Atoms(offset + 1 + i). The arrows are overwritten for each structure,
// so they describe the last one listed.
struct Mode_Work {
  int ph = 0, offset = 0, nat = 0, na = 0;
  bool magnetic = false;
  std::vector<korv::Vec3f> arrow;       // per atom
  std::vector<std::string> colour;      // per atom, 12 characters
  std::vector<korv::Vec3f> moment;      // per atom (magnetic atoms)
  float max_moment = 0.0f;
  std::vector<std::string> symm;        // SYMM, MSYM, (MSYM) lines per operator
  std::vector<std::string> head;        // symmetry head of the viewer files
  std::string cell_line;
};

// Mode amplitudes are stored behind the ordinary phase parameters of pattern 1: mode m is in slot
// Base_Phase_Param_Count + m. A slot or phase out of range reads as amplitude 0, so its records
// displace nothing.
float amplitude(int ph, int m) {
  if (Job.Patterns.size() < 1 || ph > Job.Patterns(1).Phase.size()) return 0.0f;
  const int slot = Base_Phase_Param_Count + m;
  return slot >= 1 && slot <= N_Phase_Params ? Job.Patterns(1).Phase(ph).Params.Values(slot) : 0.0f;
}
// Refined-parameter number of the same slot, to be used with value_of and sigma_of; 0 means there
// is no refined value behind the amplitude.
int amplitude_code(int ph, int m) {
  if (Job.Patterns.size() < 1 || ph > Job.Patterns(1).Phase.size()) return 0;
  const int slot = Base_Phase_Param_Count + m;
  return slot >= 1 && slot <= N_Phase_Params ? Job.Patterns(1).Phase(ph).Params.Numbers(slot) : 0;
}

// Species of a viewer Atom line: the element of a magnetic form-factor name.
std::string species(const Refine_Atom_Type& a) {
  if (a.N_t == 1 || a.N_t == 3) return Viewer_Magnetic_Element(a.Typ);
  return korv::fixed_text(a.Typ, 4);
}

// "Atom label species" with the position texts from columns 17, 29, 41.
std::string atom_line(const Refine_Atom_Type& a, const korv::Vec3f& x) {
  // The fields fill exactly 16 columns for a 4-character species (5 + 6 + 1 + 4), which is why the
  // first position can start in column 17.
  std::string l = "Atom " + korv::fixed_text(a.Label, 6) + " " + species(a);
  place(l, 17, Value_Text(x(1), 0.0f));
  place(l, 29, Value_Text(x(2), 0.0f));
  place(l, 41, Value_Text(x(3), 0.0f));
  return l;
}

// Colour of an atom: the colour name in its atom text (the comment after
// "#", before BOND, CONN or POLY), as a 9-character padded name.
std::string atom_colour(const Refine_Atom_Type& a) {
  const std::string t = korv::fixed_text(a.Comment, 80);
  const std::string u = upper(t);
  const size_t hash = u.find('#');
  const size_t start = hash == std::string::npos ? 0 : hash + 1;
  // The keys are tried in the order POLY, CONN, BOND and a later hit replaces an earlier one, so
  // BOND decides before CONN and CONN before POLY, wherever they stand. A key in front of the "#"
  // leaves an empty text and thus the default colour.
  size_t end = u.size();
  for (const char* key : {"POLY", "CONN", "BOND"})
    if (const size_t k = u.find(key); k != std::string::npos) end = k;
  const std::string text = end > start ? u.substr(start, end - start) : std::string();
  if (text.find("COLOR") == std::string::npos) return Default_Colour;
  size_t where = 0;
  const int n = Find_Viewer_Colour(korv::fixed_text(text, 80), where);
  if (n == 0) return Default_Colour;
  const std::string g = Viewer_Colour_Group(n);
  // The colour group holds three fractions in fields of 5 characters, scaled to 0..255 and
  // rounded: 0.0, 0.5 and 1.0 become "   0 128 255".
  const float r = std::stof(g.substr(0, 5)), gr = std::stof(g.substr(5, 5)), b = std::stof(g.substr(10, 5));
  return io::fmt("(3i4)", static_cast<int>(std::lround(255.0f * r)), static_cast<int>(std::lround(255.0f * gr)),
                 static_cast<int>(std::lround(255.0f * b)));
}

void group_lines(Unit_Out& out, const Mode_Work& W) {
  for (int j = W.offset + 1; j <= W.offset + W.nat; ++j) {
    const std::string t = korv::fixed_text(Job.Atoms(j).Comment, 80);
    if (rtrim(t).empty()) continue;
    // Keys are searched in an upper-case copy of equal length, so the position also fits the
    // original text, which is written in its own case. Each line runs from its key to the end of
    // the comment, including any key that follows.
    const std::string u = upper(t);
    for (const char* key : {"BOND", "CONN", "POLY"}) {
      const size_t q = u.find(key);
      if (q != std::string::npos) out.put(t.substr(q));
    }
  }
}

// W.head and W.cell_line must be complete before the first viewer file is begun; they are shared
// by all viewer files of the phase.
void viewer_head(Unit_Out& out, const Mode_Work& W, const std::string& title) {
  out.put(title);
  for (const std::string& l : W.head) out.put(l);
  out.put(W.cell_line);
  out.put("box -0.29 1.29  -0.31 1.31 -0.25 1.25");
}

// Arrow scale 1.2 / M over the arrows of all atoms (1.2 when all are zero).
float arrow_scale(const Mode_Work& W) {
  // M is the largest single component, not the longest arrow. With M = 0.6 the scale is 2.0, so
  // the largest component is drawn as 1.2 whatever the size of the displacements.
  float M = 0.0f;
  for (const korv::Vec3f& v : W.arrow)
    for (int i = 1; i <= 3; ++i) M = std::max(M, std::fabs(v(i)));
  return M > 1.0e-6f ? 1.2f / M : 1.2f;
}

// Divides by the largest moment component of the phase, which brings the components into -1..1.
// The maximum must therefore have been taken over all atoms first; without any moment the result
// is zero.
korv::Vec3f normalised_moment(const Mode_Work& W, int i) {
  korv::Vec3f m = W.moment[static_cast<size_t>(i)];
  for (int q = 1; q <= 3; ++q) m(q) = W.max_moment > 1.0e-6f ? m(q) / W.max_moment : 0.0f;
  return m;
}

void arrow_block(Unit_Out& out, const Mode_Work& W) {
  const Refine_Phase_Type& P = Job.Phases(W.ph);
  const float s = arrow_scale(W);
  out.put("arrow_disp");
  out.put("{");
  // For a magnetic phase W.symm runs over the whole multiplicity, so the lattice is given as P.
  // Otherwise the operators come without the centring and the lattice letter has to supply it.
  out.put(W.magnetic ? std::string("LATTICE  P") : "LATTICE " + korv::fixed_text(P.SpG.Lattice_Letter, 1));
  out.put("K   0.0   0.0   0.0");
  for (const std::string& l : W.symm) out.put(l);
  for (int i = 0; i < W.nat; ++i) {
    const Refine_Atom_Type& a = Job.Atoms(W.offset + 1 + i);
    std::string l = "MATOM " + korv::fixed_text(a.Label, 6) + " " + species(a);
    l = korv::fixed_text(l, 17);
    // These are the positions in the model, which are still the parent positions while the single
    // structures are written; the arrows start from them.
    for (int q = 1; q <= 3; ++q) Append_F(l, a.Values(q), 10, 5);
    out.put(rtrim(l) + "   Scale " + io::fmt("(f8.4)", s));
    // The second index selects the MSYM line of each operator: 1 is the displacement, 2 the
    // moment. In a magnetic phase W.symm carries both, so a non-magnetic atom also gets a second
    // vector, filled with zeros.
    std::string k = "SKP    1   1     ";
    for (int q = 1; q <= 3; ++q) Append_F(k, W.arrow[static_cast<size_t>(i)](q), 10, 5);
    out.put(k + "  0.00000  0.00000  0.00000    0.00000");
    if (W.magnetic) {
      if (a.N_t == 1 || a.N_t == 3) {
        const korv::Vec3f m = normalised_moment(W, i);
        std::string t = "SKP    1   2     ";
        for (int q = 1; q <= 3; ++q) Append_F(t, m(q), 10, 5);
        out.put(t + "  0.00000  0.00000  0.00000    0.00000");
      } else {
        out.put("SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
      }
    }
  }
  out.put("}");
}

// Length sqrt(d' GD d) of a displacement in the direct metric (A).
double length_of(const korv::Cell_Type& cell, const korv::Vec3f& d) {
  // Fractional differences become a length through the metric tensor: for a cubic cell of 4 A, GD
  // is 16 on the diagonal and d = (0.01, 0, 0) gives sqrt(16 * 0.0001) = 0.04 A. The lower limit
  // of 0 keeps rounding from giving the root a negative argument.
  double s = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += static_cast<double>(d(i)) * cell.GD(i, j) * d(j);
  return std::sqrt(std::max(0.0, s));
}

}  // namespace

// To be called at the start of a run. A phase still in the set would be taken as holding its final
// structure already, and its displacements would be left out.
void Begin_Mode_Structures() { Updated_Phases.clear(); }

// True once Write_Mode_Structures has put the displaced positions of this phase into Job.Atoms.
bool Mode_Structure_Stored(int ph) { return Updated_Phases.count(ph) != 0; }

// Sums Coeff * A * V over the records of one atom, in fractions of the cell. A positive selection
// takes that mode number, a negative one the representation named in irrep, and 0 takes all
// records. Coeff 0.5, A 0.2 and V(1) 1 shift x by 0.1. An atom without records stays where it is.
korv::Vec3f Mode_Displacement(int ph, const std::string& label, int selection, std::string_view irrep) {
  korv::Vec3f d{};
  if (ph < 1 || ph > Job.Phases.size()) return d;
  for (const Mode_Vector_Type& md : Job.Phases(ph).Modes.Vector_Modes) {
    if (korv::trimmed(md.Atm.view()) != korv::trimmed(label)) continue;
    if (selection > 0 && md.Nm != selection) continue;
    if (selection < 0 && !korv::text_equal(md.Irrep.view(), irrep)) continue;
    const float A = amplitude(ph, md.Nm);
    for (int q = 1; q <= 3; ++q) d(q) += md.Coeff * A * md.V(q);
  }
  return d;
}

std::string Mode_Viewer_File_Name(int ph, int m) { return code() + "_" + std::to_string(ph) + "_mode_" + std::to_string(m) + ".lvs"; }
std::string Irrep_Viewer_File_Name(int ph, std::string_view irrep) {
  return code() + "_" + std::to_string(ph) + "_Irrep_" + file_safe(irrep) + ".lvs";
}
// The phase number is added only from phase 2 on, directly behind the representation name: with
// code "abc" and GM4+ phase 1 gives abc_Irrep_GM4+.vesta and phase 2 abc_Irrep_GM4+2.vesta.
std::string Mode_Vesta_File_Name(int ph, std::string_view irrep) {
  return code() + "_Irrep_" + file_safe(irrep) + (ph >= 2 ? std::to_string(ph) : std::string()) + ".vesta";
}

// The atoms are not written here: VESTA imports them from the parent CIF named below, and this
// file adds the box, bonds, arrows and styles. Each vector must end in a 3-column atom number, and
// vectors and styles must carry the same running numbers.
void Write_Mode_VESTA_File(const std::string& name, const std::vector<std::string>& vectors,
                           const std::vector<std::string>& styles, float scale, const std::string& title) {
  if (!Open_Output_Or_Stop(Unit_Vesta, name)) return;
  io::Line_Writer out{Unit_Vesta};
  for (const char* l : {"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE"}) out.put(l);
  out.put("  Symmetry Modes: " + title);
  out.put(" ");
  out.put("IMPORT_STRUCTURE");
  out.put(code() + "_parent.cif");
  for (const char* l : {" ", "IMPORT_DENSITY 1", " ", "BOUND"}) out.put(l);
  const Refine_Phase_Type& P1 = Job.Phases(1);
  // The box: the cell text after "BOX", up to just before a MULTCELL that
  // follows it.
  std::string box = Vesta_Box_Line(P1.Cell_Info);
  {
    const std::string t = korv::fixed_text(P1.Cell_Info, 80), u = upper(t);
    const size_t b = u.find("BOX"), m = u.find("MULTCELL");
    if (b != std::string::npos && m != std::string::npos && m >= b + 3) box = t.substr(b + 3, m - (b + 3));
  }
  out.put(box);
  out.put("  0   0   0   0  0");
  out.put("SBOND");
  // Bonds and polyhedra from the comments of phase 1's atoms.
  std::vector<std::string> entries, tags;
  bool polys = false;
  for (int j = 1; j <= std::min(P1.Nat, Job.Atoms.size()); ++j) {
    const std::string& c = Job.Atoms(j).Comment;
    if (rtrim(c).empty()) continue;
    const std::string e = Vesta_Bond_Entry(c);
    if (!e.empty()) entries.push_back(e);
    if (upper(korv::fixed_text(c, 80)).find("POLY") != std::string::npos) {
      polys = true;
      tags.push_back(Vesta_Polyhedron_Tag(c));
    }
  }
  for (size_t j = 0; j < entries.size(); ++j) {
    // The first word of the bond entry, brought to 2 characters, is compared with the polyhedron
    // tags. On a match the third of the five switches is set, giving "  0  1  1  0  1" instead of
    // "  0  1  0  0  1".
    const std::string first = korv::fixed_text(entries[j].substr(0, entries[j].find(' ')), 2);
    const bool tagged = std::find(tags.begin(), tags.end(), first) != tags.end();
    out.put(io::fmt("(i3)", static_cast<int>(j + 1)) + rtrim(entries[j]) + "  " +
            io::fmt("(5i3)", 0, 1, tagged ? 1 : 0, 0, 1));
  }
  for (const char* l : {"  0 0 0 0", " ", "VECTR"}) out.put(l);
  for (const std::string& v : vectors) {
    // The atom number is the last 3 columns: the line goes up to just
    // before its last blank (phases of 100 atoms or more fill the 3
    // columns, so no blank separates the number: it is cut at them).
    const std::string t = rtrim(v);
    const size_t b = t.size() >= 3 ? t.size() - 3 : 0;
    int atom = 0;
    for (char ch : t.substr(b))
      if (std::isdigit(static_cast<unsigned char>(ch))) atom = 10 * atom + (ch - '0');
    const size_t last_blank = t.rfind(' ');
    // Example: a vector ending in "  1 12" gives atom 12 and is written up to the "  1"; one
    // ending in "  1100" gives atom 100 and is cut in front of its last 3 columns.
    out.put(atom < 100 && last_blank != std::string::npos ? t.substr(0, last_blank) : rtrim(t.substr(0, b)));
    // A vector takes three lines: its components, the atom it is attached to, and a row of zeros
    // that closes its atom list.
    out.put(io::fmt("(i3)", atom) + "  0  0  0  0");
    out.put("  0  0  0  0  0");
  }
  for (const char* l : {"  0  0  0  0  0", " ", "VECTT"}) out.put(l);
  for (const std::string& s : styles) out.put(rtrim(s));
  for (const char* l : {"  0  0  0  0  0", " ", "STYLE", "MODEL   2  1  0", "SURFS   0  1  1", "SECTS  96  0"}) out.put(l);
  out.put(std::string("POLYS  ") + (polys ? "1" : "0"));
  out.put("VECTS  " + io::fmt("(f10.5)", scale));
  Close_Output(Unit_Vesta, name, out.ios);
}

// Writes all mode structures of one phase. The single modes or representations have to come first,
// because they are built on the parent positions, and the last step overwrites these with the
// final ones. A file that cannot be opened loses its lines, but the listing goes on.
void Write_Mode_Structures(int ph, int nat) {
  if (ph < 1 || ph > Job.Phases.size()) return;
  Refine_Phase_Type& P = Job.Phases(ph);
  Mode_Work W;
  W.ph = ph;
  // All phases share one atom list, so the atoms of the earlier phases are skipped: with 5 and 3
  // atoms before it, phase 3 starts at Job.Atoms(9). A negative count is taken as 0.
  for (int k = 1; k < ph; ++k) W.offset += std::max(0, Job.Phases(k).Nat);
  // Limits the count to the atoms left in the list; with none left the headers are still written,
  // without atom lines.
  W.nat = std::clamp(nat, 0, std::max(0, Job.Atoms.size() - W.offset));
  W.na = std::max(0, P.Modes.N_amplitudes);
  W.magnetic = P.Magnetic_Group;
  W.arrow.assign(static_cast<size_t>(W.nat), korv::Vec3f{});
  W.colour.assign(static_cast<size_t>(W.nat), Default_Colour);
  W.moment.assign(static_cast<size_t>(W.nat), korv::Vec3f{});
  for (int i = 0; i < W.nat; ++i) {
    const Refine_Atom_Type& a = Job.Atoms(W.offset + 1 + i);
    W.colour[static_cast<size_t>(i)] = atom_colour(a);
    if (W.magnetic && (a.N_t == 1 || a.N_t == 3)) {
      korv::Vec3f sm{};
      Phase_Atom_Moment(ph, W.offset + 1 + i, W.moment[static_cast<size_t>(i)], sm);
      // The maximum runs over all magnetic atoms of the phase, so their moment arrows keep their
      // relative lengths.
      for (int q = 1; q <= 3; ++q) W.max_moment = std::max(W.max_moment, std::fabs(W.moment[static_cast<size_t>(i)](q)));
    }
  }
  // The whole group of a phase given by its operators (Cen 2 beside the
  // list, the centring of its symbol left out of it).
  const korv::Space_Group_Type g = W.magnetic ? P.SpG : Whole_Group(P);
  const korv::Magnetic_Space_Group_Type& mg = P.Pcr.Magnetic_Group.Group;
  const int multip = std::min(g.Multiplicity, g.SymopSymb.size());
  Unit_Out lst(Unit_Listing), sum(Unit_Summary);

  // 1. Headers.
  const std::string rule = "   " + std::string(71, '=');
  const std::string title = "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: " + io::fmt("(i3)", ph);
  for (const std::string& l : {std::string(" "), rule, title,
                               std::string("   ===    Preceded by the structures corresponding to single modes     ==="), rule,
                               std::string(" ")})
    lst.put(l);
  for (const std::string& l : {std::string(" "), rule, title, rule, std::string(" ")}) sum.put(l);

  // 2. Keyword file head.
  const std::string klf = KLF_Base_Name(ph) + ".klf";
  const bool klf_open = Open_Output_Or_Stop(Unit_Klf, klf);
  Unit_Out kf(Unit_Klf);
  // If the open failed, the keyword lines are dropped and the listing, the summary and the update
  // of the model still follow.
  kf.w.off = !klf_open;
  kf.put("!");
  kf.put("Title  KLF-file generated from Pravelin for phase: " + rtrim(P.Phase_Name));
  std::string cell = "CELL";
  for (int i = 1; i <= 6; ++i)
    cell += " " + Value_Text(i <= 3 ? P.Cell.cell_len(i) : P.Cell.cell_ang(i - 3),
                             i <= 3 ? P.Cell.len_sigma(i) : P.Cell.ang_sigma(i - 3));
  kf.put(cell);
  kf.put("!");
  if (W.magnetic) {
    W.head.push_back("! Symmetry operators of the Shubnikov Group " + rtrim(mg.bns_symbol));
    for (int k = 1; k <= multip; ++k) W.head.push_back("SYMM  " + rtrim(g.SymopSymb(k)));
    for (const std::string& l : W.head) kf.put(l);
    // Added only after the head was copied to the keyword file, which gets its own closing "!"
    // below; earlier it would stand there twice.
    W.head.push_back("!");
  } else if (const std::string hm = rtrim(g.HM_Symbol);
             hm.empty() || korv::u_case(hm).find("UNKNOWN") != std::string::npos) {
    // No symbol to read back: the operators, as in the keyword file of the
    // distance calculation.
    for (int k = 1; k <= multip; ++k) kf.put("Symm  " + rtrim(g.SymopSymb(k)));
    W.head.push_back(korv::fixed_text("SPACEG " + korv::fixed_text(g.HM_Symbol, 20), 80));
  } else {
    kf.put("SpGR  " + rtrim(g.HM_Symbol));
    W.head.push_back(korv::fixed_text("SPACEG " + korv::fixed_text(g.HM_Symbol, 20), 80));
  }
  kf.put("!");

  // 3. Symmetry lines of the viewer files; the arrows are displacements
  // (polar vectors): MSYM is the operator's rotation itself.
  W.cell_line = "CELL ";
  for (int i = 1; i <= 3; ++i) Append_F(W.cell_line, P.Cell.cell_len(i), 11, 5);
  for (int i = 1; i <= 3; ++i) Append_F(W.cell_line, P.Cell.cell_ang(i), 11, 4);
  W.cell_line = korv::fixed_text(W.cell_line, 80);
  // Number of operators without the centring. With 8 listed operators a centric code of 1 gives 8
  // and a code of 2 gives 16; code 0, a centre away from the origin, would give 0 and is set to 16
  // below.
  int nops = g.Centric_Code * g.Num_Ops;
  if (nops == 0) nops = 2 * g.Num_Ops;
  if (W.magnetic) nops = g.Multiplicity;
  nops = std::min({nops, g.SymOp.size(), g.SymopSymb.size()});
  // Each operator gives a SYMM line and the MSYM line for displacements. A magnetic phase adds a
  // second MSYM for the moments, and this order must match the indices 1 and 2 of the SKP lines in
  // arrow_block.
  for (int k = 1; k <= nops; ++k) {
    W.symm.push_back(korv::fixed_text("SYMM " + korv::fixed_text(g.SymopSymb(k), 50), 80));
    const korv::Sym_Oper_Type& op = g.SymOp(k);
    W.symm.push_back(korv::fixed_text("MSYM " + rtrim(Get_Moment_Operator_Text(op, det3(op.Rotation), 40)) + ", 0.0", 80));
    if (W.magnetic && k <= mg.mag_op_symbols.size())
      W.symm.push_back(korv::fixed_text("MSYM " + rtrim(mg.mag_op_symbols(k)) + ", 0.0", 80));
  }

  // The selection of the first mode decides for the whole phase: size below 2 gives one structure
  // per mode, size 2 one per representation, and anything larger only the final structure.
  const int flag1 = W.na >= 1 && !P.Modes.Mode_Selection.empty() ? P.Modes.Mode_Selection[0] : 0;
  auto flag_of = [&](int m) {
    return m >= 1 && static_cast<size_t>(m) <= P.Modes.Mode_Selection.size() ? P.Modes.Mode_Selection[static_cast<size_t>(m - 1)] : 0;
  };
  const std::string column_head =
      "                         X           Y           Z           dx         dy        dz       Dist(A)";
  // One atom of a single-mode or representation structure: the viewer line,
  // the listing line, the arrow.
  auto atom_rows = [&](Unit_Out* viewer, int selection, std::string_view irrep, bool parent_shown) {
    for (int i = 0; i < W.nat; ++i) {
      const Refine_Atom_Type& a = Job.Atoms(W.offset + 1 + i);
      const korv::Vec3f X{{a.Values(1), a.Values(2), a.Values(3)}};
      const korv::Vec3f d = Mode_Displacement(ph, a.Label, selection, irrep);
      korv::Vec3f x = X;
      // Where arrows are drawn the atoms stay at the parent positions and the arrow shows the
      // shift. Without arrows the shift is added to the position itself.
      if (!parent_shown)
        for (int q = 1; q <= 3; ++q) x(q) += d(q);
      std::string l = atom_line(a, x);
      if (viewer) viewer->put(rtrim(l) + "  " + rtrim(Viewer_Display_Text(a.Comment)));
      const double len = length_of(P.Cell, d);
      l = korv::fixed_text(l, 51);
      for (int q = 1; q <= 3; ++q) Append_F(l, d(q), 10, 5);
      Append_F(l, len, 12, 5);
      lst.put("     " + rtrim(l));
      // Shift along each axis in A, times 10: 0.01 of a 5 A axis gives 0.5. The factor cancels in
      // the drawing, since arrow_scale divides by the largest component, but it shows in the
      // numbers written.
      for (int q = 1; q <= 3; ++q) W.arrow[static_cast<size_t>(i)](q) = 10.0f * P.Cell.cell_len(q) * d(q);
    }
  };

  // 4a. Single modes.
  if (W.nat > 0 && W.na >= 1 && std::abs(flag1) < 2) {
    for (int m = 1; m <= W.na; ++m) {
      // Below 0 the mode appears in the listing only; 1 gives a viewer file with parent positions
      // and arrows; other values give one with displaced atoms and no arrows.
      const int f = flag_of(m);
      const std::string name = rtrim(P.Extra_Par_Name(std::min(N_Phase_Params, Base_Phase_Param_Count + m)));
      const std::string text = " => Structure corresponding to the single mode #" + io::fmt("(i3)", m) + " with amplitude " +
                               name + " :" + io::fmt("(f10.5)", amplitude(ph, m));
      const std::string vname = Mode_Viewer_File_Name(ph, m);
      const bool open = f >= 0 && Open_Output_Or_Stop(Unit_Viewer, vname);
      Unit_Out v(Unit_Viewer);
      v.w.off = !open;
      if (open) viewer_head(v, W, "!Title: Structure corresponding to the single mode #" + io::fmt("(i3)", m) +
                                      " with amplitude " + name + " :" + io::fmt("(f10.5)", amplitude(ph, m)));
      lst.put(" ");
      lst.put(text);
      lst.put(column_head);
      atom_rows(open ? &v : nullptr, m, {}, f == 1);
      if (open) {
        group_lines(v, W);
        if (f == 1) arrow_block(v, W);
        Close_Output(Unit_Viewer, vname, v.w.ios);
      }
      lst.put(" ");
    }
  }

  // 4b. Irreducible representations.
  if (W.nat > 0 && std::abs(flag1) == 2) {
    // Distinct names in the order of their first record, padded to 12 characters so that equal
    // names compare equal; the padding is trimmed again for file names and titles.
    std::vector<std::string> irreps;
    for (const Mode_Vector_Type& md : P.Modes.Vector_Modes) {
      const std::string r = korv::fixed_text(md.Irrep.view(), 12);
      if (std::find(irreps.begin(), irreps.end(), r) == irreps.end()) irreps.push_back(r);
    }
    for (const std::string& r : irreps) {
      // Q = sqrt(sum v^2), sigma_Q = sqrt(sum (v s)^2) / Q over the distinct
      // refined amplitudes of the representation.
      std::set<int> counted;
      double q2 = 0.0, s2 = 0.0;
      for (const Mode_Vector_Type& md : P.Modes.Vector_Modes) {
        // A mode has a record for each atom it moves, but its amplitude may enter Q only once. The
        // name is tested first, so modes of other representations do not get into the set.
        if (!korv::text_equal(md.Irrep.view(), r) || !counted.insert(md.Nm).second) continue;
        const int c = amplitude_code(ph, md.Nm);
        const double v = value_of(c), s = sigma_of(c);
        q2 += v * v;
        s2 += v * v * s * s;
      }
      const double Q = std::sqrt(q2);
      // Refined amplitudes 3 and 4, each with sigma 0.1, give Q = 5 and sqrt(0.09 + 0.16) / 5 =
      // 0.1. Near Q = 0 the division is avoided.
      const double sQ = Q > 1.0e-6 ? std::sqrt(s2) / Q : s2;
      const std::string vname = Irrep_Viewer_File_Name(ph, r);
      const bool open = Open_Output_Or_Stop(Unit_Viewer, vname);
      Unit_Out v(Unit_Viewer);
      v.w.off = !open;
      viewer_head(v, W, "!Title: Structure corresponding to the single Irreducible representation:" + rtrim(r));
      lst.put(" ");
      lst.put(" => Structure corresponding to the single Irreducible representation:" + rtrim(r));
      lst.put(column_head);
      atom_rows(&v, -1, r, flag1 == 2);
      const std::string global = "   => Global Amplitude of Representation " + r + " : " +
                                 Value_Text(static_cast<float>(Q), static_cast<float>(sQ));
      lst.put(" ");
      lst.put(global);
      sum.put(global);
      group_lines(v, W);
      std::vector<std::string> vectors, styles;
      // With -2 the atoms are drawn displaced and both lists stay empty, so the VESTA file has no
      // arrows. They are also filled when the viewer file could not be opened, because the VESTA
      // file is written regardless.
      if (flag1 == 2) {
        arrow_block(v, W);
        int j = 0;
        for (int i = 0; i < W.nat; ++i) {
          const Refine_Atom_Type& a = Job.Atoms(W.offset + 1 + i);
          // j numbers the vectors, not the atoms: a magnetic atom takes two numbers, so a magnetic
          // atom 1 uses 1 and 2 and atom 2 goes on with 3. The style line repeats the number of
          // its vector.
          std::string vl = io::fmt("(i3)", ++j);
          for (int q = 1; q <= 3; ++q) Append_F(vl, W.arrow[static_cast<size_t>(i)](q), 10, 5);
          vectors.push_back(vl + io::fmt("(2i3)", 1, i + 1));
          styles.push_back(io::fmt("(i3,f7.3)", j, 0.3f) + W.colour[static_cast<size_t>(i)] + io::fmt("(i3)", 2));
          if (W.magnetic && (a.N_t == 1 || a.N_t == 3)) {
            const korv::Vec3f m = normalised_moment(W, i);
            std::string ml = io::fmt("(i3)", ++j);
            for (int q = 1; q <= 3; ++q) Append_F(ml, m(q), 10, 5);
            vectors.push_back(ml + io::fmt("(2i3)", 0, i + 1));
            const std::string& c = W.colour[static_cast<size_t>(i)];
            // With the default colour the moment arrow becomes red, to stand out from the blue
            // displacement arrow on the same atom; a colour from the atom text serves for both.
            styles.push_back(io::fmt("(i3,f7.3)", j, 0.4f) + (c == Default_Colour ? std::string(" 255   0   0") : c) +
                             io::fmt("(i3)", 1));
          }
        }
      }
      if (open) Close_Output(Unit_Viewer, vname, v.w.ios);
      lst.put(" ");
      Write_Mode_VESTA_File(Mode_Vesta_File_Name(ph, r), vectors, styles, arrow_scale(W), code() + "_Irrep_" + rtrim(r));
    }
    sum.put(" ");
  }

  // 5. Final structure: X + d over all records, sigma_c = sqrt(sum (Coeff
  // V_c s)^2) over the refined amplitudes; occupancies from the
  // occupational modes when they are active.
  lst.put(" ");
  lst.put(" => Final Complete Structure with contribution of all modes ");
  lst.put("                           X             Y             Z           Biso           Occ             dx        dy  "
          "      dz       Dist(A)");
  sum.put(" ");
  sum.put("                           X             Y             Z           Biso           Occ     ");
  kf.put("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
  const bool again = Updated_Phases.count(ph) != 0;
  // The occupational amplitudes follow the displacive and the magnetic ones: with 6 and 2 of
  // these, the scalar mode number 1 is amplitude 9.
  const int occ_base = W.na + P.Modes.N_magnetic_amplitudes;
  for (int i = 0; i < W.nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(W.offset + 1 + i);
    // A second call of the run finds the final structure in the model: the
    // displacements are not added twice.
    const korv::Vec3f d = again ? korv::Vec3f{} : Mode_Displacement(ph, a.Label, 0, {});
    float v[5], s[5];
    for (int q = 1; q <= 3; ++q) {
      v[q - 1] = a.Values(q) + d(q);
      double s2 = 0.0;
      for (const Mode_Vector_Type& md : P.Modes.Vector_Modes) {
        if (korv::trimmed(md.Atm.view()) != korv::trimmed(a.Label)) continue;
        const int c = amplitude_code(ph, md.Nm);
        // An amplitude that is not refined still moves the atom through d, but has no sigma to
        // add.
        if (c == 0) continue;
        // The contributions are added as squares, without correlations between amplitudes: Coeff
        // 0.5, V 1 and sigma 0.02 contribute 0.01.
        const double t = static_cast<double>(md.Coeff) * md.V(q) * sigma_of(c);
        s2 += t * t;
      }
      s[q - 1] = static_cast<float>(std::sqrt(s2));
    }
    v[3] = a.Values(4), s[3] = sigma_of(a.Numbers(4));
    v[4] = a.Values(5), s[4] = sigma_of(a.Numbers(5));
    // On a second call the stored occupancy already contains the modes. It is left as it is, and
    // its sigma then comes from the occupancy's own parameter.
    if (P.Modes.Occupational_Amplitudes_Refined && !again) {
      double s2 = 0.0;
      for (const Scalar_Mode_Type& sm : P.Modes.Scalar_Modes) {
        if (korv::trimmed(sm.Atm.view()) != korv::trimmed(a.Label)) continue;
        v[4] += sm.Occ_funct * amplitude(ph, occ_base + sm.No);
        const int c = amplitude_code(ph, occ_base + sm.No);
        if (c == 0) continue;
        const double t = static_cast<double>(sm.Occ_funct) * sigma_of(c);
        s2 += t * t;
      }
      // Replaces the sigma taken from the occupancy's own parameter number, since the value is now
      // determined by the modes.
      s[4] = static_cast<float>(std::sqrt(s2));
    }
    std::string l = KLF_Atom_Line(a.Label, KLF_Species(P, a), v, s);
    kf.put(l);
    sum.put("     " + l);
    const double len = length_of(P.Cell, d);
    l = korv::fixed_text(l, 87);
    for (int q = 1; q <= 3; ++q) Append_F(l, d(q), 10, 5);
    Append_F(l, len, 12, 5);
    lst.put("     " + rtrim(l));
    // From here on the model holds the final structure. This must follow the lines above, which
    // still need the old values; Biso is not touched.
    for (int q = 1; q <= 3; ++q) a.Values(q) = v[q - 1];
    a.Values(5) = v[4];
  }
  // Set only after the loop, so that every atom of this call is displaced; later calls see the
  // mark and add nothing.
  Updated_Phases.insert(ph);
  kf.put("!");
  sum.put(" ");
  lst.put(" ");
  if (klf_open) {
    KLF_Instructions(kf.w, P);
    Close_Output(Unit_Klf, klf, kf.w.ios);
  }
}

}  // namespace refine
