// Inputs of outside programs (Fourier template, SHELX, Superflip and EDMA,
// Schakal and STRUPLO), line by line from their layouts, on LaMnO3 (Pnma)
// and small hand-built phases.
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_replace.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_listed_groups.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_programs_test {

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

struct Site {
  const char* label;
  const char* typ;
  float x, y, z, biso, occ;
};

// Phase 1 of a job of npatt patterns with the group and atoms given.
void Make_Phase_Job(int npatt, const char* symbol, const korv::Vec<float, 6>& cell, const std::vector<Site>& sites) {
  Make_Job(npatt, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Job.Atoms = korv::Array1<Refine_Atom_Type>(static_cast<int>(sites.size()));
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_text(ph.Space_Group_Symbol, symbol);
  ph.SpG = korv::test::space_group(symbol);
  korv::set_crystal_cell(korv::Vec3f{{cell(1), cell(2), cell(3)}}, korv::Vec3f{{cell(4), cell(5), cell(6)}}, ph.Cell);
  ph.Nat = static_cast<int>(sites.size());
  for (size_t i = 0; i < sites.size(); ++i) {
    Refine_Atom_Type& a = Job.Atoms(static_cast<int>(i) + 1);
    korv::set_text(a.Label, sites[i].label);
    korv::set_text(a.Typ, sites[i].typ);
    a.Values(1) = sites[i].x;
    a.Values(2) = sites[i].y;
    a.Values(3) = sites[i].z;
    a.Values(4) = sites[i].biso;
    a.Values(5) = sites[i].occ;
  }
}

// LaMnO3 at 50 K (shared data real/lamno3/LaMnO3.cif): Pnma, La and O1 on
// 4c, Mn on 4b, O2 general (8d); occupancies as site factors m/G.
void Make_LaMnO3(int npatt = 1) {
  Make_Phase_Job(npatt, "P n m a", korv::Vec<float, 6>{{5.7327f, 7.67381f, 5.53544f, 90.0f, 90.0f, 90.0f}},
                 {{"La1", "LA", 0.04820f, 0.25f, -0.00784f, 0.17055f, 0.5f},
                  {"Mn2", "MN", 0.0f, 0.0f, 0.5f, 0.78957f, 0.5f},
                  {"O3", "O", 0.48775f, 0.25f, 0.07436f, 0.26372f, 0.5f},
                  {"O4", "O", 0.30530f, 0.03865f, 0.72484f, 0.29688f, 1.0f}});
  korv::set_text(Job.Options.Title, "COMM LaMnO3 50 K");
}

using FourierTemplate = Output_Test;

TEST_F(FourierTemplate, LaMnO3FileLineByLine) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 4;
  Write_Fourier_Template(1);
  const std::vector<std::string> want = {
      "  ! Template file to be used with the program FOURIER",
      "  ! Title of the job",
      "Titl   LaMnO3 50 K",
      "",
      "  ! Cell parameters",
      "Cell      5.7327    7.6738    5.5354   90.0000   90.0000   90.0000",
      "",
      "  ! Atoms in the asymmetric unit ",
      "Atom  La1      0.04820   0.25000  -0.00784   1.00000",
      "Atom  Mn2      0.00000   0.00000   0.50000   1.00000",
      "Atom  O3       0.48775   0.25000   0.07436   1.00000",
      "Atom  O4       0.30530   0.03865   0.72484   1.00000",
      "",
      "  ! Space group symbol",
      "Spgr P n m a             ",
      "",
      "  ! Type of Fourier synthesis ",
      "Fourier Fobs ",
      "",
      "  ! Name of the Fourier-reflection file",
      "File  fou job.fou",
      "",
      "  ! Format of the Fourier-reflection file",
      "Form    h k l fo fc phase",
      "",
      "  ! List distances",
      "List   dist  0.6  2.6",
      "",
      "  ! Standard output binary file",
      "File   bin",
      "",
      "  ! Peak search ",
      "Scan   5",
      "",
      "  ! End of file",
      "End ",
  };
  EXPECT_EQ(file_lines("job.inp"), want);
}

// Every Fou that asks for the template: synthesis, reflection file and columns.
TEST_F(FourierTemplate, SynthesisFileAndColumnsOfEachOption) {
  struct Case {
    int npatt, pattern, fou, jbt;
    bool flipping;
    const char* name;
    const char* synthesis;
    const char* file;
    const char* form;  // nullptr: no Form line
    const char* group = nullptr;  // another group than P n m a
  } cases[] = {
      {1, 1, 3, 0, false, "job.inp", "Fourier Fobs ", "File  fou job.fou", "Form    h k l   A  B  fo "},
      {1, 1, -3, 0, false, "job.inp", "Fourier Diff ", "File  fou job.fou", "Form    h k l   A  B  fo "},
      {2, 2, 4, 0, false, "job_2.inp", "Fourier Fobs ", "File  fou job_2.fou", "Form    h k l fo fc phase"},
      {1, 1, -4, 0, false, "job.inp", "Fourier Diff ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {1, 1, 5, 0, false, "job.inp", "Fourier Fobs ", "File  fou job.fou", nullptr},
      {1, 1, 6, 0, true, "job.inp", "Fourier Fobs msf", "File  fou job.msf", "Form    h k l fo sfo"},
      // The final output writes the .msf file for Fou 6 and -6 whatever the
      // data; for Fou 6 its columns are h k l A B sigma, and A is the signed
      // F of a group with -1 at the origin (P n m a), else the phase needs A, B.
      {1, 1, 6, 0, false, "job.inp", "Fourier Fobs msf", "File  fou job.msf", "Form    h k l fo b sfo"},
      {1, 1, 6, 0, false, "job.inp", "Fourier AABB", "File  fou job.msf", "Form    h k l a b sfo", "P 21 21 21"},
      {1, 1, -6, 0, false, "job.inp", "Fourier Diff ", "File  fou job.msf", "Form    h k l fo fc phase"},
      {1, 1, 4, 2, false, "job.inp", "Fourier Patt FOSQ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {1, 1, -4, -3, false, "job.inp", "Fourier Patt FOSQ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {12, 11, 3, 0, false, "job_11.inp", "Fourier Fobs ", "File  fou job_11.fou", "Form    h k l   A  B  fo "},
  };
  for (const Case& c : cases) {
    Make_LaMnO3(c.npatt);
    Job.Patterns(c.pattern).Fou = c.fou;
    Job.Phases(1).Jbt = c.jbt;
    Job.Phases(1).Pattern(c.pattern).itypd = c.flipping ? 2 : 0;
    if (c.group) Job.Phases(1).SpG = korv::test::space_group(c.group);
    std::filesystem::remove(c.name);
    Write_Fourier_Template(c.pattern);
    const auto l = file_lines(c.name);
    ASSERT_EQ(l.size(), c.form ? 36u : 34u) << c.fou << " " << c.name;
    EXPECT_EQ(l[17], c.synthesis) << c.fou;
    EXPECT_EQ(l[20], c.file) << c.fou;
    if (c.form) {
      EXPECT_EQ(l[23], c.form) << c.fou;
      EXPECT_EQ(l[24], "");
      EXPECT_EQ(l[25], "  ! List distances");
    } else {
      EXPECT_EQ(l[23], "  ! List distances") << c.fou;
    }
  }
}

// Chemical occupancies normalised on the first site.
TEST_F(FourierTemplate, OccupanciesNormalisedOnTheFirstSite) {
  const korv::Vec<float, 6> cubic{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};
  struct Case {
    std::vector<Site> sites;
    std::vector<float> want;
  } cases[] = {
      // Mixed general site of P 1 -1: 0.6 and 0.4 of full.
      {{{"Fe", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 0.6f}, {"Co", "CO", 0.1f, 0.2f, 0.3f, 0.5f, 0.4f},
        {"O", "O", 0.3f, 0.3f, 0.1f, 0.5f, 1.0f}},
       {0.6f, 0.4f, 1.0f}},
      // A first atom at half occupancy alone is taken as full; an atom at
      // the inversion centre (m = 1 of G = 2) with Occ 0.5 is then 2 per first.
      {{{"Fe", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 0.5f}, {"O", "O", 0.0f, 0.0f, 0.0f, 0.5f, 0.5f}}, {1.0f, 2.0f}},
      // An empty first site: no normalisation, the chemical occupancies themselves.
      {{{"Fe", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 0.0f}, {"O", "O", 0.0f, 0.0f, 0.0f, 0.5f, 0.25f}}, {0.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    Make_Phase_Job(1, "P -1", cubic, c.sites);
    for (size_t j = 0; j < c.want.size(); ++j)
      EXPECT_NEAR(Fourier_Chemical_Occupancy(static_cast<int>(j) + 1, Job), c.want[j], 1e-6f) << j;
  }
}

TEST_F(FourierTemplate, NoAtomsAndThePeakCount) {
  const korv::Vec<float, 6> cubic{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};
  Make_Phase_Job(1, "P m -3 m", cubic, {});
  Job.Patterns(1).Fou = 3;
  Write_Fourier_Template(1);
  auto l = file_lines("job.inp");
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[5].substr(0, 4), "Cell");
  EXPECT_EQ(l[6], "");
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[8], "  ! Space group symbol");
  EXPECT_EQ(l[l.size() - 4], "Scan   5");
  struct Case {
    int nat;
    const char* scan;
  } cases[] = {{3, "Scan   5"}, {5, "Scan   5"}, {12, "Scan  12"}};
  for (const Case& c : cases) {
    std::vector<Site> s;
    for (int i = 0; i < c.nat; ++i) s.push_back({"X", "O", 0.01f * i, 0.1f, 0.2f, 0.5f, 1.0f});
    Make_Phase_Job(1, "P 1", cubic, s);
    Job.Patterns(1).Fou = 3;
    Write_Fourier_Template(1);
    l = file_lines("job.inp");
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[l.size() - 4], c.scan) << c.nat;
  }
}

// The final output's call reaches the writer; a file of the exports that
// cannot be opened ends the run, its name shown.
TEST_F(FourierTemplate, CalledThroughTheFinalOutputHookAndStopsOnAFailedOpen) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 4;
  Output_Hooks.Neighbour("Write_Fourier_Template 1");
  EXPECT_TRUE(std::filesystem::exists("job.inp"));
  // The magnetic CIF is built now: written, no stub call; a call of no
  // built export is still recorded.
  Output_Hooks.Neighbour("Write_MCIF job1.mcif 1");
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  EXPECT_TRUE(std::filesystem::exists("job1.mcif"));
  Output_Hooks.Neighbour("Write_No_Such_Export 1");
  EXPECT_EQ(Final_Output_Stub_Calls, std::vector<std::string>{"Write_No_Such_Export 1"});
  std::filesystem::remove("job.inp");
  const std::pair<const char*, std::function<void()>> writers[] = {
      {"job.inp", [] { Write_Fourier_Template(1); }},
      {"job.ins", [] { Write_SHELX_Ins(1); }},
      {"simple.cif", [] { Write_Simple_CIF("simple.cif", 1, 1); }},
      {"lamno3_prof.cif", [] { Write_Profile_CIF("lamno3_prof.cif", 1); }},
      {"report.cif", [] { Write_CIF_Report("report.cif", 1, 1); }}};
  for (const auto& [file, write] : writers) {
    std::filesystem::create_directory(file);  // a folder of that name
    EXPECT_THROW(write(), Run_Abort) << file;
    EXPECT_TRUE(pane_has(std::string("Error opening file: ") + file)) << file;
  }
}

using ShelxIns = Output_Test;

TEST_F(ShelxIns, LaMnO3FileLineByLine) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 2;
  Write_SHELX_Ins(1);
  // Pnma: centrosymmetric with the inversion at the origin, 4 operators
  // listed; cell contents La4 Mn4 O12 (Z = 4); SHELX sof 10 + m/G on 4c/4b,
  // 11 on 8d; Uiso = B/(8 pi^2).
  const std::vector<std::string> want = {
      "TITL  LaMnO3 50 K",
      "CELL   1.5406    5.7327    7.6738    5.5354   90.0000   90.0000   90.0000",
      "ZERR    1    0.0010    0.0010    0.0010    0.0000    0.0000    0.0000",
      "LATT   1",
  };
  const auto l = file_lines("job.ins");
  ASSERT_EQ(l.size(), 4u + 3u + 2u + 7u + 4u + 1u);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(l[i], want[i]) << i;
  for (int k = 4; k <= 6; ++k) EXPECT_EQ(l[static_cast<size_t>(k)].substr(0, 5), "SYMM ");
  EXPECT_EQ(l[7], "SFAC  LA  MN  O");
  EXPECT_EQ(l[8], "UNIT    4   4  12");
  EXPECT_EQ(l[9], "OMIT  ");
  EXPECT_EQ(l[14], "FVAR  1.0");
  EXPECT_EQ(l[15], "La1     1      0.04820     0.25000    -0.00784    10.50000     0.00216");
  EXPECT_EQ(l[16], "Mn2     2      0.00000     0.00000     0.50000    10.50000     0.01000");
  EXPECT_EQ(l[17], "O3      3      0.48775     0.25000     0.07436    10.50000     0.00334");
  EXPECT_EQ(l[18], "O4      3      0.30530     0.03865     0.72484    11.00000     0.00376");
  // HKLF after the atoms: SHELX reads nothing after it.
  EXPECT_EQ(l[19], "HKLF 3");
  EXPECT_EQ(l[20], "END  ");
}

