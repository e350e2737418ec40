// Writer of the short structural CIF (variant code 2).
#include "korv_structure_files_cif_writer.h"

#include <algorithm>
#include <numbers>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_text.h"

namespace korv {

namespace {

// setnum_std text without its trailing blanks (a leading blank kept).
std::string num_text(float value, float stdev) {
  std::string t = blank_text(30);
  setnum_std(value, stdev, t);
  return std::string(trimmed(t));
}

std::string padded(std::string_view name, size_t n) { return fixed_text(name, std::max(n, name.size())); }

struct Writer {
  int lun;
  int status = io::io_ok;
  void line(std::string_view s) {
    if (status != io::io_ok) return;
    status = io::write_line(lun, s);
  }
  void section(std::string_view heading) {
    line(" ");
    line("#" + std::string(77, '='));
    line(" ");
    line(heading);
    line(" ");
  }
};

// The six U of an atom and their deviations; false when its parameter type
// is none of u_ij, beta, b_ij.
bool atom_u(const Atom_Type& a, const Cell_Type& cell, Vec<float, 6>& u, Vec<float, 6>& s) {
  const std::string t = l_case(trimmed(a.u_type));
  if (t == "u_ij") {
    u = a.u;
    s = a.u_std;
  } else if (t == "beta") {
    u = convert_betas_u(a.u, cell);
    s = convert_betas_u(a.u_std, cell);
  } else if (t == "b_ij") {
    const double f = 8.0 * std::numbers::pi * std::numbers::pi;
    for (int k = 1; k <= 6; ++k) {
      u(k) = static_cast<float>(a.u(k) / f);
      s(k) = static_cast<float>(a.u_std(k) / f);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

int Write_CIF_Structure(std::string_view filename, int code, std::string_view block_name, const Cell_Type& cell,
                        const Space_Group_Type& spg, const Atom_List_Type& atoms) {
  Init_Err_Structure_Files();
  if (code != 2) {
    set_structfiles_error(" Write_CIF_Structure: only the structural CIF (code 2) is written");
    return io::io_bad_value;
  }
  const std::string name(trimmed(filename));
  // A connection of the process to this very file is closed first and its
  // unit reused; otherwise the first free unit.  No other file is touched.
  int lun = -1;
  for (int u = 1; u <= 499 && lun < 0; ++u)
    if (u != io::stdin_unit && u != io::stdout_unit && io::unit_connected(u) && io::unit_name(u) == name) {
      io::close_unit(u);
      lun = u;
    }
  if (lun < 0) get_logunit(lun);
  if (lun < 0) {
    set_structfiles_error(" Write_CIF_Structure: no free unit to open " + std::string(trimmed(filename)));
    return io::io_open_failed;
  }
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  int ios = io::open_unit(lun, name, how);
  if (ios != io::io_ok) {
    set_structfiles_error(" Error opening the CIF file " + name + ": " + io::iostat_text(ios));
    return ios;
  }

  Writer w{lun};
  w.line(std::string(66, '#'));
  w.line("###    CIF file from Korvlib, contains only structural data    ###");
  w.line(std::string(66, '#'));
  w.line(" ");
  const std::string_view bn = trimmed(block_name);
  w.line(bn.empty() ? std::string("data_?") : "data_" + std::string(bn));
  w.line(" ");

  w.section("# 6. CRYSTAL DATA");
  w.line(padded("_symmetry_cell_setting", 37) + "?");
  w.line(padded("_symmetry_space_group_name_H-M", 37) + "'" + std::string(trimmed(spg.HM_Symbol)) + "'");
  w.line(padded("_symmetry_space_group_name_Hall", 37) + "'" + std::string(trimmed(spg.Hall_Symbol)) + "'");
  w.line(" ");
  w.line("loop_");
  w.line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  const int nops = std::min(spg.Multiplicity, spg.SymopSymb.size());
  for (int i = 1; i <= nops; ++i) w.line("'" + std::string(trimmed(spg.SymopSymb(i))) + "'");
  w.line(" ");
  const char* cell_names[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                               "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int k = 1; k <= 6; ++k) {
    const float v = k <= 3 ? cell.cell_len(k) : cell.cell_ang(k - 3);
    const float s = k <= 3 ? cell.len_sigma(k) : cell.ang_sigma(k - 3);
    w.line(padded(cell_names[k - 1], 37) + std::string(trimmed(adjustl(num_text(v, s)))));
  }
  w.line(padded("_cell_volume", 31) + io::fmt("(f14.4)", cell.cell_vol));

  w.section("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  w.line("loop_");
  for (const char* n : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                        "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"})
    w.line(std::string("    ") + n);
  w.line(padded("    _atom_site_adp_type", 37) + "# Not in version 2.0.1");
  w.line("    _atom_site_type_symbol");

  const int n = std::min(atoms.natoms, atoms.atom.size());
  std::vector<int> aniso;
  const double eight_pi2 = 8.0 * std::numbers::pi * std::numbers::pi;
  for (int i = 1; i <= n; ++i) {
    const Atom_Type& a = atoms.atom(i);
    std::string row = " " + std::string(trimmed(a.label));
    for (int k = 1; k <= 3; ++k) row += " " + num_text(a.x(k), a.x_std(k));
    const std::string th = l_case(trimmed(a.th_type));
    std::string adp = ".";
    std::string utext = "?";
    if (th == "isotr") {
      utext = num_text(static_cast<float>(a.biso / eight_pi2), static_cast<float>(a.biso_std / eight_pi2));
      adp = "Uiso";
    } else if (th == "aniso") {
      Vec<float, 6> u{}, s{};
      if (atom_u(a, cell, u, s)) {
        // U_eq (Fischer & Tillmanns 1988); written without a deviation.
        utext = num_text(u_equiv(cell, u), 0.0f);
        adp = "Uani";
        aniso.push_back(i);
      }
    }
    row += " " + utext;
    // Site occupancy: occ x M / m.
    const float f = a.mult >= 1 ? static_cast<float>(spg.Multiplicity) / static_cast<float>(a.mult) : 1.0f;
    row += " " + num_text(a.occ * f, a.occ_std * f);
    row += " " + adp + " " + fixed_text(a.scatt_symbol, 4);
    w.line(row);
  }

  if (!aniso.empty()) {
    w.line(" ");
    w.line("loop_");
    for (const char* nm : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                           "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                           "_atom_site_aniso_U_23", "_atom_site_aniso_type_symbol"})
      w.line(std::string("    ") + nm);
    for (int i : aniso) {
      const Atom_Type& a = atoms.atom(i);
      Vec<float, 6> u{}, s{};
      atom_u(a, cell, u, s);
      std::string row = " " + std::string(trimmed(a.label));
      for (int k = 1; k <= 6; ++k) row += " " + num_text(u(k), s(k));
      row += "  " + fixed_text(a.scatt_symbol, 4);
      w.line(row);
    }
  }

  ios = io::close_unit(lun);
  if (w.status != io::io_ok) ios = w.status;
  if (ios != io::io_ok) set_structfiles_error(" Error writing the CIF file " + name + ": " + io::iostat_text(ios));
  return ios;
}

}  // namespace korv
