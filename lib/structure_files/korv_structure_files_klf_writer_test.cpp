// Tests of the KLF writers: the written text line by line for NaCl (Fm-3m)
// and an alpha-quartz-like hexagonal cell (P 32 2 1), the beta/U comment
// lines against beta_ij = 2 pi^2 a*_i a*_j U_ij, and wide value texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_test_files.h"
#include "korv_test_lines.h"
#include "korv_test_structures.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_klf_writer_test {

using korv::test::make_atom_list;
using korv::test::unit_lines;

constexpr int test_unit = 77;

Atom_Type make_atom(std::string_view label, std::string_view symbol, Vec3f x, float biso, float occ) {
  Atom_Type a;
  set_text(a.label, label);
  set_text(a.chem_symbol, symbol);
  a.x = x;
  a.biso = biso;
  a.occ = occ;
  return a;
}

std::string pad(std::string_view s, size_t n) { return fixed_text(s, n); }

// Runs a writer on an in-memory unit and returns its lines.
template <class F>
std::vector<std::string> capture(F&& write) {
  return unit_lines(test_unit, [&](int u) { EXPECT_EQ(write(u), io::io_ok); });
}

const std::string info_field = "# " + pad("None", 40);

// Written lines read back by the keyword structure reader.
void read_back(const std::vector<std::string>& written, Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms) {
  size_t len = 256;
  for (const auto& l : written) len = std::max(len, l.size());
  const Array1<std::string> lines = test::line_array(written, len);
  Init_Err_Structure_Files();
  Read_KLF_Structure(lines, lines.size(), cell, spg, atoms);
}

TEST(KlfWriter, NaClHeaderAndAtomsLineByLine) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.6402f, 5.6402f, 5.6402f}}, Vec3f{{90.f, 90.f, 90.f}}, cell, std::nullopt,
                   Vec3f{{0.0003f, 0.0003f, 0.0003f}}, Vec3f{{0.f, 0.f, 0.f}});
  Space_Group_Type spg;
  spg.Spg_Number = 225;
  set_text(spg.HM_Symbol, "F m -3 m");
  Atom_Type na = make_atom("Na", "Na", Vec3f{{0.f, 0.f, 0.f}}, 0.85f, 1.0f);
  na.biso_std = 0.03f;
  na.charge = 1.0f;
  Atom_Type cl = make_atom("Cl", "Cl", Vec3f{{0.5f, 0.5f, 0.5f}}, 0.75f, 1.0f);
  cl.biso_std = 0.02f;
  cl.charge = -1.0f;
  const Atom_List_Type atoms = make_atom_list({na, cl});

  const auto lines = capture([&](int u) { return Write_KLF(u, cell, spg, atoms, "NaCl rock salt   "); });
  const std::string a16 = pad(" 5.6402(3)", 16), n16 = pad(" 90.0000", 16);
  const std::string z14 = pad(" 0.00000", 14), h14 = pad(" 0.50000", 14), one14 = pad(" 1.00000", 14);
  const std::vector<std::string> expected = {
      "TITLE NaCl rock salt",
      "!  Automatically generated KLF file (Write_KLF)",
      "!         a               b               c            alpha           beta            gamma",
      "Cell " + a16 + a16 + a16 + n16 + n16 + n16,
      "!     Space Group # 225",
      "Spgr  F m -3 m            ",
      "!      Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    "
      "Charge    Info",
      "Atom      Na  Na   " + z14 + z14 + z14 + pad(" 0.85(3)", 14) + one14 + "    0.00    1.00   " + info_field,
      "Atom      Cl  Cl   " + h14 + h14 + h14 + pad(" 0.75(2)", 14) + one14 + "    0.00   -1.00   " + info_field,
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(KlfWriter, EmptyListAndNoTitle) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.f, 4.f, 4.f}}, Vec3f{{90.f, 90.f, 90.f}}, cell);
  Space_Group_Type spg;
  spg.Spg_Number = 1;
  set_text(spg.HM_Symbol, "P 1");
  const auto lines = capture([&](int u) { return Write_KLF(u, cell, spg, Atom_List_Type{}); });
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "!  Automatically generated KLF file (Write_KLF)");
  EXPECT_EQ(lines[3], "!     Space Group #   1");
  EXPECT_EQ(lines[5], "!  No atoms ...");
  // natoms larger than the array: only the atoms held are written.
  Atom_List_Type bad = make_atom_list({make_atom("O1", "O", Vec3f{{0.1f, 0.2f, 0.3f}}, 1.f, 1.f)});
  bad.natoms = 5;
  const auto l2 = capture([&](int u) { return Write_KLF_Atoms(bad, u, cell); });
  EXPECT_EQ(l2.size(), 2u);
}

