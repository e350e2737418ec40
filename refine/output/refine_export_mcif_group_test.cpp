// Magnetic CIF of a phase with a magnetic space group: the rows by hand for
// LaMnO3 in Pn'ma', translations, hexagonal cells and mode phases, and
// (optional oracles) gemmi parses the file and spglib finds the BNS number
// the file states from the operators and moments written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_rottables.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_listed_magnetic_group.h"
#include "refine_lsq_magnetic_results.h"
#include "refine_lsq_shifts.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_mcif_group_test {

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

// Lines after the header line `after` up to the next empty or blank line.
std::vector<std::string> rows_after(const std::vector<std::string>& l, const std::string& after) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < l.size() && l[i] != after) ++i;
  for (++i; i < l.size() && !l[i].empty() && l[i] != " "; ++i) r.push_back(l[i]);
  return r;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

std::string line_of(const std::vector<std::string>& l, const std::string& key) {
  for (const auto& s : l)
    if (s.rfind(key, 0) == 0) return s;
  return "";
}

// The group read as the control-file reader reads a Shubnikov block.
korv::Magnetic_Space_Group_Type group_of(const std::vector<std::string>& text) {
  korv::Array1<std::string> lines(static_cast<int>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) lines(static_cast<int>(i) + 1) = korv::fixed_text(text[i], 256);
  korv::Magnetic_Space_Group_Type g;
  korv::MagSymmetry_Error_Flag = false;
  korv::Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "PCR", "uvw");
  EXPECT_FALSE(korv::MagSymmetry_Error_Flag) << korv::MagSymmetry_Error_Message;
  return g;
}

// LaMnO3, A-type: Pn'ma' (-1, 2x', 2y, 2z'), moments along a on Mn (4b).
const std::vector<std::string> Pnma_Primed = {
    "Pn'ma'  number: 62.448  <--Magnetic Space Group Symbol",
    "Parent Space Group: P n m a  IT_number: 62",
    "Transform from Parent: a,b,c;0,0,0",
    "!Nsym  Cen  N_Clat  N_Ant",
    "4 2 0 0",
    "SYMM x,y,z,+1",
    "SYMM -x+1/2,-y,z+1/2,-1",
    "SYMM -x,y+1/2,-z,+1",
    "SYMM x+1/2,-y+1/2,-z+1/2,-1"};

struct Site {
  const char* label;
  const char* typ;
  float x, y, z, biso, occ;
  int nt;
  float m[3];
};

// Phase 1 of Jbt 10 with its magnetic group and sites; refined parameters 1..20.
void Make_Group_Phase(const std::vector<std::string>& group, const char* parent, const korv::Vec<float, 6>& c,
                      const std::vector<Site>& sites) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Run_Arrays.Param.VALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.SVALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.N_Refined = 20;
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_text(ph.Phase_Name, "LaMnO3 A-type");
  ph.Jbt = 10;
  ph.Isy = 2;
  ph.Magnetic_Group = true;
  ph.Pcr.Magnetic_Group.Group = group_of(group);
  ph.SpG = korv::test::space_group(parent);
  korv::set_crystal_cell(korv::Vec3f{{c(1), c(2), c(3)}}, korv::Vec3f{{c(4), c(5), c(6)}}, ph.Cell);
  for (int j = 1; j <= 6; ++j) Job.Patterns(1).Phase(1).Cell_Par(j) = c(j);
  Job.Atoms = korv::Array1<Refine_Atom_Type>(static_cast<int>(sites.size()));
  ph.Nat = static_cast<int>(sites.size());
  for (size_t j = 0; j < sites.size(); ++j) {
    Refine_Atom_Type& a = Job.Atoms(static_cast<int>(j) + 1);
    const Site& s = sites[j];
    korv::set_text(a.Label, s.label);
    korv::set_text(a.Typ, s.typ);
    a.Values(1) = s.x, a.Values(2) = s.y, a.Values(3) = s.z, a.Values(4) = s.biso, a.Values(5) = s.occ;
    for (int q = 0; q < 3; ++q) a.Values(6 + q) = s.m[q];
    a.N_t = s.nt;
  }
  Job.Options.Nph = 1;
}

const korv::Vec<float, 6> LaMnO3_Cell{{5.7327f, 7.67381f, 5.53544f, 90.0f, 90.0f, 90.0f}};
const std::vector<Site> LaMnO3 = {{"La1", "LA", 0.04820f, 0.25f, -0.00784f, 0.17f, 0.5f, 0, {0, 0, 0}},
                                  {"Mn1", "MMN3", 0.0f, 0.0f, 0.5f, 0.18f, 0.49975f, 1, {3.87f, 0, 0}},
                                  {"O1", "O", 0.48775f, 0.25f, 0.07436f, 0.26f, 0.5f, 0, {0, 0, 0}},
                                  {"O2", "O", 0.30530f, 0.03865f, 0.72484f, 0.0f, 1.0f, 2, {0, 0, 0}}};

using GroupMcif = Output_Test;

