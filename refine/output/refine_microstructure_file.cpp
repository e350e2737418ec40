// Microstructure file of a phase: the refined broadening of each reflection
// split into its instrumental and sample parts, integral breadths, apparent
// size and maximum strain, and their averages.
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_microstructure.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_reflections.h"
#include "refine_tch.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

// State of the one microstructure file open at a time. Open_Microstructure_File resets it and ties
// it to a phase, Microstructure_Line adds each accepted reflection to its sums and counts, and
// Close_Microstructure_File turns these into averages and passes the size cap on. Calls must come
// in that order, because Unit and Phase decide whether the later two act at all.
Microstructure_Accumulator_Type Microstructure_Accumulator;

namespace {

// Fixed output unit shared by the functions here, so the file of one phase must be closed before
// that of the next is opened.
constexpr int Unit = 29;
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;

// Integral breadth of a pseudo-Voigt of FWHM h and mixing eta.
float pv_breadth(float h, float eta) { return 0.5f * h / (eta / 3.14159265f + (1.0f - eta) / Sqrt_Pi_Ln2); }

}  // namespace

// Expects Unit to be open already; Open_Microstructure_File calls it just for patterns with Uni 0.
void Write_Microstructure_Header(int ph, int p) {
  std::string date, time;
  Date_Time_Stamp(date, time);
  const char* fixed1[] = {
      "!  MICRO-STRUCTURAL ANALYSIS FROM PRAVELIN (still under development!)",
      "!  =================================================================="};
  for (const char* l : fixed1) io::write_fmt(Unit, "(a)", l);
  io::write_fmt(Unit, "(2(a,i3),1x,a30)", "!  Pattern No:", p, " Phase No.: ", ph,
                korv::fixed_text(Job.Phases(ph).Phase_Name, 30));
  io::write_fmt(Unit, "(a,a)", "!  Code of PCR-file: ", korv::fixed_text(Control_File_Code, 512));
  io::write_fmt(Unit, "(a,a)", "!  Date and Time   : ", korv::fixed_text(Stamp_Text, 70));
  // The tests find header and reflection lines by their position in the file, so adding or
  // removing an entry here shifts what they read.
  const char* rest[] = {
      "!  Micro-structural analysis based in the parameters used in the input control file PCR",
      "!  The values are given for each individual reflection in order to take into account eventual anisotropic broadening",
      "!  In some cases the comment \"<- Resolution limited\" appears, this means that the reflection is not broadened",
      "!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk",
      "!  If negative values for HG^2 or HL are calculated, the resolution may be wrong",
      "!   ",
      "!  A summary of Micro-structural model is given at the end of the file.",
      "!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable",
      "!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000",
      "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
      "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)",
      "!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson",
      "!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ",
      "!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ",
      "!",
      "!  An apparent size equal to 99999 means no size broadening",
      "!  The following items are output:",
      "!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ",
      "!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ",
      "!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ",
      "!      ",
      "!     beta is calculated with the De Keijser formula: J. Appl. Cryst. 15 (1982) 308-314   ",
      "!     For internal calculations we use beta_TCH  (see below)  ",
      "!      ",
      "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed pseudo-Voigt profile ",
      "!      ",
      "!     The apparent sizes/strains are calculated for each reflection using the formula:  ",
      "!      ",
      "!      App-size (Angstroms) =  1/(Beta-size)",
      "!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)",
      "!      ",
      "!      (Beta-size) is obtained from the size parameters contributing to the FWHM:",
      "!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)",
      "!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ",
      "!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ",
      "!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ",
      "!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ",
      "!      ",
      "!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated",
      "!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))",
      "!      ",
      "!      The standard deviations appearing in the global average apparent size and strain is",
      "!      calculated using the different reciprocal lattice directions. ",
      "!      It is a measure of the degree of anisotropy, not of the estimated error!",
      "!      ",
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH"};
  for (const char* l : rest) io::write_line(Unit, l);
  (void)date;
  (void)time;
}

// Computes and prints the line of reflection k. The two sums and the two sums of squares are added
// to, never cleared, so the caller must start them at zero. The flags and *size are set anew on
// each call: a flag of 1 means that nothing was added to the matching sums, and size may be null
// when the single value is not wanted.
void Reflection_Microstructure(int p, int k, float icalc, float iobs, float& size_sum, float& strain_sum,
                               float& size_sq, float& strain_sq, int& no_size, int& no_strain, float* size) {
  no_size = 0;
  no_strain = 0;
  if (size) *size = 0.0f;
  Refine_Pattern_Type& pat = Job.Patterns(p);
  // The phase is taken from the packed reflection code, not from an argument, so the parameters
  // are those of the phase that owns the reflection.
  const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
  const int j = c.phase;
  const Refine_Phase_Type& phase = Job.Phases(j);
  const Phase_Pattern_Params& par = pat.Phase(j).Params;
  // The six values fill the diagonal and the upper triangle only, with 9, 10 and 11 going to
  // (2,3), (1,3) and (1,2); the lower triangle stays zero.
  korv::Mat3f metric{};
  metric(1, 1) = par.Values(6);
  metric(2, 2) = par.Values(7);
  metric(3, 3) = par.Values(8);
  metric(2, 3) = par.Values(9);
  metric(1, 3) = par.Values(10);
  metric(1, 2) = par.Values(11);
  const float d = Run_Arrays.REFS(k, 4, p);
  // A zero d gives s = 0 instead of a division by zero; q below is guarded the same way.
  const float s = d != 0.0f ? 1.0f / d : 0.0f;
  const float H = Run_Arrays.REFS(k, 1, p), eta = Run_Arrays.GAM(k, p), pos = Run_Arrays.REFS(k, 2, p);
  float beta_vo = pv_breadth(H, eta);
  float hgo = Run_Arrays.HALFG(k, p), hlo = Run_Arrays.HALFL(k, p), hgi = 0, hli = 0;
  // Brings observed and instrumental widths to FWHM. With Uni 0, GGI is a squared width, hence the
  // root, while CCI is used as it stands.
  if (pat.Uni == 0) {
    hgi = std::sqrt(std::fabs(Run_Arrays.GGI(k, p)));
    hli = Run_Arrays.CCI(k, p);
  } else if (pat.Uni == 1) {
    const Instrument_Resolution_Type& ir = pat.Instrument;
    // With Uni 1, HALFG is treated as a variance: 2.35482 = 2 sqrt(2 ln 2) turns its root into a
    // FWHM, so a stored 4 gives 4.7096. The instrumental variance is a polynomial in d squared,
    // the Lorentzian width one in d.
    hgo = 2.35482f * std::sqrt(std::fabs(Run_Arrays.HALFG(k, p)));
    hgi = 2.35482f * std::sqrt(std::fabs((ir.Sig2_i * d * d + ir.Sig1_i) * d * d + ir.Sig0_i));
    hli = ir.Gamma1_i * d + ir.Gamma0_i + ir.Gamma2_i * d * d;
  }
  // Gaussian widths subtract in squares and Lorentzian widths linearly. HGo 0.10 and HGi 0.06
  // leave hg2 = 0.0064, a sample width of 0.08; HLo 0.20 and HLi 0.05 leave 0.15.
  const float hg2 = hgo * hgo - hgi * hgi, hl = hlo - hli;
  float hs = 0, etas = 0;
  // The absolute value keeps the root defined when hg2 is negative; the sign itself is tested
  // further down, before this result is printed.
  TCH_FWHM_Eta(std::sqrt(std::fabs(hg2)), hl, hs, etas);
  float beta_tch = pv_breadth(hs, etas);
  korv::Vec3f hkl{{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)}};
  const int ivk = Run_Arrays.IHKL(k, p);
  // The range test on ivk protects the row lookup in Kvec_Values. A satellite has its propagation
  // vector added to hkl, so the strain and size models see the fractional indices.
  const bool satellite = phase.Nvk != 0 && ivk >= 1 && ivk <= phase.Kvec_Values.rows();
  if (satellite)
    for (int i = 1; i <= 3; ++i) hkl(i) += phase.Kvec_Values(ivk, i);
  // The test is strict, so a part exactly equal to the instrumental one is still analysed. A
  // limited reflection gets a short line and sets both flags, which keeps it out of the averages.
  if (hg2 < 0.0f || hl < 0.0f) {
    io::write_fmt(Unit, "(7f8.4,3i6,i6,a)", s, hgo, hgi, hlo, hli, hg2, hl, c.h, c.k, c.l, ivk, " <- Resolution limited");
    no_size = 1;
    no_strain = 1;
    return;
  }
  float dst2 = 0.0f, fsz = 0.0f;
  const float q = d != 0.0f ? 1.0f / (d * d) : 0.0f;
  STRAIN(p, k, hkl, j, dst2, q, metric);
  Size_Broadening(p, k, 1, hkl, j, fsz, q, metric, nullptr, satellite ? ivk : 0);
  float gg = 0.0f, gl = 0.0f;
  // A reflection flagged in SPEC_REF adds its own terms from the parameter list: gg joins the
  // Gaussian strain part and gl the Lorentzian size part. Both stay zero if the slot falls outside
  // the list.
  if (Run_Arrays.SPEC_REF(k, p)) {
    const int slot = Run_Arrays.ICOD(k, p);
    if (slot + 4 <= par.Values.size() && slot + 3 >= 1) {
      gg = par.Values(slot + 3);
      gl = par.Values(slot + 4);
    }
  }
  if (pat.Uni != 0) return;
  // From here on pos is an angle 2theta in degrees.
  constexpr float rad = 0.017453292f;
  const float th = 0.5f * pos * rad, ct = std::cos(th), tt = std::tan(th);
  const float lambda = pat.Pattern_Lambda(1);
  // Turns a width in degrees 2theta into one in 1/d: since s = 2 sin(theta)/lambda, ds =
  // cos(theta)/lambda x d(2theta), with rad for the degrees.
  const float f = rad * ct / lambda;
  const float U = par.Values(3), X = par.Values(15), Y = par.Values(16), z = par.Values(33), IG = par.Values(34);
  // Strain widths grow with tan(theta). The factor z shares the anisotropic term out: z times its
  // root goes to the Lorentzian width, and (1 - z) squared times dst2 to the Gaussian square.
  const float hle = (std::sqrt(std::fabs(dst2)) * z + X) * tt;
  const float hge = tt * std::sqrt(std::fabs(gg + (1.0f - z) * (1.0f - z) * dst2 + U));
  // Size widths go with 1/cos(theta). The cosine in f cancels this one, so constant size
  // parameters give the same apparent size at every angle.
  const float hld = (gl + fsz + Y) / ct;
  const float hgd = std::sqrt(std::fabs(IG)) / ct;
  float he = 0, etae = 0, hd = 0, etad = 0;
  // The mixing depends on the ratio of the Lorentzian to the total width, which is undefined at
  // zero width. Skipping the call leaves he or hd at 0, which later counts as no strain or no
  // size.
  if (std::fabs(hle) + std::fabs(hge) >= 1.0e-6f) TCH_FWHM_Eta(hge, hle, he, etae);
  if (std::fabs(hld) + std::fabs(hgd) >= 1.0e-6f) TCH_FWHM_Eta(hgd, hld, hd, etad);
  // The factor is pi/2 x pi/180, the Lorentzian breadth-to-FWHM ratio with degrees made radians;
  // 0.018578455 in the next line is the Gaussian counterpart, 1.0645 x pi/180.
  float beta_l = (hlo - hli) * 0.027415568f * ct / lambda;
  float beta_g = std::sqrt(std::fabs(std::pow(0.018578455f * hgo, 2.0f) - std::pow(0.018578455f * hgi, 2.0f))) * ct / lambda;
  // De Keijser et al., J. Appl. Cryst. 15 (1982) 308.
  float beta = beta_l;
  // Without a Gaussian part kk would divide by zero, so beta stays beta_l. At the other end beta_l
  // = 0 gives kk = 0 and a divisor of 0.5 x sqrt(4) = 1, hence beta = beta_g.
  if (beta_g > 1.0e-8f) {
    const float kk = std::fabs(beta_l / (1.7724539f * beta_g));
    beta = beta_g / ((-0.88622695f - 0.234f * std::exp(-2.176f * kk)) * kk + 0.5f * std::sqrt(3.14159265f * kk * kk + 4.0f));
  }
  beta_vo *= f;
  beta_tch *= f;
  const float beta_d = hd > 0.0f ? pv_breadth(hd, etad) * f : 0.0f;
  // D and e come from the refined size and strain parameters, not from the observed minus
  // instrumental widths behind the beta columns. A breadth below 1e-5 prints the marker 99999 and
  // leaves the sums alone.
  float D = 99999.0f;
  if (beta_d >= 1.0e-5f) {
    D = 1.0f / beta_d;
    size_sum += D;
    size_sq += D * D;
    if (size) *size = D;
  } else {
    no_size = 1;
  }
  const float beta_e = he > 0.0f ? pv_breadth(he, etae) * f : 0.0f;
  float e = 0.0f;
  if (beta_e >= 1.0e-5f) {
    // Strain as a fraction times 10000: a breadth of 0.002 with d = 2 gives 0.5 x 0.002 x 2 x
    // 10000 = 20.
    e = 0.5f * beta_e * d * 10000.0f;
    strain_sum += e;
    strain_sq += e * e;
  } else {
    no_strain = 1;
  }
  // Scaled for printing only, after D and e have been formed from unscaled breadths.
  beta_g *= 1000.0f;
  beta_l *= 1000.0f;
  beta *= 1000.0f;
  beta_vo *= 1000.0f;
  beta_tch *= 1000.0f;
  // Satellites print fractional indices as 3f6.2, others integers as 3i6; both take 18 columns, so
  // the later columns stay aligned.
  if (satellite)
    io::write_fmt(Unit, "(9f10.4,f10.2,f10.4,3f6.2,2x,3f8.4,2f10.2,f10.4)", s, hgo, hgi, hlo, hli, beta_g, beta_l, beta,
                  beta_vo, D, e, hkl(1), hkl(2), hkl(3), pos, H, eta, icalc, iobs, beta_tch);
  else
    io::write_fmt(Unit, "(9f10.4,f10.2,f10.4,3i6,2x,3f8.4,2f10.2,f10.4)", s, hgo, hgi, hlo, hli, beta_g, beta_l, beta,
                  beta_vo, D, e, c.h, c.k, c.l, pos, H, eta, icalc, iobs, beta_tch);
}

