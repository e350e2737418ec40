// Tests of the structural CIF writer (code 2): NaCl in Fm-3m line by line,
// site occupancies occ x M / m, the equivalent U (U11 + U22 + U33)/3 of
// anisotropic atoms worked by hand, long rows kept whole, the
// unit of another open file left alone and I/O errors reported.
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>
#include <unistd.h>

#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_structure_files_lines.h"
#include "korv_test_files.h"
#include "korv_test_structures.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_cif_writer_test {

using korv::test::make_atom_list;
using korv::test::read_lines;

std::string temp_path(const std::string& name) {
  // named by the process: other runs of the suite may be at work
  return (std::filesystem::temp_directory_path() / ("sf5_cif_" + std::to_string(::getpid()) + "_" + name)).string();
}

Atom_Type make_atom(std::string_view label, std::string_view symbol, Vec3f x, float biso, float occ, int mult) {
  Atom_Type a;
  set_text(a.label, label);
  set_text(a.scatt_symbol, symbol);
  set_text(a.chem_symbol, symbol);
  a.x = x;
  a.biso = biso;
  a.occ = occ;
  a.mult = mult;
  return a;
}

std::string pad(std::string_view s, size_t n) { return fixed_text(s, n); }
const std::string rule = "#" + std::string(77, '=');

TEST(CifWriter, NaClStructuralFileLineByLine) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.6402f, 5.6402f, 5.6402f}}, Vec3f{{90.f, 90.f, 90.f}}, cell, std::nullopt,
                   Vec3f{{0.0003f, 0.0003f, 0.0003f}}, Vec3f{{0.f, 0.f, 0.f}});
  Space_Group_Type spg;
  Set_SpaceGroup("F m -3 m", spg);
  ASSERT_EQ(spg.Multiplicity, 192);
  // Library occupancies of the full sites 4a and 4b: m / M = 4 / 192.
  const Atom_List_Type atoms =
      make_atom_list({make_atom("Na", "Na", Vec3f{{0.f, 0.f, 0.f}}, 0.85f, 4.f / 192.f, 4),
                      make_atom("Cl", "Cl", Vec3f{{0.5f, 0.5f, 0.5f}}, 0.75f, 4.f / 192.f, 4)});
  const std::string path = temp_path("nacl.cif");
  Init_Err_Structure_Files();
  ASSERT_EQ(Write_CIF_Structure(path + "   ", 2, "NaCl   ", cell, spg, atoms), io::io_ok);
  EXPECT_FALSE(StructFiles_Error_Flag);
  const auto L = read_lines(path);

  std::vector<std::string> head = {
      std::string(66, '#'),
      "###    CIF file from Korvlib, contains only structural data    ###",
      std::string(66, '#'),
      " ", "data_NaCl", " ",
      " ", rule, " ", "# 6. CRYSTAL DATA", " ",
      pad("_symmetry_cell_setting", 37) + "?",
      "_symmetry_space_group_name_H-M       'F m -3 m'",
      "_symmetry_space_group_name_Hall      '" + std::string(trimmed(spg.Hall_Symbol)) + "'",
      " ", "loop_", "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'"};
  EXPECT_EQ(head[1].size(), 66u);
  ASSERT_GE(L.size(), head.size() + 192);
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(L[i], head[i]) << "line " << i + 1;
  EXPECT_EQ(trimmed(spg.Hall_Symbol), "-F 4 2 3");
  size_t p = head.size();
  for (int k = 1; k <= 192; ++k, ++p) EXPECT_EQ(L[p], "'" + std::string(trimmed(spg.SymopSymb(k))) + "'");
  EXPECT_EQ(L[head.size()], "'x,y,z'");

  // a^3 of the cubic cell, by hand in double.
  const double vol = 5.6402 * 5.6402 * 5.6402;
  std::vector<std::string> tail = {
      " ",
      "_cell_length_a                       5.6402(3)",
      "_cell_length_b                       5.6402(3)",
      "_cell_length_c                       5.6402(3)",
      "_cell_angle_alpha                    90.0000",
      "_cell_angle_beta                     90.0000",
      "_cell_angle_gamma                    90.0000",
      "",  // volume, checked below
      " ", rule, " ", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", " ",
      "loop_", "    _atom_site_label", "    _atom_site_fract_x", "    _atom_site_fract_y",
      "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy",
      "    _atom_site_adp_type              # Not in version 2.0.1", "    _atom_site_type_symbol",
      // U = B / 8 pi^2: 0.85 -> 0.010765, 0.75 -> 0.009499; full sites -> 1.
      " Na  0.00000  0.00000  0.00000  0.01077  1.00000 Uiso Na  ",
      " Cl  0.50000  0.50000  0.50000  0.00950  1.00000 Uiso Cl  "};
  ASSERT_EQ(L.size(), p + tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tail[i].empty()) {
      const std::string& v = L[p + i];
      ASSERT_EQ(v.size(), 45u);
      EXPECT_EQ(v.substr(0, 31), pad("_cell_volume", 31));
      EXPECT_NEAR(std::stod(v.substr(31)), vol, 2e-3);
      EXPECT_EQ(v.substr(31, 14).find('.'), 9u);  // F14.4
      continue;
    }
    EXPECT_EQ(L[p + i], tail[i]) << "line " << p + i + 1;
  }
  std::remove(path.c_str());
}