// Each pattern of a job of several gets its own file beside its reflection
// file; single-crystal data give their own wavelength.
TEST_F(ShelxIns, NamesAndWavelengthOfEachPattern) {
  struct Case {
    int npatt, pattern, irf, cry;
    const char* name;
    const char* cell;
  } cases[] = {
      {1, 1, 0, 0, "job.ins", "CELL   1.5406"},
      {2, 2, 0, 0, "job_2.ins", "CELL   1.5406"},
      {2, 2, 4, 0, "job_2.ins", "CELL   0.8400"},
      {1, 1, 0, 4, "job.ins", "CELL   0.8400"},
  };
  for (const Case& c : cases) {
    Make_LaMnO3(c.npatt);
    Job.Patterns(c.pattern).Phase(1).Irf = c.irf;
    Job.Options.Cry = c.cry;
    Job.Phases(1).Pattern(c.pattern).Lambda = 0.84f;
    std::filesystem::remove(c.name);
    Write_SHELX_Ins(c.pattern);
    const auto l = file_lines(c.name);
    ASSERT_EQ(l.size(), 21u) << c.name;
    EXPECT_EQ(l[1].substr(0, 13), c.cell) << c.irf << " " << c.cry;
    // the fixed instructions follow the cell contents directly
    EXPECT_EQ(l[8].substr(0, 5), "UNIT ");
    EXPECT_EQ(l[9], "OMIT  ");
  }
}

// Lattice numbers (SHELXL manual) with the contents multiplied by the
// centring and the inversion.
TEST_F(ShelxIns, LatticeNumbersAndCellContents) {
  const korv::Vec<float, 6> cubic{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};
  struct Case {
    const char* symbol;
    float occ;   // of one atom in a general position
    const char* latt;
    const char* unit;
  } cases[] = {
      {"P 1", 1.0f, "LATT  -1", "UNIT    1"},
      {"P -1", 1.0f, "LATT   1", "UNIT    2"},
      {"F m -3 m", 1.0f, "LATT   4", "UNIT  192"},
      {"I 2 3", 1.0f, "LATT  -2", "UNIT   24"},
      {"C 1 2/c 1", 1.0f, "LATT   7", "UNIT    8"},
      // An occupancy giving half an atom in the cell is rounded, not cut to 0.
      {"P 1", 0.5f, "LATT  -1", "UNIT    1"},
      // 4 atoms on a site of multiplicity 4 in P m -3 m (48 operators):
      // 48 * 0.083333 = 3.99998 counts 4, not its integer part 3.
      {"P m -3 m", 0.083333f, "LATT   1", "UNIT    4"},
  };
  for (const Case& c : cases) {
    Make_Phase_Job(1, c.symbol, cubic, {{"Si", "SI", 0.11f, 0.17f, 0.23f, 0.5f, c.occ}});
    Write_SHELX_Ins(1);
    const auto l = file_lines("job.ins");
    ASSERT_GE(l.size(), 6u) << c.symbol;
    EXPECT_EQ(l[3], c.latt) << c.symbol;
    bool found = false;
    for (const auto& s : l)
      if (s.rfind("UNIT", 0) == 0) {
        EXPECT_EQ(s, c.unit) << c.symbol;
        found = true;
      }
    EXPECT_TRUE(found);
  }
}