TEST(KlfWriter, LabelWidthFollowsLongestLabel) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.f, 4.f, 4.f}}, Vec3f{{90.f, 90.f, 90.f}}, cell);
  struct Case {
    std::string label;
    int m;
  };
  const std::vector<Case> cases = {{"O", 4}, {"Fe12", 4}, {"Fe_octa_site", 12}, {"ABCDEFGHIJKLMNOPQRST", 20}};
  for (const Case& c : cases) {
    const Atom_List_Type atoms = make_atom_list({make_atom(c.label, "O", Vec3f{{-0.25f, 0.f, 0.f}}, 1.f, 1.f),
                                                 make_atom("Si", "Si", Vec3f{{0.f, 0.f, 0.f}}, 1.f, 1.f)});
    const auto lines = capture([&](int u) { return Write_KLF_Atoms(atoms, u, cell); });
    ASSERT_EQ(lines.size(), 3u) << c.label;
    // "!", 5 blanks, m - 3 blanks, then the titles.
    EXPECT_EQ(lines[0].substr(0, static_cast<size_t>(c.m + 7)), "!" + std::string(c.m + 2, ' ') + "Atom")
        << c.label;
    const size_t L = static_cast<size_t>(c.m + 1);
    EXPECT_EQ(lines[1].substr(0, 7 + L), "Atom   " + std::string(L - c.label.size(), ' ') + c.label);
    EXPECT_EQ(lines[2].substr(0, 7 + L), "Atom   " + std::string(L - 2, ' ') + "Si");
    // Symbol after 2 blanks, first value field after 3 more; a negative
    // coordinate puts its sign in the field's first character.
    EXPECT_EQ(lines[1].substr(7 + L, 7), "  O    ");
    EXPECT_EQ(lines[1][7 + L + 7], '-');
    EXPECT_EQ(lines[2][7 + L + 7], ' ');
  }
}

// Values and deviations of a six-field anisotropic line, read back by the
// standard-deviation reader.
void six_values(const std::string& line, size_t start, std::vector<double>& v, std::vector<double>& s) {
  Array1<float> vv(10), ss(10);
  int n = 0;
  getnum_std(line.substr(start), vv, ss, n);
  ASSERT_EQ(n, 6) << line;
  v.clear();
  s.clear();
  for (int k = 1; k <= 6; ++k) {
    v.push_back(vv(k));
    s.push_back(ss(k));
  }
}

