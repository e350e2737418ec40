// Reflection listing of the final pass and the time-of-flight look-up table.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_final_output.h"
#include "refine_output_internal.h"
#include "refine_peak_shapes.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

// State shared by the table routines and the listing. The order is TOF_Table_Head once, then for
// each pattern TOF_Table_Bank_Head, its Reflection_Listing_Line calls and TOF_Table_Bank_End, and
// TOF_Table_Close last. Unit is above zero only while the table file is open, and every writer
// tests it first.
TOF_Table_Type TOF_Table;

namespace {

// Output unit of the listing. Head and Row write to it without testing the connection, so their
// caller has to do that.
constexpr int L = 7;

// Each value selects both a heading in Head and a row layout in Reflection_Listing_Line, so a
// column added to one has to be added to the other.
enum Variant { H1 = 1, H2, H3, H4, H5, H6, H7, H8, H9, H10 };

// Picks the layout from the profile number first, then from the phase. A nonzero Nvk wins over the
// magnetic test, and Uni only matters in the first group. For example npr 9 with Nvk 0, Jbt 1 and
// Uni 1 gives H3, while npr 11 with Nvk 0 and Jbt -10 gives H6.
Variant Variant_Of(const Refine_Pattern_Type& pat, const Refine_Phase_Type& ph, int npr) {
  // Jbt -6 counts as magnetic for the first group only; the other two groups test for an absolute
  // value of 10 alone.
  const bool mag = std::abs(ph.Jbt) == 10 || ph.Jbt == -6;
  if (npr == 7 || npr == 9 || npr == 10 || npr == 13) {
    if (ph.Nvk != 0) return H1;
    if (mag) return H2;
    return pat.Uni == 1 ? H3 : H4;
  }
  if (npr == 11) {
    if (ph.Nvk != 0) return H5;
    if (std::abs(ph.Jbt) == 10) return H6;
    return H7;
  }
  if (ph.Nvk != 0) return H8;
  if (std::abs(ph.Jbt) == 10) return H9;
  return H10;
}

// One row of the listing in the edit descriptors of a list (1x, 3x, i6,
// 3i4, f10.3, 2f11.1: no groups); a value too wide for its field is
// written as asterisks.
void Row(std::string_view list, std::initializer_list<double> values) {
  // Kept between calls so its storage is reused for each row; the clear below is what stops the
  // previous row from being carried over.
  static std::string line;
  line.clear();
  const double* v = values.begin();
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    // Digits in front of the letter are the repeat count. None leaves 0, which is raised to 1
    // where it is used, so f8.3 and 1f8.3 mean the same.
    int repeat = 0;
    while (!item.empty() && item.front() >= '0' && item.front() <= '9') {
      repeat = 10 * repeat + (item.front() - '0');
      item.remove_prefix(1);
    }
    if (item.empty()) continue;
    const char kind = item.front();
    if (kind == 'x') {
      line.append(static_cast<size_t>(std::max(repeat, 1)), ' ');
      continue;
    }
    // Splits width and decimals at the dot: f10.3 gives w = 10 and d = 3, and i4 has no dot, so w
    // = 4 and d stays 0.
    int w = 0, d = 0;
    const size_t dot = item.find('.');
    for (char c : item.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1)) w = 10 * w + (c - '0');
    if (dot != std::string_view::npos)
      for (char c : item.substr(dot + 1)) d = 10 * d + (c - '0');
    // A repeated item consumes that many values, so 3i4 takes h, k and l. When the values run out
    // the remaining items print nothing, and values beyond the last item are dropped, so list and
    // values must agree in number.
    for (int i = 0; i < std::max(repeat, 1) && v != values.end(); ++i, ++v) {
      // All values arrive as double; an i item cuts its value back to an integer before
      // formatting.
      line += kind == 'i' ? io::fmt("(i" + std::to_string(w) + ")", static_cast<long long>(*v))
                          : io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", *v);
    }
  }
  io::write_line(L, line);
}

