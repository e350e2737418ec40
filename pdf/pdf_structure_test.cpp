// Super-cell atoms from the asymmetric unit and the pair kinds of a phase.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "korv_crystal_metrics.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "pdf_structure.h"

namespace pdf_structure_test {

korv::Atom_Type Atom(const char* label, float x, float y, float z, float occ, float biso) {
  korv::Atom_Type a;
  korv::set_text(a.label, label);
  a.x = korv::Vec3f{{x, y, z}};
  a.occ = occ;
  a.biso = biso;
  return a;
}

korv::Atom_List_Type List(const std::vector<korv::Atom_Type>& v) {
  korv::Atom_List_Type l;
  l.natoms = int(v.size());
  l.atom = korv::Array1<korv::Atom_Type>(l.natoms);
  for (int i = 1; i <= l.natoms; ++i) l.atom(i) = v[size_t(i - 1)];
  return l;
}

pdf::PDF_Structure Cubic(double a, const char* group) {
  pdf::PDF_Structure s;
  korv::set_crystal_cell(korv::Vec3f{{float(a), float(a), float(a)}}, korv::Vec3f{{90, 90, 90}}, s.Cell);
  (void)group;
  return s;
}

pdf::PDF_Pattern Grid(double r0, double h, int n) {
  pdf::PDF_Pattern p;
  pdf::Allocate_PDF_Pattern(p, n);
  for (int k = 1; k <= n; ++k) p.r(k) = float(r0 + (k - 1) * h);
  return p;
}

// Ni in F m -3 m: 4a gives four atoms a cell at full occupancy; a block of
// 2 x 2 x 1 cells has 16 and gives the same G (first shell: 12 neighbours).
TEST(PdfStructure, NickelCellsAndBlocks) {
  korv::Space_Group_Type fm3m;
  korv::Set_SpaceGroup("F m -3 m", fm3m);
  ASSERT_FALSE(korv::Symm_Error_Flag) << korv::Symm_Error_Message;
  ASSERT_EQ(fm3m.Multiplicity, 192);
  const double a = 3.524;
  korv::Atom_List_Type asym = List({Atom("Ni1", 0, 0, 0, 4.0f / 192.0f, 0.3f)});
  pdf::PDF_Structure one = Cubic(a, "F m -3 m");
  pdf::Generate_Supercell_Atoms(asym, fm3m, korv::Vec3i{{1, 1, 1}}, one);
  ASSERT_EQ(one.Supercell_Atoms.natoms, 4);
  EXPECT_EQ(one.Atoms.atom(1).mult, 4);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_FLOAT_EQ(one.Supercell_Atoms.atom(j).occ, 1.0f);
    std::string l(korv::trimmed(one.Supercell_Atoms.atom(j).label));
    EXPECT_EQ(l.substr(l.size() - 7), "_000000");
    EXPECT_EQ(one.Parent(j), 1);
  }
  EXPECT_EQ(korv::trimmed(one.Supercell_Atoms.atom(3).label), "Ni1_003_000000");
  EXPECT_EQ(one.Atom_Operator_Number(1), 1);
  pdf::PDF_Structure block = Cubic(a, "F m -3 m");
  pdf::Generate_Supercell_Atoms(asym, fm3m, korv::Vec3i{{2, 2, 1}}, block);
  ASSERT_EQ(block.Supercell_Atoms.natoms, 16);
  EXPECT_EQ(korv::trimmed(block.Supercell_Atoms.atom(16).label), "Ni1_004_010100");

  pdf::PDF_Phase phase;
  phase.num_dens = float(4 / (a * a * a));
  pdf::Pair_Type_Table k1, k2;
  ASSERT_TRUE(pdf::Set_Pair_Kinds(one, 0, 28.0f, k1));  // Ni: Z = 28
  ASSERT_TRUE(pdf::Set_Pair_Kinds(block, 0, 28.0f, k2));
  EXPECT_FLOAT_EQ(k1.pair_weight(1), 1.0f);
  pdf::PDF_Pattern p1 = Grid(0.5, 0.01, 951), p2 = p1;
  pdf::PDF_Calculation_State st;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(phase, one, k1, p1, st);
  pdf::Calculate_PDF(phase, block, k2, p2, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag);
  double gmax = 0, dev = 0, area = 0;
  for (int k = 1; k <= p1.npts; ++k) {
    gmax = std::max(gmax, double(std::fabs(p1.Gcalc(k))));
    dev = std::max(dev, double(std::fabs(p1.Gcalc(k) - p2.Gcalc(k))));
    double r = p1.r(k);
    if (std::fabs(r - a / std::sqrt(2.0)) < 0.3) area += r * (p1.Gcalc(k) + 4 * M_PI * phase.num_dens * r) * 0.01;
  }
  EXPECT_GT(gmax, 1.0);
  EXPECT_LT(dev, 1e-5 * gmax);
  EXPECT_NEAR(area, 12.0, 0.02);
}

