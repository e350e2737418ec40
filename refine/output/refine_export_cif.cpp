// Short CIF of the phases: symmetry, cell and atom sites with their
// standard deviations.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_error_pair.h"
#include "korv_io_line_writer.h"
#include "korv_math_3d_vectors.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_internal.h"
#include "refine_run_arrays.h"
#include "refine_file_codes.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// The report writer gives its own unit the same number, so the two files cannot be open at once.
// Write_Simple_CIF therefore calls Close_Run_Unit before it opens the file and Close_Output when
// the last line is out.
constexpr int Unit_Cif = 61;
// Divides an isotropic B to give U: B = 0.5 becomes U = 0.00633, and its deviation is scaled the
// same way.
constexpr double Eight_Pi2 = 78.95683520871486;  // 8 pi^2

const std::string Separator = "#" + std::string(77, '=');

// Value and deviation of refined parameter k (code 0 or out of range: none).
bool refined(int k, float& v, float& s) {
  const Refined_Param_Type& P = Run_Arrays.Param;
  // On false, v and s keep what the caller put there, so callers set their fallback first. The
  // highest index accepted is one below the size of VALX, and SVALX is read under that same bound,
  // so the two arrays must be equally long.
  if (k < 1 || k > P.N_Refined || k > P.VALX.size() - 1) return false;
  v = P.VALX(k);
  s = P.SVALX(k);
  return true;
}

// A parameter that is not refined has deviation 0, so callers can pass any code without testing it
// first.
float sigma_of(int k) {
  float v = 0, s = 0;
  return refined(k, v, s) ? s : 0.0f;
}

}  // namespace

// The stored a.Mult is taken only while g has the multiplicity of the phase's own group. When the
// whole group is larger, say 8 operators against 4 in ph.SpG, the positions are counted again in g
// from the coordinates. The result is at least 1, because callers divide by the site factor made
// from it.
int output_detail::Site_Multiplicity(const Refine_Atom_Type& a, const Refine_Phase_Type& ph,
                                     const korv::Space_Group_Type& g) {
  if (a.Mult > 0 && g.Multiplicity == ph.SpG.Multiplicity) return a.Mult;
  return std::max(1, korv::get_multip_pos(korv::Vec3f{{a.Values(1), a.Values(2), a.Values(3)}}, g));
}

// A system name stored with the group wins. Without one the system is worked out from the rotation
// parts of the operators, and "?", the CIF mark for an unknown value, is returned whenever that
// fails.
std::string output_detail::Cif_Cell_Setting(const korv::Space_Group_Type& g) {
  const std::string_view system = korv::trimmed(g.Crystal_System);
  if (!system.empty()) return std::string(system);
  // The proper rotations of the Laue class: each distinct rotation, an
  // improper one times -1; their axes give the crystal system.
  korv::Array1<korv::Mat3i> rot(48);
  int n = 0;
  for (int k = 1; k <= std::min(g.Multiplicity, g.SymOp.size()); ++k) {
    korv::Mat3i r = g.SymOp(k).Rotation;
    // Negating a 3x3 matrix flips the sign of its determinant, so an improper rotation becomes a
    // proper one: the mirror x,-y,z turns into the twofold axis -x,y,-z, and the inversion into
    // the identity.
    if (korv::determ_a_i(r) < 0)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i, j) = -r(i, j);
    // Operators that differ by a translation or by the inversion now have equal matrices and count
    // once. For x,y,z and -x,-y,-z both matrices are the identity, so n stays 1.
    bool seen = false;
    for (int m = 1; m <= n && !seen; ++m) seen = rot(m) == r;
    if (seen) continue;
    // Checked before the store, since rot has a fixed length and ++n would step past its end.
    if (n == rot.size()) return "?";
    rot(++n) = r;
  }
  if (n < 1) return "?";
  // The call below reports failure through the library's global flag, so the flag has to be read
  // while this guard is still in scope, as the return after it does.
  const korv::Error_Pair_Guard saved(korv::Symm_Error_Flag, korv::Symm_Error_Message);
  int s = 0;
  std::string letter(1, ' ');
  korv::get_crystal_system_r_op(n, rot, s, letter);
  // Tested before the lookup, so that Crystal_System_Names is indexed with 1 to 7 only.
  if (korv::Symm_Error_Flag || s < 1 || s > 7) return "?";
  return std::string(korv::Crystal_System_Names(s));
}

