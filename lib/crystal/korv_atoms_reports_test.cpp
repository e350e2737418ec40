// Atom-list reports: the atoms block and the positions in the cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_test_structures.h"


namespace korv_atoms_reports_test {
using namespace korv;

using korv::test::make_atom_list;
using korv::test::space_group;
using korv::test::split_lines;
using korv::test::unit_lines;

// Runs the atom-list reports against small structures and compares their output character by
// character. The atom helper builds a record, make_atom_list wraps records in a list, and
// unit_lines passes a unit to the report and hands back the lines written to it. Expected columns
// are assembled from counted blanks, so a shift of one column fails. The position reports are also
// checked through the records they fill: counts, labels, coordinates and multiplicities.
constexpr int kUnit = 78;

// Everything not set here keeps the record's initial value, and the expected lines rely on that:
// zero occupancy and multiplicity, and "None" as the comment text. set_text fills the fixed-width
// fields.
Atom_Type atom(const char* label, const char* chem, Vec3f x) {
  Atom_Type a;
  set_text(a.label, label);
  set_text(a.chem_symbol, chem);
  a.x = x;
  return a;
}

// Columns 1 to 4 are blank because the first field of these lines starts at column 5.
const std::string kB4(4, ' ');

TEST(WriteAtomList, ShortFormColumns) {
  Atom_Type a = atom("Si1", "Si", Vec3f{{0.125f, 0.125f, 0.125f}});
  a.biso = 0.5f;
  a.occ = 1.0f;
  a.mult = 8;
  // Twelve characters from column 5 end at 16, where the symbol goes, so the final "3" is lost.
  Atom_Type b = atom("LongLabel123", "O", Vec3f{{-0.5f, 0.0f, 0.25f}});
  set_text(b.info, "from file");
  const auto lines = unit_lines(kUnit, [&](int u) { Write_Atom_List(make_atom_list({a, b}), 0, u); });
  const std::vector<std::string> expected = {
      "",
      "        Atoms information:",
      "        ------------------",
      "",
      kB4 + "Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult",
      kB4 + std::string(75, '='),
      kB4 + "Si1" + std::string(8, ' ') + "Si" + std::string(3, ' ') +
          "    0.1250    0.1250    0.1250    0.5000    1.0000" + "        8" + "  None",
      // The chemical symbol and the first real overwrite the long label.
      kB4 + "LongLabel12" + "O " + "   " + "   -0.5000    0.0000    0.2500    0.0000    0.0000" + "        0" +
          "  from file",
  };
  EXPECT_EQ(lines, expected);
}

TEST(WriteAtomList, LongFormShowsInactiveAtomsAndOtherLevelsOnlyTheTitle) {
  Atom_Type a = atom("Mn1", "Mn", Vec3f{{0.0f, 0.5f, 0.25f}});
  a.active = false;
  a.moment = 2.5f;
  a.charge = -1.0f;
  a.mult = 4;
  const auto lines = unit_lines(kUnit, [&](int u) { Write_Atom_List(make_atom_list({a}), 1, u); });
  // Four title lines, two heading lines and one atom.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4],
            kB4 + "Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult");
  EXPECT_EQ(lines[5], kB4 + std::string(102, '='));
  EXPECT_EQ(lines[6], kB4 + "Mn1" + std::string(8, ' ') + "Mn" + std::string(3, ' ') +
                          "    0.0000    0.5000    0.2500    0.0000    0.0000    2.5000   -1.0000" +
                          std::string(5, ' ') + "-" + "        4" + "  None");
  EXPECT_EQ(lines[6][95], '-');  // column 96

  // Any level other than 0 or 1 skips headings and atom lines; with no anisotropic atom in the
  // list, just the four title lines remain.
  const auto title_only = unit_lines(kUnit, [&](int u) { Write_Atom_List(make_atom_list({a}), 2, u); });
  EXPECT_EQ(title_only.size(), 4u);
  Atom_List_Type empty;
  // An empty list replaces even the title with a notice between blank lines.
  Allocate_Atom_List(0, empty);
  const auto none = unit_lines(kUnit, [&](int u) { Write_Atom_List(empty, 0, u); });
  EXPECT_EQ(none, (std::vector<std::string>{"", "  => No atoms provided!", ""}));
}

