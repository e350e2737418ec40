/*
 * Checks the crystal structure-factor kernel against independent references, and Choose_Kernel
 * against a table of phase types. The fixture's build loads one of three crystal structures into
 * the global Job, Species and Run_Arrays and must run before anything else. After it, direct sums
 * the model over the full group in double, while kernel fills a Kernel_Call and runs the code
 * under test on the same globals. Tests change the job model between those calls and read the
 * stored A, B, phase and derivatives straight after a kernel call, since the next call for that
 * row overwrites or adds to them. Further references come from cctbx and gemmi, run live through
 * Python or read from captured values.
 */
#include "refine_crystal_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_profile_kernel.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_small_job_test_fixture.h"
#include "korv_test_shell.h"

namespace refine {
namespace refine_crystal_kernel_test {

using cd = std::complex<double>;

// An atom of a fixture structure (coordinates and displacements from the
// CIF files of testdata/).
struct Site {
  const char* label;
  // Species name written to the atom's Typ. It is an element symbol here, or an object type such
  // as SPHE, which gives the atom a negative species number.
  const char* typ;
  double x, y, z, occ, biso;
  // Order 11, 22, 33, 12, 13, 23, as direct uses them; they go to atom values 13 to 18. The
  // off-diagonal terms are stored once and doubled in the exponent.
  double beta[6] = {0, 0, 0, 0, 0, 0};
};

// Cell edges in angstrom and the asymmetric unit. With hexagonal set, stl2 takes b equal to a and
// gamma as 120 degrees; otherwise the three axes are at right angles.
struct Structure {
  const char* group;
  double a, b, c;
  bool hexagonal;
  std::vector<Site> sites;
  // Gives s^2 = 1/(4 d^2), the argument of the form factors and of exp(-B s^2). For LaMnO3 and
  // (2,0,0) it is 4 / 5.7327^2 / 4, about 0.0304.
  double stl2(const double h[3]) const {
    if (hexagonal)
      return (4.0 / 3.0 * (h[0] * h[0] + h[0] * h[1] + h[1] * h[1]) / (a * a) + h[2] * h[2] / (c * c)) / 4.0;
    return (h[0] * h[0] / (a * a) + h[1] * h[1] / (b * b) + h[2] * h[2] / (c * c)) / 4.0;
  }
};

// Turns a mean-square displacement U into B = 8 pi^2 U, the form that atom value 4 needs.
constexpr double B_of_U = 8.0 * M_PI * M_PI;

// LaMnO3 Pnma; occupancies are site multiplicity / 8.
Structure lamno3() {
  // Sums run over the full group, so an atom on a special position is met more than once, and the
  // occupancy makes up for it. La sits on a 4-fold site and the 8 operators of Pnma give each of
  // its positions twice, so 0.5 counts it once.
  return {"P n m a", 5.7327, 7.67381, 5.53544, false,
          {{"La1", "La", 0.04820, 0.25, -0.00784, 0.5, B_of_U * 0.00216},
           {"Mn2", "Mn", 0.0, 0.0, 0.5, 0.5, B_of_U * 0.0023},
           {"O3", "O", 0.48775, 0.25, 0.07436, 0.5, B_of_U * 0.00334},
           {"O4", "O", 0.30530, 0.03865, 0.72484, 1.0, B_of_U * 0.00376}}};
}
// Fluorapatite P6_3/m; occupancies are site multiplicity / 12.
Structure fluorapatite() {
  return {"P 63/m", 9.371724, 9.371724, 6.885867, true,
          {{"Ca1", "Ca", 1.0 / 3.0, 2.0 / 3.0, 0.001913, 4.0 / 12, B_of_U * 0.006079},
           {"Ca2", "Ca", 0.241976, 0.992603, 0.25, 0.5, B_of_U * 0.004561},
           {"P3", "P", 0.397416, 0.367704, 0.25, 0.5, B_of_U * 0.003978},
           {"F4", "F", 0.0, 0.0, 0.25, 2.0 / 12, B_of_U * 0.013850},
           {"O5", "O", 0.325053, 0.484763, 0.25, 0.5, B_of_U * 0.004916},
           {"O6", "O", 0.591494, 0.469954, 0.25, 0.5, B_of_U * 0.006609},
           {"O7", "O", 0.339510, 0.258126, 0.070641, 1.0, B_of_U * 0.006713}}};
}
// NAC I2_13 (acentric); occupancies are site multiplicity / 24.
Structure nac() {
  return {"I 21 3", 10.251218, 10.251218, 10.251218, false,
          {{"Ca1", "Ca", 0.46652, 0.0, 0.25, 0.5, B_of_U * 0.0086},
           {"Al1", "Al", 0.24866, 0.24866, 0.24866, 1.0 / 3, B_of_U * 0.0078},
           {"Na1", "Na", 0.08462, 0.08462, 0.08462, 1.0 / 3, B_of_U * 0.0255},
           {"F1", "F", 0.13825, 0.30584, 0.12061, 1.0, B_of_U * 0.0113},
           {"F2", "F", 0.36399, 0.36257, 0.18698, 1.0, B_of_U * 0.0133},
           {"F3", "F", 0.46141, 0.46141, 0.46141, 1.0 / 3, B_of_U * 0.0095}}};
}

// Holds the structure in use and its space group; everything else the kernel reads is global. Each
// build starts from an empty job model, so a test may call it several times for different
// structures.
class CrystalKernel : public ::testing::Test {
 protected:
  Structure st;
  korv::Space_Group_Type G;
  // Rows in the reflection arrays. The tests here use row 1, which each kernel call overwrites.
  int nref = 0;
  void SetUp() override {
    korv::Set_Element_Table();
    korv::Set_Xray_Form_Table();
    korv::Set_Anomalous_Table();
    korv::Set_Magnetic_Form_Tables();
    Create_Species_Tables();
  }
  // Closes unit 7 again in case build was left between opening and closing it, so that the next
  // test can open it.
  void TearDown() override { io_close(); }
  static void io_close() { korv::io::close_unit(7); }

