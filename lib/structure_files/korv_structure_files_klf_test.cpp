// Tests of the keyword-file readers.  Expected numbers are hand calculations:
// beta_ij = 2 pi^2 a*_i a*_j U_ij (International Tables Vol. C, 8.2.1) and
// site multiplicities of International Tables Vol. A (Fm-3m 4a/4b, 192
// general positions; P-1 general position 2).
#include "korv_structure_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_test_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_klf_test {

Array1<std::string> make_lines(const std::vector<std::string>& v) { return korv::test::line_array(v, 256); }

// Factor of U_ij in beta_ij, about 19.739. The structure test divides it by 16 for a cubic-sized
// cell of edge 4.
constexpr double two_pi2 = 2.0 * M_PI * M_PI;

TEST(KlfCell, StandardDeviationsAndOwnLineKeyword) {
  // The TITLE line mentions "cell" but is not the CELL line.
  auto l = make_lines({"TITLE  a cell of rock salt", "!cell 1 1 1 90 90 90", "  CELL 5.4321(3) 6.0 7.25(12) 90 95.5(5) 90"});
  // The readers take the range limits by reference, so they must be variables. The checks after
  // the call make sure that the reader has not moved them to the line it found.
  int n1 = 1, n2 = 3;
  Cell_Type c;
  Read_KLF_Cell(l, n1, n2, c);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(n1, 1);
  EXPECT_EQ(n2, 3);
  EXPECT_FLOAT_EQ(c.cell_len(1), 5.4321f);
  EXPECT_FLOAT_EQ(c.cell_len(3), 7.25f);
  EXPECT_FLOAT_EQ(c.cell_ang(2), 95.5f);
  // The digits in parentheses count units of the last decimal written: 5.4321(3) gives 3 x 0.0001
  // = 0.0003, 7.25(12) gives 12 x 0.01 = 0.12 and 95.5(5) gives 0.5. A number without parentheses,
  // such as 6.0, has deviation 0.
  EXPECT_NEAR(c.len_sigma(1), 0.0003f, 1e-7);
  EXPECT_NEAR(c.len_sigma(2), 0.0f, 1e-7);
  EXPECT_NEAR(c.len_sigma(3), 0.12f, 1e-6);
  EXPECT_NEAR(c.ang_sigma(2), 0.5f, 1e-6);
  // V = abc sin(beta) for alpha = gamma = 90.
  EXPECT_NEAR(c.cell_vol, 5.4321 * 6.0 * 7.25 * std::sin(95.5 * M_PI / 180.0), 1e-3);

  Vec<float, 6> v{};
  Read_KLF_Cell_Values(l, n1, n2, v);
  EXPECT_TRUE(StructFiles_Error_Flag);  // deviations are not accepted here
  auto l2 = make_lines({"title cell", "cell 3 4 5 90 91 92"});
  // n2 is still 3 although l2 has two lines, so this call relies on the reader limiting the range
  // to the array. The flag raised by the previous call must also be gone afterwards.
  Read_KLF_Cell_Values(l2, n1, n2, v);
  ASSERT_FALSE(StructFiles_Error_Flag);
  EXPECT_FLOAT_EQ(v(2), 4.0f);
  EXPECT_FLOAT_EQ(v(6), 92.0f);
}

// Values that read but describe no cell: the cell routine's refusal is
// reported.  A negative angle is taken as 90.
TEST(KlfCell, CellsTheCellRoutineRefusesAreErrors) {
  {
    auto l = make_lines({"cell 5 6 7 90 -90 90"});
    int n1 = 1, n2 = 10;
    Cell_Type c;
    Read_KLF_Cell(l, n1, n2, c);
    EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    EXPECT_EQ(c.cell_ang(2), 90.0f);
  }
  // A negative length and an angle of 200 degrees both read as numbers, so they pass the parsing
  // step and fail only when the cell is set up. The text "describe no cell" tells this case from a
  // line that cannot be read.
  for (const char* text : {"cell 5 -6 7 90 90 90", "cell 5 6 7 90 200 90"}) {
    SCOPED_TRACE(text);
    auto l = make_lines({text});
    int n1 = 1, n2 = 10;
    Cell_Type c;
    Read_KLF_Cell(l, n1, n2, c);
    EXPECT_TRUE(StructFiles_Error_Flag);
    EXPECT_NE(StructFiles_Error_Message.find("describe no cell"), std::string::npos) << StructFiles_Error_Message;
  }
}

