// Keyword file with distances and bond-valence sums: the .klf reads back
// through the structure-file reader, the Mn bond-valence sum of LaMnO3
// equals a hand sum with the parameters of Brese & O'Keeffe (1991), and
// the keyword file's forms by Jdi, atoms and symbol.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_structure_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_listed_groups.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_klf_test {

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

// The valence sum of the bond-valence summary's line for the atom that
// begins with prefix (the last such line), or -1 when there is none.
double valence_sum(const std::string& file, const std::string& prefix) {
  double got = -1.0;
  for (std::string l : file_lines(file)) {
    if (l.rfind(prefix, 0) != 0) continue;
    std::replace(l.begin(), l.end(), '(', ' ');
    std::replace(l.begin(), l.end(), ')', ' ');
    std::istringstream in(l);
    std::string w[8];
    for (auto& x : w) in >> x;
    got = std::stod(w[6]);
  }
  return got;
}

bool has_line(const std::vector<std::string>& l, const std::string& s) {
  return std::find(l.begin(), l.end(), s) != l.end();
}

struct Site {
  const char* label;
  const char* typ;
  float x, y, z, b, occ;
  int ion;
};

const std::vector<Site> LaMnO3 = {{"La1", "LA", 0.04820f, 0.25f, -0.00784f, 0.17f, 0.5f, 1},
                                  {"Mn1", "MN", 0.0f, 0.0f, 0.5f, 0.18f, 0.5f, 2},
                                  {"O1", "O", 0.48775f, 0.25f, 0.07436f, 0.26f, 0.5f, 3},
                                  {"O2", "O", 0.30530f, 0.03865f, 0.72484f, 0.30f, 1.0f, 3}};
constexpr double A = 5.7327, B = 7.67381, C = 5.53544;