  // rad: 0 X-rays (Cu K-alpha column), 1 neutrons, 4 electrons
  void build(const Structure& s, int rad, int nparams = 0) {
    // Kept because direct and kernel take s^2 from this copy of the cell, not from the job model.
    st = s;
    G = korv::test::space_group(s.group);
    const int nat = static_cast<int>(s.sites.size());
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, nat));
    auto& ph = Job.Phases(1);
    ph.Nat = nat;
    ph.SpG = G;
    Job.Patterns(1).Phase(1).Jtyp = rad;
    for (int i = 1; i <= nat; ++i) {
      const Site& t = s.sites[i - 1];
      auto& at = Job.Atoms(i);
      korv::set_text(at.Label, t.label);
      korv::set_text(at.Typ, t.typ);
      at.Values(1) = float(t.x);
      at.Values(2) = float(t.y);
      at.Values(3) = float(t.z);
      at.Values(4) = float(t.biso);
      at.Values(5) = float(t.occ);
      for (int k = 0; k < 6; ++k) at.Values(13 + k) = float(t.beta[k]);
    }
    Begin_Pattern_Species(1);
    korv::io::open_unit_memory(7);
    Set_Scattering_Coefficients(1, 1, nat, 0, 3, rad);
    korv::io::close_unit(7);
    // the reduced set; m counts the operators it leaves out
    const int full = G.Multiplicity;
    // Whatever the reduced set leaves out (centring and inversion) comes back as this factor on F,
    // and its square on F^2. Pnma has 8 operators and a reduced set of 4, so m is 2 and m^2 is 4.
    const float m = float(full) / float(G.Num_Ops) / 1.0f;
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, m, int(std::lround(m * m)), false);
    nref = 4;
    for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN})
      *a = korv::Array2<float>(nref, 1, 0.0f);
    // At least one element, so that DERIV(1) exists in tests that refine nothing.
    Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(nparams, 1), 0.0f);
    Run_Arrays.Param.N_Refined = nparams;
    // Values of 2 or more in magnitude switch the derivatives off, which a later test relies on.
    Job.Options.Cry = 0;
    Job.Patterns(1).Fou = 1;
  }
  // The kernel takes anything but 1 as an inversion at the origin, and may then treat the
  // structure factor as real. A group without that centre must therefore go in as 1.
  int cen() const { return G.Centric_Code == 2 ? 2 : 1; }

  // Direct summation in double over every operator of the group, centring
  // and inversion included, with the species' coefficients.
  cd direct(const double h[3]) const {
    const double s2 = st.stl2(h);
    cd F = 0;
    for (int i = 1; i <= Job.Phases(1).Nat; ++i) {
      const auto& at = Job.Atoms(i);
      // Object atoms have a negative species number, which is no valid index here. This sum is
      // therefore for point atoms; the object test compares the kernel with itself instead.
      const int N = Species.Atom_Species(i, 1);
      const auto& c = Species.Species_Coeff;
      // Slot 9 is the constant term. The four Gaussians lie in pairs: amplitude in slots 1, 3, 5,
      // 7 and exponent in 2, 4, 6, 8.
      double f = c(9, N, 1);
      for (int k = 0; k < 4; ++k) f += c(2 * k + 1, N, 1) * std::exp(-c(2 * k + 2, N, 1) * s2);
      f += Species.Species_Fp(N, 1);
      // Mott-Bethe formula: slot 11 holds the nuclear charge, from which the X-ray factor is
      // subtracted. It divides by s^2, so (0,0,0) must not be asked for in electron mode.
      if (std::abs(Job.Patterns(1).Phase(1).Jtyp) == 4) f = 0.023934 * (c(11, N, 1) - f) / s2;
      const cd fa = cd(f, Species.Species_Fpp(N, 1)) * double(at.Values(5)) * std::exp(-double(at.Values(4)) * s2);
      cd sum = 0;
      // A zero at either end means the full group. For In 3 and Fin 5 the loop visits operators 1,
      // 4 and 5; for In 5 and Fin 3 it visits none and the atom adds nothing.
      const int first = at.In == 0 || at.Fin == 0 ? 1 : at.In;
      const int last = at.In == 0 || at.Fin == 0 ? G.Multiplicity : at.Fin;
      // the identity stands for operator `first`: operators 1, first + 1 .. last
      for (int o = first; o <= last; ++o) {
        const auto& op = G.SymOp(o == first ? 1 : o);
        double hp[3], ph = 0;
        for (int k = 1; k <= 3; ++k) {
          // Multiplies h by the rotation from the left, because h.(R x + t) = (h R).x + h.t. The
          // phase, in cycles, can then use the atom's own coordinates for each operator.
          hp[k - 1] = h[0] * op.Rotation(1, k) + h[1] * op.Rotation(2, k) + h[2] * op.Rotation(3, k);
          ph += h[k - 1] * op.Translation(k) + hp[k - 1] * at.Values(k);
        }
        const double* b = nullptr;
        double bb[6];
        for (int k = 0; k < 6; ++k) bb[k] = at.Values(13 + k);
        b = bb;
        // Uses the rotated index, not h. That equals turning the atom's ellipsoid with the
        // operator, so beta stays as given for the listed position.
        const double q = b[0] * hp[0] * hp[0] + b[1] * hp[1] * hp[1] + b[2] * hp[2] * hp[2] +
                         2 * (b[3] * hp[0] * hp[1] + b[4] * hp[0] * hp[2] + b[5] * hp[1] * hp[2]);
        sum += std::exp(-q) * std::polar(1.0, 2 * M_PI * ph);
      }
      F += fa * sum;
    }
    return F;
  }
  // Runs the kernel on the job model as it stands and returns F^2. A, B and the phase land in row
  // r, and derivatives are added to DERIV, which a test must zero itself before it reads them.
  float kernel(const double h[3], int r = 1) {
    Kernel_Call c;
    c.Ipat = 1;
    c.Iref = r;
    c.Iph = 1;
    c.Nsym = G.Num_Ops;
    c.Nat = Job.Phases(1).Nat;
    c.Iat0 = 0;
    c.Cen = cen();
    c.Hvec = korv::Vec3f{{float(h[0]), float(h[1]), float(h[2])}};
    c.Stl2 = float(st.stl2(h));
    // F^2 cannot be negative, so a kernel that left its result unset would fail the comparison.
    float fc2 = -1;
    Struct_Factor_Crystal(c, fc2);
    return fc2;
  }
};