TEST(KlfCell, BadCellsAreErrorsAndLeaveTheRecord) {
  struct Case { std::vector<std::string> lines; };
  // In order: five numbers, seven numbers, no CELL line, a word among the numbers, and the keyword
  // alone. Each must end in the same message, so a caller cannot tell a missing line from a
  // malformed one by the text.
  const Case cases[] = {{{"cell 5 5 5 90 90"}}, {{"cell 5 5 5 90 90 90 90"}}, {{"title only"}},
                        {{"cell 5 5 x 90 90 90"}}, {{"   cell"}}};
  for (const auto& k : cases) {
    auto l = make_lines(k.lines);
    int n1 = 1, n2 = 10;
    Cell_Type c;
    // The value 1.5 occurs in none of the lines. If the reader stored the readable leading 5s
    // before finding the error, the last check of the loop would see 5 instead of 1.5.
    c.cell_len = Vec3f{{1.5f, 1.5f, 1.5f}};
    Read_KLF_Cell(l, n1, n2, c);
    EXPECT_TRUE(StructFiles_Error_Flag) << k.lines[0];
    EXPECT_EQ(trimmed(StructFiles_Error_Message), " Bad Cell Parameters...");
    EXPECT_FLOAT_EQ(c.cell_len(1), 1.5f);
  }
  std::string line = "CELL 1 2 3 90 90 120";
  Vec<float, 6> v{};
  Read_KLF_Cell_Line(line, v);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_FLOAT_EQ(v(6), 120.0f);
  // The line must be assigned again before each call, because the reader leaves in it just the
  // text after the keyword. CELX fails on the keyword itself, while the next line has a good
  // keyword but three of the six numbers, which gives the other message.
  line = "CELX 1 2 3 90 90 120";
  Read_KLF_Cell_Line(line, v);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), " Error reading the CELL keyword");
  line = "cell 1 2 3";
  Read_KLF_Cell_Line(line, v);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), " Error reading the Cell Parameters");
}

TEST(KlfItems, WavelengthRangeAndSymbol) {
  struct W { const char* line; float l1, l2, r; };
  // A single wavelength is copied to lambda2 with ratio 0. Two wavelengths without a ratio get
  // 0.5, and a third number replaces that 0.5. The last row has "wave" inside a title, so the
  // defaults stand.
  const W ws[] = {{"title", 1.54056f, 1.54056f, 0.0f},
                  {"WAVELENGTH 0.7093", 0.7093f, 0.7093f, 0.0f},
                  {"wave 1.5406 1.5444", 1.5406f, 1.5444f, 0.5f},
                  {"wave 1.5406 1.5444 0.48", 1.5406f, 1.5444f, 0.48f},
                  {"title with wave 2.0", 1.54056f, 1.54056f, 0.0f}};
  for (const auto& w : ws) {
    auto l = make_lines({w.line});
    int n1 = 1, n2 = 1;
    // The start values differ from the expected results in the table, so an output that the reader
    // failed to set would show up, also when the defaults apply.
    float a = 0, b = 0, r = -1;
    Read_KLF_Wavelength(l, n1, n2, a, b, r);
    EXPECT_FLOAT_EQ(a, w.l1) << w.line;
    EXPECT_FLOAT_EQ(b, w.l2) << w.line;
    EXPECT_FLOAT_EQ(r, w.r) << w.line;
  }
  struct S { const char* line; float lo, hi; };
  // A lone number is the upper limit, not the lower: "rngsl 0.6" gives 0 to 0.6. The order of
  // meaning changes when a second number is present.
  const S ss[] = {{"x", 0.0f, 1.0f}, {"rngsl 0.6", 0.0f, 0.6f}, {"RNGSL 0.1 0.7", 0.1f, 0.7f}};
  for (const auto& s : ss) {
    auto l = make_lines({s.line});
    int n1 = 1, n2 = 1;
    float lo = -1, hi = -1;
    Read_KLF_Stl_Range(l, n1, n2, lo, hi);
    EXPECT_FLOAT_EQ(lo, s.lo);
    EXPECT_FLOAT_EQ(hi, s.hi);
  }
  auto l = make_lines({"title spgr of the day", "SPACEG  P 21/c", "Subg P 1 21 1"});
  int n1 = 1, n2 = 3;
  // The length of the string on entry sets the length of the result, so it must be sized before
  // the call. With an empty string there would be no room for the symbol.
  std::string sym = blank_text(20);
  Read_KLF_Space_Group_Symbol(l, n1, n2, sym);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(sym, fixed_text("P 21/c", 20));
  // With the subgroup argument true the SUBG line is read instead of SPACEG, from the same range.
  // Without it the SUBG line is ignored, as the call above shows.
  Read_KLF_Space_Group_Symbol(l, n1, n2, sym, true);
  EXPECT_EQ(sym, fixed_text("P 1 21 1", 20));
  auto none = make_lines({"cell 1 1 1 90 90 90"});
  Read_KLF_Space_Group_Symbol(none, n1, n2, sym);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), " Problems reading the Space Group symbol/number");
}