// Works in a 40 character buffer and cuts the trailing blanks only. Leading blanks may stay, which
// is why the report's cell lines go through Left_Value.
std::string Value_Text(float value, float sigma) {
  std::string l(40, ' ');
  korv::setnum_std(value, sigma, l);
  return l.substr(0, static_cast<size_t>(korv::len_trim(l)));
}

// Codes 1, 5 and 10 count with either sign, but 6 only when negative: Jbt = 6 gives false and Jbt
// = -6 gives true.
bool Magnetic_Type_Phase(const Refine_Phase_Type& ph) {
  const int jbt = std::abs(ph.Jbt);
  return jbt == 1 || jbt == 5 || jbt == 10 || ph.Jbt == -6;
}

// Picks the text that holds the element, strips blanks, falls back to the label, then sets the
// case. Both atom loops and the scattering type loop take their symbol from here, so the entries
// agree. Short results are padded to 6 characters, so compare them with that in mind.
std::string Cif_Type_Symbol(const Refine_Atom_Type& a, bool magnetic_phase) {
  static const char* models[] = {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "MPOL"};
  // Padded to exactly 4 characters so that the comparison with the 4 letter model names is exact.
  const std::string typ = korv::fixed_text(a.Typ, 4);
  std::string t(korv::trimmed(typ));
  bool model = false;
  for (const char* m : models)
    if (typ == m) model = true;
  // Keeps at most two characters and drops a digit in second place: "O1" gives "O", "Fe1" gives
  // "Fe".
  auto two_letters = [](std::string s) {
    s.resize(2, ' ');
    if (std::isdigit(static_cast<unsigned char>(s[1]))) s[1] = ' ';
    return std::string(korv::trimmed(s));
  };
  if (model) t = two_letters(korv::fixed_text(a.Label, 2));
  // Characters 2 and 3 hold the element in a magnetic form-factor name: "MFE3" gives "FE", which
  // the case step below makes "Fe", and "MO2" gives "O2" and then "O".
  if (magnetic_phase && (a.N_t == 1 || a.N_t == 3)) t = two_letters(typ.substr(1, 2));
  // CIF type symbols: element letters first, then charge or other text.
  std::string out;
  for (char c : t)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  // Text that does not start with a letter cannot serve as a symbol. The leading letters of the
  // label, two at most, replace it: Typ "23NA" with label "Na1" gives "Na". A label without a
  // leading letter ends as "X".
  if (out.empty() || !std::isalpha(static_cast<unsigned char>(out[0]))) {
    out.clear();
    for (char c : std::string(korv::trimmed(a.Label)))
      if (std::isalpha(static_cast<unsigned char>(c)) && out.size() < 2) out += c;
      else break;
    if (out.empty()) out = "X";
  }
  // Only the first two characters change case, so a charge stays as it is: "FE+3" becomes "Fe+3".
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  if (out.size() > 1 && std::isalpha(static_cast<unsigned char>(out[1])))
    out[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[1])));
  // a field of 6 characters, trailing blanks kept
  return out.size() < 6 ? korv::fixed_text(out, 6) : out;
}