// Reflections allowed by every group here (h + k + l even for I2_13).
const double Hkl[][3] = {{1, 1, 0}, {2, 0, 0}, {1, 2, 1}, {0, 2, 2}, {3, 1, 2}, {2, 4, 0}, {1, 3, 4}, {4, 2, 2}};

TEST_F(CrystalKernel, AgreesWithDirectSummation) {
  struct Case {
    const char* name;
    Structure (*s)();
    int rad;
  } cases[] = {{"LaMnO3 neutrons", lamno3, 1},   {"fluorapatite X-rays", fluorapatite, 0},
               {"NAC X-rays", nac, 0},           {"NAC electrons", nac, 4},
               {"LaMnO3 electrons", lamno3, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    build(k.s(), k.rad);
    for (const auto& h : Hkl) {
      const double mh[3] = {-h[0], -h[1], -h[2]};
      const cd F = direct(h), Fm = direct(mh);
      // Friedel average of h and -h, as the kernel returns by default. The two terms differ for an
      // acentric structure with f'' and are equal otherwise.
      const double ref = 0.5 * (std::norm(F) + std::norm(Fm));
      const float got = kernel(h);
      EXPECT_NEAR(got, ref, 1e-4 * ref + 1e-6) << h[0] << h[1] << h[2];
      EXPECT_NEAR(Run_Arrays.ASFA(1, 1), F.real(), 1e-4 * std::abs(F) + 1e-5);
      EXPECT_NEAR(Run_Arrays.BSFA(1, 1), F.imag(), 1e-4 * std::abs(F) + 1e-5);
      // The phase of a nearly vanishing F is rounding noise, so it is not compared.
      if (std::abs(F) > 1e-2) {
        double phase = std::arg(F);
        if (phase < 0) phase += 2 * M_PI;
        // Cosine and sine are compared rather than the angle, since 0 and 2 pi are the same phase
        // but far apart as numbers.
        EXPECT_NEAR(std::cos(Run_Arrays.FHASEN(1, 1)), std::cos(phase), 1e-3);
        EXPECT_NEAR(std::sin(Run_Arrays.FHASEN(1, 1)), std::sin(phase), 1e-3);
      }
    }
  }
}

// The powder reflection routine takes F^2 from the crystal kernel once the
// structure-factor folder has installed it; a profile-matching phase keeps
// its stored F^2.
TEST_F(CrystalKernel, PowderReflectionsTakeTheirF2FromTheKernel) {
  build(lamno3(), 1);
  // An assertion that fails inside a called function ends that function alone; this wrapper stops
  // the test as well, before it touches unallocated arrays.
  ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Job_Run_Arrays(
      {.max_points = 10, .max_reflections = 10, .max_params = 4, .max_overlap = 10}));
  auto& ph = Job.Phases(1);
  ph.Jbt = 0;
  ph.Nsym = G.Num_Ops;
  ph.Cen = cen();
  auto& pat = Job.Patterns(1);
  pat.Pattern_Lambda(1) = 1.5403f;
  auto& pp = pat.Phase(1);
  pp.Contribution = 1;
  pp.Npr = 5;
  auto& v = pp.Params.Values;
  v(Slot_Scale) = 1.0f;
  v(Slot_W) = 0.04f;
  // The cell slots hold the coefficients of 1/d^2 = A h^2 + B k^2 + C l^2, not the edges. For a =
  // 5.7327 the first is about 0.0304. The cross terms are left alone because the cell is
  // right-angled.
  v(Slot_Cell_A) = float(1 / (st.a * st.a));
  v(Slot_Cell_A + 1) = float(1 / (st.b * st.b));
  v(Slot_Cell_A + 2) = float(1 / (st.c * st.c));
  Install_Profile_Structure_Factor();
  int g = 0, l = 0;
  for (const auto& h : Hkl) {
    Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(int(h[0]), int(h[1]), int(h[2]), 1, 1);
    // An impossible F^2, so a routine that skipped the kernel call would be noticed.
    Run_Arrays.FF(1, 1) = -1.0f;
    Reflection_Profile_CW(1, 1, g, l);
    const double mh[3] = {-h[0], -h[1], -h[2]};
    const double ref = 0.5 * (std::norm(direct(h)) + std::norm(direct(mh)));
    EXPECT_NEAR(Run_Arrays.FF(1, 1), ref, 1e-4 * ref + 1e-6) << h[0] << h[1] << h[2];
    EXPECT_FLOAT_EQ(Run_Arrays.CORR(1, 1), 1.0f);
  }
  // Phase type 2 is profile matching, for which no kernel is chosen. The value set below must come
  // through the same call unchanged.
  ph.Jbt = 2;
  Run_Arrays.FF(1, 1) = 123.0f;
  Reflection_Profile_CW(1, 1, g, l);
  EXPECT_FLOAT_EQ(Run_Arrays.FF(1, 1), 123.0f);
  // The hook is global. Clearing it keeps a later test from reaching the kernel through arrays
  // that are freed on the next line.
  Reflection_Structure_Factor = nullptr;
  Deallocate_Run_Arrays();
}

