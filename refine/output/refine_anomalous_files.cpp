// Anomalous-difference plot files of a resonant and a non-resonant pattern.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_profile_ed.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_profile_tof.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

// Resamples y from the n points x onto m evenly spaced values x0, x0 + dx and so on, and replaces
// y by the result, so y changes length from n to m. x has to be ascending and is left alone, which
// lets one set of abscissas serve several calls. With x = 1, 2, 4 and y = 10, 20, 40, the grid
// value 3 gives 20 + (3 - 2) * 20 / 2 = 30.
void Interpolate_On_Grid(int n, const std::vector<double>& x, std::vector<double>& y, double x0, double dx, int m) {
  std::vector<double> out(static_cast<size_t>(std::max(m, 0)), 0.0);
  int i = 0;  // 0-based interval start, carried on from the previous grid value
  for (int k = 0; k < m; ++k) {
    const double g = x0 + k * dx;
    while (i + 1 < n && g > x[static_cast<size_t>(i + 1)]) ++i;
    // Both ends are tested because the scan above also stops below the first point and beyond the
    // last one. Such grid values keep the initial 0, as do all of them when n is 1 and there is no
    // interval.
    if (i + 1 < n && x[static_cast<size_t>(i)] <= g && g <= x[static_cast<size_t>(i + 1)]) {
      const double x1 = x[static_cast<size_t>(i)], x2 = x[static_cast<size_t>(i + 1)];
      const double y1 = y[static_cast<size_t>(i)], y2 = y[static_cast<size_t>(i + 1)];
      // Two points at the same abscissa would divide by zero, so the first ordinate is taken
      // there.
      out[static_cast<size_t>(k)] = x2 > x1 ? y1 + (g - x1) * (y2 - y1) / (x2 - x1) : y1;
    }
  }
  // y is replaced after the loop, since the old ordinates are read up to the last grid value.
  y.assign(out.begin(), out.end());
}

namespace {

// Reduced variable and LP-corrected intensities of one pattern; a point at
// theta = 0 has no Lorentz factor and keeps 0.
void Corrected(int p, int npts, std::vector<double>& s, std::vector<double>& o, std::vector<double>& c) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const double zero = pat.Pattern_Values(1), lambda = pat.Pattern_Lambda(1), pz = pat.Rpolarz;
  s.assign(static_cast<size_t>(npts), 0.0);
  o = s;
  c = s;
  for (int i = 1; i <= npts; ++i) {
    // The abscissa is 2theta in degrees: the zero shift comes off first, then the half angle is
    // turned into radians.
    const double th = 0.5 * (Run_Arrays.TXV(i, p) - zero) * M_PI / 180.0;
    const double st = std::sin(th), ct = std::cos(th);
    // Set before the Lorentz test below, so that a skipped point still has its place on the axis
    // used for interpolation. A zero wavelength gives 0 instead of a division by zero.
    s[static_cast<size_t>(i - 1)] = lambda != 0.0 ? 2.0 * st / lambda : 0.0;
    const double den = 2.0 * st * st * ct;
    // The product also vanishes at theta = 90 degrees, where the cosine is zero, so that point
    // keeps 0 too.
    if (std::fabs(den) < 1.0e-12) continue;
    const double c2 = 1.0 - 2.0 * st * st;
    // c2 is cos(2 theta). With pz = 0 the numerator is 1, and at theta = 10 degrees lp = 1 / (2 *
    // 0.030154 * 0.984808) = 16.84.
    const double lp = (1.0 - pz + pz * c2 * c2) / den;
    // The background is taken off the observed counts but not off YC below, so YC has to be the
    // net profile when this runs, before any background is added to it.
    o[static_cast<size_t>(i - 1)] = (Run_Arrays.Y(i, p) - Background(i, p)) / lp;
    c[static_cast<size_t>(i - 1)] = Run_Arrays.YC(i, p) / lp;
  }
}