TEST(KlfItems, Transformation) {
  Mat3f m{};
  Vec3f o{};
  // The commented line holds a doubled matrix and a zero origin, so using it by mistake would give
  // 2 on the diagonal and 0 for the first origin component. The real line has nine matrix numbers
  // followed by three for the origin.
  auto l = make_lines({"# trans 2 0 0 0 2 0 0 0 2 0 0 0", "TRANS 1 0 0 0 1 0 0 0 1 0.5 0 0"});
  int n1 = 1, n2 = 2;
  Read_KLF_Transformation(l, n1, n2, m, o);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(m(i, j), i == j ? 1.0f : 0.0f);
  EXPECT_FLOAT_EQ(o(1), 0.5f);
  EXPECT_FLOAT_EQ(o(2), 0.0f);

  // a' = a - b, b' = a + b, c' = c: rows (1,-1,0), (1,1,0), (0,0,1).
  auto s = make_lines({"trans a-b,a+b,c;1/2,0,0"});
  Read_KLF_Transformation(s, n1, n2, m, o);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_FLOAT_EQ(m(1, 1), 1.0f);
  // This element fixes the storage order: the first row holds a' = a - b, so m(1, 2) is -1. A
  // matrix stored by columns would have +1 here, from b' = a + b.
  EXPECT_FLOAT_EQ(m(1, 2), -1.0f);
  EXPECT_FLOAT_EQ(m(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(m(3, 3), 1.0f);
  EXPECT_FLOAT_EQ(o(1), 0.5f);

  // The three cases are a keyword with nothing after it, a range without a TRANS line, and a
  // setting text that uses letters other than a, b, c and has too few parts.
  for (const char* bad : {"trans", "title only", "trans q+r,c"}) {
    auto b = make_lines({bad});
    Read_KLF_Transformation(b, n1, n2, m, o);
    EXPECT_TRUE(StructFiles_Error_Flag) << bad;
  }
  auto b = make_lines({"trans"});
  Read_KLF_Transformation(b, n1, n2, m, o);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), " Bad matrix/origin setting...");
}

TEST(KlfAtoms, PointsStopAtCapacity) {
  // The X1 line has one coordinate out of three and takes no place in the list, so O1 becomes
  // point 2 and not point 3.
  auto l = make_lines({"ATOM Fe12345 Fe 0.1 0.2 0.3", "ATOM X1 O 0.5", "ATOM O1 O 0.25 0.5 0.75"});
  Point_List_Type p;
  p.point_label = Array1<std::string>(3, blank_text(12));
  // The tags start at 7 so that the 0 found later must have been written by the reader.
  p.point_tag = Array1<int>(3, 7);
  // The first index is the coordinate and the second the point, so point_xyz(3, 2) is z of the
  // second point, 0.75 from the O1 line.
  p.point_xyz = Array2<float>(3, 3, 0.0f);
  int n1 = 1, n2 = 3;
  Read_KLF_Atom_Points(l, n1, n2, p);
  ASSERT_EQ(p.n_points, 2);
  EXPECT_EQ(p.point_label(1), fixed_text("Fe12345", 12));  // the whole label
  EXPECT_EQ(p.point_tag(2), 0);
  EXPECT_FLOAT_EQ(p.point_xyz(3, 2), 0.75f);
  EXPECT_TRUE(StructFiles_Error_Flag);  // the X1 line stays reported

  Point_List_Type one;
  one.point_label = Array1<std::string>(1, blank_text(12));
  one.point_tag = Array1<int>(1, 0);
  one.point_xyz = Array2<float>(3, 1, 0.0f);
  // Both lines are good, so the error after the call can come only from the second atom finding no
  // room in arrays of size 1. The first atom is kept.
  auto good = make_lines({"ATOM A O 0 0 0", "ATOM B O 0 0 0"});
  Read_KLF_Atom_Points(good, n1, n2, one);
  EXPECT_EQ(one.n_points, 1);
  EXPECT_TRUE(StructFiles_Error_Flag);
}