TEST_F(CrystalKernel, CentricPhaseIsRealAndAcentricAnomalousPhaseDiffersFromItsFriedelMate) {
  build(lamno3(), 1);
  for (const auto& h : Hkl) {
    kernel(h);
    // Exact equality is meant: with a centre at the origin the sine parts cancel in pairs, and the
    // kernel must give zero, not a small remainder. The phase is then 0 or pi by the sign of A.
    EXPECT_EQ(Run_Arrays.BSFA(1, 1), 0.0f);
    const float ph = Run_Arrays.FHASEN(1, 1);
    EXPECT_TRUE(ph == 0.0f || std::fabs(ph - 3.1415927f) < 1e-6f) << ph;
  }
  // NAC with Cu K-alpha f'': the average differs from |F(h)|^2, the exact case gives |F(h)|^2
  build(nac(), 0);
  // Guards the exact-case check against passing for nothing. If |F(h)|^2 equalled the average for
  // each reflection, the test could not tell the two modes apart.
  bool differs = false;
  for (const auto& h : Hkl) {
    const cd F = direct(h);
    const double mh[3] = {-h[0], -h[1], -h[2]};
    const double avg = 0.5 * (std::norm(F) + std::norm(direct(mh)));
    if (std::fabs(std::norm(F) - avg) > 1e-3 * avg) differs = true;
    // Irf 4 asks for the exact case, |F(h)|^2 without the Friedel mate. It is set back to 0 after
    // the call.
    Job.Patterns(1).Phase(1).Irf = 4;
    const float exact = kernel(h);
    EXPECT_NEAR(exact, std::norm(F), 1e-4 * std::norm(F) + 1e-6);
    Job.Patterns(1).Phase(1).Irf = 0;
  }
  EXPECT_TRUE(differs);
}

TEST_F(CrystalKernel, AnisotropicDisplacements) {
  Structure s = lamno3();
  // beta of a general position (no site restriction applies to O4)
  const double beta[6] = {0.004, 0.002, 0.005, 0.0005, -0.0008, 0.0003};
  for (int k = 0; k < 6; ++k) s.sites[3].beta[k] = beta[k];
  // The isotropic and anisotropic factors multiply, so B is zeroed to leave beta as the atom's
  // whole displacement.
  s.sites[3].biso = 0;
  build(s, 1);
  for (const auto& h : Hkl) {
    // No average is needed: with the centre at the origin F(-h) equals F(h).
    const double ref = std::norm(direct(h));
    EXPECT_NEAR(kernel(h), ref, 1e-4 * ref + 1e-6);
  }
}

TEST_F(CrystalKernel, OperatorRangeVisitsTheIdentityThenFirstPlusOneToLast) {
  build(nac(), 1);
  struct Case {
    int in, fin;
  } cases[] = {{3, 5}, {2, 4}, {4, 4}, {1, 5}, {0, 7}, {2, 0}, {5, 3}};
  const double h[3] = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + ".." + std::to_string(c.fin));
    for (int i = 1; i <= Job.Phases(1).Nat; ++i) {
      Job.Atoms(i).In = c.in;
      Job.Atoms(i).Fin = c.fin;
    }
    // the kernel with Cen 1 over operators 1, in+1..fin of the reduced set (3..5
    // is 1, 4, 5; 4..4 the identity alone), against the direct sum over the
    // same operators times 1 (m = 1 for the check)
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, 1.0f, 1, false);
    // Takes |F(h)|^2 alone, to match the single direct sum it is compared with.
    Job.Patterns(1).Phase(1).Irf = 4;
    // A reversed range such as 5..3 leaves no operator, not even the identity, so the expected
    // result is zero.
    const double ref = c.fin < c.in && c.in != 0 && c.fin != 0 ? 0.0 : std::norm(direct(h));
    // With a zero at either end the kernel covers its reduced set, whereas direct would cover the
    // full group: 24 operators against 12, hence F^2 four times too large. The range is therefore
    // set to 1..Num_Ops for the direct sum, then put back before the kernel runs.
    const double want = (c.in == 0 || c.fin == 0) ? std::norm([&] {
      for (int i = 1; i <= Job.Phases(1).Nat; ++i) Job.Atoms(i).In = 1, Job.Atoms(i).Fin = G.Num_Ops;
      const cd f = direct(h);
      for (int i = 1; i <= Job.Phases(1).Nat; ++i) Job.Atoms(i).In = c.in, Job.Atoms(i).Fin = c.fin;
      return f;
    }()) : ref;
    EXPECT_NEAR(kernel(h), want, 1e-4 * want + 1e-6);
  }
}

