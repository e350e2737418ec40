// Inputs of the charge-flipping program (Superflip) and of the density
// analysis that reads its map (EDMA), written from phase 1.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_file_names.h"
#include "korv_io_line_writer.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Turns phase 1 into inputs for charge flipping and for the analysis of the resulting map, and
// holds the symmetry helpers that other exports share. Both writers check the pattern number, open
// their file, and print the same cell, symmetry block and composition line. The symmetry starts
// from the operators stored with the phase; a centre or centring given outside that list is
// multiplied in, with duplicates dropped. The composition instead counts atoms by a product of
// centre, lattice points and reduced operators. The two inputs are linked by the name of the map
// file, which has to agree.
constexpr int Unit_Flipping = 21;

// Element text of a species symbol: one letter upper case, else the first
// letter upper and the next three lower ("FE3+" -> "Fe3+").
std::string element_text(std::string_view sym) {
  const std::string s(korv::trimmed(sym.substr(0, std::min<size_t>(4, sym.size()))));
  // Also handles an empty symbol, so that s[0] below exists.
  if (s.size() < 2) return korv::u_case(s);
  std::string e(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
  return e + korv::l_case(std::string_view(s).substr(1, 3));
}

std::string cell_line(const Refine_Phase_Type& ph) {
  std::string l = "cell ";
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_len(i), 10, 4);
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_ang(i), 10, 4);
  return l;
}

void put_symmetry(io::Line_Writer& out, const Refine_Phase_Type& ph) {
  out.put("symmetry");
  for (const std::string& op : Whole_Group_Texts(ph)) out.put(Flipping_Operator_Line(op));
  out.put("endsymmetry");
}

// Both writers read phase 1 without further tests, so this has to hold before they open a file.
bool phase1_ready(int n) { return n >= 1 && n <= Job.Patterns.size() && Job.Phases.size() >= 1; }

}  // namespace