// One curve of a plot file. The size, colour and style texts are complete header lines, while kind
// goes in front of the data file names. y is borrowed: the vector must outlive the call to
// Plot_File and hold at least as many values as its x.
struct Curve {
  const char *kind, *title, *size, *colour, *style;
  const std::vector<double>* y;
};

// Writes the header and then the curves one after another over the common abscissas x. The flag
// simulated picks the legends and the number of patterns announced, so the caller has to pass four
// curves with true and three with false. If the file cannot be opened, nothing is written and the
// caller is not told.
void Plot_File(const std::string& name, bool simulated, int r, int n, double xmin, double xmax, double ymin,
               double ymax, const std::vector<double>& x, const std::vector<Curve>& curves) {
  constexpr int unit = 36;
  if (!Open_Output(unit, name)) return;
  io::Line_Writer w{unit};
  const std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  char stamp[64];
  // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
  std::snprintf(stamp, sizeof stamp, "# %02d-%02d-%04d  at %02d:%02d:%02d", lt.tm_mday, lt.tm_mon + 1,
                lt.tm_year + 1900, lt.tm_hour, lt.tm_min, lt.tm_sec);
  const std::string title(korv::trimmed(Job.Options.Title));
  w.put("# .CGF (Curvidex Graphics file) created by Pravelin:");
  w.put(stamp);
  w.put("#");
  w.put("# X SPACE:           1  0");
  w.put(simulated ? "# MAIN LEGEND TEXT:  Anomalous dispersion patterns for : " + title : "# MAIN LEGEND TEXT:  " + title);
  w.put(simulated ? "# X LEGEND TEXT   : 2Theta (degrees)" : "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)");
  w.put("# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  // The pair of limits goes out twice on the line, as a b a b, followed by two ones.
  auto limits = [&](const char* head, double a, double b) {
    std::string l = head;
    for (double v : {a, b, a, b}) Append_F(l, v, 14, 6);
    Append_I(l, 1, 4);
    Append_I(l, 1, 4);
    w.put(l);
  };
  limits("# XMIN XMAX: ", xmin, xmax);
  limits("# YMIN YMAX: ", ymin, ymax);
  for (const char* l : {"# X AND Y GRADUATIONS:   6  8  5  5",
                        "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                        "# GRID (X and Y):            0  0", "# FRAME FEATURES:           0.70    3    3    1    4    3",
                        "# DRAW ERROR BARRS       :  N", "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
                        "# X LEGEND COLOR         :  RGB(  0,  0,  0)", "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
                        "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)", "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
                        "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)", "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
                        "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)", "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"})
    w.put(l);
  w.put(simulated ? "# NUMBER OF PATTERNS:            4          " : "# NUMBER OF PATTERNS:            3          ");
  const std::string fr(korv::trimmed(Job.Patterns(r).Data_File_Name)), fn(korv::trimmed(Job.Patterns(n).Data_File_Name));
  std::string l;
  int ord = 0;
  for (const Curve& c : curves) {
    w.put("#" + std::string(128, '-'));
    l = "# >>>>>>>> PATTERN #: ";
    Append_I(l, ++ord, 6);
    w.put(l);
    w.put(std::string("#        FILE NAME  : ") + c.kind + fr + " minus " + fn);
    w.put(std::string("#            TITLE  : ") + c.title);
    l = "#  NUMBER OF POINTS : ";
    // The count comes from x, and the data loop below reads y at the same indices without checking
    // its length.
    Append_I(l, static_cast<long long>(x.size()), 6);
    w.put(l);
    w.put("#            MARKER : 4");
    w.put(c.size);
    w.put(c.colour);
    w.put(c.style);
    w.put("#         PEN WIDTH : 1");
    w.put("#        DATA: X Y  ");
    for (size_t i = 0; i < x.size(); ++i) {
      l.clear();
      // Fixed columns: the abscissa fills the first 10 characters and the ordinate the next 14, so
      // a reader can split the line by position.
      Append_F(l, x[i], 10, 6);
      Append_F(l, (*c.y)[i], 14, 6);
      w.put(l);
    }
  }
  w.put("# END OF FILE ");
  Close_Output(unit, name, w.ios);
}

// The per-reflection columns of pattern t that a profile evaluation
// rewrites, and the calculated profile, kept across a recomputation.
struct Saved_Columns {
  int t = 0, nref = 0, npts = 0;
  std::vector<float> ff, corr, gam, hg, hl, refs, yc;
  // Copies the columns of the first nref_ reflections and the first npts_ profile points of
  // pattern t_. It has to run before anything in them is changed, because restore() writes back
  // exactly what is found here.
  void save(int t_, int nref_, int npts_) {
    t = t_;
    nref = nref_;
    npts = npts_;
    const Run_Arrays_Type& ra = Run_Arrays;
    const int nc = ra.REFS.extent(2);
    ff.resize(static_cast<size_t>(nref));
    // Gives the other four columns the length of ff; the values follow in the loop.
    corr = gam = hg = hl = ff;
    refs.resize(static_cast<size_t>(nref) * static_cast<size_t>(nc));
    yc.resize(static_cast<size_t>(npts));
    for (int k = 1; k <= nref; ++k) {
      const size_t i = static_cast<size_t>(k - 1);
      ff[i] = ra.FF(k, t);
      corr[i] = ra.CORR(k, t);
      gam[i] = ra.GAM(k, t);
      hg[i] = ra.HALFG(k, t);
      hl[i] = ra.HALFL(k, t);
      // The 1-based row k and column c go to (k - 1) * nc + c - 1, row by row: with nc = 4, row 2
      // and column 3 land at index 6.
      for (int c = 1; c <= nc; ++c) refs[i * static_cast<size_t>(nc) + static_cast<size_t>(c - 1)] = ra.REFS(k, c, t);
    }
    for (int j = 1; j <= npts; ++j) yc[static_cast<size_t>(j - 1)] = ra.YC(j, t);
  }
  // Uses the pattern and counts remembered by save(), but reads the number of REFS columns afresh,
  // so the run arrays must not be reallocated in between. Without a prior save() the counts are 0
  // and nothing is written.
  void restore() const {
    Run_Arrays_Type& ra = Run_Arrays;
    const int nc = ra.REFS.extent(2);
    for (int k = 1; k <= nref; ++k) {
      const size_t i = static_cast<size_t>(k - 1);
      ra.FF(k, t) = ff[i];
      ra.CORR(k, t) = corr[i];
      ra.GAM(k, t) = gam[i];
      ra.HALFG(k, t) = hg[i];
      ra.HALFL(k, t) = hl[i];
      for (int c = 1; c <= nc; ++c) ra.REFS(k, c, t) = refs[i * static_cast<size_t>(nc) + static_cast<size_t>(c - 1)];
    }
    for (int j = 1; j <= npts; ++j) ra.YC(j, t) = yc[static_cast<size_t>(j - 1)];
  }
};

// The range is tested first because ph comes out of a packed reflection code and is then used as
// an index.
bool phase_takes_part(int p, int ph) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  return ph >= 1 && ph <= pat.Phase.size() && pat.Phase(ph).Contribution == 1;
}

}  // namespace