// Anisotropic atom of a cubic cell: beta_ij = 2 pi^2 a_i* a_j* U_ij
// (International Tables C, 8.2.1); an empty first site leaves the occupancies as they are;
// more than 16 species each get their SFAC entry and UNIT count.
TEST_F(ShelxIns, AnisotropicAtomsEmptyFirstSiteAndManySpecies) {
  const korv::Vec<float, 6> cubic{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};
  Make_Phase_Job(1, "P 1", cubic,
                 {{"Va", "O", 0.1f, 0.1f, 0.1f, 0.5f, 0.0f}, {"Cu", "CU", 0.2f, 0.3f, 0.4f, 0.0f, 0.75f}});
  Refine_Atom_Type& a = Job.Atoms(2);
  a.N_t = 2;
  const double k = 2.0 * M_PI * M_PI / 16.0;
  const double u[6] = {0.01, 0.02, 0.03, 0.001, 0.002, 0.003};  // U11 U22 U33 U12 U13 U23
  for (int i = 0; i < 6; ++i) a.Values(13 + i) = static_cast<float>(k * u[i]);
  Write_SHELX_Ins(1);
  auto l = file_lines("job.ins");
  ASSERT_GE(l.size(), 17u);
  EXPECT_EQ(l[12], "Va      1      0.10000     0.10000     0.10000    10.00000     0.00633");
  EXPECT_EQ(l[13], "Cu      2      0.20000     0.30000     0.40000    10.75000     0.01000     0.02000 = ");
  EXPECT_EQ(l[14], "               0.03000     0.00300     0.00200     0.00100");

  std::vector<Site> s;
  const char* types[] = {"H", "LI", "BE", "B", "C", "N", "O", "F", "NA", "MG", "AL", "SI", "P", "S", "CL", "K", "CA", "TI"};
  for (int i = 0; i < 18; ++i) s.push_back({types[i], types[i], 0.05f * i, 0.1f, 0.2f, 0.5f, 1.0f});
  Make_Phase_Job(1, "P 1", cubic, s);
  Write_SHELX_Ins(1);
  l = file_lines("job.ins");
  std::string sfac = "SFAC", unit = "UNIT ";
  for (const char* t : types) sfac += std::string("  ") + t, unit += "   1";
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[4], sfac);
  EXPECT_EQ(l[5], unit);
  EXPECT_EQ(l[l.size() - 3].substr(0, 10), "TI     18 ");
}

}  // namespace refine_export_programs_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_programs_test {

// A whole final output with a Fourier option leaves the template beside the
// reflection file that it names (the SHELX file names none), and viewer and
// SHELX files of the run.
TEST_F(FourierTemplate, FinalOutputLeavesTheFilesTheTemplateNames) {
  struct Case {
    int fou;
    const char* inp;
    const char* refl;
  } cases[] = {{4, "job.inp", "job.fou"}, {-6, "job.inp", "job.msf"}, {2, "job.ins", "job.fou"}};
  for (const Case& c : cases) {
    Make_LaMnO3();
    Job.Options.Nph = 1;
    Job.Patterns(1).Fou = c.fou;
    for (const char* f : {c.inp, c.refl, "job1.lvs"}) std::filesystem::remove(f);
    int nph = 1;
    Final_Output(nph);
    EXPECT_TRUE(std::filesystem::exists(c.inp)) << c.fou;
    EXPECT_TRUE(std::filesystem::exists(c.refl)) << c.fou;
    EXPECT_TRUE(std::filesystem::exists("job1.lvs")) << c.fou;
    bool named = false;
    for (const auto& s : file_lines(c.inp))
      if (s.find(c.refl) != std::string::npos) named = true;
    EXPECT_EQ(named, c.fou != 2) << c.fou;
    for (const auto& s : Final_Output_Stub_Calls) {
      EXPECT_EQ(s.find("Write_Fourier_Template"), std::string::npos);
      EXPECT_EQ(s.find("Write_SHELX_Ins"), std::string::npos);
    }
  }
}

}  // namespace refine_export_programs_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_programs_test {

// An operator line of the flipping inputs ("x  -y+1/2  z") applied to a
// point, reduced modulo 1.
korv::Vec3f apply_operator(const std::string& line, const korv::Vec3f& p) {
  std::istringstream in(line);
  korv::Vec3f r{};
  for (int i = 1; i <= 3; ++i) {
    std::string e;
    in >> e;
    double v = 0.0, sign = 1.0;
    for (size_t k = 0; k < e.size();) {
      const char c = e[k];
      if (c == '+' || c == '-') {
        sign = c == '-' ? -1.0 : 1.0;
        ++k;
      } else if (c == 'x' || c == 'y' || c == 'z') {
        v += sign * p(c - 'x' + 1);
        sign = 1.0, ++k;
      } else {
        size_t used = 0;
        double num = std::stod(e.substr(k), &used);
        k += used;
        if (k < e.size() && e[k] == '/') {
          ++k;
          num /= std::stod(e.substr(k), &used);
          k += used;
        }
        v += sign * num;
        sign = 1.0;
      }
    }
    r(i) = static_cast<float>(v - std::floor(v + 1e-6));
  }
  return r;
}

// Lines strictly between the first line equal to from and the next equal to to.
std::vector<std::string> block(const std::vector<std::string>& l, const std::string& from, const std::string& to) {
  std::vector<std::string> b;
  bool in = false;
  for (const auto& s : l) {
    if (in && s == to) break;
    if (in) b.push_back(s);
    if (s == from) in = true;
  }
  return b;
}

using FlippingInputs = Output_Test;

TEST_F(FlippingInputs, ReplaceSubstringAndOperatorLines) {
  struct Case {
    std::string text;
    const char* old;
    const char* replacement;
    const char* want;
  } cases[] = {
      {"x,y+1/2,-z", ",", "  ", "x  y+1/2  "},              // cut to the length of the text
      {"x,y+1/2,-z      ", ",", "  ", "x  y+1/2  -z    "},  // the used part grows into the blanks
      {"a.b.c   ", ". ", "--", "a--b--c "},                 // trailing blanks of old ignored
      {"abc     ", "z", "yy", "abc     "},
      {"aaa     ", "a", "ab", "aaa     "},  // new holding old: left as it is
  };
  for (Case& c : cases) {
    Replace_Substring(c.text, c.old, c.replacement);
    EXPECT_EQ(c.text, c.want) << c.old;
  }
  const std::string l = Flipping_Operator_Line("x,y+1/2,-z");
  EXPECT_EQ(l, korv::fixed_text("x  y+1/2  -z", 48));
  EXPECT_EQ(Flipping_Operator_Line(std::string(60, 'x')), std::string(48, 'x'));
}

// LaMnO3, Pnma: Z = 4 gives La4 Mn4 O12; the eight operators of the group
// map a point onto the orbit of International Tables A, No. 62.
TEST_F(FlippingInputs, SuperflipInputOfLaMnO3) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 7;
  Write_Superflip_Input(1);
  const auto l = file_lines("job.spf");
  ASSERT_EQ(l.size(), 46u + 7u);
  const std::vector<std::string> head = {"# Superflip input file from Pravelin",
                                         "",
                                         "title  LaMnO3 50 K",
                                         "perform CF",
                                         "terminal yes",
                                         "# keywords describing the file output",
                                         "",
                                         "outputfile superflip.xplor",
                                         "outputformat xplor",
                                         "",
                                         "# keywords describing crystallographic data",
                                         "",
                                         "dimension 3",
                                         "realdimension 3",
                                         "voxel  AUTO",
                                         "cell     5.7327    7.6738    5.5354   90.0000   90.0000   90.0000",
                                         ""};
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 17), head);
  EXPECT_EQ(l[17].substr(0, 15), "# Space group  ");
  EXPECT_EQ(korv::trimmed(korv::pack_string(l[17].substr(15))), "Pnma");
  EXPECT_EQ(l[19], "symmetry");
  EXPECT_EQ(l[28], "endsymmetry");
  const std::vector<std::string> tail = {"",
                                         "# keywords influencing the algorithm",
                                         "",
                                         "derivesymmetry yes",
                                         "searchsymmetry average",
                                         "delta AUTO",
                                         "weakratio   0.00",
                                         "biso        2.500",
                                         "randomseed  AUTO",
                                         "maxcycles 10000",
                                         "normalize no",
                                         "composition   La4  Mn4  O12",
                                         "polish yes",
                                         "coverage yes",
                                         "convergencemode normal       0.80",
                                         "expandedlog no",
                                         "bestdensities 1",
                                         "repeatmode  1",
                                         "",
                                         "# Reflection list, as intensities (F**2)",
                                         "",
                                         "dataformat shelx",
                                         "fbegin  job.fou",
                                         "endf"};
  EXPECT_EQ(std::vector<std::string>(l.begin() + 29, l.end()), tail);
  // International Tables A, No. 62: x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z;
  // x+1/2,-y+1/2,-z+1/2 and their inverses, applied to (0.1, 0.2, 0.3).
  std::set<std::vector<int>> want = {{100, 200, 300}, {400, 800, 800}, {900, 700, 700}, {600, 300, 200},
                                     {900, 800, 700}, {600, 200, 200}, {100, 300, 300}, {400, 700, 800}};
  std::set<std::vector<int>> got;
  for (const auto& s : block(l, "symmetry", "endsymmetry")) {
    EXPECT_EQ(s.size(), 48u);
    EXPECT_EQ(s.find(','), std::string::npos) << s;
    const korv::Vec3f r = apply_operator(s, korv::Vec3f{{0.1f, 0.2f, 0.3f}});
    got.insert({static_cast<int>(std::lround(r(1) * 1000)) % 1000, static_cast<int>(std::lround(r(2) * 1000)) % 1000,
                static_cast<int>(std::lround(r(3) * 1000)) % 1000});
  }
  EXPECT_EQ(got, want);
}