// Derivatives of the result against central differences of the result.
TEST_F(CrystalKernel, DerivativesMatchCentralDifferences) {
  struct Case {
    const char* name;
    Structure (*s)();
    int rad, irf;
  } cases[] = {{"LaMnO3 neutrons", lamno3, 1, 0},
               {"NAC X-rays, Friedel average with f''", nac, 0, 0},
               {"NAC X-rays, exact case", nac, 0, 4}};
  // Slots 1 to 3 are coordinates, 4 is B, 5 the occupancy, 13 and 16 are beta 11 and beta 12.
  // Multipliers other than 1 show that the kernel applies both their size and their sign.
  struct Value {
    int atom, slot;
    float mult, step;
  } values[] = {{4, 1, 1.0f, 1e-4f}, {4, 2, -1.0f, 1e-4f}, {5, 3, 0.5f, 1e-4f}, {1, 4, 1.0f, 1e-3f},
                {2, 5, 1.0f, 1e-4f}, {4, 13, 1.0f, 1e-5f}, {4, 16, -0.5f, 1e-5f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Structure s = k.s();
    for (int i = 0; i < 6 && i < int(s.sites.size()); ++i) {
      // Gives the displacement terms non-zero values, so that the coordinate derivatives are
      // tested with the anisotropic factor in play.
      s.sites[i].beta[0] = 0.002;
      s.sites[i].beta[3] = 0.0004;
    }
    build(s, k.rad, 8);
    Job.Patterns(1).Phase(1).Irf = k.irf;
    int n = 0;
    for (const Value& v : values) {
      // LaMnO3 has four atoms, so the entry for atom 5 applies to NAC alone. Parameter numbers
      // count the entries kept, and the comparison loop below must skip the same ones to stay in
      // step.
      if (v.atom > Job.Phases(1).Nat) continue;
      auto& at = Job.Atoms(v.atom);
      at.N_t = 2;
      at.Numbers(v.slot) = ++n;
      at.Codes(v.slot) = v.mult;
    }
    const double h[3] = {1, 3, 4};
    // The kernel adds to DERIV, so it has to start from zero.
    Run_Arrays.Param.DERIV = korv::Array1<float>(8, 0.0f);
    const double fc2 = kernel(h);
    const auto D = Run_Arrays.Param.DERIV;
    n = 0;
    for (const Value& v : values) {
      if (v.atom > Job.Phases(1).Nat) continue;
      ++n;
      // the result by direct summation in double, at the two stored values
      auto& val = Job.Atoms(v.atom).Values(v.slot);
      const float keep = val;
      // Must follow the same mode as the kernel: |F(h)|^2 for Irf 4, otherwise the average of h
      // and -h.
      auto result = [&] {
        const double mh[3] = {-h[0], -h[1], -h[2]};
        const cd F = direct(h);
        return k.irf == 4 ? std::norm(F) : 0.5 * (std::norm(F) + std::norm(direct(mh)));
      };
      val = keep + v.step;
      // The abscissa is read back from the stored float, because keep + step is rounded. Near 0.3
      // floats lie about 3e-8 apart, which matters against a step of 1e-4 and more so against
      // 1e-5.
      const double up = result(), xu = val;
      val = keep - v.step;
      const double dn = result(), xd = val;
      val = keep;
      // DERIV holds the derivative times the value's multiplier, so the difference quotient is
      // scaled likewise. For multiplier -0.5 a slope of 4 appears as -2.
      const double num = (up - dn) / (xu - xd) * v.mult;
      EXPECT_NEAR(D(n), num, 1e-3 * std::fabs(num) + 1e-4 * fc2) << v.atom << " " << v.slot;
    }
  }
}

TEST_F(CrystalKernel, ZeroOccupancyKeepsAFiniteDerivativeAndGatesLeaveDerivUntouched) {
  Structure s = lamno3();
  // Mn starts with occupancy 0. A derivative found by dividing the atom's sum by its occupancy
  // would be 0/0 here.
  s.sites[1].occ = 0.0;
  build(s, 1, 2);
  Job.Atoms(2).Numbers(5) = 1;
  Job.Atoms(2).Codes(5) = 1.0f;
  const double h[3] = {1, 2, 1};
  const float with0 = kernel(h);
  EXPECT_TRUE(std::isfinite(Run_Arrays.Param.DERIV(1)));
  EXPECT_NE(Run_Arrays.Param.DERIV(1), 0.0f);
  auto& occ = Job.Atoms(2).Values(5);
  occ = 1e-3f;
  const float with1 = kernel(h);
  occ = 0.0f;
  // Both kernel calls added to DERIV, so half of it is the mean of the slopes at 0 and 0.001. F^2
  // is quadratic in the occupancy, and for a quadratic that mean equals the difference quotient.
  EXPECT_NEAR(Run_Arrays.Param.DERIV(1) / 2.0f, (with1 - with0) / 1e-3f, 0.02f * std::fabs((with1 - with0) / 1e-3f));
  // |Cry| >= 2, and a phase without coded atom values: DERIV untouched
  for (int gate = 0; gate < 2; ++gate) {
    Run_Arrays.Param.DERIV = korv::Array1<float>(2, 0.0f);
    Job.Options.Cry = gate == 0 ? 2 : 0;
    // Repeats the m = 2 and m^2 = 4 that build derives for Pnma, so that the last flag is the sole
    // change. The occupancy stays coded, and the same reflection gave a non-zero derivative above.
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, 2.0f, 4, gate == 1);
    kernel(h);
    EXPECT_EQ(Run_Arrays.Param.DERIV(1), 0.0f) << gate;
  }
}