// Fills partner[j - 1] with the 1-based position in n of the reflection carrying the same packed
// code as reflection j of r, or 0 if there is none or its phase does not contribute in both
// patterns. If r lists 100, 110, 111, 200 and n lacks 111, the result is 1, 2, 0, 3.
void Match_Anomalous_Reflections(int r, int n, std::vector<int>& partner) {
  const int nr = std::min(Pattern_Reflection_Total(r), Run_Arrays.IREFS.rows());
  const int nn = std::min(Pattern_Reflection_Total(n), Run_Arrays.IREFS.rows());
  partner.assign(static_cast<size_t>(std::max(nr, 0)), 0);
  int last = 1;
  for (int j = 1; j <= nr; ++j) {
    const int code = Run_Arrays.IREFS(j, r);
    if (!phase_takes_part(r, Unpack_Reflection_Code(code).phase)) continue;
    // The search resumes five places before the last match, which relies on both lists having
    // nearly the same order: a partner further back is not found. A reflection without partner
    // leaves last unchanged, so the next one starts from the same place.
    for (int m = std::max(1, last - 5); m <= nn; ++m) {
      if (Run_Arrays.IREFS(m, n) != code || !phase_takes_part(n, Unpack_Reflection_Code(code).phase)) continue;
      partner[static_cast<size_t>(j - 1)] = m;
      last = m;
      break;
    }
  }
}