// The operator loop doubles the reduced set; no centring loop for one
// translation; parent and BNS texts; snapped occupancy with its deviation;
// moments of Jbt 10 from the moment slots; the aniso row and Ueq of O2.
TEST_F(GroupMcif, LaMnO3RowsByHand) {
  Make_Group_Phase(Pnma_Primed, "P n m a", LaMnO3_Cell, LaMnO3);
  Refine_Atom_Type& mn = Job.Atoms(2);
  mn.Numbers(5) = 1, Run_Arrays.Param.VALX(1) = 0.49975f, Run_Arrays.Param.SVALX(1) = 0.001f;
  mn.Numbers(6) = 2, Run_Arrays.Param.VALX(2) = 3.87f, Run_Arrays.Param.SVALX(2) = 0.03f;
  Refine_Atom_Type& o2 = Job.Atoms(4);
  const float beta[6] = {0.002f, 0.001f, 0.003f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) o2.Values(13 + i) = beta[i];
  Job.Patterns(1).Phase(1).Params.Numbers(6) = 3;  // a refined
  Run_Arrays.Param.VALX(3) = 5.7327f, Run_Arrays.Param.SVALX(3) = 0.0002f;
  Write_MCIF("job1.mcif", 1);
  const auto l = file_lines("job1.mcif");
  ASSERT_FALSE(l.empty());
  ASSERT_GT(l.size(), 12u);
  EXPECT_EQ(l[9], " data_global");
  EXPECT_EQ(line_of(l, "data_LaMnO3"), "data_LaMnO3");
  EXPECT_EQ(line_of(l, "_parent_space_group_name_H-M"), "_parent_space_group_name_H-M  \"Pnma\"");
  EXPECT_EQ(line_of(l, "_parent_space_group.IT_number"), "_parent_space_group.IT_number   62");
  EXPECT_EQ(line_of(l, "_space_group.magn_number_BNS"), "_space_group.magn_number_BNS 62.448");
  EXPECT_EQ(line_of(l, "_space_group.magn_name_BNS"), "_space_group.magn_name_BNS   Pn'ma'");
  // the OG items are unknown
  EXPECT_EQ(line_of(l, "_space_group.magn_number_OG"), "_space_group.magn_number_OG  ?");
  EXPECT_EQ(line_of(l, "_space_group.magn_name_OG"), "_space_group.magn_name_OG    ?");
  EXPECT_EQ(line_of(l, "_cell_length_a"), "_cell_length_a    5.7327(2)");
  EXPECT_EQ(line_of(l, "_cell_length_b"), "_cell_length_b    7.67381");
  const auto ops = rows_after(l, "    _space_group_symop_magn_operation.xyz");
  const std::vector<std::string> want_ops = {
      "   1  x,y,z,+1",           "   2  -x+1/2,-y,z+1/2,-1", "   3  -x,y+1/2,-z,+1", "   4  x+1/2,-y+1/2,-z+1/2,-1",
      "   5  -x,-y,-z,+1",        "   6  x+1/2,y,-z+1/2,-1",  "   7  x,-y+1/2,z,+1",  "   8  -x+1/2,y+1/2,z+1/2,-1"};
  EXPECT_EQ(ops, want_ops);
  EXPECT_EQ(line_of(l, "    _space_group_symop_magn_centering"), "");
  const auto sites = rows_after(l, "    _atom_site_adp_type");
  ASSERT_EQ(sites.size(), 4u);
  const auto la = words(sites[0]);
  ASSERT_EQ(la.size(), 8u);
  EXPECT_EQ(la[0] + " " + la[1] + " " + la[7], "La1 La Uiso");
  // one blank before each text, none after the type symbol
  EXPECT_EQ(sites[0].substr(0, 9), " La1 La " + la[2].substr(0, 1));
  EXPECT_NEAR(std::stod(la[4]), -0.00784, 1e-4);
  EXPECT_NEAR(std::stod(la[5]), 0.17 / (8.0 * M_PI * M_PI), 1e-5);  // B / 8 pi^2
  EXPECT_EQ(std::stod(la[6]), 1.0);  // 0.5 / (4/8)
  // 0.49975 / (4/8) = 0.9995 is written 1, with its deviation 0.001 / 0.5.
  // the magnetic form factor MMN3 gives its element
  EXPECT_EQ(words(sites[1])[1], "Mn");
  EXPECT_EQ(words(sites[1])[6], "1.000(2)");
  // O2: Ueq of an orthorhombic cell, (beta11 a^2 + beta22 b^2 + beta33 c^2) / (6 pi^2).
  const double a = 5.7327, b = 7.67381, c = 5.53544;
  const double ueq = (0.002 * a * a + 0.001 * b * b + 0.003 * c * c) / (6.0 * M_PI * M_PI);
  ASSERT_EQ(words(sites[3]).size(), 8u);
  EXPECT_NEAR(std::stod(words(sites[3])[5]), ueq, 5e-6);
  EXPECT_EQ(words(sites[3])[7], "Uani");
  const auto aniso = rows_after(l, "    _atom_site_aniso_type_symbol");
  ASSERT_EQ(aniso.size(), 1u);
  const auto aw = words(aniso[0]);
  ASSERT_EQ(aw.size(), 8u);
  EXPECT_EQ(aw.front(), "O2");
  EXPECT_EQ(aw.back(), "O");
  EXPECT_EQ(aniso[0].substr(aniso[0].size() - 3), "  O");  // two blanks, the symbol, no padding
  EXPECT_NEAR(std::stod(aw[1]), 0.002 * a * a / (2.0 * M_PI * M_PI), 5e-6);
  const auto moments = rows_after(l, "    _atom_site_moment.crystalaxis_z");
  ASSERT_EQ(moments.size(), 1u);
  EXPECT_EQ(words(moments[0]), (std::vector<std::string>{"Mn1", "3.87(3)", "0.00000", "0.00000"}));
}