// The reset comes before the early returns, so sums and counts of an earlier phase cannot carry
// over when no file is opened.
void Open_Microstructure_File(int p, int ph) {
  Microstructure_Accumulator = Microstructure_Accumulator_Type{};
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  if (pat.Res == 0) return;
  const std::string name = Output_File_Name(Control_File_Code, p, ph, ".mic", Suffix_Patterns());
  if (!Open_Output(Unit, name)) return;
  // Set only after a successful open.
  Microstructure_Accumulator.Unit = Unit;
  Microstructure_Accumulator.Phase = ph;
  if (pat.Uni == 0)
    Write_Microstructure_Header(ph, p);
  else if (pat.Uni == 1)
    io::write_fmt(Unit, "(a)", "!   Microstructural analysis not available at present for T.O.F.");
}

void Microstructure_Line(int p, int ph, int k, const Reflection_Result& r) {
  Microstructure_Accumulator_Type& a = Microstructure_Accumulator;
  if (a.Unit == 0 || a.Phase != ph) return;
  const int npr = Job.Patterns(p).Phase(ph).Npr;
  // Only these four profile codes get reflection lines; the averages at closing are narrower still
  // and need Npr 7.
  if (npr != 7 && npr != 9 && npr != 10 && npr != 13) return;
  int no_size = 0, no_strain = 0;
  float size = 0.0f;
  // Must run before the cap is updated, which reads the new sum. Three sizes of 6000 make sums of
  // 6000, 12000 and 18000 and leave the cap at 12000; a first size of 20000 sets it to 20000.
  Reflection_Microstructure(p, k, r.Icalc, r.Iobs, a.Size_Sum, a.Strain_Sum, a.Size_Square_Sum, a.Strain_Square_Sum,
                            no_size, no_strain, &size);
  // The cap of the size diagram: the largest value the size sum takes below
  // 15000; a first sized reflection that alone reaches 15000 gives its own
  // size (a cap of 0 would leave the diagram empty).
  if (a.Size_Sum < 15000.0f)
    a.Size_Cap = std::max(a.Size_Cap, a.Size_Sum);
  else if (a.Size_Cap == 0.0f && no_size == 0)
    a.Size_Cap = size;
  if (no_size != 1) ++a.Sized;
  if (no_strain != 1) ++a.Strained;
}

