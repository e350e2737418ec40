/*
 * Turns the lines of a supercell job into an Input, derives the values a search works with, and
 * writes the head of the result file. A single position, next, is passed by reference through the
 * item readers, so the order of the reads is the file format itself. A required item that is
 * missing or unreadable ends in stop and a false return, while two optional lines fall back to
 * defaults. Observations are converted before the head is written, because the head prints the
 * converted values. KVT decides which items follow them: 0 reads a commensurate search, 1 a
 * propagation-vector search.
 */
#include "supercell_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "korv_io_format.h"

namespace supercell {

using korv::io::fmt;

namespace {

constexpr double deg = std::numbers::pi / 180.0;

// Runs of separators count as one and leave no empty token: "60.0, 1 2" gives three tokens and
// "1,,3" gives two, so an empty place between commas does not stand for a skipped value.
std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The values of the next item line; false when it is missing or unreadable.
bool item_reals(const std::vector<std::string>& lines, size_t& next, std::vector<double>& v, size_t n) {
  std::string line;
  return get_texte(lines, next, line) && read_reals(line, v, n);
}

// The integer counterpart of item_reals. In both, next has already moved past the line when its
// values turn out unreadable, so the following read starts on the line after it.
bool item_ints(const std::vector<std::string>& lines, size_t& next, std::vector<int>& v, size_t n) {
  std::string line;
  return get_texte(lines, next, line) && read_ints(line, v, n);
}

const char* const close_text = "... press <enter> to close";

}  // namespace

// A channel that is not set drops its lines silently. The text goes out untrimmed, unlike in mess,
// which is what keeps the padding of the title.
void to_file(Channels& io, std::string_view text) {
  if (io.file) io.file(text);
}

// Only blanks are trimmed, not tabs. A text of nothing but blanks still goes out, as an empty
// line.
void mess(Channels& io, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (io.window) io.window(text);
}

void both(Channels& io, std::string_view text) {
  mess(io, text);
  if (io.file) to_file(io, text);
}

// The message goes to the window only, not to the result file. The answer and the result of read
// are both ignored, so a closed input ends the wait just as Enter does.
void stop(Channels& io, std::string_view text) {
  mess(io, text);
  std::string answer;
  if (io.read) io.read(answer);
}

// Comment lines are skipped but blank lines are not: a blank line comes back as an empty string
// with true, and the value readers then refuse it for having too few tokens.
bool get_texte(const std::vector<std::string>& lines, size_t& next, std::string& line) {
  while (next < lines.size()) {
    std::string l = lines[next++];
    // The carriage return of a CRLF file has to go first, since tokens does not split at it and it
    // would stick to the last value.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const size_t first = l.find_first_not_of(" \t");
    if (first != std::string::npos && l[first] == '!') continue;
    // The cut counts from the start of the raw line, so 5 leading blanks leave at most 115
    // characters. If the first non-blank lies beyond the cut, the min below keeps substr in range
    // and the line becomes empty.
    l = l.substr(0, 120);
    line = first == std::string::npos ? std::string() : l.substr(std::min(first, l.size()));
    return true;
  }
  return false;
}

// With too few tokens v keeps its old content; after an unreadable token it holds the values read
// so far and zeros. Infinite and NaN values are refused as well, so callers compute with finite
// numbers.
bool read_reals(std::string_view line, std::vector<double>& v, size_t wanted) {
  const std::vector<std::string> t = tokens(line);
  if (t.size() < wanted) return false;
  v.assign(wanted, 0.0);
  for (size_t i = 0; i < wanted; ++i)
    if (korv::io::read_list_real(t[i], v[i]) != 0 || !std::isfinite(v[i])) return false;
  return true;
}

bool read_ints(std::string_view line, std::vector<int>& v, size_t wanted) {
  const std::vector<std::string> t = tokens(line);
  if (t.size() < wanted) return false;
  v.assign(wanted, 0);
  for (size_t i = 0; i < wanted; ++i)
    if (korv::io::read_list_int(t[i], v[i]) != 0) return false;
  return true;
}

namespace {

// A value in the field of the head's layout (w columns, d decimals),
// asterisks when it does not fit there.
std::string in_field(double v, int w, int d) {
  // A width of 8 with 4 decimals becomes "(f8.4)": 128 just fits as 128.0000, while 1000000 fills
  // the field with asterisks.
  return fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}

void write_head(const Input& in, Channels& io) {
  auto f = [&io](std::string_view s) {
    if (io.file) to_file(io, s);
  };
  f("");
  f("");
  f("   *********************************************");
  f("   *            PROGRAM SUPERCELL              *");
  f("   *********************************************");
  f("         (Updated version  KXT-January 2012)  ");
  f("");
  f(" => Title: ");
  f("");
  f("");
  std::string title = in.title;  // in its 80 characters
  // Pads without ever cutting: a title of 35 characters gets 45 blanks, and the max keeps a longer
  // one whole.
  title.resize(std::max<size_t>(title.size(), 80), ' ');
  f(title);
  f(fmt("(a,i5)", " => NO. of observations:", in.nobs));
  // With IDAT 2 each observation carries the same tolerance, so the first one stands for them all;
  // with no observations there is no first element and 0 is printed.
  if (in.idat == 1)
    f(" => Angular tolerance (degrees 2theta):" + in_field(in.tol, 8, 4));
  else
    f(" => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):" + in_field(in.tol_s.empty() ? 0.0 : in.tol_s[0], 8, 6));
  f(" => Cell parameters & Lambda:");
  f("              a=" + in_field(in.cell[0], 10, 4) + "    b=" + in_field(in.cell[1], 10, 4) + "      c=" +
    in_field(in.cell[2], 10, 4));
  f("          alpha=" + in_field(in.cell[3], 10, 4) + " beta=" + in_field(in.cell[4], 10, 4) + "  gamma=" +
    in_field(in.cell[5], 10, 4));
  f("     Wavelength=" + in_field(in.lambda, 8, 5));
  f("");
  f("");
  f(fmt("(a,i2)", " => Number of solutions to be retained: ", in.nsol));
  f(" => Input superstructure reflections:");
  f("");
  f("    2*Theta      Dstar      Error");
  // The rows are numbered from 1 although the arrays start at 0. These three arrays must already
  // hold nobs entries.
  for (int i = 0; i < in.nobs; ++i)
    f("     " + in_field(in.tth_obs[i], 6, 2) + "     " + in_field(in.sobs[i], 6, 4) + "     " +
      in_field(in.tol_s[i], 6, 4) + fmt("(i5)", i + 1));
  f("");
  f(" => The R_factor used below is defined as:");
  f("    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d");
  f(fmt("(a,i3,a)", "    (where the sum is extended to", in.nobs, " terms)"));
  f(" => The expected maximum R-factor for a solution is: " + in_field(in.rexp, 6, 4));
}

}  // namespace

bool input_data(const std::vector<std::string>& lines, Input& in, Channels& io) {
  size_t next = 0;
  // The title is taken by index below, so at least one line must exist.
  if (lines.empty()) {
    stop(io, std::string(" => Error reading the title: the file is empty") + close_text);
    return false;
  }
  // The title bypasses get_texte, so a first line beginning with "!" is kept as the title instead
  // of being skipped as a comment.
  in.title = lines[next++].substr(0, 80);
  if (!in.title.empty() && in.title.back() == '\r') in.title.pop_back();
  std::vector<int> iv;
  std::vector<double> rv;
  size_t head_line = 0;  // the line of NOBS ... KVT
  const auto line_text = [](size_t n) { return " (line " + std::to_string(n) + ") "; };
  {
    // NOBS TOL NSOL IDAT IND KVT: TOL real, the others integers.
    std::string line;
    std::vector<int> ints(6, 0);
    // The line is read twice: once as six reals, which yields TOL and proves that six tokens
    // exist, then token by token as integers. The ok in the loop condition keeps t[i] from being
    // reached on a shorter line.
    bool ok = get_texte(lines, next, line) && read_reals(line, rv, 6);
    head_line = next;
    const std::vector<std::string> t = tokens(line);
    for (size_t i = 0; ok && i < 6; ++i)
      if (i != 1 && korv::io::read_list_int(t[i], ints[i]) != 0) ok = false;
    if (!ok) {
      stop(io, " => Error reading NOBS, Nsol, Idat, Ind & Kvt ... press <enter> to close");
      return false;
    }
    in.nobs = ints[0];
    in.tol = rv[1];
    in.nsol = ints[2];
    in.idat = ints[3];
    in.ind = ints[4];
    in.kvt = ints[5];
  }
  // The list of the k search holds Nsol entries, at most 6000.
  if (in.kvt == 1 && in.nsol > max_solutions) {
    stop(io, " => Error: Nsol must not exceed " + std::to_string(max_solutions) + line_text(head_line) +
                 "(the length of the list of a propagation-vector search) " + close_text);
    return false;
  }
  // Only the upper limit is refused; zero or a negative count passes and leaves the observation
  // loops without a turn.
  if (in.nobs > max_observations) {
    stop(io, fmt("(a,i2,a)", " => Too many lines!, the maximum is: ", max_observations, "   ... press <enter> to close"));
    return false;
  }
  // Later code treats whatever is not 1 as 1/d, which relies on this check.
  if (in.idat != 1 && in.idat != 2) {
    stop(io, std::string(" => Error: IDAT must be 1 (2theta) or 2 (1/d) ") + close_text);
    return false;
  }
  if (!item_reals(lines, next, rv, 7)) {
    stop(io, " => Error reading cell parameters & Wavelength... press <enter> to close");
    return false;
  }
  for (int j = 0; j < 6; ++j) in.cell[j] = rv[j];
  in.lambda = rv[6];
  // Angles that leave the cell no volume have no reciprocal cell:
  // (V / abc)^2 = 1 - cos^2 al - cos^2 be - cos^2 ga + 2 cos al cos be cos ga.
  {
    const double d = std::numbers::pi / 180.0, ca = std::cos(in.cell[3] * d), cb = std::cos(in.cell[4] * d),
                 cg = std::cos(in.cell[5] * d);
    // Angles 90, 90, 90 give 1; angles 90, 60, 30 give 1 - 0.25 - 0.75 = 0, a flat cell, and are
    // refused. The small positive limit also catches sums that only rounding lifts above zero.
    if (!(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6)) {
      stop(io, " => Error reading cell parameters & Wavelength: the angles" + line_text(next) +
                   "leave the cell no volume... press <enter> to close");
      return false;
    }
  }
  // The max matters for a negative count, which would turn into a huge size when converted to
  // size_t.
  in.sobs.assign(std::max(in.nobs, 0), 0.0);
  in.tol_s = in.sobs;
  in.tth_obs = in.sobs;
  for (int i = 0; i < in.nobs; ++i) {
    if (!item_reals(lines, next, rv, 1)) {
      stop(io, " => Error reading list of input data (2theta/ d*)... press <enter> to close");
      return false;
    }
    const double x = rv[0];
    if (in.idat == 1) {
      const double theta = x / 2.0 * deg;
      in.tth_obs[i] = x;
      in.sobs[i] = 2.0 * std::sin(theta) / in.lambda;
      // This is the derivative of S: dS = cos(theta) d(2theta) / lambda, with the tolerance turned
      // into radians. For 2theta = 60, lambda 1.5406 and a tolerance of 0.1 degrees, S is 0.6491
      // and dS about 0.00098.
      in.tol_s[i] = in.tol * deg * std::cos(theta) / in.lambda;
    } else {
      in.sobs[i] = x;
      in.tol_s[i] = in.tol;
      // The inverse of the formula above: 1/d = 0.15 at lambda 1 gives 2 asin(0.075), about 8.60
      // degrees. Beyond 2/lambda no angle exists and asin yields NaN, yet the observation is still
      // accepted.
      in.tth_obs[i] = 2.0 * std::asin(in.lambda * x / 2.0) / deg;
    }
  }
  in.rexp = 0.0;
  // A sum of relative tolerances, not their mean, so it grows with the number of observations. One
  // observation of 0.15 with tolerance 0.002 gives 1.3333 percent.
  for (int i = 0; i < in.nobs; ++i) in.rexp += in.tol_s[i] / in.sobs[i];
  in.rexp *= 100.0;
  if (in.kvt == 0) {
    if (!item_ints(lines, next, iv, 3)) {
      stop(io, " => IaMax, IbMax & IcMax... press <enter> to close");
      return false;
    }
    in.ia_max = iv[0];
    in.ib_max = iv[1];
    in.ic_max = iv[2];
    // NTRIALS and the deltas may be absent, so a failure here shows no message and does not end
    // the program.
    if (item_ints(lines, next, iv, 2)) {
      in.ntrials = iv[0];
      in.csystem = iv[1];
    } else {
      in.ntrials = 1;
    }
    if (item_reals(lines, next, rv, 6)) {
      for (int j = 0; j < 6; ++j) {
        in.delta[j] = rv[j];
        in.cell_min[j] = in.cell[j] - rv[j];
        in.cell_max[j] = in.cell[j] + rv[j];
      }
    } else {
      // Without the deltas a trial count already read is dropped: a line "2000000000 1" as the
      // last of the file still leaves ntrials at 1, though csystem keeps its value.
      in.ntrials = 1;
    }
  }
  // Nothing reaches the result file before this point, so earlier refusals leave it without a
  // head. The refusals of the propagation-vector items below come after the head is written.
  write_head(in, io);
  mess(io, "");
  mess(io, " => The expected maximum R-factor for a solution is: " + in_field(in.rexp, 6, 4));
  // Any KVT other than 0 or 1 reads no further items and leaves the fields of both searches at
  // their defaults.
  if (in.kvt == 0) {
    to_file(io, "");
    to_file(io, fmt("(a,i2,a,i2,a,i2,a)", " => Maximum cell:", in.ia_max, "a x", in.ib_max, "b x", in.ic_max, "c"));
    to_file(io, "");
    to_file(io, " => The Figure of Merit is defined as:  ");
    to_file(io, "    F.O.M.  = 100/(R_factor x NRef)");
    to_file(io, "    (where NRef is the total number of generated reflections)");
    to_file(io, "");
  } else if (in.kvt == 1) {
    if (!item_ints(lines, next, iv, 2)) {
      stop(io, " => Error reading lattice and harmonic index... press <enter> to close");
      return false;
    }
    in.ilat = iv[0];
    in.n_harmonic = iv[1];
    to_file(io, "");
    to_file(io, fmt("(a,i2,a,i2)", " => Lattice = ", in.ilat, " => Harmonic index = ", in.n_harmonic));
    static const char* const lattice[] = {" => Primitive lattice", " => Rhombohedral lattice on hexagonal indices",
                                          " => F-Centered lattice", " => I-Centered lattice", " => C-Centered lattice"};
    // Other lattice numbers are accepted too; the test only keeps the index inside the table, and
    // no name is printed for them.
    if (in.ilat >= 1 && in.ilat <= 5) to_file(io, lattice[in.ilat - 1]);
    if (!item_ints(lines, next, iv, 8)) {
      stop(io, " => Error reading conditions on k-vector search... press <enter> to close");
      return false;
    }
    // The order is that of the file, with equalities and zeros interleaved: "1 0 0 0 0 0 0 1" sets
    // iaxe and icond.
    in.iaxe = iv[0], in.ixy = iv[1], in.iz0 = iv[2], in.iyz = iv[3];
    in.ix0 = iv[4], in.ixz = iv[5], in.iy0 = iv[6], in.icond = iv[7];
    // When icond is 0 the two range lines must not be in the file, and k_min, k_max and n_div keep
    // their defaults of 0, 1 and 0.
    if (in.icond != 0) {
      if (!item_reals(lines, next, rv, 6)) {
        stop(io, " => Error reading k-vector ranges... press <enter> to close");
        return false;
      }
      // The six values are min and max pairs per axis: "0 0.5 0 0 0 0" lets the first component
      // run from 0 to 0.5 and holds the other two at 0.
      for (int j = 0; j < 3; ++j) {
        in.k_min[j] = rv[2 * j];
        in.k_max[j] = rv[2 * j + 1];
      }
      if (!item_ints(lines, next, iv, 3)) {
        stop(io, " => Error reading number of divisions of k-vector ranges... press <enter> to close");
        return false;
      }
      for (int j = 0; j < 3; ++j) in.n_div[j] = iv[j];
      to_file(io, "");
      to_file(io, " => Propagation vector to be searched between:");
      static const char* const range[] = {"     (Kxmin, Kxmax) =  (", "     (Kymin, Kymax) =  (",
                                          "     (Kzmin, Kzmax) =  ("};
      for (int j = 0; j < 3; ++j) to_file(io, fmt("(a,2f8.4,a)", range[j], in.k_min[j], in.k_max[j], ")"));
      to_file(io, "");
    }
    auto cond = [&io](bool on, const char* text) {
      if (!on) return;
      to_file(io, "");
      to_file(io, text);
    };
    cond(in.iaxe == 1, " => Propagation vector : // A*");
    cond(in.iaxe == 2, " => Propagation vector : // B*");
    cond(in.iaxe == 3, " => Propagation vector : // C*");
    cond(in.ixy == 1, " => Propagation vector : Components X & Y equal");
    cond(in.iyz == 1, " => Propagation vector : Components Y & Z equal");
    cond(in.ixz == 1, " => Propagation vector : Components X & Z equal");
    cond(in.ix0 == 1, " => Propagation vector : Component X zero ");
    cond(in.iy0 == 1, " => Propagation vector : Component Y zero ");
    cond(in.iz0 == 1, " => Propagation vector : Component Z zero ");
    if (!item_reals(lines, next, rv, 1)) {
      stop(io, " => Error reading R-max to output solutions... press <enter> to close");
      return false;
    }
    in.r_admis = rv[0];
  }
  to_file(io, "");
  to_file(io, " => Writing partial results ...");
  to_file(io, "");
  mess(io, "");
  mess(io, " => Writing partial results ...");
  mess(io, "");
  in.smax = 0.0;
  // Each observation is widened by ten of its own tolerances before comparing, so a lower one with
  // a wide tolerance can set the limit. For S = 0.6491 and dS = 0.00098 it is about 0.6589; with
  // no observations it stays 0.
  for (int i = 0; i < in.nobs; ++i) in.smax = std::max(in.smax, in.sobs[i] + 10.0 * in.tol_s[i]);
  return true;
}

}  // namespace supercell
