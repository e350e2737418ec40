// Size and strain files of a phase: the refined microstructure model
// sampled over a hemisphere of directions, and its diagrams.
#include <cmath>
#include <sstream>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_export.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_microstructure.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_tch.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

// Indexed (theta + 1, phi + 1) in whole degrees, theta 0 to 90 and phi 0 to 360. Each run of a
// writer overwrites its table, which ends up scaled by Normalise, no longer in the units printed
// in the file.
korv::Array2<float> Size_Table(91, 361, 0.0f), Strain_Table(91, 361, 0.0f);

namespace {

constexpr int Unit = 29;
// Sqrt_Pi_Ln2 is sqrt(pi / ln 2), and Q_Slope is 1/Pi - 1/Sqrt_Pi_Ln2, the derivative of q =
// eta/Pi + (1 - eta)/Sqrt_Pi_Ln2 with respect to eta. Change one and the other must follow, or the
// deviations no longer match the values.
constexpr float Pi = 3.14159265f, Sqrt_Pi_Ln2 = 2.1289341f, Q_Slope = -0.15140873f;

// Numbers(slot) is the index into the list of deviations. A slot with no positive number has
// deviation 0 and so adds nothing to the propagated errors.
float Deviation(const Phase_Pattern_Params& par, int slot) {
  const int n = par.Numbers(slot);
  if (n <= 0 || n > Run_Arrays.Param.SVALX.size() - 1) return 0.0f;
  return Run_Arrays.Param.SVALX(n);
}
// Without a valid number the result is 20 blanks, so the parameter lines keep their width.
std::string Name20(const Phase_Pattern_Params& par, int slot) {
  const int n = par.Numbers(slot);
  if (n <= 0 || n > Run_Arrays.Param.NAMPAR.size()) return std::string(20, ' ');
  return korv::fixed_text(std::string_view(Run_Arrays.Param.NAMPAR(n)), 20);
}

// Only the diagonal and the upper triangle are filled, from slots 6 to 11. The order of the last
// three is (2,3), (1,3), (1,2).
korv::Mat3f Metric(const Phase_Pattern_Params& par) {
  korv::Mat3f m{};
  m(1, 1) = par.Values(6);
  m(2, 2) = par.Values(7);
  m(3, 3) = par.Values(8);
  m(2, 3) = par.Values(9);
  m(1, 3) = par.Values(10);
  m(1, 2) = par.Values(11);
  return m;
}

// M = GD . Orth_Cr: Cartesian unit vector -> reciprocal components.
korv::Mat3f Conversion(const korv::Cell_Type& c) {
  // For a cubic cell of 4 A, GD is 16 on the diagonal and Orth_Cr_cel is 1/4, so M is 4 on the
  // diagonal and a unit vector u becomes h = 4 u.
  korv::Mat3f m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += c.GD(i, k) * c.Orth_Cr_cel(k, j);
      m(i, j) = s;
    }
  return m;
}

std::string Base_Name(int ph, const char* kind) {
  // The pattern does not enter the name: each pattern's files of a phase
  // replace those of the pattern before.
  return Output_File_Name(std::string(korv::trimmed(Control_File_Code)) + kind, 0, ph, "", 1,
                          Phase_Place::Before_Suffix);
}

void Head(const Refine_Pattern_Type& pat, int ph, bool size) {
  const Pattern_Phase_Type& pp = pat.Phase(ph);
  io::write_fmt(Unit, "(a)", size ? "  FILE containing size/correlation length (Angstroms) along any direction in space"
                                  : "  FILE containing strain along any direction in space");
  io::write_fmt(Unit, "(a)", "  " + std::string(size ? 80 : 51, '-'));
  io::write_fmt(Unit, "(a)", "  ");
  io::write_fmt(Unit, "(a)", " => Unit cell parameters: ");
  io::write_fmt(Unit, "(6f10.4)", pp.Cell_Par(1), pp.Cell_Par(2), pp.Cell_Par(3), pp.Cell_Par(4), pp.Cell_Par(5),
                pp.Cell_Par(6));
}

// Writes eight lines, counting the blank ones from the slashes. With the lines before them the
// size table starts after 26 lines and the strain table after 33, and the tests read rows at those
// offsets.
void Matrix_And_Columns(const korv::Mat3f& M, bool size) {
  io::write_fmt(Unit, "(/,a)", "    Matrix converting Cartesian to Reciprocal components : ");
  for (int i = 1; i <= 3; ++i) io::write_fmt(Unit, "(5x,3f14.6)", M(i, 1), M(i, 2), M(i, 3));
  io::write_fmt(Unit, "(/,a)",
                size ? "  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc"
                     : "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");
  io::write_fmt(Unit, "(a)", " " + std::string(92, '-'));
}