void Head(Variant v) {
  switch (v) {
    case H1:
      io::write_fmt(L, "(/,\"   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF\",\"      Icalc       Iobs      Sigma     HwG       HwL       ETA  \",\"     H1        H2        H3        d-hkl     CORR\",/)");
      break;
    case H2:
      io::write_fmt(L, "(/,a)", "    Code=0 -> pure nuclear, Code=1 -> pure magnetic, Code=2 -> nuclear and magnetic ");
      io::write_fmt(L, "(\"   No.  Code     H   K   L  Mult     Hw     2theta/TOF\",\"      Icalc       Imag       Iobs      Sigma     HwG       HwL     \",\" ETA        d-hkl    CORR\",/)");
      break;
    case H3:
      io::write_fmt(L, "(/,a,a,/)", "   No.  Code     H   K   L  Mult     Hw     2theta/TOF",
                    "      Icalc       Iobs      Sigma    HwG     HwL     ETA     d-hkl  TOF_alpha  TOF_beta     CORR");
      break;
    case H4:
      io::write_fmt(L, "(/,a,a,/)", "   No.  Code     H   K   L  Mult     Hw         2theta",
                    "      Icalc       Iobs      Sigma      HwG     HwL       ETA       d-hkl        CORR");
      break;
    case H5:
      io::write_fmt(L, "(/,\"   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF\",\"      Icalc       Iobs      Sigma    HwL     HwR     ETAL\",\"     ETAR     H1      H2      H3      d-hkl     CORR\",/)");
      break;
    case H6:
      io::write_fmt(L, "(/,\"   No.  Code     H   K   L  Mult    Hw    2theta/TOF\",\"      Icalc       Imag       Iobs      Sigma    HwL     HwR     \",\"ETAL     ETAR      d-hkl     CORR\",/)");
      break;
    case H7:
      io::write_fmt(L, "(/,\"   No.  Code     H   K   L  Mult    Hw    2theta/TOF\",\"      Icalc       Iobs      Sigma    HwL     HwR     ETAL\",\"    ETAR       d-hkl     CORR\",/)");
      break;
    case H8:
      io::write_fmt(L, "(/,\"   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    \",\"2theta/TOF     Icalc       Iobs      Sigma      H1     H2    H3      d-hkl     CORR\",/)");
      break;
    case H9:
      io::write_fmt(L, "(/,\"   No.  Code     H   K   L  Mult      Hw      ETA/M    \",\"2theta/TOF     Icalc       Imag       Iobs      Sigma      d-hkl     CORR\",/)");
      break;
    case H10:
      io::write_fmt(L, "(/,\"   No.  Code     H   K   L  Mult      Hw      ETA/M    \",\"2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2    d-hkl       CORR\",/)");
      break;
  }
}

}  // namespace

// Writes the banner for one phase of one pattern, with the phase name fitted to its 30-character
// field. Nothing is written when the listing unit is not connected.
void Reflection_Listing_Heading(int p, int ph) {
  if (!io::unit_connected(L)) return;
  const std::string dash(110, '-');
  io::write_fmt(L, "(/,1x,a)", dash);
  io::write_fmt(L, "(2(a,i3),a,a30)", " Pattern#", p, " Phase No.: ", ph, " Phase name: ",
                korv::fixed_text(Job.Phases(ph).Phase_Name, 30));
  io::write_fmt(L, "(1x,a)", dash);
}

