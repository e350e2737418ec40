/*
 * Compares observed and calculated integrated intensities, or flipping ratios, of one phase in one
 * pattern and turns the differences into R factors and chi2. R_Factors does the work for both
 * public entry points: it walks the stored slots downwards, adds calculated values until an
 * observation closes its cluster, then weights and sums the deviation. Mode 0 reports a refinement
 * cycle and renews the shared Max_Dif_Sig, mode 1 writes the final listing, profile, Fourier and
 * bad-reflection output, and mode 2 computes without a report. The final listing reads
 * Max_Dif_Sig, so a mode 0 pass has to come before it for a meaningful threshold.
 */
#include "refine_integrated_r_factors.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "korv_crystal_metrics.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_sx_least_squares.h"
#include "refine_sx_merging.h"
#include "refine_laue.h"
#include "refine_laue_corrections.h"
#include "refine_laue_listing.h"
#include "refine_magnetic_kernel.h"
#include "korv_string_utilities.h"
#include "refine_run_plot.h"

namespace refine {

// Restarted by each mode 0 call of Integrated_R_Factors and raised to the largest |Dif/sig| of its
// counted observations. Modes 1 and 2 and the Laue pass leave it as it stands, so the final
// listing sees the value of the latest cycle pass.
float Max_Dif_Sig = 0.0f;
// Optional callbacks, each tested before use. In a final pass with |Fou| 6, Data is called once
// before the phase's observations, Line once per Fourier entry, and Close after the last phase.
Integrated_MEM_Hooks Integrated_MEM;

// Phases are stored in radians but carried in degrees in a Fourier_Entry. Write_Fourier_Entries
// divides by this same constant before taking the cosine and sine, so both places must use one
// value.
constexpr float Rad_To_Deg = 57.29578f;

// Shares the one observed intensity of a cluster among its members in proportion to their
// calculated values: one ratio r scales every Fc. With unit scales and corrections, FF 60 and 40
// and an observed 200, Ic is 100 and r is 1.414, so Fo becomes 10.95 and 8.94, whose squares 120
// and 80 add up to 200 again.
int Cluster_Fourier_Entries(int p, const int* members, const float* scales, int n, Fourier_Entry* out, int cap,
                            bool keep_closing) {
  const Run_Arrays_Type& ra = Run_Arrays;
  // An empty cluster has no closing member, so this must come before members[n - 1] is read.
  if (n <= 0) return 0;
  // The closing observation is the last one collected and the one whose slot carries the observed
  // value and sigma of the whole cluster.
  const int g = members[n - 1];
  const double fo = ra.FOBS(g, p), sigo = ra.SIGM(g, p);
  double Ic = 0.0;
  for (int i = 0; i < n; ++i) Ic += static_cast<double>(scales[i]) * ra.CORR(members[i], p) * ra.FF(members[i], p);
  // A negative observed value counts as zero here. With nothing calculated there is no ratio to
  // form, and r = 1 makes Fo equal to Fc.
  const double r = Ic > 0.0 ? std::sqrt(std::max(fo, 0.0) / Ic) : 1.0;
  int m = 0;
  // Entries past cap are dropped, so the caller sizes the buffer to the cluster beforehand.
  for (int i = 0; i < n && m < cap; ++i) {
    const int j = members[i];
    // Members with code 0 give no entry, except the closing one when keep_closing is set. They
    // have already been added to Ic above.
    if ((j != g || !keep_closing) && ra.ICOD(j, p) == 0) continue;
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(j, p));
    Fourier_Entry& e = out[m++];
    e.h = c.h;
    e.k = c.k;
    e.l = c.l;
    e.A = ra.ASFA(j, p);
    e.B = ra.BSFA(j, p);
    e.s = ra.REFS(j, 4, p);
    const double ff = std::max(static_cast<double>(ra.FF(j, p)), 0.0);
    e.Fc = static_cast<float>(std::sqrt(ff));
    e.Fo = static_cast<float>(r * e.Fc);
    e.phi = ra.FHASEN(j, p) * Rad_To_Deg;
    // sigma(F) = sigma(F^2)/(2|F|), the member's share of sigma(F^2) in the
    // units of FF (scale and corrections divided out)
    double s2 = Ic > 0.0 ? sigo * ff / Ic : sigo / std::max(static_cast<double>(scales[i]) * ra.CORR(j, p), 1.0e-30);
    // The division by 2 Fo fails for Fo = 0, where the square root of the intensity's sigma is
    // taken instead. For a sigma of 10 in the example of 60 and 40, the first member gets s2 = 6
    // and sig = 6 / 21.9 = 0.27.
    const double sig = e.Fo > 0.0f ? s2 / (2.0 * e.Fo) : std::sqrt(std::abs(s2));
    // Sigma is held at no less than 0.1 % of Fo, so a very small stored sigma does not give one
    // entry an extreme weight.
    e.sig = static_cast<float>(std::max(sig, 0.001 * e.Fo));
  }
  return m;
}

// Opens the profile file on unit 17 and writes its title and column heading;
// Write_Integrated_Listing adds the entries later and closes it. Phases after the first are passed
// to the opening call with a minus sign.
void Open_Integrated_Profile_File(int p, int ph) {
  Open_File_By_Code(11, p, ph > 1 ? -ph : ph);
  if (Run_Error_Flag) Stop_Warning_Box(Run_Error_Message, 1);
  std::string title(korv::trimmed(Job.Options.Title));
  // A leading COMM keyword is cut from the title, so "COMM Sample" is written as " Sample"; a
  // title shorter than four characters compares unequal and stays whole.
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  korv::io::write_line(17, title);
  korv::io::write_fmt(17, "(a,a)", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
                      "        Additional information            ");
}

// The caller's format has to take five reals, four integers and a text in this order, matching the
// heading of Open_Integrated_Profile_File.
void Write_Profile_Entry(int unit, const char* format, const Profile_Entry& e) {
  korv::io::write_fmt(unit, format, e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.h, e.k, e.l, e.kv, korv::trimmed(e.info));
}

