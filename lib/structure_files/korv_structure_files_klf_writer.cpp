// Writers of the keyword structure file (.klf): header block and atom table.
#include "korv_structure_files_klf_writer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_error_pair.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

constexpr int value_text_length = 30;  // texts of setnum_std

// Value text of setnum_std (30 characters, left-justified).  A value
// without a deviation beyond the eight columns of setnum_std (1e7 and
// more, -1e6 and less) is written whole, with two decimals: setnum_std
// would keep two of its digits and the file would not read back.
std::string value_text(float value, float stdev) {
  std::string t = blank_text(value_text_length);
  const float y = value + 0.001f;
  if (!(std::fabs(stdev) >= 1.0e-7f) && std::isfinite(value) && (y > 0.0f ? y > 9999999.0f : -y > 999999.0f)) {
    const std::string whole(trimmed(io::fixed_or_whole(value, 8, 2)));
    t.replace(0, std::min(whole.size(), t.size()), whole.substr(0, t.size()));
    if (whole.size() > t.size()) t = whole;
    return t;
  }
  setnum_std(value, stdev, t);
  return t;
}

// Six A14 value fields of anisotropic parameters.
std::string six_fields(const Vec<float, 6>& v, const Vec<float, 6>& s) {
  std::string out;
  for (int k = 1; k <= 6; ++k) out += klf_value_field(value_text(v(k), s(k)), 14);
  return out;
}

// True when the group built from spg's Hermann-Mauguin symbol has exactly
// spg's operators (translations compared modulo the lattice of integers).
bool symbol_rebuilds(const Space_Group_Type& spg) {
  const std::string_view hm = trimmed(spg.HM_Symbol);
  if (hm.empty() || hm == "Unknown" || spg.Multiplicity < 1) return false;
  Error_Pair_Guard saved(Symm_Error_Flag, Symm_Error_Message);
  Space_Group_Type g;
  init_err_symm();
  Set_SpaceGroup(hm, g);
  const bool ok_build = !Symm_Error_Flag && g.Multiplicity == spg.Multiplicity;
  saved.restore();
  if (!ok_build) return false;
  const int n = std::min(spg.Multiplicity, spg.SymOp.size());
  for (int i = 1; i <= n; ++i) {
    bool found = false;
    for (int j = 1; j <= std::min(g.Multiplicity, g.SymOp.size()) && !found; ++j) {
      if (!(g.SymOp(j).Rotation == spg.SymOp(i).Rotation)) continue;
      bool same = true;
      for (int k = 1; k <= 3; ++k) {
        const float d = g.SymOp(j).Translation(k) - spg.SymOp(i).Translation(k);
        same = same && std::fabs(d - std::round(d)) < 1.0e-4f;
      }
      found = same;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

// The space group of a keyword file: its symbol when the symbol gives back
// the same operators, otherwise every operator on a SYMM line (a group with
// no tabulated symbol, or one in a setting its symbol does not name).
int write_klf_space_group(int lun, const Space_Group_Type& spg) {
  io::Line_Writer w{lun};
  w.put("!     Space Group # " + io::fmt("(i3)", spg.Spg_Number));
  // A record without operators has only its symbol to give.
  if (spg.Multiplicity < 1 || symbol_rebuilds(spg)) {
    w.put("Spgr  " + fixed_text(spg.HM_Symbol, 20));
  } else {
    w.put("!  The space group by all its operators");
    const int n = std::min({spg.Multiplicity, spg.SymopSymb.size()});
    for (int i = 1; i <= n; ++i) w.put("SYMM " + std::string(trimmed(spg.SymopSymb(i))));
  }
  return w.ios;
}

namespace {

void atom_table(io::Line_Writer& w, const Atom_List_Type& atoms, const Cell_Type& cell) {
  // Never read past the list: natoms beyond the array is cut to its size.
  const int n = std::min(atoms.natoms, atoms.atom.size());
  if (n < 1) {
    w.put("!  No atoms ...");
    return;
  }
  // Label width: longest label (at least 4), field one wider.
  int m = 4;
  for (int i = 1; i <= n; ++i) m = std::max(m, len_trim(atoms.atom(i).label));
  const int L = m + 1;
  w.put("!" + std::string(5 + (m - 3), ' ') +
        "Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge    Info");
  for (int i = 1; i <= n; ++i) {
    const Atom_Type& a = atoms.atom(i);
    const std::string_view lab = trimmed(a.label);
    std::string s = "Atom   ";
    s += std::string(L - static_cast<int>(lab.size()), ' ');
    s += lab;
    s += "  ";
    s += fixed_text(a.chem_symbol, 2);
    s += "   ";
    for (int k = 1; k <= 3; ++k) s += klf_value_field(value_text(a.x(k), a.x_std(k)), 14);
    s += klf_value_field(value_text(a.biso, a.biso_std), 14);
    s += klf_value_field(value_text(a.occ, a.occ_std), 14);
    // Spin and Charge, F8.2; a value too wide is written whole after a blank,
    // and so is a charge that fills its columns after the moment's digits.
    s += io::fixed_or_whole(a.moment, 8, 2);
    s += io::fixed_apart(a.charge, 8, 2);
    s += "   # ";
    s += fixed_text(a.info, 40);
    w.put(s);

    if (trimmed(a.th_type) != "aniso") continue;
    const std::string_view ut = trimmed(a.u_type);
    if (ut == "beta") {
      w.put("Beta   " + six_fields(a.u, a.u_std));
      w.put("!U_ij  " + six_fields(convert_betas_u(a.u, cell), convert_betas_u(a.u_std, cell)));
    } else if (ut == "u_ij") {
      w.put("U_ij  " + six_fields(a.u, a.u_std));
      w.put("!Beta  " + six_fields(convert_u_betas(a.u, cell), convert_u_betas(a.u_std, cell)));
    }
  }
}

}  // namespace

std::string klf_value_field(std::string_view text, int w) {
  const int n = len_trim(text);
  if (n < w) return fixed_text(text, static_cast<size_t>(w));
  return std::string(text.substr(0, static_cast<size_t>(n))) + " ";
}

int Write_KLF(int lun, const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
              std::optional<std::string_view> title) {
  io::Line_Writer w{lun};
  if (title) w.put("TITLE " + std::string(trimmed(*title)));
  w.put("!  Automatically generated KLF file (Write_KLF)");
  w.put("!         a               b               c            alpha           beta            gamma");
  std::string s = "Cell ";
  for (int k = 1; k <= 3; ++k) s += klf_value_field(value_text(cell.cell_len(k), cell.len_sigma(k)), 16);
  for (int k = 1; k <= 3; ++k) s += klf_value_field(value_text(cell.cell_ang(k), cell.ang_sigma(k)), 16);
  w.put(s);
  if (w.ios == io::io_ok) w.keep(write_klf_space_group(lun, spg));
  atom_table(w, atoms, cell);
  return w.ios;
}

int Write_KLF_Atoms(const Atom_List_Type& atoms, int lun, const Cell_Type& cell) {
  io::Line_Writer w{lun};
  atom_table(w, atoms, cell);
  return w.ios;
}

int Write_KLF_Atoms(const Atom_List_Type& atoms, const Cell_Type& cell) {
  return Write_KLF_Atoms(atoms, io::stdout_unit, cell);
}

}  // namespace korv