TEST(KlfAtoms, AtomLineSymbolsAndCharges) {
  struct A { const char* line; const char* chem; float charge; };
  // The charge is taken from the symbol with the digit on either side of the sign, as in Fe3+ and
  // Li+1. A sign without a digit, as in Na+, gives 0. For the plain symbol C the charge comes from
  // the fourth number after the coordinates, here -4.
  const A as[] = {{"ATOM Fe1 Fe3+ 0 0 0", "Fe", 3.0f}, {"ATOM O1 O2- 0 0 0", "O", -2.0f},
                  {"ATOM Li1 Li+1 0 0 0", "Li", 1.0f}, {"ATOM Na1 Na+ 0 0 0", "Na", 0.0f},
                  {"ATOM C1 C 0 0 0 1 1 0 -4", "C", -4.0f}, {"atom S1 S6+ 0 0 0", "S", 6.0f}};
  for (const auto& a : as) {
    std::string line = a.line;
    Atom_Type at;
    Read_KLF_Atom_Line(line, at);
    ASSERT_FALSE(StructFiles_Error_Flag) << a.line;
    EXPECT_EQ(trimmed(at.chem_symbol), a.chem) << a.line;
    EXPECT_FLOAT_EQ(at.charge, a.charge) << a.line;
  }
  // Coordinates of any size are read as written.
  struct F { const char* line; float x, z; };
  for (const F& f : {F{"ATOM Fe1 Fe 1500 0 0", 1500.0f, 0.0f}, F{"ATOM Fe1 Fe -2.5e4 0.5 1001", -25000.0f, 1001.0f}}) {
    std::string l = f.line;
    Atom_Type at;
    Read_KLF_Atom_Line(l, at);
    ASSERT_FALSE(StructFiles_Error_Flag) << f.line << ": " << StructFiles_Error_Message;
    EXPECT_FLOAT_EQ(at.x(1), f.x) << f.line;
    EXPECT_FLOAT_EQ(at.x(3), f.z) << f.line;
  }
  std::string line = "Atom Cu2 Cu2+ 0.25(1) 0.5 0.125(12) 0.8(2) 0.5(1) 1.7  # a long label text";
  Atom_Type at;
  Read_KLF_Atom_Line(line, at);
  ASSERT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(at.label, fixed_text("Cu2", 20));
  // The scattering symbol keeps the charge as written, while chem_symbol in the table above is
  // reduced to the element. Code that looks up an element should use the latter.
  EXPECT_EQ(at.scatt_symbol, "Cu2+");
  EXPECT_FLOAT_EQ(at.x(3), 0.125f);
  EXPECT_NEAR(at.x_std(1), 0.01f, 1e-7);
  EXPECT_NEAR(at.x_std(3), 0.012f, 1e-7);
  EXPECT_FLOAT_EQ(at.biso, 0.8f);
  EXPECT_NEAR(at.biso_std, 0.2f, 1e-7);
  EXPECT_NEAR(at.occ_std, 0.1f, 1e-7);
  EXPECT_FLOAT_EQ(at.moment, 1.7f);
  EXPECT_EQ(trimmed(at.info), " a long label text");  // as written after "#"

  // Values spread past column 132 (wide fields) are all read: the
  // occupancy stands in columns 150-157 and the charge beyond.
  std::string wide = "ATOM Mn1 Mn 0.125(3)" + std::string(40, ' ') + "0.25(4)" + std::string(40, ' ') +
                     "0.375(5)" + std::string(20, ' ') + "1.25(7)" + std::string(20, ' ') + "0.5(1) 0.0 2";
  // Guards the test string itself: if the padding were shortened and the occupancy moved to the
  // left of column 133, the checks below would pass without testing long lines.
  ASSERT_GT(wide.find("0.5(1)"), 132u);
  Read_KLF_Atom_Line(wide, at);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_FLOAT_EQ(at.x(3), 0.375f);
  EXPECT_FLOAT_EQ(at.biso, 1.25f);
  EXPECT_FLOAT_EQ(at.occ, 0.5f);
  EXPECT_NEAR(at.occ_std, 0.1f, 1e-7);
  EXPECT_FLOAT_EQ(at.charge, 2.0f);

  struct B { const char* line; const char* msg; };
  // The message depends on how far the line can be read: a wrong keyword, then no coordinates at
  // all, then two of three coordinates. The last two kinds carry the label, so the user can find
  // the atom.
  const B bs[] = {{"ATOX Cu Cu 0 0 0", " Error reading the ATOM keyword"},
                  {"ATOM Cu Cu", "Error reading parameters of atom:Cu"},
                  {"ATOM X", "Error reading parameters of atom:X"},
                  {"ATOM Cu Cu 0.1 0.2", "Error reading Coordinates of atom:Cu"}};
  for (const auto& b : bs) {
    // The reader changes the line it is given, so it works on a copy and the table stays intact.
    std::string s = b.line;
    Read_KLF_Atom_Line(s, at);
    EXPECT_TRUE(StructFiles_Error_Flag);
    EXPECT_EQ(trimmed(StructFiles_Error_Message), b.msg);
  }
}

TEST(KlfAtoms, ListKeepsTheFirstErrorAndStopsAtCapacity) {
  auto l = make_lines({"ATOM A1 Cu 0 0 0", "ATOM B1 Cu 0.1", "  ATOM C1 O 0 0 0", "ATOM D1 O 0.5 0.5 0.5",
                       "U_IJ 0.01 0.01 0.01 0 0 0", "ATOM E1 O 0.1 0.1 0.1", "beta 1 2 3", "ATOM F1 O 0.2 0.2 0.2"});
  Atom_List_Type al;
  // Eight places, one per line, keep the capacity out of this part of the test. The list of size 1
  // further down covers it.
  Allocate_Atom_List(8, al);
  int n1 = 1, n2 = 8;
  Read_KLF_Atoms(l, n1, n2, al);
  // The count does not advance for a failed atom, so D1 lands directly after A1. E1 has a good
  // ATOM line, but its beta line gives three of six values and the whole atom is dropped.
  ASSERT_EQ(al.natoms, 3);  // A1, D1 (aniso), F1; C1 is indented, B1 and E1 are bad
  EXPECT_EQ(trimmed(al.atom(2).label), "D1");
  EXPECT_EQ(al.atom(2).th_type, "aniso");
  EXPECT_EQ(al.atom(2).u_type, "u_ij");
  EXPECT_EQ(trimmed(al.atom(3).label), "F1");
  // The later good F1 line does not clear the failure of B1.
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(StructFiles_Error_Message), "Error reading Coordinates of atom:B1");

  Atom_List_Type small;
  Allocate_Atom_List(1, small);
  Read_KLF_Atoms(l, n1, n2, small);
  EXPECT_EQ(small.natoms, 1);
  EXPECT_TRUE(StructFiles_Error_Flag);
}