// (H, eta) of the TCH function with the deviations from those of G and L.
void Tch_With_Sigma(float G, float L, float sG, float sL, float& H, float& eta, float& sH, float& seta) {
  // The results are zeroed first because the return below leaves them as they are: with
  // practically no broadening the caller gets H = eta = 0 and deviations of 0, and the TCH
  // functions are not called with two vanishing widths.
  H = eta = sH = seta = 0.0f;
  if (std::fabs(L) + std::fabs(G) < 1.0e-6f) return;
  TCH_FWHM_Eta(G, L, H, eta);
  float dHG = 0, dHL = 0, deG = 0, deL = 0;
  TCH_Derivatives(G, L, H, dHG, dHL, deG, deL);
  // G and L are taken as independent: their contributions add in squares, without a covariance
  // term.
  sH = std::sqrt(dHG * sG * dHG * sG + dHL * sL * dHL * sL);
  seta = std::sqrt(deG * sG * deG * sG + deL * sL * deL * sL);
}

// Scales the table so that its largest value becomes 1/1.05 = 0.952, which keeps the surface
// inside the diagram's box of half-width 1. A table without positive values is left alone, which
// avoids a division by zero.
void Normalise(korv::Array2<float>& t) {
  float mx = 0.0f;
  for (int j = 1; j <= 361; ++j)
    for (int i = 1; i <= 91; ++i) mx = std::max(mx, t(i, j));
  if (mx > 0.0f)
    for (int j = 1; j <= 361; ++j)
      for (int i = 1; i <= 91; ++i) t(i, j) /= 1.05f * mx;
}

// theta is measured from the Cartesian z axis and phi from x towards y, both in degrees. h has the
// direction of u in reciprocal components and is in general not integer.
void Direction(int it, int ip, const korv::Mat3f& M, korv::Vec3f& u, korv::Vec3f& h) {
  constexpr float rad = 0.017453292f;
  const float th = it * rad, phi = ip * rad;
  u = korv::Vec3f{{std::sin(th) * std::cos(phi), std::sin(th) * std::sin(phi), std::cos(th)}};
  for (int i = 1; i <= 3; ++i) h(i) = M(i, 1) * u(1) + M(i, 2) * u(2) + M(i, 3) * u(3);
}

}  // namespace