void Make_Phase(const char* group, const std::vector<Site>& sites, int jdi, bool bvs) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Run_Arrays.Param.VALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.SVALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.N_Refined = 20;
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_text(ph.Phase_Name, "LaMnO3 orthorhombic");
  ph.SpG = korv::test::space_group(group);
  korv::set_crystal_cell(korv::Vec3f{{5.7327f, 7.67381f, 5.53544f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  ph.Cell.len_sigma = korv::Vec3f{{0.0002f, 0.0f, 0.0003f}};
  ph.Jdi = jdi;
  ph.Max_dst_dist = 3.2f;
  ph.Max_dst_angles = 0.0f;
  ph.BV_Tolerance = 20.0f;
  if (bvs) {
    korv::set_text(ph.Bond_Valence_Calc, "BVS");
    ph.N_cations = 2, ph.N_anions = 1;
    ph.Cation_Names(1) = korv::Fixed_Text<4>("LA+3");
    ph.Cation_Names(2) = korv::Fixed_Text<4>("MN+3");
    ph.Anion_Names(1) = korv::Fixed_Text<4>("O-2");
  }
  Job.Atoms = korv::Array1<Refine_Atom_Type>(static_cast<int>(sites.size()));
  ph.Nat = static_cast<int>(sites.size());
  for (size_t j = 0; j < sites.size(); ++j) {
    Refine_Atom_Type& a = Job.Atoms(static_cast<int>(j) + 1);
    korv::set_text(a.Label, sites[j].label);
    korv::set_text(a.Typ, sites[j].typ);
    a.Values(1) = sites[j].x, a.Values(2) = sites[j].y, a.Values(3) = sites[j].z;
    a.Values(4) = sites[j].b, a.Values(5) = sites[j].occ;
    a.Spc = sites[j].ion;
  }
  Job.Options.Nph = 1;
}

// Distances from Mn (0, 0, 1/2) to the images of O1 and O2 under the
// general position of Pnma (International Tables A, No. 62) and the
// neighbouring cells; s = exp((R0 - d)/b), R0 = 1.760 A, b = 0.37 A for
// Mn3+-O2- (Brese & O'Keeffe, Acta Cryst. B47 (1991) 192).
double hand_mn_bvs(int& bonds) {
  const double ops[8][3][4] = {
      {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},          {{-1, 0, 0, .5}, {0, -1, 0, 0}, {0, 0, 1, .5}},
      {{-1, 0, 0, 0}, {0, 1, 0, .5}, {0, 0, -1, 0}},       {{1, 0, 0, .5}, {0, -1, 0, .5}, {0, 0, -1, .5}},
      {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}},       {{1, 0, 0, .5}, {0, 1, 0, 0}, {0, 0, -1, .5}},
      {{1, 0, 0, 0}, {0, -1, 0, .5}, {0, 0, 1, 0}},        {{-1, 0, 0, .5}, {0, 1, 0, .5}, {0, 0, 1, .5}}};
  double s = 0.0;
  bonds = 0;
  for (int o = 2; o <= 3; ++o) {
    const Site& st = LaMnO3[static_cast<size_t>(o)];
    const double x[3] = {st.x, st.y, st.z};
    std::vector<std::array<double, 3>> seen;
    for (const auto& op : ops) {
      double p[3];
      for (int i = 0; i < 3; ++i) p[i] = op[i][0] * x[0] + op[i][1] * x[1] + op[i][2] * x[2] + op[i][3];
      for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
          for (int k = -2; k <= 2; ++k) {
            const std::array<double, 3> q{p[0] + i, p[1] + j, p[2] + k};
            bool dup = false;
            for (const auto& e : seen) dup = dup || (std::fabs(e[0] - q[0]) + std::fabs(e[1] - q[1]) + std::fabs(e[2] - q[2]) < 1e-6);
            if (dup) continue;
            seen.push_back(q);
            const double d = std::sqrt(std::pow(A * q[0], 2) + std::pow(B * q[1], 2) + std::pow(C * (q[2] - 0.5), 2));
            if (d < 2.6) {
              s += std::exp((1.760 - d) / 0.37);
              ++bonds;
            }
          }
    }
  }
  return s;
}

using KlfFile = Output_Test;

// The file reads back as the model; the Mn sum of the summary file equals
// the hand sum over its six Mn-O bonds.
TEST_F(KlfFile, ReadsBackAndTheMnSumIsTheHandSum) {
  Make_Phase("P n m a", LaMnO3, 3, true);
  Write_KLF_Distances(1);
  const auto klf = file_lines("job_1.klf");
  ASSERT_FALSE(klf.empty());
  EXPECT_EQ(klf[1], "Title  KLF-file generated from Pravelin for phase: LaMnO3 orthorhombic");
  EXPECT_EQ(klf[3].substr(0, 18), "Cell    5.7327(2) ");
  EXPECT_TRUE(has_line(klf, "SpGR  P n m a"));
  // Species of the ion numbers in columns 13-16, x from column 19.
  const std::string mn = "Atom Mn1    MN+3  ";
  bool found = false;
  for (const auto& l : klf) found = found || l.rfind(mn, 0) == 0;
  EXPECT_TRUE(found);
  EXPECT_TRUE(has_line(klf, "DISTANCE "));
  EXPECT_TRUE(has_line(klf, "DMAX   3.2000  0.0000"));
  EXPECT_TRUE(has_line(klf, "TOL   20.0000"));
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms;
  korv::Read_Structure_File("job_1.klf", cell, spg, atoms, "KLF");
  ASSERT_FALSE(korv::StructFiles_Error_Flag) << korv::StructFiles_Error_Message;
  EXPECT_EQ(spg.Spg_Number, 62);
  EXPECT_NEAR(cell.cell_len(1), A, 1e-4);
  ASSERT_EQ(atoms.natoms, 4);
  for (int i = 1; i <= 4; ++i)
    for (int q = 1; q <= 3; ++q) EXPECT_NEAR(atoms.atom(i).x(q), LaMnO3[static_cast<size_t>(i - 1)].x * (q == 1) +
                                                                   LaMnO3[static_cast<size_t>(i - 1)].y * (q == 2) +
                                                                   LaMnO3[static_cast<size_t>(i - 1)].z * (q == 3),
                                             1e-4);
  const auto dis = file_lines("job_1.dis");
  EXPECT_TRUE(has_line(dis, "                      ====== PROGRAM VALTRIX ======"));
  EXPECT_TRUE(has_line(dis, " => PARVAL (Numfile/Temperature):         1     0.000"));
  EXPECT_TRUE(std::filesystem::exists("KORV_Restraints_1.tpcr"));
  int bonds = 0;
  const double want = hand_mn_bvs(bonds);
  EXPECT_EQ(bonds, 6);
  const double got = valence_sum("job_1_sum.bvs", "    Mn1");
  EXPECT_NEAR(got, want, 2e-3) << "hand sum " << want;
  EXPECT_NEAR(want, 3.0, 0.2);  // Mn3+
}

// Forms of the keyword file: Jdi 4 has no DISTANCE/RESTRAINTS lines and no
// restraints file; no atoms, no atom header; an unknown symbol is written
// as its operators.
TEST_F(KlfFile, FormsByJdiAtomsAndSymbol) {
  Make_Phase("P n m a", LaMnO3, 4, false);
  Write_KLF_Distances(1);
  auto klf = file_lines("job_1.klf");
  EXPECT_FALSE(has_line(klf, "DISTANCE "));
  EXPECT_FALSE(has_line(klf, "RESTRAINTS "));
  EXPECT_FALSE(std::filesystem::exists("KORV_Restraints_1.tpcr"));
  EXPECT_TRUE(std::filesystem::exists("job_1.dis"));
  bool typ = false;
  for (const auto& l : klf) typ = typ || l.rfind("Atom Mn1    MN    ", 0) == 0;
  EXPECT_TRUE(typ);  // no BVS: Typ as species

  // Rpa -1 asks for the geometry CIF beside the distances file.
  Make_Phase("P n m a", LaMnO3, 3, false);
  Job.Options.Rpa = -1;
  Write_KLF_Distances(1);
  EXPECT_TRUE(std::filesystem::exists("job_1_dis.cif"));
  EXPECT_GT(std::filesystem::file_size("job_1_dis.cif"), 0u);

  Make_Phase("P n m a", {}, 3, false);
  korv::set_text(Job.Phases(1).SpG.HM_Symbol, "unknown");
  ASSERT_TRUE(Write_KLF_File(1));
  klf = file_lines("job_1.klf");
  int symm = 0;
  for (const auto& l : klf) symm += l.rfind("Symm  ", 0) == 0;
  EXPECT_EQ(symm, 8);
  EXPECT_EQ(std::count_if(klf.begin(), klf.end(), [](const std::string& l) { return l.rfind("!  Atom-strings", 0) == 0; }), 0);
  ASSERT_GE(klf.size(), 3u);
  // The symmetry section's "!", then the instructions.
  EXPECT_EQ(klf[klf.size() - 6], "!");
  EXPECT_EQ(klf[klf.size() - 5], "!   Valtrix instructions ");
}

// The geometry CIF (Rpa -1) is opened with the distances file: with Jdi 3
// the restraints write into it, a CIF with its own data block; Jdi 4 and a
// run stopped by species without charge leave it empty.
TEST_F(KlfFile, GeometryCifOpenedWithTheDistancesFile) {
  std::vector<Site> uncharged = LaMnO3;
  for (Site& s : uncharged) s.ion = 0;
  struct Case {
    const std::vector<Site>* sites;
    int jdi;
    bool bvs, written;  // written: holds the restraints
  } cases[] = {{&LaMnO3, 3, true, true}, {&LaMnO3, 3, false, true}, {&LaMnO3, 4, true, false},
               {&uncharged, 3, true, false}};
  for (const Case& c : cases) {
    std::filesystem::remove("job_1_dis.cif");
    Make_Phase("P n m a", *c.sites, c.jdi, c.bvs);
    korv::set_text(Job.Phases(1).Phase_Name, "LaMnO3 50 K");
    Job.Options.Rpa = -1;
    Write_KLF_Distances(1);
    const std::string what = "Jdi " + std::to_string(c.jdi) + (c.sites == &LaMnO3 ? "" : " uncharged");
    ASSERT_TRUE(std::filesystem::exists("job_1_dis.cif")) << what;
    const auto l = file_lines("job_1_dis.cif");
    if (!c.written) {
      EXPECT_TRUE(l.empty()) << what;
      continue;
    }
    ASSERT_FALSE(l.empty()) << what;
    EXPECT_EQ(l[0], "data_LaMnO3") << what;
    EXPECT_TRUE(has_line(l, "   _geom_bond_distance")) << what;
  }
}

// Rutile: Ti on 2a, O on 4f (x, x, 0); two apical bonds sqrt(2) x a and
// four equatorial sqrt(2 ((1/2 - x) a)^2 + (c/2)^2); s with R0 = 1.815 A,
// b = 0.37 A for Ti4+-O2- (Brese & O'Keeffe 1991).  The sum is about 4.
TEST_F(KlfFile, RutileTiSum) {
  Make_Phase("P 42/m n m", {{"Ti", "TI", 0.0f, 0.0f, 0.0f, 0.4f, 0.125f, 1}, {"O", "O", 0.3048f, 0.3048f, 0.0f, 0.5f, 0.25f, 2}}, 3,
             true);
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_crystal_cell(korv::Vec3f{{4.5937f, 4.5937f, 2.9587f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  ph.N_cations = 1;
  ph.Cation_Names(1) = korv::Fixed_Text<4>("TI+4");
  ph.Anion_Names(1) = korv::Fixed_Text<4>("O-2");
  Write_KLF_Distances(1);
  const double a = 4.5937, c = 2.9587, x = 0.3048;
  const double d1 = std::sqrt(2.0) * x * a, d2 = std::sqrt(2.0 * std::pow((0.5 - x) * a, 2) + c * c / 4.0);
  const double want = 2.0 * std::exp((1.815 - d1) / 0.37) + 4.0 * std::exp((1.815 - d2) / 0.37);
  const double got = valence_sum("job_1_sum.bvs", "    Ti ");
  EXPECT_NEAR(got, want, 2e-3);
  EXPECT_NEAR(want, 4.0, 0.1);
}

// Oracle: the distances listed below 3.2 A around each atom are those of
// the images by gemmi's operators of the group in gemmi's cell metric.
TEST_F(KlfFile, DistancesAreGemmiNeighbours) {
  Make_Phase("P n m a", LaMnO3, 3, false);
  Write_KLF_Distances(1);
  {
    std::ofstream py("neighbours.py");
    py << "import sys\n"
          "try:\n"
          "    import gemmi\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "st = gemmi.SmallStructure()\n"
          "st.cell = gemmi.UnitCell(5.7327, 7.67381, 5.53544, 90, 90, 90)\n"
          "st.spacegroup_hm = 'P n m a'\n"
          "st.setup_cell_images()\n"
          "for lab, el, x in (('La1', 'La', (0.0482, 0.25, -0.0078)), ('Mn1', 'Mn', (0, 0, 0.5)),\n"
          "                   ('O1', 'O', (0.4878, 0.25, 0.0744)), ('O2', 'O', (0.3053, 0.0387, 0.7248))):\n"
          "    s = gemmi.SmallStructure.Site()\n"
          "    s.label, s.element, s.fract, s.occ = lab, gemmi.Element(el), gemmi.Fractional(*x), 1.0\n"
          "    st.add_site(s)\n"
          "ops = gemmi.SpaceGroup('P n m a').operations()\n"
          "for s in st.sites:\n"
          "    d, seen = [], set()\n"
          "    for t in st.sites:\n"
          "        for op in ops:\n"
          "            f = op.apply_to_xyz(list(t.fract.tolist()))\n"
          "            for i in range(-2, 3):\n"
          "                for j in range(-2, 3):\n"
          "                    for k in range(-2, 3):\n"
          "                        p = (f[0] + i, f[1] + j, f[2] + k)\n"
          "                        key = tuple(round(v, 4) for v in p)\n"
          "                        if key in seen: continue\n"
          "                        seen.add(key)\n"
          "                        r = st.cell.orthogonalize(gemmi.Fractional(*(p[q] - s.fract.tolist()[q] for q in range(3)))).length()\n"
          "                        if 0.1 < r < 3.2: d.append(r)\n"
          "    d.sort()\n"
          "    print(s.label, ' '.join('%.4f' % v for v in d))\n";
  }
  const int rc = std::system("/usr/bin/python3 neighbours.py > neighbours.out 2> neighbours.err");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with gemmi not present";
  const auto err = file_lines("neighbours.err");
  ASSERT_EQ(WEXITSTATUS(rc), 0) << (err.empty() ? "" : err.back());
  // The listing: "( La1  )-( O1   ): 2.56052(9) ..." per neighbour.
  std::map<std::string, std::vector<double>> listed;
  for (const auto& l : file_lines("job_1.dis")) {
    const size_t a = l.find("( "), m = l.find(" )-( "), e = l.find("): ");
    if (a == std::string::npos || m == std::string::npos || e == std::string::npos) continue;
    listed[std::string(korv::trimmed(l.substr(a + 2, m - a - 2)))].push_back(std::stod(l.substr(e + 3)));
  }
  const auto out = file_lines("neighbours.out");
  ASSERT_EQ(out.size(), 4u);
  for (const auto& l : out) {
    std::istringstream in(l);
    std::string label;
    in >> label;
    std::vector<double> want;
    for (double d; in >> d;) want.push_back(d);
    auto got = listed[label];
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-3) << label << " " << i;
  }
}

// A file the reader cannot read is reported in the listing, and no
// distances file is made.
TEST_F(KlfFile, UnreadableFileIsReported) {
  Make_Phase("P n m a", LaMnO3, 3, false);
  Job.Phases(1).Jbt = 6;  // a mode phase reads the file of its mode structures: absent here
  ASSERT_EQ(korv::io::open_unit(7, "job.out", {korv::io::FileStatus::Replace}), 0);
  Write_KLF_Distances(1);
  korv::io::close_unit(7);
  EXPECT_FALSE(std::filesystem::exists("job_1.dis"));
  const auto out = file_lines("job.out");
  EXPECT_TRUE(has_line(out, " => PROGRAM VALTRIX finished in error!"));
}

// The keyword file of a phase that cannot be created ends the run, with
// its name in the stop box.
TEST_F(KlfFile, KeywordFileThatCannotBeCreatedEndsTheRun) {
  Make_Phase("P n m a", LaMnO3, 3, false);
  std::filesystem::create_directory("job_1.klf");  // a folder of that name
  ASSERT_EQ(korv::io::open_unit(7, "job.out", {korv::io::FileStatus::Replace}), 0);
  EXPECT_THROW(Write_KLF_Distances(1), Run_Abort);
  korv::io::close_unit(7);
  EXPECT_TRUE(pane_has("Error opening file: job_1.klf"));
  EXPECT_FALSE(std::filesystem::exists("job_1.dis"));
}

// LaMnO3 given by its operators: the four of Pnma without the inversion
// and Cen 2 (the centre beside them), or all eight with Cen 1.  The keyword
// file lists the whole group (International Tables A, No. 62), and the Mn
// sum read back from it is the hand sum over its six Mn-O bonds.
TEST_F(KlfFile, PhaseGivenByItsOperatorsHasEveryNeighbour) {
  using namespace listed_groups;
  const std::vector<std::string> pnma = {"x,y,z",    "-x+1/2,-y,z+1/2", "-x,y+1/2,-z",      "x+1/2,-y+1/2,-z+1/2",
                                         "-x,-y,-z", "x+1/2,y,-z+1/2",  "x,-y+1/2,z", "-x+1/2,y+1/2,z+1/2"};
  struct Case {
    size_t listed;
    int cen;
  } cases[] = {{4, 2}, {8, 1}};
  int bonds = 0;
  const double want = hand_mn_bvs(bonds);
  for (const Case& c : cases) {
    const std::string what = "listed " + std::to_string(c.listed) + " Cen " + std::to_string(c.cen);
    Make_Phase("P n m a", LaMnO3, 3, true);
    korv::set_text(Job.Phases(1).Space_Group_Symbol, "P n m a");
    Set_Listed_Group(Job.Phases(1), "P n m a",
                     std::vector<std::string>(pnma.begin(), pnma.begin() + static_cast<long>(c.listed)), c.cen);
    Write_KLF_Distances(1);
    std::vector<std::string> ops;
    for (const auto& l : file_lines("job_1.klf"))
      if (l.rfind("Symm  ", 0) == 0) ops.push_back(l.substr(6));
    EXPECT_EQ(Images(ops), Images(pnma)) << what;
    const double got = valence_sum("job_1_sum.bvs", "    Mn1");
    EXPECT_NEAR(got, want, 2e-3) << what << ": hand sum " << want;
  }
}

}  // namespace refine_export_klf_test

}  // namespace refine::output_test