std::string Cif_Block_Name(std::string_view phase_name, int k, std::set<std::string>& used) {
  // The first word of the name. A CIF 1.1 block name takes every printable
  // non-blank ASCII character; any other character (a tab, a letter
  // outside ASCII) becomes one "_".
  std::string word(korv::trimmed(phase_name));
  // For a name of blanks the search returns npos; the min turns that into the full length, so the
  // word becomes empty and the phase_ name below applies.
  word.erase(0, std::min(word.find_first_not_of(' '), word.size()));
  const size_t b = word.find(' ');
  if (b != std::string::npos) word.resize(b);
  std::string w;
  for (size_t i = 0; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (c > 32 && c < 127) {
      w += static_cast<char>(c);
      continue;
    }
    w += '_';
    // the continuation bytes of a UTF-8 character go with it
    if (c >= 0xC0)
      while (i + 1 < word.size() && (static_cast<unsigned char>(word[i + 1]) & 0xC0) == 0x80) ++i;
  }
  if (w.empty()) w = "phase_" + std::to_string(k);
  std::string name = w;
  // The phase number is tried first and a counter after it. If "Fe" is taken, phase 3 becomes
  // "Fe_3", then "Fe_3_2", "Fe_3_3" and so on until a name is free. The chosen name joins used, so
  // the caller must pass one set for the whole file.
  if (used.count(name)) name = w + "_" + std::to_string(k);
  for (int extra = 2; used.count(name); ++extra) name = w + "_" + std::to_string(k) + "_" + std::to_string(extra);
  used.insert(name);
  return name;
}

// A blank follows the block name when more text, or padding, comes after the first word and that
// word was kept unchanged: "Fe2O3 alpha" gives "data_Fe2O3 ". A renamed or altered word gets none.
std::string Cif_Data_Line(std::string_view phase_name, int k, std::set<std::string>& used) {
  const size_t from = std::min(phase_name.find_first_not_of(' '), phase_name.size());
  const size_t to = std::min(phase_name.find(' ', from), phase_name.size());
  const std::string block = Cif_Block_Name(phase_name, k, used);
  return "data_" + block + (to < phase_name.size() && block == phase_name.substr(from, to - from) ? " " : "");
}

void Equivalent_U(const korv::Vec<float, 6>& u, const korv::Vec<float, 6>& su, float& ueq, float& sueq) {
  // Ueq = (U11 + U22 + U33) / 3, sigma(Ueq) = (sigma U11 + sigma U22 + sigma U33) / 3
  ueq = (u(1) + u(2) + u(3)) / 3.0f;
  // The deviations are averaged, not added in quadrature, so three of 0.003 give 0.003 where
  // independent errors would give 0.0017.
  sueq = (su(1) + su(2) + su(3)) / 3.0f;
}