// A Superflip or EDMA input that cannot be created ends the run, its name
// in the stop box.
TEST_F(FlippingInputs, AFileThatCannotBeOpenedEndsTheRun) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 7;
  const std::pair<const char*, std::function<void()>> writers[] = {{"job.spf", [] { Write_Superflip_Input(1); }},
                                                                   {"edma.input", [] { Write_EDMA_Input(1); }}};
  for (const auto& [file, write] : writers) {
    std::filesystem::remove_all(file);
    std::filesystem::create_directory(file);  // a folder of that name
    EXPECT_THROW(write(), Run_Abort) << file;
    EXPECT_TRUE(pane_has(std::string("Error opening file: ") + file)) << file;
    std::filesystem::remove_all(file);
  }
}

TEST_F(FlippingInputs, CompositionRules) {
  const korv::Vec<float, 6> cubic{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};
  struct Case {
    const char* group;
    std::vector<Site> sites;
    const char* want;
  } cases[] = {
      {"P 1", {}, "#composition C62 H46 N14 (cell content !)"},
      // Species symbols O, FE, FE3+.
      {"P 1",
       {{"O1", "O", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f},
        {"Fe1", "FE", 0.2f, 0.2f, 0.3f, 0.5f, 1.0f},
        {"Fe2", "FE3+", 0.3f, 0.2f, 0.3f, 0.5f, 1.0f}},
       "composition   O1  Fe1  Fe3+1"},
      // I 4 2 2: 8 operators listed, 16 in the general position; a general
      // atom of Occ 1 is 16, one at 2a (m/G = 1/8) is 2.
      {"I 4 2 2",
       {{"Ni", "NI", 0.0f, 0.0f, 0.0f, 0.5f, 0.125f}, {"C", "C", 0.11f, 0.23f, 0.37f, 0.5f, 1.0f}},
       "composition   Ni2  C16"},
      // Counts of float occupancies are whole: 48 sites of 1/48 in Fm-3m.
      {"F m -3 m", {{"Cu", "CU", 0.0f, 0.0f, 0.0f, 0.5f, 1.0f / 48.0f}}, "composition   Cu4"},
      // The centre off the origin (origin choice 1): a general atom of P n n n
      // is 8 (8m), one at 4e (1/4, 1/4, 1/4; m/G = 1/2) is 4.
      {"P n n n:1",
       {{"O1", "O", 0.11f, 0.17f, 0.23f, 0.5f, 1.0f}, {"Ni", "NI", 0.25f, 0.25f, 0.25f, 0.5f, 0.5f}},
       "composition   O8  Ni4"},
  };
  for (const Case& c : cases) {
    Make_Phase_Job(1, c.group, cubic, c.sites);
    EXPECT_EQ(Flipping_Composition_Line(Job), c.want) << c.group;
  }
  // The lattice points come from the letter of the symbol, also for a group
  // built from generators without the centring: C 1 2 1 from x,y,z and
  // -x,y,-z counts 2 x 2 per general atom (4c of No. 5).
  Make_Phase_Job(1, "C 1 2 1", cubic, {{"O1", "O", 0.11f, 0.17f, 0.23f, 0.5f, 1.0f}});
  korv::Array1<std::string> gen(2);
  gen(1) = "x,y,z";
  gen(2) = "-x,y,-z";
  korv::Set_SpaceGroup("C 1 2 1", Job.Phases(1).SpG, &gen, 2, "GEN");
  ASSERT_EQ(Job.Phases(1).SpG.Num_Latt, 1);
  EXPECT_EQ(Flipping_Composition_Line(Job), "composition   O4");
  // More than 16 species are all counted.
  std::vector<Site> many;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("E" + std::to_string(i));
  for (int i = 0; i < 20; ++i) many.push_back({"X", names[static_cast<size_t>(i)].c_str(), 0.01f * i, 0.1f, 0.2f, 0.5f, 1.0f});
  Make_Phase_Job(1, "P 1", cubic, many);
  const std::string comp = Flipping_Composition_Line(Job);
  EXPECT_NE(comp.find("  E01  E11"), std::string::npos) << comp;
  EXPECT_EQ(comp.substr(comp.size() - 6), "  E191");
}

// A phase given by its operators (Isy 1) with Cen 2, the inversion at the
// origin added to the listed ones: both files hold the whole group and the
// composition counts the whole cell.  Fluorapatite (shared data
// real/fluorapatite), P 63/m, Z = 2: Ca10 P6 F2 O24 from the site
// multiplicities 4f, 6h, 6h, 2a, 6h, 6h, 12i; occupancies m/12.
TEST_F(FlippingInputs, PhaseGivenByItsOperatorsWithTheCentre) {
  using namespace listed_groups;
  const std::vector<Site> fap = {{"Ca1", "CA", 0.333333f, 0.666667f, 0.001913f, 0.5f, 4.0f / 12},
                                 {"Ca2", "CA", 0.241976f, 0.992603f, 0.25f, 0.5f, 6.0f / 12},
                                 {"P3", "P", 0.397416f, 0.367704f, 0.25f, 0.5f, 6.0f / 12},
                                 {"F4", "F", 0.0f, 0.0f, 0.25f, 0.5f, 2.0f / 12},
                                 {"O5", "O", 0.325053f, 0.484763f, 0.25f, 0.5f, 6.0f / 12},
                                 {"O6", "O", 0.591494f, 0.469954f, 0.25f, 0.5f, 6.0f / 12},
                                 {"O7", "O", 0.339510f, 0.258126f, 0.070641f, 0.5f, 12.0f / 12}};
  const std::vector<Site> general = Sites_As<Site>(General_Site);
  struct Case {
    const char* symbol;
    korv::Vec<float, 6> cell;
    std::vector<std::string> listed;
    int cen;
    std::vector<Site> sites;
    std::vector<std::string> group;
    const char* composition;  // nullptr: not checked
  } cases[] = {
      {"P 63/m", Hex_Cell, P63, 2, fap, P63m, "composition   Ca10  P6  F2  O24"},
      // The whole group listed: nothing added.
      {"P 63/m", Hex_Cell, P63m, 1, fap, P63m, "composition   Ca10  P6  F2  O24"},
      {"P 63/m", Hex_Cell, P63m, 2, fap, P63m, nullptr},
      // An acentric list without the centre stays acentric: P 63, 6 per atom.
      {"P 63", Hex_Cell, P63, 1, general, P63, "composition   O6"},
      // Reduced list of a C lattice with Cen 2: the centring copies of the
      // symbol's lattice as well; a general atom is 8 (8j).
      {"C 1 2/m 1", Mono_Cell, {"x,y,z", "-x,y,-z"}, 2, general, C2m, "composition   O8"},
  };
  const korv::Vec3f point{{0.113f, 0.271f, 0.389f}};
  auto images = [&](const std::vector<std::string>& ops) {
    std::multiset<std::vector<long>> set;
    for (const std::string& op : ops) {
      const korv::Vec3f r = apply_operator(Flipping_Operator_Line(op), point);
      set.insert({std::lround(r(1) * 1000) % 1000, std::lround(r(2) * 1000) % 1000, std::lround(r(3) * 1000) % 1000});
    }
    return set;
  };
  for (const Case& c : cases) {
    Make_Phase_Job(1, c.symbol, c.cell, c.sites);
    Refine_Phase_Type& ph = Job.Phases(1);
    Set_Listed_Group(ph, c.symbol, c.listed, c.cen);
    ASSERT_EQ(ph.SpG.Multiplicity, ph.Nsym) << c.symbol;
    Job.Patterns(1).Fou = 7;
    Write_Superflip_Input(1);
    Write_EDMA_Input(1);
    const auto spf = file_lines("job.spf"), edma = file_lines("edma.input");
    const auto lines = block(spf, "symmetry", "endsymmetry");
    const std::string what = std::string(c.symbol) + " listed " + std::to_string(ph.Nsym) + " Cen " + std::to_string(c.cen);
    EXPECT_EQ(lines.size(), c.group.size()) << what;
    EXPECT_EQ(images(lines), images(c.group)) << what;
    EXPECT_EQ(block(edma, "symmetry", "endsymmetry"), lines) << what;
    if (c.composition) {
      EXPECT_EQ(Flipping_Composition_Line(Job), c.composition) << what;
      EXPECT_NE(std::find(spf.begin(), spf.end(), c.composition), spf.end()) << what;
      EXPECT_NE(std::find(edma.begin(), edma.end(), c.composition), edma.end()) << what;
    }
  }
}