// Lists reflection k of phase ph in pattern p and, for marked patterns, adds its row to the
// look-up table. FOBS, the counter and the table are updated even when the listing unit is not
// connected; only headings and rows depend on it.
void Reflection_Listing_Line(int p, int ph, int k, const Reflection_Result& r, int& n) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  const Refine_Phase_Type& phase = Job.Phases(ph);
  Pattern_Phase_Type& pp = pat.Phase(ph);
  const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
  // Reflections with code 2 need Ioc of at least 2. One rejected here is not counted, keeps its
  // FOBS and gives no table row.
  if (pat.Ioc == 0 || (c.w == 2 && pat.Ioc < 2)) return;
  // The counter belongs to the caller and spans calls, since it supplies both the printed number
  // and the heading interval. The division that follows falls back to FF itself when r.a is zero.
  ++n;
  // The listing reaches this reflection: its observed structure factor.
  if (std::abs(phase.Jbt) != 2 && std::abs(phase.Jbt) != 3)
    Run_Arrays.FOBS(k, p) = r.a != 0.0f ? Run_Arrays.FF(k, p) / r.a : Run_Arrays.FF(k, p);
  const int npr = pp.Npr;
  const Variant v = Variant_Of(pat, phase, npr);
  const bool tof = pat.Uni == 1;
  const bool listing = io::unit_connected(L);
  // Repeats the heading every 60 listed reflections, before numbers 1, 61, 121 and so on.
  if (listing && (n - 1) % 60 == 0) Head(v);
  const Phase_Pattern_Params& par = pp.Params;
  const int mult = Run_Arrays.MLT(k, p), ivk = Run_Arrays.IHKL(k, p);
  const float hw = Run_Arrays.REFS(k, 1, p), pos = Run_Arrays.REFS(k, 2, p), lp = Run_Arrays.REFS(k, 3, p);
  const float d = Run_Arrays.REFS(k, 4, p), alpha = Run_Arrays.REFS(k, 5, p), beta = Run_Arrays.REFS(k, 6, p);
  const float corr = Run_Arrays.CORR(k, p), ff = Run_Arrays.FF(k, p);
  float hwg = Run_Arrays.HALFG(k, p), hwl = Run_Arrays.HALFL(k, p);
  // For these profiles HALFG holds a variance, labelled Sigma^2 in the table, so it is turned into
  // a width for the listing: 4 becomes the root of 22.18, about 4.71. The table below still prints
  // the raw HALFG.
  if (tof && (npr == 7 || npr == 9 || npr == 10 || npr == 13)) hwg = std::sqrt(std::fabs(5.5451775f * Run_Arrays.HALFG(k, p)));
  // Stays zero in the listing for profile numbers that no branch below handles.
  float eta = 0.0f;
  if (npr == 5 || npr == 11 || npr == 12) {
    eta = par.Values(17) + par.Values(15) * pos;
  } else if (npr == 6) {
    // Needs a nonzero position. At pos = 50 the factors are 4 for Values(16) and 2 for Values(15).
    eta = par.Values(16) * 1.0e4f / (pos * pos) + par.Values(15) * 100.0f / pos + par.Values(17);
    // Unlike the other branches, this one changes the phase's stored shape value before calling
    // Pearson_VII_Value, so listing a reflection has an effect beyond its output.
    pp.Cur_Shape1 = eta;
    Pearson_VII_Value(p);
  } else if (npr == 7 || npr == 9 || npr == 10 || npr == 13) {
    eta = Run_Arrays.GAM(k, p);
  } else if (npr == 4) {
    eta = par.Values(17);
  }
  // Printed only by the layouts with an Imag column: H2, H6 and H9.
  const float imag = r.Sphi * par.Values(1) * lp * Run_Arrays.Mag_Int(k, p) * corr;
  float h1 = static_cast<float>(c.h), h2 = static_cast<float>(c.k), h3 = static_cast<float>(c.l);
  // Adds row ivk of Kvec_Values to the integer indices, so h = 1 with a first component of 0.5
  // lists H1 as 1.5. An ivk outside the rows leaves the integers as they are.
  if (phase.Nvk != 0 && ivk >= 1 && ivk <= phase.Kvec_Values.rows()) {
    h1 += phase.Kvec_Values(ivk, 1);
    h2 += phase.Kvec_Values(ivk, 2);
    h3 += phase.Kvec_Values(ivk, 3);
  }
  if (listing) {
    const double fc = static_cast<double>(c.w);
    switch (v) {
      case H1:
        if (tof)
          Row("1x,i6,i4,3x,3i4,i5,i6,f8.3,f12.3,2f11.1,f11.3,3f8.3,3f8.4,f10.6,f14.6",
              {double(n), fc, double(c.h), double(c.k), double(c.l), double(ivk), double(mult), hw, pos, r.Icalc,
               r.Iobs, r.SigDelta, hwg, hwl, eta, h1, h2, h3, d, corr});
        else
          Row("1x,i6,i4,3x,3i4,i5,i6,f10.6,f12.3,2f11.1,f11.3,3f10.6,3f10.4,f10.6,f14.6",
              {double(n), fc, double(c.h), double(c.k), double(c.l), double(ivk), double(mult), hw, pos, r.Icalc,
               r.Iobs, r.SigDelta, hwg, hwl, eta, h1, h2, h3, d, corr});
        break;
      case H2:
        if (tof)
          Row("1x,i6,i4,3x,3i4,i6,f10.3,f12.3,3f11.1,f11.3,3f8.3,f10.6,f14.6",
              {double(n), double(ivk), double(c.h), double(c.k), double(c.l), double(mult), hw, pos, r.Icalc, imag,
               r.Iobs, r.SigDelta, hwg, hwl, eta, d, corr});
        else
          Row("1x,i6,i4,3x,3i4,i6,f10.6,f12.3,3f11.1,f11.3,4f10.6,f14.6",
              {double(n), double(ivk), double(c.h), double(c.k), double(c.l), double(mult), hw, pos, r.Icalc, imag,
               r.Iobs, r.SigDelta, hwg, hwl, eta, d, corr});
        break;
      case H3:
        Row("1x,i6,i4,3x,3i4,i6,f10.3,f12.3,2f11.1,f11.3,3f8.3,3f10.6",
            {double(n), fc, double(c.h), double(c.k), double(c.l), double(mult), hw, pos, r.Icalc, r.Iobs, r.SigDelta,
             hwg, hwl, eta, d, alpha, beta});
        break;
      case H4:
        // The last column here is the product of corr and lp, where the other layouts ending in
        // that column print corr alone.
        Row("1x,i6,i4,3x,3i4,i6,f10.6,f12.3,2f11.1,f11.3,3f10.6,f10.6,f14.6",
            {double(n), fc, double(c.h), double(c.k), double(c.l), double(mult), hw, pos, r.Icalc, r.Iobs, r.SigDelta,
             hwg, hwl, eta, d, corr * lp});
        break;
      case H5:
      case H6:
      case H7: {
        // In these three layouts hw and HALFL are the left and right widths, and the Hw column
        // shows their mean: 0.10 and 0.14 give 0.12. The right-hand shape value is linear in pos
        // like the left one, but from parameters 49 and 50.
        const float hwr = Run_Arrays.HALFL(k, p);
        const float etar = par.Values(50) * pos + par.Values(49);
        const float mean = 0.5f * (hw + hwr);
        if (v == H5)
          Row("1x,i6,i4,3x,3i4,i5,i6,f8.4,f12.3,2f11.1,f11.3,4f8.4,3f8.4,f10.6,f14.6",
              {double(n), fc, double(c.h), double(c.k), double(c.l), double(ivk), double(mult), mean, pos, r.Icalc,
               r.Iobs, r.SigDelta, hw, hwr, eta, etar, h1, h2, h3, d, corr});
        else if (v == H6)
          Row("1x,i6,i4,3x,3i4,i6,f8.3,f12.3,3f11.1,f11.3,4f8.3,f10.6,f14.6",
              {double(n), fc, double(c.h), double(c.k), double(c.l), double(mult), mean, pos, r.Icalc, imag, r.Iobs,
               r.SigDelta, hw, hwr, eta, etar, d, corr});
        else
          Row("1x,i6,i4,3x,3i4,i6,f8.3,f12.3,2f11.1,f11.3,4f8.3,f10.6,f14.6",
              {double(n), fc, double(c.h), double(c.k), double(c.l), double(mult), mean, pos, r.Icalc, r.Iobs,
               r.SigDelta, hw, hwr, eta, etar, d, corr});
        break;
      }
      case H8:
        Row("1x,i6,i4,3x,3i4,i5,i6,2f10.6,f12.3,2f11.1,f11.3,3f8.4,f10.6,f14.6",
            {double(n), fc, double(c.h), double(c.k), double(c.l), double(ivk), double(mult), hw, eta, pos, r.Icalc,
             r.Iobs, r.SigDelta, h1, h2, h3, d, corr});
        break;
      case H9:
        Row("1x,i6,i4,3x,3i4,i6,2f10.6,f12.3,3f11.1,f11.3,f10.6,f14.6",
            {double(n), fc, double(c.h), double(c.k), double(c.l), double(mult), hw, eta, pos, r.Icalc, imag, r.Iobs,
             r.SigDelta, d, corr});
        break;
      case H10:
        Row("1x,i6,i4,3x,3i4,i6,2f10.6,f12.3,2f11.1,f11.3,f16.4,f10.6,f14.6",
            {double(n), fc, double(c.h), double(c.k), double(c.l), double(mult), hw, eta, pos, r.Icalc, r.Iobs,
             r.SigDelta, ff, d, corr});
        break;
    }
  }
  // A row of the time-of-flight table for each new d of the H3 listing.
  if (v == H3 && p <= TOF_Table.Marked.size() && TOF_Table.Marked(p) && TOF_Table.Unit > 0 &&
      d > TOF_Table.Last_D + 0.001f) {
    // Only profile 10 starts from a nonzero shift, the part of r.X not explained by the linear
    // term in d. That coefficient is the same sum that TOF_Table_Bank_Head writes as Dtt1, so the
    // two must change together.
    float shift = npr == 10 ? r.X - d * (pat.Pattern_Values(2) + pat.Pcr.IRF_Dtt1) : 0.0f;
    if (Run_Arrays.SPEC_REF(k, p)) {
      // The parameter index is the reflection's ICOD plus 2, so ICOD 3 reads Values(5). An index
      // outside the parameters adds nothing.
      const int slot = Run_Arrays.ICOD(k, p) + 2;
      if (slot >= 1 && slot <= par.Values.size()) shift += par.Values(slot);
    }
    io::write_fmt(TOF_Table.Unit, "(f12.5,5f14.5)", d, Run_Arrays.HALFG(k, p), Run_Arrays.HALFL(k, p), alpha, beta,
                  shift);
    // Rows therefore increase in d by more than 0.001: after 1.5000 a d of 1.5008 is skipped and
    // 1.5020 is written. Reflections arriving in falling order of d would be left out after the
    // first.
    TOF_Table.Last_D = d;
    ++TOF_Table.Rows;
  }
}

