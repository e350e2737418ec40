// Control file: operators of magnetic phases with their magnetic and
// displacement matrices, basis functions, Shubnikov-form operator lines and
// the time-reversal line.
#include "refine_control_file_magnetic_symmetry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_rottables.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_io_format.h"
#include "korv_math_3d_vectors.h"
#include "korv_string_utilities_numbers.h"
#include "refine_messages.h"

namespace refine::pcr {

namespace {

namespace io = korv::io;
using korv::trimmed;

// Also the stride of the per-operator tables: matrix m of listed operator op sits at Max_Matrices
// * op + m, both counted from 0, however few matrices the phase has.
constexpr int Max_Matrices = 8;
constexpr int Max_Representations = 9;  // over the whole job
// The indicator line is read as twelve items and Real_Imag_Ind holds twelve, so this limit, the
// item list and that array have to change together.
constexpr int Max_Basis = 12;

std::string left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

std::string without_trailing(std::string_view s) { return std::string(trimmed(s)); }

// Pads with blanks but never cuts; callers that need an exact width follow it with substr, which
// the padding keeps in range.
std::string at_least(std::string_view s, size_t n) {
  std::string r(s);
  if (r.size() < n) r.resize(n, ' ');
  return r;
}

// The next line that does not begin with '!' (in column 1), read whole.
bool next_line(int k, std::string& line) {
  // An empty line is returned as data, and so is one whose "!" stands after a blank; only a read
  // failure gives false.
  for (;;) {
    if (Pcr_Read_Raw(line) != io::io_ok) {
      Pcr_Error({io::message_fmt("(a,i3)", " Error reading the symmetry operators of phase ", k)});
      return false;
    }
    if (line.empty() || line[0] != '!') return true;
  }
}

// True means an error was pending: it has been reported with the line and then cleared, so it
// cannot show up again at the next check.
bool symmetry_error(int k, std::string_view line) {
  if (!korv::Symm_Error_Flag) return false;
  Pcr_Error({io::message_fmt("(a,i3,a)", " Symmetry error in phase", k, ": " + left(trimmed(korv::Symm_Error_Message))),
             " " + without_trailing(line)});
  korv::init_err_symm();
  return true;
}

// Signed table position of a matrix; code 100 with the line when it is
// none of the table's.
bool table_position(int k, const korv::Mat3i& r, bool hexagonal, std::string_view line, int& index) {
  // The hexagonal family is positions 25 to 36 and the other one 1 to 24, so an operator that does
  // not belong to the phase's own family is refused.
  korv::searchop(r, hexagonal ? 25 : 1, hexagonal ? 36 : 24, index);
  if (korv::Symm_Error_Flag || index == 0) {
    korv::init_err_symm();
    Pcr_Error({io::message_fmt("(a,i3)", " Matrix not in the rotation table; phase ", k), " " + without_trailing(line)});
    return false;
  }
  return true;
}

// The signed table position of a magnetic or displacement matrix, searched
// over the whole table (both families), whatever the phase's family.
bool matrix_position(int k, const korv::Mat3i& r, std::string_view line, int& index) {
  korv::searchop(r, 1, 48, index);
  if (korv::Symm_Error_Flag || index == 0) {
    // the search's own words first, then why the reading stops and the line
    const std::string why = without_trailing(korv::Symm_Error_Message);
    korv::init_err_symm();
    Pcr_Error({why, io::message_fmt("(a,i3)", " Matrix not in the rotation table; phase ", k),
               " " + without_trailing(line)});
    return false;
  }
  return true;
}

// The phase after the last comma of a magnetic operator text (0 when
// none is written).
float phase_after_comma(std::string_view text) {
  // "u,v,w,0.25" gives 0.25, while "u,v,w" leaves "w" after the last comma, which does not read as
  // a number and gives 0.
  const size_t c = text.rfind(',');
  if (c == std::string_view::npos) return 0.0f;
  float v = 0.0f;
  return Read_Free_Reals(text.substr(c + 1), 1, &v) == 1 ? v : 0.0f;
}

// A matrix and its phase from an "MSYM u,v,w,ph" line.
bool read_matrix_text(int k, std::string_view line, korv::Mat3i& m, float& ph) {
  int time_inv = 0;
  // Only the matrix is kept from this call; time_inv is dropped, and the phase is taken separately
  // from the end of the same text.
  korv::read_msymm(line, m, time_inv, true);
  if (symmetry_error(k, line)) return false;
  ph = phase_after_comma(line);
  return true;
}

// A matrix and its phase from an item line of nine integers and a real.
bool read_matrix_items(korv::Mat3i& m, float& ph) {
  return item_line("IIIIIIIIIF", m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2), m(2, 3), m(3, 1), m(3, 2), m(3, 3), ph);
}

korv::Mat3i times(int s, const korv::Mat3i& r) {
  korv::Mat3i m = r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = s * r(i, j);
  return m;
}

// The plain Shubnikov form: epsilon det(R) R.
korv::Mat3i time_inverted(int eps, const korv::Mat3i& r) { return times(eps * korv::determ_a_i(r), r); }

// A time inversion read freely: +1 or -1.
bool read_time_inversion(std::string_view text, int& eps) {
  // eps is written only when the value is accepted, so on false the caller still has what it had
  // before.
  int v = 0;
  if (Read_Free_Ints(text, 1, &v) != 1 || (v != 1 && v != -1)) return false;
  eps = v;
  return true;
}

// The action on moments written with mx, my, mz, turned into u, v, w.
std::string moments_as_uvw(std::string_view word) {
  // Works letter by letter, keeping signs, digits and commas: "mx,-my,mz" becomes "u,-v,w", a form
  // that read_matrix_text can take once a phase is added.
  std::string s;
  for (char c : word) {
    if (c == 'm' || c == 'M' || c == ' ') continue;
    if (c == 'x' || c == 'X') c = 'u';
    if (c == 'y' || c == 'Y') c = 'v';
    if (c == 'z' || c == 'Z') c = 'w';
    s += c;
  }
  return s;
}

bool has_any(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

}  // namespace

korv::Mat3i Table_Matrix(int index) {
  // Positions above 24 in size are the hexagonal family. The sign goes on to the lookup, and a
  // position without an entry gives a zero matrix.
  const int a = std::abs(index);
  const korv::Rot_Table_Entry* e = korv::rot_table_entry(index, a > 24);
  return e != nullptr ? e->Rot : korv::Mat3i{};
}

bool magnetic_operator_input(int k) {
  const Refine_Phase_Type& ph = phase(k);
  return magnetic_jbt(ph.Jbt) || ph.Isy == 2 || ph.Isy == -2;
}

// Reads the heading line, settles the counts, reads each operator with its matrices or basis
// functions, and builds the space group from the operator texts last. Each failure returns false
// at once, leaving the phase partly filled.
bool Read_Magnetic_Operators(int k) {
  Refine_Phase_Type& ph = phase(k);
  Pcr_Magnetic_Symmetry_Type& ms = phase_extra(k).Magnetic_Symmetry;
  // Starting from an empty record keeps tables of an earlier reading from surviving in a phase
  // that now has fewer kinds of matrices.
  ms = Pcr_Magnetic_Symmetry_Type{};
  const int jbt = std::abs(ph.Jbt);
  const bool magnetic = magnetic_jbt(ph.Jbt);
  // With Isy -2 but no magnetic Jbt the heading still has its basis-function layout, yet no basis
  // functions are read after the operators.
  const bool basis = ph.Isy == -2 && magnetic;
  int magmat = 0, depmat = 0;
  ph.Ireps = 0;
  ph.N_Bas = 0;
  ph.Real_Imag_Ind = korv::Vec<int, 12>{};
  // 1. Heading line.
  if (jbt == 15) {
    // The displacement count comes before the magnetic one here; write_magnetic_operators puts
    // them out in the same order.
    if (!item_line("iiiii", ph.Nsym, ph.Cen, ph.Laue, depmat, magmat)) return false;
  } else if (ph.Isy == -2) {
    if (!item_line("iiiii", ph.Nsym, ph.Cen, ph.Laue, magmat, ph.N_Bas)) return false;
    // Ireps keeps the signed number as read, because magmat may be set to 0 below and the writer
    // needs the original.
    ph.Ireps = magmat;
    // This check must precede the loop over ci, which N_Bas bounds.
    if (ph.N_Bas < 0 || ph.N_Bas > Max_Basis) {
      Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Number of basis functions out of 0..12:", ph.N_Bas, " in phase", k)});
      return false;
    }
    int ci[Max_Basis] = {};
    if (!item_line("iiiiiiiiiiii", ci[0], ci[1], ci[2], ci[3], ci[4], ci[5], ci[6], ci[7], ci[8], ci[9], ci[10],
                   ci[11]))
      return false;
    for (int b = 1; b <= ph.N_Bas; ++b) ph.Real_Imag_Ind(b) = ci[b - 1];
  } else {
    if (!item_line("iiii", ph.Nsym, ph.Cen, ph.Laue, magmat)) return false;
  }
  // 2. Counts and limits.
  if (ph.Cen < 1) ph.Cen = 1;
  // In this form a single magnetic matrix is worked out from each operator line, so a count given
  // in the heading is overridden.
  if (ph.Isy == 2) magmat = 1;
  if (basis) {
    int reps = std::abs(magmat);
    // The limit is shared by the job, so the counts of the earlier phases are added, without their
    // signs. First_Rep is the zero-based start of this phase's own: after phases with 2 and -3, a
    // phase with 2 makes 7 and starts at 5.
    for (int j = 1; j < k; ++j) reps += std::abs(phase_extra(j).Magnetic_Symmetry.MagMat);
    if (reps > Max_Representations) {
      Pcr_Error({io::message_fmt("(a,i3)", " Too many irreducible representations. Phase: ", k)});
      return false;
    }
    ms.First_Rep = reps - std::abs(magmat);
  }
  // From here on, 0 means that no such matrices are read, stored or written, whatever the heading
  // said. For Isy 2 the matrix is still worked out but then not kept.
  if (!magnetic) magmat = 0;
  if (jbt != 15) depmat = 0;
  if (magmat > Max_Matrices) {
    Pcr_Error({io::message_fmt("(a,i3)", " Too many magnetic rotation matrices in phase ", k)});
    return false;
  }
  if (depmat > Max_Matrices) {
    Pcr_Error({io::message_fmt("(a,i3)", " Too many atomic shifts rotation matrices in phase ", k)});
    return false;
  }
  if (ph.Nsym < 1) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Number of operators below 1:", ph.Nsym, " in phase", k)});
    return false;
  }
  // The sign is kept on purpose: with basis functions, a negative count says that each
  // representation has an imaginary part as well as a real one.
  ms.MagMat = magmat;
  ph.DepMat = depmat;
  // A letter with no translations of its own leaves the lattice primitive;
  // the group is built from the operators read.
  korv::latsym(std::string(trimmed(ph.Space_Group_Symbol)));
  // A complaint by latsym about the symbol is dropped and not reported; only the number of lattice
  // translations it left is used next.
  korv::init_err_symm();
  int ntrans = korv::Current_Num_Lat;
  // Without magnetic matrices the centring goes into the factor, and ntrans becomes 1, which also
  // switches off the search for centring copies below. With 2 translations and Cen 2 the factor is
  // 4 and its square 16; with magnetic matrices the factor is 2 and copies are looked for.
  if (magmat == 0) {
    ph.Sym_Factor = static_cast<float>(ntrans * ph.Cen);
    ntrans = 1;
  } else {
    ph.Sym_Factor = static_cast<float>(ntrans);
  }
  ph.Sym_Factor_Sq = static_cast<int>(ph.Sym_Factor * ph.Sym_Factor);
  // The choice of rotation family rests on the Laue number of the heading, since the group itself
  // is not built until all operators are read.
  const bool hexagonal = ph.Laue >= 8 && ph.Laue <= 12;
  const int nsym = ph.Nsym;
  // All nsym lines are read so that the input stays in step, but the tables have room only for
  // this many.
  const int nlist = std::min(nsym, Max_Operators);  // room of the list
  // a negative count of matrices reads none
  const int nmag = basis ? 0 : std::max(magmat, 0);
  const int nrep = basis ? std::abs(magmat) : 0;
  // For each listed operator there is one signed table position, nine rotation elements stored row
  // by row, and three translations.
  ms.Op_Rot_Index.assign(static_cast<size_t>(nlist), 0);
  ms.Op_Rotation.assign(static_cast<size_t>(9 * nlist), 0);
  ms.Op_Translation.assign(static_cast<size_t>(3 * nlist), 0.0f);
  if (nmag > 0) {
    ms.Mag_Rot_Index.assign(static_cast<size_t>(Max_Matrices * nlist), 0);
    ms.Mag_Phase.assign(static_cast<size_t>(Max_Matrices * nlist), 0.0f);
  }
  if (depmat > 0) {
    ms.Dep_Rot_Index.assign(static_cast<size_t>(Max_Matrices * nlist), 0);
    ms.Dep_Phase.assign(static_cast<size_t>(Max_Matrices * nlist), 0.0f);
  }
  if (nrep > 0) {
    // Each operator owns one block, ordered by representation and then by the 3 * N_Bas
    // components: 2 functions and 2 representations make 12 values per operator.
    const size_t n = static_cast<size_t>(3 * ph.N_Bas * nrep * nlist);
    ms.Bas_Real.assign(n, 0.0f);
    if (magmat < 0) ms.Bas_Imag.assign(n, 0.0f);
  }
  ph.Sym_Lines.clear();
  // Entries count from 1 and follow the line number, not the place in the list. They start blank
  // and are what Set_SpaceGroup gets at the end.
  korv::Array1<std::string> texts(Max_Operators, korv::blank_text(80));
  bool generators = false, plain_shubnikov = false;
  int listed = 0;
  int plain_eps = 1;  // the time inversion of the plain form, kept when one cannot be read
  // 3. Operators: their matrices go with the operator's place in the list.
  for (int line_no = 1; line_no <= nsym; ++line_no) {
    // These are declared inside the loop so that no matrix, phase or translation of one operator
    // carries over to the next.
    korv::Mat3i r{};
    korv::Vec3f t{};
    korv::Mat3i mags[Max_Matrices]{}, deps[Max_Matrices]{};
    float mag_ph[Max_Matrices] = {}, dep_ph[Max_Matrices] = {};
    std::string mag_line[Max_Matrices], dep_line[Max_Matrices];  // the line that holds each matrix
    std::vector<float> bre, bim;
    std::string op_line;
    if (ph.Isy == 1) {
      if (!item_line("iiifiiifiiif", r(1, 1), r(1, 2), r(1, 3), t(1), r(2, 1), r(2, 2), r(2, 3), t(2), r(3, 1),
                     r(3, 2), r(3, 3), t(3)))
        return false;
      // The line is copied now because the matrix lines below are read through the same Pcr_Reader
      // and replace it.
      op_line = Pcr_Reader.line;
      std::string s(80, ' ');
      // The numeric form has no operator text, so one is made from the matrix; the group is built
      // from texts in every form.
      korv::get_symsymbi(r, t, s);
      if (line_no <= Max_Operators) texts(line_no) = at_least(s, 80).substr(0, 80);
      // Displacement matrices come before magnetic ones, and the writer relies on the same order.
      for (int m = 0; m < depmat; ++m) {
        if (!read_matrix_items(deps[m], dep_ph[m])) return false;
        dep_line[m] = Pcr_Reader.line;
      }
      for (int m = 0; m < nmag; ++m) {
        if (!read_matrix_items(mags[m], mag_ph[m])) return false;
        mag_line[m] = Pcr_Reader.line;
      }
    } else if (ph.Isy == 2) {
      std::string line;
      if (!next_line(k, line)) return false;
      // a "!" past column 1 of the line as read starts a comment
      std::string work = line;
      if (const size_t bang = work.find('!'); bang != std::string::npos && bang > 0) work.erase(bang);
      // line keeps its comment, for Sym_Lines and the messages, while the words are taken from
      // work, which has lost it.
      line = left(line);
      work = left(work);
      ph.Sym_Lines.push_back(at_least(line, 256));
      op_line = line;
      korv::Array1<std::string> words(10, korv::blank_text(40));
      int nw = 0;
      korv::String_Error_Flag = false;
      korv::getword(work, words, nw);
      // The first word is only counted. The second is the operator, and the third, if present, is
      // the action on moments or the time inversion; a fourth is allowed but not used.
      if (korv::String_Error_Flag || nw < 2 || nw > 4) {
        korv::String_Error_Flag = false;
        Pcr_Error({" Error in Shubnikov operator: " + without_trailing(line) + io::fmt("(a,i3)", ", for phase: ", k)});
        return false;
      }
      const std::string w2(trimmed(words(2))), w3 = nw >= 3 ? std::string(trimmed(words(3))) : std::string();
      std::string op = w2;
      int eps = 1;
      if (nw == 2) {
        // With two words the time inversion is the last item of the operator: "-x,-y,z,-1" splits
        // into "-x,-y,z" and -1. The determinant is +1, so the magnetic matrix is the rotation
        // times -1, with diagonal 1, 1, -1.
        const size_t c = w2.rfind(',');
        op = c == std::string::npos ? w2 : w2.substr(0, c);
        if (c == std::string::npos || !read_time_inversion(std::string_view(w2).substr(c + 1), eps)) {
          Pcr_Error({" Error Reading the time inversion part of the operator: " + without_trailing(line) +
                     io::fmt("(a,i3)", "  for phase: ", k)});
          return false;
        }
      }
      korv::read_xsym(op, 1, r, &t);
      if (symmetry_error(k, line)) return false;
      if (line_no <= Max_Operators) texts(line_no) = at_least(op, 80).substr(0, 80);
      if (nw == 2) {
        mags[0] = time_inverted(eps, r);
      } else if (!plain_shubnikov && has_any(w3, "uU")) {
        // The word gives only the three components, so a zero phase is added to complete the text
        // that read_matrix_text takes.
        if (!read_matrix_text(k, w3 + ",0.0", mags[0], mag_ph[0])) return false;
      } else if (!plain_shubnikov && (w3.find("mx") != std::string::npos || w3.find("MX") != std::string::npos)) {
        if (!read_matrix_text(k, moments_as_uvw(w3) + ",0.0", mags[0], mag_ph[0])) return false;
      } else {
        // The first line to get here settles the form for the phase: later lines with three or
        // four words are no longer tested for u, v, w or mx and are taken as plain time
        // inversions.
        plain_shubnikov = true;
        // read freely: a word that is no number leaves the value as it was;
        // one other than +1 or -1 would give no rotation of the table
        int v = 0;
        if (Read_Free_Ints(w3, 1, &v) == 1) plain_eps = v;
        eps = plain_eps;
        if (eps != 1 && eps != -1) {
          Pcr_Error({" Error Reading the time inversion part of the operator: " + without_trailing(line) +
                     io::fmt("(a,i3)", "  for phase: ", k)});
          return false;
        }
        mags[0] = time_inverted(eps, r);
      }
      mag_ph[0] = 0.0f;
      mag_line[0] = line;
    } else {
      std::string line;
      if (!next_line(k, line)) return false;
      line = left(line);
      // Only the first operator line can turn on generator mode. That line is still read as an
      // operator like the others.
      if (line_no == 1 && (line.rfind("gen", 0) == 0 || line.rfind("GEN", 0) == 0)) generators = true;
      // The operator text starts in column 6, after a keyword and its blank; the substr(5, 80)
      // below cuts the same part, and padding to 85 guarantees 80 characters.
      korv::read_xsym(line, 6, r, &t);
      if (symmetry_error(k, line)) return false;
      if (line_no <= Max_Operators) texts(line_no) = at_least(line, 85).substr(5, 80);
      ph.Sym_Lines.push_back(at_least(line, 256));
      op_line = line;
      if (!basis) {
        for (int m = 0; m < depmat; ++m) {
          // Comment lines before a displacement matrix are kept with it.
          std::string d;
          // next_line is not used here because it drops the "!" lines, and these have to be stored
          // so that they are written back in place.
          for (;;) {
            if (Pcr_Read_Raw(d) != io::io_ok) {
              Pcr_Error({io::message_fmt("(a,i3)", " Error reading the symmetry operators of phase ", k)});
              return false;
            }
            ph.Sym_Lines.push_back(at_least(d, 256));
            if (d.empty() || d[0] != '!') break;
          }
          if (!read_matrix_text(k, d, deps[m], dep_ph[m])) return false;
          dep_line[m] = d;
        }
        for (int m = 0; m < nmag; ++m) {
          std::string d;
          // Unlike the displacement lines above, "!" lines before a magnetic matrix are skipped
          // and do not reach Sym_Lines.
          if (!next_line(k, d)) return false;
          ph.Sym_Lines.push_back(at_least(d, 256));
          if (!read_matrix_text(k, d, mags[m], mag_ph[m])) return false;
          mag_line[m] = d;
        }
      } else {
        bre.assign(static_cast<size_t>(3 * ph.N_Bas * nrep), 0.0f);
        if (magmat < 0) bim.assign(bre.size(), 0.0f);
        const int nv = 3 * ph.N_Bas;
        // Every representation has a line of real parts, followed directly by one of imaginary
        // parts when magmat is negative.
        for (int rep = 0; rep < nrep; ++rep) {
          for (int part = 0; part < (magmat < 0 ? 2 : 1); ++part) {
            std::string d;
            if (!next_line(k, d)) return false;
            ph.Sym_Lines.push_back(at_least(d, 256));
            // Representation rep starts at rep * nv in its block, the order in which the block is
            // later copied whole into Bas_Real or Bas_Imag.
            float* dst = (part == 0 ? bre.data() : bim.data()) + static_cast<size_t>(rep * nv);
            // The first four characters are skipped as the keyword; a line no longer than that
            // gives no values and fails the count.
            const std::string_view rest = d.size() > 4 ? std::string_view(d).substr(4) : std::string_view();
            if (Read_Free_Reals(rest, nv, dst) < nv) {
              Pcr_Error({std::string(part == 0 ? " Error Reading BASR!" : " Error Reading BASI!") +
                         io::fmt("(a,i3)", " ...less Basis Functions than asked. Phase: ", k)});
              return false;
            }
          }
        }
      }
    }
    int index = 0;
    if (!table_position(k, r, hexagonal, op_line, index)) return false;
    // A centring copy of a listed operator is not listed again (Isy 2 lists
    // it anyway).
    bool copy = false;
    if (listed > 0 && ntrans > 1) {
      // A copy has the same table position and a translation that differs by a lattice vector.
      // With centring (0.5, 0.5, 0.5), a listed (0.5, 0, 0.5) gives (1, 0.5, 1), reduced to (0,
      // 0.5, 0), which matches a new operator with that translation.
      for (int j = 0; j < listed && !copy; ++j) {
        if (ms.Op_Rot_Index[static_cast<size_t>(j)] != index) continue;
        for (int c = 1; c <= ntrans && !copy; ++c) {
          float d = 0.0f;
          for (int i = 1; i <= 3; ++i) {
            float v = ms.Op_Translation[static_cast<size_t>(3 * j + i - 1)] + korv::Current_Latt_Vectors(i, c);
            while (v >= 1.0f) v -= 1.0f;
            d += std::abs(v - t(i));
          }
          copy = d < 1e-4f;
        }
      }
    }
    const bool listing = !copy || ph.Isy == 2;
    // A full list gives warnings, not a failure: the loop goes on so that the remaining lines are
    // still consumed.
    if (listing && listed >= Max_Operators) {
      Show_Message(" Warning!!, symmetry op. are possibly wrong!");
      Show_Message(" Please, supply your own symmetry operators");
      continue;
    }
    // The matrices of a centring copy are looked up as well as those of a
    // listed operator: a matrix outside the table stops the reading either way.
    int mi[Max_Matrices] = {}, di[Max_Matrices] = {};
    for (int m = 0; m < nmag; ++m)
      if (!matrix_position(k, mags[m], mag_line[m], mi[m])) return false;
    for (int m = 0; m < depmat; ++m)
      if (!matrix_position(k, deps[m], dep_line[m], di[m])) return false;
    if (!listing) continue;
    // Storage goes by the place in the list, not by line number: if the second line is a copy, the
    // third operator takes place 1, counting from 0.
    const size_t at = static_cast<size_t>(listed);
    ms.Op_Rot_Index[at] = index;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) ms.Op_Rotation[9 * at + static_cast<size_t>(3 * (i - 1) + j - 1)] = r(i, j);
      ms.Op_Translation[3 * at + static_cast<size_t>(i - 1)] = t(i);
    }
    for (int m = 0; m < nmag; ++m) {
      ms.Mag_Rot_Index[Max_Matrices * at + static_cast<size_t>(m)] = mi[m];
      ms.Mag_Phase[Max_Matrices * at + static_cast<size_t>(m)] = mag_ph[m];
    }
    for (int m = 0; m < depmat; ++m) {
      ms.Dep_Rot_Index[Max_Matrices * at + static_cast<size_t>(m)] = di[m];
      ms.Dep_Phase[Max_Matrices * at + static_cast<size_t>(m)] = dep_ph[m];
    }
    if (nrep > 0) {
      // bre holds exactly one operator's block, so its size is the step between operators in
      // Bas_Real.
      std::copy(bre.begin(), bre.end(), ms.Bas_Real.begin() + static_cast<long>(at * bre.size()));
      if (magmat < 0) std::copy(bim.begin(), bim.end(), ms.Bas_Imag.begin() + static_cast<long>(at * bim.size()));
    }
    ++listed;
  }
  // 4. The group, from the operators read.
  ms.N_Ops = listed;
  // Nsym is narrowed to the listed operators, so the number of lines read is kept apart; the
  // writer needs it where it puts the stored lines back, copies included.
  ms.N_Read = nsym;
  ph.Nsym = listed;
  ph.N_Sym_Lines = static_cast<int>(ph.Sym_Lines.size());
  korv::init_err_symm();
  // Comes after all operator lines because it takes the texts together. "GEN" asks for the group
  // to be generated from them, "FIX" for them to be taken as given.
  korv::Set_SpaceGroup(trimmed(ph.Space_Group_Symbol), ph.SpG, &texts, nlist, generators ? "GEN" : "FIX");
  if (symmetry_error(k, ph.Space_Group_Symbol)) return false;
  ph.Group_From_Generators = generators;
  ph.Magnetic_Group = magnetic;
  return true;
}