// Writes the entries of one closed cluster in the layout chosen by |fou|. The sign of fou matters
// for 6 alone: positive gives the components of Fo, negative those of the difference Fo - Fc. The
// mark, blank or Excl, is appended in layouts 4 to 6.
void Write_Fourier_Entries(int fou, bool flipping, const Fourier_Entry* e, int n, std::string_view mark) {
  namespace io = korv::io;
  // With unit 9 not connected the file lines are skipped, while the Line hook of layout 6 still
  // receives its entries.
  const bool u9 = io::unit_connected(9);
  const bool mem = std::abs(fou) == 6 && Integrated_MEM.Line;
  const std::string tag = "    " + std::string(mark);
  for (int i = 0; i < n; ++i) {
    const Fourier_Entry& x = e[i];
    const float cp = static_cast<float>(std::cos(x.phi / Rad_To_Deg)), sp = static_cast<float>(std::sin(x.phi / Rad_To_Deg));
    switch (std::abs(fou)) {
      case 1:
        if (u9) io::write_fmt(9, "(3i5,4f10.4)", x.h, x.k, x.l, x.Fc, x.phi, x.Fo, x.sig);
        break;
      case 2:
        if (u9) io::write_fmt(9, "(3i4,2f8.2)", x.h, x.k, x.l, x.Fo, x.sig);
        break;
      case 3:
        if (u9) io::write_fmt(9, "(3i4,3f10.4,f8.5)", x.h, x.k, x.l, x.A, x.B, x.Fo, x.s);
        break;
      case 4:
        if (u9) io::write_fmt(9, "(3i4,3f12.4,a)", x.h, x.k, x.l, x.Fo, x.Fc, x.phi, tag);
        break;
      case 5:
        if (u9)
          io::write_fmt(9, "(3i4,5f14.6,a)", x.h, x.k, x.l, x.Fc, x.phi, x.Fo, flipping ? 1.0e-6f : x.sig, x.s, tag);
        break;
      case 6:
        // For flipping ratios the amplitude is written as a single real component Fo cos(phi); the
        // hook takes the same number of arguments in each case and gets 0 for the imaginary one.
        if (fou > 0 && flipping) {
          if (u9) io::write_fmt(9, "(3i4,2f14.6,a)", x.h, x.k, x.l, x.Fo * cp, x.sig, tag);
          if (mem) Integrated_MEM.Line(x.h, x.k, x.l, x.Fo * cp, 0.0f, x.sig, tag);
        } else if (fou > 0) {
          if (u9) io::write_fmt(9, "(3i4,3f14.6,a)", x.h, x.k, x.l, x.Fo * cp, x.Fo * sp, x.sig, tag);
          if (mem) Integrated_MEM.Line(x.h, x.k, x.l, x.Fo * cp, x.Fo * sp, x.sig, tag);
        } else {
          // Difference amplitude with the calculated phase: Fo 12, Fc 10 and phi 60 degrees give d
          // = 2 and the components 1.0 and 1.73.
          const float d = x.Fo - x.Fc;
          // Flipping ratios put Fo, Fc and the phase on unit 9 in place of the difference
          // components, but the hook below gets the components for both kinds of data.
          if (u9 && flipping) io::write_fmt(9, "(3i4,4f14.6,a)", x.h, x.k, x.l, x.Fo, x.Fc, x.phi, x.sig, tag);
          if (u9 && !flipping) io::write_fmt(9, "(3i4,3f14.6,a)", x.h, x.k, x.l, d * cp, d * sp, x.sig, tag);
          if (mem) Integrated_MEM.Line(x.h, x.k, x.l, d * cp, d * sp, x.sig, tag);
        }
        break;
      default:
        break;
    }
  }
}

namespace {

// Writes the block of agreement factors of one phase to unit lun. Mode 0 calls it with final false
// on the listing; the final pass calls it for units 8 and 7 through final_block.
void write_block(int lun, int ph, const Integrated_R_Type& r, int ipow, int itypd, int nvk, float rmub, bool final,
                 bool laue = false) {
  namespace io = korv::io;
  if (laue) {
    // Laue: no N_eff line, no flipping ratios
    if (std::abs(ipow) < 2)
      io::write_fmt(lun,
                    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    RF  -factor : ',"
                    "g10.3/' =>    Chi2(Intens): ',g10.3)",
                    ph, r.RF2, r.RF2w, r.RF, r.Chi2);
    else
      io::write_fmt(lun,
                    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    Chi2(Intens): ',"
                    "g10.3)",
                    ph, r.RF2, r.RF2w, r.Chi2);
    // The split into fundamental and satellite reflections needs propagation vectors, a kind with
    // |ipow| below 2 and the final call, as in the ordinary block further down.
    if (std::abs(ipow) >= 2 || nvk == 0 || !final) return;
    io::write_fmt(lun, "(a,g10.3)", " =>    RF2 - fundamental reflections: ", r.RF2_Fund);
    io::write_fmt(lun, "(a,g10.3)", " =>    RF  - fundamental reflections: ", r.RF_Fund);
    io::write_fmt(lun, "(a,g10.3)", " =>    RF2w- fundamental reflections: ", r.RF2w_Fund);
    io::write_fmt(lun, "(a,g10.3)", " =>    RF2 - satellite   reflections: ", r.RF2_Sat);
    io::write_fmt(lun, "(a,g10.3)", " =>    RF  - satellite   reflections: ", r.RF_Sat);
    io::write_fmt(lun, "(a,g10.3)", " =>    RF2w- satellite   reflections: ", r.RF2w_Sat);
    return;
  }
  // This test comes before the one on itypd, so kinds with |ipow| of 2 or more get the short block
  // without RF whatever their itypd.
  if (std::abs(ipow) >= 2) {
    io::write_fmt(lun,
                  "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    Chi2(Intens): ',"
                  "g10.3/' =>  N_eff Reflect.: ',i6,' with I >',f6.2,' sigma')",
                  ph, r.RF2, r.RF2w, r.Chi2, r.N_eff, rmub);
  } else if (itypd == 2) {
    // For flipping ratios RF2 and RF2w hold the R(1-Flip) factors: R_Factors weights the
    // denominator of RF2w with (Flipobs - 1)^2 instead of Flipobs^2.
    io::write_fmt(lun, "(a,i3)", " => Phase:", ph);
    io::write_fmt(lun, "(a,g11.4)",
                  " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = ", r.RFlip);
    io::write_fmt(lun, "(a,g11.4)",
                  " =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = ", r.RFlipW);
    io::write_fmt(lun, "(a,g11.4)",
                  " =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    = ", r.RF2);
    io::write_fmt(lun, "(a,g11.4)",
                  " =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = ", r.RF2w);
    io::write_fmt(lun, "(a,g11.4)",
                  " =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = ", r.Chi2);
    io::write_fmt(lun, "(a,i6,a,f6.2,a)", " =>  N_eff Reflect.: ", r.N_eff, " with Rflip >", rmub, " sigma");
  } else {
    io::write_fmt(lun,
                  "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    RF  -factor : ',"
                  "g10.3/' =>    Chi2(Intens): ',g10.3/' =>  N_eff Reflect.: ',i6,' with I >',f6.2,' sigma')",
                  ph, r.RF2, r.RF2w, r.RF, r.Chi2, r.N_eff, rmub);
    if (nvk != 0 && final) {
      io::write_fmt(lun, "(a,g10.3)", " =>    RF2 - fundamental reflections: ", r.RF2_Fund);
      io::write_fmt(lun, "(a,g10.3)", " =>    RF  - fundamental reflections: ", r.RF_Fund);
      io::write_fmt(lun, "(a,g10.3)", " =>    RF2w- fundamental reflections: ", r.RF2w_Fund);
      io::write_fmt(lun, "(a,g10.3)", " =>    RF2 - satellite   reflections: ", r.RF2_Sat);
      io::write_fmt(lun, "(a,g10.3)", " =>    RF  - satellite   reflections: ", r.RF_Sat);
      io::write_fmt(lun, "(a,g10.3)", " =>    RF2w- satellite   reflections: ", r.RF2w_Sat);
    }
  }
}

// One listed slot, built by R_Factors in mode 1. The rows are filled by brace lists in field
// order, so moving a field changes what is stored without an error when the types agree.
struct Listing_Row {
  int g;
  // fo is negative for a cluster member. G is the slot's own calculated value, M its magnetic part
  // and L its lambda/2 part; dif_sig belongs to the whole cluster and stays 0 when the observation
  // is not counted.
  double fo, G, M, dif_sig, L;
  bool counted;
  bool member = false;  // a member of a cluster, listed before the observation that closes it
  // Ic is the calculated sum of the whole cluster. Both fields are set on closing rows and stay 0
  // on member rows.
  double Ic = 0.0, sig = 0.0;
};

// Magnetic interaction vector of observation g: with H the indices plus the
// propagation vector, e = GR H/|H| (contravariant) and e^ = H/|H|
// (covariant), mu = Mhv/(a, b, c): mu_perp = mu - e (e^ . mu), listed as
// (a mu_perp_x, b mu_perp_y, c mu_perp_z).  Mhv is the vector M times the
// phase multiplier that the magnetic kernel stored for the observation.
void interaction_vector(int p, int ph, int g, double mhv[6], double miv[6]) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const korv::Cell_Type& cell = phase.Cell;
  // Both results are cleared first because the function can return before miv is computed.
  for (int i = 0; i < 6; ++i) mhv[i] = miv[i] = 0.0;
  for (int i = 0; i < 3; ++i) {
    const std::complex<float> m = Magnetic_Structure_Factor_Component(p, g, i + 1);
    mhv[2 * i] = m.real();
    mhv[2 * i + 1] = m.imag();
  }
  const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(g, p));
  double H[3] = {double(c.h), double(c.k), double(c.l)};
  const int kv = ra.IHKL(g, p);
  // A kv outside the range of the phase's propagation vectors leaves H at the plain indices, so a
  // fundamental reflection with kv = 0 never reads Kvec_Values.
  if (kv >= 1 && kv <= std::min(std::abs(phase.Nvk), Max_Kvectors))
    for (int i = 0; i < 3; ++i) H[i] += phase.Kvec_Values(kv, i + 1);
  double GH[3] = {0.0, 0.0, 0.0}, h2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) GH[i] += cell.GR(i + 1, j + 1) * H[j];
    h2 += H[i] * GH[i];
  }
  // A zero H has no direction to project on, so miv stays zero while mhv is already filled.
  // Written this way round, the test also catches a NaN.
  if (!(h2 > 0.0)) return;
  const double hn = std::sqrt(h2);
  const double len[3] = {cell.cell_len(1), cell.cell_len(2), cell.cell_len(3)};
  // Real and imaginary parts are projected separately; they alternate in the arrays, real at 2i
  // and imaginary at 2i + 1.
  for (int part = 0; part < 2; ++part) {
    double mu[3], dot = 0.0;
    for (int i = 0; i < 3; ++i) {
      mu[i] = mhv[2 * i + part] / len[i];
      dot += (H[i] / hn) * mu[i];
    }
    // For a cubic cell of edge 10 with GR = 0.01 on the diagonal, H = (0, 0, 2) and mhv = (1, 2,
    // 3), mu is (0.1, 0.2, 0.3), hn is 0.2 and dot is 3, so the z part is 10 (0.3 - 0.1 * 3) = 0
    // and the result is (1, 2, 0).
    for (int i = 0; i < 3; ++i) miv[2 * i + part] = len[i] * (mu[i] - GH[i] / hn * dot);
  }
}