namespace output_detail {

bool Listed_Group_Phase(const Refine_Phase_Type& ph) {
  return ph.Isy != 0 && !ph.Group_From_Generators && !ph.Shubnikov_Given;
}

// True when the centre is declared by Cen 2 but the operator list holds no inversion. Just the
// rotation parts are compared, so an inversion with a translation also counts as present. The list
// x,y,z with Cen 2 gives true; adding -x,-y,-z to it gives false.
bool Centre_Beside_Group(const Refine_Phase_Type& ph) {
  const korv::Space_Group_Type& g = ph.SpG;
  const int n = std::min(g.Multiplicity, g.SymOp.size());
  if (ph.Isy == 0 || ph.Cen != 2 || n < 1) return false;
  korv::Mat3i minus_one{};
  for (int i = 1; i <= 3; ++i) minus_one(i, i) = -1;
  for (int k = 1; k <= n; ++k)
    if (g.SymOp(k).Rotation == minus_one) return false;
  return true;
}

// Starts with the stored operators in their own order and text, then adds inverted copies, then
// centred ones. For I 4/m m m given by eight rotations and Cen 2, the list grows from 8 to 16 with
// the centre and to 32 with the body centring.
std::vector<std::string> Whole_Group_Texts(const Refine_Phase_Type& ph) {
  const korv::Space_Group_Type& g = ph.SpG;
  // Operators and texts are read side by side, so the shortest of the three lengths sets the
  // limit.
  const int n = std::min({g.Multiplicity, g.SymOp.size(), g.SymopSymb.size()});
  std::vector<std::string> texts;
  std::vector<korv::Sym_Oper_Type> ops;
  for (int k = 1; k <= n; ++k) {
    texts.emplace_back(g.SymopSymb(k));
    ops.push_back(g.SymOp(k));
  }
  auto add = [&](const korv::Sym_Oper_Type& o) {
    // Comparing with lattice P treats operators as equal when they differ by whole cell
    // translations. Copies that differ by a centring vector therefore stay separate, while a copy
    // already in the list is not added again.
    for (const korv::Sym_Oper_Type& p : ops)
      if (korv::equiv_symop(p, o, "P")) return;
    ops.push_back(o);
    char buf[64];
    const int len = korv::symsymbi_chars(o.Rotation, o.Translation, buf, static_cast<int>(sizeof buf));
    texts.emplace_back(buf, static_cast<size_t>(std::max(0, len)));
  };
  if (Centre_Beside_Group(ph))
    for (int k = 1; k <= n; ++k) {
      korv::Sym_Oper_Type o;
      for (int i = 1; i <= 3; ++i) {
        // Inversion through the origin changes the sign of both rotation and translation. For
        // x+1/2,-y,-z this gives -x-1/2,y,z, which the reduction to one cell turns into
        // -x+1/2,y,z.
        for (int j = 1; j <= 3; ++j) o.Rotation(i, j) = -g.SymOp(k).Rotation(i, j);
        o.Translation(i) = -g.SymOp(k).Translation(i);
      }
      o.Translation = korv::modulo_lat_v(o.Translation);
      add(o);
    }
  if (ph.Isy != 0 && n >= 1) {
    const korv::Array2<float> c = Symbol_Centrings(ph);
    // The count is taken before the loop because add extends ops; each centring vector must act on
    // the operators without centring, not on copies made here. Column 1 is the lattice point at
    // the origin and is skipped.
    const size_t m = ops.size();
    for (int l = 2; l <= c.cols(); ++l)
      for (size_t k = 0; k < m; ++k) {
        // A copy is needed, since the translation is changed and add may move the vector's
        // storage.
        korv::Sym_Oper_Type o = ops[k];
        for (int i = 1; i <= 3; ++i) o.Translation(i) += c(i, l);
        o.Translation = korv::modulo_lat_v(o.Translation);
        add(o);
      }
  }
  return texts;
}

// Rebuilds the group from the completed operator list when that list is longer than the stored
// one. If the rebuild reports an error or yields a different multiplicity, the stored group is
// returned instead.
korv::Space_Group_Type Whole_Group(const Refine_Phase_Type& ph) {
  const korv::Space_Group_Type& g = ph.SpG;
  if (ph.Isy == 0) return g;
  const std::vector<std::string> texts = Whole_Group_Texts(ph);
  if (static_cast<int>(texts.size()) <= std::min(g.Multiplicity, g.SymopSymb.size())) return g;
  korv::Array1<std::string> t(static_cast<int>(texts.size()));
  for (int i = 1; i <= t.size(); ++i) t(i) = texts[static_cast<size_t>(i - 1)];
  korv::Space_Group_Type whole;
  // The error flag is shared state: clearing it first keeps an earlier error from spoiling the
  // test below, and clearing it afterwards keeps a failed rebuild from being seen by later code.
  korv::init_err_symm();
  korv::Set_SpaceGroup(std::string(korv::trimmed(ph.Space_Group_Symbol)), whole, &t, t.size(), "FIX");
  const bool ok = !korv::Symm_Error_Flag && whole.Multiplicity == t.size();
  korv::init_err_symm();
  return ok ? whole : g;
}

Reduced_Group_Form Reduced_Form(const Refine_Phase_Type& ph) {
  const korv::Space_Group_Type& g = ph.SpG;
  Reduced_Group_Form f;
  const std::string_view own = korv::trimmed(g.Lattice_Letter);
  f.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(own.empty() ? 'P' : own[0])));
  f.lattice_points = std::max(1, g.Num_Latt);
  if (ph.Isy != 0 && f.letter == 'P') {
    f.letter = Symbol_Lattice_Letter(ph);
    f.lattice_points = Symbol_Centrings(ph).cols();
  }
  const bool listed = Listed_Group_Phase(ph);
  // For a listed phase, an inversion inside the list is already among its operators, so the
  // record's centric code must not ask for it a second time.
  f.centre = listed ? Centre_Beside_Group(ph) : g.Centric_Code == 2 || Centre_Beside_Group(ph);
  return f;
}

}  // namespace output_detail