TEST(KlfAtoms, ARangeWithoutAtomLinesLeavesTheErrorPair) {
  // Only the ATOM lines read touch the pair: an indented ATOM line is no
  // atom line, so an error left before the call stays; one good line clears
  // it.
  auto none = make_lines({"TITLE no atoms", "  ATOM C1 O 0 0 0"});
  auto one = make_lines({"ATOM A1 Cu 0 0 0"});
  struct Case {
    const Array1<std::string>* lines;
    bool kept;
  } cases[] = {{&none, true}, {&one, false}};
  for (const Case& c : cases) {
    int n1 = 1, n2 = c.lines->size();
    Init_Err_Structure_Files();
    set_structfiles_error(" an earlier failure");
    Atom_List_Type al;
    Allocate_Atom_List(2, al);
    Read_KLF_Atoms(*c.lines, n1, n2, al);
    EXPECT_EQ(StructFiles_Error_Flag, c.kept) << n2;
    EXPECT_EQ(trimmed(StructFiles_Error_Message), c.kept ? " an earlier failure" : "");

    // The first reader may have cleared the pair, as it does for the good line, so the earlier
    // failure is set again before the second reader is tried.
    Init_Err_Structure_Files();
    set_structfiles_error(" an earlier failure");
    Point_List_Type p;
    p.point_label = Array1<std::string>(2, blank_text(12));
    p.point_tag = Array1<int>(2, 0);
    p.point_xyz = Array2<float>(3, 2, 0.0f);
    Read_KLF_Atom_Points(*c.lines, n1, n2, p);
    EXPECT_EQ(StructFiles_Error_Flag, c.kept) << n2;
  }
}

TEST(KlfStructure, TwoPhaseFixture) {
  File_Lines_Type fl;
  Init_Err_Structure_Files();
  Load_File_Lines(std::string(KORV_TEST_DATA_DIR) + "/klf_two_phases.klf", fl);
  ASSERT_FALSE(StructFiles_Error_Flag);
  Cell_Type c;
  Space_Group_Type g;
  Atom_List_Type al;
  Read_KLF_Structure(fl.line, fl.nlines, c, g, al);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_FLOAT_EQ(c.cell_len(1), 5.6402f);
  EXPECT_NEAR(c.len_sigma(3), 0.0003f, 1e-7);
  EXPECT_EQ(g.Spg_Number, 225);
  EXPECT_EQ(g.Multiplicity, 192);
  ASSERT_EQ(al.natoms, 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(al.atom(i).mult, 4);                       // 4a and 4b
    EXPECT_NEAR(al.atom(i).occ, 4.0 / 192.0, 1e-6);      // from the site
  }
  EXPECT_EQ(al.atom(2).chem_symbol, "Cl");
  EXPECT_FLOAT_EQ(al.atom(2).charge, -1.0f);
  EXPECT_FLOAT_EQ(al.atom(1).charge, 0.0f);
  EXPECT_FLOAT_EQ(al.atom(2).biso, 0.9f);

  Job_Info_Type job;
  // The frame is passed as nullopt to keep its default while the phase number is given. The job is
  // read from the range of phase 2 alone, so it reports one phase, and that phase has index 1 in
  // the job, not 2.
  Read_KLF_Structure(fl.line, fl.nlines, c, g, al, std::nullopt, 2, &job);
  ASSERT_EQ(job.num_phases, 1);
  EXPECT_EQ(trimmed(job.phase_name(1)), "triclinic");
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_FLOAT_EQ(c.cell_len(1), 4.0f);
  EXPECT_EQ(g.Multiplicity, 2);  // P-1 from the generator
  ASSERT_EQ(al.natoms, 1);
  const Atom_Type& fe = al.atom(1);
  EXPECT_EQ(fe.mult, 2);
  // The default for this site would be mult / Multiplicity = 2 / 2 = 1, so 0.5 shows that an
  // occupancy given in the file is kept.
  EXPECT_FLOAT_EQ(fe.occ, 0.5f);
  EXPECT_EQ(fe.u_type, "beta");
  // The factor is 19.739 / 16 = 1.2337, so U11 = 0.01 becomes beta11 = 0.012337. Index 4 is the 12
  // term, because the six values are stored as 11, 22, 33, 12, 13, 23.
  const double f = two_pi2 / 16.0;  // a* = b* = c* = 1/4
  EXPECT_NEAR(fe.u(1), f * 0.01, 1e-7);
  EXPECT_NEAR(fe.u(4), f * 0.004, 1e-7);
  EXPECT_NEAR(fe.u_std(1), f * 0.002, 1e-7);  // deviations convert with the values
  EXPECT_NEAR(fe.u_std(4), f * 0.0008, 1e-7);
  EXPECT_FLOAT_EQ(fe.biso, 0.5f);

  for (int p : {0, 3, 21, 25}) {
    Read_KLF_Structure(fl.line, fl.nlines, c, g, al, std::nullopt, p);
    EXPECT_TRUE(StructFiles_Error_Flag) << p;
    // The list still held the atom of phase 2 before the loop, so 0 means that a failed read
    // empties it.
    EXPECT_EQ(al.natoms, 0);
  }
}

