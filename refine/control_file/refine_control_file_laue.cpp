// Control file: Laue and single-crystal pattern block.
#include "refine_control_file_laue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "korv_io_format.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file_internal.h"

namespace refine {

namespace {

namespace io = korv::io;
using korv::trimmed;
using namespace pcr;

// The error_code overload keeps a bad path from throwing. A missing file, a directory or an empty
// name all give false.
bool file_exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

// The next raw line that, left-adjusted, does not begin with '!' or '#'.
bool next_uncommented(std::string& line) {
  // Blank lines are not skipped: they come back to the caller as lines, so a blank line among the
  // intensity files counts as a name and fails the existence check.
  for (;;) {
    if (Pcr_Read_Raw(line) != io::io_ok) return false;
    // The cut comes before the left shift, so leading blanks use up part of the 80 columns and a
    // name running past column 80 loses its tail.
    if (line.size() > 80) line.resize(80);
    line = std::string(korv::adjustl(line));
    if (line.empty() || (line[0] != '!' && line[0] != '#')) return true;
  }
}

// The number after a keyword of a VARY or FIX line, when it reads.
bool keyword_count(const std::string& line, std::string_view word, int& n) {
  // Only the first occurrence counts. In "VARY eff_15 flux_5" the text after "eff_" starts with
  // "15", which ends at the blank, so n is 15. When no integer follows, n keeps its old value and
  // the result is false.
  const size_t at = line.find(word);
  if (at == std::string::npos) return false;
  return Read_Free_Ints(std::string_view(line).substr(at + word.size()), 1, &n) == 1;
}

// Applies VARY first and FIX second, so FIX wins where both name a slot. It has to run after all
// code lines are read, because it tests and overwrites the codes they set. False means that
// Pcr_Error has already been called.
bool keyword_switches(int p) {
  Refine_Pattern_Type& a = pat(p);
  Pcr_Pattern_Type& x = extra(p);
  auto& c = a.Pattern_Codes;
  // A code already given in the file is kept: with flux_5, a slot 42 holding 101 stays 101 while
  // the zero codes among 41 to 45 become 1.
  auto on_if_free = [&](int from, int to) {
    for (int i = from; i <= to; ++i)
      if (std::abs(c(i)) < 0.001f) c(i) = 1.0f;
  };
  // Only the upper limit is checked here. A count of 0 or below passes, and the VARY loop then
  // runs zero times.
  auto abs_count = [&](int n) {
    if (n <= 12) return true;
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " The count after abs_ must be 12 or less, not", n, " -> Pattern#", p)});
    return false;
  };
  int n = 0;
  if (x.Vary_Present) {
    const std::string line(trimmed(x.Vary_Line));
    // The cap at 11 leaves slot 12 alone: eff_15 switches slots 1 to 11.
    if (keyword_count(line, "eff_", n)) on_if_free(1, std::min(n, 11));
    if (keyword_count(line, "flux_", n)) on_if_free(41, 40 + std::min(n, Max_Spectrum_Points));
    if (keyword_count(line, "abs_", n)) {
      if (!abs_count(n)) return false;
      // Horizontal coefficients start at slot 17 and vertical ones at 29, so abs_3 sets 17-19 and
      // 29-31. Unlike eff_ and flux_, this overwrites a code that is already there.
      for (int i = 1; i <= n; ++i) c(16 + i) = c(28 + i) = 1.0f;
    }
    if (contains(line, "multiphase")) a.Laue.Multiphase_Sets = true;
  }
  // A count below 0 clears from an earlier slot on, never before slot 1.
  if (x.Fix_Present) {
    const std::string line(trimmed(x.Fix_Line));
    // For FIX the count is the first coefficient cleared, not the last one switched: flux_3 keeps
    // 41 and 42 and clears from 43 to the last slot. A start beyond the last slot clears nothing.
    if (keyword_count(line, "flux_", n))
      for (int i = std::max(40 + n, 1); i <= N_Pattern_Params; ++i) c(i) = 0.0f;
    if (keyword_count(line, "abs_", n)) {
      if (!abs_count(n)) return false;
      // The two ranges stop at 28 and 40 so that the horizontal part does not run into the
      // vertical one, nor the vertical into the flux slots: abs_11 clears 27-28 and 39-40.
      for (int i = std::max(16 + n, 1); i <= 28; ++i) c(i) = 0.0f;
      for (int i = std::max(28 + n, 1); i <= 40; ++i) c(i) = 0.0f;
    }
  }
  return true;
}

// Reads one item line into consecutive slots, of the codes or of the values. The count may not
// exceed 6, the size of the buffer. If no item line is found, the slots stay as they were and the
// error is already set.
bool read_slots(int p, std::string_view d, int first, int count, bool codes) {
  if (!Pcr_Item_Line(d)) return false;
  // Starting from zeros means a slot whose value is not read becomes 0 instead of keeping an
  // earlier value.
  float v[6] = {};
  Read_Free_Reals(Pcr_Reader.line, count, v);
  auto& t = codes ? pat(p).Pattern_Codes : pat(p).Pattern_Values;
  for (int i = 0; i < count; ++i) t(first + i) = v[i];
  return true;
}

