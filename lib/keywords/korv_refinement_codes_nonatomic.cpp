/*
 * Turns gfix and gvary lines into changes of code, multiplier and value in a list of non-atomic
 * parameters. Read_NonAtomic_Instructions picks the lines, Split_NonAtomic_Line cuts them,
 * Read_NonAtomic_Piece resolves labels and numbers, and Set_NonAtomic_Codes selects the entries
 * and changes them through Code_Setter. A code is a row number in the shared table of refinable
 * parameters, and releasing one moves the higher codes down, so a code must be read again after a
 * release. Failures travel through the shared parser error state, which the reading and setting
 * functions reset when they start.
 */
#include "korv_refinement_codes_nonatomic.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "korv_refinement_codes_internal.h"
#include "korv_refinement_codes_table.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

// Adding 100 before the second remainder keeps negative blocks within 0..99: 7 gives "07", 112
// gives "12" and -1 gives "99".
std::string suffix_of(int block) {
  char s[8];
  std::snprintf(s, sizeof s, "%02d", ((block % 100) + 100) % 100);
  return s;
}

int size_of(const NonAtomic_Parameter_List_Type& list) { return std::min(list.num_params, list.params.size()); }

std::string lower_name(const NonAtomic_Parameter_Type& p) { return l_case(trimmed(p.name)); }

bool starts(const std::string& s, std::string_view head) { return s.compare(0, head.size(), head) == 0; }

// First entry whose name, in upper case, contains label (upper case,
// trimmed).
int find_entry(const std::string& label, const NonAtomic_Parameter_List_Type& list) {
  for (int k = 1; k <= size_of(list); ++k)
    if (u_case(trimmed(list.params(k).name)).find(label) != std::string::npos) return k;
  return 0;
}

// Returns the 1-based position of the first occurrence that stands between blanks or string ends,
// or 0. In "GSIZE SIZE" the key SIZE is first met inside GSIZE and rejected because G precedes it;
// the search resumes one character on and returns 7.
int find_key(const std::string& u, const std::string& key) {
  size_t from = 0;
  while (true) {
    const size_t p = u.find(key, from);
    if (p == std::string::npos) return 0;
    const size_t e = p + key.size();
    if ((p == 0 || u[p - 1] == ' ') && (e >= u.size() || u[e] == ' ')) return static_cast<int>(p) + 1;
    from = p + 1;
  }
}

struct Code_Setter {
  NonAtomic_Parameter_List_Type& list;
  float low, high, step;
  int condition;

  // Adds a table row whatever code the entry has, so callers first check that the code is 0.
  void Vary_NonAtomic_Parameter(int i) {
    NonAtomic_Parameter_Type& p = list.params(i);
    p.code = Append_Refinable_Parameter(p.value, p.name, low, high, step, condition, i);
    p.multiplier = 1.0f;
  }
  void vary_uncoded(int i) {
    if (list.params(i).code == 0) Vary_NonAtomic_Parameter(i);
  }
  // Entry i takes the code of entry master (released from its own first).
  void Tie_NonAtomic_Parameter(int i, int master) {
    NonAtomic_Parameter_Type& p = list.params(i);
    // No release if the entry already shares the master's code, since that would take the code
    // from the master too.
    if (p.code != 0 && p.code != list.params(master).code) Fix_NonAtomic_Code(p.code, list);
    // Read after the release, which may have renumbered the master: if the entry held 1 and the
    // master 2, the master now has 1.
    p.code = list.params(master).code;
    p.multiplier = p.code != 0 ? 1.0f : 0.0f;
  }
  void fix(int i) {
    if (list.params(i).code != 0) Fix_NonAtomic_Code(list.params(i).code, list);
  }
};

}  // namespace