// Translations: the centring loop holds the identity and every later
// operator whose rotation is the identity, anti-translations with -1.
TEST_F(GroupMcif, CentringAndAntiTranslationRows) {
  struct Case {
    std::vector<std::string> group;
    std::vector<std::string> rows;  // empty: no centring loop
  } cases[] = {
      {{"P_c-1  number: 2.7  <--Magnetic Space Group Symbol", "Parent Space Group: P -1  IT_number: 2", "!Nsym Cen N_Clat N_Ant",
        "1 2 0 1", "! Anti-Centring vectors", "0.0 0.0 0.5", "SYMM x,y,z,+1"},
       {"   1  x,y,z,+1", "   2  x,y,z+1/2,-1"}},
      {{"C_c2/m  number: 12.64  <--Magnetic Space Group Symbol", "Parent Space Group: C 2/m  IT_number: 12",
        "!Nsym Cen N_Clat N_Ant", "2 2 1 1", "! Centring vectors", "0.5 0.5 0.0", "! Anti-Centring vectors", "0.0 0.0 0.5",
        "SYMM x,y,z,+1", "SYMM -x,y,-z,+1"},
       {"   1  x,y,z,+1", "   2  x+1/2,y+1/2,z,+1", "   3  x,y,z+1/2,-1"}},
      {{"P2'/m  number: 10.44  <--Magnetic Space Group Symbol", "Parent Space Group: P 2/m  IT_number: 10",
        "!Nsym Cen N_Clat N_Ant", "2 2 0 0", "SYMM x,y,z,+1", "SYMM -x,y,-z,-1"},
       {}},
  };
  for (const Case& cs : cases) {
    Make_Group_Phase(cs.group, "P 1", korv::Vec<float, 6>{{5, 6, 7, 90, 100, 90}},
                     {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f, 1, {1, 0, 0}}});
    Write_MCIF("job1.mcif", 1);
    const auto l = file_lines("job1.mcif");
    EXPECT_EQ(rows_after(l, "    _space_group_symop_magn_centering.xyz"), cs.rows) << cs.group[0];
    const int reduced = std::stoi(words(cs.group[3])[0]);
    EXPECT_EQ(rows_after(l, "    _space_group_symop_magn_operation.xyz").size(), static_cast<size_t>(2 * reduced));
  }
}

// A group given by its operators alone (as the control file's SYMM/MSYM
// lines give it) has no BNS label, parent or transformation: the quoted
// items keep their quotes ("", ''), the parent number is 0, and the BNS
// number and symbol, which have no quotes, are CIF's unknown "?", never a
// tag without a value.
TEST_F(GroupMcif, GroupWithoutLabelsHasUnknownItems) {
  Make_Group_Phase(Pnma_Primed, "P n m a", LaMnO3_Cell, LaMnO3);
  auto& g = Job.Phases(1).Pcr.Magnetic_Group.Group;
  g.bns_number = korv::blank_text(15);
  g.bns_symbol = korv::blank_text(34);
  g.parent_number = 0;
  g.parent_symbol = korv::blank_text(20);
  g.from_parent = korv::blank_text(80);
  g.to_standard = korv::blank_text(80);
  Write_MCIF("job1.mcif", 1);
  const auto l = file_lines("job1.mcif");
  const std::pair<const char*, const char*> items[] = {
      {"_parent_space_group_name_H-M", "\"\""},
      {"_parent_space_group.IT_number", "0"},
      {"_space_group.magn_number_BNS", "?"},
      {"_space_group.magn_name_BNS", "?"},
      {"_magnetic_space_group.transform_from_parent_Pp_abc", "''"},
      {"_magnetic_space_group.transform_to_standard_Pp_abc", "''"}};
  for (const auto& [tag, value] : items) {
    const auto w = words(line_of(l, tag));
    ASSERT_EQ(w.size(), 2u) << tag;
    EXPECT_EQ(w[1], value) << tag;
  }
  EXPECT_EQ(rows_after(l, "    _space_group_symop_magn_operation.xyz").size(), 8u);
}