void Close_Microstructure_File(int p, int ph) {
  Microstructure_Accumulator_Type& a = Microstructure_Accumulator;
  if (a.Unit == 0 || a.Phase != ph) return;
  if (Job.Patterns(p).Phase(ph).Npr == 7) {
    if (a.Sized >= 1) {
      const float mean = a.Size_Sum / a.Sized;
      // Root of the mean square less the squared mean: sizes 400 and 600 give a mean of 500 and
      // sqrt(260000 - 250000) = 100. Rounding can push the difference slightly below zero for
      // equal sizes, hence the absolute value.
      const float spread = std::sqrt(std::fabs(a.Size_Square_Sum / a.Sized - mean * mean));
      io::write_fmt(Unit, "(/,2(a,f9.2),a)", "  Average apparent size   and standard deviation (anisotropy): ", mean,
                    " (", spread, ")");
    } else {
      io::write_fmt(Unit, "(/,a)", "  Average apparent size cannot be calculated (no size broadening)! ");
      io::write_fmt(Unit, "(a)", "  Possible reasons: (1) The broadening of reflections is resolution limited");
      io::write_fmt(Unit, "(a)", "                    (2) No size parameter has been refined");
      io::write_fmt(Unit, "(a)", "                    (3) The resolution function is not properly given");
    }
    if (a.Strained >= 1) {
      const float mean = a.Strain_Sum / a.Strained;
      const float spread = std::sqrt(std::fabs(a.Strain_Square_Sum / a.Strained - mean * mean));
      io::write_fmt(Unit, "(2(a,f9.4),a)", "  Average maximum strain and standard deviation (anisotropy): ", mean, " (",
                    spread, ")");
    } else {
      io::write_fmt(Unit, "(/,a)", "  Average apparent strain cannot be calculated! ");
      io::write_fmt(Unit, "(a)", "  Possible reasons: (1) The broadening of reflections is resolution limited");
      io::write_fmt(Unit, "(a)", "                    (2) No strain parameter has been refined");
      io::write_fmt(Unit, "(a)", "                    (3) The resolution function is not properly given");
    }
  }
  Close_Run_Unit(Unit);
  // Makes a repeated close or a late reflection line return at once. The sums, counts and cap are
  // kept, as the code below still needs them.
  a.Unit = 0;
  if (std::abs(Job.Phases(ph).Jvi) == 5) {
    // Reached for any profile code, since it lies outside the Npr 7 test; each file needs at least
    // one reflection counted for its quantity.
    if (a.Sized >= 1) Write_Size_File(ph, p, a.Size_Cap);
    if (a.Strained >= 1) Write_Strain_File(ph, p);
  }
}

}  // namespace refine