// Keeps the length of text: trailing blanks are dropped to make room, then the result is padded or
// cut to the old length, so growth beyond it is lost. A blank old_text changes nothing.
void Replace_Substring(std::string& text, std::string_view old_text, std::string_view new_text) {
  const std::string_view old = korv::trimmed(old_text);
  if (old.empty() || new_text.find(old) != std::string_view::npos) return;  // would never end
  const size_t len = text.size();
  std::string used(korv::trimmed(text));
  for (size_t at = used.find(old); at != std::string::npos; at = used.find(old)) used.replace(at, old.size(), new_text);
  used.resize(std::max(used.size(), len), ' ');
  text = used.substr(0, len);
}

// The fixed 48 characters leave room for each comma to become two blanks: x,y,z becomes x  y  z,
// followed by padding.
std::string Flipping_Operator_Line(std::string_view op) {
  std::string line = korv::fixed_text(korv::trimmed(op), 48);
  Replace_Substring(line, ",", "  ");
  return line;
}

std::string Flipping_Composition_Line(const Job_Model_Type& job) {
  std::string comp;
  if (job.Phases.size() >= 1) {
    const Refine_Phase_Type& ph = job.Phases(1);
    const korv::Space_Group_Type& g = ph.SpG;
    // Centre factor x lattice points (of the letter of the phase's symbol) x
    // operators.  The centre counts 2 with the inversion at the origin, and
    // for a group whose centre lies off the origin (its record holds the
    // inverted operators beyond the listed ones, a multiplicity twice lattice
    // points x operators); a phase given by its full list of operators counts
    // them as the refinement sums them, each doubled by its centre Cen 2.
    const int Lg = std::max(1, g.Num_Latt), nop = std::max(1, g.Num_Ops);
    const bool listed = Listed_Group_Phase(ph);
    // With one lattice point, four operators and multiplicity 8, the second test holds (8 >= 2 x 1
    // x 4) and the centre counts 2 although the centric code is 0.
    const bool from_record = g.Centric_Code == 2 || (g.Centric_Code == 0 && g.Multiplicity >= 2 * Lg * nop);
    const int centre = (listed ? ph.Cen == 2 : from_record || Centre_Beside_Group(ph)) ? 2 : 1;
    // Centre 2, two lattice points and eight operators give 32, so an atom with occupancy 0.125
    // adds 4 atoms to the cell.
    const double per_occ = static_cast<double>(centre) * Symbol_Centrings(ph).cols() * nop;
    // Phase 1 owns the start of the shared atom list, so its atoms run from 1; the clamp covers a
    // negative count or one beyond the list.
    const int nat = std::clamp(ph.Nat, 0, job.Atoms.size());
    // Species in the order the atoms first use them; the table grows with them.
    std::vector<std::string> species;
    std::vector<double> count;
    for (int j = 1; j <= nat; ++j) {
      const Refine_Atom_Type& a = job.Atoms(j);
      std::string t(korv::trimmed(a.Typ));
      if (t.empty()) t = std::string(korv::trimmed(a.Label));
      const auto it = std::find(species.begin(), species.end(), t);
      // Taken before the insertion: for a new species it equals the old size, which is the index
      // of the entry pushed next.
      const size_t m = static_cast<size_t>(it - species.begin());
      if (it == species.end()) {
        species.push_back(t);
        count.push_back(0.0);
      }
      count[m] += per_occ * a.Values(5);
    }
    // Counts as nearest whole numbers (a sum of float occupancies may fall
    // just short of the integer it stands for).
    for (size_t m = 0; m < species.size(); ++m)
      comp += "  " + element_text(species[m]) + std::to_string(Nearest_Int(count[m]));
  }
  // Without a phase or atoms, a line starting with # takes the place of the composition, as a
  // pattern for the user to fill in.
  if (comp.empty()) return "#composition C62 H46 N14 (cell content !)";
  return "composition " + comp;
}