std::string row(const char* edit, const korv::Array1<float>& t, int first, int count) {
  std::string s;
  const std::string f = "(" + std::string(edit) + ")";
  for (int i = 0; i < count; ++i) s += checked_fmt(f, t(first + i));
  return s;
}

}  // namespace

// The steps follow the order of the lines in the file, which Write_Laue_Pattern_Block must match.
// Nothing is returned: a caller learns of a failure from FindFMT_Error_Code, and the fields read
// before it stay set.
void Read_Laue_Pattern_Block(int& p) {
  Refine_Pattern_Type& a = pat(p);
  Laue_Setup_Type& l = a.Laue;
  if (!item_line("iiiifff", l.Laue_Sets, l.Inc_Spect, l.Abs_Model, l.Det_Eff, a.Thmin, a.Thmax, l.Delta_SinT_Lamb))
    return;
  // Zero, negative and tiny steps are replaced by 0.01, and the writer then puts out 0.01.
  if (l.Delta_SinT_Lamb <= 1e-6f) l.Delta_SinT_Lamb = 0.01f;
  if (l.Laue_Sets < 1) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " The number of intensity files must be at least 1, not", l.Laue_Sets,
                       " -> Pattern#", p)});
    return;
  }
  // Inc_Spect is both the model choice and, from 3 up, the number of points. The limit keeps slot
  // 40 + k within 300 for k up to 260.
  if (l.Inc_Spect < 0 || l.Inc_Spect > Max_Spectrum_Points) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Inc_Spect must be 0 to 260, not", l.Inc_Spect, " -> Pattern#", p)});
    return;
  }
  // Without this, a second reading into the same pattern would append to the earlier names.
  l.Laue_Files.clear();
  std::string line;
  for (int i = 1; i <= l.Laue_Sets; ++i) {
    if (!next_uncommented(line)) {
      Pcr_Error({io::message_fmt("(a,i3)", " Error reading the names of Laue reflections files of pattern ", p)});
      return;
    }
    const std::string name(trimmed(line));
    if (!file_exists(name)) {
      Pcr_Error({" The LAUE reflection file: " + name + checked_fmt("(a,i3)", " does not exist! -> Pattern#", p)});
      return;
    }
    l.Laue_Files.push_back(name);
  }
  // The lines are only taken in here, at their place in the file. Their switches wait for the end,
  // since the spectrum and absorption lines below still write codes.
  Read_Pattern_Vary_Fix(p);
  // Models 0 and 2 set no range, so theirs stays 0 to 0.
  l.Lambda_min = l.Lambda_max = 0.0f;
  if (l.Inc_Spect == 1) {
    if (!item_line("fff", l.Lambda_min, l.Lambda_max, l.Lambda_norm)) return;
    // Ten lines of six fill slots 41 to 100. No codes are read for them, so they are switched
    // through VARY flux_n.
    for (int r = 0; r < 10; ++r)
      if (!read_slots(p, "ffffff", 41 + 6 * r, 6, false)) return;
  } else if (l.Inc_Spect == 2) {
    for (;;) {
      if (!next_uncommented(line)) {
        Pcr_Error({io::message_fmt("(a,i3)", " Error reading the name of Flux vs. wavelength histogram file of pattern ", p)});
        return;
      }
      const size_t at = line.find("W_HISTOGRAM");
      // Any line without the keyword is passed over, so only the end of the file or a read error
      // ends the search unsuccessfully.
      if (at == std::string::npos) continue;
      // 11 is the length of "W_HISTOGRAM"; the rest of the line is the name.
      l.Spectrum_File = std::string(trimmed(korv::adjustl(line.substr(at + 11))));
      break;
    }
    if (!file_exists(l.Spectrum_File)) {
      Pcr_Error({" The F(L) histogram file: " + l.Spectrum_File + checked_fmt("(a,i3)", " does not exist! -> Pattern#", p)});
      return;
    }
  } else if (l.Inc_Spect >= 3) {
    for (int k = 1; k <= l.Inc_Spect; ++k)
      if (!item_line("fff", l.Spectrum_Wavelengths(k), a.Pattern_Values(40 + k), a.Pattern_Codes(40 + k))) return;
    // The range comes from the first and last points as listed, without sorting, so it is right
    // only for wavelengths in ascending order.
    l.Lambda_min = l.Spectrum_Wavelengths(1);
    l.Lambda_max = l.Spectrum_Wavelengths(l.Inc_Spect);
  }
  if (l.Abs_Model == 1) {
    if (!read_slots(p, "ffff", 13, 4, false) || !read_slots(p, "ffff", 13, 4, true)) return;
    // Slots 17-22 and 23-28 are the horizontal coefficients, 29-34 and 35-40 the vertical ones.
    for (int r = 0; r < 4; ++r)
      if (!read_slots(p, "ffffff", 17 + 6 * r, 6, false)) return;
  } else if (l.Abs_Model == 2) {
    // Slots 17 and 18 belong to this model's six values here, but to the horizontal coefficients
    // in model 1.
    if (!read_slots(p, "ffffff", 13, 6, false) || !read_slots(p, "ffffff", 13, 6, true)) return;
  }
  if (l.Det_Eff == 1)
    if (!read_slots(p, "ffffff", 1, 6, false) || !read_slots(p, "ffffff", 7, 6, false)) return;
  keyword_switches(p);
}