// Numbers of an atom-site row: label, x, y, z, U, occ (values before "(").
std::vector<double> row_numbers(const std::string& row) {
  std::vector<double> v;
  Array1<std::string> w(10);
  for (auto& s : w) s = blank_text(40);
  int n = 0;
  getword(row, w, n);
  for (int i = 2; i <= 6 && i <= n; ++i) v.push_back(std::stod(std::string(trimmed(w(i)))));
  return v;
}

TEST(CifWriter, OccupanciesUequivAndAnisoLoop) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.9134f, 4.9134f, 5.4052f}}, Vec3f{{90.f, 90.f, 120.f}}, cell);
  Space_Group_Type spg;
  Set_SpaceGroup("P 32 2 1", spg);
  ASSERT_EQ(spg.Multiplicity, 6);
  Atom_Type si = make_atom("Si1", "Si", Vec3f{{0.4697f, 0.f, 0.f}}, 0.5f, 0.5f, 3);  // 3a, full: 1
  si.th_type = "aniso";
  si.u_type = "u_ij";
  si.u = Vec<float, 6>{{0.0066f, 0.0053f, 0.0060f, 0.00265f, -0.0001f, -0.0002f}};
  si.u_std = Vec<float, 6>{{0.0002f, 0.0003f, 0.0002f, 0.00015f, 0.0001f, 0.0002f}};
  Atom_Type o1 = make_atom("O1", "O", Vec3f{{0.4135f, 0.2669f, 0.1191f}}, 0.9f, 1.0f, 6);   // 6c, full: 1
  Atom_Type o2 = make_atom("O2", "O", Vec3f{{-0.2f, 0.1f, -0.3f}}, 0.9f, 0.3f, 6);         // 6c: 0.3
  Atom_Type o3 = o2;
  set_text(o3.label, "O3");
  o3.th_type = "aniso";
  o3.u_type = "b_ij";
  o3.u = Vec<float, 6>{{0.8f, 0.8f, 0.6f, 0.4f, 0.f, 0.f}};
  const std::string path = temp_path("quartz.cif");
  ASSERT_EQ(Write_CIF_Structure(path, 2, "", cell, spg, make_atom_list({si, o1, o2, o3})), io::io_ok);
  const auto L = read_lines(path);
  std::remove(path.c_str());
  ASSERT_GT(L.size(), 14u);
  EXPECT_EQ(L[4], "data_?");

  size_t r = 0;
  while (r < L.size() && L[r] != "    _atom_site_type_symbol") ++r;
  ASSERT_LT(r + 4, L.size());
  const auto s1 = row_numbers(L[r + 1]), s2 = row_numbers(L[r + 2]), s3 = row_numbers(L[r + 3]);
  // The equivalent U is (U11 + U22 + U33)/3 = 0.0059667, not the metric
  // (1/3)[(4/3)(U11 + U22 - U12) + U33] = 0.0061111 of the hexagonal cell.
  EXPECT_NEAR(s1[3], 0.0059667, 6e-6);
  EXPECT_NEAR(s1[4], 1.0, 1e-5);  // 0.5 x 6 / 3
  EXPECT_NEAR(s2[4], 1.0, 1e-5);
  EXPECT_NEAR(s3[4], 0.3, 1e-5);  // not divided by the first atom's
  EXPECT_EQ(L[r + 1].substr(L[r + 1].size() - 10), " Uani Si  ");
  EXPECT_EQ(L[r + 2].substr(L[r + 2].size() - 10), " Uiso O   ");
  // Negative values: one blank before them, two before non-negative ones.
  EXPECT_NE(L[r + 3].find(" O2 -0.2"), std::string::npos);
  EXPECT_NE(L[r + 3].find("  0.1"), std::string::npos);

  // Anisotropic loop: Si as stored, O3 from B_ij / 8 pi^2.
  size_t q = r;
  while (q < L.size() && L[q] != "    _atom_site_aniso_type_symbol") ++q;
  ASSERT_EQ(q + 3, L.size());
  EXPECT_EQ(L[q - 8], "loop_");
  EXPECT_EQ(L[q - 9], " ");
  EXPECT_EQ(L[q + 1], " Si1  0.0066(2)  0.0053(3)  0.0060(2)  0.00265(15) -0.00010(10) -0.0002(2)  Si  ");
  Array1<std::string> w(10);
  for (auto& s : w) s = blank_text(40);
  int n = 0;
  getword(L[q + 2], w, n);
  ASSERT_EQ(n, 8);
  EXPECT_EQ(trimmed(w(1)), "O3");
  const double f = 8.0 * std::numbers::pi * std::numbers::pi;
  const double b[6] = {0.8, 0.8, 0.6, 0.4, 0.0, 0.0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(std::stod(std::string(trimmed(w(k + 2)))), b[k] / f, 6e-6) << k;
}