// The pattern number n selects the file names, while cell, symmetry and composition come from
// phase 1.
void Write_Superflip_Input(int n) {
  if (!phase1_ready(n)) return;
  const Refine_Phase_Type& ph = Job.Phases(1);
  const int npatt = Suffix_Patterns();
  // Named like the pattern's reflection file, so that each pattern keeps its own.
  const std::string name = Output_File_Name(Control_File_Code, n, 0, ".spf", npatt);
  if (!Open_Output_Or_Stop(Unit_Flipping, name)) return;
  io::Line_Writer out{Unit_Flipping};
  for (const char* l : {"# Superflip input file from Pravelin", ""}) out.put(l);
  out.put("title " + Title_Text());
  // The map name superflip.xplor is repeated as the inputfile of the EDMA input; change both
  // together.
  for (const char* l : {"perform CF", "terminal yes", "# keywords describing the file output", "",
                        "outputfile superflip.xplor", "outputformat xplor", "",
                        "# keywords describing crystallographic data", "", "dimension 3", "realdimension 3",
                        "voxel  AUTO"})
    out.put(l);
  out.put(cell_line(ph));
  out.put("");
  out.put("# Space group  " + std::string(korv::trimmed(ph.SpG.HM_Symbol)));
  out.put("");
  put_symmetry(out, ph);
  for (const char* l : {"", "# keywords influencing the algorithm", "", "derivesymmetry yes", "searchsymmetry average",
                        "delta AUTO", "weakratio   0.00", "biso        2.500", "randomseed  AUTO", "maxcycles 10000",
                        "normalize no"})
    out.put(l);
  out.put(Flipping_Composition_Line(Job));
  for (const char* l : {"polish yes", "coverage yes", "convergencemode normal       0.80", "expandedlog no",
                        "bestdensities 1", "repeatmode  1", "", "# Reflection list, as intensities (F**2)", "",
                        "dataformat shelx"})
    out.put(l);
  // The reflections are referred to by file name, built with the same pattern number and suffix
  // rule as this input, rather than copied between fbegin and endf.
  out.put("fbegin  " + Output_File_Name(Control_File_Code, n, 0, ".fou", npatt));
  out.put("endf");
  Close_Output(Unit_Flipping, name, out.ios);
}

// Here n is just checked for range; it does not enter the file name, so calls for different
// patterns write to the same name.
void Write_EDMA_Input(int n) {
  if (!phase1_ready(n)) return;
  const Refine_Phase_Type& ph = Job.Phases(1);
  // A fixed name, without the code: in the working directory, wherever the
  // control file stands.
  const std::string name = "edma.input";
  if (!Open_Output_Or_Stop(Unit_Flipping, name)) return;
  io::Line_Writer out{Unit_Flipping};
  for (const char* l : {"# EDMA input file from Pravelin", ""}) out.put(l);
  out.put("title " + Title_Text());
  for (const char* l : {"# keywords describing the file output", "", "inputfile superflip.xplor",
                        "outputbase superflip", "export edma.ins", "centerofcharge yes"})
    out.put(l);
  // The numberofatoms keyword below refers to this composition, so both inputs use the same cell
  // content.
  out.put(Flipping_Composition_Line(Job));
  for (const char* l : {"numberofatoms composition", "plimit 1.5 sigma", "", "# keywords describing crystallographic data"})
    out.put(l);
  out.put(cell_line(ph));
  out.put("");
  out.put("# Space group  " + std::string(korv::trimmed(ph.SpG.HM_Symbol)));
  out.put("");
  put_symmetry(out, ph);
  Close_Output(Unit_Flipping, name, out.ios);
}

}  // namespace refine