// A phase number past the blocks of the file, up to 20, covers the last line
// alone: here the U_IJ line, which holds no cell.  Numbers below 1 or above
// 20 are no phase at all.
TEST(KlfStructure, PhaseNumberPastTheBlocks) {
  File_Lines_Type fl;
  Init_Err_Structure_Files();
  Load_File_Lines(std::string(KORV_TEST_DATA_DIR) + "/klf_two_phases.klf", fl);
  ASSERT_FALSE(StructFiles_Error_Flag);
  // Without PHASE_ lines the file is one block: phase 2 is its last line.
  Array1<std::string> single(3, blank_text(256));
  single(1) = fixed_text("CELL 4 4 4 90 90 90", 256);
  single(2) = fixed_text("SPGR P 1", 256);
  single(3) = fixed_text("ATOM Fe1 Fe 0 0 0", 256);
  struct Case {
    const Array1<std::string>* lines;
    int nlines;
    int phase;
    const char* message;
  };
  // Phases 3 and 20 pass the number check and fail later in the cell reader, whereas 21 and 0 are
  // refused by the check itself, with the number in the message. The one-block file behaves the
  // same way for phase 2.
  const Case cases[] = {
      {&fl.line, fl.nlines, 3, " Bad Cell Parameters..."},
      {&fl.line, fl.nlines, 20, " Bad Cell Parameters..."},
      {&single, 3, 2, " Bad Cell Parameters..."},
      {&fl.line, fl.nlines, 21, " The phase number 21 is not in the file"},
      {&fl.line, fl.nlines, 0, " The phase number 0 is not in the file"},
  };
  for (const Case& k : cases) {
    Cell_Type c;
    Space_Group_Type g;
    Atom_List_Type al;
    Read_KLF_Structure(*k.lines, k.nlines, c, g, al, std::nullopt, k.phase);
    EXPECT_TRUE(StructFiles_Error_Flag) << k.phase;
    EXPECT_EQ(trimmed(StructFiles_Error_Message), trimmed(k.message)) << k.phase;
    EXPECT_EQ(al.natoms, 0) << k.phase;
  }
}

// The atoms are completed unless the last ATOM line, or the anisotropic line
// after it, failed; a failure of an earlier line alone stays reported but
// the atoms read are completed.  A1 at the origin of P-1 (site 1a):
// multiplicity 1, occupancy 1/2.
TEST(KlfStructure, AtomsAreNotCompletedAfterAFailedLastLine) {
  struct Case {
    std::vector<std::string> atom_lines;
    bool completed;
    const char* message;
  } cases[] = {
      {{"ATOM A1 Cu 0 0 0", "ATOM B1 Cu 0.1"}, false, "Error reading Coordinates of atom:B1"},
      {{"ATOM A1 Cu 0 0 0", "ATOM B1 Cu 0.1 0.1 0.1", "U_IJ 0.01 0.01"}, false,
       "  Error reading the anisotropic thermal parameters of atom:B1"},
      {{"ATOM B1 Cu 0.1", "ATOM A1 Cu 0 0 0"}, true, "Error reading Coordinates of atom:B1"},
      {{"ATOM A1 Cu 0 0 0"}, true, ""},
  };
  for (const Case& k : cases) {
    std::vector<std::string> v = {"CELL 4 4 4 90 90 90", "SPGR P -1"};
    v.insert(v.end(), k.atom_lines.begin(), k.atom_lines.end());
    auto l = make_lines(v);
    Cell_Type c;
    Space_Group_Type g;
    Atom_List_Type al;
    Read_KLF_Structure(l, l.size(), c, g, al);
    const std::string last = k.atom_lines.back();
    // An empty message in the table stands for a read without error, so the flag and the text are
    // both derived from the one field.
    EXPECT_EQ(StructFiles_Error_Flag, *k.message != '\0') << last;
    EXPECT_EQ(trimmed(StructFiles_Error_Message), k.message) << last;
    int a1 = 0;
    for (int i = 1; i <= al.natoms; ++i)
      if (trimmed(al.atom(i).label) == "A1") a1 = i;
    // The loop leaves 0 when the label is not found. Stopping here prevents atom(0), which lies
    // outside a list that starts at 1.
    ASSERT_GT(a1, 0) << last;
    // Completion fills both fields: multiplicity 1 over 2 general positions gives 0.5. Without
    // completion both stay 0, so a caller must look at the error flag before using them.
    EXPECT_EQ(al.atom(a1).mult, k.completed ? 1 : 0) << last;
    EXPECT_FLOAT_EQ(al.atom(a1).occ, k.completed ? 0.5f : 0.0f) << last;
  }
}