// The equivalent U of an anisotropic atom is the mean of U11, U22 and U33
// after the conversion of its parameters, on any axes.
TEST(CifWriter, EquivalentUIsTheMeanOfTheDiagonal) {
  struct Case {
    const char* what;
    Vec3f abc, angles;
    const char* type;
    Vec<float, 6> u;
    double ueq;  // by hand
  };
  const double f = 8.0 * std::numbers::pi * std::numbers::pi;
  const double t = 2.0 * std::numbers::pi * std::numbers::pi;
  const Case cases[] = {
      // monoclinic: (0.8 + 0.9 + 1.0)/3/8pi^2; the metric mean would be 0.011605
      {"b_ij monoclinic", {{5.f, 6.f, 7.f}}, {{90.f, 100.f, 90.f}}, "b_ij",
       {{0.8f, 0.9f, 1.0f, 0.01f, 0.02f, 0.03f}}, 2.7 / 3.0 / f},
      // u_ij on a triclinic cell, as stored
      {"u_ij triclinic", {{5.f, 6.f, 7.f}}, {{80.f, 105.f, 95.f}}, "u_ij",
       {{0.010f, 0.020f, 0.030f, 0.004f, -0.003f, 0.002f}}, 0.020},
      // beta on orthogonal axes: U_ii = beta_ii a_i^2 / 2pi^2
      {"beta orthorhombic", {{4.f, 5.f, 6.f}}, {{90.f, 90.f, 90.f}}, "beta",
       {{0.01f, 0.02f, 0.005f, 0.f, 0.f, 0.f}}, (0.01 * 16 + 0.02 * 25 + 0.005 * 36) / t / 3.0},
  };
  korv::test::Scratch_Dir dir("cif_ueq");
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  for (const Case& c : cases) {
    Cell_Type cell;
    set_crystal_cell(c.abc, c.angles, cell);
    Atom_Type o = make_atom("O1", "O", Vec3f{{0.1f, 0.2f, 0.3f}}, 0.5f, 1.0f, 1);
    o.th_type = "aniso";
    o.u_type = c.type;
    o.u = c.u;
    const std::string path = (dir.path / "ueq.cif").string();
    ASSERT_EQ(Write_CIF_Structure(path, 2, "ueq", cell, spg, make_atom_list({o})), io::io_ok) << c.what;
    const auto L = read_lines(path);
    size_t r = 0;
    while (r < L.size() && L[r] != "    _atom_site_type_symbol") ++r;
    ASSERT_LT(r + 1, L.size()) << c.what;
    const auto v = row_numbers(L[r + 1]);
    ASSERT_GE(v.size(), 4u) << c.what;
    EXPECT_NEAR(v[3], c.ueq, 5e-6) << c.what << ": " << L[r + 1];
  }
}

