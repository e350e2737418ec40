// The built program on the recording backend: the files and the result
// window of a time-of-flight fit made with the mouse on the NAC (400)
// reflection (testdata SOURCES: Na2Ca3Al2F14, I2_13, a = 10.251218 A, the
// bank's 1.066 A frame), read line by line in their fixed layouts.  The
// numbers are checked against the data file's points, the resolution file
// given, the calibration of the frame and the cell, and against hand
// calculations from the other numbers of the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_tof_output_session_test {

namespace fs = std::filesystem;
using korv::test::shell_quoted;

constexpr const char* quit = "menu 16385\nanswer yes\n";
constexpr double pi = 3.141592653589793, ln2 = 0.6931471805599453;
// The resolution file's d-to-TOF constant, as the program keeps it (32 bits).
constexpr float dtt1 = 22600.248f;

// One field of a fixed-format record: 'F' (width, decimals), 'I' (width),
// 'X' (width blanks) or 'A' (the text itself).
struct Field {
  char kind;
  int width = 0, decimals = 0;
  std::string text;
};
Field F(int w, int d) { return {'F', w, d, ""}; }
Field I(int w) { return {'I', w, 0, ""}; }
Field X(int w) { return {'X', w, 0, ""}; }
Field A(std::string t) { return {'A', 0, 0, std::move(t)}; }

// The numbers of a line read field by field, the whole line used; empty
// text when it holds them, else what differs.
std::string record(const std::string& line, const std::vector<Field>& fields, std::vector<double>& values) {
  values.clear();
  size_t at = 0;
  for (const Field& f : fields) {
    const size_t w = f.kind == 'A' ? f.text.size() : static_cast<size_t>(f.width);
    if (at + w > line.size()) return "line too short at column " + std::to_string(at + 1) + ": \"" + line + "\"";
    const std::string s = line.substr(at, w);
    if (f.kind == 'A' && s != f.text) return "\"" + s + "\" in place of \"" + f.text + "\" in \"" + line + "\"";
    if (f.kind == 'X' && s.find_first_not_of(' ') != std::string::npos)
      return "no blanks at column " + std::to_string(at + 1) + " of \"" + line + "\"";
    if (f.kind == 'F' || f.kind == 'I') {
      const std::regex shape(f.kind == 'F' ? " *-?[0-9]*\\.[0-9]{" + std::to_string(f.decimals) + "}" : " *-?[0-9]+");
      if (!std::regex_match(s, shape))
        return "\"" + s + "\" is no " + f.kind + std::to_string(f.width) + " field in \"" + line + "\"";
      values.push_back(std::stod(s));
    }
    at += w;
  }
  if (at != line.size()) return "text after the fields: \"" + line.substr(at) + "\" in \"" + line + "\"";
  return "";
}

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

std::string right_trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The lines that the recording log shows written to the text window of
// this title, in order.
std::vector<std::string> window_lines(const std::string& log, const std::string& title) {
  std::vector<std::string> lines;
  const size_t at = log.find(" \"" + title + "\"");
  if (at == std::string::npos) return lines;
  const size_t open = log.rfind("open child ", at);
  const std::string head = "line @" + log.substr(open + 11, at - open - 11) + " \"";
  for (const std::string& l : korv::test::split_lines(log.substr(at)))
    if (l.rfind(head, 0) == 0 && l.size() > head.size()) lines.push_back(l.substr(head.size(), l.size() - head.size() - 1));
  return lines;
}

// The value an edit box of the first time-of-flight parameters dialog
// held when it closed.
double dialog_value(const std::string& log, int edit) {
  const size_t dialog = log.find("id=5681");
  const size_t closed = log.find("close dialog", dialog);
  const std::string line = log.substr(closed, log.find('\n', closed) - closed);
  std::smatch m;
  const std::regex value(" " + std::to_string(edit) + "=\"([^\"]*)\"");
  if (dialog == std::string::npos || !std::regex_search(line, m, value)) return NAN;
  return std::stod(m[1].str());
}

struct Point {
  float x, y, sigma;
};