void Split_NonAtomic_Line(std::string_view line, int& n, Array1<std::string>& pieces) {
  n = 0;
  for (auto& p : pieces) p = blank_text(132);
  const std::string src = fixed_text(line, 150);
  const std::string u = u_case(src);
  int pos[Num_NonAtomic_Names];
  int order[Num_NonAtomic_Names];
  for (int k = 1; k <= Num_NonAtomic_Names; ++k) {
    pos[k - 1] = find_key(u, u_case(NonAtomic_Name(k)));
    order[k - 1] = k - 1;
  }
  // Positions count from 1 and an absent name has 0, so absent names sort to the front and the
  // last in order tells whether any name was found.
  std::stable_sort(order, order + Num_NonAtomic_Names, [&](int a, int b) { return pos[a] < pos[b]; });
  // n counts on when the array is full, so readers of pieces must limit their index.
  auto store = [&](int i, int j) {
    ++n;
    if (n <= pieces.size()) pieces(n) = fixed_text(adjustl(slice(src, i, j)), 132);
  };
  if (pos[order[Num_NonAtomic_Names - 1]] == 0) {
    n = 1;
    if (pieces.size() >= 1) pieces(1) = fixed_text(adjustl(line), 132);
    return;
  }
  // A piece runs from one found name to just before the next, the last one to the end. In "Scalef
  // 0.5 2.0 Qdamp" the names stand at 1 and 16, which gives columns 1 to 15 and 16 to 150. Text
  // before the first found name becomes a piece of its own.
  for (int j = 0; j < Num_NonAtomic_Names; ++j) {
    const int p = pos[order[j]];
    const int v = j + 1 < Num_NonAtomic_Names ? pos[order[j + 1]] : 0;
    if (p == 0) {
      if (v > 1) store(1, v - 1);
    } else if (j + 1 < Num_NonAtomic_Names && v > p) {
      store(p, v - 1);
    } else if (j + 1 == Num_NonAtomic_Names) {
      store(p, static_cast<int>(src.size()));
    }
  }
}