// Hidden codes are not written as numbers. They return on the next reading through the stored VARY
// and FIX lines, which therefore go out unchanged.
void Write_Laue_Pattern_Block(int p, std::vector<std::string>& out) {
  const Refine_Pattern_Type& a = pat(p);
  const Pcr_Pattern_Type& x = extra(p);
  const Laue_Setup_Type& l = a.Laue;
  // The choice affects headings only; they begin with '!', so the reader skips them.
  if (l.Inc_Spect == 0 && l.Abs_Model == 0 && l.Det_Eff == 0) {
    put_text(out, "!   Information about Monochromatic multiphasic single crystals");
    put_text(out, "! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  } else {
    put_text(out, "!   Information about Laue patterns");
    put_text(out, "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  }
  put(out, "(4I10,3F17.5)", l.Laue_Sets, l.Inc_Spect, l.Abs_Model, l.Det_Eff, a.Thmin, a.Thmax, l.Delta_SinT_Lamb);
  put_text(out, "!   List of Intensity files:");
  for (const std::string& f : l.Laue_Files) put_text(out, "     " + std::string(trimmed(f)));
  if (x.Vary_Present) {
    put_text(out, "!");
    put_text(out, trimmed(x.Vary_Line));
  }
  if (x.Fix_Present) {
    put_text(out, trimmed(x.Fix_Line));
    put_text(out, "!");
  }
  const auto& v = a.Pattern_Values;
  const auto& c = a.Pattern_Codes;
  if (l.Inc_Spect == 1) {
    put_text(out, "!");
    put_text(out, "! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ");
    put_text(out, "! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
    put_text(out, "!   Lambda_min     Lambda_max    Lambda_norm");
    put(out, "(3F15.5)", l.Lambda_min, l.Lambda_max, l.Lambda_norm);
    put_text(out, "!");
    for (int r = 0; r < 10; ++r) put_text(out, row("F12.5", v, 41 + 6 * r, 6));
  } else if (l.Inc_Spect == 2) {
    put_text(out, "! The incident spectrum is fixed and stored in the file below");
    put_text(out, "W_HISTOGRAM  " + std::string(trimmed(l.Spectrum_File)));
    put_text(out, "!");
  } else if (l.Inc_Spect >= 3) {
    put_text(out, "!");
    put_text(out, "! Histogram coefficients for interpolating the incident spectrum ");
    put_text(out, "!    Wavelength         Flux             Code");
    // The second bound protects the tables when Inc_Spect was set other than by the reader, which
    // checks it.
    for (int k = 1; k <= l.Inc_Spect && k <= Max_Spectrum_Points; ++k)
      put(out, "(2F15.5,F15.2)", l.Spectrum_Wavelengths(k), v(40 + k), c(40 + k));
  }
  if (l.Abs_Model == 1) {
    put_text(out, "!");
    put_text(out, "! Coefficients for modelling the absorption correction");
    put_text(out, "! A, B, C, D coefficients (exponential) and codes");
    put_text(out, row("F12.5", v, 13, 4));
    put_text(out, row("F12.2", c, 13, 4));
    put_text(out, "! Absorption Chebychev coefficients for horizontal variable ");
    put_text(out, "! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
    put_text(out, row("F12.5", v, 17, 6));
    put_text(out, row("F12.5", v, 23, 6));
    put_text(out, "! Absorption Chebychev coefficients for vertical variable ");
    put_text(out, row("F12.5", v, 29, 6));
    put_text(out, row("F12.5", v, 35, 6));
    put_text(out, "!");
  } else if (l.Abs_Model == 2) {
    put_text(out, "!");
    put_text(out, "! Absorption Coefficients for pseudo-spherical correction ");
    put_text(out, row("F12.5", v, 13, 6));
    put_text(out, row("F12.2", c, 13, 6));
  }
  if (l.Det_Eff == 1) {
    put_text(out, "!");
    put_text(out, "! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
    if (a.Job == 0 || a.Job == 2) put_text(out, "! The First coefficient is the synchrotron polarisation: rho ");
    put_text(out, row("F12.5", v, 1, 6));
    put_text(out, row("F12.5", v, 7, 6));
  }
}

}  // namespace refine