TEST_F(CrystalKernel, ObjectAtomsAndTheirValueDerivatives) {
  // F1 of NAC as a homogeneous sphere of fluorine (SPHE, kind 1)
  // and Ca1 as calcium on a shell (SPHS), whose imaginary part f'' makes the
  // primed sums of the Friedel average non-zero
  Structure s = nac();
  s.sites[3].typ = "SPHE";
  s.sites[0].typ = "SPHS";
  build(s, 0, 4);
  auto& at = Job.Atoms(4);
  // A negative number marks an object atom; its magnitude is the index into the species tables, as
  // the f'' check below uses it.
  ASSERT_LT(Species.Atom_Species(4, 1), 0);
  auto& sh = Job.Atoms(1);
  ASSERT_LT(Species.Atom_Species(1, 1), 0);
  ASSERT_NE(Species.Species_Fpp(-Species.Atom_Species(1, 1), 1), 0.0f);
  sh.N_t = 2;
  sh.Values(19) = 0.6f;
  sh.Values(20) = 1.0f;
  sh.Numbers(1) = 3;
  sh.Codes(1) = 1.0f;
  sh.Numbers(19) = 4;
  sh.Codes(19) = 1.0f;
  at.N_t = 2;
  at.Values(19) = 0.8f;  // radius
  at.Values(20) = 1.5f;  // weight
  at.Values(21) = 1.0f;
  at.Numbers(19) = 1;
  at.Codes(19) = 1.0f;
  at.Numbers(20) = 2;
  at.Codes(20) = -0.5f;
  const double h[3] = {1, 3, 4};
  Run_Arrays.Param.DERIV = korv::Array1<float>(4, 0.0f);
  const double fc2 = kernel(h);
  const auto D = Run_Arrays.Param.DERIV;
  struct Coded {
    int atom, slot, n;
    float step;
  } coded[] = {{4, 19, 1, 1e-2f}, {4, 20, 2, 1e-2f}, {1, 1, 3, 1e-3f}, {1, 19, 4, 1e-2f}};
  for (const Coded& e : coded) {
    const int v = e.slot;
    auto& val = Job.Atoms(e.atom).Values(v);
    const float keep = val, step = e.step;
    val = keep + step;
    // Differences here come from the kernel itself, as direct cannot handle objects. The results
    // are floats, so the steps are larger than in the point-atom test.
    const double up = kernel(h);
    val = keep - step;
    const double dn = kernel(h);
    val = keep;
    const double num = (up - dn) / (2 * step) * Job.Atoms(e.atom).Codes(v);
    // The derivative is that of the eight squares of the Friedel average,
    // its cross term held: the cross term that the shell's f'' brings in is
    // worth about 2e-3 of the shell's position derivative here, which
    // therefore stands that far from the difference of the result.
    if (e.atom == 1 && v == 1) {
      // The lower bound makes a kernel that does differentiate the cross term fail, so such a
      // change has to come with a change of this branch.
      const double gap = std::fabs(D(e.n) - num);
      EXPECT_GT(gap, 1e-3 * std::fabs(num)) << "the cross term is differentiated";
      EXPECT_LT(gap, 4e-3 * std::fabs(num));
      continue;
    }
    // The second term allows for float rounding of the two results, which the division by the step
    // magnifies: with a step of 0.01 it is 3e-5 of F^2.
    EXPECT_NEAR(D(e.n), num, 1e-3 * std::fabs(num) + 3e-7 * fc2 / step) << e.atom << " " << v;
  }
  // the weight scales the sphere's share: weight 0 leaves the other atoms' |F|^2
  at.Values(20) = 0.0f;
  // Occupancy 0 removes the atom whatever its weight, which gives the reference. Restoring
  // occupancy 1 with weight 0 must then change nothing.
  at.Values(5) = 0.0f;
  const float without = kernel(h);
  at.Values(5) = 1.0f;
  EXPECT_NEAR(kernel(h), without, 1e-5f * without);
}