TEST(WriteAtomList, AnisotropicTableWithPrincipalAxes) {
  // Orthorhombic cell: U_cart = U, principal axes along a, b, c, r.m.s. =
  // sqrt(U_ii); B = 8 pi^2 U; beta_ii = 2 pi^2 U_ii / a_i^2.
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.0f, 5.0f, 6.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Atom_Type a = atom("Fe1", "Fe", Vec3f{{0, 0, 0}});
  a.th_type = "aniso";
  a.u_type = "u_ij";
  a.u = Vec<float, 6>{{0.01f, 0.02f, 0.04f, 0.0f, 0.0f, 0.0f}};
  // Copied once all fields are set, so the two atoms differ in label and in the sign of U33.
  Atom_Type b = a;
  set_text(b.label, "Fe2");
  b.u(3) = -0.04f;
  const auto lines = unit_lines(kUnit, [&](int u) { Write_Atom_List(make_atom_list({a, b}), 0, u, &cell); });
  // Six title and heading lines, two atom lines, four lines opening the table and ten per atom:
  // three rows, the axes heading, three axes, two isotropic values and a blank. That is 6 + 2 + 4
  // + 20 = 32.
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], kB4 + "Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23");
  EXPECT_EQ(lines[11], kB4 + std::string(85, '='));
  EXPECT_EQ(lines[12], kB4 + "Fe1" + std::string(8, ' ') + "u_ij" +
                           "    0.010000    0.020000    0.040000    0.000000    0.000000    0.000000");
  // Each U times 8 pi^2 = 78.9568, for example 0.02 gives 1.579137.
  EXPECT_EQ(lines[13], std::string(15, ' ') + "B_ij" +
                           "    0.789568    1.579137    3.158273    0.000000    0.000000    0.000000");
  // With 2 pi^2 = 19.7392, the first value is 19.7392 * 0.01 / 16 = 0.012337 and the third 19.7392
  // * 0.04 / 36 = 0.021932.
  EXPECT_EQ(lines[14], std::string(15, ' ') + "Beta" +
                           "    0.012337    0.015791    0.021932    0.000000    0.000000    0.000000");
  EXPECT_EQ(lines[15],
            "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  const char* values[] = {"   0.01000", "   0.02000", "   0.04000"};
  const char* rms[] = {"       0.10000", "       0.14142", "       0.20000"};
  for (int k = 0; k < 3; ++k) {
    const std::string& l = lines[16 + static_cast<size_t>(k)];
    // Left margin, eigenvalue, separator, three components of 11 characters, closing bracket and
    // r.m.s. value: 87 in total. The offsets below follow from these widths.
    ASSERT_EQ(l.size(), 15u + 10 + 14 + 33 + 1 + 14);
    EXPECT_EQ(l.substr(0, 15), std::string(15, ' '));
    EXPECT_EQ(l.substr(15, 10), values[k]);
    EXPECT_EQ(l.substr(25, 14), "          ---(");
    // Vector k lies along axis k, so its component k has size 1. Dropping four characters also
    // drops the sign, since an eigenvector may point either way.
    EXPECT_EQ(l.substr(39 + 11 * static_cast<size_t>(k), 11).substr(4), "1.00000");
    EXPECT_EQ(l.substr(72, 1), ")");
    EXPECT_EQ(l.substr(73), rms[k]);
  }
  EXPECT_EQ(lines[19], "               Isotropic temperature factor Uequiv(A**2):   0.0233");
  // 0.023333 * 78.9568 = 1.8423, taken from the unrounded mean; the printed 0.0233 would give
  // 1.8397.
  EXPECT_EQ(lines[20], "               Isotropic temperature factor Bequiv(A**2):   1.8423");
  EXPECT_EQ(lines[21], "");
  // Second atom: a negative eigenvalue, no r.m.s., Uequiv still the mean.
  const std::string& neg = lines[28];
  // The negative value stays in third place: for these diagonal matrices the expected order
  // follows the axes, not the size.
  EXPECT_EQ(neg.substr(15, 10), "  -0.04000");
  EXPECT_EQ(neg.substr(25, 14), "          --- ");
  EXPECT_EQ(neg.substr(72), "   -> Matrix U non-positive definite!");
  EXPECT_EQ(lines[29], "               Isotropic temperature factor Uequiv(A**2):  -0.0033");
}