TEST(KlfWriter, AnisotropicLinesInBothConventions) {
  // Hexagonal cell of alpha-quartz: a* = 2 / (a sqrt 3), c* = 1 / c.
  const double a = 4.9134, c = 5.4052;
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.9134f, 4.9134f, 5.4052f}}, Vec3f{{90.f, 90.f, 120.f}}, cell);
  const double as = 2.0 / (a * std::sqrt(3.0)), cs = 1.0 / c;
  const double rs[3] = {as, as, cs};
  const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  const double pi2 = 2.0 * std::numbers::pi * std::numbers::pi;

  Atom_Type si = make_atom("Si1", "Si", Vec3f{{0.4697f, 0.f, 0.f}}, 0.5f, 0.5f);
  si.th_type = "aniso";
  si.u_type = "u_ij";
  si.u = Vec<float, 6>{{0.0066f, 0.0053f, 0.0060f, 0.00265f, -0.0004f, -0.0002f}};
  si.u_std = Vec<float, 6>{{0.0002f, 0.0003f, 0.0002f, 0.00015f, 0.0002f, 0.0002f}};
  Atom_Type sib = si;
  sib.u_type = "beta";
  sib.u = Vec<float, 6>{{0.0070f, 0.0056f, 0.0041f, 0.0028f, -0.0002f, -0.0004f}};
  Atom_Type iso = si;
  iso.th_type = "isotr";

  const auto lines = capture([&](int u) { return Write_KLF_Atoms(make_atom_list({si, sib, iso}), u, cell); });
  ASSERT_EQ(lines.size(), 8u);
  // U_ij line: values from column 7; its comment from column 8.
  EXPECT_EQ(lines[2].substr(0, 6), "U_ij  ");
  EXPECT_EQ(lines[2].substr(6, 14), pad(" 0.0066(2)", 14));
  EXPECT_EQ(lines[2].substr(6 + 3 * 14, 14), pad(" 0.00265(15)", 14));
  EXPECT_EQ(lines[2].substr(6 + 4 * 14, 14), pad("-0.0004(2)", 14));
  EXPECT_EQ(lines[3].substr(0, 7), "!Beta  ");
  // Values are shown to the digit of their converted deviation: they agree
  // within half of it, and the deviations convert like the values.
  std::vector<double> val, dev;
  six_values(lines[3], 7, val, dev);
  for (size_t k = 0; k < val.size(); ++k) {
    const double f = pi2 * rs[ij[k][0]] * rs[ij[k][1]];
    const double want = f * si.u(static_cast<int>(k) + 1), want_s = f * si.u_std(static_cast<int>(k) + 1);
    EXPECT_NEAR(val[k], want, 0.5 * want_s) << k;
    EXPECT_NEAR(dev[k], want_s, 0.5 * want_s) << k;
  }
  // Beta line: keyword, 1 blank, values from column 8; then the U comment.
  EXPECT_EQ(lines[5].substr(0, 7), "Beta   ");
  EXPECT_EQ(lines[5].substr(7, 14), pad(" 0.0070(2)", 14));
  EXPECT_EQ(lines[6].substr(0, 7), "!U_ij  ");
  six_values(lines[6], 7, val, dev);
  for (size_t k = 0; k < val.size(); ++k) {
    const double f = pi2 * rs[ij[k][0]] * rs[ij[k][1]];
    const double want = sib.u(static_cast<int>(k) + 1) / f, want_s = sib.u_std(static_cast<int>(k) + 1) / f;
    EXPECT_NEAR(val[k], want, 0.5 * want_s) << k;
    EXPECT_NEAR(dev[k], want_s, 0.5 * want_s) << k;
  }
  // The isotropic atom (last) gets no further line, whatever its u_type.
  EXPECT_EQ(lines[1].substr(0, 4), "Atom");
  EXPECT_EQ(lines[4].substr(0, 4), "Atom");
  EXPECT_EQ(lines[7].substr(0, 4), "Atom");
}

TEST(KlfWriter, ValueFieldWidensInsteadOfCutting) {
  struct Case {
    std::string text;
    int w;
    std::string want;
  };
  const std::vector<Case> cases = {
      {pad(" 0.5(1)", 30), 14, pad(" 0.5(1)", 14)},
      {pad(" 1234.5678(12)", 30), 14, " 1234.5678(12) "},     // 14 characters: one blank added
      {pad("-1024.50000(12)", 30), 14, "-1024.50000(12) "},   // 15 characters
      {pad("-1024.50000(12)", 30), 16, pad("-1024.50000(12)", 16)},
  };
  for (const Case& c : cases) EXPECT_EQ(klf_value_field(c.text, c.w), c.want) << c.text;
}

TEST(KlfWriter, WideValuesStayReadable) {
  // A coordinate and a cell length whose texts exceed their fields are read
  // back whole by the standard-deviation reader.
  Cell_Type cell;
  set_crystal_cell(Vec3f{{1234.5f, 5.f, 5.f}}, Vec3f{{90.f, 90.f, 90.f}}, cell, std::nullopt,
                   Vec3f{{0.00012f, 0.f, 0.f}}, Vec3f{{0.f, 0.f, 0.f}});
  Space_Group_Type spg;
  set_text(spg.HM_Symbol, "P 1");
  Atom_Type x = make_atom("X1", "C", Vec3f{{-1024.5f, 0.25f, 0.125f}}, 1.f, 1.f);
  x.x_std(1) = 0.00012f;
  const auto lines = capture([&](int u) { return Write_KLF(u, cell, spg, make_atom_list({x})); });
  ASSERT_EQ(lines.size(), 7u);
  Array1<float> v(10), s(10);
  int n = 0;
  getnum_std(lines[2].substr(5), v, s, n);
  ASSERT_EQ(n, 6);
  EXPECT_FLOAT_EQ(v(1), 1234.5f);
  EXPECT_NEAR(s(1), 0.00012f, 1e-7);
  EXPECT_FLOAT_EQ(v(2), 5.0f);
  const std::string& atom = lines[6];
  getnum_std(atom.substr(atom.find(" C ") + 2), v, s, n);
  ASSERT_EQ(n, 7);
  EXPECT_FLOAT_EQ(v(1), -1024.5f);
  EXPECT_NEAR(s(1), 0.00012f, 1e-7);
  EXPECT_FLOAT_EQ(v(2), 0.25f);
  EXPECT_FLOAT_EQ(v(3), 0.125f);
  EXPECT_FLOAT_EQ(v(5), 1.0f);
}