// P 1 21/c 1: the images of a general atom are not wrapped, and their U follow
// the rotations: the twofold axis along b and the glide plane normal to it
// turn U12 and U23 negative, the inversion leaves U alone.
TEST(PdfStructure, MonoclinicImagesAndDisplacements) {
  korv::Space_Group_Type p21c;
  korv::Set_SpaceGroup("P 1 21/c 1", p21c);
  ASSERT_EQ(p21c.Multiplicity, 4);
  korv::Atom_Type o = Atom("O1", 0.1f, 0.2f, 0.3f, 1.0f, 0.0f);
  o.th_type = "aniso";
  o.u_type = "u_ij";
  const float u[6] = {0.010f, 0.015f, 0.020f, 0.002f, 0.003f, 0.001f};
  for (int k = 1; k <= 6; ++k) o.u(k) = u[k - 1];
  pdf::PDF_Structure s;
  korv::set_crystal_cell(korv::Vec3f{{5.1f, 6.2f, 7.3f}}, korv::Vec3f{{90, 104, 90}}, s.Cell);
  pdf::Generate_Supercell_Atoms(List({o}), p21c, korv::Vec3i{{1, 1, 1}}, s);
  ASSERT_EQ(s.Supercell_Atoms.natoms, 4);
  for (int j = 1; j <= 4; ++j) {
    const korv::Atom_Type& a = s.Supercell_Atoms.atom(j);
    const korv::Mat3i& R = p21c.SymOp(s.Atom_Operator_Number(j)).Rotation;
    bool proper_or_not = R(2, 2) == 1 && R(1, 1) == -1;  // 2-fold along b or the c glide
    bool glide = R(2, 2) == -1 && R(1, 1) == 1;
    float sign = (proper_or_not || glide) ? -1.0f : 1.0f;
    EXPECT_NEAR(a.u(1), u[0], 1e-7);
    EXPECT_NEAR(a.u(3), u[2], 1e-7);
    EXPECT_NEAR(a.u(4), sign * u[3], 1e-7) << j;
    EXPECT_NEAR(a.u(5), u[4], 1e-7) << j;
    EXPECT_NEAR(a.u(6), sign * u[5], 1e-7) << j;
    // Image R x + t itself, not reduced into the cell.
    for (int r = 1; r <= 3; ++r) {
      float v = p21c.SymOp(s.Atom_Operator_Number(j)).Translation(r);
      for (int c = 1; c <= 3; ++c) v += R(r, c) * o.x(c);
      EXPECT_NEAR(a.x(r), v, 1e-6);
    }
  }
  EXPECT_EQ(s.Atom_Operator_Number(1), 1);
}