TEST(CifWriter, LongRowsKeptWhole) {
  // A 20-character label and wide value texts: every field reaches the file
  // whole, the ADP type and symbol last.
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10.f, 10.f, 10.f}}, Vec3f{{90.f, 90.f, 90.f}}, cell);
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  Atom_Type a = make_atom("ABCDEFGHIJKLMNOPQRST", "Fe", Vec3f{{-1234.567f, -2345.678f, -3456.789f}}, 789.5684f,
                          1000.f, 1);
  a.x_std = Vec3f{{0.0012f, 0.0023f, 0.0034f}};
  a.biso_std = 0.012f;
  a.occ_std = 0.0012f;
  const std::string path = temp_path("long.cif");
  ASSERT_EQ(Write_CIF_Structure(path, 2, "long", cell, spg, make_atom_list({a})), io::io_ok);
  const auto L = read_lines(path);
  std::remove(path.c_str());
  const std::string& row = L.back();
  EXPECT_EQ(row.substr(0, 21), " ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(row.substr(row.size() - 10), " Uiso Fe  ");
  EXPECT_NE(row.find(" -1234.5670(12) -2345.678(2) -3456.789(3) "), std::string::npos) << row;
  const auto v = row_numbers(row);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_NEAR(v[3], 789.5684 / (8.0 * std::numbers::pi * std::numbers::pi), 1e-4);
  EXPECT_NEAR(v[4], 1000.0, 1e-3);
}

TEST(CifWriter, OwnUnitAndReportedErrors) {
  // A file the caller holds on unit 61 stays open and intact.
  const std::string other = temp_path("other.txt");
  ASSERT_EQ(io::open_unit(61, other), io::io_ok);
  ASSERT_EQ(io::write_line(61, "first"), io::io_ok);
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.f, 4.f, 4.f}}, Vec3f{{90.f, 90.f, 90.f}}, cell);
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  const std::string path = temp_path("own.cif");
  ASSERT_EQ(Write_CIF_Structure(path, 2, "x", cell, spg, Atom_List_Type{}), io::io_ok);
  EXPECT_TRUE(io::unit_connected(61));
  EXPECT_EQ(io::write_line(61, "second"), io::io_ok);
  io::close_unit(61);
  EXPECT_EQ(read_lines(other), (std::vector<std::string>{"first", "second"}));
  // Empty list: the loop header is the end of the file.
  EXPECT_EQ(read_lines(path).back(), "    _atom_site_type_symbol");
  std::remove(other.c_str());
  std::remove(path.c_str());

  // The same file held open by the program is closed and rewritten.
  const std::string same = temp_path("same.cif");
  ASSERT_EQ(io::open_unit(62, same), io::io_ok);
  ASSERT_EQ(io::write_line(62, "old content"), io::io_ok);
  ASSERT_EQ(Write_CIF_Structure(same, 2, "same", cell, spg, Atom_List_Type{}), io::io_ok);
  EXPECT_FALSE(io::unit_connected(62));
  const auto sl = read_lines(same);
  ASSERT_FALSE(sl.empty());
  EXPECT_EQ(sl[0], std::string(66, '#'));
  EXPECT_EQ(sl[4], "data_same");
  std::remove(same.c_str());

  // A successful write leaves the error pair as the caller had it.
  set_structfiles_error(" an earlier failure");
  ASSERT_EQ(Write_CIF_Structure(same, 2, "same", cell, spg, Atom_List_Type{}), io::io_ok);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(std::string(trimmed(StructFiles_Error_Message)), " an earlier failure");
  std::remove(same.c_str());
  Init_Err_Structure_Files();

  // A file that cannot be opened, and an unknown variant code, are reported.
  EXPECT_NE(Write_CIF_Structure("/nonexistent_sf5_dir/x.cif", 2, "x", cell, spg, Atom_List_Type{}), io::io_ok);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_NE(StructFiles_Error_Message.find("/nonexistent_sf5_dir/x.cif"), std::string::npos);
  const std::string form = temp_path("form.cif");
  EXPECT_NE(Write_CIF_Structure(form, 3, "x", cell, spg, Atom_List_Type{}), io::io_ok);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_FALSE(io::file_exists(form));

  // A full disk, at once or part way: reported, and the older file stays
  // (the CIF, its profile form and the SHELX template).
  struct Kept {
    std::string file;
    std::function<int(const std::string&)> write;
  };
  const Kept kept[] = {
      {temp_path("kept.cif"), [&](const std::string& f) { return Write_CIF_Structure(f, 2, "x", cell, spg, Atom_List_Type{}); }},
      {temp_path("kept_profile.cif"), [](const std::string& f) { return Write_CIF_Powder_Profile(f, 1); }},
      {temp_path("kept.ins"),
       [&](const std::string& f) { return Write_Shelx_Template(f, 2, "x", 0.71f, 1, cell, spg, Atom_List_Type{}); }},
  };
  for (const Kept& k : kept) {
    for (long long limit : {0LL, 40LL}) {
      SCOPED_TRACE(k.file + " " + std::to_string(limit));
      { std::ofstream(k.file, std::ios::binary) << "an older file\n"; }
      io::set_write_fault(limit);
      EXPECT_NE(k.write(k.file), io::io_ok);
      io::set_write_fault(-1);
      std::ifstream in(k.file, std::ios::binary);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "an older file\n");
    }
    std::remove(k.file.c_str());
  }
}

