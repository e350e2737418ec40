// The calculated profile of one phase in a pattern (.sub).
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_peak_shapes.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

// Kept between calls and enlarged only when a pattern has more points than it holds. After a
// shorter pattern the tail still has old values, so only entries 1 to NPTS of the latest pattern
// are meaningful.
korv::Array1<float> Phase_Profile;

// Recomputes the profile of phase ph point by point from the stored reflection data, then writes
// it out. For each point it sums the reflections listed in KR_First to KR_Last that belong to this
// phase. The magnetic flag takes the intensity from Mag_Int instead of FF.
void Write_Phase_Contributions(int p, int ph, bool magnetic) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  Pattern_Phase_Type& pp = pat.Phase(ph);
  const Phase_Pattern_Params& par = pp.Params;
  const std::string name = Output_File_Name(Control_File_Code, p, ph, ".sub", Suffix_Patterns());
  if (!Open_Output(23, name)) {
    // the open message in the stop box: the program stops
    Stop_Warning_Box(io::fmt("(a,a,a,i2)", " => Error opening file: ", name, " Unit:", 23), 1);
    return;
  }
  const float zero = pat.Pattern_Values(1), sycos = pat.Pattern_Values(2), sysin = pat.Pattern_Values(3);
  const std::string pname = korv::fixed_text(Job.Phases(ph).Phase_Name, 30);
  int ios = io::io_ok;
  if (pat.Const_Step != 0)
    ios = io::write_fmt(23, "(f10.4,f10.6,f10.4,a,i3,1x,a30)", pat.Thmin - zero, pat.Step, pat.Thmax - zero,
                        "   ! Phase No: ", ph, pname);
  else
    ios = io::write_fmt(23, "(a,i3,1x,a30)", "! Phase No.: ", ph, pname);
  Show_Message_Int(" Contribution to Yi for phase: ", ph, 0.0f, 1);
  const int n = pat.NPTS;
  if (Phase_Profile.size() < n) Phase_Profile = korv::Array1<float>(n, 0.0f);
  const int npr = pp.Npr;
  const float wdt2 = pat.Wdt * pat.Wdt;
  // Pattern_Values(3) has two roles: as sysin it scales the sine shift when Uni is 0, and here it
  // joins the instrumental term as the coefficient of d squared (Uni 1) or of 1/d squared (Uni 2).
  const float d2 = pat.Pattern_Values(3) + pat.Pcr.IRF_Dtt2;
  constexpr float rad = 0.017453292f;
  const int maxr = Run_Arrays.IREFS.rows();
  for (int i = 1; i <= n; ++i) {
    const float x = Run_Arrays.TXV(i, p);
    double sum = 0.0;
    const int r1 = Run_Arrays.KR_First(i, p), r2 = Run_Arrays.KR_Last(i, p);
    // An empty or out-of-range window leaves the sum at 0, so the point gets only its background,
    // if that is wanted.
    if (r1 >= 1 && r2 >= r1 && r2 <= maxr) {
      for (int l = r1; l <= r2; ++l) {
        // The window mixes the reflections of all phases, and the phase in the packed code picks
        // out the ones wanted.
        if (Unpack_Reflection_Code(Run_Arrays.IREFS(l, p)).phase != ph) continue;
        const float P = Run_Arrays.REFS(l, 2, p), H = Run_Arrays.REFS(l, 1, p);
        if (H <= 0.0f) continue;
        const float tant = std::tan(0.5f * P * rad);
        bool asym = P <= pat.AsyLim;
        float s = 0.0f;
        const float d = Run_Arrays.REFS(l, 4, p);
        if (pat.Uni == 0) {
          const float tt = P * rad;
          const float kappa = pat.Pcr.Alt_Angle_Form ? std::cos(tt) : std::cos(0.5f * tt);
          s = (sysin + par.Values(97)) * std::sin(tt) + par.Values(95) + (sycos + par.Values(96)) * kappa;
        } else if (pat.Uni == 1) {
          asym = false;
          // With profile 10 the shift cancels the zero added below, so T equals P.
          s = npr == 10 ? -zero : d2 * d * d + pat.Pcr.IRF_Zero;
        } else if (pat.Uni == 2) {
          s = d != 0.0f ? d2 / (d * d) : 0.0f;
        }
        const float T = zero + P + s;
        const float delta = x - T;
        const float hl = Run_Arrays.HALFL(l, p);
        // Profile 11 has two widths: points above the peak position use HALFL, points at or below
        // it use H.
        const float w = (npr == 11 && delta > 0.0f) ? hl * hl : H * H;
        // The cutoff is Wdt widths from the peak, compared as squares to avoid a root. The test on
        // w comes first so that the division never meets zero.
        if (w <= 0.0f || delta * delta / w > wdt2) continue;
        float A = 1.0f;
        if (asym) {
          float e2 = 0, e3 = 0;
          Gauss_Asymmetry_Terms(delta / H, e2, e3);
          const float tan2t = std::fabs(P - 90.0f) < 1.0e-5f ? 1.0e37f : std::tan(P * rad);
          A = 1.0f - (par.Values(14) * e2 + par.Values(35) * e3) / tant -
              (par.Values(36) * e2 + par.Values(37) * e3) / tan2t;
          // A small positive floor keeps strong asymmetry from flipping the sign of the
          // contribution.
          if (A <= 0.0f) A = 1.0e-4f;
        }
        // Must run before Profile_Value, which depends on the shape set for this reflection, such
        // as its own mixing value in profile 7.
        Set_Reflection_Shape(p, ph, l, x, T);
        const float omega = Profile_Value(p, npr, delta * delta / w, T);
        const float f2 = magnetic ? Run_Arrays.Mag_Int(l, p) : Run_Arrays.FF(l, p);
        sum += double(Run_Arrays.CORR(l, p)) * par.Values(1) * Run_Arrays.REFS(l, 3, p) * omega * A * f2;
      }
    }
    // Ipr 2 leaves the background out. Otherwise it is added: a peak of 1127.32 on a background of
    // 20 is written as 1147.
    Phase_Profile(i) = static_cast<float>(sum) + (pat.Ipr == 2 ? 0.0f : Background(i, p));
  }
  std::string line;
  line.reserve(96);
  auto keep = [&](int st) {
    if (ios == io::io_ok) ios = st;
  };
  if (pat.Const_Step != 0) {
    for (int i = 1; i <= n; ++i) {
      Append_I(line, Nearest_Int(Phase_Profile(i)), 8);
      if (i % 10 == 0 || i == n) {
        keep(io::write_line(23, line));
        line.clear();
      }
    }
  } else if (pat.Uni == 0 || pat.Uni == 1) {
    for (int i = 1; i <= n; ++i) {
      const float x = Run_Arrays.TXV(i, p);
      float xc = x - zero;
      if (pat.Uni == 0) {
        const float kappa = pat.Pcr.Alt_Angle_Form ? std::cos(x * rad) : std::cos(0.5f * x * rad);
        xc = x - (zero + sysin * std::sin(0.5f * x * rad) + sycos * kappa);
      }
      line.clear();
      Append_F(line, xc, 14, 6);
      Append_F(line, Phase_Profile(i), 14, 4);
      keep(io::write_line(23, line));
    }
  }
  Close_Output(23, name, ios);
}

}  // namespace refine