// For each direction the anisotropic broadening is added to the isotropic Lorentzian part,
// combined with the Gaussian part into (H, eta), turned into an integral breadth and inverted to a
// size. If the file cannot be opened, neither Size_Table nor the diagram files change.
void Write_Size_File(int ph, int p, float size_cap) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  const Phase_Pattern_Params& par = pat.Phase(ph).Params;
  const korv::Mat3f M = Conversion(Job.Phases(ph).Cell), metric = Metric(par);
  const std::string base = Base_Name(ph, "_size_");
  if (!Open_Output(Unit, base + ".siz", io::FileStatus::Replace)) return;
  Head(pat, ph, true);
  io::write_fmt(Unit, "(a)", " => Size parameters:  ");
  io::write_fmt(Unit, "(2(a,f10.6))", "        Isotropic   Gaussian size parameter: ", par.Values(34), "   +/-",
                Deviation(par, 34));
  io::write_fmt(Unit, "(2(a,f10.6))", "        Isotropic Lorentzian size parameter: ", par.Values(16), "   +/-",
                Deviation(par, 16));
  io::write_fmt(Unit, "(a)", "    Anisotropic size parameters  : ");
  // sig shares its index with the derivatives der. Entries 10 to 21 stay 0, so the sums over 21
  // terms below count only the nine size parameters.
  Microstructure_Derivative_Vector sig{};
  for (int i = 1; i <= 9; ++i) {
    sig(i) = Deviation(par, 50 + i);
    io::write_fmt(Unit, "(a,i2,a,f12.6,a,f12.6,a)", "             P(", i, ")  : ", par.Values(50 + i), "   +/-", sig(i),
                  "    " + Name20(par, 50 + i));
  }
  Matrix_And_Columns(M, true);
  // Slot 34 holds the square of a width, so its deviation is divided by twice the root: 0.04 +/-
  // 0.004 gives gs = 0.2 and sg = 0.5 * 0.004 / 0.2 = 0.01. The test on gs avoids a division by
  // zero.
  const float gs = std::sqrt(std::fabs(par.Values(34)));
  const float sg = gs > 1.0e-9f ? 0.5f * Deviation(par, 34) / gs : 0.0f;
  const float sy = Deviation(par, 16), lambda = pat.Pattern_Lambda(1);
  // 0.008726646 is pi/360: degrees to radians, with the factor 1/2 of the breadth H / (2 q). A
  // zero wavelength gives c = 0, hence beta = 0 and the default size below.
  const float c = lambda != 0.0f ? 0.008726646f / lambda : 0.0f;
  float prev = 10.0f;
  std::string line;
  for (int it = 0; it <= 90; ++it) {
    for (int ip = 0; ip <= 360; ++ip) {
      korv::Vec3f u{}, h{};
      Direction(it, ip, M, u, h);
      Microstructure_Derivative_Vector der{};
      float F = 0.0f;
      Size_Broadening(p, 1, 1, h, ph, F, 1.0f, metric, &der);
      // A negative broadening is replaced by the value of the direction before it, also across the
      // change of theta; 10 serves if the very first direction is negative.
      if (F < 0.0f) F = prev;
      prev = F;
      const float L = F + par.Values(16);
      double s2 = double(sy) * sy;
      for (int i = 1; i <= 21; ++i) s2 += double(der(i) * sig(i)) * (der(i) * sig(i));
      float H, eta, sH, seta;
      Tch_With_Sigma(gs, L, sg, static_cast<float>(std::sqrt(s2)), H, eta, sH, seta);
      // beta is the integral breadth of the pseudo-Voigt over the wavelength. For a pure
      // Lorentzian of H = 0.1 degrees, q = 1/pi and S = 360 lambda / (pi^2 * 0.1), about 364.8 A
      // for lambda = 1 A.
      const float q = eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2;
      const float beta = q != 0.0f ? c * H / q : 0.0f;
      // Stands for a direction with practically no size broadening. It still passes through the
      // cap below, so with a cap of 15000 such a direction is listed as 15000.
      float S = 99999.0f, sS = 0.0f;
      if (beta >= 1.0e-5f) {
        S = 1.0f / beta;
        // a and b are the derivatives of S = q / (c H) with respect to H and eta; the sign of a is
        // dropped as it is squared. The limit on beta above ensures that c and H are not 0 here.
        const float a = q / c / (H * H), b = Q_Slope / c / H;
        sS = std::sqrt(sH * sH * a * a + seta * seta * b * b);
      }
      // Each value is capped, its deviation with it.
      if (S > size_cap) S = sS = size_cap;
      io::write_fmt(Unit, "(2f8.2,2f10.4,3f8.3,6x,3f9.5)", static_cast<float>(it), static_cast<float>(ip), S, sS, h(1),
                    h(2), h(3), u(1), u(2), u(3));
      // The capped value is stored, so the cap shapes the diagram too.
      Size_Table(it + 1, ip + 1) = S;
    }
  }
  Close_Run_Unit(Unit);
  // Must follow the loop: the rows print the true sizes, while the diagram compares the table with
  // distances in a box from -1 to 1.
  Normalise(Size_Table);
  Write_Microstructure_Diagram(ph, Size_Table, base, "size");
}