// Spin and Charge are F8.2 columns; a value too wide for them is written
// whole and reads back (to its two decimals), where the eight columns would
// hold asterisks.
TEST(KlfWriter, SpinAndChargeReadBack) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.f, 5.f, 5.f}}, Vec3f{{90.f, 90.f, 90.f}}, cell);
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  struct Case {
    float moment, charge;
    const char* columns;  // the two fields, when they fit
  };
  const Case cases[] = {
      {4.567f, 3.0f, "    4.57    3.00"},
      {-12.5f, -2.0f, "  -12.50   -2.00"},
      {123456.7f, -12345.6f, nullptr},  // neither fits
      {-2.5f, 1.0e6f, nullptr},         // the charge does not fit
  };
  for (const Case& c : cases) {
    Atom_Type a = make_atom("Fe1", "Fe", Vec3f{{0.f, 0.f, 0.f}}, 0.5f, 1.f);
    a.moment = c.moment;
    a.charge = c.charge;
    const auto written = capture([&](int u) { return Write_KLF(u, cell, spg, make_atom_list({a})); });
    ASSERT_EQ(written.size(), 7u);
    const std::string& line = written[6];
    EXPECT_EQ(line.find('*'), std::string::npos) << line;
    if (c.columns != nullptr) {
      EXPECT_NE(line.find(c.columns), std::string::npos) << line;
    }
    Cell_Type c2;
    Space_Group_Type g2;
    Atom_List_Type a2;
    read_back(written, c2, g2, a2);
    ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    ASSERT_EQ(a2.natoms, 1);
    EXPECT_NEAR(a2.atom(1).moment, c.moment, 0.006f + 1e-6f * std::fabs(c.moment)) << line;
    EXPECT_NEAR(a2.atom(1).charge, c.charge, 0.006f + 1e-6f * std::fabs(c.charge)) << line;
  }
}


// Write -> read through the KLF reader: cell with its deviations, group and
// atoms (an anisotropic U_ij atom comes back as beta, 2 pi^2 a*_i a*_j U_ij).
TEST(KlfWriter, RoundTripThroughReader) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.9134f, 4.9134f, 5.4052f}}, Vec3f{{90.f, 90.f, 120.f}}, cell, std::nullopt,
                   Vec3f{{0.0002f, 0.0002f, 0.0003f}}, Vec3f{{0.f, 0.f, 0.f}});
  Space_Group_Type spg;
  Set_SpaceGroup("P 32 2 1", spg);
  ASSERT_EQ(spg.Spg_Number, 154);
  Atom_Type si = make_atom("Si1", "Si", Vec3f{{0.4697f, 0.f, 0.f}}, 0.5f, 0.5f);
  si.x_std(1) = 0.0001f;
  si.th_type = "aniso";
  si.u_type = "u_ij";
  si.u = Vec<float, 6>{{0.0066f, 0.0053f, 0.0060f, 0.00265f, -0.0004f, -0.0008f}};
  si.u_std = Vec<float, 6>{{0.0002f, 0.0003f, 0.0002f, 0.00015f, 0.0002f, 0.0004f}};
  Atom_Type o = make_atom("O1", "O", Vec3f{{0.4135f, 0.2669f, 0.1191f}}, 0.9f, 1.0f);
  o.x_std = Vec3f{{0.0002f, 0.0002f, 0.0001f}};
  o.biso_std = 0.05f;
  const auto written = capture([&](int u) { return Write_KLF(u, cell, spg, make_atom_list({si, o}), "quartz"); });

  Cell_Type c2;
  Space_Group_Type g2;
  Atom_List_Type a2;
  read_back(written, c2, g2, a2);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(c2.cell_len(k), cell.cell_len(k));
    EXPECT_FLOAT_EQ(c2.cell_ang(k), cell.cell_ang(k));
    EXPECT_NEAR(c2.len_sigma(k), cell.len_sigma(k), 1e-7f);
  }
  EXPECT_EQ(g2.Spg_Number, 154);
  ASSERT_EQ(a2.natoms, 2);
  EXPECT_EQ(trimmed(a2.atom(1).label), "Si1");
  EXPECT_EQ(trimmed(a2.atom(2).label), "O1");
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(a2.atom(1).x(k), si.x(k));
    EXPECT_FLOAT_EQ(a2.atom(2).x(k), o.x(k));
    EXPECT_NEAR(a2.atom(2).x_std(k), o.x_std(k), 1e-7f);
  }
  EXPECT_FLOAT_EQ(a2.atom(2).biso, 0.9f);
  EXPECT_NEAR(a2.atom(2).biso_std, 0.05f, 1e-7f);
  EXPECT_FLOAT_EQ(a2.atom(1).occ, 0.5f);
  EXPECT_FLOAT_EQ(a2.atom(2).occ, 1.0f);
  EXPECT_EQ(trimmed(a2.atom(1).th_type), "aniso");
  EXPECT_EQ(trimmed(a2.atom(2).th_type), "isotr");
  const double as = 2.0 / (4.9134 * std::sqrt(3.0)), cs = 1.0 / 5.4052;
  const double rs[3] = {as, as, cs};
  const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  const double pi2 = 2.0 * std::numbers::pi * std::numbers::pi;
  for (int k = 0; k < 6; ++k) {
    const double want = pi2 * rs[ij[k][0]] * rs[ij[k][1]] * si.u(k + 1);
    EXPECT_NEAR(a2.atom(1).u(k + 1), want, 1e-4 * std::fabs(want)) << k;
  }
}