TEST(KlfStructure, SymmetryFromSymmLinesAndLimits) {
  // There is no SPGR line, so the group is built from the two operators, the identity and a
  // twofold screw axis along b. O2 at the origin is moved to 0,1/2,0 and has multiplicity 2 like
  // O1, so its default would be 1 and the 0.25 must come from the line.
  std::vector<std::string> v = {"cell 5 6 7 90 100 90", "SYMM x,y,z", "symm -x,y+1/2,-z", "atom O1 O 0.1 0.2 0.3",
                                "atom O2 O 0.0 0.0 0.0 1.0 0.25"};
  auto l = make_lines(v);
  Cell_Type c;
  Space_Group_Type g;
  Atom_List_Type al;
  Read_KLF_Structure(l, l.size(), c, g, al);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_EQ(g.Multiplicity, 2);  // P 1 21 1
  ASSERT_EQ(al.natoms, 2);
  EXPECT_EQ(al.atom(1).mult, 2);
  EXPECT_NEAR(al.atom(1).occ, 1.0f, 1e-6);   // mult / Multiplicity
  EXPECT_FLOAT_EQ(al.atom(2).occ, 0.25f);    // as written

  std::vector<std::string> big = {"cell 5 5 5 90 90 90"};
  // 193 operators are one more than 192, the largest number of general positions in a conventional
  // cell, reached for example by Fm-3m.
  for (int i = 0; i < 193; ++i) big.push_back("symm x,y,z");
  auto lb = make_lines(big);
  Read_KLF_Structure(lb, lb.size(), c, g, al);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(al.natoms, 0);

  // A symbol or operators that build no group are an error, not an empty
  // group whose atoms get multiplicity 0.
  for (const auto& bad : {std::vector<std::string>{"cell 5 5 5 90 90 90", "spgr X 99 q", "atom O1 O 0 0 0"},
                          std::vector<std::string>{"cell 5 5 5 90 90 90", "gen x,y", "atom O1 O 0 0 0"}}) {
    auto lg = make_lines(bad);
    Read_KLF_Structure(lg, lg.size(), c, g, al);
    EXPECT_TRUE(StructFiles_Error_Flag) << bad[1];
    EXPECT_NE(std::string(StructFiles_Error_Message).find("space group"), std::string::npos) << bad[1];
    // The group g was filled with two operators by the first call of this test, so 0 shows that it
    // is not left with the old group.
    EXPECT_EQ(g.Multiplicity, 0) << bad[1];
    EXPECT_EQ(al.natoms, 0) << bad[1];
  }

  auto nosym = make_lines({"cell 5 5 5 90 90 90", "atom O1 O 0 0 0"});
  Read_KLF_Structure(nosym, nosym.size(), c, g, al);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(al.natoms, 0);
}

TEST(KlfJob, DefaultsWithoutJobKeywords) {
  auto l = make_lines({"cell 5 5 5 90 90 90"});
  int n1 = 1, n2 = 1;
  Job_Info_Type j;
  // The job reader does not clear the error pair, so an error left by an earlier test would
  // otherwise fail the check after the call.
  Init_Err_Structure_Files();
  Read_KLF_Job_Info(l, n1, n2, j);
  EXPECT_FALSE(StructFiles_Error_Flag);
  EXPECT_EQ(trimmed(j.title), " General Job: Korvlib");
  ASSERT_EQ(j.num_patterns, 1);
  ASSERT_EQ(j.num_phases, 1);
  EXPECT_EQ(j.num_cmd, 0);
  EXPECT_EQ(trimmed(j.phase_name(1)), " General Job: Korvlib");
  EXPECT_EQ(trimmed(j.pattern_type(1)), "XRAY_2THE");
  // The job reader has its own default wavelength of 1.5405, which differs from the 1.54056 of
  // Read_KLF_Wavelength. The sin(theta)/lambda limit below uses this one: 0.8660 / 1.5405 =
  // 0.5622.
  EXPECT_FLOAT_EQ(j.lambda(1).low, 1.5405f);
  EXPECT_FLOAT_EQ(j.range_2theta(1).high, 120.0f);
  EXPECT_NEAR(j.range_stl(1).high, std::sqrt(3.0) / 2.0 / 1.5405, 1e-5);  // sin 60 / lambda
}

