// Per phase and pattern: the cell volume, the scale, domain, extinction and
// profile parameters of the phase in the pattern.
#include <cmath>
#include <string>

#include "korv_math_general.h"
#include "korv_text.h"
#include "refine_corrections.h"
#include "refine_messages.h"
#include "refine_setup_internal.h"

namespace refine {

// Coefficients of the cylinder absorption factor of a time-of-flight bank
// as a function of theta (fits of the tabulated factors of International
// Tables Vol. C, 6.3.3).
void Set_Absorption_Coefficients(float t) {
  // The results go to one global table, which holds the coefficients of the latest call and not
  // one set per bank.
  korv::Vec<float, 10>& c = TOF_Absorption_Coefficients;
  // Fractional powers and square roots of t are taken below, so t must not be negative. At t = 0
  // the set begins 1.71133, -0.0927, 1.697653, -0.04582, which is handy for checking a change.
  const float t2 = t * t, t3 = t2 * t;
  c(1) = 1.71133f - 0.0368f * t2;
  c(2) = -0.0927f - 0.375f * t2;
  c(3) = 1.697653f;
  c(4) = (25.99978f - 0.01911f * std::pow(t, 0.25f)) * std::exp(-0.024514f * t) - 26.0456f + 0.109561f * std::sqrt(t);
  c(5) = (0.871081f * t + 1.219077f) * std::pow(t, 1.5f) - 0.02489f - 0.2327f * t3 - 0.39499f * t - 1.31268f * t2;
  c(6) = 0.018167f * t + 0.003045f - 0.03305f * t2;
  // c(7) is a polynomial of fourth degree in nested form: 0.01433902 + 0.11075504 t - 0.0877629
  // t^2 + 0.1002088 t^3 - 0.0336778 t^4.
  c(7) = (((0.1002088f - 0.0336778f * t) * t - 0.0877629f) * t + 0.11075504f) * t + 0.01433902f;
  c(8) = (0.013869f - 0.01249f * t) * std::exp(3.27094f * t) +
         (13.77317f * t + 0.337894f) / std::pow(1.0f + 11.53544f * t, 1.555039f);
  c(9) = 1.933433f / std::pow(1.0f + 23.12967f * t, 1.686715f) + 1.163198f - 0.13576f * std::sqrt(t);
  // The high power makes the second term die out fast: at t = 0 it is 0.004259, at t = 0.1 about
  // 0.00001, and c(10) has almost reached its constant.
  c(10) = 4.4365e-4f - 0.004259f / std::pow(1.0f + 0.41051f * t, 148.4202f);
}

namespace {

// The slots are printed in the order given, so the order in a call must match the names in the
// heading text beside it.
std::string values(const korv::Array1<float>& v, std::initializer_list<int> slots) {
  std::string s;
  for (int k : slots) s += korv::io::message_fmt("(f12.6)", v(k));
  return s;
}

// The cell of the phase in a pattern: a, b, c, alpha, beta, gamma.
std::string cell_values(const korv::Vec<float, 6>& c) {
  return korv::io::message_fmt("(3f10.5,3f10.4)", c(1), c(2), c(3), c(4), c(5), c(6));
}

}  // namespace

// Besides listing, this sets the cell volume and the absorption coefficients and corrects some
// inputs: the code of a fixed scale, a parameter 12 of exactly 1, and negative X and Y.
void List_Phase_Pattern_Parameters(int ph, int p) {
  using setup::out;
  Refine_Phase_Type& f = Job.Phases(ph);
  Refine_Pattern_Type& a = Job.Patterns(p);
  Pattern_Phase_Type& pp = a.Phase(ph);
  // References, not copies: what is changed through v and code below changes the parameters the
  // refinement starts from.
  auto& v = pp.Params.Values;
  auto& code = pp.Params.Codes;
  const int cry = Job.Options.Cry;
  const bool integrated = std::abs(pp.Irf) == 4 || cry == 4;
  out(korv::io::message_fmt("(a,i3)",
                    pp.Irf == 4 || cry == 4 ? " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:"
                                            : " =>-------> PROFILE PARAMETERS FOR PATTERN:",
                    p));
  // The phase's cell in this pattern; V = abc (1 - cos^2 alpha - cos^2 beta
  // - cos^2 gamma + 2 cos alpha cos beta cos gamma)^1/2
  const korv::Vec<float, 6>& cell = pp.Cell_Par;
  const float ca = korv::cosd_sp(cell(4)), cb = korv::cosd_sp(cell(5)), cg = korv::cosd_sp(cell(6));
  // With three right angles the cosines vanish, g is 1 and the volume is abc. With gamma = 120 g
  // is 1 - 0.25 = 0.75, and the volume is 0.866 abc.
  const float g = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // Angles that cannot form a cell make g negative; it is held at 0, so that the volume becomes 0
  // and not an invalid number.
  pp.Cell_Volume(1) = cell(1) * cell(2) * cell(3) * std::sqrt(std::max(g, 0.0f));
  // For a time-of-flight bank slot 9 holds the full scattering angle, and the coefficients are
  // functions of half of it.
  if ((pp.Npr == 4 || pp.Npr >= 8) && a.Uni == 1 && (a.Iabscor == 2 || a.Iabscor == 4))
    Set_Absorption_Coefficients(0.5f * a.Pattern_Values(9));
  // With JBT of 2 or -2 the scale stays fixed, so a refinement code on it is reported and cleared.
  // The small bound stands in for a test against exactly 0.
  if (std::abs(f.Jbt) == 2 && std::fabs(code(1)) >= 1.0e-7f) {
    Show_Message_Int(" Scale factor fixed for phase:", ph, 0.0f, 1);
    code(1) = 0.0f;
  }
  if (integrated) {
    // Scales Sc1..Sc24 in slots 1-5, 12, 20-34, 36-38.
    static constexpr int sc[25] = {0, 1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
    // With domains, slot 1 is the common scale and fraction k is in sc[k + 1]; without them the
    // same slots are separate scale factors and number k is in sc[k].
    const int nd = f.N_Domains;
    if (nd != 0) {
      out(" ==> Scale and Domain Fractions:");
      out(korv::io::message_fmt("(a,f12.6)", " => Scale factor : ", v(1)));
      static constexpr const char* heads[4] = {" => Domain Fractions ( 1: 6): ", "                     ( 7:12): ",
                                               "                     (13:18): ", "                     (19:24): "};
      // The bound keeps sc[k + 1] inside the table: 24 domains reach k = 23 and so its last entry,
      // slot 38.
      if (nd <= 24) {
        const int rows = nd <= 6 ? 1 : (nd + 5) / 6;
        for (int r = 0; r < rows; ++r) {
          std::string line = nd <= 6 ? " => Domain Fractions ( 1: 5): " : heads[r];
          // One fraction fewer than there are domains is listed. Example: 8 domains give two rows,
          // the first from slots 2, 3, 4, 5, 12 and 20, the second with fraction 7 from slot 21.
          for (int k = 6 * r + 1; k <= std::min(6 * r + 6, nd - 1); ++k) line += korv::io::message_fmt("(f10.5)", v(sc[k + 1]));
          out(line);
        }
      }
    } else {
      static constexpr const char* heads[4] = {" => Scale factors ( 1: 6) : ", " => Scale factors ( 7:12) :",
                                               " => Scale factors (13:18) :", " => Scale factors (19:24) :"};
      for (int r = 0; r < 4; ++r) {
        // The first row is printed whatever the count; a further one needs at least one factor in
        // it, so 7 factors give two rows and 13 give three. A row is printed with all its six
        // values.
        if (r > 0 && f.Pattern(p).Num_ScaleFact < 6 * r + 1) break;
        std::string line = heads[r];
        for (int k = 6 * r + 1; k <= 6 * r + 6; ++k) line += korv::io::message_fmt("(f12.6)", v(sc[k]));
        out(line);
      }
    }
    out(" => Extinction  parameters: " + values(v, {13, 14, 15, 16, 17, 18, 19}));
    out(" => Direct cell parameters: " + cell_values(cell));
    out(" => Lambda/2    parameters: " + values(v, {35}));
    // Integrated data have no peak shape, so the changes and lines below do not apply to them.
    return;
  }
  // Done ahead of the listing, so that the value printed is the 0.999 the refinement really starts
  // from.
  if (a.Nor == 1 && std::fabs(code(12)) >= 0.2f && std::fabs(v(12) - 1.0f) < 1.0e-5f) v(12) = 0.999f;
  // The same slots mean different things in the two branches: 17 is extinction or ETA/M, and 14
  // with 35 to 37 is peak shape or asymmetry. Code that uses them has to look at Uni first.
  if (a.Uni == 1) {
    out(" => Overall scale factor: " + values(v, {1}));
    out(" => T.O.F. Extinction parameter: " + values(v, {17}));
    out(" => Overall temperature factor: " + values(v, {2}));
    out(" => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + values(v, {3, 4, 5}));
    out(" => T.O.F. <Unused> Xt,Yt parameters: " + values(v, {15, 16}));
    out(" => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + values(v, {34, 51}));
    out(" => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + values(v, {46, 47, 48}));
    out(" => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + values(v, {49, 50}));
    out(" => Direct cell parameters: " + cell_values(cell));
    out(" => Preferred orientation parameters: " + values(v, {12, 13}));
    out(" => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " + values(v, {14, 35, 36, 37}));
    out(" => Strain parameters s2,s1,s0: " + values(v, {18, 19, 20}));
    if (pp.Npr == 10)
      out(" => Thermal alpha0t,beta0t,alpha1t,beta1t (epithermal/thermal cross-over): " + values(v, {60, 61, 62, 63}));
  } else {
    out(" => Overall scale factor: " + values(v, {1}));
    out(" => ETA (p-Voigt) OR M (Pearson VII): " + values(v, {17}));
    out(" => Overall temperature factor: " + values(v, {2}));
    out(" => Halfwidth U,V,W: " + values(v, {3, 4, 5}));
    out(" => X and Y parameters: " + values(v, {15, 16}));
    out(" => Direct cell parameters: " + cell_values(cell));
    out(" => Preferred orientation parameters: " + values(v, {12, 13}));
    out(" => Asymmetry parameters     : " + values(v, {14, 35, 36, 37}));
    out(" => Strain parameters        : " + values(v, {18, 19, 20}));
    out(" => Size   parameters        : " + values(v, {34, 51}));
  }
  // These slots become the working widths of the second wavelength in Phase_Reflections when
  // UVW_Lambda2 is 1.
  if (a.Pcr.Ratio_Negative != 0) out(" => U2,V2,W2 for lambda(2) :" + values(v, {43, 44, 45}));
  // Slots 41 and 42 are listed under a meaning that depends on the profile function, which is why
  // these cases exclude one another.
  if (pp.Npr == 11) {
    out(" => Split pV right halfwidth parameters Ur,Vr,Wr: " + values(v, {46, 47, 48}));
    out(" => Split pV right EtaR0 and Xr parameters: " + values(v, {49, 50}));
    out(" => Left and right Par (FWHM ~ Par/tanT):" + values(v, {41, 42}));
  } else if (pp.Npr == 4) {
    out(" => Further shape parameters :" + values(v, {41, 42}));
  } else if (pp.Npr == 12 || (pp.Npr == 7 && a.Uni == 0)) {
    out(" => Further shape parameters (S_L and D_L):" + values(v, {41, 42}));
    out("    S_L is source width/detector distance");
    out("    D_L is detector width/detector distance");
  }
  // This follows the listing, which therefore still shows the value as given, and the message
  // tells of the change. X = -0.02 becomes 0.001, while a value of 0 is left alone.
  if (pp.Npr == 7 && (v(15) < 0.0f || v(16) < 0.0f)) {
    Show_Message(" Input X and/or Y parameters negative!");
    Show_Message("                (value fixed at 0.001)");
    if (v(15) < 0.0f) v(15) = 0.001f;
    if (v(16) < 0.0f) v(16) = 0.001f;
  }
}

}  // namespace refine
