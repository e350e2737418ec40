// Grace project file of a pattern: one graph, four sets (observed,
// calculated, difference, Bragg positions) and the settings Grace needs to
// open it as it is.
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Writes one diffraction pattern as a Grace project that opens with its plot settings in place.
// Write_Grace_File first works out the frame, the tick spacings and the number of decimals from
// the data, then puts the fixed settings, and last the rows of the four sets. Axis and Set each
// put one block of settings through the shared line writer, so the lines land in the order of the
// calls. A single test for excluded regions serves the lower limit, the curves and the Bragg rows
// alike. The set numbers in the style blocks must match those in the data targets, or a curve
// takes another set's look.
std::string grace_safe(std::string_view t) {
  std::string s;
  for (char c : t)
    if (c != '"' && c != '\\') s += c;
  return s;
}

// The 51 settings of an axis; y differs in a few number forms.
void Axis(io::Line_Writer& w, const std::string& a, bool y, const std::string& label, long long spacing) {
  // The start of each line names the axis, so one list serves both: with a = "x" the first line
  // becomes "@    xaxis  on".
  const std::string h = "@    " + a + "axis  ";
  std::string major = "tick major";
  Append_I(major, spacing, 8);
  // The label goes between the quotes as it stands, so a caller must pass a text without quotes or
  // backslashes. The three choices on y change only how zeros are printed, not the values.
  const std::vector<std::string> s = {"on", "type zero false", y ? "offset 0.0 , 0.0" : "offset 0.000000 , 0.000000",
                                      "bar on", "bar color 1", "bar linestyle 1", "bar linewidth 1.0",
                                      "label \"" + label + "\"", "label layout para", "label place auto",
                                      "label char size 1.0", "label font 0", "label color 1", "label place normal",
                                      "tick on", major, "tick minor ticks 1", "tick default 6",
                                      "tick place rounded true", "tick in",
                                      y ? "tick major size 1.00" : "tick major size 1.000000", "tick major color 1",
                                      "tick major linewidth 1.0", "tick major linestyle 1", "tick major grid off",
                                      "tick minor color 1", "tick minor linewidth 1.0", "tick minor linestyle 1",
                                      "tick minor grid off", "tick minor size 0.500", "ticklabel on",
                                      "ticklabel format general", "ticklabel prec 5", "ticklabel formula \"\"",
                                      "ticklabel append \"\"", "ticklabel prepend \"\"", "ticklabel angle 0",
                                      "ticklabel skip 0", "ticklabel stagger 0", "ticklabel place normal",
                                      "ticklabel offset auto",
                                      y ? "ticklabel offset 0.000000 , 0.010" : "ticklabel offset 0.000000 , 0.010000",
                                      "ticklabel start type auto", "ticklabel start 0.000000",
                                      "ticklabel stop type auto", "ticklabel stop 0.000000",
                                      "ticklabel char size 1.000000", "ticklabel font 0", "ticklabel color 1",
                                      "tick place both", "tick spec type none"};
  for (const auto& x : s) w.put(h + x);
}

// The parts in which the four sets differ; Set holds all other settings as constants. The pointers
// are not owned and must outlive the call, which string literals do. color serves symbol, symbol
// fill and error bar, while line_color serves the line alone.
struct Set_Style {
  const char *symbol, *size, *color, *char_, *line_type, *line_color, *comment, *legend;
};

// Puts the style block of set n of graph 0 but no data. The colours are indices into the "@map
// color" table, so that table has to hold each number used here.
void Set(io::Line_Writer& w, int n, const Set_Style& st) {
  const std::string h = "@    s" + std::to_string(n) + " ";
  const std::vector<std::string> s = {"hidden false", "type xy", std::string("symbol ") + st.symbol,
                                      std::string("symbol size ") + st.size, std::string("symbol color ") + st.color,
                                      "symbol pattern 1", std::string("symbol fill color ") + st.color,
                                      "symbol fill pattern 0", "symbol linewidth 1.0", "symbol linestyle 1",
                                      std::string("symbol char ") + st.char_, "symbol char font 0", "symbol skip 0",
                                      std::string("line type ") + st.line_type, "line linestyle 1", "line linewidth 1.0",
                                      std::string("line color ") + st.line_color, "line pattern 1", "baseline type 0",
                                      "baseline off", "dropline off", "fill type 0", "fill rule 0", "fill color 1",
                                      "fill pattern 1", "avalue off", "avalue type 2", "avalue char size 1.00",
                                      "avalue font 0", "avalue color 1", "avalue rot 0", "avalue format general",
                                      "avalue prec 3", "avalue prepend \"\"", "avalue append \"\"",
                                      "avalue offset 0.00 , 0.00", "errorbar on", "errorbar place both",
                                      std::string("errorbar color ") + st.color, "errorbar pattern 1",
                                      "errorbar size 1.000", "errorbar linewidth 1.0", "errorbar linestyle 1",
                                      "errorbar riser linewidth 1.0", "errorbar riser linestyle 1",
                                      "errorbar riser clip off", "errorbar riser clip length 0.10",
                                      std::string("comment \"") + st.comment + "\"",
                                      std::string("legend  \"") + st.legend + "\""};
  for (const auto& x : s) w.put(h + x);
}

}  // namespace