// Body-centred acentric group: 16 operator lines in both files; pattern 2 of
// two names its own files, EDMA keeps its fixed name.
TEST_F(FlippingInputs, EveryOperatorAndThePatternNames) {
  Make_Phase_Job(2, "I 4 2 2", korv::Vec<float, 6>{{5.0f, 5.0f, 7.0f, 90.0f, 90.0f, 90.0f}},
                 {{"C", "C", 0.11f, 0.23f, 0.37f, 0.5f, 1.0f}});
  korv::set_text(Job.Options.Title, "Test pattern");
  Write_Superflip_Input(2);
  Write_EDMA_Input(2);
  EXPECT_FALSE(std::filesystem::exists("job.spf"));
  const auto spf = file_lines("job_2.spf");
  ASSERT_FALSE(spf.empty());
  EXPECT_EQ(spf[spf.size() - 2], "fbegin  job_2.fou");
  EXPECT_EQ(block(spf, "symmetry", "endsymmetry").size(), 16u);
  const auto edma = file_lines("edma.input");
  ASSERT_EQ(edma.size(), 21u + 15u);
  const std::vector<std::string> head = {"# EDMA input file from Pravelin",
                                         "",
                                         "title Test pattern",
                                         "# keywords describing the file output",
                                         "",
                                         "inputfile superflip.xplor",
                                         "outputbase superflip",
                                         "export edma.ins",
                                         "centerofcharge yes",
                                         "composition   C16",
                                         "numberofatoms composition",
                                         "plimit 1.5 sigma",
                                         "",
                                         "# keywords describing crystallographic data",
                                         "cell     5.0000    5.0000    7.0000   90.0000   90.0000   90.0000",
                                         ""};
  EXPECT_EQ(std::vector<std::string>(edma.begin(), edma.begin() + 16), head);
  EXPECT_EQ(block(edma, "symmetry", "endsymmetry"), block(spf, "symmetry", "endsymmetry"));
  EXPECT_EQ(edma.back(), "endsymmetry");
  // The body centring is among the operators.
  bool centring = false;
  for (const auto& s : block(edma, "symmetry", "endsymmetry")) {
    const korv::Vec3f r = apply_operator(s, korv::Vec3f{{0.0f, 0.0f, 0.0f}});
    if (std::fabs(r(1) - 0.5f) < 1e-5f && std::fabs(r(2) - 0.5f) < 1e-5f && std::fabs(r(3) - 0.5f) < 1e-5f) centring = true;
  }
  EXPECT_TRUE(centring);
}

// The EDMA input has a fixed name without the code: it goes to the working
// directory, while the Superflip input follows the control file's folder.
TEST_F(FlippingInputs, EdmaInputInTheWorkingDirectory) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 7;
  const korv::test::Scratch_Dir scratch("edma");
  const std::filesystem::path work = scratch.path / "work", jobs = scratch.path / "jobs";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(jobs);
  const std::filesystem::path home = std::filesystem::current_path();
  const std::string code = Control_File_Code;
  Control_File_Code = (jobs / "job").string();
  std::filesystem::current_path(work);
  Write_Superflip_Input(1);
  Write_EDMA_Input(1);
  std::filesystem::current_path(home);
  Control_File_Code = code;
  EXPECT_TRUE(std::filesystem::exists(jobs / "job.spf"));
  EXPECT_TRUE(std::filesystem::exists(work / "edma.input"));
  EXPECT_FALSE(std::filesystem::exists(jobs / "edma.input"));
}

using DrawingInput = Output_Test;

// P -1 with two atoms: the Schakal file whole.
TEST_F(DrawingInput, SchakalFileLineByLine) {
  Make_Phase_Job(1, "P -1", korv::Vec<float, 6>{{5.1f, 6.2f, 7.3f, 91.0f, 92.5f, 93.25f}},
                 {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}, {"O1", "O", -0.25f, 0.5f, 0.125f, 0.5f, 1.0f}});
  korv::set_text(Job.Phases(1).Phase_Name, "Hematite-like test");
  Job.Phases(1).Jvi = 1;
  Write_Schakal_File(1);
  const std::vector<std::string> want = {
      "TITL " + korv::fixed_text("Hematite-like test", 70),
      "Remark: P -1                ",
      "CELL     5.1000    6.2000    7.3000   91.0000   92.5000   93.2500",
      "ATOM Fe1       0.10000   0.20000   0.30000",
      "ATOM O1       -0.25000   0.50000   0.12500",
      "SYMM     0.000000   1   0   0    0.000000   0   1   0    0.000000   0   0   1",
      "DUPL  1-X,1-Y,1-Z",
      "BOX    0.05  0.05  0.05",
      "ADD",
      "END",
  };
  EXPECT_EQ(file_lines("job1.sch"), want);
}

TEST_F(DrawingInput, CentringLinesAndOperators) {
  const korv::Vec<float, 6> cubic{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};
  struct Case {
    const char* group;
    size_t symm;  // operators listed: half the point group when centric at the origin
    std::vector<std::string> dupl;
  } cases[] = {
      {"F m -3 m", 24, {"DUPL  1-X,1-Y,1-Z", "DUPL X, 1/2+Y, 1/2+Z    ", "DUPL 1/2+X, Y, 1/2+Z    ",
                        "DUPL 1/2+X, 1/2+Y, Z    "}},
      {"R 3", 3, {"DUPL 1/3+X, 2/3+Y, 2/3+Z", "DUPL 2/3+X, 1/3+Y, 1/3+Z"}},
      {"I 4 2 2", 8, {"DUPL 1/2+X, 1/2+Y, 1/2+Z"}},
      {"C 1 2/c 1", 2, {"DUPL  1-X,1-Y,1-Z", "DUPL 1/2+X, 1/2+Y, Z    "}},
      {"P 21 21 21", 4, {}},
  };
  for (const Case& c : cases) {
    Make_Phase_Job(1, c.group, cubic, {{"X", "O", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}});
    Job.Phases(1).Jvi = 1;
    Write_Schakal_File(1);
    const auto l = file_lines("job1.sch");
    size_t symm = 0;
    std::vector<std::string> dupl;
    for (const auto& s : l) {
      if (s.rfind("SYMM ", 0) == 0) {
        ++symm;
        EXPECT_EQ(s.size(), 5u + 3u * 24u);
      }
      if (s.rfind("DUPL", 0) == 0) dupl.push_back(s);
    }
    EXPECT_EQ(symm, c.symm) << c.group;
    EXPECT_EQ(dupl, c.dupl) << c.group;
  }
}

TEST_F(DrawingInput, StruploFileAndLabels) {
  struct Label {
    const char* label;
    const char* want;
  } labels[] = {{"O1", "O 1  "}, {"Fe12", "Fe 12"}, {"OW", "OW  1"}, {"Ca", "Ca  1"}, {"Fe3a", "Fe 3a"}};
  for (const Label& c : labels) EXPECT_EQ(Struplo_Label(c.label), c.want) << c.label;
  const std::string long_name(80, 'n');
  Make_Phase_Job(1, "I 4 2 2", korv::Vec<float, 6>{{5.0f, 5.0f, 7.0f, 90.0f, 90.0f, 90.0f}},
                 {{"O1", "O", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}, {"Ca", "CA", 0.0f, 0.0f, 0.5f, 0.5f, 1.0f}});
  korv::set_text(Job.Phases(1).Phase_Name, long_name);
  Job.Phases(1).Jvi = 2;
  Write_Schakal_File(1);
  const std::vector<std::string> want = {
      "TITL " + std::string(70, 'n') + "   I",
      "CELL     5.0000    5.0000    7.0000   90.0000   90.0000   90.0000",
      "SPGR I 4 2 2             ",
      "FORM 4",
      "VIEW 1 0 0",
      "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20",
      "OCTA 90 10 2.1 0.1",
      "TETR 109 10 1.7 0.36",
      "SHAD -1 ",
      "BZRR 3.25 !Put here the correct information",
      "PARA 1 1 1 1 1 1 1 3.3",
      "END",
      "O 1     0.10000   0.20000   0.30000",
      "Ca  1   0.00000   0.00000   0.50000",
  };
  EXPECT_EQ(file_lines("job1.sch"), want);
  Job.Phases(1).Jvi = 1;
  Write_Schakal_File(1);
  const auto l = file_lines("job1.sch");
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], "TITL " + std::string(70, 'n'));
}