// Final listing of the observations of phase ph on unit 7 (its layout by the
// kind of data), the bad-reflection file (headed for every kind; lines for
// |Dif/sig| > 0.6 of the phase's largest, single-crystal F^2 and flipping
// ratios only), the flipping ratios on
// the reflection file (Hkl 2) and the counted observations sorted by
// sin(theta)/lambda on the profile file (Prf).  The bad-reflection file is
// the job code + "_bad_refl.hkl", written over by every final call: the
// last phase and pattern stay.
void Write_Integrated_Listing(int p, int ph, const std::vector<Listing_Row>& rows) {
  namespace io = korv::io;
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const Phase_Pattern_Type& st = Job.Phases(ph).Pattern(p);
  const int ipow = st.ipow;
  // Narrower than the flipping flag of R_Factors: with ipow 1, 2 or -2 the layout of that kind is
  // used even when itypd is 2.
  const bool flipping = st.itypd == 2 && std::abs(ipow) != 2 && ipow != 1;
  const bool mem = std::abs(pat.Fou) == 6;
  const bool cry4 = Job.Options.Cry == 4;
  const char* const mag_cols[2] = {"    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz",
                                   "         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz"};
  // 1. the profile file
  const bool prf = pat.Prf != 0;
  if (prf) {
    Open_Integrated_Profile_File(p, ph);
  }
  // 2. listing heading
  if (ipow == 2) {
    io::write_fmt(7, "(a,/,a,a,a,a)", " => Ical= scale*j*LP*Corr*F2  (C.W.)",
                  "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)",
                  "      Dif/sig        F2cal(Nuc+Mag)        jLP     Sinthet/lamb", mag_cols[0], mag_cols[1]);
  } else if (ipow == -2) {
    io::write_fmt(7, "(a,/,a,a,a,a)", " => Ical=  j*F2  (T.O.F.)",
                  "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)",
                  "      Dif/sig        F2cal(Nuc+Mag)        j      Sinthet/lamb", mag_cols[0], mag_cols[1]);
  } else if (flipping && mem) {
    io::write_fmt(7, "(a,/,a,a)", " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm, Mag(Obs) in uB:",
                  "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)      Mag(A)      Mag(B)",
                  "   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb  q2=sin^2(alpha)  Mag(Obs)     Sig(Mag)      "
                  "Sol.(+)        Sol.(-)");
  } else if (flipping) {
    io::write_fmt(7, "(a,/,a,a)", " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:",
                  "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)",
                  "      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)");
  } else {
    io::write_fmt(7, "(a,/,a,a,a,a)", " => F2cal= scale*Corr*F2",
                  "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)",
                  "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr", mag_cols[0], mag_cols[1]);
  }
  // File code 8 is written through unit 10, which is closed again once the rows are done.
  constexpr int hkl = 10;
  const bool hkl_file = flipping && pat.Hkl == 2;
  if (hkl_file) {
    Open_File_By_Code(8, p, ph);
    if (Run_Error_Flag) Stop_Warning_Box(Run_Error_Message, 1);
    io::write_fmt(hkl, "(a,/,a,a)", " => Flipping Ratios (I+/I-):",
                  "   h   k   l   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)",
                  "      Mag(A)      Mag(B)   Extinction(Yp)  (Ym)        (Ypm)       Sinthet/lamb    q2=sin^2(alpha)    "
                  "Mag(Obs)  Sig(Mag)");
  }
  // 3.-7. one entry per observation
  std::vector<Profile_Entry> prf_list;
  if (prf) prf_list.reserve(rows.size());
  // the largest |Dif/sig| of the last pass of the cycles (0 when none ran)
  const float max_ds = Max_Dif_Sig;
  // Indices into rows, not slots, since the file is written after the loop and needs fo and
  // dif_sig of the row as well.
  std::vector<int> bad;
  double mhv[6], miv[6];
  for (const Listing_Row& w : rows) {
    const int g = w.g;
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(g, p));
    const int kv = ra.IHKL(g, p), icod = ra.ICOD(g, p);
    const float s = ra.REFS(g, 4, p);
    const char* mark = w.counted ? "     " : " Excl";
    std::string_view extra = ra.extraSXinfo(g, p).view();
    // The text ends at the first NUL of its fixed-length field. find returns npos when there is
    // none, and the minimum then keeps the full length.
    extra = extra.substr(0, std::min(extra.find('\0'), extra.size()));
    const std::string info = "  " + std::string(korv::trimmed(extra));
    interaction_vector(p, ph, g, mhv, miv);
    const float G = static_cast<float>(w.G), M = static_cast<float>(w.M);
    if (w.member) {
      // Members are left out for ipow 0. The other kinds list them with blank observed columns,
      // because the negative fo is a marker and not a measured value.
      if (ipow == 0) continue;
      if (std::abs(ipow) == 2)
        io::write_fmt(7, "(4i4,i6,13x,f13.4,f14.4,20x,2f14.4,f14.5,2x,6f12.5,2x,6f12.5,2x,a)", c.h, c.k, c.l, kv,
                      ra.MLT(g, p), G, M, ra.FF(g, p), ra.CORR(g, p), s, mhv[0], mhv[1], mhv[2], mhv[3], mhv[4], mhv[5],
                      miv[0], miv[1], miv[2], miv[3], miv[4], miv[5], info);
      else
        io::write_fmt(7, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,2x,6f12.5,2x,6f12.5,2x,a)", c.h, c.k, c.l, kv, icod,
                      G, M, ra.CORR(g, p), mark, s, static_cast<float>(w.L), mhv[0], mhv[1], mhv[2], mhv[3], mhv[4],
                      mhv[5], miv[0], miv[1], miv[2], miv[3], miv[4], miv[5], info);
      continue;
    }
    const float fo = static_cast<float>(w.fo), Ic = static_cast<float>(w.Ic), ds = static_cast<float>(w.dif_sig);
    float prf_ds = ds;
    bool bad_kind = false;
    if (ipow == 1) {
      io::write_fmt(7, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,2x,6f12.5,2x,6f12.5)", c.h, c.k, c.l, kv, icod, G, M,
                    ra.CORR(g, p), mark, s, static_cast<float>(w.L), mhv[0], mhv[1], mhv[2], mhv[3], mhv[4], mhv[5],
                    miv[0], miv[1], miv[2], miv[3], miv[4], miv[5]);
      // The line above gives the slot's own contribution; this second line gives the observed
      // value and the calculated sum of the whole cluster, which are the two numbers compared.
      io::write_fmt(7, "(22x,2f13.4,14x,f14.4)", fo, Ic, ds);
    } else if (std::abs(ipow) == 2) {
      io::write_fmt(7, "(4i4,i6,13x,f13.4,f14.4,20x,2f14.4,f14.5,2x,6f12.5,2x,6f12.5)", c.h, c.k, c.l, kv, ra.MLT(g, p),
                    G, M, ra.FF(g, p), ra.CORR(g, p), s, mhv[0], mhv[1], mhv[2], mhv[3], mhv[4], mhv[5], miv[0], miv[1],
                    miv[2], miv[3], miv[4], miv[5]);
      io::write_fmt(7, "(22x,2f13.4,14x,f14.4,a)", fo, Ic, ds, mark);
    } else if (flipping) {
      // The calculated ratio is read from FF. D uses the plain stored sigma, whereas dif_sig of
      // the row includes the weighting scheme and is 0 for an uncounted ratio.
      const float rc = ra.FF(g, p), sg = ra.SIGM(g, p);
      // every ratio listed with its deviation, counted or not
      const float D = sg > 0.0f ? (fo - rc) / sg : 0.0f;
      // Mag(Obs), Sig(Mag): the moduli derived from the observation with
      // |Fou| 6, else the calculated magnetic modulus and no sigma
      const float mag = mem ? ra.ALFI(g, p) * static_cast<float>(std::cos(ra.FHASEN(g, p)))
                            : std::sqrt(ra.ASFA(g, p) * ra.ASFA(g, p) + ra.BSFA(g, p) * ra.BSFA(g, p));
      const float smag = mem ? ra.BETI(g, p) : 0.0f;
      if (mem)
        io::write_fmt(7, "(4i4,i6,10f12.4,a,6f14.5)", c.h, c.k, c.l, kv, icod, fo, rc, D, ra.GGI(g, p), ra.CCI(g, p),
                      ra.ASFA(g, p), ra.BSFA(g, p), ra.HALFL(g, p), ra.HALFG(g, p), ra.CORR(g, p), mark, s,
                      ra.GAM(g, p), mag, smag, ra.Aux_Arr(1, g, p), ra.Aux_Arr(2, g, p));
      else
        io::write_fmt(7, "(4i4,i6,10f12.4,a,2f14.5)", c.h, c.k, c.l, kv, icod, fo, rc, D, ra.GGI(g, p), ra.CCI(g, p),
                      ra.ASFA(g, p), ra.BSFA(g, p), ra.HALFL(g, p), ra.HALFG(g, p), ra.CORR(g, p), mark, s,
                      ra.GAM(g, p));
      if (hkl_file)
        io::write_fmt(hkl, "(3i4,i6,10f12.4,a,4f14.5)", c.h, c.k, c.l, icod, fo, rc, D, ra.GGI(g, p), ra.CCI(g, p),
                      ra.ASFA(g, p), ra.BSFA(g, p), ra.HALFL(g, p), ra.HALFG(g, p), ra.CORR(g, p), mark, s,
                      ra.GAM(g, p), mag, smag);
      bad_kind = true;
      // The row's index is its distance from the start of the vector, which holds because the loop
      // walks rows by reference.
      if (std::abs(D) > 0.6f * max_ds) bad.push_back(static_cast<int>(&w - rows.data()));
      // The profile file takes counted observations alone and at most 60 characters of the
      // additional text.
      if (prf && w.counted)
        prf_list.push_back({{s, fo, rc, sg, prf_ds}, c.h, c.k, c.l, kv, info.substr(0, std::min<size_t>(info.size(), 60))});
      // Skips the shared tail of the loop, which would otherwise enter the same ratio a second
      // time in the bad list and the profile list.
      continue;
    } else {
      // F2cal: the observation's own calculated value
      io::write_fmt(7, "(4i4,i6,2f13.4,2f14.4,f12.5,a,2f14.5,2x,6f12.5,2x,6f12.5)", c.h, c.k, c.l, kv, icod, fo, G, M, ds,
                    ra.CORR(g, p), mark, s, static_cast<float>(w.L), mhv[0], mhv[1], mhv[2], mhv[3], mhv[4], mhv[5],
                    miv[0], miv[1], miv[2], miv[3], miv[4], miv[5]);
      bad_kind = true;
    }
    // The limit is strict: with max_ds = 5 a deviation of 3.2 is listed and one of 2.9 is not.
    // With max_ds = 0, when no cycle ran, each counted reflection with a deviation other than zero
    // is listed.
    if (bad_kind && w.counted && std::abs(w.dif_sig) > 0.6 * max_ds) bad.push_back(static_cast<int>(&w - rows.data()));
    if (prf && w.counted)
      prf_list.push_back({{s, fo, Ic, static_cast<float>(w.sig), prf_ds}, c.h, c.k, c.l, kv,
                          info.substr(0, std::min<size_t>(info.size(), 60))});
  }
  // 8. the profile file, sorted by sin(theta)/lambda
  if (prf) {
    // Stable, so entries of equal sin(theta)/lambda keep the order in which R_Factors met them.
    std::stable_sort(prf_list.begin(), prf_list.end(),
                     [](const Profile_Entry& a, const Profile_Entry& b) { return a.v[0] < b.v[0]; });
    // Flipping ratios are often close to 1 and need six decimals; intensities get two. The column
    // widths are the same.
    const char* f = st.itypd == 2 ? "(f12.5,4f12.6,3i4,i5,a)" : "(f12.5,4f12.2,3i4,i5,a)";
    for (const Profile_Entry& e : prf_list) Write_Profile_Entry(17, f, e);
    Close_Run_Unit(17);
  }
  if (hkl_file) Close_Run_Unit(hkl);
  // every kind but a calculation job heads the file; powder kinds list no
  // observation in it
  if (cry4) return;
  const std::string code(korv::trimmed(Control_File_Code));
  const std::string name = code + "_bad_refl.hkl";
  constexpr int unit_bad = 77;
  // When the file cannot be opened the function ends here, with the listing and the profile file
  // already complete.
  if (!Open_Run_Output(unit_bad, name)) return;
  io::write_fmt(unit_bad, "(a,/,a)", "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
                "  ------------------------------------------------------------");
  io::write_fmt(unit_bad, "(a,a)", "  => PCR-file:", code + ".pcr");
  io::write_fmt(unit_bad, "(a,/,a)", "  => F2cal= scale*Corr*F2", "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ");
  for (int i : bad) {
    const Listing_Row& w = rows[static_cast<size_t>(i)];
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(w.g, p));
    const float G = flipping ? ra.FF(w.g, p) : static_cast<float>(w.G);  // the observation's own
    const float D = flipping && ra.SIGM(w.g, p) > 0.0f ? (static_cast<float>(w.fo) - ra.FF(w.g, p)) / ra.SIGM(w.g, p)
                                                        : static_cast<float>(w.dif_sig);
    io::write_fmt(unit_bad, "(4i4,i6,2f13.4,f14.4)", c.h, c.k, c.l, ra.IHKL(w.g, p), ra.ICOD(w.g, p),
                  static_cast<float>(w.fo), G, D);
  }
  Close_Run_Unit(unit_bad);
}

}  // namespace