// Writes pattern p with at most npts points and nref reflections. ymax is the top of the frame and
// also the scale of the layout: the difference curve is lowered by a quarter of it, and the Bragg
// rows of successive phases lie a sixteenth of it apart.
void Write_Grace_File(int p, int nref, float ymax, int npts) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  // Both counts are cut to the rows of the arrays, which are indexed from 1. The lower bound of 1
  // keeps the reads of the first and the last point on the same valid index when the caller passes
  // zero.
  npts = std::max(1, std::min(npts, Run_Arrays.Y.rows()));
  nref = std::min(nref, Run_Arrays.IREFS.rows());
  const std::string name = Output_File_Name(Control_File_Code, p, 0, ".agr", Suffix_Patterns());
  constexpr int unit = 27;
  if (!Open_Output(unit, name)) {
    // a file that cannot be created stops the run
    Stop_Warning_Box("Error opening file: " + name, 1);
    // No line may go to a unit that did not open, so control must not reach the writer below.
    return;
  }
  // Both ends belong to the region: with limits 60 and 70, the points at 60 and at 70 are left out
  // too. The loop is also bounded by the size of LowT, so a larger Nex reads nothing past the
  // array.
  auto excluded = [&](float x) {
    for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e)
      if (pat.LowT(e) <= x && x <= pat.HighT(e)) return true;
    return false;
  };
  // Finds the lowest value of the lowered difference curve, which becomes the bottom of the frame.
  // An excluded point counts as a zero difference, so a wild value inside a region cannot stretch
  // the axis. As npts is at least 1, the start value is always compared with a point.
  double ymin = 1.0e30;
  for (int i = 1; i <= npts; ++i) {
    const float x = Run_Arrays.TXV(i, p);
    const double d = excluded(x) ? 0.0 : double(Run_Arrays.Y(i, p)) - Run_Arrays.YC(i, p);
    ymin = std::min(ymin, d - ymax / 4.0);
  }
  int nd = 0;
  // Smaller maxima get more decimals and a finer first spacing; from 1000000 up there are no
  // decimals and the spacing starts at 1000000. The doubling below then keeps the rounded number
  // of intervals under ten: ymax 900 and ymin -300 give 1200 / 100 = 12, so the spacing becomes
  // 200 with 6 intervals.
  double e = 1.0e6;
  if (ymax < 1000.0f) {
    nd = 4;
    e = 100;
  } else if (ymax < 10000.0f) {
    nd = 3;
    e = 1000;
  } else if (ymax < 100000.0f) {
    nd = 2;
    e = 10000;
  } else if (ymax < 1000000.0f) {
    nd = 1;
    e = 100000;
  }
  while (Nearest_Int((ymax - ymin) / e) >= 10) e *= 2.0;
  // The x spacing stays 10 unless Uni is 1, where it starts at 500 and doubles by the same rule. A
  // range of 12000 gives 24, then 12, then 6 intervals, so the spacing ends at 2000.
  double f = 10.0;
  if (pat.Uni == 1) {
    f = 500.0;
    while (Nearest_Int((Run_Arrays.TXV(npts, p) - Run_Arrays.TXV(1, p)) / f) >= 10) f *= 2.0;
  }
  // Time-of-flight positions are written with three decimals, the others with five, in the same
  // field of 12 characters.
  const int xd = pat.Uni == 1 ? 3 : 5;
  // The distance between the Bragg rows of two phases, cut to a whole number since the rows are
  // written as integers: ymax 1000 gives 62.5 and so 62.
  const long long tick = static_cast<long long>(ymax / 16.0f);
  std::string date, time;
  Date_Time_Stamp(date, time);
  io::Line_Writer w{unit};
  for (const char* l : {"# Grace project file", "#", "@version 50110", "@page size 792, 612", "@page scroll 5%",
                        "@page inout 5%", "@link page off"})
    w.put(l);
  const char* fonts[] = {"Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic", "Helvetica",
                         "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique", "Courier", "Courier-Oblique",
                         "Courier-Bold", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};
  // The position in the list is the font number, so "font 0" in the settings below means
  // Times-Roman. Moving an entry changes the font of every text that uses its number.
  for (int i = 0; i < 14; ++i)
    w.put("@map font " + std::to_string(i) + " to \"" + fonts[i] + "\", \"" + fonts[i] + "\"");
  struct Colour {
    int r, g, b;
    const char* n;
  } colours[] = {{255, 255, 255, "white"}, {0, 0, 0, "black"},       {255, 0, 0, "red"},       {0, 255, 0, "green"},
                 {0, 0, 255, "blue"},      {255, 255, 0, "yellow"},  {188, 143, 143, "brown"}, {220, 220, 220, "grey"},
                 {148, 0, 211, "violet"},  {0, 255, 255, "cyan"},    {255, 0, 255, "magenta"}, {255, 165, 0, "orange"},
                 {114, 33, 188, "indigo"}, {103, 7, 72, "maroon"},   {64, 224, 208, "turquoise"}, {0, 139, 0, "green4"}};
  // Here too the position is the number: the styles below use 1 for black, 2 for red, 4 for blue
  // and 15 for green4.
  for (int i = 0; i < 16; ++i)
    w.put("@map color " + std::to_string(i) + " to (" + std::to_string(colours[i].r) + ", " +
          std::to_string(colours[i].g) + ", " + std::to_string(colours[i].b) + "), \"" + colours[i].n + "\"");
  for (const char* l : {"@reference date 0", "@date wrap off", "@date wrap year 1950", "@default linewidth 1.0",
                        "@default linestyle 1", "@default color 1", "@default pattern 1", "@default font 0",
                        "@default char size 1.00", "@default symbol size 1.00", "@default sformat \"%.8g\"",
                        "@background color 0", "@page background fill on", "@timestamp off", "@timestamp 0.03, 0.03",
                        "@timestamp color 1", "@timestamp rot 0", "@timestamp font 0", "@timestamp char size 1.0"})
    w.put(l);
  w.put("@timestamp def  \"" + std::string(korv::trimmed(Stamp_Text)) + "\"");
  // Puts the settings of regions r0 to r4, all switched off and linked to graph 0.
  for (int r = 0; r < 5; ++r) {
    const std::string n = "r" + std::to_string(r);
    for (const std::string& l : {"@" + n + " off", "@link " + n + " to g0", "@" + n + " type above",
                                 "@" + n + " linestyle 1", "@" + n + " linewidth 1.0", "@" + n + " color 1",
                                 "@" + n + " line 0, 0, 0, 0"})
      w.put(l);
  }
  for (const char* l : {"@g0 on", "@g0 hidden false", "@g0 type XY", "@g0 stacked false", "@g0 bar hgap 0.000000",
                        "@g0 fixedpoint off", "@g0 fixedpoint type 0", "@g0 fixedpoint xy 0.000000, 0.000000",
                        "@g0 fixedpoint format general general", "@g0 fixedpoint prec 6, 6", "@with g0"})
    w.put(l);
  // The x limits are the first and the last point, even when these lie in an excluded region, so
  // the points are taken to be in rising order.
  std::string line = "@    world xmin ";
  Append_F(line, Run_Arrays.TXV(1, p), 14, 5);
  w.put(line);
  line = "@    world xmax ";
  Append_F(line, Run_Arrays.TXV(npts, p), 14, 5);
  w.put(line);
  line = "@    world ymin ";
  Append_F(line, ymin, 14, 2);
  w.put(line);
  line = "@    world ymax ";
  Append_F(line, ymax, 14, 2);
  w.put(line);
  for (const char* l : {"@    stack world 0, 0, 0, 0", "@    znorm 1", "@    view xmin 0.1500", "@    view xmax 1.1500",
                        "@    view ymin 0.1500", "@    view ymax 0.8500"})
    w.put(l);
  // A quote in the title would end the quoted string early, and Grace reads a backslash as the
  // start of a control sequence; grace_safe drops both.
  w.put("@    title \" " + grace_safe(Title_Text()) + " \"");
  for (const char* l : {"@    title font 0", "@    title size 1.50000", "@    title color 1", "@    subtitle \"\"",
                        "@    subtitle font 0", "@    subtitle size 1.00", "@    subtitle color 1",
                        "@    xaxes scale Normal", "@    yaxes scale Normal", "@    xaxes invert off",
                        "@    yaxes invert off"})
    w.put(l);
  // Uni picks the label: 0 for angle, 1 for time of flight, any other value for energy. Both
  // spacings are whole numbers that were only doubled, so the casts lose nothing.
  Axis(w, "x", false, pat.Uni == 0 ? "2Theta (degrees)" : pat.Uni == 1 ? "T.O.F.(micro-seconds)" : "Energy(KeV)",
       static_cast<long long>(f));
  Axis(w, "y", true, "Intensity (a. u.)", static_cast<long long>(e));
  w.put("@    altxaxis  off");
  w.put("@    altyaxis  off");
  for (const char* l : {"on", "loctype view", "0.85, 0.8", "box color 1", "box pattern 1", "box linewidth 1.0",
                        "box linestyle 1", "box fill color 0", "box fill pattern 1", "font 0", "char size 1.000000",
                        "color 1", "length 4", "vgap 1", "hgap 1", "invert false"})
    w.put(std::string("@    legend ") + l);
  for (const char* l : {"type 0", "linestyle 1", "linewidth 1.0", "color 1", "pattern 1", "background color 0",
                        "background pattern 0"})
    w.put(std::string("@    frame ") + l);
  // The order of the entries fixes the set numbers 0 to 3 and must agree with the data written
  // below. Observed and Bragg sets have line type 0 and show symbols; the two curves between them
  // have symbol 0 and a line.
  const Set_Style styles[] = {{"1", "0.25", "1", "65", "0", "1", "Cols 1:2", "Yobs"},
                              {"0", "1.0", "2", "65", "1", "2", "Cols 1:3", "Ycalc"},
                              {"0", "1.0", "4", "65", "1", "4", "Cols 1:4", "Yobs-Ycalc"},
                              {"11", "1.0", "15", "124", "0", "4", "Cols 1:2", "Bragg Pos."}};
  for (int s = 0; s < 4; ++s) Set(w, s, styles[s]);
  for (int s = 0; s < 3; ++s) {
    w.put("@target G0.S" + std::to_string(s));
    w.put("@type xy");
    for (int i = 1; i <= npts; ++i) {
      const float x = Run_Arrays.TXV(i, p);
      // Excluded points are left out of all three sets, so these keep equal numbers of rows.
      if (excluded(x)) continue;
      // The difference is lowered by the same ymax / 4 as in the search for ymin, which keeps the
      // curve inside the frame. Yobs 700, Ycalc 660 and ymax 2000 give 40 - 500 = -460.
      const float y = s == 0 ? Run_Arrays.Y(i, p)
                    : s == 1 ? Run_Arrays.YC(i, p)
                             : Run_Arrays.Y(i, p) - Run_Arrays.YC(i, p) - ymax / 4.0f;
      line.clear();
      Append_F(line, x, 12, xd);
      Append_F(line, y, 12, nd);
      w.put(line);
    }
  }
  w.put("@target G0.S3");
  w.put("@type xy");
  const float zero = pat.Pattern_Values(1), c1 = pat.Pattern_Values(2), c2 = pat.Pattern_Values(3);
  // This sum is used for time of flight and energy only; the angle branch takes c2 alone, as the
  // factor of a sine.
  const float dtt2 = c2 + pat.Pcr.IRF_Dtt2;
  for (int k = 1; k <= nref; ++k) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
    const float P = Run_Arrays.REFS(k, 2, p), d = Run_Arrays.REFS(k, 4, p);
    float X;
    if (pat.Uni == 1) {
      // A phase number outside the list falls back to phase 1 for this lookup. With Npr 10 the
      // stored position is used as it is; otherwise the quadratic term and both zero shifts are
      // added: P 5000, dtt2 2, d 1.5 and shifts -3 and 1 give 5000 + 4.5 - 3 + 1 = 5002.5.
      X = pat.Phase(c.phase >= 1 && c.phase <= pat.Phase.size() ? c.phase : 1).Npr == 10
              ? P
              : P + dtt2 * d * d + zero + pat.Pcr.IRF_Zero;
    } else if (pat.Uni == 2) {
      // A zero d drops the term instead of dividing by zero.
      X = P + (d != 0.0f ? dtt2 / (d * d) : 0.0f) + zero;
    } else {
      // The angle is turned from degrees to radians for the cosine and sine. With P 60, zero 0.1,
      // c1 0.02, c2 0.01 and the half-angle form, X = 60 + 0.1 + 0.0173 + 0.0087 = 60.126.
      const float tt = P / 57.2958f;
      const float g = pat.Pcr.Alt_Angle_Form ? std::cos(tt) : std::cos(0.5f * tt);
      X = P + zero + c1 * g + c2 * std::sin(tt);
    }
    // The test uses the shifted position, the one that is drawn, so a reflection near a limit may
    // fall on the other side of it than its stored position.
    if (excluded(X)) continue;
    line.clear();
    Append_F(line, X, 12, xd);
    // Phase 1 lies at zero and each later phase one step lower: with a step of 100, phase 3 is at
    // -200.
    Append_I(line, -static_cast<long long>(c.phase - 1) * tick, 10);
    w.put(line);
  }
  // The writer's status goes along with the close, as the lines above are put without a check of
  // their own.
  Close_Output(unit, name, w.ios);
}

}  // namespace refine