// Splits the anisotropic strain between Gaussian and Lorentzian widths with the mixing parameter,
// adds the isotropic parts and converts the combined width to a strain per direction. The choice
// on Uni sets which slots hold the isotropic parts and which factors apply.
void Write_Strain_File(int ph, int p) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  const Phase_Pattern_Params& par = pat.Phase(ph).Params;
  const korv::Mat3f M = Conversion(Job.Phases(ph).Cell), metric = Metric(par);
  float us = 0, sus = 0, xs = 0, sxs = 0, K = 0, w = 0;
  if (pat.Uni == 0) {
    us = par.Values(3);
    sus = Deviation(par, 3);
    xs = par.Values(15);
    sxs = Deviation(par, 15);
    // 21.816616 is 1250 pi / 180, the factor 1250 of the other branch for a width in degrees.
    K = 21.816616f;
    w = 1.0f;
  } else {
    xs = par.Values(47) + par.Values(49);
    sxs = par.Numbers(49) > 0 ? Deviation(par, 49) : Deviation(par, 47);
    if (pat.Uni == 1) {
      us = par.Values(4);
      sus = Deviation(par, 4);
      K = 1250.0f;
      // 2.35482 is 2 sqrt(2 ln 2), which turns a Gaussian standard deviation into a full width at
      // half maximum.
      w = 2.35482f;
    }
  }
  const float z = par.Values(33), sz = Deviation(par, 33);
  const std::string base = Base_Name(ph, "_strain_");
  if (!Open_Output(Unit, base + ".str", io::FileStatus::Replace)) return;
  Head(pat, ph, false);
  io::write_fmt(Unit, "(a)", " => Strain parameters:  ");
  io::write_fmt(Unit, "(2(a,f10.6))", "        Isotropic   Gaussian strain: ", us, "   +/-", sus);
  io::write_fmt(Unit, "(2(a,f10.6))", "        Isotropic Lorentzian strain: ", xs, "   +/-", sxs);
  io::write_fmt(Unit, "(2(a,f10.6))", "    Anisotropic mixing parameter Xi: ", z, "   +/-", sz);
  io::write_fmt(Unit, "(a)", "    Anisotropic strain parameters  : ");
  Microstructure_Derivative_Vector sig{};
  for (int i = 1; i <= 15; ++i) {
    sig(i) = Deviation(par, 17 + i);
    io::write_fmt(Unit, "(a,i2,a,f12.6,a,f12.6,a)", "             P(", i, ")  : ", par.Values(17 + i), "   +/-", sig(i),
                  "    " + Name20(par, 17 + i));
  }
  Matrix_And_Columns(M, false);
  for (int it = 0; it <= 90; ++it) {
    for (int ip = 0; ip <= 360; ++ip) {
      korv::Vec3f u{}, h{};
      Direction(it, ip, M, u, h);
      Microstructure_Derivative_Vector der{};
      float D2 = 0.0f;
      STRAIN(p, 1, h, ph, D2, 1.0f, metric, &der);
      double sd2 = 0.0;
      if (D2 > 0.0f) {
        for (int i = 1; i <= 21; ++i) sd2 += double(der(i) * sig(i)) * (der(i) * sig(i));
        // Turns the variance of D2 into that of its square root, the strain itself, by dividing by
        // 4 D2. With D2 = 4 and a deviation of 0.4, 0.16 * 0.25 / 4 = 0.01, so the root is 2 +/-
        // 0.1. D2 = 0 would divide by zero, hence the test.
        sd2 *= 0.25 / D2;
      }
      // z = 1 puts the whole anisotropic strain into L and z = 0 into G. With D2 = 0.04, z = 0.25
      // and xs = 0.1, L = 0.2 * 0.25 + 0.1 = 0.15.
      const float L = std::sqrt(std::fabs(D2)) * z + xs;
      const float sL = static_cast<float>(std::sqrt(std::fabs(D2 * sz * sz + sxs * sxs + sd2 * z * z)));
      const float G = w * std::sqrt(std::fabs(D2 * (1.0f - z) * (1.0f - z) + us));
      const float sG =
          G > 0.0f ? static_cast<float>(std::sqrt(std::fabs((D2 * 4.0 * sz * sz * D2 + sd2 * (1.0 - z) * (1.0 - z)) *
                                                                (1.0 - z) * (1.0 - z) +
                                                            sus * sus))) *
                         (0.5f * w) / G
                   : 0.0f;
      float H, eta, sH, seta;
      Tch_With_Sigma(G, L, sG, sL, H, eta, sH, seta);
      const float q = eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2;
      const float E = q != 0.0f ? K * H / q : 0.0f;
      const float sE = q != 0.0f ? std::sqrt((K / q) * (K / q) * sH * sH + std::pow(K * Q_Slope * H / (q * q), 2.0f) * seta * seta) : 0.0f;
      io::write_fmt(Unit, "(2f8.2,2f10.4,3f8.3,6x,3f9.5)", static_cast<float>(it), static_cast<float>(ip), E, sE, h(1),
                    h(2), h(3), u(1), u(2), u(3));
      Strain_Table(it + 1, ip + 1) = E;
    }
  }
  Close_Run_Unit(Unit);
  Normalise(Strain_Table);
  Write_Microstructure_Diagram(ph, Strain_Table, base, "strain");
}