struct CurvidexTofOutputSession : curvidex_classic_test::Session {
  CurvidexTofOutputSession() : Session("curvidex_tof_output_session") {}
  std::string data;
  std::vector<Point> points;  // of the data file, as the program keeps them
  void SetUp() override {
    Session::SetUp();
    fs::copy_file(fs::path(CURVIDEX_FIT_TESTDATA) / "nac_400.xye", job() / "nac_400.xye");
    data = (job() / "nac_400.xye").string();
    // The frame's shape (SOURCES): alpha = 0.132504624 / d, beta =
    // 0.111601941 + 0.002727321 / d^4, no Lorentzian width, a start
    // variance of 11000.
    korv::test::write_file((job() / "nac.irf").string(),
                           "POWGEN bank, 1.066 A frame\nD2TOF  22600.248\nSIGMA  0.0 0.0 11000.0\n"
                           "GAMMA  0.0 0.0 0.0\nALFBE  0.0 0.111601941 0.132504624 0.002727321\nEND\n");
    for (const std::string& l : korv::test::split_lines(read(data))) {
      const std::vector<double> v = numbers(l);
      if (v.size() == 3) points.push_back({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
    }
  }
  // The two ends of the background and the top of the line clicked (X
  // graduations 56000 .. 61000 over pixels 153.6 .. 870.4: 56002.8,
  // 60502.0 and 57851), the resolution file, Sig-0 ticked, OK.
  int mouse_fit(const std::string& then) const {
    return curvidex("menu 612\nclick 154 677\nclick 799 667\nclick 419 164\ndown 3 500 400\nup 3 500 400\nfile " +
                        (job() / "nac.irf").string() + "\ncheck 2007 1\nbutton 1\nanswer ok\n" + then + quit,
                    shell_quoted(data) + " 1");
  }
  // The (400) time of flight of the cell under the frame's calibration
  // T = zero + difC d + difA d^2 + difB / d (POWGEN_1066.instprm), d = a / 4.
  static double calibrated_400() {
    const double d = 10.251218 / 4.0;
    return -8.51764 + 22600.2479 * d - 0.900918 * d * d + 2.623466 / d;
  }
};

const char* const global_comments[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ",
                                        " <= Sig-2        &   ''   ", " <= Sig-1        &   ''   ",
                                        " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};

// The refined job file of the fit, line by line: the range of the data
// points fitted (the first and last of the file, all 193 between the ends
// clicked), two background points, one peak, 30 cycles, Inst 10 (the X, Y,
// sigma columns of format 1 in the job files' table), Jobt 1, Cont 0,
// Constr 0; the resolution file's d-to-TOF constant; Alpha and Beta of the
// dialog, the frame's shape at the middle of the range clicked, d = (T1 +
// T2) / (2 Dtt1); the refined variance that of the independent fit
// (SOURCES: 15493 +- 442); the refined position the cell's (400)
// reflection at the calibration's scale 1 - 4.0e-4.
TEST_F(CurvidexTofOutputSession, RefinedJobFileLineByLine) {
  ASSERT_EQ(mouse_fit(""), 0) << out();
  ASSERT_EQ(points.size(), 193u);
  const std::vector<std::string> f = korv::test::split_lines(read(job() / "nac_400_PF.new"));
  ASSERT_EQ(f.size(), 18u) << read(job() / "nac_400_PF.new");
  std::vector<double> v;
  EXPECT_EQ(f[0], "TITLE: nac_400.xye");
  EXPECT_EQ(f[1], "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  ASSERT_EQ(record(f[2], {F(15, 4), F(15, 4), I(6), I(6), I(6), I(6), I(6), I(6), I(6), I(6), I(6), I(6)}, v), "");
  EXPECT_NEAR(v[0], points.front().x, 6e-5);
  EXPECT_NEAR(v[1], points.back().x, 6e-5);
  const std::vector<double> counts(v.begin() + 2, v.end());
  EXPECT_EQ(counts[0], 2);   // Nbac
  EXPECT_EQ(counts[1], 1);   // Npeak
  EXPECT_EQ(counts[2], 30);  // Ncyc
  EXPECT_EQ(counts[3], 10);  // Inst
  EXPECT_EQ(counts[4], 1);   // Jobt
  EXPECT_EQ(counts[5], 0);   // Cont
  EXPECT_EQ(counts[7], 50);  // Corr
  EXPECT_EQ(counts[8], 0);   // Constr
  char dline[40];
  std::snprintf(dline, sizeof dline, "%14.6f", static_cast<double>(dtt1));
  EXPECT_EQ(f[3], std::string(dline) + "  <=  d to T.O.F. coefficient");
  EXPECT_EQ(f[4], "!  Global Profile Parameters:");
  const double t1 = dialog_value(log(), 1001), t2 = dialog_value(log(), 1002);
  const double d_mid = (t1 + t2) / (2.0 * dtt1);
  const double start[6] = {0.132504624 / d_mid, 0.111601941 + 0.002727321 / std::pow(d_mid, 4), 0.0, 0.0, 15493.0, 0.0};
  const double tolerance[6] = {6e-5, 6e-5, 6e-5, 6e-5, 442.0, 6e-5};
  for (int g = 0; g < 6; ++g) {
    ASSERT_EQ(record(f[5 + g], {F(14, 4), X(4), I(2), X(5), A(global_comments[g])}, v), "");
    EXPECT_NEAR(v[0], start[g], tolerance[g]) << f[5 + g];
    EXPECT_EQ(v[1], g == 4 ? 1 : 0) << f[5 + g];
  }
  EXPECT_EQ(f[11], "!  Background Parameters:");
  EXPECT_EQ(f[12], "!       TOF        Background   Flag ");
  std::vector<double> b1, b2;
  ASSERT_EQ(record(f[13], {F(14, 4), F(14, 4), I(6)}, b1), "");
  ASSERT_EQ(record(f[14], {F(14, 4), F(14, 4), I(6)}, b2), "");
  EXPECT_NEAR(b1[0], points.front().x, 6e-5);
  EXPECT_NEAR(b2[0], points.back().x, 6e-5);
  EXPECT_EQ(b1[2], 1);
  EXPECT_EQ(b2[2], 1);
  EXPECT_EQ(f[15], "!  Reflection Parameters:");
  EXPECT_EQ(f[16], "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags");
  ASSERT_EQ(record(f[17], {F(14, 4), F(14, 4), F(14, 4), F(14, 4), F(14, 4), F(14, 4), X(2), I(2), I(2), I(2), I(2),
                           I(2), I(2)},
                   v),
            "");
  EXPECT_NEAR(v[0] / calibrated_400() - 1.0, -4.0e-4, 0.5e-4) << v[0];
  EXPECT_GT(v[1], 0.0);
  for (int k = 2; k < 6; ++k) EXPECT_EQ(v[k], 0.0);
  EXPECT_EQ(std::vector<double>(v.begin() + 6, v.end()), (std::vector<double>{1, 1, 0, 0, 0, 0}));
}

// The profile file of the fit: the header with the 193 points and the
// d-to-TOF constant, the tab-separated column titles, one line per point
// of the data file.  The counts reach 2983 (below 10000): the intensity
// fields are F8.2.  Yobs is the data file's count, Yobs - Ycal + D with D
// = ymin - 0.2 (ymax - ymin) of the data, the background the straight line
// between the refined background points of the job file; the first line
// alone (one peak) carries the refined position, the marker level ymin -
// 0.1 (ymax - ymin) truncated, "(  0  0  0)" and 0.  The residuals of Ycal
// weighted by the data file's sigmas give the chi2 the result window
// reports, sum w (yo - yc)^2 / (n - 5) with 5 parameters refined.
TEST_F(CurvidexTofOutputSession, ProfileFileLineByLine) {
  ASSERT_EQ(mouse_fit(""), 0) << out();
  const std::vector<std::string> prf = korv::test::split_lines(read(job() / "nac_400_TOF.prf"));
  const std::vector<std::string> refined = korv::test::split_lines(read(job() / "nac_400_PF.new"));
  ASSERT_EQ(refined.size(), 18u);
  ASSERT_EQ(prf.size(), 4 + points.size()) << read(job() / "nac_400_TOF.prf").substr(0, 2000);
  EXPECT_EQ(prf[0], "TITLE: nac_400.xye");
  char b[200];
  std::snprintf(b, sizeof b, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d", 1, 193, 1.0, 1.0, 0.0, static_cast<double>(dtt1),
                0.0, 1);
  EXPECT_EQ(prf[1], b);
  EXPECT_EQ(prf[2], "    1    0    0");
  EXPECT_EQ(prf[3], " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK");

  float ymin = 1.0e9f, ymax = -1.0e9f;
  for (const Point& p : points) ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
  ASSERT_GE(ymax, 1000.0f);
  ASSERT_LT(ymax, 10000.0f);
  const double offset = ymin - 0.2 * (ymax - ymin);
  const int marker = static_cast<int>(ymin - 0.1 * (ymax - ymin));
  const std::vector<double> bg1 = numbers(refined[13]), bg2 = numbers(refined[14]), peak = numbers(refined[17]);
  double wss = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string& line = prf[4 + i];
    std::vector<std::string> cols;
    for (size_t at = 0;;) {
      const size_t tab = line.find('\t', at);
      cols.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    ASSERT_EQ(cols.size(), i == 0 ? 9u : 5u) << line;
    std::vector<double> v;
    ASSERT_EQ(record(cols[0], {F(12, 4)}, v), "") << i;
    std::snprintf(b, sizeof b, "%12.4f", static_cast<double>(points[i].x));
    EXPECT_EQ(cols[0], b) << i;
    for (int c = 1; c <= 4; ++c) ASSERT_EQ(record(cols[c], {F(8, 2)}, v), "") << i;
    std::snprintf(b, sizeof b, "%8.2f", static_cast<double>(points[i].y));
    EXPECT_EQ(cols[1], b) << i;
    const double yo = std::stod(cols[1]), yc = std::stod(cols[2]);
    EXPECT_NEAR(std::stod(cols[3]), yo - yc + offset, 0.011) << i;
    const double bg = bg1[1] + (points[i].x - bg1[0]) / (bg2[0] - bg1[0]) * (bg2[1] - bg1[1]);
    EXPECT_NEAR(std::stod(cols[4]), bg, 0.006) << i;
    wss += (points[i].y - yc) * (points[i].y - yc) / (points[i].sigma * points[i].sigma);
  }
  const std::vector<std::string> first = [&] {
    std::vector<std::string> c;
    std::istringstream in(prf[4]);
    for (std::string s; std::getline(in, s, '\t');) c.push_back(s);
    return c;
  }();
  ASSERT_EQ(first.size(), 9u);
  std::snprintf(b, sizeof b, "%12.4f", peak.at(0));
  EXPECT_EQ(first[5], b);
  std::snprintf(b, sizeof b, "%8d", marker);
  EXPECT_EQ(first[6], b);
  EXPECT_EQ(first[7], "(  0  0  0)");
  EXPECT_EQ(first[8], "  0");

  const std::vector<std::string> w = window_lines(log(), "Time of flight data profile refinement: ");
  const auto agreement = std::find(w.begin(), w.end(), "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2");
  ASSERT_NE(agreement, w.end()) << log();
  const std::vector<double> r = numbers(*(agreement + 1));
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(r[3], wss / (193 - 5), 2e-3 * r[3]);
}

// The refined peak table in "_PF.REF" and the listing's head.  With no
// Lorentzian width (GAMMA 0) the dialog's eta is 0: the width is all
// Gaussian, HG = H = sqrt(8 ln 2 sigma^2) with sigma^2 = Sig-0 of the job
// file (Sig-2 and Sig-1 0), HL = 0, and both integral breadths are
// beta_G = beta = H / 2 sqrt(pi / ln 2) (Thompson, Cox & Hastings, J. Appl.
// Cryst. 20 (1987) 79); d = T / Dtt1.  The position's standard deviation
// is that of the independent fit (SOURCES: 1.9).  The listing starts with
// the model as the dialog gave it: the range clicked (not yet the data's
// first and last points), the dialog's start values, 5 parameters refined.
TEST_F(CurvidexTofOutputSession, PeakTableAndListingLineByLine) {
  ASSERT_EQ(mouse_fit(""), 0) << out();
  const std::vector<std::string> refined = korv::test::split_lines(read(job() / "nac_400_PF.new"));
  ASSERT_EQ(refined.size(), 18u);
  const double sig0 = numbers(refined[9]).at(0);
  const std::vector<double> peak = numbers(refined[17]);
  const double alpha = numbers(refined[5]).at(0), beta = numbers(refined[6]).at(0);

  const std::vector<std::string> ref = korv::test::split_lines(read(job() / "nac_400_PF.REF"));
  ASSERT_EQ(ref.size(), 5u) << read(job() / "nac_400_PF.REF");
  EXPECT_EQ(ref[0], "");
  EXPECT_EQ(ref[1], " => TITLE: nac_400.xye");
  const std::string header =
      "!    TOF-Bragg          d(A)     Intensity      Variance          FWHM         Alpha          Beta           Eta"
      "         HG**2            HG            HL        beta*G        beta*L         beta*";
  EXPECT_EQ(ref[2], header);
  std::vector<double> v;
  ASSERT_EQ(record(ref[3], std::vector<Field>(14, F(14, 4)), v), "");
  const double h = std::sqrt(8.0 * ln2 * sig0);
  const double breadth = 0.5 * h * std::sqrt(pi / ln2);
  const double expected[14] = {peak[0], peak[0] / dtt1, peak[1], sig0,      h,   alpha, beta,
                               0.0,     h * h,          h,       0.0,       breadth, 0.0,   breadth};
  const double tolerance[14] = {6e-5, 1e-4, 6e-5, 6e-5, 2e-3, 6e-5, 6e-5, 6e-5, 0.6, 2e-3, 2e-3, 2e-3, 2e-3, 2e-3};
  for (int k = 0; k < 14; ++k) EXPECT_NEAR(v[static_cast<size_t>(k)], expected[k], tolerance[k]) << k << " " << ref[3];
  ASSERT_EQ(record(ref[4], {F(14, 4), X(14), F(14, 4)}, v), "");
  EXPECT_NEAR(v[0], 1.9, 0.2);
  EXPECT_GT(v[1], 0.0);

  const std::string l = log();
  const std::vector<std::string> o = korv::test::split_lines(read(job() / "nac_400_PF.OUT"));
  ASSERT_GT(o.size(), 36u);
  const std::string dashes = "            ------------------------------------ ";
  EXPECT_EQ(o[0], " ");
  EXPECT_EQ(o[1], " ");
  EXPECT_EQ(o[2], dashes);
  EXPECT_EQ(o[3], "                  --- PROGRAM: Chronvar ---");
  EXPECT_FALSE(o[4].empty());
  EXPECT_EQ(o[5], "                (version 0.1 January 2003) ");
  EXPECT_EQ(o[6], dashes);
  EXPECT_EQ(o[7], "");
  EXPECT_EQ(o[8], " => TITLE: nac_400.xye");
  EXPECT_EQ(o[9], "");
  EXPECT_EQ(o[10], " => TOF range, peaks and cycles read ");
  const double t1 = dialog_value(l, 1001), t2 = dialog_value(l, 1002);
  ASSERT_EQ(record(o[11], {A(" => TOF(init)       : "), F(14, 3)}, v), "");
  EXPECT_NEAR(v[0], t1, 6e-4);
  EXPECT_LT(t1, points.front().x - 1.0);
  ASSERT_EQ(record(o[12], {A(" => TOF(fin )       : "), F(14, 3)}, v), "");
  EXPECT_NEAR(v[0], t2, 6e-4);
  EXPECT_GT(t2, points.back().x + 1.0);
  EXPECT_EQ(o[13], " => Number of peaks :     1");
  EXPECT_EQ(o[14], " => Number of background points :     2");
  EXPECT_EQ(o[15], " => Number of cycles:    30");
  EXPECT_EQ(o[16], "");
  EXPECT_EQ(o[17], " => Global parameters          Flag");
  const char* labels[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                           " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  const double d_mid = (t1 + t2) / (2.0 * dtt1);
  const double start[6] = {0.132504624 / d_mid, 0.111601941 + 0.002727321 / std::pow(d_mid, 4), 0.0, 0.0, 11000.0, 0.0};
  for (int g = 0; g < 6; ++g) {
    ASSERT_EQ(record(o[18 + static_cast<size_t>(g)], {A(labels[g]), F(14, 6), I(3)}, v), "");
    EXPECT_NEAR(v[0], start[g], 2e-6) << o[18 + static_cast<size_t>(g)];
    EXPECT_EQ(v[1], g == 4 ? 1 : 0);
  }
  EXPECT_EQ(o[24], "");
  EXPECT_EQ(o[25], " => Background parameters");
  EXPECT_EQ(o[26], "      Scatt. Variable     Background  Flag");
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(record(o[27 + static_cast<size_t>(k)], {F(18, 4), F(18, 4), I(4)}, v), "");
    EXPECT_NEAR(v[0], k == 0 ? t1 : t2, 6e-5);
    EXPECT_NEAR(v[1], dialog_value(l, 1004 + k), 6e-5);
    EXPECT_EQ(v[2], 1);
  }
  EXPECT_EQ(o[29], "");
  EXPECT_EQ(o[30], "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  EXPECT_EQ(o[31], "");
  ASSERT_EQ(record(o[32], {F(14, 6), F(14, 2), F(14, 6), F(14, 6), F(14, 6), F(14, 6), X(5), I(2), I(2), I(2), I(2),
                           I(2), I(2)},
                   v),
            "");
  EXPECT_NEAR(v[0], dialog_value(l, 1012), 6e-7);
  EXPECT_NEAR(v[1], dialog_value(l, 1013), 6e-3);
  EXPECT_EQ(std::vector<double>(v.begin() + 2, v.end()), (std::vector<double>{0, 0, 0, 0, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(o[33], "");
  EXPECT_EQ(o[34], " => Total number of refined parameters:    5");
  EXPECT_EQ(o[35], "");
}

// The result window, line by line: the data file, the title, the range
// fitted and the peak count, the refined job from its d-to-TOF line on (the
// job file's lines), the peak table of "_PF.REF" with each row on one line,
// the agreement factors and the files.  Rexp = 100 sqrt((n - p) / sum yo)
// of the data file's counts, n = 193, p = 5; Rp = 100 sum |yo - yc| / sum
// yo and Rwp = 100 sqrt(sum w (yo - yc)^2 / sum yo) from the profile file's
// columns, w = 1 / sigma^2 of the data file.
TEST_F(CurvidexTofOutputSession, ResultWindowLineByLine) {
  ASSERT_EQ(mouse_fit(""), 0) << out();
  const std::vector<std::string> w = window_lines(log(), "Time of flight data profile refinement: ");
  const std::vector<std::string> refined = korv::test::split_lines(read(job() / "nac_400_PF.new"));
  const std::vector<std::string> ref = korv::test::split_lines(read(job() / "nac_400_PF.REF"));
  ASSERT_EQ(refined.size(), 18u);
  ASSERT_EQ(ref.size(), 5u);
  ASSERT_EQ(w.size(), 30u) << log();
  EXPECT_EQ(w[0], " Data file            : " + data);
  EXPECT_EQ(w[1], "  => TITLE: nac_400.xye");
  std::vector<double> v;
  ASSERT_EQ(record(w[2], {A("! TOF(init)    TOF(fin)    No. of Peaks "), F(12, 4), F(12, 4), I(9)}, v), "");
  EXPECT_NEAR(v[0], points.front().x, 6e-5);
  EXPECT_NEAR(v[1], points.back().x, 6e-5);
  EXPECT_EQ(v[2], 1);
  for (size_t k = 3; k < 18; ++k) EXPECT_EQ(w[k], right_trimmed(refined[k])) << k;
  EXPECT_EQ(w[18], "");
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(w[19 + k], ref[2 + k]) << k;
  EXPECT_EQ(w[22], "!");
  EXPECT_EQ(w[23], "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2");
  // chi2 between 1 and 10: G14.6 is F10.5 and four blanks (cut off by the window).
  ASSERT_EQ(record(w[24], {F(10, 1), F(10, 1), X(2), F(10, 4), X(2), F(10, 5)}, v), "");
  const std::vector<std::string> prf = korv::test::split_lines(read(job() / "nac_400_TOF.prf"));
  ASSERT_EQ(prf.size(), 4 + points.size());
  double sum_yo = 0.0, sum_abs = 0.0, wss = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const double yo = points[i].y;
    const double yc = numbers(prf[4 + i]).at(2);
    sum_yo += yo;
    sum_abs += std::fabs(yo - yc);
    wss += (yo - yc) * (yo - yc) / (static_cast<double>(points[i].sigma) * points[i].sigma);
  }
  EXPECT_NEAR(v[0], 100.0 * sum_abs / sum_yo, 0.051);
  EXPECT_NEAR(v[1], 100.0 * std::sqrt(wss / sum_yo), 0.051);
  EXPECT_NEAR(v[2], 100.0 * std::sqrt((193.0 - 5.0) / sum_yo), 6e-5);
  EXPECT_GE(v[3], 1.0);
  EXPECT_LT(v[3], 10.0);
  EXPECT_EQ(w[25], "");
  EXPECT_EQ(w[26], " Output files:");
  EXPECT_EQ(w[27], "    . nac_400_PF.new:  input file with refined parameters");
  EXPECT_EQ(w[28], "    . nac_400_PF.out:  summary of the fitting procedure");
  EXPECT_EQ(w[29], "    . nac_400_PF.ref:  refined profile parameters (positions, intensities, H ... )");
}

// Profile fitting again on the result shown refits the peak: the result
// window gets two empty lines and the second report, "_PF.REF" a second
// table, and the refined job file is written anew with the data file's
// Inst 10 (the pattern loaded last, not the fit's curves that replaced
// it), so that "Fit with TOF .PIK/.NEW" runs it on the data file: its
// position is the one refined, within its standard deviation.
TEST_F(CurvidexTofOutputSession, RefitAppendsAndItsJobFileRunsAgain) {
  const std::string refined = (job() / "nac_400_PF.new").string();
  ASSERT_EQ(mouse_fit("menu 612\nbutton 1\nanswer ok\nmenu 615\nfile " + refined + "\nfile " + data + "\nanswer ok\n"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Format non compatible"), std::string::npos) << l.substr(l.rfind("<< menu 615"));
  const std::vector<std::string> w = window_lines(l, "Time of flight data profile refinement: ");
  ASSERT_GE(w.size(), 64u) << l;
  EXPECT_EQ(w[29], "    . nac_400_PF.ref:  refined profile parameters (positions, intensities, H ... )");
  EXPECT_EQ(w[30], "");
  EXPECT_EQ(w[31], "");
  EXPECT_EQ(w[32], " Data file            : " + data);
  const std::vector<std::string> ref = korv::test::split_lines(read(job() / "nac_400_PF.REF"));
  // Two tables of the mouse fits, the third of the job file's fit.
  ASSERT_EQ(ref.size(), 15u) << read(job() / "nac_400_PF.REF");
  double position[3] = {};
  for (int t = 0; t < 3; ++t) {
    const size_t at = 5 * static_cast<size_t>(t);
    EXPECT_EQ(ref[at], "");
    EXPECT_EQ(ref[at + 1], " => TITLE: nac_400.xye");
    EXPECT_EQ(ref[at + 2].rfind("!    TOF-Bragg", 0), 0u);
    position[t] = numbers(ref[at + 3]).at(0);
  }
  // The job file's report, after two empty lines too, in a window of its
  // own: the job file's fit clears the store, which closes the window of
  // the two results shown.
  const auto third = std::find(w.begin() + 33, w.end(), " Data file            : " + data);
  ASSERT_NE(third, w.end());
  EXPECT_EQ(*(third - 2), "");
  EXPECT_EQ(*(third - 1), "");
  const size_t jobs = l.rfind("<< menu 615");
  const size_t closed = l.find("close child ", jobs);
  const size_t opened = l.find(" \"Time of flight data profile refinement: \"", jobs);
  EXPECT_LT(closed, opened) << l.substr(jobs, 3000);
  const double sigma = numbers(ref[4]).at(0);
  EXPECT_NEAR(position[1], position[0], sigma);
  EXPECT_NEAR(position[2], position[1], sigma);
  EXPECT_NEAR(position[2] / calibrated_400() - 1.0, -4.0e-4, 0.5e-4);
  const std::vector<double> head = numbers(korv::test::split_lines(read(job() / "nac_400_PF.new")).at(2));
  ASSERT_EQ(head.size(), 12u);
  EXPECT_EQ(head[5], 10);
}

// A job file of two jobs of the (400) line, the second giving Inst 3: both
// fit the data file read for the first (Inst 10, X, Y, sigma columns), so
// the refined job file, written anew by the second, names the data's
// format, 10, as the pattern loaded last gives it.
TEST_F(CurvidexTofOutputSession, JobFileFitNamesTheFormatOfTheDataLoaded) {
  const double d = 10.251218 / 4.0;
  char shape[200];
  std::snprintf(shape, sizeof shape, "%.5f 0\n%.5f 0\n0 0\n0 0\n11000 1\n0 0\n", 0.132504624 / d,
                0.111601941 + 0.002727321 / std::pow(d, 4));
  const auto one = [&](int inst, int cont) {
    return "TITLE: NAC (400)\n56000 60500 2 1 30 " + std::to_string(inst) + " 1 " + std::to_string(cont) +
           " 0 0 0 0\n22600.248\n" + std::string(shape) +
           "56000 400 1\n60500 400 1\n57800 600000 0 0 0 0  1 1 0 0 0 0\n";
  };
  korv::test::write_file((job() / "nac.pik").string(), one(10, 1) + one(3, 0));
  ASSERT_EQ(curvidex("menu 615\nfile " + (job() / "nac.pik").string() + "\nfile " + data + "\nanswer ok\nanswer ok\n" +
                         quit,
                     shell_quoted(data) + " 1"),
            0)
      << out();
  const std::string l = log();
  // Both jobs reported, in the result window and in "_PF.REF".
  const std::vector<std::string> w = window_lines(l, "Time of flight data profile refinement: ");
  EXPECT_EQ(std::count(w.begin(), w.end(), " Output files:"), 2) << l;
  // No result was on screen: the second report follows the first at once.
  const auto second = std::find(w.begin() + 1, w.end(), " Data file            : " + data);
  ASSERT_NE(second, w.end());
  EXPECT_EQ(*(second - 1), "    . nac_400_PF.ref:  refined profile parameters (positions, intensities, H ... )");
  EXPECT_EQ(korv::test::split_lines(read(job() / "nac_400_PF.REF")).size(), 10u);
  const std::vector<std::string> f = korv::test::split_lines(read(job() / "nac_400_PF.new"));
  ASSERT_GE(f.size(), 3u) << l;
  std::vector<double> v;
  ASSERT_EQ(record(f[2], {F(15, 4), F(15, 4), I(6), I(6), I(6), I(6), I(6), I(6), I(6), I(6), I(6), I(6)}, v), "");
  EXPECT_EQ(v[5], 10);  // Inst
  EXPECT_EQ(v[7], 0);   // Cont of the second job
}

// A job with no data point in its range (1000 to 2000 microseconds) ends
// without a result, after its start made its files: the listing with its
// head, "_PF.REF" new and empty, the refined job file replaced by an empty
// one (the earlier one is not taken for this job's), no profile file.
TEST_F(CurvidexTofOutputSession, JobWithoutResultLeavesTheFilesItsStartMade) {
  korv::test::write_file((job() / "nac_400_PF.new").string(), "an earlier job\n");
  korv::test::write_file((job() / "none.pik").string(),
                         "TITLE: NAC, no line\n1000 2000 2 1 30 10 1 0 0 0 0 0\n22600.248\n0.05 0\n0.11 0\n0 0\n"
                         "0 0\n11000 1\n0 0\n1000 400 1\n2000 400 1\n1500 600000 0 0 0 0  1 1 0 0 0 0\n");
  ASSERT_EQ(curvidex("menu 615\nfile " + (job() / "none.pik").string() + "\nfile " + data + "\nanswer ok\n" + quit,
                     shell_quoted(data) + " 1"),
            0)
      << out();
  EXPECT_EQ(window_lines(log(), "Time of flight data profile refinement: ").size(), 0u) << log();
  ASSERT_TRUE(fs::exists(job() / "nac_400_PF.REF"));
  EXPECT_EQ(read(job() / "nac_400_PF.REF"), "");
  ASSERT_TRUE(fs::exists(job() / "nac_400_PF.new"));
  EXPECT_EQ(read(job() / "nac_400_PF.new"), "");
  EXPECT_FALSE(fs::exists(job() / "nac_400_TOF.prf"));
  const std::vector<std::string> o = korv::test::split_lines(read(job() / "nac_400_PF.OUT"));
  ASSERT_GT(o.size(), 10u);
  EXPECT_EQ(o[8], " => TITLE: nac_400.xye");
}

// With the log on, the program's log holds the fit's start (its head and
// starting model) and its convergence, not the result window's report.
TEST_F(CurvidexTofOutputSession, TheLogHoldsTheRunNotTheReport) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(mouse_fit(""), 0) << out();
  const std::string run = read(pvs() / "curvidex.log");
  EXPECT_NE(run.find(" => Number of background points :     2\n"), std::string::npos) << run;
  EXPECT_NE(run.find(" => Profile fitting:  Convergence Reached !\n"), std::string::npos) << run;
  EXPECT_EQ(run.find("! TOF(init)    TOF(fin)    No. of Peaks"), std::string::npos) << run;
  EXPECT_EQ(run.find(" Output files:"), std::string::npos) << run;
  EXPECT_EQ(run.find("Rp(%)"), std::string::npos) << run;
}

}  // namespace curvidex_classic_tof_output_session_test