// An n above the number of phases is cut to it, and an invalid pattern falls back to 1, unlike in
// Write_CIF_Report, which then writes nothing. Without patterns, or if the file does not open, the
// function returns before any output.
void Write_Simple_CIF(const std::string& name, int n, int pattern) {
  n = std::min(n, Job.Phases.size());
  if (pattern < 1 || pattern > Job.Patterns.size()) pattern = 1;
  if (Job.Patterns.size() < 1) return;
  Close_Run_Unit(Unit_Cif);
  if (!Open_Output_Or_Stop(Unit_Cif, name)) return;
  io::Line_Writer out{Unit_Cif};
  const std::string hashes(78, '#');
  out.put(hashes);
  out.put("###      Pravelin-generated Simple CIF       (version: November 2017)      ###");
  out.put("###      Simple CIF for structure visualization and exchange               ###");
  out.put(hashes);
  out.put(" ");
  out.put(Separator);
  out.put("# One data block per structure; each block repeats the sections below.");
  out.put("# The name after data_ is the first word of the phase name, made unique");
  out.put("# within the file.");
  const Refine_Pattern_Type& pat = Job.Patterns(pattern);
  const bool job_refined = std::abs(pat.Job) <= 1;
  std::set<std::string> used;
  // Atoms of all phases lie one after another in Job.Atoms; a0 counts those before phase k, whose
  // atoms are a0 + 1 to a0 + nat.
  int a0 = 0;
  for (int k = 1; k <= n; ++k) {
    const Refine_Phase_Type& ph = Job.Phases(k);
    // The whole group of a phase given by its operators (Cen 2 beside the
    // list, or the centring of its symbol left out of it).
    const korv::Space_Group_Type g = Whole_Group(ph);
    // Magnetic atoms carry their magnetic form-factor name in Typ.
    const bool magnetic = Magnetic_Type_Phase(ph);
    // A negative Nat counts as 0, and the range stops at the end of the array: with 12 atoms and
    // a0 = 8, Nat = 5 gives 4.
    const int nat = std::clamp(ph.Nat, 0, Job.Atoms.size() - a0);
    out.put(" ");
    out.put(Cif_Data_Line(ph.Phase_Name, k, used));
    out.put(" ");
    out.put(Separator);
    out.put(" ");
    out.put(" ");
    out.put("_symmetry_cell_setting                " + Cif_Cell_Setting(g));
    out.put("_symmetry_space_group_name_H-M       '" + std::string(korv::trimmed(g.HM_Symbol)) + "'");
    out.put("_symmetry_space_group_name_Hall      '" + std::string(korv::trimmed(g.Hall_Symbol)) + "'");
    out.put(" ");
    out.put("loop_");
    out.put("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
    for (int i = 1; i <= std::min(g.Multiplicity, g.SymopSymb.size()); ++i)
      out.put("'" + std::string(korv::trimmed(g.SymopSymb(i))) + "'");
    out.put(" ");
    // Cell: refined values with deviations for a refinement job, stored ones otherwise.
    const Pattern_Phase_Type& pp = pat.Phase(k);
    // Element 0 stays unused so that the index equals the cell parameter number 1 to 6.
    std::string cell_text[7];
    for (int j = 1; j <= 6; ++j) {
      float v = pp.Cell_Par(j), s = 0.0f;
      if (job_refined) {
        float rv = 0, rs = 0;
        // The codes of the six cell parameters sit at positions 6 to 11 of Numbers. A code of 0
        // leaves the stored value with deviation 0.
        if (refined(pp.Params.Numbers(5 + j), rv, rs)) v = rv, s = rs;
      }
      cell_text[j] = Value_Text(v, s);
    }
    // For these classes b repeats the text of a, deviation included, and the angles are printed
    // from the stored cell without deviation; c keeps its own text.
    if (ph.Laue_Number >= 8 && ph.Laue_Number <= 12) {
      cell_text[2] = cell_text[1];
      for (int j = 4; j <= 6; ++j) cell_text[j] = Value_Text(pp.Cell_Par(j), 0.0f);
    }
    const char* cell_names[] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (int j = 1; j <= 6; ++j) out.put(korv::fixed_text(cell_names[j - 1], 37) + cell_text[j]);
    // Cell_Volume(2) is a variance, so 0.04 prints as a deviation of 0.2; the max keeps a negative
    // one from reaching the square root.
    out.put(korv::fixed_text("_cell_volume", 37) +
            Value_Text(pp.Cell_Volume(1), std::sqrt(std::max(0.0f, pp.Cell_Volume(2)))));
    out.put("_cell_formula_units_Z                ?");
    out.put("_cell_measurement_temperature        ?");
    out.put("_cell_special_details");
    out.put("; ?");
    out.put(";");
    out.put("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
    out.put(" ");
    out.put("loop_");
    for (const char* item : {"    _atom_site_label", "    _atom_site_fract_x", "    _atom_site_fract_y",
                             "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy",
                             "    _atom_site_adp_type", "    _atom_site_type_symbol"})
      out.put(item);
    const float M = static_cast<float>(std::max(1, g.Multiplicity));
    const float F = ph.Occ_Scale > 0.0f ? ph.Occ_Scale : 1.0f;
    // Values 13 to 18 are betas, converted with ph.Cell. The deviations go through the same
    // conversion, and fabs drops any sign it gives them.
    auto u_of = [&](const Refine_Atom_Type& a, korv::Vec<float, 6>& u, korv::Vec<float, 6>& su) {
      korv::Vec<float, 6> b{}, sb{};
      for (int i = 1; i <= 6; ++i) {
        b(i) = a.Values(12 + i);
        sb(i) = sigma_of(a.Numbers(12 + i));
      }
      u = korv::convert_betas_u(b, ph.Cell);
      su = korv::convert_betas_u(sb, ph.Cell);
      for (int i = 1; i <= 6; ++i) su(i) = std::fabs(su(i));
    };
    bool any_aniso = false;
    for (int j = a0 + 1; j <= a0 + nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      std::string row = " " + std::string(korv::trimmed(korv::fixed_text(a.Label, 6)));
      for (int i = 1; i <= 3; ++i) row += " " + Value_Text(a.Values(i), sigma_of(a.Numbers(i)));
      std::string adp;
      if (a.N_t == 0 || a.N_t == 1 || a.N_t == 4) {
        float b = a.Values(4), sb = 0, rv = 0, rs = 0;
        if (refined(a.Numbers(4), rv, rs)) b = rv, sb = rs;
        row += " " + Value_Text(static_cast<float>(b / Eight_Pi2), static_cast<float>(sb / Eight_Pi2));
        adp = "Uiso";
      } else if (a.N_t == 2 || a.N_t == 3 || a.N_t == 5) {
        korv::Vec<float, 6> u{}, su{};
        u_of(a, u, su);
        float ueq = 0, sueq = 0;
        Equivalent_U(u, su, ueq, sueq);
        row += " " + Value_Text(ueq, sueq);
        adp = "Uani";
        any_aniso = true;
      } else {
        // No displacement model: the value is unknown, the row stays whole.
        row += " ?";
        adp = ".";
      }
      const int m = Site_Multiplicity(a, ph, g);
      // Values(5) includes the site factor m / M and the scale F; dividing by both gives the
      // chemical occupancy. With M = 8, m = 4 and F = 1 a value of 0.5 prints as 1, and a
      // deviation of 0.01 as 0.02.
      const float site = static_cast<float>(m) / M;
      row += " " + Value_Text(a.Values(5) / site / F, sigma_of(a.Numbers(5)) / site / F);
      row += " " + adp + " " + Cif_Type_Symbol(a, magnetic);
      out.put(row);
    }
    // Written only when the site loop met an anisotropic atom, since a loop without values is not
    // CIF.
    if (any_aniso) {
      out.put(" ");
      out.put("loop_");
      // The U names follow the order of u(1) to u(6): 11, 22, 33, 12, 13, 23. Changing one order
      // without the other would mislabel the values.
      for (const char* item : {"    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ", "    _atom_site_aniso_U_22  ",
                               "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ", "    _atom_site_aniso_U_13  ",
                               "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"})
        out.put(item);
      for (int j = a0 + 1; j <= a0 + nat; ++j) {
        const Refine_Atom_Type& a = Job.Atoms(j);
        // Must select the same N_t codes as the Uani branch above, or a site marked Uani would
        // lack its row here.
        if (a.N_t != 2 && a.N_t != 3 && a.N_t != 5) continue;
        korv::Vec<float, 6> u{}, su{};
        u_of(a, u, su);
        std::string row = " " + std::string(korv::trimmed(korv::fixed_text(a.Label, 6)));
        for (int i = 1; i <= 6; ++i) row += " " + Value_Text(u(i), su(i));
        row += "  " + Cif_Type_Symbol(a, magnetic);
        out.put(row);
      }
    }
    out.put(" ");
    out.put(Separator);
    out.put(" ");
    out.put(Separator);
    out.put("# Further structures may follow here, each with its own data_ block");
    out.put("# and the sections above.");
    out.put(Separator);
    // Steps over the full Nat, not the clamped nat, to reach the first atom of the next phase.
    a0 += std::max(0, ph.Nat);
  }
  out.put(" ");
  out.put("# The following lines test the character set of files sent by network");
  out.put("# e-mail or other means; they are not part of the CIF data set.");
  out.put("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  out.put("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./");
  Close_Output(Unit_Cif, name, out.ios);
}

}  // namespace refine
