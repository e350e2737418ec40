// Fits of G(r) to data made by a direct pair sum (written out here) with
// fixed-seed noise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "korv_text.h"
#include "pdf_fit.h"

namespace pdf_fit_test {

constexpr double pi = 3.141592653589793;

// G of fcc Ni (a, B, scale) by the direct sum over the four atoms of a cell
// and their neighbours: unit-area Gaussians of sigma^2 = 2B/(8 pi^2),
// G = S/(N r) - 4 pi rho0 r, rho0 = 4/a0^3 held at the density given.
std::vector<double> Nickel_G(const std::vector<double>& r, double a, double B, double scale, double rho0) {
  const double f[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  double s2 = 2 * B / (8 * pi * pi), rmax = r.back() + 3;
  int nb = int(rmax / a) + 2;
  std::vector<double> S(r.size(), 0.0);
  for (auto& xi : f)
    for (auto& xj : f)
      for (int i = -nb; i <= nb; ++i)
        for (int j = -nb; j <= nb; ++j)
          for (int k = -nb; k <= nb; ++k) {
            double d[3] = {i + xj[0] - xi[0], j + xj[1] - xi[1], k + xj[2] - xi[2]};
            double rij = a * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (rij < 0.1 || rij > rmax) continue;
            for (size_t p = 0; p < r.size(); ++p) {
              double x = r[p] - rij;
              S[p] += std::exp(-x * x / (2 * s2)) / std::sqrt(2 * pi * s2);
            }
          }
  std::vector<double> G(r.size());
  for (size_t p = 0; p < r.size(); ++p) G[p] = scale * (S[p] / 4 / r[p] - 4 * pi * rho0 * r[p]);
  return G;
}

// Ni from a = 3.50 A and scale 0.8: the fit returns a = 3.524 A within 1e-4
// and the scale 1.0 within 1e-3; chi-square near 1 for noise of the sigma
// given.
TEST(PdfFit, NickelCellAndScale) {
  const double a = 3.524, B = 0.45, rho0 = 4 / (a * a * a);
  std::vector<double> r;
  for (int k = 0; k < 851; ++k) r.push_back(1.5 + 0.01 * k);
  std::vector<double> G = Nickel_G(r, a, B, 1.0, rho0);
  std::mt19937 rng(47);
  std::normal_distribution<double> noise(0.0, 0.02);

  pdf::PDF_Fit_Model m;
  korv::Set_SpaceGroup("F m -3 m", m.Group);
  m.Atoms.natoms = 1;
  m.Atoms.atom = korv::Array1<korv::Atom_Type>(1);
  korv::set_text(m.Atoms.atom(1).label, "Ni1");
  m.Atoms.atom(1).occ = 4.0f / 192.0f;
  m.Atoms.atom(1).biso = float(B);
  const float cell[6] = {3.50f, 3.50f, 3.50f, 90, 90, 90};
  std::copy(cell, cell + 6, m.Cell);
  m.Phase.num_dens = float(rho0);
  pdf::Allocate_PDF_Pattern(m.Pattern, int(r.size()));
  for (int k = 1; k <= m.Pattern.npts; ++k) {
    m.Pattern.r(k) = float(r[size_t(k - 1)]);
    m.Pattern.Gobs(k) = float(G[size_t(k - 1)] + noise(rng));
    m.Pattern.Sigma(k) = 0.02f;
  }
  m.Pattern.Scale = 0.8f;
  pdf::PDF_Structure s = pdf::Model_Structure(m);
  ASSERT_TRUE(pdf::Set_Pair_Kinds(s, 0, 28.0f, m.Kinds));
  using K = pdf::PDF_Param_Kind;
  std::vector<pdf::PDF_Param> params = {{K::Cell_Length, 0, 1, 1, 1.0f},
                                        {K::Cell_Length, 0, 2, 1, 1.0f},
                                        {K::Cell_Length, 0, 3, 1, 1.0f},
                                        {K::Scale, 0, 0, 2, 1.0f}};
  korv::LSQ_Conditions_Type c;
  c.max_cycles = 100;
  c.tolerance = 1e-6f;
  korv::Array1<float> sx;
  float chi2 = 0;
  std::string message;
  pdf::init_err_pdf();
  ASSERT_TRUE(pdf::Fit_PDF(m, params, c, sx, chi2, message)) << pdf::PDF_Error_Message;
  EXPECT_NEAR(m.Cell[0], a, 1e-4) << message;
  EXPECT_EQ(m.Cell[1], m.Cell[0]);
  EXPECT_NEAR(m.Pattern.Scale, 1.0, 1e-3);
  EXPECT_NEAR(chi2, 1.0, 0.15);
  EXPECT_GT(sx(1), 0.0f);
  EXPECT_LT(sx(1), 1e-4f);
}

TEST(PdfFit, RefusesZeroSigma) {
  pdf::PDF_Fit_Model m;
  korv::Set_SpaceGroup("P 1", m.Group);
  pdf::Allocate_PDF_Pattern(m.Pattern, 10);
  for (int k = 1; k <= 10; ++k) m.Pattern.r(k) = 1.0f + 0.1f * k;
  korv::LSQ_Conditions_Type c;
  korv::Array1<float> sx;
  float chi2 = 0;
  std::string message;
  pdf::init_err_pdf();
  EXPECT_FALSE(pdf::Fit_PDF(m, {{pdf::PDF_Param_Kind::Scale, 0, 0, 1, 1.0f}}, c, sx, chi2, message));
  EXPECT_TRUE(pdf::PDF_Error_Flag);
}

}  // namespace pdf_fit_test