// Compares the observed resonant pattern r with a simulated pattern that has the F^2 of n and
// Poisson noise, and writes a .prf and a .cgf file. FF of both patterns and the net YC of r must
// be ready. The arrays of r are borrowed for the recomputation and put back, and equal stored
// seeds give equal noise.
void Write_Anomalous_Simulated_Patterns(int r, int n, int npts_r) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(r);
  const int npts = std::min({npts_r, pat.NPTS, ra.Y.rows()});
  if (npts < 1) return;
  // 1. Observed resonant profile, scaled so that its largest value is 100.
  std::vector<double> x(static_cast<size_t>(npts)), O(x.size()), C(x.size()), D(x.size()), S(x.size()), b(x.size());
  // Starting from 0 means that a profile lying wholly below the background also counts as having
  // no positive net count.
  double omax = 0.0;
  for (int i = 1; i <= npts; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    x[k] = ra.TXV(i, r);
    b[k] = Background(i, r);
    O[k] = ra.Y(i, r) - b[k];
    C[k] = ra.YC(i, r);
    omax = std::max(omax, O[k]);
  }
  // A pattern without a positive net count is left unscaled.
  const double u = omax > 0.0 ? 100.0 / omax : 1.0;
  // 2. Partners of the reflections of r in the list of n.
  std::vector<int> partner;
  Match_Anomalous_Reflections(r, n, partner);
  // 3. The profile of r recomputed with the F^2 of the partners; a
  // reflection without partner keeps its own.  The columns of r the
  // evaluation rewrites are restored afterwards.
  const int nref = static_cast<int>(partner.size());
  Saved_Columns saved;
  // Saved over pat.NPTS rather than npts, which may be shorter than the profile the evaluation
  // rewrites. This must come before the loop below overwrites FF.
  saved.save(r, nref, pat.NPTS);
  for (int j = 1; j <= nref; ++j)
    if (const int m = partner[static_cast<size_t>(j - 1)]; m > 0) ra.FF(j, r) = ra.FF(m, n);
  const Reflection_F2_Fn kernel = Reflection_Structure_Factor;
  // With no function set, the evaluation works from the F^2 just placed in FF.
  Reflection_Structure_Factor = nullptr;
  // The whole cycle state is copied, so the two settings switched off next return to the caller's
  // values afterwards; the profile alone is wanted here.
  const Profile_Cycle_Type cycle = Profile_Cycle;
  Profile_Cycle.Normal_Equations = false;
  Profile_Cycle.Jacobian = nullptr;
  int gauss = 0, lorentz = 0;
  if (pat.Uni == 1)
    Evaluate_Pattern_Profile_TOF(r, gauss, lorentz);
  else if (pat.Uni == 2)
    Evaluate_Pattern_Profile_Energy(r, gauss, lorentz);
  else
    Evaluate_Pattern_Profile(r, gauss, lorentz);
  // Has to be read before saved.restore(), which puts the original YC back.
  for (int i = 1; i <= npts; ++i) D[static_cast<size_t>(i - 1)] = ra.YC(i, r);
  Profile_Cycle = cycle;
  Reflection_Structure_Factor = kernel;
  saved.restore();
  // 4. Simulated observed pattern: Poisson counts about Ycal(non-res) + b.
  Set_Random_Seed({Job.Options.Seed_Random(1), Job.Options.Seed_Random(2)});
  std::vector<double> dobs(x.size()), dcal(x.size()), curve4(x.size());
  double min_obs = 1.0e300, max_obs = -1.0e300, min_diff = 1.0e300;
  for (size_t k = 0; k < x.size(); ++k) {
    int v = 0;
    // The draw needs raw counts, so it precedes the scaling of D in this same loop. The mean is
    // held at 0 or above, as a Poisson mean cannot be negative.
    korv::random_Poisson(static_cast<float>(std::max(D[k] + b[k], 0.0)), v);
    // Back to a net, scaled value: 107 counts drawn over a background of 5 with u = 0.5 give 51.
    S[k] = (v - b[k]) * u;
    O[k] *= u;
    C[k] *= u;
    D[k] *= u;
    dobs[k] = O[k] - S[k];
    dcal[k] = C[k] - D[k];
    min_obs = std::min(min_obs, dobs[k]);
    max_obs = std::max(max_obs, dobs[k]);
    min_diff = std::min(min_diff, dobs[k] - dcal[k]);
  }
  // The offset follows the lowest observed difference: a minimum of -10 shifts the fourth curve by
  // -12.
  const double F = 1.2 * min_obs;
  for (size_t k = 0; k < x.size(); ++k) curve4[k] = dcal[k] + F;
  // 5. The legacy profile file of r with the two differences.  The decimals
  // are those of the pattern's largest count, fewer only where a
  // difference would not fit its seven columns.
  float ymax = 0.0f;
  for (int i = 1; i <= npts; ++i) ymax = std::max({ymax, ra.Y(i, r), ra.YC(i, r)});
  // A largest count of 850 gives three decimals, one of 8500 gives two.
  int nd = ymax < 100.0f ? 4 : ymax < 1000.0f ? 3 : ymax < 10000.0f ? 2 : ymax < 100000.0f ? 1 : 0;
  auto fits = [&](int d) {
    std::string t;
    for (size_t k = 0; k < x.size(); ++k)
      for (double v : {dobs[k], dcal[k]}) {
        t.clear();
        Append_F(t, v, 7, d);
        // A number too wide for its field shows as stars. -123.456 needs eight columns and fails
        // with three decimals, while -123.46 fits in seven. The loop below stops at 0 decimals
        // without testing them.
        if (t[0] == '*') return false;
      }
    return true;
  };
  while (nd > 0 && !fits(nd)) --nd;
  const std::string prf = Output_File_Name(Control_File_Code, r, n, ".prf", 2, Phase_Place::After_Suffix);
  if (Open_Output(17, prf)) {
    int nvk = 0;
    for (int j = 1; j <= Job.Options.Nph; ++j) nvk += std::max(Job.Phases(j).Nvk, 0);
    // The blocks point at the local vectors dobs and dcal, which stay alive until the write is
    // done.
    Legacy_Blocks blocks{"Anomalous-Difference patterns for : " + Title_Text(), &dobs, &dcal, nd};
    Write_PRF_Legacy_Blocks(r, nvk, Pattern_Reflection_Total(r), pat.Pattern_Values(1), ymax, &blocks);
    Close_Output(17, prf, io::io_ok);
  }
  // 6. The plot file of the four curves in 2theta.
  const std::string name = Output_File_Name(Control_File_Code, r, n, ".cgf", 2, Phase_Place::After_Suffix);
  Plot_File(name, true, r, n, pat.Thmin, pat.Thmax, min_diff + F, max_obs, x,
            {{" Observed: ", " Yobs(res) ", "#              SIZE : 1.5", "#          RGBCOLOR : RGB(  0,  0,255)",
              "#             STYLE : 0", &O},
             {" Observed: ", " Ycal(res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  0,  0,255)",
              "#             STYLE : 1", &C},
             {" Observed: ", " Ycal(non-res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  255,  0,0)",
              "#             STYLE : 1", &D},
             {" Calculated: ", "  Ycal(res)-Ycal(non-res)", "#              SIZE : 0.0",
              "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1", &curve4}});
}

