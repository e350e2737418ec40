/*
 * Turns peak fit jobs into the text lines of PIK files and reads such files back into jobs. A job
 * keeps its values in par and its refinement flags in flag under the same index, counted from 1:
 * global values first, then background values, then a fixed-size group per peak. The line builders
 * and the reader both rely on that order, so a change of layout has to be made in all of them.
 * Reading passes through three layers: Pik_Reader supplies lines, read_kinds checks and converts
 * their words, and read_pik_jobs stores the values and stops at the first line it refuses.
 */
#include "curvidex_pik_input.h"
#include "curvidex_format.h"

#include <cmath>
#include <optional>

#include "curvidex_fit_job.h"
#include "curvidex_writer_lines.h"
#include "curvidex_export_files.h"
#include "curvidex_space_groups.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {


// Needs nbac and npeak to be set beforehand, and wipes whatever the lists held. The extra element
// is the unused index 0: 9 global values, 2 background points and 3 peaks of 4 values give 9 + 2 +
// 12 + 1 = 24 elements, used from 1 to 23. Negative counts are taken as 0.
void Peak_Fit_Job::size_lists() {
  const std::size_t n = std::size_t(n_global() + std::max(nbac, 0) + per_peak() * std::max(npeak, 0)) + 1;
  par.assign(n, 0.0f);
  flag.assign(n, 0);
  bac_pos.assign(std::size_t(std::max(nbac, 0)) + 1, 0.0f);
}

// Maps the instrument number of a control line to the program's data format number. 0 means that
// no format matches, as for 2 and 7, and makes read_pik_jobs refuse the file.
int pik_data_format(int inst) {
  switch (inst) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 8;
    case 9: return 9;
    case 10: return 1;
    case 11: return 10;
    default: return 0;
  }
}

namespace {

int rounded(float v) { return int(std::lround(v)); }  // halves away from zero

}  // namespace