namespace {

// laue_data: the observations of a Laue pattern (every stored one by its
// own phase, no lambda/2 term); laue_pass: the Laue R-factor pass itself
// (its block, no largest Dif/sig, the correction file).
Integrated_R_Type R_Factors(int p, int ph, int mode, int npar_atoms, int plot, bool laue_data, bool laue_pass);

}  // namespace

// Uni 10 marks a Laue pattern: its observations are then selected by their own phase, but the pass
// still uses the ordinary block, listing and Max_Dif_Sig.
Integrated_R_Type Integrated_R_Factors(int p, int ph, int mode, int npar_atoms, int plot) {
  return R_Factors(p, ph, mode, npar_atoms, plot, Job.Patterns(p).Uni == 10, false);
}

// Mode 0 is turned into 2, so the Laue pass prints no block during the cycles and gives no warning
// about too few observations. Mode 1 goes through to the Laue listing.
Integrated_R_Type Laue_R_Factors(int p, int ph, int mode, int npar_atoms, int plot) {
  return R_Factors(p, ph, mode == 0 ? 2 : mode, npar_atoms, plot, true, true);
}

namespace {

// Needs the calculated arrays of the pattern (FF, CORR, Mag_Int) and the observed sums in st to be
// filled beforehand. Besides its return value it updates the phase's statistics in st and pph, the
// plot arrays and, in a calculation job, FOBS.
Integrated_R_Type R_Factors(int p, int ph, int mode, int npar_atoms, int plot, bool laue, bool laue_pass) {
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(p);
  Pattern_Phase_Type& pph = pat.Phase(ph);
  Refine_Phase_Type& phase = Job.Phases(ph);
  Phase_Pattern_Type& st = phase.Pattern(p);
  const Phase_Pattern_Params& pp = pph.Params;
  const int maxr = Run_Dimensions.MaxREFLX;
  const bool flipping = st.itypd == 2;
  const bool cry4 = Job.Options.Cry == 4;
  Integrated_R_Type r;

  // 1. lambda/2 switch and companion slots (as the least-squares pass)
  const float x_half = pp.Values(Slot_Lambda_Half);
  // The lambda/2 term is switched on by a refined parameter, even one whose value is zero, or by a
  // fixed value above 1e-4.
  const bool half = !laue && (pp.Numbers(Slot_Lambda_Half) != 0 || x_half > 1.0e-4f);
  int T = 0;
  // T counts the stored reflections of all phases; the lambda/2 companions lie below that block,
  // counted down from the top. With maxr = 1000 and T = 300 the first companion of this call is
  // slot 699 and the next is 698.
  for (int j = 1; j <= Job.Options.Nph; ++j) T += Job.Phases(j).Pattern(p).Int_NRef;
  int companions = 0;

  // 3. sums
  if (mode == 0 && !laue_pass) Max_Dif_Sig = 0.0f;
  double sumF2w = 0.0, sumF2w_f = 0.0, sumF2w_s = 0.0;
  double num2 = 0.0, num1 = 0.0, num2_f = 0.0, num1_f = 0.0, num2_s = 0.0, num1_s = 0.0;
  double chi = 0.0, chi_f = 0.0, chi_s = 0.0;
  // Variances are multiplied by the chi2 of the previous call once it exceeds 0.1. RF2w is
  // unaffected, since the factor cancels between chi and sumF2w, but the new Chi2 is divided by
  // it.
  const bool chi_scaled = pph.RMuc > 0.9f && st.Chi2_Int > 0.1f;
  // Taken before the loop because st.Chi2_Int is overwritten with the new result at the end.
  const float prev_chi2 = st.Chi2_Int;
  double Ic = 0.0;
  const int nref = st.Int_NRef;
  // final listing: one row per closing observation, the bad ones after the
  // pass against this phase's own largest |Dif/sig|
  std::vector<Listing_Row> rows;
  // The lower limit of 0 matters: a negative count cast to size_t would ask for an enormous
  // reservation.
  if (mode == 1) rows.reserve(static_cast<size_t>(std::max(nref, 0)));
  // With no reflections last is first - 1 and the loop has nothing to visit; a Laue pattern
  // replaces both limits below.
  int first = Integrated_Block_First(p, ph), last = first + nref - 1;
  // a Laue pattern: every stored observation, taken by its own phase
  if (laue) Laue_Observation_Range(p, first, last);
  // Fourier and maximum-entropy records of the final pass: the slots of the
  // open cluster with their scales, and its entries
  const int fou = pat.Fou;
  const bool exports = mode == 1 && fou != 0 && !laue_pass;  // Laue: with its listing
  std::vector<int> cluster;
  std::vector<float> cluster_scale;
  std::vector<Fourier_Entry> entries;
  if (exports) {
    // Layouts 1 and 2 separate the phases on unit 9 by this heading line; the other layouts get
    // none.
    if ((std::abs(fou) == 1 || std::abs(fou) == 2) && korv::io::unit_connected(9))
      korv::io::write_fmt(9, "(a,i3,1x,a30)", " Phase No.: ", ph, korv::fixed_text(phase.Phase_Name, 30));
    cluster.reserve(256);
    cluster_scale.reserve(256);
    entries.resize(256);
    if (std::abs(fou) == 6 && Integrated_MEM.Data) Integrated_MEM.Data(ph, p);
  }
  double rmag_num = 0.0, rmag_den = 0.0;
  // the plot points of the counted observations (Ls2 4, Ipr >= 0): x =
  // sin(theta)/lambda, observed and calculated values, from point 1 on,
  // as many as the pattern's columns hold
  const bool feed = pat.Ls2 == 4 && pat.Ipr >= 0 && p <= ra.TXV.cols() && p <= ra.Y.cols() && p <= ra.YC.cols();
  const int plot_cap = feed ? std::min({ra.TXV.rows(), ra.Y.rows(), ra.YC.rows()}) : 0;
  int plot_points = 0;
  // Highest valid scale or domain number: the number of domains if the phase has them, otherwise
  // 24. With three domains a code of 4 counts as beyond.
  const int max_index = phase.N_Domains > 0 ? std::min(phase.N_Domains, 24) : 24;
  // The walk is downwards on purpose: the members of a cluster lie in higher slots than the
  // observation that closes it, so their calculated values are in Ic when it is reached. The
  // companion slots are also taken in this order.
  for (int g = last; (laue || nref > 0) && g >= first && g >= 1; --g) {
    if (laue && Laue_Own_Phase(p, g) != ph) continue;
    const int kv = ra.IHKL(g, p);
    // The signs of the codes are dropped; the absolute values select the scale or the domain.
    const int icod = std::abs(ra.ICOD(g, p)), iww = std::abs(ra.IWW(g, p));
    // An observation of a scale or domain the phase has not is left out as
    // the cycles leave it out: nothing calculated, no companion, not counted
    // (a cluster it would close is dropped).
    const bool beyond = icod > max_index || iww > max_index;
    double G = 0.0, L_term = 0.0, M_term = 0.0, S_g = 0.0;
    // A slot with code 0 has no main term, but can still carry a lambda/2 contribution.
    if ((icod != 0 || half) && !beyond) {
      const int nd = std::clamp(phase.N_Domains, 0, 24);
      double S = pp.Values(Scale_Slot_Table[std::min(icod != 0 ? icod : iww, 24)]);
      if (nd > 0 && icod != 0) {
        // twin domains: Scale X(m), the last fraction the rest
        double x = 1.0;
        if (icod < nd) {
          x = pp.Values(Scale_Slot_Table[icod + 1]);
        } else {
          // With three domains and stored fractions 0.5 and 0.3, codes 1 and 2 read these values
          // and code 3 gets 1 - 0.5 - 0.3 = 0.2. A scale of 10 then gives S = 5, 3 and 2.
          for (int q = 1; q < nd; ++q) x -= pp.Values(Scale_Slot_Table[q + 1]);
        }
        S = icod <= nd ? pp.Values(1) * x : 0.0;
      }
      S_g = S;
      double L = 0.0;
      if (half && iww != 0) {
        // The counter moves on for each slot with a non-zero iww, even when gc falls below 1 and
        // the term is left at zero. Skipping a step would shift all later companions to the wrong
        // slot.
        const int gc = maxr - T - (++companions);
        if (gc >= 1) L = S * x_half * ra.CORR(gc, p) * ra.FF(gc, p);
      }
      G = (icod != 0 ? S * ra.CORR(g, p) * ra.FF(g, p) : 0.0) + L;
      L_term = L;
      M_term = icod != 0 ? S * ra.CORR(g, p) * ra.Mag_Int(g, p) : 0.0;
      if (flipping) G = ra.FF(g, p);  // the flipping ratio itself, as the pass fits it (CORR holds its y0)
      if (cry4) {
        // the observation is the value stored: compared with itself
        ra.FOBS(g, p) = static_cast<float>(G);
        // Read back from the single-precision array so that G equals the stored observation
        // exactly and no rounding difference remains between them.
        G = ra.FOBS(g, p);
      }
    }
    // Sums over the open cluster and is compared once, at the closing observation.
    Ic += G;
    const double fo = ra.FOBS(g, p), sig = ra.SIGM(g, p);
    // Collected before the member test below, so that members reach Cluster_Fourier_Entries
    // together with the closing slot, which ends up last.
    if (exports) {
      cluster.push_back(g);
      cluster_scale.push_back(static_cast<float>(S_g));
    }
    // The negative sign is the marker; zero already closes. With stored values -1, -1 and 95 and
    // calculated values 30, 20 and 40, the first two slots only add to Ic, and the third compares
    // 95 with 90.
    if (fo < 0.0) {  // a cluster member
      if (mode == 1) rows.push_back({g, fo, G, M_term, 0.0, L_term, icod != 0, true});
      continue;
    }
    const bool counted = !beyond && icod != 0 && Observed_Integrated(fo, sig, pph.RMub, false);  // Fo >= RMub sigma, ratios too
    // Stays 0 for an observation that is not counted, which keeps it out of Max_Dif_Sig and of the
    // F^2 entries in the bad-reflection file.
    double dif_sig = 0.0;
    if (counted) {
      ++r.N_eff;
      if (plot_points < plot_cap) {
        ++plot_points;
        ra.TXV(plot_points, p) = ra.REFS(g, 4, p);
        ra.Y(plot_points, p) = static_cast<float>(fo);
        ra.YC(plot_points, p) = static_cast<float>(Ic);
      }
      const double d = fo - Ic;
      // The absolute value keeps the root real if the calculated sum is negative.
      const double d1 = std::abs(std::sqrt(fo) - std::sqrt(std::abs(Ic)));
      (kv != 0 ? num2_s : num2_f) += std::abs(d);
      (kv != 0 ? num1_s : num1_f) += d1;
      num2 += std::abs(d);
      num1 += d1;
      // The weight of the observation is q / V. Iwg values other than 1, 2 and 3 keep q = 1 and
      // the measured variance.
      double q = 1.0, V = sig * sig;
      if (pat.Iwg == 1) {
        V = st.Mean_Variance;
      } else if (pat.Iwg == 2) {
        // the agreement factors take 0.04 P^2 (the cycles fit 0.01 P^2)
        const double P = (fo + 2.0 * Ic) / 3.0;
        // For fo = 100, Ic = 85 and sig = 4, P is 90 and V is 16 + 0.04 * 8100 = 340.
        V = sig * sig + 0.04 * P * P;
      } else if (pat.Iwg == 3) {
        const auto& w = pat.WGHT.Par;
        // w(6) sets the share of the observed value in P; a value of 1/3 gives the same P as
        // scheme 2.
        const double P = w(6) * fo + (1.0 - w(6)) * Ic, s = ra.REFS(g, 4, p);
        V = sig * sig + w(4) + w(5) * s + (w(1) * P) * (w(1) * P) + w(2) * P;
        // A negative w(3) weakens reflections at small sin(theta)/lambda, down to weight 0 at s =
        // 0; a positive one strengthens those at large s. Between -1e-4 and 1e-4 q stays 1.
        if (w(3) < -1.0e-4f) q = 1.0 - std::exp(w(3) * s * s);
        else if (w(3) > 1.0e-4f) q = std::exp(w(3) * s * s);
      }
      if (chi_scaled) V *= prev_chi2;
      // a variance that vanishes or is negative (scheme 3 with negative
      // terms) is held at 1e-10, as in the cycles; any positive one stands
      if (!(V > 0.0)) V = 1.0e-10;
      const double c = q * d * d / V;
      chi += c;
      (kv != 0 ? chi_s : chi_f) += c;
      // A flipping ratio of 1 means no difference between the two beam polarisations, so the
      // weighted denominator measures the distance from 1.
      const double W = flipping ? (fo - 1.0) * (fo - 1.0) : fo * fo;
      sumF2w += q * W / V;
      (kv != 0 ? sumF2w_s : sumF2w_f) += q * W / V;
      // Keeps the sign of fo - Ic, and its square is the term c added to chi.
      dif_sig = d * std::sqrt(q / V);
    }
    if (mode == 0 && !laue_pass) Max_Dif_Sig = std::max(Max_Dif_Sig, static_cast<float>(std::abs(dif_sig)));
    if (mode == 1) rows.push_back({g, fo, G, M_term, dif_sig, L_term, counted, false, Ic, sig});
    if (exports) {
      int n = 0;
      if (flipping) {
        const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(g, p));
        // Flipping ratios give a single entry per observation, so the first element of the buffer
        // is enough.
        Fourier_Entry& e = entries[0];
        e.h = c.h;
        e.k = c.k;
        e.l = c.l;
        e.A = ra.ASFA(g, p);
        e.B = ra.BSFA(g, p);
        e.Fc = std::sqrt(e.A * e.A + e.B * e.B);
        e.s = ra.REFS(g, 4, p);
        e.phi = ra.FHASEN(g, p) * Rad_To_Deg;
        // Without |Fou| 6 there is no observed modulus: Fo repeats the calculated one, with a
        // token sigma.
        e.Fo = e.Fc;
        e.sig = 1.0e-6f;
        // ALFI and BETI hold the modulus derived from the observed ratio and its sigma. The same
        // observations, counted or not, feed the R_Mag factor.
        if (std::abs(fou) == 6) {
          e.Fo = ra.ALFI(g, p);
          e.sig = ra.BETI(g, p);
          rmag_num += std::abs(std::abs(ra.ALFI(g, p)) - std::abs(ra.ASFA(g, p)));
          rmag_den += std::abs(ra.ALFI(g, p));
        }
        n = 1;
      } else {
        // The buffer starts at 256 entries and grows to the largest cluster, so the cap passed
        // below cuts nothing off.
        if (entries.size() < cluster.size()) entries.resize(cluster.size());
        n = Cluster_Fourier_Entries(p, cluster.data(), cluster_scale.data(), static_cast<int>(cluster.size()),
                                    entries.data(), static_cast<int>(entries.size()));
      }
      Write_Fourier_Entries(fou, flipping, entries.data(), n, counted ? "     " : " Excl");
      // The next cluster has to start empty; clearing keeps the memory already reserved.
      cluster.clear();
      cluster_scale.clear();
    }
    // Restarts the calculated sum for the next cluster. Members still open when the range ends are
    // not compared.
    Ic = 0.0;
  }