// Marks the patterns with Res 0 and Uni 1 and opens the table file if there is at least one.
void TOF_Table_Head() {
  // Cleared first so that both early returns below leave the table switched off for the other
  // routines.
  TOF_Table.Unit = 0;
  for (int p = 1; p <= Job.Patterns.size() && p <= TOF_Table.Marked.size(); ++p)
    TOF_Table.Marked(p) = Job.Patterns(p).Res == 0 && Job.Patterns(p).Uni == 1;
  bool any = false;
  for (int p = 1; p <= TOF_Table.Marked.size(); ++p) any = any || TOF_Table.Marked(p);
  if (!any) return;
  constexpr int unit = 28;
  if (!Open_Output_Or_Stop(unit, "TOF_irf_file.irf")) return;
  // Set only after the file has opened, as a positive Unit is what allows the others to write.
  TOF_Table.Unit = unit;
  io::write_fmt(unit, "(a)", "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  io::write_fmt(unit, "(a)", "! To be used with function NPROF=9 in Pravelin (Res=5)");
}

// Starts the block of one marked pattern with its range, its calibration terms and the column
// titles. With the table open, p has to be a valid index of Marked.
void TOF_Table_Bank_Head(int p) {
  if (TOF_Table.Unit <= 0 || !TOF_Table.Marked(p)) return;
  const int u = TOF_Table.Unit;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  io::write_fmt(u, "(a,i2)", "! ----------------------------------------------------  Bank", p);
  io::write_fmt(u, "(a)", "!  Type of profile function: back-to-back expon * pseudo-Voigt");
  io::write_fmt(u, "(a)", "NPROF   9");
  io::write_fmt(u, "(a)", "!       Tof-min(us)       step      Tof-max(us)");
  io::write_fmt(u, "(a,3f14.5)", "TOFRG", pat.Thmin, pat.Step, pat.Thmax);
  io::write_fmt(u, "(a)", "!             Zero        Dtt1              Dtt2");
  // The instrument terms IRF_Dtt1 and IRF_Dtt2 are added to the pattern's own values, so the table
  // carries the totals.
  io::write_fmt(u, "(a,3f14.5)", "ZD2TOF", pat.Pattern_Values(1), pat.Pattern_Values(2) + pat.Pcr.IRF_Dtt1,
                pat.Pattern_Values(3) + pat.Pcr.IRF_Dtt2);
  io::write_fmt(u, "(a)", "!     TOF-TWOTH of the bank");
  io::write_fmt(u, "(a,f12.3)", "TWOTH", pat.TwoThetaBank);
  io::write_fmt(u, "(a,i2)",
                "!  d-spacing       Sigma^2         Gamma         Alpha          Beta        Shift    for pattern #", p);
  io::write_fmt(u, "(a)", "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below");
  // Both resets are per bank. Without the second, the largest d of the previous bank would
  // suppress the smaller ones of this bank.
  TOF_Table.Rows = 0;
  TOF_Table.Last_D = 0.0f;
}

// Closes the block of one pattern. The number of points is known only after the rows are written,
// so it follows them with a note telling the user to move it up. It has to run before the next
// bank heading, which clears the count.
void TOF_Table_Bank_End(int p) {
  if (TOF_Table.Unit <= 0 || !TOF_Table.Marked(p)) return;
  io::write_fmt(TOF_Table.Unit, "(a,i6,a)", "NPOINTS", TOF_Table.Rows,
                "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  io::write_fmt(TOF_Table.Unit, "(a)", "END");
}

void TOF_Table_Close() {
  if (TOF_Table.Unit > 0) Close_Output(TOF_Table.Unit, "TOF_irf_file.irf", io::io_ok);
  // Makes a second call harmless and stops later listing lines from writing to the closed unit.
  TOF_Table.Unit = 0;
}

}  // namespace refine