// Hexagonal axes: b is a copy of a (deviation included), the angles carry
// none even when refined; a moment deviation of 5e-5 outside Jbt 10 is not
// shown, one of 0.02 is.
TEST_F(GroupMcif, HexagonalCellAndMomentDeviations) {
  Make_Group_Phase({"P6'/m'  number: 175.141  <--Magnetic Space Group Symbol", "Parent Space Group: P 6/m  IT_number: 175",
                    "!Nsym Cen N_Clat N_Ant", "1 2 0 0", "SYMM x,y,z,+1"},
                   "P 6/m", korv::Vec<float, 6>{{5.1f, 5.1f, 4.2f, 90, 90, 120}},
                   {{"Co1", "MCO2", 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1, {0.5f, 0.2f, 2.5f}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Laue = 11;  // 6/m
  ph.Jbt = 1;
  auto& pp = Job.Patterns(1).Phase(1).Params;
  pp.Numbers(6) = 1, Run_Arrays.Param.VALX(1) = 5.1f, Run_Arrays.Param.SVALX(1) = 0.003f;
  pp.Numbers(11) = 2, Run_Arrays.Param.VALX(2) = 120.5f, Run_Arrays.Param.SVALX(2) = 0.1f;
  Refine_Atom_Type& co = Job.Atoms(1);
  co.Numbers(6) = 3, Run_Arrays.Param.SVALX(3) = 5.0e-5f;
  co.Numbers(8) = 4, Run_Arrays.Param.SVALX(4) = 0.02f;
  Write_MCIF("job1.mcif", 1);
  const auto l = file_lines("job1.mcif");
  EXPECT_EQ(line_of(l, "_cell_length_a"), "_cell_length_a    5.100(3)");
  EXPECT_EQ(line_of(l, "_cell_length_b"), "_cell_length_b    5.100(3)");
  const std::string gamma = line_of(l, "_cell_angle_gamma");
  EXPECT_EQ(gamma.find('('), std::string::npos) << gamma;
  EXPECT_NEAR(std::stod(gamma.substr(18)), 120.0, 1e-4);
  const auto m = rows_after(l, "    _atom_site_moment.crystalaxis_z");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(words(m[0]), (std::vector<std::string>{"Co1", "0.50000", "0.20000", "2.50(2)"}));
}

// A Jbt -10 phase takes its moments from the results table of the final
// listing: modulus 3 and polar angle 60 refined with a covariance of 0.02
// and the angle's codeword multiplier 2, so V = [[4e-4, 2 0.02], [2 0.02,
// 2^2 4]] over (Rm, Rtheta).  With u = Rm (sin t, 0, cos t) on a cubic cell
// and d = pi/180, J = [[sin t, Rm cos t d], [cos t, -Rm sin t d]] and
// sigma_i^2 = (J V J')_ii: Mx 2.598(114), Mz 1.500(177).  Sigmas from the
// diagonal alone without the multiplier would be 0.055 and 0.091.
TEST_F(GroupMcif, SphericalMomentDeviationsFromTheResultsTable) {
  Make_Group_Phase(Pnma_Primed, "P n m a", korv::Vec<float, 6>{{4, 4, 4, 90, 90, 90}},
                   {{"Mn1", "MMN3", 0.0f, 0.0f, 0.0f, 0.2f, 1.0f, 1, {3.0f, 0.0f, 60.0f}}});
  Job.Phases(1).Jbt = -10;
  Job.Options.Relax = korv::Vec<float, 4>{{1, 1, 1, 1}};
  auto& P = Run_Arrays.Param;
  P.VX = korv::Array1<double>(20, 0.0);
  P.DVX = korv::Array1<float>(20, 0.0f);
  Run_Arrays.RJAC = korv::Array2<double>(20, 20, 0.0);
  Run_Arrays.RJAC(1, 1) = 4.0e-4, Run_Arrays.RJAC(2, 2) = 4.0, Run_Arrays.RJAC(1, 2) = Run_Arrays.RJAC(2, 1) = 0.02;
  P.SVALX(1) = 0.02f, P.SVALX(2) = 2.0f;
  Shift_Results.Param_Stored.assign(21, false);
  Shift_Results.Out_Of_Limits = 0;
  Shift_Results.units = Results_Units{-1, -1, -1};
  Refine_Atom_Type& mn = Job.Atoms(1);
  mn.Numbers(6) = 1, mn.Codes(6) = 1.0f;
  mn.Numbers(8) = 2, mn.Codes(8) = 2.0f;
  Magnetic_Shifts_Results(1, 1, 0, 1, false, true, false, Job);
  Write_MCIF("job1.mcif", 1);
  Magnetic_Results.Phase_Moment.clear();
  Magnetic_Results.Phase_Moment_Sigma.clear();
  const auto m = rows_after(file_lines("job1.mcif"), "    _atom_site_moment.crystalaxis_z");
  ASSERT_EQ(m.size(), 1u);
  const auto w = words(m[0]);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[1], "2.60(11)");
  EXPECT_NEAR(std::stod(w[2]), 0.0, 1e-5);  // My: no deviation, Rphi not refined
  EXPECT_EQ(w[2].find('('), std::string::npos);
  EXPECT_EQ(w[3], "1.50(18)");
}

// A mode phase (Jbt -6): coordinate deviations from the refined displacive
// amplitudes, sigma_x = sqrt(sum (v c s_A)^2); moments from the magnetic
// modes, M = R + A c (a vx, b vy, c vz).
TEST_F(GroupMcif, ModePhaseDeviationsAndMoments) {
  Make_Group_Phase(Pnma_Primed, "P n m a", LaMnO3_Cell, LaMnO3);
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = -6;
  ph.Modes.N_amplitudes = 2;
  ph.Modes.N_magnetic_amplitudes = 1;
  ph.Modes.Vector_Modes = {{1, korv::Fixed_Text<6>("O1"), korv::Fixed_Text<12>("GM1+"), korv::Vec3f{{0.1f, 0.0f, 0.2f}}, 0.5f},
                           {2, korv::Fixed_Text<6>("O1"), korv::Fixed_Text<12>("GM4+"), korv::Vec3f{{0.3f, 0.0f, 0.0f}}, 1.0f}};
  ph.Modes.Magnetic_Modes = {{1, korv::Fixed_Text<6>("Mn1"), korv::Fixed_Text<12>("mGM4+"), korv::Vec3f{{0.1f, 0.0f, 0.0f}}, 1.0f}};
  auto& pp = Job.Patterns(1).Phase(1).Params;
  pp.Values(98) = 0.02f, pp.Numbers(98) = 5, Run_Arrays.Param.SVALX(5) = 0.004f;
  pp.Values(99) = 0.01f, pp.Numbers(99) = 6, Run_Arrays.Param.SVALX(6) = 0.002f;
  pp.Values(100) = 6.0f, pp.Numbers(100) = 7, Run_Arrays.Param.SVALX(7) = 0.1f;
  Job.Atoms(2).Values(6) = 0.0f;
  Write_MCIF("job1.mcif", 1);
  const auto l = file_lines("job1.mcif");
  const auto sites = rows_after(l, "    _atom_site_adp_type");
  ASSERT_EQ(sites.size(), 4u);
  // x: sqrt((0.1 0.5 0.004)^2 + (0.3 1.0 0.002)^2) = 6.3e-4; z: 0.2 0.5 0.004 = 4e-4.
  EXPECT_EQ(words(sites[2])[2].substr(6), "(6)");
  EXPECT_NEAR(std::stod(words(sites[2])[2]), 0.48775, 1.0e-4);
  EXPECT_EQ(words(sites[2])[3], "0.25000");
  EXPECT_EQ(words(sites[2])[4], "0.0744(4)");
  // M_x = 6 * 1 * a * 0.1 = 3.43962, sigma 0.1 * a * 0.1 = 0.0573.
  const auto m = rows_after(l, "    _atom_site_moment.crystalaxis_z");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(words(m[0])[1], "3.44(6)");
}

// Monoclinic (beta = 100) with U13: the equivalent U is the mean of the
// diagonal, (U11 + U22 + U33) / 3, not the metric [(U11 + U33 + 2 U13 cos b)
// / sin^2 b + U22] / 3; an N_t 5 site has its aniso row.
TEST_F(GroupMcif, MonoclinicUeqAndAnisoRowOfNt5) {
  Make_Group_Phase({"P2'/m  number: 10.44  <--Magnetic Space Group Symbol", "Parent Space Group: P 2/m  IT_number: 10",
                    "!Nsym Cen N_Clat N_Ant", "2 2 0 0", "SYMM x,y,z,+1", "SYMM -x,y,-z,-1"},
                   "P 1 2/m 1", korv::Vec<float, 6>{{5, 6, 7, 90, 100, 90}},
                   {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f, 3, {1, 0, 0}},
                    {"O1", "O", 0.3f, 0.0f, 0.2f, 0.5f, 0.5f, 5, {0, 0, 0}}});
  const double a = 5, b = 6, c = 7, be = 100.0 * M_PI / 180.0;
  const double as = 1.0 / (a * std::sin(be)), bs = 1.0 / b, cs = 1.0 / (c * std::sin(be));
  const double U11 = 0.010, U22 = 0.012, U33 = 0.015, U13 = 0.004;
  for (int j = 1; j <= 2; ++j) {
    Refine_Atom_Type& at = Job.Atoms(j);
    // beta_ij = 2 pi^2 a*_i a*_j U_ij
    at.Values(13) = static_cast<float>(2 * M_PI * M_PI * as * as * U11);
    at.Values(14) = static_cast<float>(2 * M_PI * M_PI * bs * bs * U22);
    at.Values(15) = static_cast<float>(2 * M_PI * M_PI * cs * cs * U33);
    at.Values(17) = static_cast<float>(2 * M_PI * M_PI * as * cs * U13);
  }
  Write_MCIF("job1.mcif", 1);
  const auto l = file_lines("job1.mcif");
  const double ueq = (U11 + U22 + U33) / 3.0;  // 0.012333; the metric would give 0.012115
  const auto sites = rows_after(l, "    _atom_site_adp_type");
  ASSERT_EQ(sites.size(), 2u);
  for (const auto& r : sites) {
    EXPECT_NEAR(std::stod(words(r)[5]), ueq, 1e-5) << r;
    EXPECT_EQ(words(r)[7], "Uani");
  }
  const auto aniso = rows_after(l, "    _atom_site_aniso_type_symbol");
  ASSERT_EQ(aniso.size(), 2u);
  EXPECT_EQ(words(aniso[1])[0], "O1");
  EXPECT_NEAR(std::stod(words(aniso[1])[5]), U13, 1e-5);
  EXPECT_EQ(words(aniso[0]).back(), "Fe");  // MFE3, its element
}

// The final output's call writes the file the phase's VESTA file imports.
TEST_F(GroupMcif, CallWritesTheFileTheVestaFileImports) {
  Make_Group_Phase(Pnma_Primed, "P n m a", LaMnO3_Cell, LaMnO3);
  const std::string name = Vesta_Structure_Name(true, 1);
  ASSERT_TRUE(Run_Export("Write_MCIF " + name + " 1"));
  const auto l = file_lines(name);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(line_of(l, "_space_group.magn_number_BNS"), "_space_group.magn_number_BNS 62.448");
}

// The viewer's magnetic section of a mode phase draws the same moments:
// SKP of Mn1 holds R = A c a vx = 6 * 0.1 * 5.7327 along a.
TEST_F(GroupMcif, ViewerMomentsOfAModePhase) {
  Make_Group_Phase(Pnma_Primed, "P n m a", LaMnO3_Cell, LaMnO3);
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = -6;
  ph.Modes.N_amplitudes = 0;
  ph.Modes.Magnetic_Modes = {{1, korv::Fixed_Text<6>("Mn1"), korv::Fixed_Text<12>("mGM4+"), korv::Vec3f{{0.1f, 0.0f, 0.0f}}, 1.0f}};
  Job.Patterns(1).Phase(1).Params.Values(98) = 6.0f;
  Job.Atoms(2).Values(6) = 0.0f;
  ASSERT_EQ(korv::io::open_unit(31, "job1.lvs", {korv::io::FileStatus::Replace}), 0);
  EXPECT_EQ(Write_LVS_Magnetic_Section(1, 0, 31, -10), 0);
  korv::io::close_unit(31);
  std::string skp;
  for (const auto& l : file_lines("job1.lvs"))
    if (l.rfind("SKP", 0) == 0 && skp.empty()) skp = l;
  const auto w = words(skp);
  ASSERT_GE(w.size(), 6u) << skp;
  EXPECT_NEAR(std::stod(w[3]), 6.0 * 0.1 * 5.7327, 1e-4) << skp;
  EXPECT_NEAR(std::stod(w[4]), 0.0, 1e-6);
}

// Oracles: gemmi parses the file; the sites expanded by the operators
// written (moments axial, time reversal applied) have, by spglib, the
// magnetic group whose BNS number the file states.
const char* Bns_Oracle = R"(import sys
try:
    import gemmi, spglib, numpy as np
except ImportError:
    sys.exit(77)
doc = gemmi.cif.read(sys.argv[1])
b = doc[len(doc) - 1]
cell = [gemmi.cif.as_number(b.find_value('_cell_length_' + t)) for t in 'abc']
ops = []
for r in b.find(['_space_group_symop_magn_operation.xyz']):
    w = r[0].split(',')
    ops.append((gemmi.Op(','.join(w[:3])), int(w[3])))
mom = {r[0]: [float(v.split('(')[0]) for v in (r[1], r[2], r[3])] for r in b.find(['_atom_site_moment.label', '_atom_site_moment.crystalaxis_x', '_atom_site_moment.crystalaxis_y', '_atom_site_moment.crystalaxis_z'])}
pos, typ, mag = [], [], []
kinds = {}
for r in b.find(['_atom_site_label', '_atom_site_type_symbol', '_atom_site_fract_x', '_atom_site_fract_y', '_atom_site_fract_z']):
    x = [gemmi.cif.as_number(r[i]) for i in (2, 3, 4)]
    m = np.array(mom.get(r[0], [0.0, 0.0, 0.0]))
    for op, t in ops:
        p = [v % 1.0 for v in op.apply_to_xyz(x)]
        if any(np.allclose(np.mod(np.array(p) - q + 0.5, 1.0) - 0.5, 0, atol=1e-4) for q in pos):
            continue
        R = np.array(op.rot) / op.DEN
        pos.append(np.array(p))
        typ.append(kinds.setdefault(r[1], len(kinds) + 1))
        mag.append(t * np.linalg.det(R) * R.dot(m))
d = spglib.get_magnetic_symmetry_dataset((np.diag(cell), pos, typ, mag))
print(len(pos), spglib.get_magnetic_spacegroup_type(d["uni_number"])['bns_number'], b.find_value('_space_group.magn_number_BNS'))
)";

