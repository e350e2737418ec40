// Fourier template and SHELX instruction file, line by line from their
// layouts, on LaMnO3 (Pnma) and small hand-built phases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace {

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
  } cases[] = {
      {1, 1, 3, 0, false, "job.inp", "Fourier Fobs ", "File  fou job.fou", "Form    h k l   A  B  fo "},
      {1, 1, -3, 0, false, "job.inp", "Fourier Diff ", "File  fou job.fou", "Form    h k l   A  B  fo "},
      {2, 2, 4, 0, false, "job_2.inp", "Fourier Fobs ", "File  fou job_2.fou", "Form    h k l fo fc phase"},
      {1, 1, -4, 0, false, "job.inp", "Fourier Diff ", "File  fou job.fou", "Form    h k l fo fc phase"},
      {1, 1, 5, 0, false, "job.inp", "Fourier Fobs ", "File  fou job.fou", nullptr},
      {1, 1, 6, 0, true, "job.inp", "Fourier Fobs msf", "File  fou job.msf", "Form    h k l fo sfo"},
      // The final output writes the .msf file for Fou 6 and -6 whatever the data.
      {1, 1, 6, 0, false, "job.inp", "Fourier Fobs ", "File  fou job.msf", "Form    h k l fo sfo"},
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

// The final output's call reaches the writer; a file that cannot be opened
// warns and the run goes on.
TEST_F(FourierTemplate, CalledThroughTheFinalOutputHookAndWarnsOnAFailedOpen) {
  Make_LaMnO3();
  Job.Patterns(1).Fou = 4;
  Output_Hooks.Neighbour("Write_Fourier_Template 1");
  EXPECT_TRUE(std::filesystem::exists("job.inp"));
  Output_Hooks.Neighbour("Write_VESTA_Structure p 1");
  EXPECT_EQ(Final_Output_Stub_Calls, std::vector<std::string>{"Write_VESTA_Structure p 1"});
  std::filesystem::remove("job.inp");
  std::filesystem::create_directory("job.inp");
  EXPECT_NO_THROW(Write_Fourier_Template(1));
  EXPECT_TRUE(pane_has("Error opening file: job.inp"));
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
  ASSERT_EQ(l.size(), 4u + 3u + 2u + 1u + 7u + 4u + 1u);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(l[i], want[i]) << i;
  for (int k = 4; k <= 6; ++k) EXPECT_EQ(l[static_cast<size_t>(k)].substr(0, 5), "SYMM ");
  EXPECT_EQ(l[7], "SFAC  LA  MN  O");
  EXPECT_EQ(l[8], "UNIT    4   4  12");
  EXPECT_EQ(l[9], "REM Reflections (h k l F sigma) in job.fou");
  EXPECT_EQ(l[10], "HKLF 3");
  EXPECT_EQ(l[16], "FVAR  1.0");
  EXPECT_EQ(l[17], "La1     1      0.04820     0.25000    -0.00784    10.50000     0.00216");
  EXPECT_EQ(l[18], "Mn2     2      0.00000     0.00000     0.50000    10.50000     0.01000");
  EXPECT_EQ(l[19], "O3      3      0.48775     0.25000     0.07436    10.50000     0.00334");
  EXPECT_EQ(l[20], "O4      3      0.30530     0.03865     0.72484    11.00000     0.00376");
  EXPECT_EQ(l[21], "END  ");
}

// Each pattern of a job of several gets its own file beside its reflection
// file; single-crystal data give their own wavelength.
TEST_F(ShelxIns, NamesAndWavelengthOfEachPattern) {
  struct Case {
    int npatt, pattern, irf, cry;
    const char* name;
    const char* rem;
    const char* cell;
  } cases[] = {
      {1, 1, 0, 0, "job.ins", "REM Reflections (h k l F sigma) in job.fou", "CELL   1.5406"},
      {2, 2, 0, 0, "job_2.ins", "REM Reflections (h k l F sigma) in job_2.fou", "CELL   1.5406"},
      {2, 2, 4, 0, "job_2.ins", "REM Reflections (h k l F sigma) in job_2.fou", "CELL   0.8400"},
      {1, 1, 0, 4, "job.ins", "REM Reflections (h k l F sigma) in job.fou", "CELL   0.8400"},
  };
  for (const Case& c : cases) {
    Make_LaMnO3(c.npatt);
    Job.Patterns(c.pattern).Phase(1).Irf = c.irf;
    Job.Options.Cry = c.cry;
    Job.Phases(1).Pattern(c.pattern).Lambda = 0.84f;
    std::filesystem::remove(c.name);
    Write_SHELX_Ins(c.pattern);
    const auto l = file_lines(c.name);
    ASSERT_EQ(l.size(), 22u) << c.name;
    EXPECT_EQ(l[1].substr(0, 13), c.cell) << c.irf << " " << c.cry;
    EXPECT_EQ(l[9], c.rem);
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
  ASSERT_GE(l.size(), 18u);
  EXPECT_EQ(l[14], "Va      1      0.10000     0.10000     0.10000    10.00000     0.00633");
  EXPECT_EQ(l[15], "Cu      2      0.20000     0.30000     0.40000    10.75000     0.01000     0.02000 = ");
  EXPECT_EQ(l[16], "               0.03000     0.00300     0.00200     0.00100");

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
  EXPECT_EQ(l[l.size() - 2].substr(0, 10), "TI     18 ");
}

}  // namespace
}  // namespace refine::output_test

namespace refine::output_test {
namespace {

// A whole final output with a Fourier option leaves the template beside the
// reflection file that it names, and viewer and SHELX files of the run.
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
    EXPECT_TRUE(named) << c.fou;
    for (const auto& s : Final_Output_Stub_Calls) {
      EXPECT_EQ(s.find("Write_Fourier_Template"), std::string::npos);
      EXPECT_EQ(s.find("Write_SHELX_Ins"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace refine::output_test