// Draws the surface r(theta, phi) of the table as a solid: grid points inside it get 20, those
// outside 0. The table must already be scaled to radii below 1, or the solid is cut off by the
// box.
void Write_Microstructure_Diagram(int ph, const korv::Array2<float>& table, const std::string& base,
                                  std::string_view kind) {
  korv::Cell_Type cell;
  // The cell is only a cubic frame for the box and the atom a placeholder; of the phase itself,
  // only the space group enters the .bin file.
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 5.0f, 5.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, cell, 'A');
  korv::Atom_List_Type atoms;
  korv::Allocate_Atom_List(1, atoms);
  korv::set_text(atoms.atom(1).label, "Fedum");
  korv::set_text(atoms.atom(1).chem_symbol, "Fe");
  korv::set_text(atoms.atom(1).scatt_symbol, "Fe");
  const std::string title = korv::fixed_text(kind == "size" ? "Average-Size Diagram" : " Micro-Strain Diagram", 80);
  constexpr int n = 61;
  korv::Array3<float> grid(n, n, n, 0.0f);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        // Steps of 1/30 from -1 to 1: point 31 is the centre and point 3 is at -0.933.
        const korv::Vec3f x{{2.0f * (i - 1) / 60.0f - 1.0f, 2.0f * (j - 1) / 60.0f - 1.0f, 2.0f * (k - 1) / 60.0f - 1.0f}};
        float r = 0, th = 0, phi = 0;
        korv::get_spheric_coord_sp(x, r, th, phi, "D");
        // The lower hemisphere is the upper one seen through the centre of
        // symmetry of the broadening: (180 - theta, phi + 180).
        if (th > 90.0f) {
          // For (0.5, 0.2, -0.5), theta 132.9 becomes 47.1 and phi 21.8 becomes 201.8.
          th = 180.0f - th;
          phi += 180.0f;
        }
        if (phi < 0.0f) phi += 360.0f;
        // The limit is 360.5 and not 360 because the table has a column for 360 itself: 360.2
        // still rounds to that column, while 539 becomes 179.
        if (phi >= 360.5f) phi -= 360.0f;
        const int it = std::min(90, static_cast<int>(Nearest_Int(th))), ip = std::min(360, static_cast<int>(Nearest_Int(phi)));
        // The comparison includes equality, so the centre is filled even when the table is all
        // zeros, as for a phase without strain.
        grid(i, j, k) = r <= table(it + 1, ip + 1) ? 20.0f : 0.0f;
      }
  {
    // built whole, then written over the older file (Write_Run_File)
    std::ostringstream out(std::ios::binary);
    // Texts are padded with blanks to a fixed length and numbers below are written as 4 raw bytes
    // in the machine's byte order. Nothing marks the fields, so their order and widths are the
    // format: adding or dropping one shifts all that follows.
    auto put_text = [&](std::string_view t, size_t len) {
      const std::string f = korv::fixed_text(t, len);
      out.write(f.data(), static_cast<std::streamsize>(f.size()));
    };
    auto put_i = [&](std::int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put_f = [&](float v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    put_text(title, 80);
    put_text("04.06", 5);
    korv::write_bin_crystal_cell(cell, out);
    korv::write_bin_spacegroup(Job.Phases(ph).SpG, out);
    korv::Write_Bin_Atom_List(atoms, out);
    for (int i = 0; i < 4; ++i) put_text("", 150);
    for (int i = 0; i < 9; ++i) put_i(0);
    put_i(0);
    put_f(2.0f);
    put_f(2.0f);
    put_f(0.0f);
    put_f(0.0f);
    put_f(0.0f);
    put_i(1);
    put_f(0.0f);
    put_f(1.0f);
    put_f(2.0f);
    put_i(0);
    put_i(n);
    put_i(n);
    put_i(n);
    put_f(0.0f);
    put_f(20.0f);
    for (int i = 0; i < 3; ++i) {
      put_f(0.0f);
      put_f(1.0f);
    }
    // 1/60 is 1/(n - 1), the step between points that include both ends of the range 0 to 1; it
    // has to change with n.
    for (int i = 0; i < 3; ++i) put_f(1.0f / 60.0f);
    put_f(5.0f);
    put_f(0.0f);
    // i runs fastest and the map is the last block of the file, 4 * 61^3 = 907924 bytes, so the
    // tests find a point by counting back from the end.
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) put_f(grid(i, j, k));
    Write_Run_File(base + ".bin", out.str());
  }
  // Cleared before each of the two exports, so that an error noted after one does not come from an
  // earlier one.
  Clear_Export_Error();
  korv::Write_VTK_Grid(grid, cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, base);
  Note_Export_Failure(base + ".vts");
  Clear_Export_Error();
  korv::Write_Density_Grid(grid, cell, Job.Options.Title, base, "G");
  Note_Export_Failure(base + ".ggrid");
}

}  // namespace refine