// Needs ph.SpG to be built already, since the rotations come from it. A phase that does not
// qualify returns true without reading a line.
bool Read_Time_Reversal(int k) {
  Refine_Phase_Type& ph = phase(k);
  Pcr_Phase_Type& x = phase_extra(k);
  const int jbt = std::abs(ph.Jbt);
  // The phase's time-reversal flag: its magnetic symmetry is the signs read
  // here, so that its reflections are generated with the lattice conditions
  // only (a magnetic reflection may break a glide or screw condition).
  ph.Time_Reversal = 0;
  if (ph.Isy != 0 || (jbt != 10 && jbt != 15) || x.Mag_Word != 1) return true;
  Pcr_Magnetic_Symmetry_Type& ms = x.Magnetic_Symmetry;
  ms = Pcr_Magnetic_Symmetry_Type{};
  ms.MagMat = 1;
  const int nsym = ph.Nsym;
  // One value per operator, plus one for the inversion when Cen is not 1: Nsym 4 with Cen 2 asks
  // for five.
  const int n = nsym + (ph.Cen != 1 ? 1 : 0);
  if (n > 25) {
    Pcr_Error({io::message_fmt("(a,i4,a,i3)", " Too many time-reversal values:", n, " in phase", k)});
    return false;
  }
  if (!Pcr_Item_Line(std::string(25, 'i'))) return false;
  // The zeros matter: a value that is not given stays 0 and is caught by the check below.
  int v[25] = {};
  Read_Free_Ints(Pcr_Reader.line, n, v);
  for (int i = 0; i < n; ++i) {
    if (v[i] == 0) {
      Pcr_Error({io::message_fmt("(A,I2,A)", " Error Reading time reversal symbols! ...please provide +1 or -1 for the first ",
                         n, " symmetry operators")});
      return false;
    }
  }
  ms.N_Time_Reversal = n;
  for (int i = 1; i <= n; ++i) ms.Time_Reversal(i) = v[i - 1];
  const bool hexagonal = ph.SpG.Hexagonal;
  const int total = v[n - 1] == -1 ? 2 * nsym : nsym;
  ms.N_Ops = total;
  ms.Op_Rot_Index.assign(static_cast<size_t>(total), 0);
  ms.Mag_Rot_Index.assign(static_cast<size_t>(Max_Matrices * total), 0);
  ms.Mag_Phase.assign(static_cast<size_t>(Max_Matrices * total), 0.0f);
  // Bounded by the group's multiplicity as well, as SymOp must not be asked for an operator that
  // the group lacks.
  for (int op = 1; op <= nsym && op <= ph.SpG.Multiplicity; ++op) {
    const korv::Mat3i& r = ph.SpG.SymOp(op).Rotation;
    int index = 0;
    if (!table_position(k, r, hexagonal, ph.SpG.SymopSymb(op), index)) return false;
    // Moments are axial vectors, so an improper rotation acts on them with the opposite sign. A
    // determinant of -1 and a value of +1 give tau -1, and a position of -5 is then stored as 5.
    const int tau = korv::determ_a_i(r) < 0 ? -v[op - 1] : v[op - 1];
    ms.Op_Rot_Index[static_cast<size_t>(op - 1)] = index;
    ms.Mag_Rot_Index[static_cast<size_t>(Max_Matrices * (op - 1))] = tau * index;
  }
  // The second half holds the same operators combined with the inversion: operator nsym + i takes
  // the positions of operator i with their signs changed.
  if (total == 2 * nsym) {
    for (int op = nsym + 1; op <= total; ++op) {
      ms.Op_Rot_Index[static_cast<size_t>(op - 1)] = -ms.Op_Rot_Index[static_cast<size_t>(op - 1 - nsym)];
      ms.Mag_Rot_Index[static_cast<size_t>(Max_Matrices * (op - 1))] =
          -ms.Mag_Rot_Index[static_cast<size_t>(Max_Matrices * (op - 1 - nsym))];
    }
  }
  // Set only here, so a phase that returned early or failed keeps the 0 given at the start.
  ph.Time_Reversal = 1;
  return true;
}