// Phase 12 of a job: code, 12, .sch; a phase without atoms leaves one empty
// line; the final output's calls reach the writers.
TEST_F(DrawingInput, NamesAndTheFinalOutputCalls) {
  Make_Job(1, 12, 10, 10.0f, 0.1f, 1.0f, {});
  Job.Phases(12).SpG = korv::test::space_group("P 1");
  Job.Phases(12).Jvi = 1;
  Output_Hooks.Neighbour("Write_Schakal_File 12");
  const auto l = file_lines("job12.sch");
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4].substr(0, 5), "SYMM ");
  Make_LaMnO3();
  Job.Options.Nph = 1;
  Job.Patterns(1).Fou = 7;
  Job.Phases(1).Jvi = 2;
  for (const char* f : {"job.spf", "edma.input", "job1.sch"}) std::filesystem::remove(f);
  int nph = 1;
  Final_Output(nph);
  for (const char* f : {"job.spf", "edma.input", "job1.sch", "job.fou"}) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  for (const auto& s : Final_Output_Stub_Calls)
    for (const char* w : {"Superflip", "EDMA", "Schakal"}) EXPECT_EQ(s.find(w), std::string::npos) << s;
  // A file that cannot be opened ends the run, its name shown; the EDMA
  // input, called on its own, is written.
  std::filesystem::remove("job.spf");
  std::filesystem::create_directory("job.spf");
  std::filesystem::remove("edma.input");
  EXPECT_THROW(Output_Hooks.Neighbour("Write_Superflip_Input 1"), Run_Abort);
  Output_Hooks.Neighbour("Write_EDMA_Input 1");
  EXPECT_TRUE(pane_has("Error opening file: job.spf"));
  EXPECT_TRUE(std::filesystem::exists("edma.input"));
  std::filesystem::remove_all("job.spf");
}

}  // namespace refine_export_programs_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_programs_test {

using VestaFile = Output_Test;

// One pattern, code job: the whole file with one bond from an atom comment
// and the default box.
TEST_F(VestaFile, WholeJobFileLineByLine) {
  Make_Phase_Job(1, "R -3 c", korv::Vec<float, 6>{{5.035f, 5.035f, 13.747f, 90, 90, 120}},
                 {{"Fe", "FE3+", 0, 0, 0.35530f, 0.3f, 1.0f}, {"O", "O", 0.3059f, 0, 0.25f, 0.4f, 1.0f}});
  Job.Patterns(1).Fou = 3;  // the Fourier program's grid
  korv::set_text(Job.Options.Title, "COMM Hematite 300K");
  korv::set_text(Job.Atoms(1).Comment, "# CONN Fe O 0.0 2.2");
  Write_VESTA_Structure();
  const std::vector<std::string> want = {
      "#VESTA_FORMAT_VERSION 3.1.9",
      " ",
      " ",
      "CRYSTAL",
      "TITLE",
      "   Hematite 300K",  // two blanks and characters 5 on of the title
      " ",
      "IMPORT_STRUCTURE",
      "job.cif",
      " ",
      "IMPORT_DENSITY 1",
      "+1.000000E+000 job.pgrid",
      " ",
      "BOUND",
      "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ",
      "  0   0   0   0  0",
      "SBOND",
      "  1  Fe  O   0.0 2.2  0  1  0  0  1",
      "  0 0 0 0",
      " ",
      "STYLE",
      "MODEL   2  1  0",
      "SURFS   0  1  1",
      "SECTS  96  0",
      "POLYS  0",
  };
  EXPECT_EQ(file_lines("job.vesta"), want);
}

TEST_F(VestaFile, KeywordsOfTheComments) {
  EXPECT_EQ(Vesta_Box_Line("# box 0 1 0 1 0 2"), korv::fixed_text(" 0 1 0 1 0 2", 75));
  EXPECT_EQ(Vesta_Box_Line("# BOX -0.5 1.5 Z"), korv::fixed_text(" -0.5 1.5 Z", 75));
  EXPECT_EQ(Vesta_Box_Line(""), "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  struct Case {
    const char* comment;
    const char* entry;  // trimmed; "" for none
    const char* tag;
  } cases[] = {
      {"# CONN Fe O 0.0 2.2", "Fe  O   0.0 2.2", "  "},
      {"# conn   Mn   O1   1.8   2.3", "Mn  O1     1.8   2.3", "  "},  // the rest keeps its blanks
      {"# Conn O Fe 0 2 poly Fe", "O   Fe   0 2 poly Fe", "Fe"},
      {"# POLY   Ti   other", "", "Ti"},
      {"# nothing here", "", "  "},
      {"# CONN", "", "  "},
  };
  for (const Case& c : cases) {
    const std::string e = Vesta_Bond_Entry(c.comment);
    EXPECT_EQ(std::string(korv::trimmed(e)), c.entry) << c.comment;
    if (!e.empty()) {
      EXPECT_EQ(e.size(), 80u);
    }
    EXPECT_EQ(Vesta_Polyhedron_Tag(c.comment), c.tag) << c.comment;
  }
  // Bonds of two atoms; the second names Fe after POLY, so the Fe entry is
  // drawn with polyhedra and the flag is 1.
  Make_Phase_Job(1, "P 1", korv::Vec<float, 6>{{4, 4, 4, 90, 90, 90}},
                 {{"Fe", "FE", 0, 0, 0, 0.3f, 1.0f}, {"O", "O", 0.5f, 0, 0, 0.4f, 1.0f}, {"Mn", "MN", 0.5f, 0.5f, 0, 0.4f, 1.0f}});
  Job.Patterns(1).Fou = 3;
  korv::set_text(Job.Phases(1).Cell_Info, "# Box 0 2 0 2 0 2");
  korv::set_text(Job.Atoms(1).Comment, "# CONN Fe O 0.0 2.2");
  korv::set_text(Job.Atoms(2).Comment, "# poly Fe");
  korv::set_text(Job.Atoms(3).Comment, "# conn Mn O 0.0 2.0");
  Write_VESTA_Structure();
  const auto l = file_lines("job.vesta");
  ASSERT_EQ(l.size(), 26u);
  EXPECT_EQ(l[14], korv::fixed_text(" 0 2 0 2 0 2", 75));
  EXPECT_EQ(l[17], "  1  Fe  O   0.0 2.2  0  1  1  0  1");
  EXPECT_EQ(l[18], "  2  Mn  O   0.0 2.0  0  1  0  0  1");
  EXPECT_EQ(l[19], "  0 0 0 0");
  EXPECT_EQ(l[25], "POLYS  1");
}

// Names of the file, the imported structure and the grid: those the run writes.
TEST_F(VestaFile, NamesOfTheFileAndItsImports) {
  struct Case {
    int npatt, plot, itypd;
    const char* call;
    const char* file;
    const char* structure;
    const char* grid;
  } cases[] = {
      {1, 1, 0, "Write_VESTA_Structure", "job.vesta", "job.cif", "job.pgrid"},
      {1, 1, 2, "Write_VESTA_Structure", "job.vesta", "job.cif", "job_dens.pgrid"},
      {3, 2, 0, "Write_VESTA_Structure", "job.vesta", "job_2.cif", "job_2.pgrid"},
      {12, 12, 0, "Write_VESTA_Structure", "job.vesta", "job_12.cif", "job_12.pgrid"},
      {1, 1, 0, "Write_VESTA_Structure p 2", "job2.vesta", "job2.mcif", "job.pgrid"},
      // The magnetic CIF of a phase keeps its name in a job of several patterns.
      {3, 2, 0, "Write_VESTA_Structure p 12", "job12.vesta", "job12.mcif", "job_2.pgrid"},
  };
  for (const Case& c : cases) {
    Make_Job(c.npatt, 1, 10, 10.0f, 0.1f, 1.0f, {});
    Job.Options.Plot_Pattern = c.plot;
    Job.Options.itypd = c.itypd;
    // A grid to import: the Fourier program's, or the spin density.
    for (int p = 1; p <= c.npatt; ++p) Job.Patterns(p).Fou = c.itypd == 2 ? 4 : 3;
    std::filesystem::remove(c.file);
    EXPECT_TRUE(Run_Export(c.call));
    const auto l = file_lines(c.file);
    ASSERT_EQ(l.size(), 24u) << c.call;
    EXPECT_EQ(l[8], c.structure) << c.call << " " << c.npatt;
    EXPECT_EQ(l[11], std::string("+1.000000E+000 ") + c.grid) << c.call << " " << c.npatt;
  }
}