// Lays out one time-of-flight job with its title, in the order read_pik_jobs takes the lines.
// Lines starting with "!" are headings the reader skips.
std::vector<std::string> pik_tof_lines(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                       const std::string& short_name) {
  std::vector<std::string> l;
  l.push_back("TITLE: " + trim_right(short_name));
  l.push_back("!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  // The twelve values follow the order of the reader's control line. pv_format goes where the
  // reader expects inst, and the 0 after jobt is cont, which tells the reader that no further job
  // follows.
  l.push_back(fmt("(2f15.4,10i6)", job.x_init, job.x_fin, job.nbac, nb_fit_peaks, job.ncyc, pv_format, job.jobt, 0,
                  job.weight, job.corr, 0, rounded(job.percent)));
  l.push_back(fmt("(f14.6,a)", job.dtt1, "  <=  d to T.O.F. coefficient"));
  l.push_back("!  Global Profile Parameters:");
  const char* notes[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ", " <= Sig-2        &   ''   ",
                          " <= Sig-1        &   ''   ", " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
  // The note after the two numbers does no harm on reading, because read_kinds looks at only as
  // many words as it needs.
  for (int k = 1; k <= 6; ++k) l.push_back(fmt("(f14.4,4x,i2,5x,a)", job.par[k], int(job.flag[k]), notes[k - 1]));
  l.push_back("!  Background Parameters:");
  l.push_back("!       TOF        Background   Flag ");
  for (int b = 1; b <= job.nbac; ++b)
    l.push_back(fmt("(2f14.4,i6)", job.bac_pos[b], job.par[6 + b], int(job.flag[6 + b])));
  l.push_back("!  Reflection Parameters:");
  l.push_back(
      "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags");
  // Taking the smaller count keeps the indices below within lists that were sized for npeak peaks.
  const int peaks = std::min(nb_fit_peaks, job.npeak);
  for (int j = 1; j <= peaks; ++j) {
    // Six global values and nbac background values come before the peaks: with nbac = 2, the
    // second peak starts at 7 + 2 + 6 = 15.
    const int i = 7 + job.nbac + 6 * (j - 1);
    l.push_back(fmt("(6f14.4,2x,6i2)", job.par[i], job.par[i + 1], job.par[i + 2], job.par[i + 3], job.par[i + 4],
                    job.par[i + 5], int(job.flag[i]), int(job.flag[i + 1]), int(job.flag[i + 2]),
                    int(job.flag[i + 3]), int(job.flag[i + 4]), int(job.flag[i + 5])));
  }
  return l;
}

// Lays out one constant-wavelength job from its control line on. No title is produced, although
// read_pik_jobs takes the first line that is not a comment as the title, so one has to be put in
// front.
std::vector<std::string> pik_cw_lines(const Peak_Fit_Job& job) {
  std::vector<std::string> l;
  l.push_back("! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF");
  // Some detail is lost here: a nonzero constr or irf is written as 1, and percent is rounded to a
  // whole number, 12.5 becoming 13.
  l.push_back(fmt("(2f10.4,9i6,1x,i6,3x,i6,i6)", job.x_init, job.x_fin, job.nbac, job.npeak, job.ncyc, job.inte,
                  job.inst, job.jobt, job.cont, job.weight, job.corr, job.constr ? 1 : 0, rounded(job.percent),
                  job.irf ? 1 : 0));
  l.push_back(fmt("(2f12.6,a)", job.lambda1, job.lambda2, "  <=  Lambda1 & Lambda2"));
  l.push_back("!  Global Profile Parameters:");
  const char* notes[9] = {" <= Kalph2/Kalph1 ratio      &  Flag ", " <= Asymmetry parameter(S_L) &    \"  ",
                          " <= Asymmetry parameter(D_L) &    \"  ", " <= Parameter  U             &    \"  ",
                          " <= Parameter  V             &    \"  ", " <= Parameter  W             &    \"  ",
                          " <= Parameter  Z             &    \"  ", " <= Parameter Eta0           &    \"  ",
                          " <= Parameter  X             &    \"  "};
  for (int k = 1; k <= 9; ++k) l.push_back(fmt("(f16.6,4x,i2,5x,a)", job.par[k], int(job.flag[k]), notes[k - 1]));
  l.push_back("!  Background Parameters:");
  l.push_back("!    2Theta/TOF/Energy   Background    Flag");
  for (int b = 1; b <= job.nbac; ++b)
    l.push_back(fmt("(2f14.4,i6)", job.bac_pos[b], job.par[9 + b], int(job.flag[9 + b])));
  l.push_back("!  Reflection Parameters:");
  l.push_back("!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ");
  for (int j = 1; j <= job.npeak; ++j) {
    // Nine global values and nbac background values come first, then four values per peak: with
    // nbac = 2, the second peak starts at 10 + 2 + 4 = 16.
    const int i = 10 + job.nbac + 4 * (j - 1);
    l.push_back(fmt("(f14.6,f14.2,2f14.6,4i3)", job.par[i], job.par[i + 1], job.par[i + 2], job.par[i + 3],
                    int(job.flag[i]), int(job.flag[i + 1]), int(job.flag[i + 2]), int(job.flag[i + 3])));
  }
  return l;
}

// Computes a peak width as sqrt(U t² + V t + W) + Z / cos(theta) + shift, with t = tan(theta),
// where par[4] to par[7] are U, V, W and Z. position is 2 theta in degrees, and index is where the
// peak's group starts in par. At 90 degrees t is 1, so U = 0.04, V = -0.02, W = 0.02 with no Z or
// shift give sqrt(0.04) = 0.2.
float calcul_fwhm(const Peak_Fit_Job& job, float position, int index) {
  const float theta = position * 0.5f * 3.14159265f / 180.0f;
  const float t = std::tan(theta);
  const float radicand = job.par[4] * t * t + job.par[5] * t + job.par[6];
  // The third value of a peak's group is its own width shift; an index too near the end of the
  // list counts as no shift.
  const float shift = index + 2 < int(job.par.size()) ? job.par[std::size_t(index + 2)] : 0.0f;
  // U, V and W can make the radicand negative at some angles. It is then taken as 0, which keeps
  // the square root from giving NaN.
  return std::sqrt(std::max(radicand, 0.0f)) + job.par[7] / std::cos(theta) + shift;
}

std::vector<std::string> pik_compact_cw_lines(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                              const std::string& short_name) {
  std::vector<std::string> l;
  const int peaks = std::min(nb_fit_peaks, job.npeak);
  const int first = 10 + job.nbac;
  // The compact layout has one width for all peaks, so the mean of the calculated widths is
  // written in place of U, V and W. Without peaks it stays 0 and the division is skipped.
  float mean = 0.0f;
  for (int j = 1; j <= peaks; ++j) {
    const int i = first + 4 * (j - 1);
    mean += calcul_fwhm(job, job.par[std::size_t(i)], i);
  }
  if (peaks > 0) mean /= float(peaks);
  l.push_back("TITLE: " + trim_right(short_name));
  l.push_back(fmt("(2f10.4,8i6)", job.x_init, job.x_fin, nb_fit_peaks, job.ncyc, 1, job.inte, pv_format, job.jobt,
                  job.cont, 0));
  l.push_back(fmt("(8f12.6)", job.lambda1, job.lambda2, job.par[10], job.par[11], job.par[2], job.par[3], mean,
                  job.par[8]));
  // The flags follow the order of the values on the line before. The 24 blanks pass over the two
  // wavelengths, which have no flag, and the constant 1 belongs to the mean width.
  l.push_back(fmt("(24x,2i10,4i8)", int(job.flag[10]), int(job.flag[11]), int(job.flag[2]), int(job.flag[3]), 1,
                  int(job.flag[8])));
  for (int j = 1; j <= peaks; ++j) {
    const std::size_t i = std::size_t(first + 4 * (j - 1));
    l.push_back(fmt("(f14.6,f14.2,2f14.6,4i3)", job.par[i], job.par[i + 1], job.par[i + 2], job.par[i + 3],
                    int(job.flag[i]), int(job.flag[i + 1]), int(job.flag[i + 2]), int(job.flag[i + 3])));
  }
  return l;
}

namespace {

// Returns the path as the sign of success and an empty string on failure. The result of close()
// decides for the whole file, since the put calls are not checked one by one.
std::string write_lines(const std::vector<std::string>& lines, const std::string& path) {
  Export_File out(path);
  for (const std::string& l : lines) out.put(l);
  return out.close() ? path : std::string();
}

}  // namespace

// The file name is fixed, so two exports to the same folder use the same path.
std::string save_as_pelvar_tof_file(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                    const std::string& short_name, const std::string& folder) {
  return write_lines(pik_tof_lines(job, nb_fit_peaks, pv_format, short_name),
                     export_path(folder, "old_pelvar_TOF.pik"));
}

std::string save_as_pelvar_cwl_file(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                    const std::string& short_name, const std::string& folder) {
  return write_lines(pik_compact_cw_lines(job, nb_fit_peaks, pv_format, short_name),
                     export_path(folder, "old_pelvar_CWL.pik"));
}

namespace {

// The lines of a file read one after another, comment lines skipped.
struct Pik_Reader {
  std::vector<std::string> lines;
  std::size_t next = 0;
  int line_number = 0;  // of the last line taken
  // Blank lines are not comments and are returned like others: one can serve as a title, but it
  // fails where values are expected. next has already moved on when line_number is set, which
  // makes the number count from 1. At the end of the file the number is one past the last line, so
  // messages point to where a line was wanted.
  std::optional<std::string> take() {
    while (next < lines.size()) {
      const std::string& l = lines[next++];
      const std::size_t b = l.find_first_not_of(" \t");
      if (b != std::string::npos && l[b] == '!') continue;
      line_number = int(next);
      return l;
    }
    line_number = int(lines.size()) + 1;
    return std::nullopt;
  }
};

// The free-format words of a line.
std::vector<std::string> words_of(const std::string& line) {
  // Blanks, tabs and commas separate words and a run of them counts as one, so "1,,2" gives two
  // words and no empty value. A slash ends the line even inside a word: "3/4 5" gives just "3".
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    if (i >= line.size() || line[i] == '/') break;
    std::size_t e = i;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',' && line[e] != '/') ++e;
    w.push_back(line.substr(i, e - i));
    i = e;
  }
  return w;
}

// Values of a line: 'r' a real, 'p' a real within Max_Fit_Parameter, 'c' a
// real within Max_Fit_Count, 'i' an integer, one letter per value.
// too_large names a real beyond its bound (the line is then refused).
bool read_kinds(const std::string& line, std::string_view kinds, std::vector<double>& v,
                 std::string* too_large = nullptr) {
  const std::vector<std::string> w = words_of(line);
  // Too few words refuse the line, while extra ones are ignored, which lets notes follow the
  // numbers.
  if (w.size() < kinds.size()) return false;
  v.assign(kinds.size(), 0.0);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == 'i') {
      int n = 0;
      if (korv::io::read_list_int(w[k], n) != korv::io::io_ok) return false;
      v[k] = n;
    } else {
      double x = 0.0;
      // Infinities and NaN are refused even for kind 'r', which has no bound.
      if (korv::io::read_list_real(w[k], x) != korv::io::io_ok || !std::isfinite(x)) return false;
      const double bound = kinds[k] == 'p' ? Max_Fit_Parameter : kinds[k] == 'c' ? Max_Fit_Count : 0.0;
      // A value equal to the bound is refused as well. too_large is set only here, which is how
      // refusal tells an oversized value from a malformed line.
      if (bound > 0.0 && !(std::fabs(x) < bound)) {
        if (too_large) *too_large = w[k];
        return false;
      }
      v[k] = x;
    }
  }
  return true;
}