// cctbx direct summation (Debian python3-cctbx) with the same coefficients,
// run live; skipped without it.
TEST_F(CrystalKernel, AgreesWithCctbx) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.xray' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-cctbx absent";
  struct Case {
    const char* name;
    Structure (*s)();
    int rad;
    bool aniso;
  } cases[] = {{"LaMnO3 neutrons", lamno3, 1, false},
               {"LaMnO3 neutrons, anisotropic O4", lamno3, 1, true},
               {"fluorapatite X-rays", fluorapatite, 0, false},
               {"NAC X-rays", nac, 0, false}};
  const std::string script = std::string(KORV_TEST_DATA_DIR) + "/capture_kernel_oracle.py";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Structure s = k.s();
    if (k.aniso) {
      const double beta[6] = {0.004, 0.002, 0.005, 0.0005, -0.0008, 0.0003};
      for (int i = 0; i < 6; ++i) s.sites[3].beta[i] = beta[i];
      s.sites[3].biso = 0;
    }
    build(s, k.rad);
    std::ofstream in("AgreesWithCctbx_in.txt");
    in << "group " << s.group << "\ncell " << s.a << " " << s.b << " " << s.c << " 90 90 " << (s.hexagonal ? 120 : 90)
       << "\natoms " << s.sites.size() << "\n";
    in.precision(9);
    for (int i = 1; i <= int(s.sites.size()); ++i) {
      const auto& at = Job.Atoms(i);
      const int N = Species.Atom_Species(i, 1);
      const auto& c = Species.Species_Coeff;
      in << "A" << i;
      // Fields are told apart by position, and the occupancy (slot 5) goes before B (slot 4). This
      // order has to agree with what the Python script reads.
      for (int v : {1, 2, 3, 5, 4, 13, 14, 15, 16, 17, 18}) in << " " << at.Values(v);
      in << " " << Species.Species_Fp(N, 1) << " " << Species.Species_Fpp(N, 1) << " " << c(9, N, 1);
      for (int w = 1; w <= 8; ++w) in << " " << c(w, N, 1);
      in << "\n";
    }
    in << "refls " << 2 * std::size(Hkl) << "\n";
    // Each reflection is followed by its Friedel mate, hence twice the count in the header line.
    // The reading loop below takes the lines in the same pairs.
    for (const auto& h : Hkl) in << h[0] << " " << h[1] << " " << h[2] << "\n" << -h[0] << " " << -h[1] << " " << -h[2] << "\n";
    // Flushes the file before the script opens it.
    in.close();
    ASSERT_EQ(std::system(("/usr/bin/python3 " + korv::test::shell_quoted(script) + " AgreesWithCctbx_in.txt AgreesWithCctbx_out.txt").c_str()), 0);
    std::ifstream out("AgreesWithCctbx_out.txt");
    for (const auto& h : Hkl) {
      double hh, kk, ll, re, im, rm, imm;
      ASSERT_TRUE(out >> hh >> kk >> ll >> re >> im);
      ASSERT_EQ(hh, h[0]);
      ASSERT_TRUE(out >> hh >> kk >> ll >> rm >> imm);
      const cd F(re, im), Fm(rm, imm);
      const double avg = 0.5 * (std::norm(F) + std::norm(Fm));
      // Of the cases listed, NAC is the acentric one with f'', where the exact result and the
      // average differ. Irf goes back to 0 before the averaged check.
      if (k.rad == 0 && std::string(k.name).rfind("NAC", 0) == 0) {
        Job.Patterns(1).Phase(1).Irf = 4;  // the exact case: |F(h)|^2
        EXPECT_NEAR(kernel(h), std::norm(F), 1e-4 * std::norm(F) + 1e-5);
        Job.Patterns(1).Phase(1).Irf = 0;
      }
      EXPECT_NEAR(kernel(h), avg, 1e-4 * avg + 1e-5) << h[0] << h[1] << h[2];
      EXPECT_NEAR(Run_Arrays.ASFA(1, 1), re, 1e-4 * std::abs(F) + 1e-4);
      EXPECT_NEAR(Run_Arrays.BSFA(1, 1), im, 1e-4 * std::abs(F) + 1e-4);
    }
  }
}

// Electron structure factors by gemmi (Debian python3-gemmi) through the
// Mott-Bethe formula, from the X-ray coefficients of our species table.
// Reflections reach s = 0.8/A; none at s = 0, where the formula is
// singular.
const int Hkl_E[][3] = {{1, 1, 0}, {2, 0, 0}, {1, 2, 1}, {0, 2, 2}, {3, 1, 2}, {2, 4, 0},
                        {1, 3, 4}, {4, 2, 2}, {6, 4, 2}, {8, 0, 0}, {5, 3, 6}, {7, 5, 4}};

struct Electron_Case {
  const char* name;
  Structure (*s)();
};
// The names are also part of the file names, for instance electron_NAC.txt in the test data, so
// renaming a case means renaming its captured file.
const Electron_Case Electron_Cases[] = {{"LaMnO3", lamno3}, {"fluorapatite", fluorapatite}, {"NAC", nac}};

class CrystalKernelElectrons : public CrystalKernel {
 protected:
  // The input of capture_electron_oracle.py for the structure built.
  void write_oracle_input(const std::string& path) const {
    std::ofstream in(path);
    // Nine significant digits bring back each float unchanged and hold the cell edges in full. It
    // is set before the first number is written.
    in.precision(9);
    in << "group " << st.group << "\ncell " << st.a << " " << st.b << " " << st.c << " 90 90 " << (st.hexagonal ? 120 : 90)
       << "\natoms " << st.sites.size() << "\n";
    for (int i = 1; i <= int(st.sites.size()); ++i) {
      const auto& at = Job.Atoms(i);
      const int N = Species.Atom_Species(i, 1);
      const auto& c = Species.Species_Coeff;
      in << st.sites[i - 1].label;
      for (int v : {1, 2, 3, 5, 4}) in << " " << at.Values(v);
      in << " " << c(11, N, 1) << " " << c(9, N, 1);
      for (int w = 1; w <= 8; ++w) in << " " << c(w, N, 1);
      in << "\n";
    }
    in << "refls " << std::size(Hkl_E) << "\n";
    for (const auto& h : Hkl_E) in << h[0] << " " << h[1] << " " << h[2] << "\n";
  }
  static std::vector<cd> read_oracle(const std::string& path) {
    std::vector<cd> F;
    std::ifstream out(path);
    for (const auto& h : Hkl_E) {
      int hh = 0, kk = 0, ll = 0;
      double re = 0, im = 0;
      // A short file or one whose reflections are in another order yields an empty list, which
      // compare then rejects by its size.
      if (!(out >> hh >> kk >> ll >> re >> im) || hh != h[0] || kk != h[1] || ll != h[2]) return {};
      F.emplace_back(re, im);
    }
    return F;
  }
  // Kernel against the oracle: |F|^2 within 1e-4 of the largest |F|^2 of
  // the set, A and B within 1e-4 of the largest |F|, the phase where |F|
  // is above a thousandth of the largest.
  void compare(const std::vector<cd>& F) {
    ASSERT_EQ(F.size(), std::size(Hkl_E));
    double big2 = 0;
    for (const cd& f : F) big2 = std::max(big2, std::norm(f));
    // The tolerances scale with the largest F, so a reference of near-zero values would make the
    // comparison meaningless.
    ASSERT_GT(big2, 1.0);
    const double big = std::sqrt(big2);
    for (std::size_t r = 0; r < F.size(); ++r) {
      const double h[3] = {double(Hkl_E[r][0]), double(Hkl_E[r][1]), double(Hkl_E[r][2])};
      SCOPED_TRACE(::testing::Message() << Hkl_E[r][0] << " " << Hkl_E[r][1] << " " << Hkl_E[r][2]);
      // The reference input carries no f' or f'', so its scattering factors are real and |F(-h)|
      // equals |F(h)|. The kernel's Friedel average can therefore be held against the value for h
      // alone.
      EXPECT_NEAR(kernel(h), std::norm(F[r]), 1e-4 * big2);
      EXPECT_NEAR(Run_Arrays.ASFA(1, 1), F[r].real(), 1e-4 * big);
      EXPECT_NEAR(Run_Arrays.BSFA(1, 1), F[r].imag(), 1e-4 * big);
      if (std::abs(F[r]) > 1e-3 * big) {
        double phase = std::arg(F[r]);
        if (phase < 0) phase += 2 * M_PI;
        EXPECT_NEAR(std::cos(Run_Arrays.FHASEN(1, 1)), std::cos(phase), 1e-3);
        EXPECT_NEAR(std::sin(Run_Arrays.FHASEN(1, 1)), std::sin(phase), 1e-3);
      }
    }
  }
};