  // 5. the plot: the shown pattern takes the points of this call
  if (feed && p == std::max(Job.Options.Plot_Pattern, 1)) {
    // The points were numbered from 1 in the loop, so their count is also the last valid index.
    // Other patterns fill their columns without touching the display.
    pat.NPTS = plot_points;
    Refresh_Plot(plot);
  }

  // 7. agreement factors; empty sums give 0, not a division by zero
  auto ratio = [](double n, double d) { return d > 0.0 ? static_cast<float>(100.0 * n / d) : 0.0f; };
  // For chi = 4 and a weighted sum of 400 the result is 100 * sqrt(0.01) = 10.
  auto root = [](double n, double d) { return d > 0.0 ? static_cast<float>(100.0 * std::sqrt(n / d)) : 0.0f; };
  st.SumF2w = static_cast<float>(sumF2w);
  st.SumF2w_Fund = static_cast<float>(sumF2w_f);
  st.SumF2w_Sat = static_cast<float>(sumF2w_s);
  // The denominators come from st and are not summed here, while the numerators cover counted
  // observations alone; both have to follow the same selection for the factors to be meaningful.
  r.RF2 = ratio(num2, st.SumF2);
  r.RF = ratio(num1, st.SumF);
  r.RF2w = root(chi, sumF2w);
  // chi^2 per degree of freedom: the reader's count of observed
  // reflections (Nobserv) less the refined atom parameters; over 1 when
  // there are no more of them than parameters
  if (st.Int_NObs <= npar_atoms && mode != 2)
    Show_Message_Int(" WARNING: no more observations than refined atom parameters, phase:", ph, 0.0f, 1);
  // 120 observed reflections and 20 parameters give 100 degrees of freedom; 15 and 20 give 1.
  const int dof = std::max(st.Int_NObs - npar_atoms, 1);
  r.Chi2 = static_cast<float>(chi / dof);
  if (flipping) {
    // The denominators are held at 1 or more, so a small or empty sum cannot blow up the factor.
    r.RFlip = ratio(num2, std::max(static_cast<double>(st.SumFlip), 1.0));
    r.RFlipW = root(chi, std::max(static_cast<double>(st.SumFlipW), 1.0));
  }
  if (phase.Nvk != 0) {
    // Below this limit the group is treated as empty and its factors keep the defaults of
    // Integrated_R_Type.
    if (st.SumF_Fund > 1.0f) {
      r.RF2_Fund = ratio(num2_f, st.SumF2_Fund);
      r.RF_Fund = ratio(num1_f, st.SumF_Fund);
      r.RF2w_Fund = root(chi_f, sumF2w_f);
    }
    if (st.SumF_Sat > 1.0f) {
      r.RF2_Sat = ratio(num2_s, st.SumF2_Sat);
      r.RF_Sat = ratio(num1_s, st.SumF_Sat);
      r.RF2w_Sat = root(chi_s, sumF2w_s);
    }
  }
  // The sums are filled by a final pass over flipping ratios with |Fou| 6; otherwise R_Mag keeps
  // its default.
  if (rmag_den > 0.0) r.R_Mag = static_cast<float>(100.0 * rmag_num / rmag_den);
  // Kept for the next call, which may scale its variances with this value.
  st.Chi2_Int = r.Chi2;
  st.Chi2_Int_Stored = true;
  st.RF_Int = r.RF;
  st.RF2w_Int = r.RF2w;
  st.N_Eff_Int = r.N_eff;
  pph.R_Bragg = r.RF2;
  // In modes 1 and 2 this is the value left by an earlier mode 0 call, not one from the pass just
  // made.
  r.Max_Dif_Sig = Max_Dif_Sig;