void Set_NonAtomic_Codes(int kind, std::string_view key, std::string_view name, float low, float high, float step,
                         int condition, NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> crystal,
                         std::optional<int> block) {
  Init_Err_Refinement_Codes();
  if (len_trim(name) == 0) {
    set_parser_error("No name for a parameter to be refined");
    return;
  }
  const std::string k(key.substr(0, static_cast<size_t>(len_trim(key))));
  const bool fix = k == "gfix", var = k == "gvar";
  if (!fix && !var) return;
  if (kind >= 9) {
    set_parser_error("Incompatible information for this Non-atomic parameter " + std::string(trimmed(name)));
    return;
  }
  if (kind < 0) return;
  const std::string suffix = block ? suffix_of(*block) : std::string();
  Code_Setter cs{list, low, high, step, condition};
  const int n = size_of(list);
  auto is_cell = [&](int i) {
    const std::string nm = lower_name(list.params(i));
    return nm.find("cell") != std::string::npos && (suffix.empty() || nm.find(suffix) != std::string::npos);
  };
  if (kind == 0) {
    const std::string want = l_case(trimmed(name));
    for (int i = 1; i <= n; ++i) {
      if (lower_name(list.params(i)) != want) continue;
      if (fix) {
        cs.fix(i);
        return;
      }
      // A coded entry is passed over, so with duplicate names the next uncoded one is varied; gfix
      // stops at the first match.
      if (list.params(i).code == 0) {
        cs.Vary_NonAtomic_Parameter(i);
        return;
      }
    }
    return;
  }
  if (kind == 2 && var && crystal) {
    int c = 0;
    for (int i = 1; i <= n && c == 0; ++i)
      if (is_cell(i)) c = i;
    if (c == 0) return;
    // The cell is addressed as c to c + 5, so c = 3 needs at least 8 entries. The check comes
    // before the first change.
    if (c + 5 > n) {
      set_parser_error("Six cell parameters are needed from " + std::string(trimmed(list.params(c).name)));
      return;
    }
    const std::string_view d = *crystal;
    const size_t blank = d.find(' ');
    // The system stands before the first blank: a description without one
    // names no system.
    const std::string system = blank == std::string_view::npos ? std::string() : std::string(trimmed(d.substr(0, blank)));
    const std::string setting =
        blank == std::string_view::npos ? std::string() : std::string(trimmed(adjustl(d.substr(blank + 1))));
    auto value = [&](int j) -> float& { return list.params(c + j).value; };
    if (system == "Triclinic") {
      for (int j = 0; j < 6; ++j) cs.vary_uncoded(c + j);
    } else if (system == "Monoclinic") {
      for (int j = 0; j < 3; ++j) cs.vary_uncoded(c + j);
      // The letters are tried in the order b, c, a; the first one found frees its angle and sets
      // the other two to 90. With none of them the lengths are varied and the angles keep their
      // values.
      if (setting.find('b') != std::string::npos) {
        value(3) = value(5) = 90.0f;
        cs.vary_uncoded(c + 4);
      } else if (setting.find('c') != std::string::npos) {
        value(3) = value(4) = 90.0f;
        cs.vary_uncoded(c + 5);
      } else if (setting.find('a') != std::string::npos) {
        value(4) = value(5) = 90.0f;
        cs.vary_uncoded(c + 3);
      }
    } else if (system == "Orthorhombic") {
      value(3) = value(4) = value(5) = 90.0f;
      for (int j = 0; j < 3; ++j) cs.vary_uncoded(c + j);
    } else if (system == "Tetragonal") {
      // b takes the value of a as well as its code, so both start equal: lengths 5.0, 5.2, 7.0
      // become 5.0, 5.0, 7.0 with codes 1, 1, 2 when the table was empty.
      value(1) = value(0);
      value(3) = value(4) = value(5) = 90.0f;
      cs.vary_uncoded(c);
      cs.Tie_NonAtomic_Parameter(c + 1, c);
      cs.vary_uncoded(c + 2);
    } else if ((system == "Trigonal" || system == "Hexagonal") && u_case(setting) == "R") {
      // Rhombohedral axes: a = b = c, alpha = beta = gamma.
      value(1) = value(2) = value(0);
      value(4) = value(5) = value(3);
      cs.vary_uncoded(c);
      cs.Tie_NonAtomic_Parameter(c + 1, c);
      cs.Tie_NonAtomic_Parameter(c + 2, c);
      cs.vary_uncoded(c + 3);
      cs.Tie_NonAtomic_Parameter(c + 4, c + 3);
      cs.Tie_NonAtomic_Parameter(c + 5, c + 3);
    } else if (system == "Trigonal" || system == "Hexagonal") {
      value(1) = value(0);
      value(3) = value(4) = 90.0f;
      value(5) = 120.0f;
      cs.vary_uncoded(c);
      cs.Tie_NonAtomic_Parameter(c + 1, c);
      cs.vary_uncoded(c + 2);
    } else if (system == "Cubic") {
      value(3) = value(4) = value(5) = 90.0f;
      value(1) = value(2) = value(0);
      cs.vary_uncoded(c);
      cs.Tie_NonAtomic_Parameter(c + 1, c);
      cs.Tie_NonAtomic_Parameter(c + 2, c);
    }
    // An unknown system leaves here too, so the general loop below does not vary its six entries.
    return;
  }
  bool first_bkg_done = false;
  for (int i = 1; i <= n; ++i) {
    const std::string nm = lower_name(list.params(i));
    bool sel = false;
    switch (kind) {
      case 1: sel = starts(nm, "bkg"); break;
      case 2: sel = is_cell(i); break;
      case 3: sel = nm == "up" || nm == "vp" || nm == "wp"; break;
      case 4: sel = starts(nm, "siz") || starts(nm, "gsiz"); break;
      case 5: sel = starts(nm, "str") || starts(nm, "lstr"); break;
      case 6: sel = starts(nm, "ext") || (fix && starts(nm, "bcext")); break;
      case 7: sel = starts(nm, "sc"); break;
      case 8: sel = true; break;
      default: break;
    }
    if (!sel) continue;
    if (fix) {
      // gfix bkg stops after the first background entry, even if that one had no code; gvary bkg
      // takes them all.
      if (kind == 1) {
        if (first_bkg_done) continue;
        first_bkg_done = true;
      }
      cs.fix(i);
    } else {
      cs.vary_uncoded(i);
    }
  }
}