TEST(WriteAtomList, WithoutACellOnlyTheConversionsThatNeedNone) {
  Atom_Type a = atom("Fe1", "Fe", Vec3f{{0, 0, 0}});
  a.th_type = "aniso";
  a.u_type = "b_ij";
  // Chosen as 8 pi^2 * 0.01, so the converted U row reads 0.010000.
  a.u = Vec<float, 6>{{0.789568f, 0, 0, 0, 0, 0}};
  Atom_Type b = a;
  b.u_type = "beta";
  Atom_Type c = a;
  c.u_type = "U_IJ";  // not a known kind: nothing
  const auto lines = unit_lines(kUnit, [&](int u) { Write_Atom_List(make_atom_list({a, b, c}), 0, u); });
  // Four title lines, two headings, three atoms and four lines opening the table leave three rows:
  // two for "b_ij", one for "beta" and none for the unknown kind.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[13].substr(15, 4), "b_ij");
  EXPECT_EQ(lines[14], std::string(15, ' ') + "U_ij" +
                           "    0.010000    0.000000    0.000000    0.000000    0.000000    0.000000");
  EXPECT_EQ(lines[15].substr(15, 4), "beta");
}

TEST(WriteAtomsInCell, ListingAndPositions) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10.0f, 10.0f, 10.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Atom_Positions_List_Type pos;
  const auto lines = unit_lines(kUnit, [&](int u) {
    // x = 1.125 lies outside the cell and has to be listed as 0.12500, which the 10 Angstrom edge
    // turns into 1.25000.
    Write_Atoms_In_Cell(space_group("P 1"), cell, make_atom_list({atom("Si1", "Si", Vec3f{{1.125f, 0.25f, 0.5f}})}),
                        pos, u);
  });
  const std::vector<std::string> expected = {
      "",
      "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ",
      "     =============================================== ",
      "",
      "",
      " => Equivalent positions of atom: Si1                 ",
      "                                    x         y         z          Xc        Yc        Zc",
      "       Si1_1                    0.12500   0.25000   0.50000     1.25000   2.50000   5.00000",
      "",
      "",
  };
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(pos.natoms, 1);
  EXPECT_EQ(pos.atom(1).mult, 1);
  EXPECT_EQ(pos.atom(1).chem_symbol, "Si");
}

TEST(WriteAtomsInCell, CentringAndEdgePositions) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.0f, 5.0f, 5.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  struct Case {
    const char* symbol;
    Vec3f x;
    int mult;
  };
  // Special positions, where many operators lead to the same site: the count has to be that of
  // distinct sites and not of operators.
  const Case cases[] = {
      {"I m m m", Vec3f{{0, 0, 0}}, 2},
      {"F d -3 m", Vec3f{{0.125f, 0.125f, 0.125f}}, 8},
      {"P -1", Vec3f{{0.9999f, 0.5f, 0.0f}}, 1},  // -x = 0.0001: the same site across the face
      {"F m -3 m", Vec3f{{0.25f, 0.25f, 0.25f}}, 8},
  };
  for (const Case& c : cases) {
    Atom_Positions_List_Type pos;
    // No unit is passed, so the positions are filled in without any listing.
    Write_Atoms_In_Cell(space_group(c.symbol), cell, make_atom_list({atom("Na", "Na", c.x)}), pos);
    ASSERT_EQ(pos.natoms, 1);
    EXPECT_EQ(pos.atom(1).mult, c.mult) << c.symbol;
  }
  Atom_Positions_List_Type pos;
  Write_Atoms_In_Cell(space_group("I m m m"), cell, make_atom_list({atom("Na", "Na", Vec3f{{0, 0, 0}})}), pos);
  EXPECT_EQ(std::string(trimmed(pos.atom(1).labels(2))), "Na_2");
  EXPECT_FLOAT_EQ(pos.atom(1).x(1, 2), 0.5f);
  EXPECT_FLOAT_EQ(pos.atom(1).x(3, 2), 0.5f);
  // A general position of F m -3 m: 192 positions, suffixes up to _192.
  Write_Atoms_In_Cell(space_group("F m -3 m"), cell, make_atom_list({atom("Na", "Na", Vec3f{{0.11f, 0.23f, 0.37f}})}),
                      pos);
  // No symmetry element passes through this point, so none of the 192 operators may be dropped as
  // a repeat.
  ASSERT_EQ(pos.atom(1).mult, 192);
  EXPECT_EQ(std::string(trimmed(pos.atom(1).labels(192))), "Na_192");
  // A 19-character label keeps its number whole.
  Write_Atoms_In_Cell(space_group("I m m m"), cell,
                      make_atom_list({atom("ABCDEFGHIJKLMNOPQRS", "Na", Vec3f{{0, 0, 0}})}), pos);
  // 19 characters and "_2" make 21, one too many, so the final "S" is dropped and the number kept.
  EXPECT_EQ(pos.atom(1).labels(2), "ABCDEFGHIJKLMNOPQR_2");
}