// Kinds along the upper triangle; X-ray powers Z, neutron powers the
// coherent lengths (Sears, Neutron News 3 (1992) 26: Na 0.363, Cl 0.9577,
// in 1e-12 cm).
TEST(PdfStructure, PairKinds) {
  pdf::PDF_Structure s;
  korv::set_crystal_cell(korv::Vec3f{{5, 5, 5}}, korv::Vec3f{{90, 90, 90}}, s.Cell);
  korv::Space_Group_Type p1;
  korv::Set_SpaceGroup("P 1", p1);
  pdf::Generate_Supercell_Atoms(List({Atom("Si1", 0, 0, 0, 1, 0), Atom("O1", 0.5f, 0, 0, 1, 0),
                                      Atom("O2", 0, 0.5f, 0, 1, 0)}),
                                p1, korv::Vec3i{{1, 1, 1}}, s);
  pdf::Pair_Type_Table k;
  // the mean of the formula SiO2: (14 + 2 x 8)/3 = 10
  ASSERT_TRUE(pdf::Set_Pair_Kinds(s, 0, 10.0f, k));
  const int expect[3][3] = {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(k.pair_index(i, j), expect[i - 1][j - 1]);
  EXPECT_EQ(korv::trimmed(k.pair_label[1]), "Si1-O1");
  EXPECT_FLOAT_EQ(k.pair_power(2, 1), 14.0f);
  EXPECT_FLOAT_EQ(k.pair_power(2, 2), 8.0f);
  EXPECT_NEAR(k.pair_weight(2), 112.0 / (10.0 * 10.0), 1e-6);

  pdf::PDF_Structure nacl;
  korv::set_crystal_cell(korv::Vec3f{{5.64f, 5.64f, 5.64f}}, korv::Vec3f{{90, 90, 90}}, nacl.Cell);
  korv::Space_Group_Type fm3m;
  korv::Set_SpaceGroup("F m -3 m", fm3m);
  pdf::Generate_Supercell_Atoms(List({Atom("Na", 0, 0, 0, 1.0f / 48, 1), Atom("Cl", 0.5f, 0.5f, 0.5f, 1.0f / 48, 1)}),
                                fm3m, korv::Vec3i{{1, 1, 1}}, nacl);
  ASSERT_EQ(nacl.Supercell_Atoms.natoms, 8);
  const double bm = (0.363 + 0.9577) / 2;
  ASSERT_TRUE(pdf::Set_Pair_Kinds(nacl, 1, float(bm), k));
  EXPECT_NEAR(k.pair_power(2, 1), 0.363, 2e-3);
  EXPECT_NEAR(k.pair_power(2, 2), 0.9577, 2e-3);
  EXPECT_NEAR(k.pair_weight(2), 0.363 * 0.9577 / (bm * bm), 5e-3);

  // An element the tables lack has power 0: its pairs weigh 0, the run goes on.
  pdf::PDF_Structure bad = s;
  korv::set_text(bad.Atoms.atom(2).label, "Qq1");
  for (int radiation : {0, 1}) {
    pdf::init_err_pdf();
    ASSERT_TRUE(pdf::Set_Pair_Kinds(bad, radiation, 10.0f, k)) << radiation;
    EXPECT_FALSE(pdf::PDF_Error_Flag);
    EXPECT_EQ(k.pair_power(2, 2), 0.0f);
    EXPECT_EQ(k.pair_weight(2), 0.0f);        // Si1-Qq1
    EXPECT_EQ(k.pair_weight(4), 0.0f);        // Qq1-Qq1
    EXPECT_GT(k.pair_weight(1), 0.0f);        // Si1-Si1
  }
  // A mean power of 0 is refused.
  pdf::init_err_pdf();
  EXPECT_FALSE(pdf::Set_Pair_Kinds(s, 0, 0.0f, k));
  EXPECT_TRUE(pdf::PDF_Error_Flag);
}

// A radiation other than X-rays (0) and neutrons (1) ends the program:
// the message between empty lines, the prompt, one line read.
TEST(PdfStructureDeathTest, UnknownRadiationEndsTheRun) {
  pdf::PDF_Structure s;
  s.Atoms.natoms = 1;
  s.Atoms.atom = korv::Array1<korv::Atom_Type>(1);
  s.Atoms.atom(1) = Atom("Si1", 0, 0, 0, 1, 0.5f);
  korv::set_text(s.Atoms.atom(1).chem_symbol, "Si");
  const korv::test::Scratch_Dir dir("pdf_radiation");
  const std::string input = (dir.path / "enter.in").string();
  const std::string screen = (dir.path / "screen.out").string();
  std::ofstream(input) << "\n";
  const struct {
    const char* what;
    int radiation;
    bool table;
  } cases[] = {{"power, radiation 2", 2, false}, {"power, radiation -1", -1, false}, {"pair kinds, radiation 3", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(screen.c_str());
    EXPECT_EXIT(
        {
          if (!std::freopen(input.c_str(), "r", stdin) || !std::freopen(screen.c_str(), "w", stdout)) std::exit(99);
          pdf::Pair_Type_Table k;
          if (c.table)
            pdf::Set_Pair_Kinds(s, c.radiation, 14.0f, k);
          else
            pdf::Get_Scattering_Power(c.radiation, "Si1");
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(screen);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "\n Don't understand the radiation type\n\n => Press <enter> to finish \n");
  }
}

// A phase rebuilt from its parameter values: the derivative test moves one
// value (or two tied ones) and calculates again.
struct Job {
  korv::Space_Group_Type spg;
  std::vector<korv::Atom_Type> atoms;
  float cell[6];
  pdf::PDF_Phase phase;
  pdf::PDF_Pattern pat;
  pdf::Pair_Type_Table kinds;
  bool sharpen_all = false;  // every pair (super-cell atom, asymmetric-unit atom) sharpened
};

float& Value(Job& j, const pdf::PDF_Param& p) {
  using K = pdf::PDF_Param_Kind;
  switch (p.kind) {
    case K::Scale: return j.pat.Scale;
    case K::Xfract: return j.phase.Xfract;
    case K::Qdamp: return j.pat.Qdamp;
    case K::Qbroad: return j.pat.Qbroad;
    case K::Delta1: return j.phase.Delta1;
    case K::Delta2: return j.phase.Delta2;
    case K::Size_D: return j.phase.sph_d;
    case K::Sharpf: return j.phase.Sharpf;
    case K::Cell_Length: return j.cell[p.axis - 1];
    case K::Cell_Angle: return j.cell[p.axis + 2];
    case K::Atom_X: return j.atoms[size_t(p.index - 1)].x(p.axis);
    case K::Atom_Biso: return j.atoms[size_t(p.index - 1)].biso;
    case K::Atom_Occ: return j.atoms[size_t(p.index - 1)].occ;
    case K::Atom_U: return j.atoms[size_t(p.index - 1)].u(p.axis);
  }
  return j.pat.Scale;
}

pdf::PDF_Structure Build(const Job& j) {
  pdf::PDF_Structure s;
  korv::set_crystal_cell(korv::Vec3f{{j.cell[0], j.cell[1], j.cell[2]}}, korv::Vec3f{{j.cell[3], j.cell[4], j.cell[5]}},
                         s.Cell);
  pdf::Generate_Supercell_Atoms(List(j.atoms), j.spg, korv::Vec3i{{1, 1, 1}}, s);
  if (j.sharpen_all) s.Sharp_Table = korv::Array2<bool>(s.Supercell_Atoms.natoms, s.Atoms.natoms, true);
  return s;
}

korv::Array1<float> G_Of(Job j) {
  pdf::PDF_Structure s = Build(j);
  pdf::PDF_Calculation_State st;
  pdf::Calculate_PDF(j.phase, s, j.kinds, j.pat, st);
  return j.pat.Gcalc;
}

// Every column of D against central differences of G over the values of
// its code, each moved by mult times h: within 1e-3 of the column's largest
// value.
void Check_Jacobian(Job& job, const std::vector<pdf::PDF_Param>& params, const std::vector<float>& h) {
  pdf::PDF_Structure s = Build(job);
  pdf::PDF_Calculation_State st;
  korv::Array2<float> D;
  pdf::PDF_Pattern pat = job.pat;
  pdf::init_err_pdf();
  pdf::Calculate_PDF_Derivatives(job.phase, s, job.kinds, pat, params, st, D);
  ASSERT_FALSE(pdf::PDF_Error_Flag) << pdf::PDF_Error_Message;
  korv::Array1<float> G0 = G_Of(job);
  for (int k = 1; k <= pat.npts; ++k) ASSERT_EQ(pat.Gcalc(k), G0(k));
  for (int code = 1; code <= D.cols(); ++code) {
    Job up = job, down = job;
    for (const pdf::PDF_Param& p : params)
      if (p.code == code) {
        Value(up, p) += p.mult * h[size_t(code - 1)];
        Value(down, p) -= p.mult * h[size_t(code - 1)];
      }
    korv::Array1<float> Gp = G_Of(up), Gm = G_Of(down);
    double big = 0, dev = 0;
    for (int k = 1; k <= pat.npts; ++k) {
      double num = (double(Gp(k)) - Gm(k)) / (2.0 * h[size_t(code - 1)]);
      big = std::max(big, std::fabs(num));
      dev = std::max(dev, std::fabs(num - D(k, code)));
    }
    EXPECT_GT(big, 0.0) << "code " << code;
    EXPECT_LT(dev, 1e-3 * big) << "code " << code << " largest " << big;
  }
}

// P 1 21/c 1 with an anisotropic and an isotropic atom, damping, broadening,
// correlated motion and a particle size: every kind of parameter, and a tie
// of two B at multiplier 0.5.
TEST(PdfStructure, JacobianAgainstCentralDifferences) {
  using K = pdf::PDF_Param_Kind;
  Job j;
  korv::Set_SpaceGroup("P 1 21/c 1", j.spg);
  korv::Atom_Type o = Atom("O1", 0.1f, 0.2f, 0.3f, 1.0f, 0.0f);
  o.th_type = "aniso";
  o.u_type = "u_ij";
  const float u[6] = {0.010f, 0.015f, 0.020f, 0.002f, 0.003f, 0.001f};
  for (int k = 1; k <= 6; ++k) o.u(k) = u[k - 1];
  j.atoms = {o, Atom("Si1", 0.6f, 0.55f, 0.8f, 1.0f, 0.8f), Atom("Si2", 0.3f, 0.1f, 0.6f, 1.0f, 0.6f)};
  const float cell[6] = {5.1f, 6.2f, 7.3f, 90.0f, 104.0f, 90.0f};
  std::copy(cell, cell + 6, j.cell);
  pdf::PDF_Structure s = Build(j);
  ASSERT_TRUE(pdf::Set_Pair_Kinds(s, 0, 12.0f, j.kinds));  // OSi2: (8 + 28)/3
  j.phase.num_dens = float(s.Supercell_Atoms.natoms / s.Cell.cell_vol);
  j.phase.Delta1 = 0.2f;
  j.phase.Delta2 = 0.1f;
  j.phase.sph_d = 12.0f;
  j.phase.sph_n = 4;
  j.pat = Grid(1.0, 0.01, 701);
  j.pat.Scale = 0.9f;
  j.pat.Qdamp = 0.03f;
  j.pat.Qbroad = 0.02f;
  std::vector<pdf::PDF_Param> params = {
      {K::Scale, 0, 0, 1, 1.0f},      {K::Qdamp, 0, 0, 2, 1.0f},      {K::Qbroad, 0, 0, 3, 1.0f},
      {K::Delta1, 0, 0, 4, 1.0f},     {K::Delta2, 0, 0, 5, 1.0f},     {K::Size_D, 0, 0, 6, 1.0f},
      {K::Atom_X, 1, 1, 7, 1.0f},     {K::Atom_X, 2, 3, 8, 1.0f},     {K::Atom_Biso, 2, 0, 9, 1.0f},
      {K::Atom_Biso, 3, 0, 9, 0.5f},  {K::Atom_Occ, 2, 0, 10, 1.0f}};
  const std::vector<float> h = {1e-3f, 1e-3f, 1e-3f, 2e-3f, 2e-3f, 0.05f, 1e-4f, 1e-4f, 5e-3f, 1e-3f};
  Check_Jacobian(j, params, h);
  // The cell: b and beta, with the atoms isotropic (the widths of
  // anisotropic atoms are held fixed with the cell).
  j.atoms[0].th_type = "isotr";
  j.atoms[0].biso = 0.7f;
  std::vector<pdf::PDF_Param> cellp = {{K::Cell_Length, 0, 2, 1, 1.0f}, {K::Cell_Angle, 0, 2, 2, 1.0f}};
  Check_Jacobian(j, cellp, {1e-3f, 1e-2f});
}

// Ni: scale, cell edge (all three lengths tied: a cubic cell), B and the
// occupancy in the library's convention.
TEST(PdfStructure, JacobianNickel) {
  using K = pdf::PDF_Param_Kind;
  Job j;
  korv::Set_SpaceGroup("F m -3 m", j.spg);
  j.atoms = {Atom("Ni1", 0, 0, 0, 4.0f / 192.0f, 0.4f)};
  const float cell[6] = {3.524f, 3.524f, 3.524f, 90, 90, 90};
  std::copy(cell, cell + 6, j.cell);
  pdf::PDF_Structure s = Build(j);
  ASSERT_TRUE(pdf::Set_Pair_Kinds(s, 0, 28.0f, j.kinds));
  j.phase.num_dens = float(4 / s.Cell.cell_vol);
  j.pat = Grid(1.5, 0.01, 651);
  std::vector<pdf::PDF_Param> params = {{K::Scale, 0, 0, 1, 1.0f},       {K::Cell_Length, 0, 1, 2, 1.0f},
                                        {K::Cell_Length, 0, 2, 2, 1.0f}, {K::Cell_Length, 0, 3, 2, 1.0f},
                                        {K::Atom_Biso, 1, 0, 3, 1.0f},   {K::Atom_Occ, 1, 0, 4, 1.0f / 48.0f}};
  const std::vector<float> h = {1e-3f, 2e-4f, 2e-3f, 2e-2f};
  Check_Jacobian(j, params, h);
}

// The six U of an anisotropic atom in P 1 21/c 1 (its images' U turned by
// the operators) and of a second anisotropic atom, beside an isotropic one;
// then the sharpening factor of every pair, as a factor and in the
// exponential model.
TEST(PdfStructure, JacobianAnisotropicUAndSharpening) {
  using K = pdf::PDF_Param_Kind;
  Job j;
  korv::Set_SpaceGroup("P 1 21/c 1", j.spg);
  auto aniso = [](korv::Atom_Type a, const float (&u)[6]) {
    a.th_type = "aniso";
    a.u_type = "u_ij";
    for (int k = 1; k <= 6; ++k) a.u(k) = u[k - 1];
    return a;
  };
  const float u1[6] = {0.010f, 0.015f, 0.020f, 0.002f, 0.003f, 0.001f};
  const float u2[6] = {0.016f, 0.012f, 0.018f, -0.002f, 0.003f, 0.001f};
  j.atoms = {aniso(Atom("O1", 0.1f, 0.2f, 0.3f, 1.0f, 0.0f), u1), aniso(Atom("Si1", 0.6f, 0.55f, 0.8f, 1.0f, 0.0f), u2),
             Atom("Si2", 0.3f, 0.1f, 0.6f, 1.0f, 0.6f)};
  const float cell[6] = {5.1f, 6.2f, 7.3f, 90.0f, 104.0f, 90.0f};
  std::copy(cell, cell + 6, j.cell);
  pdf::PDF_Structure s = Build(j);
  ASSERT_TRUE(pdf::Set_Pair_Kinds(s, 0, 12.0f, j.kinds));
  j.phase.num_dens = float(s.Supercell_Atoms.natoms / s.Cell.cell_vol);
  j.phase.Delta2 = 0.1f;
  j.pat = Grid(1.0, 0.01, 601);
  j.pat.Qbroad = 0.02f;
  std::vector<pdf::PDF_Param> params;
  for (int k = 1; k <= 6; ++k) params.push_back({K::Atom_U, 1, k, k, 1.0f});
  params.push_back({K::Atom_U, 2, 1, 7, 1.0f});
  params.push_back({K::Atom_U, 2, 6, 8, 1.0f});
  params.push_back({K::Delta2, 0, 0, 9, 1.0f});
  Check_Jacobian(j, params, {3e-4f, 3e-4f, 3e-4f, 3e-4f, 3e-4f, 3e-4f, 3e-4f, 3e-4f, 2e-3f});
  // The cell with anisotropic atoms: U held, the widths follow a*, b*, c*.
  std::vector<pdf::PDF_Param> cellp = {{K::Cell_Length, 0, 1, 1, 1.0f}, {K::Cell_Length, 0, 3, 2, 1.0f},
                                       {K::Cell_Angle, 0, 2, 3, 1.0f}};
  Check_Jacobian(j, cellp, {1e-3f, 1e-3f, 1e-2f});

  // Sharpened pairs: the width times Sharpf, or times 1 - exp(-Sharpf r).
  j.sharpen_all = true;
  j.phase.Sharpf = 0.8f;
  std::vector<pdf::PDF_Param> sharp = {{K::Sharpf, 0, 0, 1, 1.0f}, {K::Atom_U, 1, 2, 2, 1.0f}, {K::Atom_X, 1, 1, 3, 1.0f}};
  {
    SCOPED_TRACE("factor");
    Check_Jacobian(j, sharp, {2e-2f, 3e-4f, 1e-4f});
  }
  j.phase.Sharp_Exponent = true;
  j.phase.Sharpf = 0.4f;
  {
    SCOPED_TRACE("exponent");
    Check_Jacobian(j, sharp, {5e-3f, 3e-4f, 1e-4f});
  }
}

// A super cell of 2 x 3 x 1 cells: labels with the cell indices, positions
// in fractions of the super cell, multiplicity 1, the parents.
TEST(PdfStructure, SupercellAtomsOfABlock) {
  korv::Atom_List_Type a = List({Atom("O1", 0.5f, 0.25f, 0.1f, 1.0f, 0.7f), Atom("Si1", 0.0f, 0.0f, 0.0f, 1.0f, 0.4f)});
  a.atom(1).mult = 4;
  korv::Atom_List_Type s;
  korv::Array1<int> parent;
  pdf::Set_Supercell_Atoms(a, korv::Vec3i{{2, 3, 1}}, s, parent);
  ASSERT_EQ(s.natoms, 12);
  ASSERT_EQ(parent.size(), 12);
  // Cell (1, 2, 0) is the sixth cell (i outermost): atoms 11 and 12.
  EXPECT_EQ(korv::trimmed(s.atom(11).label), "O1_010200");
  EXPECT_EQ(korv::trimmed(s.atom(12).label), "Si1_010200");
  EXPECT_NEAR(s.atom(11).x(1), 0.75, 1e-6);
  EXPECT_NEAR(s.atom(11).x(2), 2.25 / 3, 1e-6);
  EXPECT_NEAR(s.atom(11).x(3), 0.1, 1e-6);
  EXPECT_EQ(s.atom(11).mult, 1);
  EXPECT_FLOAT_EQ(s.atom(11).biso, 0.7f);
  EXPECT_EQ(parent(11), 1);
  EXPECT_EQ(parent(12), 2);
  pdf::Set_Supercell_Atoms(a, korv::Vec3i{{0, 1, 1}}, s, parent);
  EXPECT_EQ(s.natoms, 0);
}

// An isotropic displacement written as U_ij, U_ij = Uiso cos(angle of a*_i
// and a*_j) (Fischer & Tillmanns, Acta Cryst. C44 (1988) 775), is Uiso times
// the unit tensor in Cartesian axes, in a hexagonal (U12 = U11/2) and a
// monoclinic cell (U13 = Uiso cos beta* = -Uiso cos beta); an orthorhombic
// cell keeps U as it is; an isotropic atom gives Biso/(8 pi^2).
TEST(PdfStructure, CartesianU) {
  const double uiso = 0.012;
  struct Case {
    float cell[6];
    float u[6];
  } cases[] = {
      {{4.9f, 4.9f, 5.4f, 90, 90, 120}, {float(uiso), float(uiso), float(uiso), float(uiso / 2), 0, 0}},
      {{5.1f, 6.2f, 7.3f, 90, 104, 90},
       {float(uiso), float(uiso), float(uiso), 0, float(-uiso * std::cos(104 * 3.141592653589793 / 180)), 0}},
  };
  for (const Case& c : cases) {
    korv::Cell_Type cell;
    korv::set_crystal_cell(korv::Vec3f{{c.cell[0], c.cell[1], c.cell[2]}}, korv::Vec3f{{c.cell[3], c.cell[4], c.cell[5]}},
                           cell);
    korv::Atom_Type o = Atom("O1", 0.1f, 0.2f, 0.3f, 1.0f, 0.0f);
    o.th_type = "aniso";
    for (int k = 1; k <= 6; ++k) o.u(k) = c.u[k - 1];
    korv::Array2<float> uc = pdf::Set_Cartesian_U(List({o, Atom("Si1", 0, 0, 0, 1.0f, 0.79f)}), cell);
    ASSERT_EQ(uc.rows(), 6);
    ASSERT_EQ(uc.cols(), 2);
    for (int k = 1; k <= 6; ++k) {
      EXPECT_NEAR(uc(k, 1), k <= 3 ? uiso : 0.0, 1e-6) << c.cell[5] << " " << k;
      EXPECT_NEAR(uc(k, 2), k <= 3 ? 0.79 / (8 * 3.141592653589793 * 3.141592653589793) : 0.0, 1e-7) << k;
    }
  }
  korv::Cell_Type ortho;
  korv::set_crystal_cell(korv::Vec3f{{4.0f, 5.0f, 6.0f}}, korv::Vec3f{{90, 90, 90}}, ortho);
  korv::Atom_Type f = Atom("Fe1", 0.1f, 0.2f, 0.3f, 1.0f, 0.0f);
  f.th_type = "aniso";
  const float u[6] = {0.010f, 0.012f, 0.015f, 0.004f, 0.001f, -0.002f};
  for (int k = 1; k <= 6; ++k) f.u(k) = u[k - 1];
  korv::Array2<float> uc = pdf::Set_Cartesian_U(List({f}), ortho);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(uc(k, 1), u[k - 1], 1e-7) << k;
}

}  // namespace pdf_structure_test
