/*
 * Turns a settings text and a magnetic structure into a refinement control file, written line by
 * line on an already open unit. Settings come first: the optional file is read as one text and
 * parsed key by key into a record that starts from the defaults. The writer then puts out fixed
 * text, with the settings, cell, group and atoms filled in at set places. It keeps no state
 * between calls, and the order of its output lines is the format, since counts written early
 * announce how many lines follow later.
 */
#include "spintrans_template.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <sstream>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry_formfactor.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace spintrans {

namespace io = korv::io;

namespace {

// Text that is all blanks or empty gives an empty string. The writer relies on that when it tests
// whether from_parent is filled.
std::string rtrim(std::string_view s) {
  const size_t e = s.find_last_not_of(" \t\r\n");
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The first n free-format numbers of text (blanks, tabs or commas between
// them); false when there are fewer or one of them is no number.
bool free_numbers(std::string_view text, size_t n, std::vector<float>& v) {
  std::string t(text);
  for (char& c : t)
    if (c == ',' || c == '\t') c = ' ';
  std::istringstream in(t);
  v.clear();
  // The size test stands before the read, so nothing after the nth word is looked at: with n = 1,
  // "2.4522 ! d20" succeeds although "!" is no number.
  for (std::string w; v.size() < n && in >> w;) {
    // Only a small d is handled, which is enough because the caller has already lower-cased the
    // line: "1.5D-2" arrives as "1.5d-2" and is read as 1.5e-2.
    for (char& c : w)
      if (c == 'd') c = 'e';  // double-precision exponents
    char* end = nullptr;
    const float x = std::strtof(w.c_str(), &end);
    // The whole word must be consumed, so "5x" fails. The finite test turns away "inf" and "nan",
    // and also a number too large for a float, which strtof returns as infinity. After a failure v
    // may hold the numbers read so far, so callers must look at the result before they use it.
    if (end == w.c_str() || *end != '\0' || !std::isfinite(x)) return false;
    v.push_back(x);
  }
  return v.size() == n;
}

// Width of a field in the template: pad or cut text to n characters.
std::string field(std::string_view text, size_t n) {
  std::string s(text.substr(0, std::min(n, text.size())));
  s.resize(n, ' ');
  return s;
}

// The type of an atom without moment.  The neutron pattern takes a type's
// scattering length by its element symbol, its first two characters, so an
// ion of a one-letter element (O2-, F1-) is written as its element.
std::string Nuclear_Type(std::string_view symbol) {
  std::string s(korv::trimmed(symbol));
  // The second character decides: "O2-" has a digit there and becomes "O", while "Mn2+" has a
  // letter there and stays whole. The size test keeps a bare "O" or an empty symbol from being
  // indexed past its end.
  if (s.size() >= 2 && std::string_view("0123456789+-").find(s[1]) != std::string_view::npos) s.resize(1);
  return s;
}

// The values appended to line in Fw.d fields, a value too wide for its
// field written whole (the refinement program reads the file back).
std::string fields(std::string line, std::initializer_list<float> values, int w, int d) {
  // Neighbouring values stay apart even when they outgrow their fields: 100 twice in F9.6 gives
  // "100.000000 100.000000".
  return io::append_fixed_fields(std::move(line), values, w, d);
}

}  // namespace

Pcr_Settings Read_Pcr_Settings_Text(std::string_view text) {
  Pcr_Settings s;
  // An untouched copy of the defaults, needed because s may already hold values from an earlier
  // line when a later one with the same key turns out unreadable.
  const Pcr_Settings d;
  std::istringstream in{std::string(text)};
  for (std::string raw; std::getline(in, raw);) {
    std::string line = raw.substr(0, std::min<size_t>(raw.size(), 180));
    for (char& c : line) {
      // The carriage return of a CRLF file becomes a blank here, before the key is split off;
      // otherwise a key alone on its line would keep it and match nothing.
      if (c == '\t' || c == '\r') c = ' ';
      // The cast to unsigned char is required: tolower is undefined for a negative char, which a
      // byte above 127 can be.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const size_t a = line.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    line.erase(0, a);
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, std::min<size_t>(std::min(blank, line.size()), 15));
    // A key with nothing after it gets empty values, so its read fails and it falls back to the
    // defaults.
    const std::string values = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::vector<float> v;
    const auto read = [&](size_t n) { return free_numbers(values, n, v); };
    if (key == "lambda") {
      s.lambda = read(1) ? v[0] : d.lambda;
    } else if (key == "thrange") {
      // The three values stand or fall together: "thrange 5 0.05" takes none of its numbers and
      // also undoes a good thrange line before it.
      const bool ok = read(3);
      s.thmin = ok ? v[0] : d.thmin;
      s.step = ok ? v[1] : d.step;
      s.thmax = ok ? v[2] : d.thmax;
    } else if (key == "uvwxy") {
      const bool ok = read(5);
      s.u = ok ? v[0] : d.u;
      s.v = ok ? v[1] : d.v;
      s.w = ok ? v[2] : d.w;
      s.x = ok ? v[3] : d.x;
      s.y = ok ? v[4] : d.y;
    }
  }
  return s;
}

Pcr_Settings Read_Inst_Pcr_Settings() {
  // The name is relative, so the working directory at the time of the call decides which file is
  // used. Having no such file is normal and gives the defaults without a warning.
  if (!io::file_exists("inst_pcr.inf")) return {};
  // One that is no file to read (a device, a FIFO) is refused before it is
  // opened: the defaults, with the reason.
  if (const std::string why = io::input_file_refusal("inst_pcr.inf"); !why.empty()) {
    Pcr_Settings s;
    s.warnings.push_back("cannot be read (" + why + "): the default settings are taken");
    return s;
  }
  std::string all;
  if (io::read_file_text("inst_pcr.inf", all) != io::io_ok) return {};
  return Read_Pcr_Settings_Text(all);
}

void Write_Magnetic_PCR_Template(std::string_view stem, int unit, const korv::Cell_Type& cell,
                                 const korv::Magnetic_Space_Group_Type& group,
                                 const korv::Magnetic_Atom_List_Type& atoms) {
  Write_Magnetic_PCR_Template(stem, unit, cell, group, atoms, Read_Inst_Pcr_Settings());
}

void Write_Magnetic_PCR_Template(std::string_view stem, int unit, const korv::Cell_Type& cell,
                                 const korv::Magnetic_Space_Group_Type& group,
                                 const korv::Magnetic_Atom_List_Type& atoms, const Pcr_Settings& s) {
  const auto put = [unit](std::string_view line) { io::write_line(unit, line); };
  const std::string name = rtrim(stem);
  // The smaller of the declared count and the array size keeps the 1-based loops inside the array,
  // and a negative count becomes 0. The same nat goes into the Nat column and drives the atom
  // loop, so the two agree.
  const int nat = std::max(0, std::min(atoms.natoms, atoms.atom.size()));
  int with_moment = 0;
  for (int i = 1; i <= nat; ++i)
    if (atoms.atom(i).moment >= 0.01f) ++with_moment;
  // With no atoms 0 == 0 holds, so an empty list is marked Mag_Only as well.
  const std::string marker = with_moment == nat ? "Mag_Only" : "";
  const std::string rule = "!" + std::string(79, '-');

  put("COMM PCR-template automatically generated by Spintrans for: " + name);
  put("! Current global Chi2 (Bragg contrib.) =  9999999.0");
  put("! Files => DAT-file:                ,  PCR-file: ");
  put("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
  // The 1, 6 and 2 under Nph, Nba and Nex match the one phase, the six background lines and the
  // two excluded regions written below; change them together.
  put("   3   7   1   6   2   0   1   0   0   0   0   0   0   0   0   0   0   0   1");
  put("!");
  put("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
  put("   3   0   1   0   1   0   0   0   0  -3   0   0   0   0   0   0   0  ");
  put("!");
  put("! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1");
  put(fields("", {s.lambda, s.lambda}, 9, 6) + "   0.00000   30.000 15.0000 0.00000  0.0000  180.00   0.0000   0.0000");
  put("!");
  put("!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0");
  put(fields("  1  0.02  1.00  1.00  1.00  1.00", {s.thmin, s.step, s.thmax}, 12, 4) + "    0.000  0.000");
  put("!");
  put("!2Theta/TOF/E(Kev)   Background  for Pattern#   1");
  for (const char* t : {"      2.00", "     20.00", "     40.00", "     80.00", "    100.00", "    130.00"})
    put(std::string(t) + "             100.00         0.00");
  put("! ");
  put("! Excluded regions (LowT  HighT) for Pattern#  1");
  put("         0.00         2.00");
  // The excluded regions are fixed text and do not follow thmin and thmax from the settings.
  put("       130.00       180.00");
  put("! ");
  put("!");
  put("       0      !Number of refined parameters");
  put("!");
  put("!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt#  1");
  put("   0.00    0.00     0.00    0.00    0.00    0.00  0.00000    0.00   0");
  put(rule);
  put(io::fmt("(A,F8.2)", "!  Data for PHASE number: 1  ==> Current R_Bragg for Pattern#  1: ", 999.0f));
  put(rule);
  // Only the title is cut to 80 characters, so the marker survives a long stem. The leading words
  // take 35 of them, which leaves 45 for the name.
  put(rtrim(field("Nuclear and Magnetic Structure of: " + name, 80)) + "   VARY mxmymz   " + marker);
  put("!");
  put("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More");
  put(io::fmt("(3I4,3F4.1,5I4,F15.3,3I4)", nat, 0, 0, 0.0f, 0.0f, 1.0f, 10, 0, 2, 0, 0, 0.0f, 0, 7, 0));
  put("!");
  // Packing takes the blanks out of the symbol: "P m' m m" is written as "Pm'mm".
  put(rtrim(korv::pack_string(group.bns_symbol)) + "  number:" + rtrim(group.bns_number) +
      "     <--Magnetic Space group symbol (BNS symbol & number)");
  put("Transform to standard: " + rtrim(group.to_standard));
  put("Parent Space Group: " + rtrim(korv::pack_string(group.parent_symbol)) + "     IT_number: " +
      io::fmt("(I4)", group.parent_number));
  // The parent-to-setting transformation of the DDLm files is held in to_parent.
  const std::string from_parent = rtrim(group.from_parent).empty() ? rtrim(group.to_parent) : rtrim(group.from_parent);
  put("Transform from Parent: " + from_parent);
  put("! Nsym   Cen  N_Clat N_Ant");
  const int nsym = std::max(0, std::min(group.reduced_op_count, group.op_symbols.size()));
  const int nlat = std::max(0, std::min(group.centring_count, group.centring_vectors.extent(2)));
  const int nant = std::max(0, std::min(group.anti_translation_count, group.anti_translations.extent(2)));
  // The first centring vector is left out of both the count and the list, so two stored vectors
  // give N_Clat 1 and one line, from index 2. The outer max covers a group with none stored.
  const int n_clat = std::max(0, nlat - 1);
  put(io::fmt("(4I6)", nsym, group.centre_kind == 2 ? 2 : 0, n_clat, nant));
  put("!");
  if (n_clat > 0) {
    put("! Centring vectors");
    for (int j = 2; j <= nlat; ++j)
      put(io::fmt("(3F10.5)", group.centring_vectors(1, j), group.centring_vectors(2, j), group.centring_vectors(3, j)));
  }
  if (nant > 0) {
    put("! Anti-Centring vectors");
    for (int j = 1; j <= nant; ++j)
      put(io::fmt("(3F10.5)", group.anti_translations(1, j), group.anti_translations(2, j),
                  group.anti_translations(3, j)));
  }
  put("! Symmetry operators");
  for (int k = 1; k <= nsym; ++k) {
    // An operator without an entry in mag_ops is written with time reversal +1.
    const float phase = k <= group.mag_ops.size() ? group.mag_ops(k).phase : 1.0f;
    std::string tr = io::fmt("(I2)", static_cast<int>(std::lround(phase)));
    // I2 gives " 1" or "-1"; the leading blank becomes a plus, so the operator line ends in ",+1"
    // or ",-1".
    if (tr[0] == ' ') tr[0] = '+';
    put(io::fmt("(I3,1X,A)", k, rtrim(group.op_symbols(k))) + "," + tr);
  }
  put("!");
  put(std::string("!Atom   Typ    Mag Vek      X         Y    ") +
      "     Z       Biso      Occ    N_type    Spc  /Line below:Codes");
  put(std::string("!       Rx       Ry        Rz        Ix   ") + "     Iy        Iz      MagPh  / Line below:Codes");
  put(std::string("!      beta11   beta22   beta33   beta12") + "   beta13   beta23  / Line below:Codes");
  for (int i = 1; i <= nat; ++i) {
    const korv::Magnetic_Atom_Type& a = atoms.atom(i);
    const bool magnetic = a.moment > 0.001f;
    // Both kinds of type are cut to four characters when written: the form-factor label "MO2-2"
    // appears as "MO2-".
    const std::string type = magnetic ? korv::Get_Magnetic_Form_Label(korv::fixed_text(a.scatt_symbol, 6))
                                      : Nuclear_Type(a.scatt_symbol);
    put(fields(io::fmt("(A6,1X,A4,3X,I4,1X,I2)", field(a.label, 6), field(type, 4), 1, 0) + " ",
               {a.x(1), a.x(2), a.x(3), a.biso, a.occ}, 10, 5) +
        io::fmt("(2I5,2X,A)", magnetic ? 1 : 0, 0, "  # "));
    // The zero codes here and under the other value lines agree with the 0 refined parameters
    // announced near the top.
    put(io::fmt("(22X,5F10.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    if (magnetic) {
      // Real parts come first, then imaginary parts, from the first column of skr and ski only,
      // with 0 for MagPh. An atom without a moment has neither this line nor its codes, so it
      // takes two lines instead of four.
      put(fields("  ", {a.skr(1, 1), a.skr(2, 1), a.skr(3, 1), a.ski(1, 1), a.ski(2, 1), a.ski(3, 1), 0.0f}, 10, 5) +
          " <-MagPar");
      put(io::fmt("(2X,7F10.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
    }
  }
  put(io::fmt("(A,I3)", "!-------> Profile Parameters for Pattern #", 1));
  put("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
  put(io::fmt("(G12.5,5F10.5,I8)", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0));
  put(io::fmt("(F12.5,5F10.3)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  put("!       U         V          W           X          Y        GauSiz   LorSiz Size-Model");
  put(fields("", {s.u, s.v, s.w, s.x, s.y}, 11, 6) + "   0.000000   0.000000    0");
  put("      0.000      0.000      0.000      0.000      0.000      0.000      0.000");
  put("!     a          b         c        alpha      beta       gamma      #Cell Info");
  put(fields("", {cell.cell_len(1), cell.cell_len(2), cell.cell_len(3), cell.cell_ang(1), cell.cell_ang(2), cell.cell_ang(3)},
             11, 6) +
      "         #");
  put(io::fmt("(6F11.5)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  put("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
  put(io::fmt("(8F9.5)", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  put(io::fmt("(8F9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
  put("!  2Th1/TOF1    2Th2/TOF2  Pattern #   1");
  // This closing range is fixed text too and stays 2 to 130 whatever thrange says.
  put("   2.000         130.000       1");
}

}  // namespace spintrans