TEST(SetAtomsInCell, ConventionalAndPrimitiveCells) {
  const Space_Group_Type g = space_group("I m m m");
  Atom_Type o = atom("Oxygen12", "O", Vec3f{{0, 0, 0}});
  o.charge = -2.0f;
  Atom_List_Type l = make_atom_list({o});
  Cell_Atom_Neighbours_Type ca;
  // Room for one position per operator, the most that a single atom can produce.
  Allocate_Cell_Atom_Neighbours(1, g.Multiplicity, 1.0f, ca);
  // Printing is off, so the unit number is not used in this call.
  Set_Atoms_In_Cell(kUnit, false, true, g, l, ca);
  EXPECT_EQ(ca.natoms, 2);
  EXPECT_EQ(l.atom(1).mult, 2);
  EXPECT_EQ(std::string(trimmed(ca.label(1))), "Oxygen12_1");
  EXPECT_EQ(std::string(trimmed(ca.label(2))), "Oxygen12_2");
  EXPECT_FLOAT_EQ(ca.xyz(2, 2), 0.5f);
  EXPECT_FLOAT_EQ(ca.charge(2), -2.0f);

  // The same list and arrays are reused, so the count and the multiplicity both have to fall from
  // 2 to 1: the body centre is a repeat once centring translations count.
  const auto lines = unit_lines(kUnit, [&](int u) { Set_Atoms_In_Cell(u, true, false, g, l, ca); });
  EXPECT_EQ(ca.natoms, 1);
  EXPECT_EQ(l.atom(1).mult, 1);
  const std::vector<std::string> expected = {
      "",
      "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ",
      "     =========================================== ",
      "",
      "",
      " => Equivalent positions of atom: Oxyge",
      "       Oxyge     0.00000   0.00000   0.00000   M =  0.000 Q = -2.000",
      "",
      "",
  };
  EXPECT_EQ(lines, expected);
}

TEST(SetAtomsInCell, StopsAtTheCapacityOfTheCellAtoms) {
  const Space_Group_Type g = space_group("I m m m");
  Atom_List_Type l = make_atom_list({atom("Na1", "Na", Vec3f{{0, 0, 0}}), atom("Cl1", "Cl", Vec3f{{0.5f, 0, 0}})});
  Cell_Atom_Neighbours_Type ca;
  Allocate_Cell_Atom_Neighbours(1, 3, 1.0f, ca);  // room for 3 of the 4 positions
  Init_Err_Atoms();
  Set_Atoms_In_Cell(kUnit, false, true, g, l, ca);
  EXPECT_TRUE(Atoms_Error_Flag);
  EXPECT_EQ(ca.natoms, 3);
  // The multiplicity is complete although the second Cl position found no room.
  EXPECT_EQ(l.atom(2).mult, 2);
  // Entries are stored atom by atom, so the two Na positions come first and Cl1_1 takes the last
  // place.
  EXPECT_EQ(std::string(trimmed(ca.label(3))), "Cl1_1");
  // The error pair is module-wide; clearing it keeps the expected failure from reaching later
  // tests.
  Init_Err_Atoms();
}

TEST(WriteAtomList, DefaultsAreTheShortFormOnStandardOutput) {
  Atom_Type a = atom("Si1", "Si", Vec3f{{0.125f, 0.125f, 0.125f}});
  a.th_type = "aniso";
  a.u_type = "beta";
  testing::internal::CaptureStdout();
  Write_Atom_List(make_atom_list({a}));
  // The unit has to be flushed before the capture is read, or lines still held in its buffer would
  // be missing.
  io::flush_unit(io::stdout_unit);
  const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
  // Four title lines, two headings, one atom, four lines opening the table and a single "beta"
  // row.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[4], kB4 + "Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult");
  // Without a cell a "beta" atom shows only its own line.
  EXPECT_EQ(lines[11].substr(0, 19), kB4 + "Si1" + std::string(8, ' ') + "beta");
}

}  // namespace korv_atoms_reports_test
