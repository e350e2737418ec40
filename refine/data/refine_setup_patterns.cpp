// Patterns of the run set-up: the global parameters of each pattern, its
// points (read, or laid out on the grid of a calculated pattern) with the
// function correction, weights and range lines, the sample temperature of
// the sequential mode, the point-count checks and the radiation index.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_dimensions.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"
#include "refine_file_codes.h"

namespace refine {

// The lines run from long to short, so the first one below lambda + 0.1 is the longest that fits.
// Example: 1.54056 gives l = 1.64056; 2.28962 and 1.93597 are not below it, 1.54051 is, and the
// index is 3. A wavelength of 0.5 gives 0.6, which is above none of the four, and so falls through
// to 5.
int Radiation_Index_Of(float lambda) {
  // K-alpha1 of Cr, Fe, Cu, Mo anodes (International Tables Vol. C, 4.2.2.1).
  constexpr float lines[4] = {2.28962f, 1.93597f, 1.54051f, 0.70926f};
  // The margin lets a wavelength given slightly short of its tabulated line, such as 1.5405 for
  // 1.54051, still select that line.
  const float l = lambda + 0.1f;
  for (int i = 0; i < 4; ++i) {
    if (lines[i] < l) return i + 1;
  }
  return 5;
}

// Number of grid points with both ends counted: 1 is added for the starting point and 0.5 to round
// to the nearest count. Example: 10 to 120 in steps of 0.05 gives 2200 + 1.5 = 2201.5, hence 2201
// points. A zero step is one point when both ends coincide and an empty grid otherwise.
int Grid_Points(float thmin, float step, float thmax) {
  if (step == 0.0f) return thmax == thmin ? 1 : 0;
  const float n = (thmax - thmin) / step + 1.5f;
  // The cast truncates, so a quotient of 4.9999, from rounding in the division, still counts as 5
  // steps and gives 6 points. A range that runs against the step gives no points.
  return n < 0.0f ? 0 : static_cast<int>(n);
}

namespace setup {

namespace {

// Returns a reference into the job, so what the functions below change through it stays changed
// for the rest of the run.
Refine_Pattern_Type& pat(int p) { return Job.Patterns(p); }

// The values and their codes are gathered in two lines with fields of the same width, 12 columns,
// so that a code stands right under its value.
void values_row(int first, int count, const Refine_Pattern_Type& a) {
  std::string v, c;
  for (int i = first; i < first + count; ++i) {
    v += korv::io::fmt("(f12.4)", a.Pattern_Values(i));
    c += korv::io::fmt("(f12.2)", a.Pattern_Codes(i));
  }
  out(v);
  out(c);
}

// Six slots to a row: first = 14 with 2 rows lists slots 14 to 19 and then 20 to 25. It serves any
// run of coefficients in the pattern table, not just the background.
void background_rows(int first, int rows, const Refine_Pattern_Type& a) {
  for (int r = 0; r < rows; ++r) values_row(first + 6 * r, 6, a);
}

void value_and_code(std::string_view text, const Refine_Pattern_Type& a, int slot) {
  out_fmt("(a,f12.6,f10.2)", text, a.Pattern_Values(slot), a.Pattern_Codes(slot));
}

// The fixed histogram of a Laue pattern's incident spectrum: wavelength
// and flux per line; blank lines, comments ("!") and the "XY" and "TIT"
// header lines are passed over, and so is a line whose two numbers cannot
// be read.  The table is sized from the file's line count.
void read_spectrum_histogram(Refine_Pattern_Type& a) {
  Laue_Setup_Type& l = a.Laue;
  constexpr int unit = 12;
  const std::string name(korv::trimmed(l.Spectrum_File));
  // The file is read twice: one pass counts the lines to size the tables, the second fills them.
  if (korv::io::open_unit(unit, name, {korv::io::FileStatus::Old, korv::io::FileAction::Read}) != 0)
    Stop_Warning_Box(" => Error opening file: " + name, 1);
  std::string line;
  int lines = 0;
  while (korv::io::read_line(unit, line) == 0) ++lines;
  // The unit has to be closed here, so that opening it again starts the second pass at the first
  // line.
  Close_Run_Unit(unit);
  if (korv::io::open_unit(unit, name, {korv::io::FileStatus::Old, korv::io::FileAction::Read}) != 0)
    Stop_Warning_Box(" => Error opening file: " + name, 1);
  Run_Inputs.push_back(name);
  // At least one element is allocated, so an empty file still leaves valid tables, with a count of
  // 0.
  l.Spect_X = korv::Array1<float>(std::max(lines, 1), 0.0f);
  l.Spect_Value = korv::Array1<float>(std::max(lines, 1), 0.0f);
  int n = 0;
  // Here n counts the accepted points, not the lines read; the test against the counted lines
  // keeps the writes below inside the tables.
  while (n < lines && korv::io::read_line(unit, line) == 0) {
    // Leading blanks are cut off first, so that an indented comment or header line is recognised
    // by its first characters too.
    const std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    std::string t = line.substr(b);
    if (t[0] == '!' || t.rfind("XY", 0) == 0 || t.rfind("TIT", 0) == 0) continue;
    // strtof skips blanks but stops at a comma, so "1.5,200" would lose its second number; turned
    // into "1.5 200" it gives both.
    for (char& c : t)
      if (c == ',' || c == '\t') c = ' ';
    const char* s0 = t.c_str();
    char* e1 = nullptr;
    char* e2 = nullptr;
    const float x = std::strtof(s0, &e1);
    // strtof leaves its end pointer at the start when it finds no number; this is how a line of
    // plain text is told from a genuine 0.0.
    if (e1 == s0) continue;
    // The second number is looked for from where the first one ended.
    const float y = std::strtof(e1, &e2);
    if (e2 == e1) continue;
    // The count goes up once both numbers are known, so the accepted points stay contiguous from
    // index 1 whatever lines are skipped in between.
    ++n;
    l.Spect_X(n) = x;
    l.Spect_Value(n) = y;
  }
  Close_Run_Unit(unit);
  l.Spect_Table = 1;
  // The tables can be longer than this count, as they are sized by lines; the elements beyond it
  // keep their initial 0.
  l.Spect_Count = n;
  // The limits are taken from the first and the last point and nothing is sorted here, so the file
  // has to list its wavelengths in increasing order.
  l.Lambda_min = n >= 1 ? l.Spect_X(1) : 0.0f;
  l.Lambda_max = n >= 1 ? l.Spect_X(n) : 0.0f;
  // Middle of the wavelength range: limits of 0.8 and 2.6 give 1.7.
  l.Lambda_norm = 0.5f * (l.Lambda_min + l.Lambda_max);
}

// Intensity files, incident spectrum, absorption and detector efficiency
// of a Laue pattern.
void laue_conditions(Refine_Pattern_Type& a) {
  Laue_Setup_Type& l = a.Laue;
  out_fmt("(a,i4)", " => Number of Integrated intensity files to be read: ", l.Laue_Sets);
  // The number of sets is printed as given, but the names listed are bounded by those actually
  // held.
  const int files = std::min(l.Laue_Sets, static_cast<int>(l.Laue_Files.size()));
  for (int i = 1; i <= files; ++i)
    out(korv::io::fmt("(a,i3,a)", "      -> File #", i, ":") +
        std::string(korv::trimmed(l.Laue_Files[static_cast<std::size_t>(i - 1)])));
  out_fmt("(a,2f10.5,a)", " => Calculated intensities to be generated in the sinTheta/Lambda range: ", a.Thmin, a.Thmax,
          " reciprocal angstroms");
  out_fmt("(a,f10.5,a)", " => The width for indexing is Delta(sinTheta/Lambda): ", l.Delta_SinT_Lamb,
          " reciprocal angstroms");
  // Inc_Spect is both a selector and a count: 0, 1 and 2 choose a model, and a larger value is
  // itself the number of histogram points. In a Laue pattern the parameter table is shared out
  // without overlap: efficiency in slots 1 to 12, absorption in 13 to 40, spectrum from 41 on.
  if (l.Inc_Spect == 0) {
    out(" => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths");
  } else if (l.Inc_Spect == 1) {
    out(" => Modelling of incident spectrum with exponential of Chebychev polynomials");
    out("           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
    out_fmt("(3f20.5)", l.Lambda_min, l.Lambda_max, l.Lambda_norm);
    out(" -> Chebychev coefficients and refinement codes:  ");
    // Sixty coefficients, slots 41 to 100.
    background_rows(41, 10, a);
  } else if (l.Inc_Spect == 2) {
    // Read before the lines below, since it sets the point count and the wavelength limits they
    // print.
    read_spectrum_histogram(a);
    out(" => Modelling of incident spectrum with FIXED Histogram");
    out("    The histogram is stored in file: " + std::string(korv::trimmed(l.Spectrum_File)));
    out_fmt("(a,i5,a,f10.5,a,f10.5,a)", "    It contains ", l.Spect_Count, " points between Lambda_min =", l.Lambda_min,
            " and lambda_max =", l.Lambda_max, " angstroms");
  } else {
    // The wavelengths have a table of their own, while the fluxes and codes sit in the pattern's
    // parameters from slot 41. The count is capped by the first table here and by the parameter
    // table in the loop.
    const int n = std::min(l.Inc_Spect, Max_Spectrum_Points);
    out("=> Histogram coefficients for interpolating the incident spectrum ");
    out("    Wavelength       Flux             Code ");
    for (int i = 1; i <= n && 40 + i <= N_Pattern_Params; ++i)
      out_fmt("(f12.5,f14.4,f12.2)", l.Spectrum_Wavelengths(i), a.Pattern_Values(40 + i), a.Pattern_Codes(40 + i));
    l.Lambda_min = l.Spectrum_Wavelengths(1);
    l.Lambda_max = l.Spectrum_Wavelengths(n);
    l.Lambda_norm = 0.5f * (l.Lambda_min + l.Lambda_max);
  }
  if (l.Abs_Model == 0) {
    out(" => No absorption correction (Transmission factor A=1)");
  } else if (l.Abs_Model == 1) {
    out(" => Coefficients for modelling the absorption correction");
    out(" -> A, B, C, D coefficients (exponential) and codes");
    // A to D fill slots 13 to 16, the horizontal coefficients 17 to 28 and the vertical ones 29 to
    // 40, which ends just before the spectrum.
    values_row(13, 4, a);
    out(" -> Absorption Chebychev coefficients for horizontal variable ");
    background_rows(17, 2, a);
    out(" -> Absorption Chebychev coefficients for vertical variable ");
    background_rows(29, 2, a);
    out(" ");
  } else if (l.Abs_Model == 2) {
    out(" =>  Absorption Coefficients for pseudo-spherical correction ");
    values_row(13, 6, a);
  }
  if (l.Det_Eff == 0) {
    out(" => No Efficiency correction (just use 1/cos(Nu))");
  } else if (l.Det_Eff == 1) {
    out(" => Detector Efficiency correction coefficients and codes");
    if (a.Job == 0 || a.Job == 2) out(" -> The First coefficient is the synchrotron polarisation: rho ");
    background_rows(1, 2, a);
  }
}

}  // namespace

// Lists the global parameters that fit the kind of pattern. It is not a pure listing: a refined
// wavelength is copied into the pattern's working wavelengths on the way.
void Pattern_Global_Lines(int p) {
  Refine_Pattern_Type& a = pat(p);
  out(" =>--------------------------->");
  out_fmt("(a,i3)", " =>------->  PATTERN number:", p);
  out(" =>--------------------------->");
  // A Laue pattern leaves here because its slots mean something else: slot 1, the zero-point
  // below, is its first efficiency coefficient.
  if (a.Uni == 10) {
    laue_conditions(a);
    return;
  }
  out(" => Global parameters and codes ==>");
  value_and_code(" => Zero-point: ", a, 1);
  // Slot 9 is a wavelength just for Uni = 0, hence the test on Uni below; for a time-of-flight
  // bank its half is taken as the angle of the absorption coefficients in
  // List_Phase_Pattern_Parameters.
  const float lambda = a.Pattern_Values(9);
  if (a.Pattern_Codes(9) > 0.5f && lambda > 0.01f && a.Uni == 0) {
    // Both wavelengths get the refined value, so a doublet given in the input becomes a single
    // line: slot 9 = 1.5406 with code 11.0 sets both to 1.5406.
    a.Pattern_Lambda(1) = a.Pattern_Lambda(2) = lambda;
    sum(" => Wavelength is refined");
    value_and_code(" => Refined Wavelength: ", a, 9);
  }
  // MORE is tested bit by bit: 1 and 3 pass, 2 does not.
  if ((a.MORE & 1) != 0 && (a.Ilo == 0 || a.Ilo == 3 || a.Ilo == -1)) {
    sum(" => Microabsorption is refined");
    out_fmt("(a,3(f10.4,f8.2))", " => Microabsorption parameters P0,Cp,Tau: ", a.Pattern_Values(10),
            a.Pattern_Codes(10), a.Pattern_Values(11), a.Pattern_Codes(11), a.Pattern_Values(12), a.Pattern_Codes(12));
  }
  const int nba = a.Nba;
  // The background kind comes in two parts, a number and a sign. The same number means different
  // things with each sign: 1 is a polynomial with extra terms when negative and a background file
  // otherwise. A combination that matches no branch below gets no background lines here.
  const bool neg = a.Bkg_Sign < 0;
  if (nba == 2 && neg) both_fmt("(a,f10.4)", " => Window for Fourier filtering :", a.FWINDOW);
  if (nba == 0 || (nba == 3 && neg)) {
    out(" => Background parameters and codes ==>");
    out_fmt("(a,f10.4)", " => Origin of polynomial at 2theta/TOF/E(KeV): ", a.Bkpos);
    // Background coefficients start at slot 14; kind 0 has six of them, negative kind 3 has
    // twelve, up to slot 25.
    background_rows(14, nba == 0 ? 1 : 2, a);
  } else if (nba == 4 && neg) {
    out(" => Background parameters and codes for cosine Fourier series ==>");
    background_rows(14, 3, a);
  } else if (nba == 5 && neg) {
    out(" => Background parameters and codes for Chebychev polynomials ==>");
    background_rows(14, 4, a);
  } else if (nba == 1 && neg) {
    out(" => Background Polynomial parameters and codes ==>");
    background_rows(14, 1, a);
    out(" => Background Bc(i) parameters and codes ==>");
    background_rows(26, 1, a);
    out(" => Background D(i) parameters and codes ==>");
    background_rows(32, 1, a);
  } else if (nba == 1) {
    out(" => Background read from file and transformed according to:");
    out("    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
    out(" => Background coefficients a,b,c,d and codes ==>");
    // Slots 14 to 17 hold a, b, c and d. With a = 1 and the other three 0 the background is used
    // just as read.
    values_row(14, 4, a);
  }
  if (a.Uni == 1) {
    // The coefficients are printed from their own fields and only their codes from slots 2 and 3.
    // In an angular pattern the same two slots carry displacement and transparency, so the
    // branches on Uni must stay apart.
    out_fmt("(a,f12.4,f10.2)", " => D-spacing to T.O.F. coefficient dtt1 and code: ", a.Dtt1, a.Pattern_Codes(2));
    out_fmt("(a,f12.4,f10.2)", " => D-spacing to T.O.F. coefficient dtt2 and code: ", a.Dtt2, a.Pattern_Codes(3));
    out_fmt("(a,f10.4)", " => T.O.F. 2theta average detector angle      : ", a.TwoThetaBank);
    if (a.Npr == 10) {
      value_and_code(" => T.O.F. Zero for Thermal spectrum and code : ", a, 4);
      value_and_code(" => D-spacing to T.O.F. coefficient 1 and code: ", a, 5);
      value_and_code(" => D-spacing to T.O.F. coefficient 2 and code: ", a, 6);
      value_and_code(" => Cross-over position in s=1/d      and code: ", a, 7);
      value_and_code(" => Width of the cross-over region    and code: ", a, 8);
    }
  } else if (a.Uni == 2) {
    out_fmt("(a,f12.4,f10.2)", " =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ", a.Dtt1, a.Pattern_Codes(2));
    out_fmt("(a,f12.4,f10.2)", " =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ", a.Dtt2, a.Pattern_Codes(3));
    out_fmt("(a,f10.4)", " => X-rays Energy Dispersive 2theta detector angle: ", a.TwoThetaBank);
  } else if (a.Pcr.Alt_Angle_Form) {
    value_and_code(" => Perpendicular Displacement parameter and code: ", a, 2);
    value_and_code(" => Parallel      Displacement parameter and code: ", a, 3);
  } else {
    value_and_code(" => Displacement peak-shift parameter and code: ", a, 2);
    value_and_code(" => Transparency peak-shift parameter and code: ", a, 3);
  }
}

namespace {

// The correction function of Cor = 2 (type 2): the scale S and the variance
// V of S at t, for the polynomial (selector 1) or the moderator spectrum
// (selector 2).  The .cor file gives the coefficients c in the factor table
// and their deviations s in the position table.
void correction_function(const Refine_Pattern_Type& a, float t, double& s, double& v) {
  // The count comes with the data, so it is bounded by the size of the tables.
  const int n = std::min(a.Cor_Count, Max_Cor_Points);
  // The coefficients are widened to double, so that high powers and exponentials are not worked
  // out in single precision.
  auto c = [&](int k) { return static_cast<double>(a.Cor_Val(k)); };
  auto e = [&](int k) { return static_cast<double>(a.Cor_Pos(k)); };
  s = v = 0.0;
  const double x = t;
  if (static_cast<int>(a.Cor_Param) == 1) {
    // Example with coefficients 2 and 0.1, deviations 0.1 and 0.01, at x = 10: s = 2 + 1 = 3 and v
    // = 0.01 + 0.0001 * 100 = 0.02.
    for (int k = 0; k < n; ++k) {
      s += c(k + 1) * std::pow(x, k);
      v += e(k + 1) * e(k + 1) * std::pow(x, 2 * k);
    }
    return;
  }
  // The main term of the spectrum; c(1), c(2) and c(3) are its constant, amplitude and exponent
  // and are used whatever the count is.
  const double big_e = std::exp(-c(3) / (x * x)) / std::pow(x, 5);
  s = c(1) + c(2) * big_e;
  v = e(1) * e(1) + big_e * big_e * (e(2) * e(2) - e(3) * e(3) * c(2) * c(2) / (x * x));
  if (n >= 4) {
    // The further terms come in pairs of amplitude and exponent from slot 4: a count of 5 gives
    // one pair (4, 5), a count of 7 two, with (6, 7) as the second.
    const int m = (n - 2) / 2;
    for (int j = 0; j < m; ++j) {
      const double g = std::exp(-c(5 + 2 * j) * x * x);
      s += c(4 + 2 * j) * g;
      v += g * g * (e(4 + 2 * j) * e(4 + 2 * j) - c(4 + 2 * j) * c(4 + 2 * j) * x * x);
    }
  }
}

// Rescales the points in place, so it has to run once per reading, after the points are in the run
// arrays. Example: Y = 100, VAR = 100, S = 2, V = 0.5 give VAR = 25 + 0.005 and Y = 50.
void apply_function_correction(int p) {
  Refine_Pattern_Type& a = pat(p);
  for (int i = 1; i <= a.NPTS; ++i) {
    double s = 0.0, v = 0.0;
    correction_function(a, Run_Arrays.TXV(i, p), s, v);
    // A zero scale would be a division by zero; such a point keeps its intensity and variance as
    // read.
    if (s == 0.0) continue;
    // The intensity is held as read, since both the variance term and the division below need the
    // uncorrected value.
    const double y = Run_Arrays.Y(i, p);
    double var = Run_Arrays.VAR(i, p) / (s * s);
    // The V/Y term is undefined at Y = 0; a term that would leave no
    // positive variance is left out as well.
    if (y != 0.0 && var + v / y > 0.0) var += v / y;
    Run_Arrays.VAR(i, p) = static_cast<float>(var);
    Run_Arrays.Y(i, p) = static_cast<float>(y / s);
  }
}

void read_temperature(int p) {
  Refine_Pattern_Type& a = pat(p);
  const std::string file(korv::trimmed(Temperature_File_Name));
  out(" => Trying to read temperature in the external file: " + file);
  // The line wanted is found by the data file's name and extension joined, so the temperature file
  // has to spell them the same way, case included.
  const std::string key = std::string(korv::trimmed(a.Data_File_Name)) + std::string(korv::trimmed(a.Data_File_Ext));
  bool found = false;
  constexpr int unit = 53;
  // A temperature file that cannot be opened does not stop the run; the pattern keeps its
  // temperature and the message at the end says so.
  if (korv::io::open_unit(unit, file, {korv::io::FileStatus::Old, korv::io::FileAction::Read}) == 0) {
    Run_Inputs.push_back(file);
    std::string line;
    while (korv::io::read_line(unit, line) == 0) {
      if (line.size() > 132) line.resize(132);  // records of 132 characters
      // The name may stand anywhere in the line. A line with the name but without TSAMP is passed
      // over and the search goes on.
      if (line.find(key) == std::string::npos) continue;
      const std::size_t at = line.find("TSAMP");
      if (at == std::string::npos) continue;
      double t = 0.0;
      // The number is read from just behind the five letters of TSAMP. If none can be read there,
      // Tsamp keeps the value it had.
      if (korv::io::read_list_real(std::string_view(line).substr(at + 5), t) == 0) {
        a.Tsamp = static_cast<float>(t);
        found = true;
      }
      // The first line with both name and keyword decides, whether or not its number could be
      // read.
      break;
    }
    Close_Run_Unit(unit);
  }
  if (found) out_fmt("(a,i3,a,f8.2)", " => The temperature of pattern ", p, " is ", a.Tsamp);
  else out_fmt("(a,i3,a,a)", " => Unable to read the temperature of pattern ", p, ":  ", file);
}

}  // namespace

// Order matters here: points are read, then corrected by the function, then given their variances,
// and the range lines come last. A calculated pattern gets a grid instead, and the temperature is
// looked up for both.
void Load_Pattern_Points(int p, const Setup_Hooks& hooks) {
  Refine_Pattern_Type& a = pat(p);
  // The range of a Laue pattern stays the sin(theta)/lambda range of its
  // Laue block, within which its reflections are generated.
  const bool laue = a.Uni == 10, measured = std::abs(a.Job) <= 1 || a.Job == 4;
  // Jobs -1, 0, 1 and 4 have measured points; others, such as 2, 3 or -4, are laid out on a grid.
  if (measured) {
    const float laue_min = a.Thmin, laue_max = a.Thmax;
    std::string msg = korv::io::fmt("(a,i2)", " => Reading intensity file of pattern ", p) + "  " +
                      std::string(korv::trimmed(a.Data_File_Name));
    if (!korv::trimmed(a.Data_File_Ext).empty()) msg += std::string(korv::trimmed(a.Data_File_Ext));
    Show_Message(msg);
    // NPTS and the point arrays are used by all the steps below, so the reading has to come before
    // them.
    Read_Intensity_Data(p);
    if (laue) {
      a.Thmin = laue_min;
      a.Thmax = laue_max;
    }
    // Done before the choice of weights: unit variances set first would be rescaled by the
    // correction and no longer be 1.
    if (a.Cor == 2 && a.Cor_Type == 2 && (static_cast<int>(a.Cor_Param) == 1 || static_cast<int>(a.Cor_Param) == 2))
      apply_function_correction(p);
    if (a.Const_Step == 0 && a.Prf == 1) a.Prf = -3;
    // Unit weights replace the variances of the file, corrected or not. With Iwg = 3 and no hook
    // given, the variances stay as they are.
    if (a.Iwg == 2) {
      for (int i = 1; i <= a.NPTS; ++i) Run_Arrays.VAR(i, p) = 1.0f;
    } else if (a.Iwg == 3 && hooks.Apply_Variance_Correction) {
      hooks.Apply_Variance_Correction(p, a.NPTS);
    }
    if (a.Ste > 1) out_fmt("(a,i2)", " => The number of data points has been reduced by a factor of ", a.Ste);
    // The angular range line already ends in the number of points; the other two kinds need a
    // third line for it.
    std::string l1, l2;
    if (a.Uni == 1) {
      l1 = " ==> T.O.F. range, and number of points:";
      l2 = korv::io::fmt("(a,f14.6,a,f14.6)", "    TOFmin: ", a.Thmin, "  TOFmax: ", a.Thmax);
    } else if (a.Uni == 2) {
      l1 = " ==> Energy range, and number of points:";
      l2 = korv::io::fmt("(a,f14.6,a,f14.6)", "   Emin: ", a.Thmin, "  Emax: ", a.Thmax);
    } else {
      l1 = " ==> Angular range, step and number of points:";
      l2 = korv::io::fmt("(a,f10.4,a,f10.4,a,f10.6,a,i6)", "     2Thmin: ", a.Thmin, "  2Thmax: ", a.Thmax, "  Step: ",
                         a.Step, "  No. of points: ", a.NPTS);
    }
    std::string l3 = a.Uni == 1 || a.Uni == 2 ? korv::io::fmt("(a,i6)", "    No. of points: ", a.NPTS) : "";
    for (int u : {Sum, Out}) {
      if (!korv::io::unit_connected(u)) continue;
      korv::io::write_line(u, l1);
      korv::io::write_line(u, l2);
      if (!l3.empty()) korv::io::write_line(u, l3);
    }
  } else {
    a.Const_Step = 1;
    const int n = Grid_Points(a.Thmin, a.Step, a.Thmax);
    // The full count is stored even when it is too large, because Check_Point_Counts needs it to
    // refuse the pattern and to name the number.
    a.NPTS = n;
    if (Job_Points(n)) Reserve_Run_Points(n);  // more are refused by Check_Point_Counts
    // Taken after the reservation, so that it sees the current size of the arrays. For a refused
    // count nothing was reserved, and the cap stops the loop at the end of what is there.
    const int cap = std::min(Run_Dimensions.MaxPOINT, static_cast<int>(Run_Arrays.TXV.extent(1)));
    // Each point is computed from the start of the range, not from the point before, so rounding
    // errors do not add up along the grid. With 10 and 0.05 the third point is 10.1.
    for (int i = 1; i <= n && i <= cap; ++i) Run_Arrays.TXV(i, p) = a.Thmin + static_cast<float>(i - 1) * a.Step;
  }
  if (Temperature_File_Flag) read_temperature(p);
}

// Relies on NPTS and so belongs after Load_Pattern_Points. The second check concerns Fourier
// filtering alone, whose work length is a power of 2 larger than the pattern.
void Check_Point_Counts(int p) {
  const Refine_Pattern_Type& a = pat(p);
  if (!Job_Points(a.NPTS)) {
    const int maxp = Run_Dimensions.MaxPOINT;
    out_fmt("(a,i5,a)", " => Program can handle only", maxp, " points");
    out_fmt("(a,i5,a)", "     ", a.NPTS, " points were input");
    Show_Message(" Too many data points NPTS>MaxPOINT!");
    Stop_Warning_Box(" Too many data points ", 1);
  }
  if (a.Nba == 2 && a.Bkg_Sign < 0) {
    const int w = static_cast<int>(std::lround(a.FWINDOW));
    // The length has to hold twice the points plus the window. Example: 3000 points and a window
    // of 100 give t = 6200 and m = 8192; a t that is itself a power of 2 is taken as it is.
    const long t = 2L * (a.NPTS + w);
    long m = 2;
    while (t > 2 && m < t) m *= 2;
    // The ceiling is tested first, so that Job_Points is asked just about a length that fits an
    // int.
    if (m > Ceiling_MaxPOINT || !Job_Points(static_cast<int>(m))) {
      const int maxp = Run_Dimensions.MaxPOINT;
      Show_Message_Int(" Too many data points for Fourier filtering, NPTS= ", a.NPTS, 0.0f, 1);
      Show_Message_Int("                                          FWINDOW= ", w, 0.0f, 1);
      Show_Message_Int(" Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ", static_cast<int>(m), 0.0f, 1);
      Show_Message_Int(" M(2^k) should be less than ", maxp, 0.0f, 1);
      Stop_Warning_Box(" You should diminish your maximum 2Theta/TOF/En ! ", 1);
    }
  }
}

// Gives each pattern the index that Phase_Reflections later passes on as the column of the
// scattering coefficients; jobs outside 0, 2 and 4 of either sign get 0. Pattern_Global_Lines may
// replace the wavelength by a refined one, so it should have run before.
void Set_Radiation_Index() {
  for (int p = 1; p <= npatt() && p <= Setup_Max_Patterns; ++p) {
    const Refine_Pattern_Type& a = pat(p);
    int r = 0;
    if (a.Job == 0 || a.Job == 2 || std::abs(a.Job) == 4) r = Radiation_Index_Of(a.Pattern_Lambda(1));
    Setup_State.Radiation_Index[p] = r;
  }
}

}  // namespace setup
}  // namespace refine