namespace {

// Serves both ways: the writer puts it out and Take_Shubnikov_Time_Reversal recognises it, so a
// change of wording would stop stored files from being read back.
const std::string_view Time_Reversal_Heading = "! Time Reversal Operations on Crystal Space Group";

// A phase given by a Shubnikov group whose time-reversal line follows its
// stored lines: Isy not 2 and the group's line marked "Mag".
bool shubnikov_time_reversal(int k) {
  const Refine_Phase_Type& ph = phase(k);
  const int jbt = std::abs(ph.Jbt);
  return shubnikov_phase(k) && ph.Isy != 2 && phase_extra(k).Mag_Word == 1 &&
         (jbt == 10 || jbt == 15 || ph.Jbt == -6);
}

}  // namespace

bool Take_Shubnikov_Time_Reversal(int k) {
  Refine_Phase_Type& ph = phase(k);
  std::vector<std::string>& lines = ph.Sym_Lines;
  Pcr_Magnetic_Symmetry_Type& ms = phase_extra(k).Magnetic_Symmetry;
  // Cleared before the early returns, so that a phase without such lines has no values left for
  // write_time_reversal to put out.
  ms.N_Time_Reversal = 0;
  // The heading and its values are the last two stored lines, and at least one other line has to
  // stand before them.
  if (!shubnikov_time_reversal(k) || lines.size() < 3) return true;
  const std::string& heading = lines[lines.size() - 2];
  if (left(heading).rfind(Time_Reversal_Heading, 0) != 0) return true;
  int v[25] = {};
  const std::string& values = lines.back();
  const int n = Read_Free_Ints(values, 25, v);
  if (n == 0) return true;  // no values: the lines stay in the block
  for (int i = 0; i < n; ++i) {
    if (v[i] != 1 && v[i] != -1) {
      Pcr_Error({io::message_fmt("(A,I2,A)", " Error Reading time reversal symbols! ...please provide +1 or -1 for the first ",
                         n, " symmetry operators")});
      return false;
    }
  }
  ms.N_Time_Reversal = n;
  for (int i = 1; i <= n; ++i) ms.Time_Reversal(i) = v[i - 1];
  // The pair leaves the stored block because write_time_reversal writes it anew and it would
  // otherwise appear twice. This comes last, as heading and values refer to the elements removed.
  lines.resize(lines.size() - 2);
  return true;
}

