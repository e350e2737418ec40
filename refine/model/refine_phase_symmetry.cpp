/*
 * Turns the VARY, FIX, FIX_, SAME and DLIM commands found in a phase's name and command lines into
 * refinement codewords, then passes those codewords to the symmetry constraint routines. A
 * codeword built here is ten times a parameter number plus a multiplier, so 81.0 is parameter 8
 * with multiplier 1. Set_Phase_Symmetry_Codes walks the phases, gathers the commands of each in a
 * Commands record, applies them to the cell of every pattern and then runs atom_step on the atoms
 * in order. The counter lcode, the highest parameter number in use, goes by reference through
 * these steps and ends in Codeword_State. Without Options.Aut, just the -k vectors and the DLIM
 * items of the phase name are handled.
 */
#include "refine_phase_symmetry.h"

#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_magnetic_symmetry_orbits.h"
#include "korv_math_general_predicates.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_cell_constraints.h"
#include "refine_codewords.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_site_constraints.h"

namespace refine {

namespace {

// Max_Labels holds for each VARY/FIX list separately. Max_Same_Words counts single words, so 20
// words make 10 pairs of type and value.
constexpr int Max_Labels = 48, Max_Fix_Types = 10, Max_Same_Words = 20;

// The values index Commands::labels, whose size is N_Lists, so N_Lists must stay last.
enum List { L_VARY_XYZ, L_VARY_X, L_VARY_Y, L_VARY_Z, L_VARY_B, L_FIX_XYZ, L_FIX_X, L_FIX_Y, L_FIX_Z, L_FIX_B, N_Lists };

// The commands of one phase, built afresh for each phase. The flags act on the whole phase and the
// label lists on named atoms. A multiplier m_... has a meaning only when its vary_... flag is set.
struct Commands {
  bool vary_xyz = false, vary_mom = false, vary_b = false, vary_cell = false;
  float m_xyz = 0.0f, m_mom = 0.0f, m_b = 0.0f;
  bool fix_xyz = false, fix_mom = false, fix_b = false, fix_cell = false;
  std::array<std::vector<std::string>, N_Lists> labels;
  std::vector<std::string> fix_types;
  // Words stand in pairs: an atom type at an even index, its Biso value at the next. The pair at p
  // and p + 1 owns same_numbers[p / 2].
  std::vector<std::string> same_words;
  std::vector<int> same_numbers;
};

// Free-format numbers from text: the first token as a real (false when it
// is not a number or nothing is there).
bool read_real(std::string_view text, float& v) {
  std::string t(text);
  // Commas count as blanks, so "0.5,b" gives the token "0.5".
  for (char& c : t) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(t);
  std::string tok;
  if (!(in >> tok)) return false;
  try {
    size_t used = 0;
    v = std::stof(tok, &used);
    // A token with trailing characters, such as "0.5b", is refused, but v already holds 0.5 by
    // then. Callers must go by the result and not by v.
    return used == tok.size();
  } catch (...) {
    return false;
  }
}

bool read_int_real(std::string_view text, int& n, float& d) {
  std::string t(text);
  for (char& c : t) {
    if (c == ',') c = ' ';
  }
  // n and d as far as they are read: a missing or bad d leaves n read.
  std::istringstream in(t);
  std::string a, b;
  if (!(in >> a)) return false;
  try {
    size_t ua = 0;
    const int nn = std::stoi(a, &ua);
    if (ua != a.size()) return false;
    n = nn;
    if (!(in >> b)) return false;
    size_t ub = 0;
    const float dd = std::stof(b, &ub);
    if (ub != b.size()) return false;
    d = dd;
    return true;
  } catch (...) {
    return false;
  }
}

// The text from an offset on, empty when the offset lies past the end, where substr itself would
// throw. Callers can thus skip a keyword and its separator without checking the line length.
std::string sub(const std::string& s, size_t from) { return from < s.size() ? s.substr(from) : std::string(); }

// Applies each DLIM item of a line: "DLIM 2 1.5" sets D_Limit of the phase in pattern 2 to 1.5. A
// pattern number outside the phase's patterns, or a number that can't be read, gives a warning and
// changes nothing.
void dlim(const std::string& line, Job_Model_Type& job, int iph) {
  size_t at = line.find("DLIM");
  while (at != std::string::npos) {
    int n = 0;
    float d = 0.0f;
    // The offset 5 skips the four letters and one separator.
    const bool ok = read_int_real(sub(line, at + 5), n, d);
    Show_Message(" Values of n_pat and dlim: " + korv::io::fmt("(i3,f8.3)", n, d));
    if (!ok || n < 1 || n > job.Phases(iph).Pattern.size()) {
      Show_Message(" => W A R N I N G: Dlim not applied!");
    } else {
      job.Phases(iph).Pattern(n).D_Limit = d;
    }
    at = line.find("DLIM", at + 2);
  }
}

// The multiplier after an item word: from `from` to the end, 1 when none.
float multiplier(const std::string& line, size_t from) {
  float m = 1.0f;
  if (!read_real(sub(line, from), m)) m = 1.0f;
  return m;
}

void add_label(Commands& c, List l, const std::string& label) {
  auto& v = c.labels[static_cast<size_t>(l)];
  if (static_cast<int>(v.size()) >= Max_Labels) {
    Show_Message(" => W A R N I N G: more than 48 atom labels in one VARY/FIX list, ignored: " + label);
    return;
  }
  v.push_back(label);
}

// Collects items tied to one atom: "VARY xyz_Fe1 b_O1" puts Fe1 in L_VARY_XYZ and O1 in L_VARY_B.
// A label ends at the next blank and is cut to 6 characters.
void labels_of(Commands& c, const std::string& line, size_t from, bool vary) {
  struct Item {
    const char* word;
    List vary_list, fix_list;
  };
  // The blank in " z_" is needed because "xyz_Fe1" contains "z_": without it, that item would also
  // enter Fe1 in the z list.
  const Item items[5] = {{"xyz_", L_VARY_XYZ, L_FIX_XYZ},
                         {"x_", L_VARY_X, L_FIX_X},
                         {"y_", L_VARY_Y, L_FIX_Y},
                         {" z_", L_VARY_Z, L_FIX_Z},
                         {"b_", L_VARY_B, L_FIX_B}};
  for (const auto& it : items) {
    const size_t w = std::string(it.word).size();
    size_t at = line.find(it.word, from);
    while (at != std::string::npos) {
      const size_t start = at + w;
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      const std::string label = line.substr(start, std::min<size_t>(end - start, 6));
      add_label(c, vary ? it.vary_list : it.fix_list, label);
      at = line.find(it.word, start);
    }
  }
}

// An item word that counts when the character after it is not "_".
size_t item_at(const std::string& line, const char* word, size_t from, size_t to) {
  const size_t at = line.find(word, from);
  // The bound keeps an item that follows FIX from being counted for the VARY part before it.
  if (at == std::string::npos || at >= to) return std::string::npos;
  return at;
}

// Reads the commands written inside the phase name, where VARY and FIX may share one line. The
// VARY part is read when it comes before FIX or stands alone, and it ends where FIX begins.
void name_line(Commands& c, const std::string& line) {
  const size_t v = line.find("VARY"), f = line.find("FIX");
  if (v != std::string::npos && (f == std::string::npos || f > v)) {
    const size_t to = f == std::string::npos ? line.size() : f;
    if (size_t a = item_at(line, "xyz", v, to); a != std::string::npos) {
      c.vary_xyz = true;
      // The text is cut at FIX so the multiplier can't come from the FIX part. "VARY xyz 0.5 FIX
      // cell" gives 0.5. In "VARY xyz cell" the next token is no number, so the multiplier is 1.
      c.m_xyz = multiplier(line.substr(0, to), a + 4);
    }
    if (size_t a = item_at(line, "mxmymz", v, to); a != std::string::npos) {
      c.vary_mom = true;
      c.m_mom = multiplier(line.substr(0, to), a + 7);
    }
    // The search starts behind the four letters of the keyword.
    if (size_t a = item_at(line, "b", v + 4, to); a != std::string::npos) {
      c.vary_b = true;
      c.m_b = multiplier(line.substr(0, to), a + 2);
    }
    if (item_at(line, "cell", v, to) != std::string::npos) c.vary_cell = true;
  }
  if (f != std::string::npos) {
    const size_t to = line.size();
    if (item_at(line, "xyz", f, to) != std::string::npos) c.fix_xyz = true;
    if (item_at(line, "mxmymz", f, to) != std::string::npos) c.fix_mom = true;
    if (item_at(line, "b", f + 3, to) != std::string::npos) c.fix_b = true;
    if (item_at(line, "cell", f, to) != std::string::npos) c.fix_cell = true;
  }
}

// Finds a word that acts on the whole phase. One followed by "_", as in "xyz_Fe1", names a single
// atom and is left to labels_of.
bool plain_item(const std::string& line, const char* word, size_t from, size_t& at) {
  at = line.find(word, from);
  if (at == std::string::npos) return false;
  const size_t next = at + std::string(word).size();
  return next >= line.size() || line[next] != '_';
}

std::vector<std::string> words_of(const std::string& text, int max_words, size_t width) {
  // One place more than the limit lets the caller see that there were too many words and warn
  // before cutting the list.
  korv::Array1<std::string> dire(max_words + 1, korv::blank_text(width));
  int n = 0;
  korv::getword(text, dire, n);
  std::vector<std::string> w;
  for (int i = 1; i <= std::min(n, max_words + 1); ++i) w.emplace_back(korv::trimmed(dire(i)));
  return w;
}

// Reads one command line, chosen by its first four characters, so "FIX " with a blank and "FIX_"
// are different commands. Flags and labels add up over the lines of a phase, while a later FIX_ or
// SAME line replaces the lists of an earlier one. SAME also takes new numbers from lcode.
void command_line(Commands& c, std::string& stored, Job_Model_Type& job, int iph, int& lcode) {
  const std::string line = stored;  // parsed from a copy
  const std::string head = line.substr(0, std::min<size_t>(4, line.size()));
  if (head == "DLIM") {
    dlim(line, job, iph);
  } else if (head == "VARY") {
    size_t at = 0;
    if (plain_item(line, "xyz", 4, at)) {
      c.vary_xyz = true;
      c.m_xyz = multiplier(line, at + 4);
    }
    if ((at = line.find("mxmymz", 4)) != std::string::npos) {
      c.vary_mom = true;
      c.m_mom = multiplier(line, at + 6);
    }
    if (plain_item(line, "b", 4, at)) {
      c.vary_b = true;
      c.m_b = multiplier(line, at + 2);
    }
    if (line.find("cell", 4) != std::string::npos) c.vary_cell = true;
    labels_of(c, line, 4, true);
  } else if (head == "FIX ") {
    size_t at = 0;
    if (plain_item(line, "xyz", 4, at)) c.fix_xyz = true;
    if (plain_item(line, "b", 4, at)) c.fix_b = true;
    if (line.find("cell", 4) != std::string::npos) c.fix_cell = true;
    labels_of(c, line, 4, false);
  } else if (head == "FIX_") {
    auto w = words_of(sub(line, 7), Max_Fix_Types, 4);
    if (static_cast<int>(w.size()) > Max_Fix_Types) {
      Show_Message(" => W A R N I N G: FIX_ takes at most 10 scattering types; the others are ignored");
      w.resize(Max_Fix_Types);
    }
    for (auto& s : w) s = s.substr(0, std::min<size_t>(4, s.size()));
    c.fix_types = w;
  } else if (head == "SAME") {
    auto w = words_of(sub(line, 9), Max_Same_Words, 12);
    if (static_cast<int>(w.size()) > Max_Same_Words) {
      Show_Message(" => W A R N I N G: SAME takes at most 20 words; the others are ignored");
      w.resize(Max_Same_Words);
    }
    c.same_words = w;
    c.same_numbers.clear();
    // One new number for each complete pair: with lcode 10, "Fe 0.5 O -0.3" gives Fe 11 and O 12.
    // A last word without a partner gets none.
    for (size_t p = 0; p + 1 < w.size(); p += 2) c.same_numbers.push_back(++lcode);
    // A negative value sets Biso in this run; the stored line keeps the
    // value without its sign, every other character as written.
    size_t from = 9;  // the words stand in order from column 10
    for (size_t p = 0; p < w.size(); ++p) {
      size_t at = stored.find(w[p], from);
      // Accepts the match only as a whole word, bounded by blanks or the line's ends, so that "O"
      // is not found inside "Co".
      while (at != std::string::npos &&
             !((at == 9 || stored[at - 1] == ' ') &&
               (at + w[p].size() >= stored.size() || stored[at + w[p].size()] == ' '))) {
        at = stored.find(w[p], at + 1);
      }
      if (at == std::string::npos) break;
      from = at + w[p].size();
      float v = 0.0f;
      // The sign is overwritten with a blank and not erased, which keeps the length and the later
      // columns: "-0.3" becomes " 0.3". same_words still holds the signed text that atom_step
      // needs.
      if (p % 2 == 1 && w[p][0] == '-' && read_real(w[p], v)) stored[at] = ' ';
    }
  }
}

bool in_list(const Commands& c, List l, const std::string& label) {
  for (const auto& s : c.labels[static_cast<size_t>(l)]) {
    if (s == label) return true;
  }
  return false;
}

// Takes the next free number with multiplier 1: lcode 7 becomes 8 and the codeword is 81.0.
float new_code(int& lcode) { return static_cast<float>(10 * ++lcode) + 1.0f; }

// Atoms of these N_t keep their thermal parameters as six betas in slots 13 to 18; the others use
// Biso in slot 4.
bool anisotropic(int nt) { return nt == 2 || nt == 3 || nt == 5; }

// Frees the thermal parameters that are still fixed, each under a number of its own. Nonzero
// codewords stay as they are, so a second call for the same atom changes nothing.
void vary_b(Refine_Atom_Type& at, int& lcode) {
  if (anisotropic(at.N_t)) {
    for (int s = 13; s <= 18; ++s) {
      if (std::fabs(at.Codes(s)) < 0.001f) at.Codes(s) = new_code(lcode);
    }
  } else if (std::fabs(at.Codes(4)) < 0.001f) {
    at.Codes(4) = new_code(lcode);
  }
}

// Sets the codewords of atom ia, whose phase starts after atom a0. The order decides conflicts:
// VARY fills only zero codewords, then FIX_ types, SAME and the FIX items overwrite, and the
// symmetry constraints come last. Atoms must be handled in ascending order, because an atom on an
// occupied site copies the finished codewords of an earlier one.
void atom_step(const Commands& c, Job_Model_Type& job, int iph, int a0, int ia, int& lcode,
               std::optional<int> unit) {
  auto& ph = job.Phases(iph);
  auto& at = job.Atoms(ia);
  const std::string label(korv::trimmed(at.Label));
  // A negative N_t asks for betas made from Biso. This comes before vary_b, which sees an
  // anisotropic atom only once N_t is positive. Slot 4 is cleared as the betas take over.
  if (at.N_t == -2 || at.N_t == -3 || at.N_t == -5) {
    at.N_t = -at.N_t;
    korv::Vec<float, 6> b, bc;
    Set_Betas_From_Biso(ph.Cell, at.Values(4), at.Codes(4), b, bc);
    for (int i = 1; i <= 6; ++i) {
      at.Values(12 + i) = b(i);
      at.Codes(12 + i) = bc(i);
    }
    at.Values(4) = 0.0f;
    at.Codes(4) = 0.0f;
  }
  if (c.vary_b) vary_b(at, lcode);
  if (in_list(c, L_VARY_B, label)) vary_b(at, lcode);
  // Looks backwards within the phase for an atom of the same N_t whose coordinates agree to 0.001.
  // Coordinates are compared as written, without lattice translations.
  for (int prev = ia - 1; prev > a0; --prev) {
    const auto& o = job.Atoms(prev);
    bool same = o.N_t == at.N_t;
    for (int i = 1; i <= 3 && same; ++i) same = std::fabs(o.Values(i) - at.Values(i)) <= 0.001f;
    if (!same) continue;
    // Sharing the codewords makes both atoms move together. Taking over the exact coordinates
    // removes the small difference that the comparison allowed.
    for (int i = 1; i <= 3; ++i) {
      at.Values(i) = o.Values(i);
      at.Codes(i) = o.Codes(i);
    }
    if (at.N_t == 0) {
      at.Codes(4) = o.Codes(4);
    } else {
      for (int s = 13; s <= 18; ++s) at.Codes(s) = o.Codes(s);
    }
    // The earlier atom has been through the commands and constraints below, so they are not run
    // again here.
    return;
  }
  const korv::Vec3f x{{at.Values(1), at.Values(2), at.Values(3)}};
  // Worked out once, since the position, beta and moment constraints below all use the same site.
  const Site_Stabilizer st = Site_Stabilizer_Of(x, ph.SpG);
  // Fills a codeword only when it is zero. The labelled items come first with 1.0, so with "VARY
  // xyz_Fe1" and "VARY xyz 0.5" Fe1 keeps 1.0 and the other atoms get 0.5. Such values are below
  // 10 and carry no parameter number yet.
  auto vary_pos = [&](int i, float v) {
    if (std::fabs(at.Codes(i)) < 0.001f) at.Codes(i) = v;
  };
  if (in_list(c, L_VARY_XYZ, label)) {
    for (int i = 1; i <= 3; ++i) vary_pos(i, 1.0f);
  }
  if (in_list(c, L_VARY_X, label)) vary_pos(1, 1.0f);
  if (in_list(c, L_VARY_Y, label)) vary_pos(2, 1.0f);
  if (in_list(c, L_VARY_Z, label)) vary_pos(3, 1.0f);
  if (c.vary_xyz) {
    for (int i = 1; i <= 3; ++i) vary_pos(i, c.m_xyz);
  }
  if (c.vary_mom && (at.N_t == 1 || at.N_t == 3)) {
    for (int i = 6; i <= 8; ++i) vary_pos(i, c.m_mom);
  }
  const std::string type(korv::trimmed(at.Typ));
  for (const auto& t : c.fix_types) {
    if (t == type) {
      // A type named by FIX_ has every codeword of the atom cleared, not just the position. A SAME
      // pair for that type can still free Biso afterwards.
      at.Codes.fill(0.0f);
      break;
    }
  }
  for (size_t p = 0; p + 1 < c.same_words.size(); p += 2) {
    const std::string& t = c.same_words[p];
    // The SAME word is cut to four characters before it is compared with the atom type.
    if (t.substr(0, std::min<size_t>(4, t.size())) != type) continue;
    float v = 0.0f;
    // A negative value means "set Biso to this size": -0.3 stores 0.3. A positive value leaves
    // Biso alone and the pair just ties the codewords.
    if (read_real(c.same_words[p + 1], v) && v < 0.0f) at.Values(4) = -v;
    // Every atom of the type gets the same codeword, for example 121.0 for number 12, and so
    // refines one common parameter. The first matching pair is used.
    at.Codes(4) = static_cast<float>(10 * c.same_numbers[p / 2]) + 1.0f;
    break;
  }
  auto fix_betas_or_biso = [&] {
    if (anisotropic(at.N_t)) {
      for (int s = 13; s <= 18; ++s) at.Codes(s) = 0.0f;
    } else {
      at.Codes(4) = 0.0f;
    }
  };
  if (in_list(c, L_FIX_XYZ, label)) {
    for (int i = 1; i <= 3; ++i) at.Codes(i) = 0.0f;
  }
  if (in_list(c, L_FIX_X, label)) at.Codes(1) = 0.0f;
  if (in_list(c, L_FIX_Y, label)) at.Codes(2) = 0.0f;
  if (in_list(c, L_FIX_Z, label)) at.Codes(3) = 0.0f;
  if (in_list(c, L_FIX_B, label)) fix_betas_or_biso();
  if (c.fix_xyz) {
    for (int i = 1; i <= 3; ++i) at.Codes(i) = 0.0f;
  }
  if (c.fix_mom) {
    for (int i = 6; i <= 8; ++i) at.Codes(i) = 0.0f;
  }
  if (c.fix_b) {
    at.Codes(4) = 0.0f;
    if (anisotropic(at.N_t)) {
      for (int s = 13; s <= 18; ++s) at.Codes(s) = 0.0f;
    }
  }
  // The constraints run on the final codewords, after every VARY and FIX. Get_atompos_ctr works on
  // a copy that is written back, and lcode is handed on for numbering. The coordinates themselves
  // are not changed, whereas betas and moments below are written back with their values.
  korv::Vec3f pc{{at.Codes(1), at.Codes(2), at.Codes(3)}};
  Get_atompos_ctr(x, ph.SpG, lcode, pc, st, unit);
  for (int i = 1; i <= 3; ++i) at.Codes(i) = pc(i);
  if (anisotropic(at.N_t)) {
    korv::Vec<float, 6> b, bc;
    for (int i = 1; i <= 6; ++i) {
      b(i) = at.Values(12 + i);
      bc(i) = at.Codes(12 + i);
    }
    get_atombet_ctr(x, b, ph.SpG, lcode, bc, st, unit);
    for (int i = 1; i <= 6; ++i) {
      at.Values(12 + i) = b(i);
      at.Codes(12 + i) = bc(i);
    }
  }
  // Moments invariant under the site's magnetic operators, with the site's
  // stabilizer in the space group: a phase's magnetic space group lists its
  // operators in the order of the space group made from it.  A phase
  // without a magnetic space group has no magnetic operators: its moment
  // codewords are numbered and left free.
  const korv::Magnetic_Space_Group_Type& mg = ph.Pcr.Magnetic_Group.Group;
  const bool moment_site = at.N_t == 1 || (at.N_t == 3 && ph.Magnetic_Group);
  if (ph.Jbt != -10 && moment_site) {
    korv::Vec3f m{{at.Values(6), at.Values(7), at.Values(8)}};
    korv::Vec3f mc{{at.Codes(6), at.Codes(7), at.Codes(8)}};
    korv::Get_Magnetic_Moment_Codes(x, m, mg, lcode, mc, st.n, &st.ptr, &st.atr, unit);
    for (int i = 1; i <= 3; ++i) {
      at.Values(5 + i) = m(i);
      at.Codes(5 + i) = mc(i);
    }
  }
}

}  // namespace

namespace {

// The debug file of the step: <control-file code>_debug.inf on unit 98,
// written anew and open only during the step.  A file that cannot be
// opened leaves the step without its listing.
struct Debug_File {
  static constexpr int Unit = 98;
  bool open = false;
  explicit Debug_File(bool on) {
    if (!on) return;
    const std::string code(korv::trimmed(Control_File_Code));
    open = Open_Run_Output(Unit, code + "_debug.inf");
    const std::string rule = "    " + std::string(65, '-');
    line(rule);
    line("    Debug symmetry constraints on PCR-file: " + code + ".pcr");
    line(rule);
  }
  // Closing here covers every way out of the step. Copying is deleted because two copies would
  // each close the unit.
  ~Debug_File() {
    if (open) Close_Run_Unit(Unit);
  }
  Debug_File(const Debug_File&) = delete;
  Debug_File& operator=(const Debug_File&) = delete;
  void line(const std::string& l) const {
    // Does nothing when the file is not open, so callers need no test of their own.
    if (open) korv::io::write_line(Unit, l);
  }
  // The unit the atom routines list their decisions on.
  std::optional<int> unit() const { return open ? std::optional<int>(Unit) : std::nullopt; }
};

std::string i_w(int v, int w) { return korv::io::fmt("(i" + std::to_string(w) + ")", v); }
// 1-based position of what in line from `from` on, 0 when absent.
int position(const std::string& line, const std::string& what, size_t from = 0) {
  const size_t at = line.find(what, from);
  return at == std::string::npos ? 0 : static_cast<int>(at - from + 1);
}

}  // namespace

// Runs the step over all phases of the job. With debug set, it also writes the listing.
void Set_Phase_Symmetry_Codes(bool debug, Job_Model_Type& job) {
  // Starting from the highest number already in use keeps new parameters from sharing a number
  // with existing ones.
  int lcode = Highest_Code_Number(job);
  // The library's comparison tolerance is 0.001 through the step and its
  // default afterwards, on every way out.
  struct Tolerance {
    Tolerance() { korv::set_epsg(0.001f); }
    ~Tolerance() { korv::set_epsg_default(); }
    Tolerance(const Tolerance&) = delete;
    Tolerance& operator=(const Tolerance&) = delete;
  } tolerance;
  Debug_File dbg(debug);
  const int nph = std::clamp(job.Options.Nph, 0, job.Phases.size());
  int a0 = 0;
  for (int iph = 1; iph <= nph; ++iph) {
    auto& ph = job.Phases(iph);
    // Phases take their atoms one after another from a single list, a0 being the count before this
    // phase. The clamp keeps a phase that claims more atoms than remain from reading past the end.
    const int nat = std::clamp(ph.Nat, 0, std::max(job.Atoms.size() - a0, 0));
    if (ph.Minus_K) {
      if (2 * ph.Nvk > ph.Kvec_Values.extent(1)) {
        Show_Message(" => W A R N I N G: no room for the -k vectors of phase " + std::to_string(iph) +
                     "; the list is left as read");
        ph.Minus_K = false;  // nothing appended: the writer gives the list back whole
      } else {
        for (int i = 1; i <= ph.Nvk; ++i) {
          for (int k = 1; k <= 3; ++k) {
            float& c = ph.Kvec_Codes(i, k);
            if (job.Options.Aut && static_cast<int>(std::fabs(c) / 10.0f) == 0 && std::fabs(c) > 1.0e-4f) {
              // A codeword with a multiplier but no number gets a number here, before it is
              // copied: -0.5 with lcode 4 becomes -50.5.
              c = (c < 0 ? -1.0f : 1.0f) * (std::fabs(c) + static_cast<float>(10 * ++lcode));
            }
            ph.Kvec_Values(ph.Nvk + i, k) = -ph.Kvec_Values(i, k);
            // The -k vector carries the same number with the opposite sign, so -50.5 is matched by
            // 50.5 and both vectors shift in opposite directions as one parameter.
            ph.Kvec_Codes(ph.Nvk + i, k) = -c;
          }
        }
        // Doubled only after the loop, which uses the old count both as its bound and as the
        // offset of the new entries: with 2 vectors, the -k ones become 3 and 4.
        ph.Nvk *= 2;
      }
    }
    const std::string names(korv::trimmed(ph.Phase_Name));
    dlim(names, job, iph);
    dbg.line("");
    dbg.line("");
    dbg.line("    Space Group        of phase: " + i_w(iph, 4) + "    " + korv::fixed_text(ph.SpG.HM_Symbol, 20));
    dbg.line("    Space Group number of phase: " + i_w(iph, 4) + " -> " + i_w(ph.SpG.Spg_Number, 3));
    dbg.line("    Hall Symbol of Space Group : " + korv::fixed_text(ph.SpG.Hall_Symbol, 16));
    dbg.line("    Maximum_Lcode before CELL_const: " + i_w(lcode, 4));
    if (job.Options.Aut) {
      Commands c;
      // The phase name is read before the command lines, so a multiplier given on a command line
      // replaces the one from the name.
      name_line(c, names);
      for (int l = 0; l < ph.N_Command_Lines && l < static_cast<int>(ph.Phase_Commands.size()); ++l) {
        command_line(c, ph.Phase_Commands[static_cast<size_t>(l)], job, iph, lcode);
      }
      if (dbg.open) {
        const int vary = position(names, "VARY"), fix = position(names, "FIX");
        const size_t from = fix > 0 ? static_cast<size_t>(fix - 1) : 0;
        dbg.line(" => Positions of VARY and FIX: " + i_w(vary, 3) + i_w(fix, 3) + "  " + names);
        dbg.line(" => " + names + i_w(position(names, " xyz", from), 3) + " <-- Position of xyz");
        dbg.line(" => " + names + i_w(position(names, " mxmymz", from), 3) + " <-- Position of mxmymz");
        dbg.line("    Multiplier for    xyz: " + korv::io::fmt("(f8.4)", c.m_xyz));
        dbg.line("    Multiplier for      b: " + korv::io::fmt("(f8.4)", c.m_b));
        dbg.line("    Multiplier for mxmymz: " + korv::io::fmt("(f8.4)", c.m_mom));
      }
      for (int ip = 1; ip <= job.Patterns.size(); ++ip) {
        // Each pattern has its own cell codewords for the phase in slots 6 to 11, so the cell
        // commands and constraints are repeated for every pattern. FIX is applied after VARY and
        // wins when both are given.
        auto& codes = job.Patterns(ip).Phase(iph).Params.Codes;
        if (c.vary_cell) {
          for (int s = 6; s <= 11; ++s) {
            if (std::fabs(codes(s)) < 0.001f) codes(s) = 1.0f;
          }
        }
        if (c.fix_cell) {
          for (int s = 6; s <= 11; ++s) codes(s) = 0.0f;
        }
        Apply_Cell_Constraints(iph, ip, &lcode, job);
      }
      dbg.line("    Maximum_Lcode  after CELL_const: " + i_w(lcode, 4));
      const int jbt = ph.Jbt;
      // For other values of Jbt the atoms keep the codewords they were read with. The cell
      // commands above have still been applied.
      if (jbt == 0 || jbt == 6 || jbt == -6 || jbt == 10 || jbt == -10) {
        korv::latsym(ph.SpG.Lattice_Letter);  // the phase's centring as the current lattice
        for (int ia = a0 + 1; ia <= a0 + nat; ++ia) atom_step(c, job, iph, a0, ia, lcode, dbg.unit());
        dbg.line("    Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr: " + i_w(lcode, 4));
      }
    }
    // Advances by the phase's full atom count even when nat was clamped. Any phase after a clamped
    // one then finds no atoms left and gets nat 0.
    a0 += std::max(ph.Nat, 0);
  }
  Codeword_State.Maximum_Lcode = lcode;
}

}  // namespace refine
