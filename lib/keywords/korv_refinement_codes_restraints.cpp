/*
 * Turns DFIX, AFIX and TFIX lines into records in three global restraint lists. A first pass
 * counts the groups the lines can hold and sizes the lists, and the line readers then append to
 * them. Allocation must therefore come first: without it a reader returns silently, and repeating
 * it discards what was read. One template serves all three kinds, with the group size as its
 * parameter and the limits, defaults and messages in a Reader_Setup.
 */
#include "korv_refinement_codes_restraints.h"

#include <algorithm>
#include <string>
#include <vector>

#include "korv_string_utilities.h"

namespace korv {

namespace {

// Words after the keyword of a line whose first four characters are key
// (upper case); -1 when the line is no such line.
int words_after(std::string_view line, std::string_view key) {
  std::string t = fixed_text(adjustl(line), 132);
  if (u_case(t.substr(0, 4)) != key) return -1;
  // Drops the keyword, so the count covers the target, an optional sigma and the labels.
  cutst(t);
  static Array1<std::string> dire(64, blank_text(30));
  int n = 0;
  getword(t, dire, n);
  return std::min(n, dire.size());
}

// Old records are discarded even when total is 0, so allocated is true exactly when the list has
// room.
template <class R>
void start_list(Array1<R>& list, bool& allocated, int& count, int total) {
  count = 0;
  allocated = total > 0;
  list = total > 0 ? Array1<R>(total) : Array1<R>();
}

struct Totals {
  int angle = 0, distance = 0, torsion = 0;
};

// Adds to the totals without clearing them, so several sets can be summed. The line counters may
// be null when the caller wants totals only.
void count_lines(const File_Lines_Type& f, Totals& t, int* dl, int* al, int* tl) {
  for (int i = 1; i <= std::min(f.nlines, f.line.size()); ++i) {
    const std::string& line = f.line(i);
    int n = words_after(line, "AFIX");
    if (n >= 0) {
      // The division absorbs the target and an optional sigma: 4 or 5 words give 1 angle, 7 or 8
      // give 2.
      t.angle += n / 3;
      if (al) ++*al;
    }
    n = words_after(line, "DFIX");
    if (n >= 0) {
      // Labels come in pairs, so the parity tells whether a sigma is present. "2.1 Fe1 Fe2" has 3
      // words and gives 1; "2.0 0.01 Fe1 Fe2" has 4 and gives 4/2 - 1 = 1.
      if (n % 2 == 1) t.distance += n / 2;
      else if (n >= 2) t.distance += n / 2 - 1;
      if (dl) ++*dl;
    }
    n = words_after(line, "TFIX");
    if (n >= 0) {
      t.torsion += n / 4;
      if (tl) ++*tl;
    }
  }
}

void allocate(const Totals& t) {
  start_list(Angle_Restraint_List, Angle_Restraints_Allocated, Angle_Restraint_Count, t.angle);
  start_list(Distance_Restraint_List, Distance_Restraints_Allocated, Distance_Restraint_Count, t.distance);
  start_list(Torsion_Restraint_List, Torsion_Restraints_Allocated, Torsion_Restraint_Count, t.torsion);
}

struct Reader_Setup {
  const char* keyword;
  int max_words;
  float default_sigma;
  float least_sigma;
  const char* first_atom;
  const char* not_found;
  const char* bad_value;
  const char* no_labels;
};

// One restraint line into list/count (records of G atoms).
template <int G, class R>
void read_restraints(std::string_view text, const Atom_List_Type& atoms, const Reader_Setup& s, Array1<R>& list,
                     bool allocated, int& count) {
  if (len_trim(text) == 0 || !allocated) return;
  const std::string line(trimmed(text));
  static Array1<std::string> dire(30, blank_text(30));
  // The buffer is static, so words left from an earlier line are blanked first.
  for (auto& w : dire) w = blank_text(30);
  int n = 0;
  getword(line, dire, n);
  if (n > s.max_words) {
    set_parser_error(std::string(s.bad_value) + "more than " + std::to_string(s.max_words) + " words: " + line);
    return;
  }
  static Array1<float> v(5, 0.0f);
  static Array1<int> iv(5, 0);
  int nv = 0;
  GETNUM(trimmed(dire(1)), v, iv, nv);
  if (nv != 1) {
    set_parser_error(s.bad_value + line);
    return;
  }
  // Saved now because the next GETNUM call reuses v.
  const float target = v(1);
  float sigma = s.default_sigma;
  int f = 2;
  if (n >= 2) {
    GETNUM(trimmed(dire(2)), v, iv, nv);
    // A second word that is not a single number is taken as the first label: f stays 2 and the
    // default sigma holds.
    if (nv == 1) {
      sigma = std::max(v(1), s.least_sigma);  // a zero or negative one too
      f = 3;
    }
  }
  if (n < f) {
    set_parser_error(s.no_labels + line);
    return;
  }
  const int natoms = std::min(atoms.natoms, atoms.atom.size());
  // Rounds up, so an incomplete last group is still visited. With G = 2 and f = 3, n = 4 gives 1
  // group and n = 5 gives 2; the missing label stays empty, matches no atom and fails the line.
  const int groups = (n - f) / G + 1;
  // Groups wait here until the whole line has passed, so an error in a later group leaves the list
  // as it was.
  static std::vector<R> kept;
  kept.clear();
  for (int gi = 0; gi < groups; ++gi) {
    R r;
    std::string labels[G];
    for (int j = 0; j < G; ++j) {
      const int w = f + gi * G + j;
      std::string word = w <= n ? std::string(trimmed(dire(w))) : std::string();
      const size_t u = word.find('_');
      if (u != std::string::npos) {
        if (j == 0) {
          set_parser_error(s.first_atom + line);
          return;
        }
        // Code j belongs to atom j + 1 of the group, as the first atom has none. "Fe2_1.565"
        // stores "_1.565" and leaves the label "Fe2".
        r.symmetry_code(j) = fixed_text(word.substr(u), 8);
        word = word.substr(0, u);
      }
      labels[j] = u_case(word);
    }
    // The scan stops at the first atom at which every label has a position;
    // a label met twice up to there takes its later atom.
    bool has[G] = {};
    int found = 0;
    for (int k = 1; k <= natoms && found < G; ++k) {
      const std::string l = u_case(trimmed(atoms.atom(k).label));
      // All labels are tested against each atom without stopping at a match, so a label repeated
      // within a group is found for both places.
      for (int j = 0; j < G; ++j)
        if (!labels[j].empty() && labels[j] == l) {
          r.atom_index(j + 1) = k;
          if (!has[j]) {
            has[j] = true;
            ++found;
          }
        }
    }
    if (found < G) {
      set_parser_error(std::string(s.not_found) + line + " not found in the asymmetric unit");
      return;
    }
    r.observed = target;
    r.sigma = sigma;
    // The address identifies the atom list later, so the list must not move while its restraints
    // are in use.
    r.read_with = reinterpret_cast<std::uintptr_t>(&atoms);
    kept.push_back(r);
  }
  const int need = count + static_cast<int>(kept.size());
  if (need > list.size()) {
    // At least doubles the size, so repeated appends copy less often: a full list of 2 that needs
    // 3 grows to 4.
    Array1<R> grown(std::max(need, 2 * list.size()));
    for (int i = 1; i <= count; ++i) grown(i) = list(i);
    list = std::move(grown);
  }
  for (const R& r : kept) list(++count) = r;
}

// Twenty words hold a target, a sigma and nine pairs. No max_words may exceed 30, the size of the
// word buffer in read_restraints.
const Reader_Setup distance_setup{"DFIX", 20, 0.02f, 0.0001f,
                                  " The first atom in DFIX command must belong to the asymmetric unit: ",
                                  "  Some atom names in", "Error in DFIX line: ", "Illegal DFIX command  "};
const Reader_Setup angle_setup{"AFIX", 30, 0.2f, 0.001f,
                               " The first atom in AFIX command must belong to the asymmetric unit: ",
                               "  Some atom names in ", "Error in AFIX line: ", "Illegal AFIX command  "};
const Reader_Setup torsion_setup{"TFIX", 30, 0.5f, 0.02f,
                                 " The first atom in TFIX must belong to the asymmetric unit: ",
                                 "  Some atom names in", "Error in TFIX line: ", "Illegal TFIX command  "};

}  // namespace

void Allocate_Restraints_From_Lines(const File_Lines_Type& lines) {
  Totals t;
  count_lines(lines, t, nullptr, nullptr, nullptr);
  allocate(t);
}

void Allocate_Restraints_From_Line_Sets(const Array1<File_Lines_Type>& sets, Array1<int>& distance_line_count,
                                        Array1<int>& angle_line_count, Array1<int>& torsion_line_count) {
  distance_line_count.fill(0);
  angle_line_count.fill(0);
  torsion_line_count.fill(0);
  // The shortest array sets the limit, so no index runs past its end. Elements beyond it keep the
  // 0 from fill.
  const int nsets = std::min({distance_line_count.size(), angle_line_count.size(), torsion_line_count.size(),
                              sets.size()});
  Totals t;
  for (int k = 1; k <= nsets; ++k)
    count_lines(sets(k), t, &distance_line_count(k), &angle_line_count(k), &torsion_line_count(k));
  // Runs once after all sets are counted, because every phase appends to the same three lists.
  allocate(t);
}

void Read_Distance_Restraints(std::string_view text, const Atom_List_Type& atoms) {
  read_restraints<2>(text, atoms, distance_setup, Distance_Restraint_List, Distance_Restraints_Allocated,
                     Distance_Restraint_Count);
}

void Read_Angle_Restraints(std::string_view text, const Atom_List_Type& atoms) {
  read_restraints<3>(text, atoms, angle_setup, Angle_Restraint_List, Angle_Restraints_Allocated,
                     Angle_Restraint_Count);
}

void Read_Torsion_Restraints(std::string_view text, const Atom_List_Type& atoms) {
  read_restraints<4>(text, atoms, torsion_setup, Torsion_Restraint_List, Torsion_Restraints_Allocated,
                     Torsion_Restraint_Count);
}

}  // namespace korv