// The grid is imported whatever writes it or not (VESTA reports a missing
// file when it opens the structure): lines 11 and 12 always name it, for
// flipping ratios the spin density, else the pattern to plot's grid.
TEST_F(VestaFile, GridImportedWhetherOrNotWritten) {
  struct Case {
    int npatt, plot, itypd;
    std::vector<int> fou;
    const char* grid;
  } cases[] = {{1, 1, 0, {0}, "job.pgrid"},       {1, 1, 0, {2}, "job.pgrid"},    {1, 1, 0, {3}, "job.pgrid"},
               {1, 1, 0, {7}, "job.pgrid"},       {1, 1, 2, {3}, "job_dens.pgrid"}, {1, 1, 2, {4}, "job_dens.pgrid"},
               {2, 2, 0, {3, 0}, "job_2.pgrid"}, {2, 2, 0, {0, 5}, "job_2.pgrid"}};
  for (const Case& c : cases) {
    Make_Job(c.npatt, 1, 10, 10.0f, 0.1f, 1.0f, {});
    Job.Options.Plot_Pattern = c.plot;
    Job.Options.itypd = c.itypd;
    for (int p = 1; p <= c.npatt; ++p) Job.Patterns(p).Fou = c.fou[static_cast<size_t>(p - 1)];
    std::filesystem::remove("job.vesta");
    Write_VESTA_Structure();
    const auto l = file_lines("job.vesta");
    const std::string what = "Fou " + std::to_string(c.fou.back()) + " itypd " + std::to_string(c.itypd) +
                             " patterns " + std::to_string(c.npatt);
    ASSERT_EQ(l.size(), 24u) << what;
    EXPECT_EQ(l[7], "IMPORT_STRUCTURE") << what;
    EXPECT_EQ(l[10], "IMPORT_DENSITY 1") << what;
    EXPECT_EQ(l[11], std::string("+1.000000E+000 ") + c.grid) << what;
    EXPECT_EQ(l[13], "BOUND") << what;
  }
}

// A VESTA file that cannot be created, or whose writing fails (a full
// disk), ends the run with its name; a file that was there stays as it was.
TEST_F(VestaFile, FailedCreateOrWriteEndsTheRun) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  std::filesystem::create_directory("job.vesta");  // a folder of that name
  EXPECT_THROW(Write_VESTA_Structure(), Run_Abort);
  EXPECT_TRUE(pane_has("Error opening file: job.vesta"));
  std::filesystem::remove("job.vesta");
  { std::ofstream("job.vesta") << "older\n"; }
  korv::io::set_write_fault(100);
  std::string stop;
  try {
    Write_VESTA_Structure();
  } catch (const Run_Abort& a) {
    stop = a.message;
  }
  korv::io::set_write_fault(-1);
  EXPECT_EQ(stop, "Error writing file: job.vesta");
  EXPECT_TRUE(pane_has("No space left on device"));
  EXPECT_EQ(file_lines("job.vesta"), std::vector<std::string>{"older"});
}

// A run with the CIF option leaves the job's VESTA file beside the other outputs.
TEST_F(VestaFile, WrittenByTheFinalOutput) {
  Make_LaMnO3();
  Job.Options.Nph = 1;
  Job.Options.Rpa = -1;
  std::filesystem::remove("job.vesta");
  int nph = 1;
  Final_Output(nph);
  EXPECT_TRUE(std::filesystem::exists("job.vesta"));
  for (const auto& s : Final_Output_Stub_Calls) EXPECT_EQ(s.find("VESTA"), std::string::npos) << s;
}

}  // namespace refine_export_programs_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_programs_test {

// Oracle: cctbx's SHELX reader takes the .ins of LaMnO3: cell, group 62 from
// LATT and SYMM, all four sites (SHELX labels are read in upper case), each
// fully occupied once the sof m/G of 4c, 4b, 4c, 8d is undone, and
// Uiso = B/(8 pi^2).
TEST_F(ShelxIns, ReadByCctbx) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 2;
  Write_SHELX_Ins(1);
  {
    std::ofstream py("ins_oracle.py");
    py << "import sys\n"
          "try:\n"
          "    import iotbx.shelx\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "read = getattr(iotbx.shelx, 'cctbx_xray_structure_from', None) or iotbx.shelx._cctbx_xray_structure_from\n"
          "xs = read(file=open(sys.argv[1]))\n"
          "print(' '.join('%g' % v for v in xs.unit_cell().parameters()), xs.space_group_info().type().number())\n"
          "for sc in xs.scatterers():\n"
          "    print(sc.label, sc.scattering_type, '%.5f' % sc.occupancy, '%.5f' % sc.u_iso)\n";
  }
  const int rc = std::system("/usr/bin/python3 ins_oracle.py job.ins > ins_oracle.out 2> ins_oracle.err");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with cctbx not present";
  const auto err = file_lines("ins_oracle.err");
  ASSERT_EQ(WEXITSTATUS(rc), 0) << (err.empty() ? "" : err.back());
  const std::vector<std::string> want = {"5.7327 7.6738 5.5354 90 90 90 62", "LA1 La 1.00000 0.00216",
                                         "MN2 Mn 1.00000 0.01000", "O3 O 1.00000 0.00334", "O4 O 1.00000 0.00376"};
  EXPECT_EQ(file_lines("ins_oracle.out"), want);
}

}  // namespace refine_export_programs_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_programs_test {

using namespace listed_groups;

// Phase 1 given by its operators (Isy 1): the listed ones and Cen.
void Make_Listed_Phase(const char* symbol, const korv::Vec<float, 6>& cell, const std::vector<std::string>& listed,
                       int cen, const std::vector<Site>& sites) {
  Make_Phase_Job(1, symbol, cell, sites);
  Set_Listed_Group(Job.Phases(1), symbol, listed, cen);
}

korv::Vec3f shifted(const korv::Vec3f& r, const korv::Vec3f& t) {
  korv::Vec3f s;
  for (int i = 1; i <= 3; ++i) s(i) = r(i) + t(i);
  return s;
}

korv::Vec3f inverted(const korv::Vec3f& r) {
  korv::Vec3f s;
  for (int i = 1; i <= 3; ++i) s(i) = -r(i);
  return s;
}

// A phase given by its operators, with the centre at the origin beside them
// (Cen 2) or with every operator listed (Cen 1), and the whole group it
// stands for.
struct Listed_Case {
  const char* symbol;
  korv::Vec<float, 6> cell;
  std::vector<std::string> listed;
  int cen;
  std::vector<std::string> group;
  size_t listed_lines;  // operators the drawing file lists
};

std::vector<Listed_Case> listed_cases() {
  return {
      {"P 63/m", Hex_Cell, P63, 2, P63m, 6},
      {"P 63/m", Hex_Cell, P63m, 1, P63m, 12},
      // A reduced list of a C lattice: the centring comes from the symbol.
      {"C 1 2/m 1", Mono_Cell, {"x,y,z", "-x,y,-z"}, 2, C2m, 2},
      {"P -1", Tric_Cell, {"x,y,z"}, 2, P1bar, 1},
      // Acentric and complete: as listed.
      {"P 63", Hex_Cell, P63, 1, P63, 6},
  };
}

std::string listed_what(const Listed_Case& c) {
  return std::string(c.symbol) + " listed " + std::to_string(c.listed.size()) + " Cen " + std::to_string(c.cen);
}