// The message of a line refused: a value beyond the fields it is listed in,
// or the file's layout.
std::string refusal(const std::string& too_large, const std::string& wrong) {
  return too_large.empty() ? wrong : " ! The value " + too_large + " does not fit the fields of the fit !";
}

std::string at_line(int n) { return " (line " + std::to_string(n) + ")"; }

// Clamps first because converting a double outside the target's range to an integer is undefined
// in C++; 40000 becomes 32767.
std::int16_t flag16(double v) { return std::int16_t(std::clamp(v, -32768.0, 32767.0)); }

}  // namespace

// Appends the jobs to the list without clearing it, and jobs completed before a bad line stay
// there when false is returned. message then holds the reason, in most cases with the line number;
// it is empty on success.
bool read_pik_jobs(const std::string& path, bool tof, std::vector<Peak_Fit_Job>& jobs, std::string& message,
                   const Peak_Fit_Job* carried) {
  message.clear();
  if (const std::string why = korv::io::input_file_refusal(path); !why.empty()) {
    message = "! The file " + path + " cannot be read: " + why + " !";
    return false;
  }
  Pik_Reader r;
  if (!read_file_lines(path, r.lines)) {
    message = "! Unable to open the file " + path + " !";
    return false;
  }
  Peak_Fit_Job last = carried ? *carried : Peak_Fit_Job{};
  const std::string unknown = tof ? "! Unknown format !" : "! read title: unknown format !";
  const std::string wrong = " ! Wrong PIK file format !";
  for (;;) {
    // Every job starts afresh except for four values taken from the previous job, or from carried
    // for the first. The control line then overwrites weight, corr and percent, and inte too
    // unless tof is set, so what really carries over is inte between time-of-flight jobs.
    Peak_Fit_Job job;
    job.tof = tof;
    job.inte = last.inte;
    job.weight = last.weight;
    job.corr = last.corr;
    job.percent = last.percent;
    std::optional<std::string> line = r.take();
    if (!line) {
      message = unknown + at_line(r.line_number);
      return false;
    }
    job.title = line->substr(0, std::min<std::size_t>(132, line->size()));
    std::vector<double> v;
    line = r.take();
    // One letter per value, 12 for time of flight and 14 otherwise; the two extra ones are inte
    // and irf. The assignments through k++ must keep this same order.
    const std::string control_kinds = tof ? "rriiiiiiiiir" : "rriiiiiiiiiiri";
    if (!line || !read_kinds(*line, control_kinds, v)) {
      message = (tof ? unknown : std::string("! read ain, afin ...: unknown format !")) + at_line(r.line_number);
      return false;
    }
    std::size_t k = 0;
    job.x_init = float(v[k++]);
    job.x_fin = float(v[k++]);
    job.nbac = int(v[k++]);
    job.npeak = int(v[k++]);
    job.ncyc = int(v[k++]);
    if (!tof) job.inte = int(v[k++]);
    job.inst = int(v[k++]);
    job.jobt = int(v[k++]);
    job.cont = int(v[k++]);
    job.weight = int(v[k++]);
    job.corr = int(v[k++]);
    job.constr = int(v[k++]);
    job.percent = float(v[k++]);
    if (!tof) job.irf = int(v[k++]);
    const int control_line = r.line_number;
    job.data_file_format = pik_data_format(job.inst);
    if (job.data_file_format == 0) {
      message = "!  Format non compatible with Curvidex !" + at_line(control_line);
      return false;
    }
    // Both counts come from the file, so they are checked before size_lists uses them to allocate.
    if (job.nbac < 0 || job.nbac > (tof ? max_tof_background : max_cw_background)) {
      message = " ! WARNING: too many background parameters !" + at_line(control_line);
      return false;
    }
    if (job.npeak < 0 || job.npeak > max_fit_peaks) {
      message = " ! WARNING: too many reflections (" + std::to_string(max_fit_peaks) + " at most) !" +
                at_line(control_line);
      return false;
    }
    // Has to come after the counts are set and before any value is stored, because the loops below
    // write by index into these lists.
    job.size_lists();
    line = r.take();
    if (!line || !read_kinds(*line, tof ? "r" : "rr", v)) {
      message = wrong + at_line(r.line_number);
      return false;
    }
    if (tof) {
      job.dtt1 = float(v[0]);
    } else {
      job.lambda1 = float(v[0]);
      job.lambda2 = float(v[1]);
      job.lambda_ratio = job.lambda1 != 0.0f ? job.lambda2 / job.lambda1 : 0.0f;
    }
    // Declared anew for each job, and a line that sets it ends the reading, so no old value can
    // reach a later message.
    std::string too_large;
    for (int g = 1; g <= job.n_global(); ++g) {
      line = r.take();
      if (!line || !read_kinds(*line, "pi", v, &too_large)) {
        message = refusal(too_large, wrong) + at_line(r.line_number);
        return false;
      }
      job.par[std::size_t(g)] = float(v[0]);
      job.flag[std::size_t(g)] = flag16(v[1]);
    }
    for (int b = 1; b <= job.nbac; ++b) {
      line = r.take();
      if (!line || !read_kinds(*line, "pci", v, &too_large)) {
        message = refusal(too_large, wrong) + at_line(r.line_number);
        return false;
      }
      const std::size_t i = std::size_t(job.n_global() + b);
      job.bac_pos[std::size_t(b)] = float(v[0]);
      job.par[i] = float(v[1]);
      job.flag[i] = flag16(v[2]);
    }
    if (job.nbac >= 1) {
      // Widens the fitted range to take in the first and last background points: a range of 10 to
      // 100 with points from 8 to 120 becomes 8 to 120. Points in between are not looked at, so
      // the list is taken to be in rising order.
      job.x_init = std::min(job.x_init, job.bac_pos[1]);
      job.x_fin = std::max(job.x_fin, job.bac_pos[std::size_t(job.nbac)]);
    }
    // A reflection: its position, intensity and shape values.
    const std::string peak_kinds = tof ? "pcppppiiiiii" : "pcppiiii";
    for (int j = 1; j <= job.npeak; ++j) {
      line = r.take();
      if (!line || !read_kinds(*line, peak_kinds, v, &too_large)) {
        message = refusal(too_large, wrong) + at_line(r.line_number);
        return false;
      }
      const int n = job.per_peak();
      // A line holds the n values of the peak and then their n flags: with n = 4, the intensity is
      // v[1] and its flag v[5].
      const std::size_t i = std::size_t(job.first_peak_parameter() + n * (j - 1));
      for (int c = 0; c < n; ++c) {
        job.par[i + std::size_t(c)] = float(v[std::size_t(c)]);
        job.flag[i + std::size_t(c)] = flag16(v[std::size_t(n + c)]);
      }
    }
    if (!tof) {
      // Decided before par[3] is cleared below, and either value is enough. With par[2] = 0.02 and
      // par[3] = 0, asymmetry is true and no_dl is set as well.
      job.asymmetry = job.par[2] > 1.0e-6f || job.par[3] > 1.0e-6f;
      if (job.par[3] <= 1.0e-6f) {
        job.par[3] = 0.0f;
        job.no_dl = true;
      }
      // For these two job types the Kalph2/Kalph1 ratio read from the file is dropped, and its
      // flag is cleared along with it.
      if (job.jobt == 2 || job.jobt == 4) {
        job.par[1] = 0.0f;
        job.flag[1] = 0;
      }
    }
    jobs.push_back(job);
    last = job;
    // Any other cont promises another job, so a file that ends here instead is refused at the next
    // title.
    if (job.cont == 0) return true;
  }
}

}  // namespace curvidex_classic