TEST_F(GroupMcif, SpglibFindsTheStatedBnsNumber) {
  Make_Group_Phase(Pnma_Primed, "P n m a", LaMnO3_Cell, LaMnO3);
  Write_MCIF("job1.mcif", 1);
  {
    std::ofstream py("bns_oracle.py");
    py << Bns_Oracle;
  }
  const int rc = std::system("/usr/bin/python3 bns_oracle.py job1.mcif > bns_oracle.out 2> bns_oracle.err");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with gemmi and spglib not present";
  const auto err = file_lines("bns_oracle.err");
  ASSERT_EQ(WEXITSTATUS(rc), 0) << (err.empty() ? "" : err.back());
  const auto out = file_lines("bns_oracle.out");
  ASSERT_EQ(out.size(), 1u);
  // 4c + 4b + 4c + 8d of Pnma (International Tables A, No. 62) = 20 sites.
  EXPECT_EQ(out[0], "20 62.448 62.448");
}

// A phase of Jbt 1 whose file lists the operators of P n m a, each with its
// matrix acting on the moments (as the control file's SYMM and MSYM lines
// give them): the writer states the group those make.  signs are the time
// reversals of the eight operators in order.
void Make_Listed_Phase(const int (&signs)[8]) {
  Make_Group_Phase(Pnma_Primed, "P n m a", LaMnO3_Cell, LaMnO3);
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  ph.Isy = -1;
  ph.Cen = 1;
  ph.Nvk = 0;
  ph.Pcr.Magnetic_Group.Group = korv::Magnetic_Space_Group_Type{};
  korv::set_text(ph.Space_Group_Symbol, "P m m m");
  Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  ms = Pcr_Magnetic_Symmetry_Type{};
  ms.MagMat = 1;
  ms.N_Ops = 8;
  ms.Op_Rotation.assign(72, 0);
  ms.Op_Translation.assign(24, 0.0f);
  ms.Mag_Rot_Index.assign(64, 0);
  ms.Mag_Phase.assign(64, 0.0f);
  const char* ops[8] = {"x,y,z",   "-x+1/2,-y,z+1/2",   "-x,y+1/2,-z",   "x+1/2,-y+1/2,-z+1/2",
                        "-x,-y,-z", "x+1/2,y,-z+1/2", "x,-y+1/2,z", "-x+1/2,y+1/2,z+1/2"};
  for (int k = 0; k < 8; ++k) {
    korv::Mat3i R;
    korv::Vec3f t;
    korv::read_xsym(ops[k], 1, R, &t);
    int d = R(1, 1) * (R(2, 2) * R(3, 3) - R(2, 3) * R(3, 2)) - R(1, 2) * (R(2, 1) * R(3, 3) - R(2, 3) * R(3, 1)) +
            R(1, 3) * (R(2, 1) * R(3, 2) - R(2, 2) * R(3, 1));
    korv::Mat3i M;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        ms.Op_Rotation[static_cast<size_t>(9 * k + 3 * (i - 1) + j - 1)] = R(i, j);
        M(i, j) = signs[k] * d * R(i, j);
      }
      ms.Op_Translation[static_cast<size_t>(3 * k + i - 1)] = t(i);
    }
    int idx = 0;
    korv::searchop(M, 1, 24, idx);
    ms.Mag_Rot_Index[static_cast<size_t>(8 * k)] = idx;
  }
}