// The SHELX file stands for the whole group: its SYMM lines with x,y,z,
// inverted when LATT is positive, and moved by the centrings of |LATT|
// (SHELXL manual, LATT and SYMM) give each operator of the group once.
TEST_F(ShelxIns, PhaseGivenByItsOperatorsHasTheWholeGroup) {
  const std::vector<std::vector<korv::Vec3f>> centrings = {
      {},
      {},
      {{{0.5f, 0.5f, 0.5f}}},
      {{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, {{1.0f / 3, 2.0f / 3, 2.0f / 3}}},
      {{{0.0f, 0.5f, 0.5f}}, {{0.5f, 0.0f, 0.5f}}, {{0.5f, 0.5f, 0.0f}}},
      {{{0.0f, 0.5f, 0.5f}}},
      {{{0.5f, 0.0f, 0.5f}}},
      {{{0.5f, 0.5f, 0.0f}}}};
  for (const Listed_Case& c : listed_cases()) {
    Make_Listed_Phase(c.symbol, c.cell, c.listed, c.cen, Sites_As<Site>(General_Site));
    Write_SHELX_Ins(1);
    const auto l = file_lines("job.ins");
    const std::string what = listed_what(c);
    ASSERT_GE(l.size(), 4u) << what;
    ASSERT_EQ(l[3].substr(0, 5), "LATT ") << what;
    const int latt = std::stoi(l[3].substr(5));
    ASSERT_TRUE(std::abs(latt) >= 1 && std::abs(latt) <= 7) << what;
    std::vector<korv::Vec3f> base = {General_Point};
    std::string unit;
    for (const auto& s : l) {
      if (s.rfind("SYMM ", 0) == 0)
        base.push_back(apply_operator(Flipping_Operator_Line(korv::trimmed(s.substr(5))), General_Point));
      if (s.rfind("UNIT", 0) == 0) unit = s;
    }
    if (latt > 0)
      for (size_t i = 0, n = base.size(); i < n; ++i) base.push_back(inverted(base[i]));
    std::multiset<Image> got;
    for (const korv::Vec3f& r : base) {
      got.insert(Image_Of(r));
      for (const korv::Vec3f& t : centrings[static_cast<size_t>(std::abs(latt))]) got.insert(Image_Of(shifted(r, t)));
    }
    EXPECT_EQ(got, Images(c.group)) << what << " " << l[3];
    // One general atom: as many in the cell as the group has operators.
    char want_unit[16];
    std::snprintf(want_unit, sizeof want_unit, "UNIT %4zu", c.group.size());
    EXPECT_EQ(unit, want_unit) << what;
  }
}

// Site factors and chemical occupancies from the multiplicities of the
// whole group.  Fluorapatite (shared data real/fluorapatite), P 63/m:
// F on 2a, Ca1 on 4f, O7 general (12i), occupancies m/12; F first, so
// that its site factor 10 + 2/12 is the norm.  P -1 with Na on 1a (m/G =
// 1/2) first; C 1 2/m 1 with Mg on 2a (m/G = 2/8) first.
TEST_F(ShelxIns, SiteFactorsFromTheWholeGroup) {
  const std::vector<Site> fap = Sites_As<Site>(Fluorapatite_Sites);
  const std::vector<Site> nacl = Sites_As<Site>(P1bar_Sites);
  const std::vector<Site> mgo = Sites_As<Site>(C2m_Sites);
  struct Case {
    const char* symbol;
    korv::Vec<float, 6> cell;
    std::vector<std::string> listed;
    int cen;
    std::vector<Site> sites;
    const char* unit;
    std::vector<std::string> sof;  // columns 47-58 of each atom line
  } cases[] = {
      {"P 63/m", Hex_Cell, P63, 2, fap, "UNIT    2   4  12", {"    10.16667", "    10.33333", "    11.00000"}},
      {"P 63/m", Hex_Cell, P63m, 1, fap, "UNIT    2   4  12", {"    10.16667", "    10.33333", "    11.00000"}},
      {"P -1", Tric_Cell, {"x,y,z"}, 2, nacl, "UNIT    1   2", {"    10.50000", "    11.00000"}},
      {"C 1 2/m 1", Mono_Cell, {"x,y,z", "-x,y,-z"}, 2, mgo, "UNIT    2   8", {"    10.25000", "    11.00000"}},
  };
  for (const Case& c : cases) {
    Make_Listed_Phase(c.symbol, c.cell, c.listed, c.cen, c.sites);
    Write_SHELX_Ins(1);
    const auto l = file_lines("job.ins");
    const std::string what = std::string(c.symbol) + " listed " + std::to_string(c.listed.size());
    std::vector<std::string> sof;
    bool unit = false;
    for (const auto& s : l) {
      if (s.rfind("UNIT", 0) == 0) {
        EXPECT_EQ(s, c.unit) << what;
        unit = true;
      }
      for (const Site& a : c.sites)
        if (s.rfind(korv::fixed_text(a.label, 6) + " ", 0) == 0 && s.size() >= 58) sof.push_back(s.substr(46, 12));
    }
    EXPECT_TRUE(unit) << what;
    EXPECT_EQ(sof, c.sof) << what;
    // Chemical occupancies of the Fourier template: each site full.
    for (int j = 1; j <= static_cast<int>(c.sites.size()); ++j)
      EXPECT_NEAR(Fourier_Chemical_Occupancy(j), 1.0f, 1e-4f) << what << " atom " << j;
  }
}

// The Schakal file stands for the whole group: its SYMM lines (translation
// and rotation rows), then each DUPL line applied to all atoms so far.
TEST_F(DrawingInput, PhaseGivenByItsOperatorsHasTheWholeGroup) {
  for (const Listed_Case& c : listed_cases()) {
    Make_Listed_Phase(c.symbol, c.cell, c.listed, c.cen, Sites_As<Site>(General_Site));
    Job.Phases(1).Jvi = 1;
    Write_Schakal_File(1);
    const auto l = file_lines("job1.sch");
    const std::string what = listed_what(c);
    std::set<Image> got;
    std::vector<korv::Vec3f> images;
    size_t symm = 0;
    for (const auto& s : l) {
      if (s.rfind("SYMM ", 0) == 0) {
        ++symm;
        std::istringstream in(s.substr(5));
        korv::Vec3f r{};
        for (int i = 1; i <= 3; ++i) {
          double t = 0;
          int a = 0, b = 0, e = 0;
          in >> t >> a >> b >> e;
          r(i) = static_cast<float>(t + a * General_Point(1) + b * General_Point(2) + e * General_Point(3));
        }
        images.push_back(r);
      } else if (s == "DUPL  1-X,1-Y,1-Z") {
        for (size_t i = 0, n = images.size(); i < n; ++i) images.push_back(inverted(images[i]));
      } else if (s.rfind("DUPL ", 0) == 0) {
        korv::Vec3f t{};
        std::istringstream in(s.substr(5));
        for (int i = 1; i <= 3; ++i) {
          std::string term;
          std::getline(in, term, ',');
          term = std::string(korv::trimmed(term));
          const size_t slash = term.find('/');
          if (slash != std::string::npos)
            t(i) = std::stof(term.substr(0, slash)) / std::stof(term.substr(slash + 1, 1));
        }
        for (size_t i = 0, n = images.size(); i < n; ++i) images.push_back(shifted(images[i], t));
      }
    }
    for (const korv::Vec3f& r : images) got.insert(Image_Of(r));
    const std::multiset<Image> want = Images(c.group);
    EXPECT_EQ(got, std::set<Image>(want.begin(), want.end())) << what;
    EXPECT_EQ(symm, c.listed_lines) << what;
    // STRUPLO names the lattice of the symbol.
    Job.Phases(1).Jvi = 2;
    Write_Schakal_File(1);
    const auto s = file_lines("job1.sch");
    ASSERT_FALSE(s.empty()) << what;
    EXPECT_EQ(s[0].back(), c.symbol[0]) << what;
  }
}

// Fou 6 of LaMnO3 given by the four operators of P n m a without the
// inversion (those of P 21 21 21, International Tables A, No. 19): with
// Cen 2 beside them the map is centrosymmetric (B = 0), with Cen 1 the
// phase needs A and B.
TEST_F(FourierTemplate, CentreBesideTheListedOperators) {
  const std::vector<std::string> listed = {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "x+1/2,-y+1/2,-z+1/2"};
  struct Case {
    int cen;
    const char* synthesis;
    const char* form;
  } cases[] = {{2, "Fourier Fobs msf", "Form    h k l fo b sfo"}, {1, "Fourier AABB", "Form    h k l a b sfo"}};
  for (const Case& c : cases) {
    Make_LaMnO3();
    Set_Listed_Group(Job.Phases(1), "P n m a", listed, c.cen);
    Job.Patterns(1).Fou = 6;
    Write_Fourier_Template(1);
    const auto l = file_lines("job.inp");
    ASSERT_EQ(l.size(), 36u) << c.cen;
    EXPECT_EQ(l[17], c.synthesis) << c.cen;
    EXPECT_EQ(l[23], c.form) << c.cen;
  }
}

}  // namespace refine_export_programs_test

}  // namespace refine::output_test