// Rutile, TiO2, P 42/m n m (No. 136): Ti 2a (0,0,0), O 4f (x,x,0), x = 0.3048
// (Baur, Acta Cryst. 9 (1956) 515; a = 4.5937, c = 2.9587 A).
struct Rutile {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Rutile() {
    set_crystal_cell(Vec3f{{4.5937f, 4.5937f, 2.9587f}}, Vec3f{{90.f, 90.f, 90.f}}, cell, std::nullopt,
                     Vec3f{{0.0002f, 0.0002f, 0.0002f}}, Vec3f{{0.f, 0.f, 0.f}});
    Set_SpaceGroup("P 42/m n m", spg);
    atoms = make_atom_list({make_atom("Ti1", "Ti", Vec3f{{0.f, 0.f, 0.f}}, 0.42f, 2.f / 16.f, 2),
                            make_atom("O1", "O", Vec3f{{0.3048f, 0.3048f, 0.f}}, 0.60f, 4.f / 16.f, 4)});
  }
};

size_t find_line(const std::vector<std::string>& L, std::string_view start) {
  for (size_t i = 0; i < L.size(); ++i)
    if (L[i].rfind(start, 0) == 0) return i;
  return L.size();
}

// Column (1-based) of the first c in line, 0 when absent.
size_t column_of(const std::string& line, char c) {
  const size_t k = line.find(c);
  return k == std::string::npos ? 0 : k + 1;
}