// Pn'ma' (the A-type order of LaMnO3: n and a primed) and Pnma (no time
// reversal, BNS 62.441) from listed operators: the operator loop with
// the signs, the parent and BNS texts, read back by the library's
// magnetic CIF reader; the OG number and symbol of the magnetic space-group
// tables (Litvin's OG 62.8.509 for Pn'ma', 62.1.502 for Pnma).  A
// propagation vector k = 0, or one equal to 0 by a vector of the
// reciprocal lattice, is the same commensurate structure.
TEST_F(GroupMcif, ListedOperatorsStateTheirGroup) {
  struct Case {
    int signs[8];
    const char* bns;
    const char* number;
    const char* og_number;
    const char* og;
    int primed;
    int nvk;
    float k[3];
  } cases[] = {{{1, -1, 1, -1, 1, -1, 1, -1}, "Pn'ma'", "62.448", "62.8.509", "Pn'ma'", 4, 0, {0, 0, 0}},
               {{1, 1, 1, 1, 1, 1, 1, 1}, "Pnma", "62.441", "62.1.502", "Pnma", 0, 0, {0, 0, 0}},
               {{1, -1, 1, -1, 1, -1, 1, -1}, "Pn'ma'", "62.448", "62.8.509", "Pn'ma'", 4, 1, {0, 0, 0}},
               {{1, -1, 1, -1, 1, -1, 1, -1}, "Pn'ma'", "62.448", "62.8.509", "Pn'ma'", 4, 1, {1, 0, -2}},
               {{1, -1, 1, -1, 1, -1, 1, -1}, "Pn'ma'", "62.448", "62.8.509", "Pn'ma'", 4, -1, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bns) + " Nvk " + std::to_string(c.nvk) + " k " + std::to_string(c.k[0]) + " " +
                 std::to_string(c.k[1]) + " " + std::to_string(c.k[2]));
    Make_Listed_Phase(c.signs);
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Nvk = c.nvk;
    for (int v = 1; v <= std::abs(c.nvk) * (c.nvk < 0 ? 2 : 1); ++v)
      for (int i = 1; i <= 3; ++i) ph.Kvec_Values(v, i) = (v == 2 ? -1.0f : 1.0f) * c.k[i - 1];
    if (c.nvk < 0) ph.Nvk = 2, ph.Minus_K = true;  // k and -k, as the reader stores them
    Write_MCIF("job1.mcif", 1);
    const auto l = file_lines("job1.mcif");
    EXPECT_EQ(line_of(l, "_parent_space_group_name_H-M"), "_parent_space_group_name_H-M  \"Pnma\"");
    EXPECT_EQ(line_of(l, "_parent_space_group.IT_number"), "_parent_space_group.IT_number   62");
    EXPECT_EQ(line_of(l, "_space_group.magn_number_BNS"), std::string("_space_group.magn_number_BNS ") + c.number);
    EXPECT_EQ(line_of(l, "_space_group.magn_name_BNS"), std::string("_space_group.magn_name_BNS   ") + c.bns);
    EXPECT_EQ(line_of(l, "_space_group.magn_number_OG"), "_space_group.magn_number_OG  ?");
    EXPECT_EQ(line_of(l, "_space_group.magn_name_OG"), "_space_group.magn_name_OG    ?");
    const auto rows = rows_after(l, "    _space_group_symop_magn_operation.xyz");
    ASSERT_EQ(rows.size(), 8u);
    int primed = 0;
    for (const std::string& r : rows) primed += r.size() > 3 && r.substr(r.size() - 3) == ",-1";
    EXPECT_EQ(primed, c.primed);

    korv::Cell_Type cell;
    korv::Magnetic_Space_Group_Type g;
    korv::Magnetic_Atom_List_Type atoms;
    korv::Read_Magnetic_CIF("job1.mcif", cell, g, atoms);
    ASSERT_FALSE(korv::MagSymmetry_Error_Flag) << korv::MagSymmetry_Error_Message;
    EXPECT_EQ(korv::trimmed(g.bns_number), c.number);
    EXPECT_EQ(korv::trimmed(g.bns_symbol), c.bns);
    ASSERT_EQ(g.multiplicity, 8);
    int read_primed = 0;
    for (int k = 1; k <= g.multiplicity; ++k) {
      read_primed += g.mag_ops(k).phase < 0.0f;
      // Moments are axial: M = s det(R) R.
      const korv::Mat3i& R = g.ops(k).Rotation;
      const int d = R(1, 1) * R(2, 2) * R(3, 3);  // diagonal rotations of P n m a
      for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(g.mag_ops(k).rotation(i, i), static_cast<int>(std::lround(g.mag_ops(k).phase)) * d * R(i, i)) << k;
    }
    EXPECT_EQ(read_primed, c.primed);
    EXPECT_NEAR(cell.cell_len(1), 5.7327f, 1e-4f);
  }
  // A propagation vector off the reciprocal lattice: the group of the
  // listed operators is not one of the cell, nothing is claimed, and no
  // operator loop without rows is written.
  for (const float kz : {0.5f, 0.25f}) {
    SCOPED_TRACE(kz);
    Make_Listed_Phase(cases[0].signs);
    Job.Phases(1).Nvk = 1;
    Job.Phases(1).Kvec_Values(1, 3) = kz;
    Write_MCIF("job1.mcif", 1);
    const auto l = file_lines("job1.mcif");
    EXPECT_EQ(line_of(l, "_space_group.magn_name_BNS"), "_space_group.magn_name_BNS   ?");
    EXPECT_EQ(line_of(l, "_space_group.magn_name_OG"), "_space_group.magn_name_OG    ?");
    EXPECT_EQ(line_of(l, "    _space_group_symop_magn_operation"), "");
    EXPECT_NE(line_of(l, "# The magnetic space group of this phase is not known"), "");
  }
}