// A group whose symbol does not give back its operators (P-1 with the
// centre at 1/8,1/8,1/8) is written as SYMM lines and reads back to the
// same operators; labels longer than five characters come back whole.
TEST(KlfWriter, GroupWithoutItsSymbolAndLongLabels) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.f, 6.f, 7.f}}, Vec3f{{80.f, 95.f, 100.f}}, cell);
  Space_Group_Type spg;
  Array1<std::string> gen(1, blank_text(40));
  set_text(gen(1), "-x+1/4,-y+1/4,-z+1/4");
  Set_SpaceGroup(" ", spg, &gen, 1, "gen");
  ASSERT_EQ(spg.Multiplicity, 2);
  Atom_Type a = make_atom("Oxygen12", "O", Vec3f{{0.3f, 0.2f, 0.1f}}, 0.9f, 1.0f);
  Atom_Type c = make_atom("Ce_centre", "Ce", Vec3f{{0.125f, 0.125f, 0.125f}}, 0.5f, 0.5f);
  const auto written = capture([&](int u) { return Write_KLF(u, cell, spg, make_atom_list({a, c}), "shifted"); });
  int nsymm = 0;
  for (const auto& l : written) {
    EXPECT_NE(l.rfind("Spgr", 0), 0u) << l;
    if (l.rfind("SYMM ", 0) == 0) ++nsymm;
  }
  EXPECT_EQ(nsymm, 2);
  size_t len = 256;
  for (const auto& l : written) len = std::max(len, l.size());
  const Array1<std::string> lines = test::line_array(written, len);
  Cell_Type c2;
  Space_Group_Type g2;
  Atom_List_Type a2;
  Read_KLF_Structure(lines, lines.size(), c2, g2, a2);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  ASSERT_EQ(g2.Multiplicity, 2);
  // The inversion keeps its translation 1/4,1/4,1/4.
  bool shifted = false;
  for (int i = 1; i <= 2; ++i)
    if (g2.SymOp(i).Rotation(1, 1) == -1)
      shifted = std::fabs(g2.SymOp(i).Translation(1) - 0.25f) < 1e-5f &&
                std::fabs(g2.SymOp(i).Translation(3) - 0.25f) < 1e-5f;
  EXPECT_TRUE(shifted);
  ASSERT_EQ(a2.natoms, 2);
  EXPECT_EQ(trimmed(a2.atom(1).label), "Oxygen12");
  EXPECT_EQ(trimmed(a2.atom(2).label), "Ce_centre");
  EXPECT_EQ(a2.atom(1).mult, 2);
  EXPECT_EQ(a2.atom(2).mult, 1);  // on the shifted centre
  // A tabulated group is still written by its symbol.
  Space_Group_Type p21c;
  Set_SpaceGroup("P 1 21/c 1", p21c);
  const auto w2 = capture([&](int u) { return write_klf_space_group(u, p21c); });
  ASSERT_EQ(w2.size(), 2u);
  EXPECT_EQ(trimmed(w2[1]), "Spgr  P 1 21/c 1");
}

}  // namespace korv_structure_files_klf_writer_test

}  // namespace korv