  // 8. output
  // the final heading on units 7 and 8, then the block to the summary and
  // again to the listing
  auto final_block = [&](bool laue_block) {
    for (int lun : {7, 8}) {
      korv::io::write_fmt(lun, "(/,a)", "     -----------------------------------------------------");
      korv::io::write_fmt(lun, "(a,i3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", p);
      korv::io::write_line(lun, "     -----------------------------------------------------");
    }
    for (int lun : {8, 7}) write_block(lun, ph, r, st.ipow, st.itypd, phase.Nvk, pph.RMub, true, laue_block);
  };
  if (mode == 0) {
    // During the cycles the block goes to the listing alone and without the fundamental part; the
    // messages below repeat its main numbers.
    write_block(7, ph, r, st.ipow, st.itypd, phase.Nvk, pph.RMub, false);
    Show_Message_Int(" => Phase:", ph, 0.0f, 1);
    if (std::abs(st.ipow) < 2 && st.itypd == 2) {
      // flipping ratios, as the listing block names them
      Show_Message_Int(" =>    R(Flip)   -factor : ", 0, r.RFlip, 2);
      Show_Message_Int(" =>    R(Flip)W  -factor : ", 0, r.RFlipW, 2);
      Show_Message_Int(" =>    R(1-Flip) -factor : ", 0, r.RF2, 2);
      Show_Message_Int(" =>    R(1-Flip)W-factor : ", 0, r.RF2w, 2);
      Show_Message_Int(" =>    Chi2(I+/I-)       : ", 0, r.Chi2, 2);
      Show_Message_Int(" =>    N_eff Reflections : ", r.N_eff, pph.RMub, 3, "* sigma < Int");
    } else {
      Show_Message_Int(" =>    RF2 -factor : ", 0, r.RF2, 2);
      Show_Message_Int(" =>    RF2w-factor : ", 0, r.RF2w, 2);
      if (std::abs(st.ipow) < 2) Show_Message_Int(" =>    RF  -factor : ", 0, r.RF, 2);
      Show_Message_Int(" =>    Chi2(Intens): ", 0, r.Chi2, 2);
      Show_Message_Int(" =>  N_eff Reflect.: ", r.N_eff, pph.RMub, 3, "* sigma < Int");
    }
    if (phase.Nvk != 0) {
      Show_Message_Int(" => RF2-satellites : ", 0, r.RF2_Sat, 2);
      Show_Message_Int(" => RF -satellites : ", 0, r.RF_Sat, 2);
    }
  } else if (mode == 1 && laue_pass) {
    // The Laue listing has its own row type, filled by position; the lambda/2 term and sigma are
    // not handed over.
    std::vector<Laue_Listing_Row> laue_rows(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      laue_rows[i] = {rows[i].g, rows[i].fo, rows[i].G, rows[i].M, rows[i].dif_sig, rows[i].Ic, rows[i].counted,
                      rows[i].member};
    Write_Laue_Final_Listing(p, ph, laue_rows);
    final_block(true);
    Write_Laue_Correction_File(p, ph);
  } else if (mode == 1) {
    // the observations listed, the exports closed and merged, then the block
    Write_Integrated_Listing(p, ph, rows);
    // the Fourier files after the last phase: closed, or merged (Fou 5)
    if (ph == Job.Options.Nph) {
      // Unit 9 is shared by all phases, which is why this waits for the last one. It is flushed
      // first so that buffered lines are written out before closing or merging.
      if (std::abs(fou) == 6) {
        korv::io::flush_unit(9);
        Close_Run_Unit(9);
        if (Integrated_MEM.Close) Integrated_MEM.Close();
      } else if (fou == 5 && korv::io::unit_connected(9)) {
        korv::io::flush_unit(9);
        // Merging works on unit 9 itself and so has to come before the unit is closed. It applies
        // to Fou = 5, not to -5.
        Merge_Fourier_Reflections(9, 1);
        Close_Run_Unit(9);
      }
    }
    if ((std::abs(phase.Jbt) == 1 || std::abs(phase.Jbt) == 5) && phase.Pcr.Mag_Merge) Merge_Magnetic_Reflections(p, ph);
    final_block(laue_pass);
    // Written after the block, on the summary and the listing, because the block itself has no
    // R_Mag line.
    if (flipping && std::abs(fou) == 6) {
      for (int lun : {8, 7})
        korv::io::write_fmt(lun, "(a,g11.4)",
                            " =>    R_Mag-factor      = 100 x      Sum(||Fmag(obs)|-|Fmag(cal)||)/Sum(|Fmag(obs)|)    =",
                            r.R_Mag);
      Show_Message_Int(" =>    R_Mag-factor(%)   : ", 0, r.R_Mag, 2);
    }
  }
  return r;
}

}  // namespace