TEST(CifWriter, SubmissionFormsLayout) {
  const Rutile r;
  ASSERT_EQ(r.spg.Multiplicity, 16);
  const std::string p0 = temp_path("form0.cif"), p1 = temp_path("form1.cif");
  ASSERT_EQ(Write_CIF_Structure(p0, 0, "rutile", r.cell, r.spg, r.atoms), io::io_ok);
  ASSERT_EQ(Write_CIF_Structure(p1, 1, "rutile", r.cell, r.spg, r.atoms), io::io_ok);
  const auto A = read_lines(p0), B = read_lines(p1);
  ASSERT_GT(A.size(), 300u);
  ASSERT_GT(B.size(), 300u);

  // Code 0: banner, data_global between rules; code 1 starts at the summary.
  EXPECT_EQ(A[0], std::string(78, '#'));
  EXPECT_EQ(A[1], "###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
  EXPECT_EQ(A[5], "data_global");
  EXPECT_EQ(A[8], "# PROCESSING SUMMARY (IUCr Office Use Only)");
  // The powder form has no banner; its summary opens a data_global block
  // (a CIF item outside a data block would make the file unreadable).
  EXPECT_EQ(B[0], rule);
  EXPECT_EQ(B[1], "data_global");
  EXPECT_EQ(B[4], "# PROCESSING SUMMARY (IUCr Office Use Only)");
  EXPECT_NE(find_line(B, "# 6. POWDER SPECIMEN AND CRYSTAL DATA"), B.size());
  EXPECT_EQ(find_line(B, "_exptl_crystal_F_000"), B.size());
  EXPECT_EQ(find_line(A, "_pd_spec_size_axial"), A.size());

  // "?" columns: 38 for ordinary items, 35 in the chemical section and for
  // "_pd_" items except _pd_meas_scan_method; comments in 42 or 43.
  struct Col {
    const std::vector<std::string>* L;
    const char* item;
    size_t q, hash;
  };
  const Col cols[] = {{&A, "_journal_year", 38, 0},
                      {&A, "_chemical_formula_sum", 35, 0},
                      {&A, "_publ_requested_category", 38, 42},
                      {&A, "_chemical_compound_source", 35, 43},
                      {&A, "_reflns_number_gt", 38, 41},
                      {&B, "_pd_spec_size_axial", 35, 43},
                      {&B, "_pd_meas_scan_method", 38, 42},
                      {&B, "_pd_block_diffractogram_id", 35, 38},
                      {&B, "_refine_ls_shift/su_max", 38, 42}};
  for (const Col& c : cols) {
    const size_t i = find_line(*c.L, c.item);
    ASSERT_LT(i, c.L->size()) << c.item;
    const std::string& l = (*c.L)[i];
    EXPECT_EQ(column_of(l, '?'), c.q) << l;
    EXPECT_EQ(column_of(l, '#'), c.hash) << l;
  }
  // A continued comment keeps its column.
  const size_t ax = find_line(B, "_pd_spec_size_axial");
  EXPECT_EQ(B[ax + 1], std::string(42, ' ') + "# equatorial plane");

  // Structure items as in the short form; the geometry template and the
  // character-set lines close the file.
  for (const auto* L : {&A, &B}) {
    const size_t d = find_line(*L, "data_rutile");
    ASSERT_LT(d, L->size());
    EXPECT_EQ((*L)[find_line(*L, "_cell_length_a")], pad("_cell_length_a", 37) + "4.5937(2)");
    EXPECT_EQ((*L)[find_line(*L, "_symmetry_space_group_name_H-M")], pad("_symmetry_space_group_name_H-M", 37) + "'P 42/m n m'");
    EXPECT_LT(find_line(*L, "# 9. ATOMIC COORDINATES"), find_line(*L, "# 10. MOLECULAR GEOMETRY"));
    EXPECT_EQ(L->back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
    EXPECT_EQ(L->back().size(), 35u);
    EXPECT_EQ((*L)[L->size() - 7], fixed_text("# may be added at this point.", 78));
  }
  std::remove(p0.c_str());
  std::remove(p1.c_str());
}

// Every variant reads back through our CIF reader with the same cell and
// atoms; gemmi (when installed) parses the files and finds the same items.
// Atoms read from a SHELX file carry no scattering symbol, and a label may be
// blank: every row must still hold its eight values.  O1 sits on the
// inversion centre 1b of P-1 (site factor 1/2), so the SHELX occupation 10.5
// is a full site and is written as 0.5 x 2 / 1 = 1.
TEST(CifWriter, RowsKeepEveryColumnWithoutScatteringSymbols) {
  Array1<std::string> lines(7);
  const char* text[] = {"TITL p-1",  "CELL 0.71073 5.0 6.0 7.0 90 90 90", "LATT 1", "SFAC C O",
                        "C1 1 0.1 0.2 0.3 11.0 0.02", "O1 2 0.5 0.5 0.5 10.5 0.03", "END"};
  for (int i = 1; i <= 7; ++i) lines(i) = fixed_text(text[i - 1], 80);
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Init_Err_Structure_Files();
  Read_Shelx_File(lines, 7, cell, spg, atoms);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(atoms.natoms, 2);
  ASSERT_TRUE(trimmed(atoms.atom(1).scatt_symbol).empty());
  set_text(atoms.atom(1).label, "");
  const std::string path = temp_path("no_scatt.cif");
  ASSERT_EQ(Write_CIF_Structure(path, 2, "shx", cell, spg, atoms), io::io_ok);

  // Rows of the atom-site loop: eight words each.
  const std::vector<std::string> out = read_lines(path);
  std::vector<std::vector<std::string>> rows;
  bool in_loop = false;
  for (const std::string& l : out) {
    if (l.find("_atom_site_type_symbol") != std::string::npos) {
      in_loop = true;
      continue;
    }
    if (!in_loop) continue;
    if (trimmed(l).empty()) break;
    std::vector<std::string> w;
    std::string rest(l);
    while (!trimmed(rest).empty()) {
      rest = adjustl(rest);
      const size_t e = rest.find(' ');
      w.push_back(rest.substr(0, e));
      rest = e == std::string::npos ? std::string() : rest.substr(e);
    }
    rows.push_back(w);
  }
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& w : rows) ASSERT_EQ(w.size(), 8u);
  EXPECT_EQ(rows[0][0], "?");
  EXPECT_EQ(rows[0][7], "C");
  EXPECT_EQ(rows[1][0], "O1");
  EXPECT_EQ(rows[1][5], "1.00000");
  EXPECT_EQ(rows[1][7], "O");

  File_Lines_Type fl;
  Load_File_Lines(path, fl);
  Cell_Type c2;
  Space_Group_Type g2;
  Atom_List_Type a2;
  Init_Err_Structure_Files();  // the reader leaves the pair to its caller
  Read_CIF_Structure(fl.line, fl.nlines, c2, g2, a2);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(a2.natoms, 2);
  EXPECT_EQ(trimmed(a2.atom(2).chem_symbol), "O");
  EXPECT_NEAR(a2.atom(2).x(3), 0.5, 1e-6);
}

TEST(CifWriter, WrittenFilesReadBack) {
  const Rutile r;
  for (int code : {0, 1, 2}) {
    const std::string path = "cif_writer_readback_" + std::to_string(code) + ".cif";
    ASSERT_EQ(Write_CIF_Structure(path, code, "rutile", r.cell, r.spg, r.atoms), io::io_ok);
    File_Lines_Type fl;
    Load_File_Lines(path, fl);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();  // the reader leaves the pair to its caller
    Read_CIF_Structure(fl.line, fl.nlines, cell, spg, atoms);
    ASSERT_FALSE(StructFiles_Error_Flag) << code << ": " << StructFiles_Error_Message;
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(cell.cell_len(k), r.cell.cell_len(k), 1e-4) << code;
    EXPECT_EQ(spg.Multiplicity, 16);
    ASSERT_EQ(atoms.natoms, 2);
    EXPECT_EQ(trimmed(atoms.atom(2).label), "O1");
    EXPECT_NEAR(atoms.atom(2).x(1), 0.3048, 1e-4);
    EXPECT_NEAR(atoms.atom(2).occ, 0.25, 1e-5);  // 4 / 16 of the 4f site
    EXPECT_NEAR(atoms.atom(2).biso, 0.60, 1e-3);
  }

  const std::string script =
      "import sys\n"
      "try:\n"
      "    import gemmi\n"
      "except ImportError:\n"
      "    sys.exit(77)\n"
      "for name in sys.argv[1:]:\n"
      "    doc = gemmi.cif.read_file(name)\n"
      "    b = doc.find_block('rutile')\n"
      "    labels = list(b.find_loop('_atom_site_label'))\n"
      "    ops = list(b.find_loop('_symmetry_equiv_pos_as_xyz'))\n"
      "    print(len(doc), b.find_value('_cell_length_a'), len(ops), ' '.join(labels))\n";
  {
    std::ofstream s("cif_writer_gemmi.py");
    s << script;
  }
  const std::string cmd =
      "/usr/bin/python3 cif_writer_gemmi.py cif_writer_readback_0.cif cif_writer_readback_1.cif "
      "cif_writer_readback_2.cif > cif_writer_gemmi.out 2> cif_writer_gemmi.err";
  const int rc = std::system(cmd.c_str());
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 gemmi not present";
  ASSERT_EQ(WEXITSTATUS(rc), 0) << (read_lines("cif_writer_gemmi.err").empty() ? "" : read_lines("cif_writer_gemmi.err").back());
  const auto out = read_lines("cif_writer_gemmi.out");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "2 4.5937(2) 16 Ti1 O1");  // data_global and the structure block
  EXPECT_EQ(out[1], "2 4.5937(2) 16 Ti1 O1");
  EXPECT_EQ(out[2], "1 4.5937(2) 16 Ti1 O1");
}

TEST(CifWriter, TitleGivenAsBlockNameBecomesOneWord) {
  const Rutile r;
  ASSERT_EQ(Write_CIF_Structure("cif_writer_title.cif", 2, "  rutile TiO2\tat 300 K ", r.cell, r.spg, r.atoms),
            io::io_ok);
  const auto lines = read_lines("cif_writer_title.cif");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "data_rutile_TiO2_at_300_K"), lines.end());
}

}  // namespace korv_structure_files_cif_writer_test

}  // namespace korv