// Subtracts pattern n from pattern r after correcting both and bringing them onto one grid in s,
// so their wavelengths, ranges and numbers of points may differ. As in Corrected, the YC of both
// must still be without background.
void Write_Anomalous_Difference_Patterns(int r, int n, int npts_r, int npts_n) {
  npts_r = std::min(npts_r, Run_Arrays.Y.rows());
  npts_n = std::min(npts_n, Run_Arrays.Y.rows());
  // Also guarantees that front() and back() below have an element to return.
  if (npts_r < 1 || npts_n < 1) return;
  std::vector<double> sr, orr, cr, sn, on, cn;
  Corrected(r, npts_r, sr, orr, cr);
  Corrected(n, npts_n, sn, on, cn);
  double sum_r = 0, sum_n = 0;
  for (double v : cr) sum_r += v;
  for (double v : cn) sum_n += v;
  // Without a calculated resonant profile there is nothing to scale by.
  const double w = sum_r != 0.0 ? sum_n / sum_r : 1.0;
  for (size_t i = 0; i < orr.size(); ++i) {
    orr[i] *= w;
    cr[i] *= w;
  }
  // The grid spans the overlap, from the later start to the earlier end, which takes s to be
  // ascending in both patterns.
  const double x0 = std::max(sr.front(), sn.front()), x1 = std::min(sr.back(), sn.back());
  const int m = std::max(npts_r, npts_n);
  // m values enclose m - 1 steps; a single value has no step, and the test avoids dividing by
  // zero.
  const double dx = m > 1 ? (x1 - x0) / (m - 1) : 0.0;
  // After these four calls all the intensity vectors have m values and can be subtracted index by
  // index. The scaling above had to come first, as it runs over orr and cr at their common
  // original length.
  Interpolate_On_Grid(npts_r, sr, orr, x0, dx, m);
  Interpolate_On_Grid(npts_r, sr, cr, x0, dx, m);
  Interpolate_On_Grid(npts_n, sn, on, x0, dx, m);
  Interpolate_On_Grid(npts_n, sn, cn, x0, dx, m);
  std::vector<double> x(static_cast<size_t>(m)), dobs(x.size()), dcal(x.size()), diff(x.size());
  double min_obs = 1.0e300, max_obs = -1.0e300, min_diff = 1.0e300;
  for (size_t k = 0; k < x.size(); ++k) {
    // The same expression as in Interpolate_On_Grid, so the abscissas written are those the values
    // were computed at.
    x[k] = x0 + static_cast<double>(k) * dx;
    dobs[k] = orr[k] - on[k];
    dcal[k] = cr[k] - cn[k];
    min_obs = std::min(min_obs, dobs[k]);
    max_obs = std::max(max_obs, dobs[k]);
    min_diff = std::min(min_diff, dobs[k] - dcal[k]);
  }
  const double F = 1.2 * min_obs;
  for (size_t k = 0; k < x.size(); ++k) diff[k] = dobs[k] - dcal[k] + F;
  const std::string name = Output_File_Name(Control_File_Code, r, n, ".cgf", 2, Phase_Place::After_Suffix);
  // The lower limit min_diff + F is the lowest point of the third curve, since F is added to every
  // difference.
  Plot_File(name, false, r, n, x0, x1, min_diff + F, max_obs, x,
            {{" Observed: ", " Delta{Yobs(res)-Yobs(nres)} ", "#              SIZE : 1.0",
              "#          RGBCOLOR : RGB(  0,  0,255)", "#             STYLE : 0", &dobs},
             {" Calculated: ", " Delta{Ycal(res)-Ycal(nres)}", "#              SIZE : 0.0",
              "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1", &dcal},
             {" Difference: ", " Difference {Delta(obs)-Delta(cal)}", "#              SIZE : 0.0",
              "#          RGBCOLOR : RGB(255,  0,  0) ", "#             STYLE : 1", &diff}});
}

}  // namespace refine
