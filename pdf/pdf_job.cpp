/*
 * Turns a .klf job file into a filled PDF_Job_Type. Read_PDF_Job_File loads the lines, cuts them
 * into blocks at the PATTERN_ and PHASE_ headers and reads the patterns first, because a phase
 * needs their r range and radiation. The block readers share the line splitter and argument
 * helpers, write straight into the job and report through a PDF_Job_Status; the first one that is
 * not ok ends the reading. Phase fractions and pattern weights are scaled to a sum of 1 at the
 * end, when the values of the blocks are known.
 */
#include "pdf_job.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_text.h"
#include "pdf_composition.h"
#include "pdf_structure.h"

namespace pdf {

// Allows half of the physical memory at 32 bytes for each translation, capped just below the
// largest int; 2e7 is used when the memory is not known. With 16 GiB the result is 17179869184 /
// 64 = 268435456.
double Max_Translations_Scanned() {
  const double memory = static_cast<double>(korv::os::physical_memory_bytes());
  const double fit = memory > 0 ? memory / 2.0 / 32.0 : 2.0e7;
  return std::min(fit, 2147483000.0);
}

namespace {

// One line of a block: the left-adjusted text, its upper-case copy cut to
// 140 characters, the keyword and where the arguments start.
struct Job_Line {
  // Keeps the case and full length of the line, so file names taken from it are neither changed
  // nor cut at 140 characters.
  std::string text;   // left-adjusted, trailing blanks removed
  std::string upper;  // upper case, 140 characters at most
  std::string key;
  // Used as an index into both text and upper, so the two must stay aligned character by
  // character.
  size_t arg = 0;     // first character after the keyword
};

// A block header is matched by its prefix alone, so the key is the same for any block number. For
// "pattern_2 0.5" the key is "PATTERN_" and arg is 9, which leaves " 0.5" as the argument. An
// empty line gives an empty text, which the callers skip.
Job_Line Split_Job_Line(std::string_view raw, std::string_view block_prefix) {
  Job_Line l;
  l.text = std::string(korv::trimmed(korv::adjustl(raw)));
  l.upper = korv::u_case(l.text.substr(0, std::min<size_t>(l.text.size(), 140)));
  if (l.upper.rfind(block_prefix, 0) == 0) {
    l.key = std::string(block_prefix);
    l.arg = block_prefix.size();
    // The rest of the first word (the block number) is not an argument.
    while (l.arg < l.upper.size() && l.upper[l.arg] != ' ') ++l.arg;
    return l;
  }
  size_t e = l.upper.find(' ');
  if (e == std::string::npos) e = l.upper.size();
  l.key = l.upper.substr(0, e);
  l.arg = e;
  return l;
}

// Numeric argument: the upper-case copy after the keyword.
std::string Numeric_Arg(const Job_Line& l) { return l.arg < l.upper.size() ? l.upper.substr(l.arg) : std::string(); }

// Text argument: the line after the keyword, left-adjusted, cut to n.
std::string Text_Arg(const Job_Line& l, size_t n) {
  std::string t = l.arg < l.text.size() ? std::string(korv::trimmed(korv::adjustl(l.text.substr(l.arg)))) : "";
  // Passing npos as n means no cut, because the smaller of the two lengths is then that of the
  // text.
  return t.substr(0, std::min(n, t.size()));
}

// Cut before the first "!" or, without one, before the first "#".
std::string Cut_Comment(const std::string& t) {
  // With both marks on a line only the "!" counts: "a#b !c" gives "a#b", while "a#b" alone gives
  // "a".
  size_t p = t.find('!');
  if (p == std::string::npos) p = t.find('#');
  return std::string(korv::trimmed(p == std::string::npos ? t : t.substr(0, p)));
}

// The number reader: values with their deviations.  False (status set to a
// stop) on an error or a blank remainder.
bool Numbers_Std(const Job_Line& l, korv::Array1<float>& v, korv::Array1<float>& s, int& n, PDF_Job_Status& st) {
  // Both arrays are made anew with ten zeros, so a value or deviation the line does not give reads
  // as 0 and nothing is left over from an earlier keyword.
  v = korv::Array1<float>(10, 0.0f);
  s = korv::Array1<float>(10, 0.0f);
  n = 0;
  korv::getnum_std(Numeric_Arg(l), v, s, n);
  if (korv::String_Error_Flag || n < 1) {
    std::string msg = korv::String_Error_Flag ? std::string(korv::trimmed(korv::String_Error_Message)) : "Blank line";
    st.ok = false;
    st.stop = true;
    st.message = msg + " Line read as: " + l.text;
    return false;
  }
  // (1e308 and 1e39 read as Infinity: a concentration of Inf)
  for (int k = 1; k <= std::min(n, 10); ++k)
    if (!std::isfinite(v(k)) || !std::isfinite(s(k))) {
      st.ok = false;
      st.stop = true;
      st.message = "A number beyond the range of a real. Line read as: " + l.text;
      return false;
    }
  return true;
}

// Returns how many numbers were read. Callers compare this count with what they need and otherwise
// take a default, so a line that cannot be read is no error here, unlike in Numbers_Std.
int Free_Numbers(const Job_Line& l, double* v, int max) { return Read_Free_Numbers(Numeric_Arg(l), v, max); }

// A screen callback takes the place of unit 6; the text never goes to both.
void Say(const PDF_Job_Output& out, std::string_view text) {
  if (out.Screen)
    out.Screen(text);
  else
    korv::io::write_line(6, text);
}
// A listing unit of 0 or below means no listing, so callers need not test for it before a plain
// line.
void List(const PDF_Job_Output& out, std::string_view text) {
  if (out.Listing > 0) korv::io::write_line(out.Listing, text);
}

// Records the message in the structure-file error pair as well as in the status. The stop flag
// keeps its default, while number errors from Numbers_Std set stop and leave the pair alone.
PDF_Job_Status Fail(std::string_view message) {
  korv::set_structfiles_error(message);
  PDF_Job_Status st;
  st.ok = false;
  st.message = std::string(message);
  return st;
}

// Right-aligns v in w columns: 3 with a width of 2 gives " 3".
std::string Fmt_I(int v, int w) { return korv::io::fmt("(i" + std::to_string(w) + ")", v); }

// Pattern block k: lines first..last.
PDF_Job_Status Read_Pattern_Block(int k, int first, int last, const std::string& filename, PDF_Job_Type& job,
                                  const PDF_Job_Output& out) {
  PDF_Job_Status st;
  PDF_Pattern& p = job.Job_Patterns(k);
  korv::Array1<float> v, s;
  int n = 0;
  double d[4];
  for (int i = first; i <= last; ++i) {
    Job_Line l = Split_Job_Line(job.Job_Lines.line(i), "PATTERN_");
    if (l.text.empty() || l.text[0] == '!') continue;
    const std::string& key = l.key;
    if (key == "PATTERN_") {
      // Without exactly one readable number the weight is 1. Weights are relative here; they are
      // scaled to a sum of 1 after the phases are read.
      p.Weight = Free_Numbers(l, d, 1) == 1 ? float(d[0]) : 1.0f;
    } else if (key == "TITLE") {
      korv::set_text(p.Title, Text_Arg(l, 180));
    } else if (key == "JOBTYPE" || key == "RADIATION") {
      std::string w = Text_Arg(l, 8);
      // Only the first letter decides, so "neutrons", "N" and "nuclear" all select 1. A blank
      // argument becomes ' ' and ends in the error below.
      char c = w.empty() ? ' ' : w[0];
      if (c == 'N' || c == 'n') {
        p.Jobtype = 1;
        Say(out, " => Neutrons Job ....");
      } else if (c == 'X' || c == 'x') {
        p.Jobtype = 0;
        Say(out, " => X-rays Job ....");
      } else {
        return Fail("Unknown radiation type: " + std::string(korv::trimmed(w)));
      }
    } else if (key == "PDFGETFILE") {
      // The comment is cut before the test for an empty name, so a line that holds only a comment
      // after the keyword still gets the default name.
      std::string f = Cut_Comment(Text_Arg(l, std::string::npos));
      if (f.empty()) f = "pdf_pattern.dat";
      p.Filename = f;  // a name of any length
      List(out, " => Observed PDF patterns are taken from '" + f + "' file");
    } else if (key == "PDFFORMAT") {
      std::string f = Text_Arg(l, 140);
      if (f.empty()) f = "pdfgui";
      f = Cut_Comment(f);
      korv::set_text(p.Format, f);
      List(out, " => PDF pattern format is '" + f + "'");
    } else if (key == "PDF_RANGE") {
      // Three numbers are needed in the order r_min, step, r_max. With fewer, the default range is
      // used as a whole: 0.1 to 20 in steps of 0.01, which makes 1991 points.
      const int got = Free_Numbers(l, d, 3);
      // (a step of zero or below gives no grid: (rmax - rmin)/step points)
      if (got == 3 && !(d[1] > 0.0))
        return Fail(korv::At_File_Line("PDF_RANGE needs a step above zero", filename, i));
      if (got == 3) {
        // (a step of 1e39 read as Infinity: a grid of NaN)
        for (int j = 0; j < 3; ++j)
          if (!(std::abs(d[j]) <= std::numeric_limits<float>::max()))
            return Fail(korv::At_File_Line("PDF_RANGE numbers beyond the range of a real", filename, i));
        // Worked out in double from the numbers as read, before anything is stored: 0 to 1 with a
        // step of 1e-30 would ask for 1e30 points. A negative count within the limit passes on to
        // the order test below.
        const double points = (d[2] - d[0]) / d[1];
        if (!std::isfinite(d[0]) || !std::isfinite(d[2]) || !(std::abs(points) <= Max_PDF_Points))
          return Fail(korv::At_File_Line("PDF_RANGE of more than " + std::to_string(Max_PDF_Points) + " points",
                                         filename, i));
        // (r_min above r_max: no point, and an empty grid indexed)
        if (!(d[2] >= d[0]))
          return Fail(korv::At_File_Line("PDF_RANGE needs r_min not above r_max", filename, i));
        // The limits were tested on the doubles first, since converting a double beyond the range
        // of a float is undefined.
        p.rmin = float(d[0]);
        p.step = float(d[1]);
        p.rmax = float(d[2]);
      } else {
        p.rmin = 0.1f;
        p.step = 0.01f;
        p.rmax = 20.0f;
      }
      // Computed from the stored floats, so the count agrees with the grid that rmin and step
      // describe.
      p.npts = PDF_Range_Points(p.rmin, p.step, p.rmax);
    } else if (key == "SCALE_FACTOR") {
      if (!Numbers_Std(l, v, s, n, st)) return st;
      p.Scale = v(1);
      p.Scale_Std = s(1);
    } else if (key == "DAMP") {
      if (!Numbers_Std(l, v, s, n, st)) return st;
      p.Qdamp = v(1);
      p.Qdamp_Std = s(1);
    } else if (key == "BROAD") {
      if (!Numbers_Std(l, v, s, n, st)) return st;
      p.Qbroad = v(1);
      p.Qbroad_Std = s(1);
    } else if (key == "QMAX") {
      const double q = Free_Numbers(l, d, 1) == 1 ? d[0] : 0.0;
      // (1e39 would be read as Infinity and written back so)
      if (!(std::abs(q) <= std::numeric_limits<float>::max()))
        return Fail(korv::At_File_Line("QMAX beyond the range of a real", filename, i));
      p.Qmax = float(q);
      // A value of 3 or less is stored but does not switch the termination on, and no keyword here
      // switches it off again: QMAX 25 sets the flag, a later QMAX 2 changes Qmax and leaves the
      // flag set.
      if (p.Qmax > 3.0f) p.Qmax_Term = true;
    } else if (key == "MODIF") {
      p.Modified = true;
      // The three values are taken together or not at all; "MODIF 0.5" alone gives the defaults
      // 0.95, 10, 0, which narrow the modification most at r = 0.
      if (Free_Numbers(l, d, 3) == 3)
        p.Modif = korv::Vec3f{{float(d[0]), float(d[1]), float(d[2])}};
      else
        p.Modif = korv::Vec3f{{0.95f, 10.0f, 0.0f}};
    } else if (key == "PATT_NOACTIVE") {
      // The flag sits in the job, not in the pattern, and its array must have its size before this
      // block is read.
      job.Pattern_Active(k) = false;
    } else if (key == "GLOBAL_ITERATIONS") {
      // A whole number; anything else is unreadable (1).  At least one
      // iteration runs whatever the count.
      const bool whole = Free_Numbers(l, d, 1) == 1 && d[0] == std::trunc(d[0]) && std::abs(d[0]) <= INT_MAX;
      // This value and the two switches below belong to the whole job, so they act for all
      // patterns whichever block holds them, and the last count read wins. The range test comes
      // first because it makes the cast to int defined.
      job.Global_Iterations = whole ? int(d[0]) : 1;
    } else if (key == "NO_WRITE_SIGMA") {
      job.No_Write_Sigma = true;
    } else if (key == "JUST_CALC") {
      job.Just_Calc = true;
    }
  }
  return st;
}

// Displacements as U_ij, B >= 0.1 for isotropic atoms.
void Set_Phase_Displacements(korv::Atom_List_Type& atoms, const korv::Cell_Type& cell, const PDF_Job_Output& out) {
  // Atoms that are neither "isotr" nor "aniso" keep what they have, and so do anisotropic ones
  // whose u_type is neither "beta" nor "b_ij".
  for (int j = 1; j <= atoms.natoms; ++j) {
    korv::Atom_Type& a = atoms.atom(j);
    std::string th(korv::trimmed(a.th_type)), ut(korv::trimmed(a.u_type));
    if (th == "isotr") {
      // Runs before the conversion, so that the tensor is built from the raised value and the
      // peaks of the atom keep a width.
      if (a.biso <= 0.001f) {
        Say(out, " => Warning! Atom " + std::string(korv::trimmed(a.label)) +
                     " has a zero or negative Biso -> changed to Biso=0.1");
        a.biso = 0.1f;
      }
      // The way through the betas brings in the cell: in oblique axes an isotropic displacement
      // has off-diagonal terms too. In a cubic cell a Biso of 0.45 gives diagonal terms of 0.45/(8
      // pi^2), about 0.0057.
      a.u = korv::convert_betas_u(korv::get_betas_from_biso(a.biso, cell), cell);
      a.u_type = "u_ij";
    } else if (th == "aniso") {
      if (ut == "beta") {
        a.u = korv::convert_betas_u(a.u, cell);
        a.u_type = "u_ij";
      } else if (ut == "b_ij") {
        a.u = korv::convert_b_u(a.u);
        a.u_type = "u_ij";
      }
    }
  }
}

// Occupancies relative to the first atom, taken as fully occupied: every
// occupancy times m1/(Multip o1), so the first becomes m1/Multip and the
// others keep their ratio to it.  False for a first occupancy of 0 or a
// group without operators (no factor).
bool Set_Phase_Occupancies(korv::Atom_List_Type& atoms, int multip) {
  if (atoms.natoms < 1) return true;
  const korv::Atom_Type& a1 = atoms.atom(1);
  const float denom = float(multip) * a1.occ;
  // The negated comparison also refuses a NaN occupancy. An empty list has returned true above,
  // since there is nothing to scale.
  if (multip < 1 || !(std::abs(denom) > 0.0f)) return false;
  // Fixed before the loop, because a1 refers into the list and its occ changes on the first pass.
  // With 192 operators, a first atom of mult 4 and occ 0.5 gives f = 4/96, so its occ becomes
  // 4/192 and an equal second atom gets the same.
  const float f = float(a1.mult) / denom;
  for (int j = 1; j <= atoms.natoms; ++j) atoms.atom(j).occ *= f;
  return true;
}

PDF_Job_Status Read_Phase_Keywords(int iph, int first, int last, std::string_view filename, PDF_Job_Type& job,
                                   const PDF_Job_Output& out) {
  PDF_Job_Status st;
  PDF_Phase& ph = job.Job_Phases(iph);
  korv::Array1<float> v, s;
  int n = 0;
  double d[4];
  for (int i = first; i <= last; ++i) {
    Job_Line l = Split_Job_Line(job.Job_Lines.line(i), "PHASE_");
    // The cell and atom lines of the phase lie in the same range of lines; they match no keyword
    // below and are passed over.
    if (l.text.empty() || l.text[0] == '!') continue;
    const std::string& key = l.key;
    if (key == "PHASE_") {
      // The header of a phase must carry its fraction: a blank remainder stops the job, where a
      // pattern header without a number just gets weight 1.
      if (!Numbers_Std(l, v, s, n, st)) return st;
      ph.Xfract = v(1);
      ph.conc_std = s(1);
    } else if (key == "LVS_CMD") {
      // The count stays at the limit once it is reached, so further commands overwrite the last
      // slot: with room for two, a third command replaces the second. The slots are shared by all
      // phases.
      job.Num_Lvs_Commands = std::min(job.Num_Lvs_Commands + 1, job.Limits.max_lvs_commands);
      Job_Line l140 = l;
      // Two cuts apply: the whole line to 140 characters here, then the argument to 80.
      l140.text = l.text.substr(0, std::min<size_t>(l.text.size(), 140));
      korv::set_text(job.Lvs_Commands(job.Num_Lvs_Commands), Text_Arg(l140, 80));
    } else if (key == "TITLE") {
      korv::set_text(ph.Title, Text_Arg(l, 140));
    } else if (key == "SUPCEL") {
      // Three whole numbers and an answer letter, all four or nothing.
      std::vector<std::string> w;
      // Commas count as blanks, so "2,2,2 yes" splits into the words 2, 2, 2 and YES.
      std::string a = Numeric_Arg(l);
      for (char& c : a)
        if (c == ',') c = ' ';
      size_t p = 0;
      while (w.size() < 4) {
        p = a.find_first_not_of(' ', p);
        if (p == std::string::npos) break;
        size_t e = a.find(' ', p);
        w.push_back(a.substr(p, e == std::string::npos ? std::string::npos : e - p));
        // After the last word e is npos, and the next search from there finds nothing, which ends
        // the loop.
        p = e;
      }
      if (w.size() < 4) continue;
      int m[3];
      bool good = true, whole = true;
      for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // be taken for one of this word.
        errno = 0;
        long long x = std::strtoll(w[size_t(k)].c_str(), &end, 10);
        // Two kinds of bad word are kept apart. "2.5" or "x" is not fully consumed, and the line
        // is ignored as if it were absent; "0", "-1" or a number too large for int is readable but
        // refused with an error.
        if (*end != '\0' || end == w[size_t(k)].c_str()) good = false;
        if (errno == ERANGE || x < 1 || x > std::numeric_limits<int>::max()) whole = false;
        // Clamped so that the cast to int is defined even for a value that is refused just below.
        m[k] = int(std::clamp<long long>(x, 0, std::numeric_limits<int>::max()));
      }
      if (!good) continue;
      // No cell, or a negative one, has no edge to build the block with.
      if (!whole)
        return Fail(korv::At_File_Line("SUPCEL needs whole numbers of cells from 1 on", filename, i));
      ph.Supcel = korv::Vec3i{{m[0], m[1], m[2]}};
      // The answer's first letter, as a one-letter item reads it ('Y' too).
      const char answer = (w[3][0] == '\'' || w[3][0] == '"') && w[3].size() > 1 ? w[3][1] : w[3][0];
      // Numeric_Arg gave upper-case text, so a small y matches too. The switch belongs to the job:
      // it holds for this phase and for those read after it, while earlier phases have already
      // been listed.
      if (answer == 'Y') {
        job.List_Supercell_Atoms = true;
        Say(out, " => The generated atoms will be written in output file");
      }
    } else if (key == "CHEM_FORM") {
      korv::set_text(ph.Formula, Cut_Comment(Text_Arg(l, 140)));
    } else if (key == "DNS") {
      ph.Dns = Free_Numbers(l, d, 1) == 1 ? float(d[0]) : -1.0f;
      // (a negative density is the one of the cell's contents; 1e39 reads
      // as Infinity)
      if (!std::isfinite(ph.Dns)) return Fail(korv::At_File_Line("DNS beyond the range of a real", filename, i));
    } else if (key == "RCUT") {
      // A value of 0 leaves the choice to Read_Phase, which puts in the largest r of the job if a
      // broadening or correlated-motion term is in use.
      ph.Rcut = Free_Numbers(l, d, 1) == 1 ? float(d[0]) : 0.0f;
    } else if (key == "SRATIO") {
      ph.Sratio = Free_Numbers(l, d, 1) == 1 ? float(d[0]) : 1.0f;
    } else if (key == "DELTAS") {
      if (!Numbers_Std(l, v, s, n, st)) return st;
      ph.Delta1 = v(1);
      ph.Delta1_Std = s(1);
      // A single number sets Delta1 and clears Delta2, even if an earlier DELTAS line had given
      // one.
      ph.Delta2 = n >= 2 ? v(2) : 0.0f;
      ph.Delta2_Std = n >= 2 ? s(2) : 0.0f;
    } else if (key == "SHARPF") {
      if (!Numbers_Std(l, v, s, n, st)) return st;
      // Marks that a value was given; MODEL_SHARPF chooses the form and the distances but does not
      // set this mark.
      job.Sharp_Applied(iph) = true;
      ph.Sharpf = v(1);
      ph.Sharpf_Std = s(1);
    } else if (key == "MODEL_SHARPF") {
      // Up to three words are read: the model, the distances and a switch for the report.
      // "MODEL_SHARPF EXPONENT INTRA_DIST" sets the exponent form and mode 2; the keyword alone
      // gives the factor form and mode 4.
      std::vector<std::string> w;
      size_t p = l.arg;
      while (w.size() < 3) {
        p = l.upper.find_first_not_of(' ', p);
        if (p == std::string::npos) break;
        size_t e = l.upper.find(' ', p);
        w.push_back(l.upper.substr(p, e == std::string::npos ? std::string::npos : e - p));
        p = e;
      }
      std::string model = w.empty() ? "" : w[0].substr(0, std::min<size_t>(10, w[0].size()));
      if (model != "EXPONENT" && model != "FACTOR") model = "Factor";
      job.Sharp_Model(iph) = model;
      ph.Sharp_Exponent = model == "EXPONENT";
      std::string which = w.size() > 1 ? w[1] : "";
      job.Sharp_Mode(iph) = which == "RESTR_DIST" ? 1 : which == "INTRA_DIST" ? 2 : which == "ALL_DIST" ? 3 : 4;
      // Whatever the third word is, its presence turns the report on, and for the whole job.
      if (w.size() > 2) job.Sharp_Report = true;
    } else if (key == "SPSIZE" || key == "SPHSIZE") {
      korv::Array1<float> vv(10, 0.0f), ss(10, 0.0f);
      int nn = 0;
      korv::getnum_std(Numeric_Arg(l), vv, ss, nn);
      // Counts first, so that a line with one number or none gets the message about the form. A
      // reading error falls through to Numbers_Std, which reads the line again and reports it.
      if (!korv::String_Error_Flag && nn < 2) {
        st.ok = false;
        st.stop = true;
        st.message = "The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: " + l.upper;
        return st;
      }
      if (!Numbers_Std(l, v, s, n, st)) return st;
      ph.sph_d = v(2);
      ph.sph_d_std = s(2);
      // The first number is rounded and must reach 3, or 5 is used: 2.6 becomes 3 and stays, 2.4
      // becomes 2 and then 5.
      int nr = int(std::lround(v(1)));
      ph.sph_n = nr < 3 ? 5 : nr;
    } else if (key == "PAIRFILE") {
      std::string f = Text_Arg(l, std::string::npos);
      if (f.empty()) f = "pdf_pairs.dat";
      ph.Write_Pairs = true;
      ph.Pair_File = f;
      Say(out, " => Information on calculated pairs is in '" + f + "' file");
    } else if (key == "RESTR_FILE") {
      std::string f = Cut_Comment(Text_Arg(l, std::string::npos));
      job.Restr_File(iph) = f;
      // Both exclusions are cleared here, so NOREST_ANGL and NOREST_DIST have a lasting effect
      // only when they come after this keyword in the block.
      job.No_Rest_Angl(iph) = false;
      job.No_Rest_Dist(iph) = false;
      // Without a name the restraints are switched off and the job goes on; a name that does not
      // exist stops it.
      if (f.empty()) {
        job.Restraints_On(iph) = false;
        continue;
      }
      job.Restraints_On(iph) = true;
      Say(out, " => Information on distance and angle restraints is in '" + f + "' file");
      if (!korv::io::file_exists(f)) {
        job.Restraints_On(iph) = false;
        st.ok = false;
        st.stop = true;
        st.message = "Restraint file: " + f + " Not Found!";
        return st;
      }
      // There but not readable (a folder, no permission, empty): the
      // loader's message on the screen, and the job is not run.
      korv::Init_Err_Structure_Files();  // the loader leaves the pair to its caller
      korv::Load_File_Lines(f, job.Restr_Lines(iph));
      if (korv::StructFiles_Error_Flag) {
        const std::string msg(korv::trimmed(korv::StructFiles_Error_Message));
        Say(out, msg);
        st.ok = false;
        st.message = msg;
        // Tells the caller that the message is already on the screen.
        st.said = true;
        return st;
      }
    } else if (key == "NOREST_ANGL") {
      job.No_Rest_Angl(iph) = true;
    } else if (key == "NOREST_DIST") {
      job.No_Rest_Dist(iph) = true;
    } else if (key == "DEBUG") {
      ph.Debug = true;
      ph.Debug_File = Text_Arg(l, std::string::npos);
      // The debug flag is set with or without a name, but the unit number is given only with one.
      if (!korv::trimmed(ph.Debug_File).empty()) ph.debug_unit = 10;
    }
  }
  return st;
}

PDF_Job_Status Read_Phase(int iph, std::string_view filename, std::string_view mode, PDF_Job_Type& job,
                          const PDF_Job_Output& out) {
  PDF_Job_Status st;
  PDF_Phase& ph = job.Job_Phases(iph);
  korv::Cell_Type& cell = job.Phase_Cell(iph);
  korv::Space_Group_Type& spg = job.Phase_SpG(iph);
  korv::Atom_List_Type& atoms = job.Phase_Atoms(iph);

  // 1. Cell, group and atoms of the phase.
  korv::Read_Structure_File(filename, cell, spg, atoms, mode, iph, nullptr, &job.Job_Lines);
  // The last two conditions can hold without a message from the reader, so they get one of their
  // own. The steps below rely on both: occupancies are taken relative to the first atom and
  // divided by the multiplicity.
  if (korv::StructFiles_Error_Flag || atoms.natoms < 1 || spg.Multiplicity < 1)
    return Fail(korv::StructFiles_Error_Flag
                    ? std::string(korv::trimmed(korv::StructFiles_Error_Message))
                    : "Phase " + std::to_string(iph) + " has no atoms or no space group");
  // An edge of 0 gives no volume to divide by.
  for (int i = 1; i <= 3; ++i)
    if (!(cell.cell_len(i) > 0.0f && std::isfinite(cell.cell_len(i))))
      return Fail(korv::At_File_Line("The cell edges of phase " + std::to_string(iph) + " must be above 0 A",
                                     filename));
  // A cell edge of 3.5e-7 A, one of 1e38 A (whose diagonal the scan must
  // reach), or a range of thousands of A has the pair sum scan billions of
  // lattice points.
  const double most = Max_Translations_Scanned();
  // Needs Job_Rmax, which is why the patterns are read before the phases. The negated comparison
  // also refuses a scan size that is NaN.
  if (!(Translations_Scanned(cell, job.Job_Rmax) <= most))
    return Fail(korv::At_File_Line("The lattice translations of phase " + std::to_string(iph) +
                                       " within the PDF range pass " + std::to_string(static_cast<long long>(most)) +
                                       ", as many as the memory holds (a shorter range or a larger cell)",
                                   filename));
  // A Biso read as Infinity gives peaks of no width a number holds.
  for (int i = 1; i <= atoms.natoms; ++i)
    if (!std::isfinite(atoms.atom(i).biso))
      return Fail(korv::At_File_Line("The Biso of atom " + std::string(korv::trimmed(atoms.atom(i).label)) +
                                         " is beyond the range of a real",
                                     filename));

  // 2-3. Displacements as U_ij, occupancies in the library's form.
  Set_Phase_Displacements(atoms, cell, out);
  // Comes before the super-cell is built, since its atoms are generated from this list and must
  // start from the converted displacements and occupancies.
  if (!Set_Phase_Occupancies(atoms, spg.Multiplicity))
    return Fail(korv::At_File_Line("The first atom of phase " + std::to_string(iph) +
                                       " has a zero occupancy: the others are taken relative to it",
                                   filename));

  // 4-5. The program's keywords.
  ph.Supcel = korv::Vec3i{{1, 1, 1}};
  // Runs before step 6 so that a SUPCEL line can replace the single cell set just above.
  st = Read_Phase_Keywords(iph, job.Phase_Start(iph), job.Phase_End(iph), filename, job, out);
  if (!st.ok) return st;

  // 6. Super-cell atoms.  Positions stay in unit-cell fractions, so the cell
  // and the density remain those of the unit cell.  The cell is set first:
  // the images' U are turned in its reciprocal axes.
  job.Phase_Structure(iph).Cell = cell;
  const int cell_atoms = Generate_Supercell_Atoms(atoms, spg, ph.Supcel, job.Phase_Structure(iph));
  // The leading 1LL makes the product 64 bits wide; 2000 x 2000 x 2000 cells would already
  // overflow an int. A cell of 4 atoms passes at 100 x 100 x 100 with 4 million and is refused at
  // 110 x 110 x 110 with 5324000.
  const long long block_atoms = 1LL * ph.Supcel(1) * ph.Supcel(2) * ph.Supcel(3) * cell_atoms;
  if (block_atoms > Max_Supercell_Atoms)
    return Fail(korv::At_File_Line("The SUPCEL block of phase " + std::to_string(iph) + " holds " +
                                       std::to_string(block_atoms) + " atoms, more than 5 million (fewer cells)",
                                   filename));
  const PDF_Structure& str = job.Phase_Structure(iph);
  // No generated atom means there is nothing to sum pairs over, so the phase ends here.
  if (str.Supercell_Atoms.natoms < 1) return Fail("Phase " + std::to_string(iph) + ": no super-cell atoms generated");

  // 7-9. Listing.
  List(out, "");
  List(out, " ==============> Phase " + Fmt_I(iph, 2) + " :");
  List(out, "");
  // The fraction is shown as read from the header; it is scaled to a sum of 1 only after all
  // phases are read.
  std::string conc = " => Concentration of the phase '" + std::string(korv::trimmed(ph.Title)) + "' is " +
                     korv::io::fmt("(f5.2)", ph.Xfract);
  List(out, conc);
  Say(out, conc);
  // The listing shows the block of cells SUPCEL asks for, and the
  // super-cell atoms in its fractions; the pair sum and the densities keep
  // the unit cell (the atoms counted are those of one cell).
  const int na = ph.Supcel(1), nb = ph.Supcel(2), nc = ph.Supcel(3);
  // Works on a copy, because the volume of the unit cell is still needed for the densities further
  // down.
  korv::Cell_Type block = cell;
  if (na != 1 || nb != 1 || nc != 1)
    korv::set_crystal_cell(korv::Vec3f{{na * cell.cell_len(1), nb * cell.cell_len(2), nc * cell.cell_len(3)}},
                           cell.cell_ang, block);
  if (out.Listing > 0) {
    korv::write_crystal_cell(block, out.Listing);
    korv::write_spacegroup(spg, out.Listing);
    korv::Write_KLF_Atoms(atoms, out.Listing, cell);
  }
  if (job.List_Supercell_Atoms && out.Listing > 0) {
    List(out, "");
    List(out, " => List of atom positions in the generated super-cell:");
    List(out, "");
    List(out, "           Label       ScattFact          X           Y           Z         Biso         Occ    "
              "     U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
    for (int j = 1; j <= str.Supercell_Atoms.natoms; ++j) {
      const korv::Atom_Type& a = str.Supercell_Atoms.atom(j);
      std::string t = "    Atom " + korv::fixed_text(a.label, 20) + korv::fixed_text(a.scatt_symbol, 4) + "  ";
      // Positions are in fractions of one cell; dividing by the number of cells gives fractions of
      // the block. With two cells along a, x = 1.5 is listed as 0.75.
      t += korv::io::fmt("(4f12.6,7f12.5)", a.x(1) / float(na), a.x(2) / float(nb), a.x(3) / float(nc), a.biso, a.occ, a.u(1), a.u(2), a.u(3), a.u(4),
                         a.u(5), a.u(6));
      List(out, t);
    }
  }
  // Later steps can still refuse the phase; the flush puts out what has been listed before that.
  if (out.Listing > 0) korv::io::flush_unit(out.Listing);

  // 10-11. Formula and the fractions of its species.
  const int multip = spg.Multiplicity;
  if (!korv::trimmed(ph.Formula).empty()) {
    Say(out, " => The formula you've entered is: " + std::string(korv::trimmed(ph.Formula)));
  } else {
    // Stored in the phase, so the steps below read one formula whether it was entered or worked
    // out from the atoms.
    korv::set_text(ph.Formula, Get_Formula_From_Atoms(atoms, multip));
    Say(out, " => The calculated formula is: " + std::string(korv::trimmed(ph.Formula)));
  }
  std::vector<std::string> sym;
  std::vector<float> amount;
  int distinct = 0;
  if (!Read_Chemical_Formula(korv::trimmed(ph.Formula), sym, amount, 20, &distinct)) {
    const std::string msg(korv::trimmed(PDF_Error_Message));
    Say(out, msg);
    return Fail(msg);
  }
  double total = 0.0;
  for (float a : amount) total += a;
  // The total divides each amount below, so it must be above 0.
  if (sym.empty() || total <= 0.0) return Fail("The formula of phase " + std::to_string(iph) + " has no amounts");

  // 12. Mean scattering power per pattern; a default cut-off for the
  // correlated-motion and Q-broadening terms.
  ph.Scatt_Mean.assign(size_t(job.Num_Patterns), 0.0f);
  for (int p = 1; p <= job.Num_Patterns; ++p) {
    const PDF_Pattern& pat = job.Job_Patterns(p);
    // A cut-off given in the block is kept. Otherwise the first pattern that meets the condition
    // sets it to the largest r of the job, and later patterns find it already set.
    if ((pat.Qbroad > 0.0f || ph.Delta1 > 0.0f || ph.Delta2 > 0.0f) && ph.Rcut <= 1.0e-4f) ph.Rcut = job.Job_Rmax;
    // The mean weighted by atomic fraction: amounts 1 and 3 with powers 4 and 8 give 0.25 x 4 +
    // 0.75 x 8 = 7. It is kept for each pattern because the powers depend on the radiation.
    double m = 0.0;
    for (size_t k = 0; k < sym.size(); ++k) {
      float b = Get_Scattering_Power(pat.Jobtype, sym[k]);
      // The flag was cleared at the start of the job, so an error found here comes from this
      // reading.
      if (PDF_Error_Flag) return Fail(std::string(korv::trimmed(PDF_Error_Message)));
      m += amount[k] / total * b;
    }
    ph.Scatt_Mean[size_t(p - 1)] = float(m);
  }

  // 13. The formula and the atoms name the same number of species.
  std::vector<std::string> seen;
  for (int j = 1; j <= atoms.natoms; ++j)
    if (std::find(seen.begin(), seen.end(), atoms.atom(j).chem_symbol) == seen.end())
      seen.push_back(atoms.atom(j).chem_symbol);
  // Compares counts, not names: a formula with the right number of wrong symbols passes this test.
  if (int(seen.size()) != distinct) {
    std::string msg = "Error: There is a discrepancy in the number of different chemical species." +
                      std::string("       I've found ") + Fmt_I(distinct, 2) + " in chemical formula and " +
                      Fmt_I(int(seen.size()), 2) + " on the list in the klf file.";
    return Fail(msg);
  }

  // 14. Number and mass densities.
  if (ph.Dns < 0.0f) {
    // A negative DNS asks for both densities from the atoms, the multiplicity and the volume of
    // the cell; otherwise the given mass density is kept and only the number density is worked
    // out.
    Get_Compound_Densities(atoms, multip, cell.cell_vol, ph.num_dens, ph.Mass_Density);
  } else {
    // w becomes the mean atomic weight of the formula. With 8.9 g/cm^3 and a weight of 58.69 the
    // number density is 8.9 x 6.0221 / 586.9, about 0.0913 atoms per cubic angstrom. A mean weight
    // of 0 gives a density of 0 instead of a division by zero.
    double w = 0.0;
    for (size_t k = 0; k < sym.size(); ++k) {
      float wk = 0.0f;
      korv::Get_Atomic_Weight(sym[k], wk);
      w += amount[k] / total * wk;
    }
    // rho0 = N_A dns / <M>: 6.0221e23 / 1e24 per cubic angstrom.
    ph.num_dens = w > 0.0 ? float(ph.Dns * 6.0221 / (10.0 * w)) : 0.0f;
    ph.Mass_Density = ph.Dns;
  }
  // The density term -4 pi rho0 r of G(r) must stay within a real over the range.
  if (!std::isfinite(float(4.0 * 3.141592653589793 * double(ph.num_dens) * std::max(1.0f, job.Job_Rmax))))
    return Fail(korv::At_File_Line("The density of phase " + std::to_string(iph) +
                                       " puts the density term of G(r) beyond the range of a real",
                                   filename));
  Say(out, " => The Number Density of the compound is " + korv::io::fixed_or_whole(ph.num_dens, 9, 6));
  Say(out, " => The Mass Density of the compound is " + korv::io::fixed_or_whole(ph.Mass_Density, 9, 6) + " g/cm^3");

  // 15-16.
  ph.Npairs = atoms.natoms * (atoms.natoms + 1) / 2;
  if (spg.Centric_Code == 1) {
    Say(out, "");
    Say(out, "    Warning! Acentric SPG, for refinement don't forget to fix the appropriate coordinates of one atom");
    Say(out, "");
  }
  return st;
}

}  // namespace

int PDF_Range_Points(float rmin, float step, float rmax) {
  if (!(step > 0.0f)) return 0;
  // The 1 counts the first point and the 0.02 makes up for rounding. From 0 to 1 in steps of 0.1
  // the float quotient is just under 10; adding 1 alone would truncate to 10 points, adding 1.02
  // gives the right 11. A range that is no whole number of steps ends below rmax: steps of 0.3
  // give 4 points.
  return korv::Clamped_Int(std::trunc(double(rmax - rmin) / step + 1.02), 0, INT_MAX, 0);
}

PDF_Job_Status Read_PDF_Job_File(std::string_view code, std::string_view mode, PDF_Job_Type& job,
                                 const PDF_Job_Output& out) {
  // Clears the error pair first, because Read_Phase takes a set flag as a failure of its own
  // calls.
  init_err_pdf();
  // The limits and the calculate-only switch are input from the caller, so they are saved across
  // the reset, which removes everything else a previous job left behind.
  PDF_Job_Limits limits = job.Limits;
  bool just_calc = job.Just_Calc;
  job = PDF_Job_Type{};
  job.Limits = limits;
  job.Just_Calc = just_calc;
  const std::string scode(korv::trimmed(code));
  // The code is expected without its extension, which is added here.
  const std::string filename = scode + ".klf";

  // 2. The file as lines.
  korv::Init_Err_Structure_Files();  // the loader leaves the pair to its caller
  korv::Load_File_Lines(filename, job.Job_Lines);
  if (korv::StructFiles_Error_Flag) {
    Say(out, korv::trimmed(korv::StructFiles_Error_Message));
    PDF_Job_Status st;
    st.ok = false;
    st.message = std::string(korv::trimmed(korv::StructFiles_Error_Message));
    st.said = true;
    return st;
  }
  const int nl = job.Job_Lines.nlines;

  // 3-4. Blocks.
  std::vector<int> pat_start, ph_start;
  // A first pass only notes where blocks start. The limits are tested before a start is added, so
  // the lists, and the arrays sized from them, never exceed them.
  for (int i = 1; i <= nl; ++i) {
    std::string up = korv::u_case(korv::adjustl(job.Job_Lines.line(i)).substr(0, 140));
    if (up.rfind("PHASE_", 0) == 0) {
      if (int(ph_start.size()) >= limits.max_phases) return Fail(" => Too many phases in this file ");
      ph_start.push_back(i);
    } else if (up.rfind("PATTERN_", 0) == 0) {
      if (int(pat_start.size()) >= limits.max_patterns) return Fail(" => Too many patterns in this file ");
      pat_start.push_back(i);
    }
  }
  if (pat_start.empty()) pat_start.push_back(1);
  if (ph_start.empty()) ph_start.push_back(1);
  job.Num_Patterns = int(pat_start.size());
  job.Num_Phases = int(ph_start.size());
  const int np = job.Num_Patterns, nf = job.Num_Phases;
  job.Pattern_Start = korv::Array1<int>(np, 0);
  job.Pattern_End = korv::Array1<int>(np, 0);
  for (int k = 1; k <= np; ++k) {
    job.Pattern_Start(k) = pat_start[size_t(k - 1)];
    // A block ends on the line before the next header of its own kind: starts at 1 and 20 in a
    // file of 50 lines give 1 to 19 and 20 to 50.
    job.Pattern_End(k) = k < np ? pat_start[size_t(k)] - 1 : nl;
  }
  if (ph_start[0] > 1 && ph_start[0] > job.Pattern_Start(np)) job.Pattern_End(np) = ph_start[0] - 1;
  job.Phase_Start = korv::Array1<int>(nf, 0);
  job.Phase_End = korv::Array1<int>(nf, 0);
  for (int k = 1; k <= nf; ++k) {
    job.Phase_Start(k) = ph_start[size_t(k - 1)];
    job.Phase_End(k) = k < nf ? ph_start[size_t(k)] - 1 : nl;
  }

  // 5-7.
  job.Pattern_Active = korv::Array1<bool>(np, true);
  for (const std::string& t : {" => Initial information taken from '" + scode + ".klf' file",
                               " => Number of patterns found in file " + scode + ".klf :" + Fmt_I(np, 2),
                               " => Number of phases   found in file " + scode + ".klf :" + Fmt_I(nf, 2)}) {
    List(out, t);
    Say(out, t);
  }
  job.Job_Patterns = korv::Array1<PDF_Pattern>(np);

  // 8. Pattern blocks.
  for (int k = 1; k <= np; ++k) {
    PDF_Job_Status st = Read_Pattern_Block(k, job.Pattern_Start(k), job.Pattern_End(k), filename, job, out);
    if (!st.ok) return st;
    if (out.Listing > 0) korv::io::flush_unit(out.Listing);
  }

  // 9. r limits of the job.
  job.Job_Rmin = 0.0f;
  job.Job_Rmax = 0.0f;
  for (int k = 1; k <= np; ++k) {
    // Starting from 0, the lower limit can only move down, so it stays at 0 unless a range begins
    // below 0. The upper one is the largest of all: ranges to 20 and 30 give 30, and each phase is
    // checked against that.
    job.Job_Rmin = std::min(job.Job_Rmin, job.Job_Patterns(k).rmin);
    job.Job_Rmax = std::max(job.Job_Rmax, job.Job_Patterns(k).rmax);
  }

  // 10. Phases.
  job.Job_Phases = korv::Array1<PDF_Phase>(nf);
  // The arrays for the phases get their sizes together, before Read_Phase takes references into
  // them.
  job.Phase_Cell = korv::Array1<korv::Cell_Type>(nf);
  job.Phase_SpG = korv::Array1<korv::Space_Group_Type>(nf);
  job.Phase_Atoms = korv::Array1<korv::Atom_List_Type>(nf);
  job.Phase_Structure = korv::Array1<PDF_Structure>(nf);
  job.Lvs_Commands = korv::Array1<std::string>(limits.max_lvs_commands, std::string(80, ' '));
  job.Sharp_Model = korv::Array1<std::string>(nf, "Factor");
  // A mode of 0 remains for a phase without a MODEL_SHARPF line, as the keyword sets 1 to 4.
  job.Sharp_Mode = korv::Array1<int>(nf, 0);
  job.Sharp_Applied = korv::Array1<bool>(nf, false);
  job.Restr_File = korv::Array1<std::string>(nf, "");
  job.Restraints_On = korv::Array1<bool>(nf, false);
  job.No_Rest_Angl = korv::Array1<bool>(nf, false);
  job.No_Rest_Dist = korv::Array1<bool>(nf, false);
  job.Restr_Lines = korv::Array1<korv::File_Lines_Type>(nf);
  for (int i = 1; i <= nf; ++i) {
    PDF_Job_Status st = Read_Phase(i, filename, mode, job, out);
    if (!st.ok) return st;
  }
  double csum = 0.0;
  for (int i = 1; i <= nf; ++i) csum += job.Job_Phases(i).Xfract;
  // Tests only the sum, and refuses NaN as well. Fractions of 2 and 6 become 0.25 and 0.75.
  if (!(csum > 0.0)) return Fail("The concentrations of the phases add up to zero");
  for (int i = 1; i <= nf; ++i) job.Job_Phases(i).Xfract = float(job.Job_Phases(i).Xfract / csum);

  // 11. Pattern weights.
  double wsum = 0.0;
  // Patterns marked inactive count in the sum too, so the weights of the active ones can add up to
  // less than 1.
  for (int k = 1; k <= np; ++k) wsum += job.Job_Patterns(k).Weight;
  if (!(wsum > 0.0)) return Fail("The weights of the patterns add up to zero");
  for (int k = 1; k <= np; ++k) job.Job_Patterns(k).Weight = float(job.Job_Patterns(k).Weight / wsum);
  return PDF_Job_Status{};
}

}  // namespace pdf