TEST(KlfJob, PatternsPhasesAndCommands) {
  // The meaning of the five numbers depends on the pattern type. For 2theta patterns they are two
  // wavelengths, their ratio and the two limits; for time of flight they are dtt1, dtt2 and then
  // the limits in third and fourth place.
  auto l = make_lines({"Title My compound", "NPATT 3", "PATT_1 XRAY_2THE 0 0 0 10 5",
                       "PATT_2 NEUT_TOF 0 0 20000 10000 0", "PATT_3 NEUT_TOF 1000 10 2040 3090 0",
                       "PATT_4 XRAY_ENER 0 0 0 0 0", "PATT_5 NEUT_2THE 1.9 0 0.5 5 150",
                       "PHASE_1 Quartz low", "CMDL    -v -out x"});
  int n1 = 1, n2 = 9;
  Job_Info_Type j;
  Init_Err_Structure_Files();
  Read_KLF_Job_Info(l, n1, n2, j);
  ASSERT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  // The title comes back in upper case, while the phase name and the command line checked below
  // keep the case of the file.
  EXPECT_EQ(trimmed(j.title), "MY COMPOUND");
  // The number of patterns follows the PATT_ lines found, five here, and not the 3 on the NPATT
  // line.
  ASSERT_EQ(j.num_patterns, 5);
  EXPECT_FLOAT_EQ(j.lambda(1).high, 1.5405f);
  EXPECT_FLOAT_EQ(j.range_2theta(1).low, 10.0f);
  EXPECT_FLOAT_EQ(j.range_2theta(1).high, 120.0f);
  // TOF = 1000 d: 20000..40000 gives d 20..40.
  EXPECT_FLOAT_EQ(j.dtt1(2), 1000.0f);
  // The upper limit 10000 on the line is below the lower limit 20000, so it is replaced by 40000.
  // The missing dtt1 of the same line becomes 1000.
  EXPECT_FLOAT_EQ(j.range_tof(2).high, 40000.0f);
  EXPECT_NEAR(j.range_d(2).low, 20.0, 1e-4);
  EXPECT_NEAR(j.range_d(2).high, 40.0, 1e-4);
  // sin(theta)/lambda is 1 / (2d), so the limits change places: the largest d, 40, gives the
  // lowest value, 0.0125.
  EXPECT_NEAR(j.range_stl(2).low, 0.5 / 40.0, 1e-6);
  // TOF = 1000 d + 10 d^2: 2040 at d = 2, 3090 at d = 3.
  EXPECT_NEAR(j.range_d(3).low, 2.0, 1e-4);
  // The positive root is taken: d = (-1000 + sqrt(1000000 + 4 x 10 x 3090)) / 20 = (-1000 + 1060)
  // / 20 = 3. With dtt2 = 0, as in pattern 2, this formula would divide by zero and d is simply
  // TOF / dtt1.
  EXPECT_NEAR(j.range_d(3).high, 3.0, 1e-4);
  // Energy dispersive: d = 12.4 / E with E from 0.01 to 2 for the ranges.
  EXPECT_FLOAT_EQ(j.range_energy(4).high, 0.0f);
  EXPECT_NEAR(j.range_d(4).low, 6.2, 1e-5);
  EXPECT_NEAR(j.range_d(4).high, 1240.0, 1e-2);
  EXPECT_FLOAT_EQ(j.lambda(5).high, 1.9f);
  // The line gives a ratio of 0.5 but no second wavelength, so the ratio is set to 0 and lambda2
  // to 1.9.
  EXPECT_FLOAT_EQ(j.lambda_ratio(5), 0.0f);
  // The angle in the formula is theta, half of the upper limit 150, which gives Q = 4 pi sin(75) /
  // 1.9, about 6.39.
  EXPECT_NEAR(j.range_q(5).high, 4.0 * M_PI * std::sin(75.0 * M_PI / 180.0) / 1.9, 1e-4);
  ASSERT_EQ(j.num_phases, 1);
  EXPECT_EQ(trimmed(adjustl(j.phase_name(1))), "Quartz low");
  ASSERT_EQ(j.num_cmd, 1);
  EXPECT_EQ(trimmed(adjustl(j.cmd_line(1))), "-v -out x");
}

TEST(KlfJob, BadPatternLineIsAnError) {
  auto l = make_lines({"PATT_1 XRAY_2THE 1.54 0 0 5 100", "PATT_2 NEUT_2THE 1.9 0 x 5 150", "PHASE_1 A"});
  int n1 = 1, n2 = 3;
  Job_Info_Type j;
  Init_Err_Structure_Files();
  Read_KLF_Job_Info(l, n1, n2, j);
  EXPECT_TRUE(StructFiles_Error_Flag);
  // The bad line still counts, so num_patterns is 2 while pattern 2 has a blank type. Pattern 1 is
  // complete, and the phase name is blank because the reading ended before the PHASE_1 line.
  ASSERT_EQ(j.num_patterns, 2);
  EXPECT_FLOAT_EQ(j.range_2theta(1).high, 100.0f);
  EXPECT_EQ(trimmed(j.pattern_type(2)), "");
  EXPECT_EQ(trimmed(j.phase_name(1)), "");
}

// A job line is read on its first 120 characters: a number that begins
// beyond column 120 is not part of the line.
TEST(KlfJob, PatternLineReadOnItsFirst120Characters) {
  const std::string head = "PATT_1 XRAY_2THE 1.54 1.54 0.5 10";
  const std::string far = head + std::string(120 - head.size(), ' ') + " 100";  // 100 in columns 122-124
  const std::string near = head + std::string(120 - head.size() - 4, ' ') + " 100";  // ends in column 120
  auto l = make_lines({far, "PATT_2 XRAY_2THE 1.54 1.54 0.5 10 90"});
  int n1 = 1, n2 = 2;
  Job_Info_Type j;
  Init_Err_Structure_Files();
  Read_KLF_Job_Info(l, n1, n2, j);
  ASSERT_EQ(j.num_patterns, 2);
  // Four numbers on the line: the fifth reads as 0, below 2theta min 10,
  // so the upper limit becomes 120.
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_FLOAT_EQ(j.range_2theta(1).low, 10.0f);
  EXPECT_FLOAT_EQ(j.range_2theta(1).high, 120.0f);
  EXPECT_FLOAT_EQ(j.range_2theta(2).high, 90.0f);
  auto m = make_lines({near});
  n1 = 1;
  n2 = 1;
  Init_Err_Structure_Files();
  // The same record j is used again, and its upper limit must change from the 120 of the previous
  // read to 100, since the number now ends exactly in column 120.
  Read_KLF_Job_Info(m, n1, n2, j);
  EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
  EXPECT_FLOAT_EQ(j.range_2theta(1).high, 100.0f);
}

}  // namespace korv_structure_files_klf_test

}  // namespace korv