void Read_NonAtomic_Piece(int kind, std::string_view key, std::string_view piece, std::string_view piece_name,
                          NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> crystal,
                          std::optional<int> block) {
  Init_Err_Refinement_Codes();
  if (len_trim(piece) == 0) {
    // A kind word alone arrives here, because the reader has cut it off; its group gets zero
    // bounds, step and condition. After a bare gfix the name is blank as well, which gives the
    // missing-name error.
    Set_NonAtomic_Codes(kind, key, piece_name, 0.0f, 0.0f, 0.0f, 0, list, crystal, block);
    return;
  }
  read_code_piece(
      piece,
      [&](const std::string& word, const Code_Bounds& b) {
        std::string label = u_case(trimmed(word));
        if (block) {
          const std::string s = suffix_of(*block);
          if (label.find(s) == std::string::npos) label += "_" + s;
        }
        const int e = find_entry(label, list);
        if (e == 0) {
          set_parser_error(" NonAtomic label not found for " + std::string(trimmed(piece)));
          return false;
        }
        Set_NonAtomic_Codes(kind, key, list.params(e).name, b.low, b.high, b.step, b.condition, list, crystal, block);
        // Tested after each label, because the next Set_NonAtomic_Codes call starts by resetting
        // the error state.
        return !Parser_Error_Flag;
      },
      [&](int n, const Code_Bounds& b) {
        if (n < 1 || n > 4) {
          set_parser_error("Maximum of 4 numbers in " + std::string(trimmed(piece_name)));
          return;
        }
        Set_NonAtomic_Codes(kind, key, piece_name, b.low, b.high, b.step, b.condition, list, crystal, block);
      });
}

void Read_NonAtomic_Instructions(const File_Lines_Type& lines, int first, int last,
                                 NonAtomic_Parameter_List_Type& list, std::optional<std::string_view> crystal,
                                 std::optional<int> block) {
  Init_Err_Refinement_Codes();
  static const char* kinds[8] = {"bkg", "cell", "uvw", "asize", "astrain", "extinct", "scalefs", "all"};
  const int hi = last_line(lines, last);
  for (int i = first_line(first); i <= hi; ++i) {
    std::string text;
    if (!instruction_line(lines, i, text)) continue;
    // Five characters are compared, so a bare "gfix" matches through its padding, while "gvar" is
    // not taken for "gvary".
    const std::string key = l_case(fixed_text(text, 5));
    const bool fix = key == "gfix ", var = key == "gvary";
    if (!fix && !var) continue;
    cutst(text);
    const bool read = read_pieces(text, Split_NonAtomic_Line, "pieces", [&](std::string& piece) {
      // Copied before the kind word is cut, since it is still needed as name and in messages. A
      // kind word counts only as the whole piece: "bkg 0.1" stays kind 0, and bkg is looked up as
      // a label.
      const std::string pname = fixed_text(l_case(trimmed(piece)), 20);
      int kind = 0;
      for (int w = 0; w < 8; ++w)
        if (std::string(trimmed(pname)) == kinds[w]) kind = w + 1;
      if (kind > 0) cutst(piece);
      Read_NonAtomic_Piece(kind, fix ? "gfix" : "gvar", piece, pname, list, var ? crystal : std::nullopt, block);
    });
    // Changes made by earlier pieces and lines stay when an error ends the reading.
    if (!read) return;
  }
}

}  // namespace korv