// Against the values captured from gemmi into testdata (see SOURCES).
TEST_F(CrystalKernelElectrons, AgreesWithCapturedGemmi) {
  for (const Electron_Case& k : Electron_Cases) {
    SCOPED_TRACE(k.name);
    build(k.s(), 4);
    const std::vector<cd> F = read_oracle(std::string(KORV_TEST_DATA_DIR) + "/electron_" + k.name + ".txt");
    compare(F);
  }
}

// The same, gemmi run live on the coefficients of the present table, and
// once more on gemmi's own copy of the International Tables (1992)
// coefficients, which ours must match; skipped without gemmi.
TEST_F(CrystalKernelElectrons, AgreesWithGemmi) {
  if (std::system("/usr/bin/python3 -c 'import gemmi' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-gemmi absent";
  const std::string script = std::string(KORV_TEST_DATA_DIR) + "/capture_electron_oracle.py";
  for (const Electron_Case& k : Electron_Cases) {
    SCOPED_TRACE(k.name);
    build(k.s(), 4);
    const std::string in = std::string("AgreesWithGemmi_") + k.name + "_in.txt";
    write_oracle_input(in);
    for (const std::string table : {"", "own"}) {
      SCOPED_TRACE(table.empty() ? "our table" : "gemmi's table");
      // Each choice of table gets its own output file, such as AgreesWithGemmi_NAC_own_out.txt, so
      // that the second run cannot be compared with results left by the first.
      const std::string out = std::string("AgreesWithGemmi_") + k.name + (table.empty() ? "" : "_") + table + "_out.txt";
      ASSERT_EQ(std::system(("/usr/bin/python3 " + korv::test::shell_quoted(script) + " " + in + " " + out + " " + table).c_str()), 0);
      compare(read_oracle(out));
    }
  }
}

TEST(KernelChoice, ByPhaseType) {
  using K = Kernel_Kind;
  struct Case {
    // Filled by position: Jbt, Isy, Mag_Description, Kvec_Index, Nvk, Has_Magnetic, Kvec_Magnetic;
    // the rest stay 0 or false. So {1, 0, 2} is phase type 1 with description 2, which selects the
    // helical kernel. A member inserted in the middle of the record would shift these rows.
    Kernel_Choice_Input in;
    K first, second;
  } cases[] = {
      {{0}, K::Crystal, K::None},
      {{1}, K::Magnetic, K::None},
      {{-1, -2}, K::Magnetic_Basis, K::None},
      {{1, 0, 2}, K::Helical, K::None},
      {{2}, K::None, K::None},
      {{-3}, K::None, K::None},
      {{4}, K::Rigid_Body, K::None},
      {{-5}, K::Conical, K::None},
      {{6}, K::Modes, K::None},
      {{-6}, K::Modes_Magnetic, K::None},
      {{10, 2}, K::Crystal_Magnetic, K::None},
      {{10, 0, 0, 1}, K::Magnetic, K::None},
      {{-10, -2, 0, 0, 0, true}, K::Crystal, K::Magnetic_Basis},
      {{10, 0, 0, 0, 1, true}, K::Crystal, K::None},
      {{15, 0, 0, 1, 1, true, true}, K::Modulated, K::Magnetic},
      {{15}, K::Modulated, K::None},
      {{7}, K::None, K::None},
  };
  for (const Case& c : cases) {
    // Second matters where two contributions add up: type -10 with Isy -2 and a magnetic
    // description needs the crystal kernel and then the magnetic basis kernel.
    const Kernel_Choice k = Choose_Kernel(c.in);
    EXPECT_EQ(k.First, c.first) << c.in.Jbt;
    EXPECT_EQ(k.Second, c.second) << c.in.Jbt;
  }
}

}  // namespace refine_crystal_kernel_test

}  // namespace refine