void write_time_reversal(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const Pcr_Phase_Type& x = phase_extra(k);
  const int jbt = std::abs(ph.Jbt);
  const Pcr_Magnetic_Symmetry_Type& ms = x.Magnetic_Symmetry;
  if (shubnikov_phase(k)) {
    // A Shubnikov phase may have no time-reversal lines at all; then no heading is written either.
    if (!shubnikov_time_reversal(k) || ms.N_Time_Reversal == 0) return;
  } else if (ph.Isy != 0 || x.Mag_Word != 1 || (jbt != 10 && jbt != 15)) {
    return;
  }
  put_text(out, Time_Reversal_Heading);
  std::string s;
  for (int i = 1; i <= ms.N_Time_Reversal; ++i) s += io::fmt("(I3)", ms.Time_Reversal(i));
  put_text(out, s);
}

// Puts out the same layouts that Read_Magnetic_Operators takes, chosen by the same tests on Jbt
// and Isy in the same order, so the two have to change together.
void write_magnetic_operators(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const Pcr_Magnetic_Symmetry_Type& ms = phase_extra(k).Magnetic_Symmetry;
  const bool magnetic = magnetic_jbt(ph.Jbt);
  const bool basis = ph.Isy == -2 && magnetic;
  // Lines written as stored hold every operator read, centring copies too;
  // rows are written for the listed operators only.
  const int nsym = ph.Isy == 1 ? ph.Nsym : ms.N_Read;
  if (std::abs(ph.Jbt) == 15) {
    put_text(out, "!Nsym Cen Laue DepMat MagMat");
    put(out, "(5I4)", nsym, ph.Cen, ph.Laue, ph.DepMat, ms.MagMat);
  } else if (ph.Isy == -2) {
    put_text(out, "! Nsym   Cen  Laue Ireps N_Bas");
    put(out, "(5I6)", nsym, ph.Cen, ph.Laue, ph.Ireps, ph.N_Bas);
    put_text(out, "! Real(0)-Imaginary(1) indicator for Ci");
    std::string s;
    // no basis function: one indicator, as an empty line would not read back
    for (int b = 1; b <= std::max(ph.N_Bas, 1); ++b) s += io::fmt("(I3)", ph.Real_Imag_Ind(b));
    put_text(out, s);
  } else {
    put_text(out, "!Nsym Cen Laue MagMat");
    put(out, "(4I4)", nsym, ph.Cen, ph.Laue, ms.MagMat);
  }
  if (ph.Isy != 1) {
    put_text(out, "!");
    // The lines were padded to 256 characters when stored, so the blanks are trimmed off again
    // here.
    for (const std::string& l : ph.Sym_Lines) put_text(out, trimmed(l));
    put_text(out, "!");
    return;
  }
  const int nmag = basis ? 0 : std::max(ms.MagMat, 0);
  if (ph.Nsym != 0) put(out, "(A,A)", "!S11 S12 S13     T1        S21 S22 S23     T2", "    S31 S32 S33       T3");
  if (!basis && ms.MagMat != 0) put_text(out, "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
  if (ph.DepMat != 0) put_text(out, "!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
  // The matrix is rebuilt from its signed position, which works because the reader refuses any
  // matrix that is not in the table.
  auto matrix_line = [&](int index, float phase_value) {
    const korv::Mat3i m = Table_Matrix(index);
    put(out, "(9I4,F12.6)", m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2), m(2, 3), m(3, 1), m(3, 2), m(3, 3),
        phase_value);
  };
  // Each operator row is followed by its displacement matrices and then its magnetic ones, the
  // order in which the numeric form is read.
  for (int op = 0; op < ms.N_Ops; ++op) {
    const size_t o9 = static_cast<size_t>(9 * op), o3 = static_cast<size_t>(3 * op);
    const std::vector<int>& r = ms.Op_Rotation;
    const std::vector<float>& t = ms.Op_Translation;
    put(out, "(3(3I4,F12.6))", r[o9], r[o9 + 1], r[o9 + 2], t[o3], r[o9 + 3], r[o9 + 4], r[o9 + 5], t[o3 + 1],
        r[o9 + 6], r[o9 + 7], r[o9 + 8], t[o3 + 2]);
    const size_t o8 = static_cast<size_t>(Max_Matrices * op);
    for (int m = 0; m < ph.DepMat; ++m)
      matrix_line(ms.Dep_Rot_Index[o8 + static_cast<size_t>(m)], ms.Dep_Phase[o8 + static_cast<size_t>(m)]);
    for (int m = 0; m < nmag; ++m)
      matrix_line(ms.Mag_Rot_Index[o8 + static_cast<size_t>(m)], ms.Mag_Phase[o8 + static_cast<size_t>(m)]);
  }
}

}  // namespace refine::pcr
