/*
 * Builds, for each pattern, a list of distinct scattering species and links every atom to an entry
 * of it. Set_Scattering_Coefficients picks the X-ray, neutron or magnetic procedure, and each one
 * walks the atoms of a phase, reuses an entry with the same symbol or appends one from the
 * built-in tables. The running count L passes through the procedures by reference and is stored
 * back in Species_Count, so the next phase continues the list. An atom linked by a negative number
 * is an object whose species came from its label, not from its type. Failed lookups go through one
 * stop routine that ends the run.
 */
#include "refine_scatterers.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_messages.h"

namespace refine {

namespace io = korv::io;

// An empty Species_Count is the sign that the tables have not been sized yet; the functions that
// start or fill a pattern test it.
Species_Tables_Type Species;

// The order carries meaning: the X-ray procedure accepts positions 1 to 8 only, and position 9
// (MPOL) is the one keyword for which the magnetic procedure stores coefficients.
const korv::Array1<std::string> Object_Keywords{"SPHS", "PARA", "ELLI", "CYLI", "SASH", "TORE", "SPHE", "ANOM",
                                                "MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

// Every table is replaced, so user entries and atom links stored earlier are lost; call it before
// they are filled.
void Create_Species_Tables() {
  auto& s = Species;
  const int J = Max_Species, P = Species_Max_Patterns;
  s.Species_Symbol = korv::Array2<std::string>(J, P, std::string(4, ' '));
  s.Species_Coeff = korv::Array3<float>(Species_Words, J, P, 0.0f);
  s.Species_Fp = korv::Array2<float>(J, P, 0.0f);
  s.Species_Fpp = korv::Array2<float>(J, P, 0.0f);
  s.Species_Table_Points = korv::Array2<int>(J, P, 0);
  s.Species_Table_S = korv::Array3<float>(Species_Words, J, P, 0.0f);
  s.Species_Count = korv::Array1<int>(P, 0);
  s.Atom_Species = korv::Array2<int>(Species_Max_Atoms, P, 0);
  s.Atom_Magnetic_Species = korv::Array2<int>(Species_Max_Atoms, P, 0);
  s.Phase_Object_Count = korv::Array1<int>(Species_Max_Phases, 0);
}

void Begin_Pattern_Species(int p) {
  if (Species.Species_Count.size() == 0) Create_Species_Tables();
  // Only the count is reset. Old symbols and words stay in place, but searches stop at the count
  // and do not see them.
  Species.Species_Count(p) = 0;
}

namespace {

constexpr int L7 = 7;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Symbols are compared at a fixed width of four characters, so both sides of a comparison must
// have this form.
std::string four(std::string_view s) { return korv::fixed_text(s, 4); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Position of the keyword among the first `last` ones, or 0; the comparison is case-sensitive.
int keyword(std::string_view typ, int last) {
  for (int k = 1; k <= last; ++k)
    if (four(typ) == Object_Keywords(k)) return k;
  return 0;
}

// The text goes to the listing only if its unit is open, then to the screen, before the run is
// stopped.
[[noreturn]] void stop(const std::string& listing, std::string_view box) {
  const std::string t(korv::trimmed(listing));
  if (io::unit_connected(L7)) io::write_line(L7, t);
  Show_Message(t);
  Stop_Warning_Box(box, 1);
  throw Run_Abort{std::string(korv::trimmed(box)), 1};  // not reached: a non-zero stop throws
}

[[noreturn]] void not_found(std::string_view sym) {
  stop(" => Scattering coefficients NOT FOUND for * " + four(sym) + " *", " Some scattering coefficients NOT FOUND");
}

// Number of a new entry of pattern p (L grows by one).
int add_entry(int p, int& L) {
  // Entry 30 is the last that fits: L = 29 still grows, L = 30 ends the run. The new slot is not
  // cleared here.
  if (L + 1 > Max_Species) {
    Show_Message(io::fmt("(A,I2)", " => Maximum number of chemical species: ", Max_Species));
    Stop_Warning_Box(" Too many chemical species", 1);
    throw Run_Abort{"Too many chemical species", 1};
  }
  ++L;
  (void)p;
  return L;
}

// Searches entries 1 to L, user entries included, and returns 0 if none matches. The case must
// agree with what the calling procedure stores.
int find_symbol(int p, int L, std::string_view w) {
  for (int j = 1; j <= L; ++j)
    if (Species.Species_Symbol(j, p) == four(w)) return j;
  return 0;
}

// Words 1..11 of entry j from X-ray record r.
void put_xray(int p, int j, int r) {
  const auto& x = korv::Xray_Form_Table(r);
  auto& c = Species.Species_Coeff;
  float f0 = 0.0f;
  for (int i = 1; i <= 4; ++i) {
    c(2 * i - 1, j, p) = x.a(i);
    c(2 * i, j, p) = x.b(i);
    f0 += x.a(i);
  }
  c(9, j, p) = x.c;
  // At s = 0 each exponential is 1, so f(0) is the sum of the four a(i) plus c.
  c(10, j, p) = f0 + x.c;
  c(11, j, p) = static_cast<float>(x.Z);
  Species.Species_Symbol(j, p) = four(x.Label);
}

// Takes f' and f'' from column col of the anomalous table; an element without a record gets zero
// for both.
void put_anomalous(int p, int j, int z, int col) {
  const int a = korv::find_anomalous_by_z(z);
  Species.Species_Fp(j, p) = a > 0 ? korv::Anomalous_Table(a).fp(col) : 0.0f;
  Species.Species_Fpp(j, p) = a > 0 ? korv::Anomalous_Table(a).fpp(col) : 0.0f;
}

void xray_line(int p, int j, std::string_view sym) {
  const auto& c = Species.Species_Coeff;
  io::write_fmt(L7, "(1X,A,1X,13F9.4)", upper(four(sym)), c(1, j, p), c(2, j, p), c(3, j, p), c(4, j, p), c(5, j, p),
                c(6, j, p), c(7, j, p), c(8, j, p), c(9, j, p), c(10, j, p), c(11, j, p), Species.Species_Fp(j, p),
                Species.Species_Fpp(j, p));
}

// Needed because a slot may still hold words from an earlier pass. Symbol, f' and f'' are left
// alone, so callers set those themselves.
void clear_entry(int p, int j) {
  for (int w = 1; w <= Species_Words; ++w) Species.Species_Coeff(w, j, p) = 0.0f;
  Species.Species_Table_Points(j, p) = 0;
}

// The sign matters only for 6: -6 counts as magnetic, +6 does not. In such a phase an atom can
// receive both a nuclear and a magnetic species.
bool magnetic_phase(int jbt) { return std::abs(jbt) == 10 || std::abs(jbt) == 15 || jbt == -6; }

// The nuclear or X-ray symbol of a magnetic form-factor symbol: characters
// 2 and 3, a digit in second place blanked ("MFE3" -> "FE", "MV3" -> "V").
std::string from_magnetic(std::string_view typ) {
  std::string t = four(typ);
  std::string w = t.substr(1, 2) + "  ";
  if (digit(w[1])) w[1] = ' ';
  return w;
}

// Compares two characters in upper case, so a one-letter element must come with a trailing blank
// (\"O \"). Returns 0 if there is no such element.
int element(std::string_view two) {
  const std::string s = upper(std::string(two.substr(0, 2)));
  for (int r = 1; r <= korv::Element_Table.size(); ++r)
    if (korv::Element_Table(r).Symbol == s) return r;
  return 0;
}

// X-ray and electron species. Symbols are kept in lower case here, and user entries are found by
// the same search as appended ones. A type that matches no entry or form record must be an object
// keyword, or the run ends.
void xray_procedure(int p, int ph, int iat0, int nat, int col, int rad, int& L) {
  const int jbt = Job.Phases(ph).Jbt;
  io::write_fmt(L7, "(/,A,/)", " => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  if (rad == 4) {
    io::write_line(L7, "    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * "
                       "(Z-fx(s))/s^2 } ");
    io::write_line(L7, "    for calculating Electron Diffraction Scattering Factors.");
    io::write_line(L7, "    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= "
                       "Sum{a(i)exp(-b(i)*s^2)}+c  ");
    io::write_line(L7, "");
  }
  for (int k = 1; k <= nat; ++k) {
    const int i = iat0 + k;
    const auto& atom = Job.Atoms(i);
    std::string w = lower(korv::adjustl(four(atom.Typ)));
    if (magnetic_phase(jbt) && (atom.N_t == 1 || atom.N_t == 3)) w = lower(from_magnetic(atom.Typ));
    if (int j = find_symbol(p, L, w)) {
      Species.Atom_Species(i, p) = j;
      continue;
    }
    // The record found counts only if its label equals the whole symbol; otherwise the type is
    // tried as a keyword.
    if (int r = korv::find_xray_form(w); r > 0 && korv::Xray_Form_Table(r).Label == four(w)) {
      const int n = add_entry(p, L);
      clear_entry(p, n);
      put_xray(p, n, r);
      // Electron entries carry no anomalous terms.
      if (rad == 4) {
        Species.Species_Fp(n, p) = Species.Species_Fpp(n, p) = 0.0f;
      } else {
        put_anomalous(p, n, korv::Xray_Form_Table(r).Z, col);
      }
      Species.Atom_Species(i, p) = n;
      xray_line(p, n, Species.Species_Symbol(n, p));
      continue;
    }
    const int key = keyword(atom.Typ, 8);
    if (key == 0) not_found(atom.Typ);
    ++Species.Phase_Object_Count(ph);
    // An object has a keyword as its type, so its species is read from the first two characters of
    // the label: \"FE1\" gives \"fe  \".
    const std::string v = lower(four(atom.Label).substr(0, 2)) + "  ";
    if (int j = find_symbol(p, L, v)) {
      Species.Atom_Species(i, p) = -j;
      io::write_fmt(L7, "(1X,A,1X,A)", Object_Keywords(key), "  Form-factor of an user-supplied object");
      io::write_line(L7, " => X-ray chemical Species form-factor associated to the object:");
      xray_line(p, j, v);
      continue;
    }
    const int n = add_entry(p, L);
    clear_entry(p, n);
    // Starting value for a label without a form record: with all words zero, the X-ray sum then
    // reduces to a constant 1. If a record is found, put_anomalous overwrites it.
    Species.Species_Fp(n, p) = 1.0f;
    Species.Species_Fpp(n, p) = 0.0f;
    const int r = korv::find_xray_form(v);
    const bool found = r > 0 && korv::Xray_Form_Table(r).Label == v;
    if (found) {
      put_xray(p, n, r);
      put_anomalous(p, n, korv::Xray_Form_Table(r).Z, col);
    }
    Species.Atom_Species(i, p) = -n;
    io::write_fmt(L7, "(1X,A,1X,A)", Object_Keywords(key), "  Form-factor of an user-supplied object");
    if (found) {
      io::write_line(L7, " => X-ray chemical Species form-factor associated to the object:");
      xray_line(p, n, v);
    }
  }
}

// Neutron species. The Fermi length is stored in Species_Fp and the coefficient words stay zero,
// so the usual sum of exponentials plus f' gives the same length at every angle.
void neutron_procedure(int p, int ph, int iat0, int nat, int& L) {
  const int jbt = Job.Phases(ph).Jbt;
  io::write_fmt(L7, "(A,/)", " => Scattering lengths:");
  for (int k = 1; k <= nat; ++k) {
    const int i = iat0 + k;
    const auto& atom = Job.Atoms(i);
    std::string w = korv::adjustl(four(atom.Typ));
    if (magnetic_phase(jbt) && (atom.N_t == 1 || atom.N_t == 3)) w = from_magnetic(atom.Typ);
    if (int j = find_symbol(p, L, w)) {
      Species.Atom_Species(i, p) = j;
      continue;
    }
    if (int e = element(w)) {
      const int n = add_entry(p, L);
      clear_entry(p, n);
      Species.Species_Symbol(n, p) = four(w);
      Species.Species_Fp(n, p) = korv::Element_Table(e).Fermi_Length;
      Species.Species_Fpp(n, p) = 0.0f;
      Species.Atom_Species(i, p) = n;
      io::write_fmt(L7, "(1X,A,1X,F8.4)", four(w), Species.Species_Fp(n, p));
      continue;
    }
    std::string v = four(atom.Label).substr(0, 2) + "  ";
    // A digit in second place is the atom's number, not part of the element: \"O1\" becomes \"O
    // \".
    if (digit(v[1])) v[1] = ' ';
    v = upper(v);
    // All fifteen keywords are accepted, since an atom with a magnetic form-factor keyword needs a
    // scattering length as well; keys above 8 change only the listing text.
    const int key = keyword(atom.Typ, 15);
    if (key == 0)
      stop(" => Scattering length NOT FOUND for *" + four(w) + " *", " Some scattering length NOT FOUND");
    ++Species.Phase_Object_Count(ph);
    const char* what = key <= 8 ? "  Form-factor of an user-supplied object" : "  User-supplied Refinable Magnetic Form-factor  ";
    const char* fermi = key <= 8 ? " => Fermi length of the Chemical Species of the object: " : " => Associated Fermi length: ";
    if (int j = find_symbol(p, L, v)) {
      Species.Atom_Species(i, p) = -j;
      io::write_fmt(L7, "(1X,A,3X,A,1X,A)", korv::fixed_text(atom.Label, 6), Object_Keywords(key), what);
      io::write_fmt(L7, "(A,A,1X,F9.4)", fermi, v, Species.Species_Fp(j, p));
      continue;
    }
    const int n = add_entry(p, L);
    clear_entry(p, n);
    Species.Species_Fpp(n, p) = 0.0f;
    const int e = element(v);
    if (e) {
      Species.Species_Fp(n, p) = korv::Element_Table(e).Fermi_Length;
      // Storing the symbol lets later objects with the same element share this entry.
      Species.Species_Symbol(n, p) = four(korv::Element_Table(e).Symbol);
    } else {
      // A label that names no element gives length 0 and does not end the run.
      Species.Species_Fp(n, p) = 0.0f;
    }
    Species.Atom_Species(i, p) = -n;
    io::write_fmt(L7, "(1X,A,3X,A,1X,A)", korv::fixed_text(atom.Label, 6), Object_Keywords(key), what);
    if (e) io::write_fmt(L7, "(A,A,1X,F9.4)", fermi, v, Species.Species_Fp(n, p));
  }
}

// Copies seven coefficients to consecutive words. The blocks start at words 1, 8, 15 and 22 for
// <j0>, <j2>, <j4> and <j6>, so a full entry ends at word 28.
void put_magnetic(int p, int n, int first, const korv::Magnetic_Form_Type& m) {
  for (int w = 1; w <= 7; ++w) Species.Species_Coeff(first + w - 1, n, p) = m.Coeff(w);
}

void magnetic_line(int p, int j, std::string_view sym, std::string_view tag, int first) {
  const auto& c = Species.Species_Coeff;
  if (tag.empty())
    io::write_fmt(L7, "(1X,A,1X,7F9.4)", four(sym), c(first, j, p), c(first + 1, j, p), c(first + 2, j, p),
                  c(first + 3, j, p), c(first + 4, j, p), c(first + 5, j, p), c(first + 6, j, p));
  else
    io::write_fmt(L7, "(1X,A,1X,A,7F9.4)", four(sym), std::string(tag), c(first, j, p), c(first + 1, j, p),
                  c(first + 2, j, p), c(first + 3, j, p), c(first + 4, j, p), c(first + 5, j, p), c(first + 6, j, p));
}

int j0_record(std::string_view t) {
  for (int r = 1; r <= korv::Magnetic_j0.size(); ++r)
    if (korv::Magnetic_j0(r).Label == four(t)) return r;
  return 0;
}

// Magnetic species, linked through Atom_Magnetic_Species so that a nuclear link made just before
// stays intact. New entries follow the nuclear ones in the same list.
void magnetic_procedure(int p, int ph, int iat0, int nat, int& L) {
  io::write_fmt(L7, "(/,A,/)", " => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
  for (int k = 1; k <= nat; ++k) {
    const int i = iat0 + k;
    const auto& atom = Job.Atoms(i);
    const std::string t = four(atom.Typ);
    if (int j = find_symbol(p, L, t)) {
      Species.Atom_Magnetic_Species(i, p) = j;
      continue;
    }
    if (int r = j0_record(t)) {
      const int n = add_entry(p, L);
      Species.Species_Symbol(n, p) = four(korv::Magnetic_j0(r).Label);
      put_magnetic(p, n, 1, korv::Magnetic_j0(r));
      Species.Species_Fp(n, p) = Species.Species_Fpp(n, p) = 0.0f;
      Species.Atom_Magnetic_Species(i, p) = n;
      magnetic_line(p, n, Species.Species_Symbol(n, p), "", 1);
      continue;
    }
    const std::string lab = four(atom.Label);
    // Builds a magnetic symbol from the label: \"FE3\" gives \"MFE3\", while \"V3\", with its
    // digit in second place, gives \"MV3 \".
    std::string m = digit(lab[1]) ? "M" + lab.substr(0, 2) + " " : "M" + lab.substr(0, 3);
    m = upper(m);
    const int key = keyword(t, 15);
    // Covers both an unknown type (0) and the object keywords 1 to 8, which have no magnetic
    // coefficients.
    if (key < 9) not_found(t);
    ++Species.Phase_Object_Count(ph);
    // Keywords 10 to 15 are counted as objects but get no table entry or magnetic link here.
    if (key != 9) continue;
    if (int j = find_symbol(p, L, m)) {
      Species.Atom_Magnetic_Species(i, p) = -j;
      io::write_line(L7, " => Spin component of the magnetic moment <j0> :");
      magnetic_line(p, j, Species.Species_Symbol(j, p), "", 1);
      continue;
    }
    const int r = j0_record(m);
    if (r == 0) not_found(t);
    const int n = add_entry(p, L);
    clear_entry(p, n);
    Species.Species_Symbol(n, p) = four(korv::Magnetic_j0(r).Label);
    put_magnetic(p, n, 1, korv::Magnetic_j0(r));
    // The tables share record numbers, so r found in <j0> also selects <j2> and <j4>. Beyond this
    // count those words keep the zeros from clear_entry.
    if (r <= korv::Num_Magnetic_j2) {
      put_magnetic(p, n, 8, korv::Magnetic_j2(r));
      put_magnetic(p, n, 15, korv::Magnetic_j4(r));
    }
    // The <j6> table covers records 59 to 97 only and counts from 1: r = 59 reads its record 1, r
    // = 97 its record 39.
    if (r >= 59 && r <= 97) put_magnetic(p, n, 22, korv::Magnetic_j6(r - 58));
    Species.Species_Fp(n, p) = Species.Species_Fpp(n, p) = 0.0f;
    Species.Atom_Magnetic_Species(i, p) = -n;
    io::write_fmt(L7, "(1X,A,1X,A)", "MPOL", "  Magnetic Form-factor of an user-supplied object");
    const std::string& sym = Species.Species_Symbol(n, p);
    magnetic_line(p, n, sym, "<j0>: ", 1);
    if (r <= 97) {
      magnetic_line(p, n, sym, "<j2>: ", 8);
      magnetic_line(p, n, sym, "<j4>: ", 15);
    }
    if (r >= 59 && r <= 97) magnetic_line(p, n, sym, "<j6>: ", 22);
  }
}

}  // namespace

void Set_Scattering_Coefficients(int p, int ph, int nat, int nsc, int col, int rad) {
  if (Species.Species_Count.size() == 0) Create_Species_Tables();
  int iat0 = 0;
  // Atoms are numbered through all phases: if phase 1 has 5 atoms, those of phase 2 begin at 6.
  for (int q = 1; q < ph; ++q) iat0 += Job.Phases(q).Nat;
  // Phase 1 restarts the list; a later phase continues from the stored count. Taking the larger of
  // that and nsc protects the user entries: with nsc = 2, the first appended entry is 3.
  const int P = ph == 1 ? 0 : Species.Species_Count(p);
  int L = std::max(P, nsc);
  io::write_fmt(L7, "(A,/)", " => Scattering coefficients from internal table");
  const int jbt = Job.Phases(ph).Jbt;
  if (rad == 1 || rad == 3) {
    // Phases with |Jbt| 1 or 5 skip the scattering lengths and get magnetic species only; other
    // phases get both only if magnetic_phase says so.
    if (std::abs(jbt) != 1 && std::abs(jbt) != 5) neutron_procedure(p, ph, iat0, nat, L);
    Species.Species_Count(p) = L;
    if (std::abs(jbt) == 1 || std::abs(jbt) == 5 || magnetic_phase(jbt)) magnetic_procedure(p, ph, iat0, nat, L);
  } else {
    xray_procedure(p, ph, iat0, nat, col, rad, L);
  }
  Species.Species_Count(p) = L;
}

// Fills words 1 to 11 from the symbol already stored in the entry and leaves f' and f'' untouched.
// A symbol without a record ends the run.
float Xray_Coefficients_Lookup(int j, int p) {
  const std::string w = lower(four(Species.Species_Symbol(j, p)));
  const int r = korv::find_xray_form(w);
  if (r == 0) not_found(Species.Species_Symbol(j, p));
  const auto& x = korv::Xray_Form_Table(r);
  auto& c = Species.Species_Coeff;
  for (int i = 1; i <= 4; ++i) {
    c(2 * i - 1, j, p) = x.a(i);
    c(2 * i, j, p) = x.b(i);
  }
  c(9, j, p) = x.c;
  c(11, j, p) = static_cast<float>(x.Z);
  c(10, j, p) = x.a(1) + x.a(2) + x.a(3) + x.a(4) + x.c;
  // Stored in lower case so that the X-ray procedure, which searches in lower case, finds this
  // user entry.
  Species.Species_Symbol(j, p) = w;
  return c(10, j, p);
}

// For a tabulated species the coefficient words hold the ordinates and Species_Table_S the
// abscissae, which must rise from point to point. Without a table f is left as the caller set it.
void Form_Factor_Lookup(int p, float s, int j, float& f) {
  const int n = Species.Species_Table_Points(j, p);
  if (n < 1) return;
  const auto& x = Species.Species_Table_S;
  const auto& y = Species.Species_Coeff;
  // Outside the tabulated range the end value is used, with no extrapolation.
  if (s <= x(1, j, p)) {
    f = y(1, j, p);
    return;
  }
  if (s >= x(n, j, p)) {
    f = y(n, j, p);
    return;
  }
  for (int k = 1; k < n; ++k)
    if (x(k, j, p) <= s && s < x(k + 1, j, p)) {
      // Between points (0.1, 6) and (0.2, 5), s = 0.15 gives 6 + 0.05 x (-1) / 0.1 = 5.5.
      f = y(k, j, p) + (s - x(k, j, p)) * (y(k + 1, j, p) - y(k, j, p)) / (x(k + 1, j, p) - x(k, j, p));
      return;
    }
}

}  // namespace refine