// Calculation job for one pattern: simulates the data of all phases, then computes the factors and
// writes the intensity file phase by phase. Returns 0 or the first non-zero status of the file
// writing.
int SX_Calculation_Pass(int p) {
  const int nph = Job.Options.Nph;
  // the beam polarisations of the control file's single-crystal line
  Integrated_State.polarp = Job.Options.Polarp;
  // Both polarisations have to be in the shared state before the simulation below starts.
  Integrated_State.polarm = Job.Options.Polarm;
  // The data type of the first phase decides for the whole pattern; without phases the intensity
  // branch is taken.
  if (nph >= 1 && Job.Phases(1).Pattern(p).itypd == 2) {
    // One element more than the number of phases, which leaves room for phase numbers counted from
    // 1.
    std::vector<float> ratios(static_cast<size_t>(nph) + 1, 0.0f);
    Simulate_Flipping_Ratios(p, ratios.data());
  } else {
    Simulate_SX_Intensities(p);
  }
  int ios = 0;
  for (int ph = 1; ph <= nph; ++ph) {
    if (Job.Patterns(p).Uni == 10)
      Laue_R_Factors(p, ph, 2);
    else
      Integrated_R_Factors(p, ph, 2);
    // CODE.int, replaced by every call: the last phase and pattern stay
    const int r = Write_SX_Int_File(ph, p, Job.Phases(ph).Pattern(p).Int_NRef);
    // The first failure is kept, and the remaining phases are still processed.
    if (ios == 0) ios = r;
  }
  return ios;
}

}  // namespace refine