// The reciprocal lattice of a centred cell is that of the reflection
// conditions of its centring (International Tables A, Table 2.2.13.1):
// h + k + l even in I, h + k even in C, h, k, l of one parity in F,
// -h + k + l = 3n in R (obverse); (1 0 0) is a vector of it in P only.
TEST_F(GroupMcif, ZeroPropagationVectorsOfCentredLattices) {
  struct Case {
    const char* symbol;
    float k[3];
    bool zero;
  } cases[] = {{"P n m a", {0, 0, 0}, true},     {"P n m a", {1, 0, 0}, true},    {"P n m a", {0, 0, 0.5f}, false},
               {"I m m m", {1, 0, 0}, false},    {"I m m m", {1, 1, 0}, true},    {"I m m m", {2, 0, 0}, true},
               {"C m c m", {1, 1, 0}, true},     {"C m c m", {0, 1, 1}, false},   {"C m c m", {0, 0, 1}, true},
               {"F m -3 m", {1, 1, 1}, true},    {"F m -3 m", {1, 0, 0}, false},  {"F m -3 m", {2, 0, 0}, true},
               {"R -3 m", {1, 0, 0}, false},     {"R -3 m", {1, 0, 1}, true},     {"P n m a", {0.0001f, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.k[0]) + " " + std::to_string(c.k[1]) + " " +
                 std::to_string(c.k[2]));
    Refine_Phase_Type ph;
    korv::set_text(ph.Space_Group_Symbol, c.symbol);
    EXPECT_TRUE(Zero_Propagation_Vectors(ph));  // no vector
    ph.Nvk = 1;
    for (int i = 1; i <= 3; ++i) ph.Kvec_Values(1, i) = c.k[i - 1];
    EXPECT_EQ(Zero_Propagation_Vectors(ph), c.zero);
  }
}

// The oracle on the listed operators: spglib finds 62.448 from the sites
// and moments the file holds.
TEST_F(GroupMcif, SpglibFindsTheGroupOfListedOperators) {
  const int signs[8] = {1, -1, 1, -1, 1, -1, 1, -1};
  Make_Listed_Phase(signs);
  Write_MCIF("job1.mcif", 1);
  {
    std::ofstream py("bns_oracle.py");
    py << Bns_Oracle;
  }
  const int rc = std::system("/usr/bin/python3 bns_oracle.py job1.mcif > bns_oracle.out 2> bns_oracle.err");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with gemmi and spglib not present";
  const auto err = file_lines("bns_oracle.err");
  ASSERT_EQ(WEXITSTATUS(rc), 0) << (err.empty() ? "" : err.back());
  const auto out = file_lines("bns_oracle.out");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "20 62.448 62.448");
}

}  // namespace refine_export_mcif_group_test

}  // namespace refine::output_test
