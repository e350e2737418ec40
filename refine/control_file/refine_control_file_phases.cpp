// Control file: a phase's banner, name line, command block, phase lines,
// contributions, distance and bond-valence lines, space-group line and
// symmetry operators.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "korv_chemical_tables.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry_control.h"
#include "refine_control_file_body_internal.h"
#include "refine_control_file_magnetic_domains.h"
#include "refine_control_file_magnetic_symmetry.h"
#include "refine_messages.h"

namespace refine {

namespace pcr {

// A Shubnikov group is taken for Jbt -6 (the sign matters) or for Jbt 10 of either sign with Isy
// 2. The reader, Read_Phase_Symmetry and the writer all branch on this test, so a change here
// alters both how the block is read and how it is written back.
bool shubnikov_phase(int k) {
  const Refine_Phase_Type& ph = Job.Phases(k);
  return ph.Jbt == -6 || (std::abs(ph.Jbt) == 10 && ph.Isy == 2);
}

// Drops leading blanks and tabs and raises only the letters a to z, without the locale. Nothing
// else moves, so a position found in the result also holds in left() of the same text;
// apply_command depends on that.
std::string upper_left(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string s(text.substr(i));
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The sign of Jbt is ignored here, so -10 counts the same as 10.
bool magnetic_jbt(int jbt) {
  const int j = std::abs(jbt);
  return j == 1 || j == 5 || j == 10 || j == 15;
}

// One pattern qualifies by its own Irf, 4 or -4, while Cry 4 makes the blocks of every pattern
// qualify.
bool integrated_block(int p, int k) { return std::abs(in_pattern(p, k).Irf) == 4 || Job.Options.Cry == 4; }

// The reader makes the blocks of a pattern of integrated intensities, or of
// any pattern of a job with Cry not 0, integrated ones whatever Irf says.
bool written_integrated_block(int p, int k) {
  return integrated_block(p, k) || pat(p).Int != 0 || Job.Options.Cry != 0;
}

}  // namespace pcr

namespace {

namespace io = korv::io;
using korv::trimmed;
using namespace pcr;

// Same stripping as upper_left but with the case kept, for values such as file names that are
// taken from the text after the keyword was found in the raised copy.
std::string left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

// The result has exactly n characters: longer text is cut and shorter text filled with blanks.
// Callers rely on this to take fixed columns with substr, which throws when the start lies past
// the end.
std::string pad(std::string_view s, size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// substr clamps the length, so a text shorter than the prefix simply compares unequal.
bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The keyword lines of the command block.
bool apply_command(int k, const std::string& stored) {
  // Keywords are looked for anywhere in the line, not only at its start. CONTENT and NN_GRID are
  // tested on their own and let the tests below run as well; a LAYER word returns at once; the
  // remaining words form one chain in which the first match wins. A false result ends the reading
  // of the phase.
  Refine_Phase_Type& ph = phase(k);
  Pcr_Phase_Type& x = phase_extra(k);
  const std::string up = upper_left(stored);
  const std::string text = left(stored);
  if (size_t at = up.find("CONTENT"); at != std::string::npos) {
    // Pairs of a symbol and a number of atoms from column 8 on.
    std::vector<std::string> sym;
    // For "CONTENT Fe 2 O 3" the text from column 8 on splits into Fe, 2, O, 3, which gives the
    // symbols Fe and O with the numbers 2 and 3.
    std::vector<int> num;
    const std::string rest = stored.size() > 7 ? stored.substr(7) : std::string();
    std::vector<std::string> words;
    for (size_t i = 0; i < rest.size();) {
      while (i < rest.size() && rest[i] == ' ') ++i;
      size_t j = i;
      while (j < rest.size() && rest[j] != ' ') ++j;
      if (j > i) words.push_back(rest.substr(i, j - i));
      i = j;
    }
    bool ok = true;
    for (size_t w = 0; w + 1 < words.size() + 1 && w < words.size(); w += 2) {
      // A symbol left without a number at the end of the line is dropped, and the pairs before it
      // stay.
      if (w + 1 >= words.size()) break;
      if (static_cast<int>(sym.size()) >= Max_Content_Pairs) break;  // the first 30 pairs are read
      char* end = nullptr;
      const long n = std::strtol(words[w + 1].c_str(), &end, 10);
      // A number with anything behind its digits, such as 2.5, rejects the whole list, and the
      // contents held so far stay as they were. A number 0 instead just ends the list and keeps
      // the pairs already taken.
      if (*end != '\0') {
        ok = false;
        break;
      }
      if (n == 0) break;
      sym.push_back(words[w].substr(0, 2));
      num.push_back(static_cast<int>(n));
    }
    if (ok) {
      // Symbols, numbers, Content_Z and the count are replaced together so that they keep the same
      // length. Content_Z starts at 0 and is then filled by the symbol lookup.
      x.Content_Symbol = sym;
      x.Content_Number = num;
      x.Content_Z.assign(sym.size(), 0);
      for (size_t i = 0; i < sym.size(); ++i) {
        std::string s(2, ' ');
        korv::Get_Chemical_Symbol(sym[i], s, &x.Content_Z[i]);
      }
      x.Content_Count = static_cast<int>(sym.size());
      x.Content_Given = true;
    }
  }
  // The keyword has 7 characters and one separator follows, so the three values are read from 8
  // places after its start. The position comes from the raised text but is used in the unraised
  // one, which works because both lost the same leading blanks. The min keeps substr inside the
  // text when nothing follows.
  if (size_t at = up.find("NN_GRID"); at != std::string::npos) {
    int v[3] = {};
    const size_t from = at + 8;
    if (from > up.size() || Read_Free_Ints(std::string_view(text).substr(std::min(from, text.size())), 3, v) < 3) {
      Pcr_Error({io::message_fmt("(a,i3)", " Error reading the grid for density map in phase number: ", k)});
      return false;
    }
    for (int i = 1; i <= 3; ++i) x.NN_Grid(i) = v[i - 1];
  }
  struct Word {
    const char* w;
    int axis;
  };
  // The seven characters of the keyword are skipped and one integer, the order, must follow. The
  // axis is stored only once the order has been read, so a failed line leaves both fields
  // unchanged.
  for (const Word& w : {Word{"LAYER_A", 1}, Word{"LAYER_B", 2}, Word{"LAYER_C", 3}}) {
    if (size_t at = up.find(w.w); at != std::string::npos) {
      int order = 0;
      if (Read_Free_Ints(std::string_view(text).substr(std::min(at + 7, text.size())), 1, &order) < 1) {
        Pcr_Error({io::message_fmt("(a,i3)", " Error reading the order of the supercell in layered structure. Phase: ", k)});
        return false;
      }
      ph.Layer_Axis = w.axis;
      x.Layer_Order = order;
      return true;
    }
  }
  if (contains(up, "MAG_MERGE")) {
    x.Mag_Merge = true;
  } else if (contains(up, "EFF_MOMENT")) {
    ph.Eff_Moment = 1;
  } else if (contains(up, "SAVE_MAG_STRF")) {
    x.Save_Mag_Strf = true;
  } else if (contains(up, "MAG_ONLY")) {
    x.Mag_Only = true;
  } else if (contains(up, "MAGDOM")) {
    return Read_Domain_Command(k, stored);
  }
  return true;
}

// Reads the name line, then an optional block between COMMANDS and END. Lines that start with !
// before the name are skipped, but an empty line is accepted as a blank name.
bool read_name_and_commands(int k) {
  Refine_Phase_Type& ph = phase(k);
  std::string line;
  for (;;) {
    if (Pcr_Read_Raw(line) != io::io_ok) {
      Pcr_Error({io::message_fmt("(a,i3)", " Error reading the phase name in PCR file. Phase: ", k)});
      return false;
    }
    if (line.empty() || line[0] != '!') break;
  }
  // The name is held at a fixed 164 columns, which the later replacement of VARY xyz and FIX xyz
  // needs. MAG_ONLY is looked for in the first 132 columns only and has the same effect there as
  // in the command block.
  ph.Phase_Name = pad(line, 164);
  if (contains(upper_left(ph.Phase_Name.substr(0, 132)), "MAG_ONLY")) phase_extra(k).Mag_Only = true;
  for (;;) {
    if (Pcr_Read_Raw(line) != io::io_ok) {
      Pcr_Error({io::message_fmt("(a,i3)", " Error reading the command lines of Phase: ", k)});
      return false;
    }
    const std::string up = upper_left(line);
    // Both ! and # start a comment between the name and the block, whereas before the name only !
    // does.
    if (!up.empty() && (up[0] == '!' || up[0] == '#')) continue;
    // Without a command block this line already belongs to the phase items, so it is given back
    // for the next read; otherwise those items would be lost.
    if (!starts(up, "COMMANDS")) {
      Pcr_Give_Back(line);
      return true;
    }
    break;
  }
  ph.Phase_Commands.clear();
  int count = 0;
  for (;;) {
    if (Pcr_Read_Raw(line) != io::io_ok) {
      Pcr_Error({io::message_fmt("(a,i3)", " Error reading the command lines of Phase: ", k)});
      return false;
    }
    // Any line whose first letters are END closes the block, whatever follows, so the written END
    // COMMANDS is taken too. Inside the block lines starting with ! are counted and kept like the
    // others.
    if (starts(upper_left(line), "END")) break;
    ++count;
    // A command line keeps 132 columns; the values of a domain line read
    // freely after its colon, so a cut one would read other numbers.
    if (korv::len_trim(line) > Control_Line_Columns && contains(upper_left(line), "MAGDOM") &&
        Domain_Lines_Taken(k)) {
      Pcr_Error({io::message_fmt("(a,i3)", " Magnetic domain line passes column 132 (its values would be cut). Phase: ", k),
                 " " + std::string(korv::trimmed(line)).substr(0, 80)});
      return false;
    }
    // Every line of the block is examined; the first 20 are kept, and the
    // count is tested when the block ends.
    std::string command = pad(line, Control_Line_Columns);
    if (count <= Max_Command_Lines) ph.Phase_Commands.push_back(command);
    if (!apply_command(k, command)) return false;
  }
  if (count > Max_Command_Lines) {
    Pcr_Error({io::message_fmt("(2(A,I3))", " Too many command lines for Phase: ", k, " # limited to: ", Max_Command_Lines)});
    return false;
  }
  // The writer looks at this count, not at the list, to decide whether to write a COMMANDS block
  // at all.
  ph.N_Command_Lines = static_cast<int>(ph.Phase_Commands.size());
  return true;
}

// The type of the phase in a pattern follows the pattern's Job, so a Jtyp given on the phase line
// is replaced. The call must therefore come after each read that fills Jtyp; in the single layout
// that means a second call after the optional second line.
void after_pattern_line(int p, int k) { in_pattern(p, k).Jtyp = pat(p).Job; }

// Returns true when the combination is refused: Jbt 2 or -2, Irf 0 and a pattern Job above 1.
// Callers run it after the pattern's Irf is known.
bool profile_without_atoms(int k, int p) {
  const Refine_Phase_Type& ph = phase(k);
  if (std::abs(ph.Jbt) != 2 || in_pattern(p, k).Irf != 0 || pat(p).Job <= 1) return false;
  std::string first = Job.Options.Single_Layout
                          ? checked_fmt("(A,I2)", "  ERROR: You are trying to perform a calculation of intensities "
                                              "without atoms for phase ", k)
                          : checked_fmt("(2(A,I2))", "  ERROR: You are trying to perform a calculation of intensities "
                                                 "without atoms for phase ", k, " and pattern #", p);
  Pcr_Error({first, "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!! "});
  return true;
}

// A phase that no pattern in use takes has no reflections in the lists.
void set_kept_out(int k) {
  // Starts from kept out, and one pattern that is in use and has Contribution exactly 1 is enough
  // to clear it. The contributions must therefore be set before the call.
  phase(k).Reflections_Kept_Out = true;
  for (int p = 1; p <= npatt(); ++p)
    if (pat(p).Pattern_Flag != 0 && in_pattern(p, k).Contribution == 1) phase(k).Reflections_Kept_Out = false;
}

// Reads the item lines in file order, then applies defaults and cross rules to what was read. The
// order matters: the later rules use Irf, Jtyp and Contribution of every pattern, and the distance
// and bond-valence lines follow all others in the file. The first line that fails stops the phase
// with false.
bool read_phase_lines(int k) {
  Refine_Phase_Type& ph = phase(k);
  Run_Options_Type& o = Job.Options;
  const bool single = o.Single_Layout;
  if (single) {
    // In the single layout the items of pattern 1 stand on the phase's own line, so no
    // contribution line exists and the contribution is set to 1 by hand.
    Pattern_Phase_Type& q = in_pattern(1, k);
    if (!item_line("iiifffiiiiifiii", ph.Nat, ph.Dis, ph.Ang, q.Pref_Dir(1, 1), q.Pref_Dir(2, 1), q.Pref_Dir(3, 1),
                   ph.Jbt, q.Irf, ph.Isy, ph.Str, ph.Furth, ph.ATZ, ph.Nvk, q.Npr, ph.More))
      return false;
    q.Contribution = 1;
    set_kept_out(k);
    after_pattern_line(1, k);
    if (profile_without_atoms(k, 1)) return false;
    if (ph.More != 0) {
      // The shift is an integer in the file but is stored as a float, so it passes through a
      // local; the writer casts it back to an integer.
      int ph_shift = 0;
      if (!item_line("iiiiiiffffiiii", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, q.Brind, q.RMua, q.RMub,
                     q.RMuc, q.Jtyp, q.Nsp_Ref, ph_shift, ph.N_Domains))
        return false;
      ph.Pattern(1).Ph_Shift = static_cast<float>(ph_shift);
      after_pattern_line(1, k);
    }
  } else {
    if (!item_line("iiiiiiifii", ph.Nat, ph.Dis, ph.Ang, ph.Jbt, ph.Isy, ph.Str, ph.Furth, ph.ATZ, ph.Nvk, ph.More))
      return false;
    if (ph.More != 0 && !item_line("iiiiiii", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, ph.N_Domains))
      return false;
  }
  // Zero atoms are accepted, and only a negative count is refused.
  if (ph.Nat < 0) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Negative number of atoms:", ph.Nat, " in phase", k)});
    return false;
  }
  if (ph.N_Domains < 0 || ph.N_Domains > 24) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Number of domains out of 0..24:", ph.N_Domains, " in phase", k)});
    return false;
  }
  if (!single) {
    if (!Pcr_Item_Line(std::string(82, 'i'))) return false;
    // The flags of all patterns stand on one line while each Contribution lives in its own pattern
    // record, so they are collected from the reader's line first and then spread out. Pattern p
    // takes element p-1.
    std::vector<int> c(static_cast<size_t>(npatt()), 0);
    Read_Free_Ints(Pcr_Reader.line, npatt(), c.data());
    for (int p = 1; p <= npatt(); ++p) in_pattern(p, k).Contribution = c[static_cast<size_t>(p - 1)];
    set_kept_out(k);
    for (int p = 1; p <= npatt(); ++p) {
      Pattern_Phase_Type& q = in_pattern(p, k);
      // A pattern with contribution 0 has no lines of its own in the file. Reading on for it would
      // take the lines of the next pattern; the writer leaves them out by the same test.
      if (q.Contribution == 0) continue;
      int ph_shift = 0;
      if (!item_line("iiiii", q.Irf, q.Npr, q.Jtyp, q.Nsp_Ref, ph_shift)) return false;
      ph.Pattern(p).Ph_Shift = static_cast<float>(ph_shift);
      after_pattern_line(p, k);
      if (!item_line("fffffff", q.Pref_Dir(1, 1), q.Pref_Dir(2, 1), q.Pref_Dir(3, 1), q.Brind, q.RMua, q.RMub,
                     q.RMuc))
        return false;
      if (profile_without_atoms(k, p)) return false;
    }
  }
  // Rules after the phase lines.
  if (std::abs(ph.Jbt) == 6) {
    // Symmetry-mode phases keep their coordinates fixed.
    if (size_t v = ph.Phase_Name.find("VARY xyz"); v != std::string::npos) ph.Phase_Name.replace(v, 8, 8, ' ');
    if (ph.Phase_Name.find("FIX xyz") == std::string::npos) {
      const size_t len = trimmed(ph.Phase_Name).size();
      // columns 32-38, or from the second column after a longer name
      const size_t at = len <= 30 ? 31 : len + 1;
      if (at + 7 <= ph.Phase_Name.size()) ph.Phase_Name.replace(at, 7, "FIX xyz");
    }
  }
  if (ph.Isy == -2 && ph.Jbt == -1) ph.Jbt = 1;
  const int jbt = std::abs(ph.Jbt);
  if (jbt == 3) {
    // With two numbers, as in "FILE_HKL 2 3 a.hkl", pattern 2 reads phase block 3 of a.hkl. With
    // one number it is the pattern and the block is 1, and with none both are 1. The last word of
    // the line is the file name, so a name cannot hold blanks.
    for (const std::string& c : ph.Phase_Commands) {
      if (!starts(upper_left(c), "FILE_HKL")) continue;
      const std::string text = left(c);
      const std::string_view rest = std::string_view(text).substr(std::min<size_t>(8, text.size()));
      int v[2] = {1, 1};
      int n = Read_Free_Ints(rest, 2, v);
      int number = v[0];
      if (n >= 2) {
        phase_extra(k).Hkl_File_Phase = v[1];
      } else {
        phase_extra(k).Hkl_File_Phase = 1;
        if (n < 1) number = 1;
      }
      // The number indexes the pattern list just below, so it must lie in 1..npatt().
      if (number < 1 || number > npatt()) {
        Pcr_Error({io::message_fmt("(a,i4,a,i3)", " FILE_HKL pattern number out of range:", number, " in phase", k)});
        return false;
      }
      const std::string t(trimmed(text));
      const size_t sp = t.find_last_of(' ');
      Job.Phases(k).Pattern(number).Pcr.Hkl_File = sp == std::string::npos ? t : t.substr(sp + 1);
      // the file and block the reflections of the pattern are read from
      Job.Phases(k).Pattern(number).Reflection_File = Job.Phases(k).Pattern(number).Pcr.Hkl_File;
    }
    // One block number serves all patterns of the phase; when several FILE_HKL lines are given,
    // the last one decides it.
    for (auto& pp : Job.Phases(k).Pattern) pp.Reflection_Block = phase_extra(k).Hkl_File_Phase;
  }
  // Runs over every pattern, also those the phase does not contribute to. Irf is settled first
  // because the rules for Sol, Fou and RMua below test it.
  for (int p = 1; p <= npatt(); ++p) {
    Pattern_Phase_Type& q = in_pattern(p, k);
    if (pat(p).Int != 0) q.Irf = 4;
    if (std::abs(q.Irf) == 4) {
      Pcr_Body.Integrated_Data_Present = true;
      // Of the integrated kinds, -4 is turned into 4 for Jbt 1 or -1 only; other phase types keep
      // the sign.
      if (q.Irf == -4 && jbt == 1) q.Irf = 4;
    } else {
      if (o.Cry == 4) Pcr_Body.Integrated_Data_Present = true;
      if (o.Cry != 0 && o.Cry != 4) q.Irf = 4;
    }
    // A direction left at 0 0 0 becomes 0 0 1, so a zero vector never remains as the preferred
    // direction.
    if (std::abs(q.Pref_Dir(1, 1)) + std::abs(q.Pref_Dir(2, 1)) + std::abs(q.Pref_Dir(3, 1)) < 0.01f)
      q.Pref_Dir(3, 1) = 1.0f;
    // This changes the pattern's own Fou, not a field of the phase, so it holds for the other
    // phases of that pattern too.
    if (ph.Sol == 1 && q.Irf == 1) pat(p).Fou = 0;
    if (std::abs(q.Irf) == 4 || o.Cry == 4) ph.Sol = 0;
    if (std::abs(q.Irf) == 4 && q.RMua < 1e-5f) q.RMua = 1.0f;
    // The test is for values below a tiny limit, not for zero alone, so a negative Brind also
    // becomes 1. Npr 0 in turn means that the pattern's own Npr is taken.
    if (q.Brind < 1e-15f) q.Brind = 1.0f;
    if (q.Npr == 0) q.Npr = pat(p).Npr;
    // Patterns with a contribution already had Jtyp set from Job, so this fills the ones whose
    // lines were skipped.
    if (q.Jtyp == 0 && ph.More == 0) q.Jtyp = pat(p).Job;
  }
  // The flag is only ever raised here, so one phase that needs it is enough for the whole job.
  if (ph.Dis != 0 || ph.Ang != 0 || ph.Mom != 0) Pcr_Body.Soft_Constraints_Present = true;
  // A negative Nvk asks for the -k partners of the vectors given: the
  // symmetry set-up appends them (Minus_K) and the writer gives back -Nvk.
  if (ph.Nvk < 0) {
    // Example: Nvk -2 is held as 2 with the flag Y. Once the set-up has appended the partners the
    // count is 4, and the writer halves it and puts the sign back, giving -2. The limit on vectors
    // below is tested on the positive count before any partner is appended.
    ph.Nvk_Sign_Flag = "Y";
    ph.Nvk = -ph.Nvk;
    ph.Minus_K = true;
  } else {
    ph.Nvk_Sign_Flag = "N";
    ph.Minus_K = false;
  }
  if (ph.Nvk > Max_Kvectors) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Too many propagation vectors:", ph.Nvk, " in phase", k)});
    return false;
  }
  // These are options of the whole job, so one phase with Jbt 2 sets them for all. A Dum that is
  // already given is kept.
  if (jbt == 2) {
    o.Ias = 1;
    if (o.Dum == 0) o.Dum = 1;
  }
  // Distance and bond-valence lines.
  if (ph.More != 0 && (ph.Jdi == 3 || ph.Jdi == 4)) {
    // The third item is a word of three columns, raised before the comparison, so bvs in the file
    // works like BVS. Two more name lines follow only for that word.
    std::string word(3, ' ');
    if (!item_line("ff3", ph.Max_dst_dist, ph.Max_dst_angles, word)) return false;
    ph.Bond_Valence_Calc = pad(upper_left(word), 3);
    if (trimmed(ph.Bond_Valence_Calc) == "BVS") {
      if (!item_line("iif", ph.N_cations, ph.N_anions, ph.BV_Tolerance)) return false;
      // the tables hold 30 names each; the line gives at most 16
      if (ph.N_cations < 0 || ph.N_cations > Max_BV_Ions || ph.N_anions < 0 || ph.N_anions > Max_BV_Ions) {
        Pcr_Error({io::message_fmt("(a,2i6,a,i3)", " Numbers of cations and anions out of 0..30:", ph.N_cations, ph.N_anions,
                           " in phase", k)});
        return false;
      }
      // The first pass reads the cations and the second the anions. Both lines must be present,
      // even when one of the counts is 0.
      for (int kind = 0; kind < 2; ++kind) {
        if (!Pcr_Item_Line("4444444444444444")) return false;
        std::vector<std::string> names;
        // This refers to the reader's own buffer, which the next item line overwrites, so the
        // names are copied out of it first.
        const std::string& l = Pcr_Reader.line;
        for (size_t i = 0; i < l.size();) {
          while (i < l.size() && l[i] == ' ') ++i;
          size_t j = i;
          while (j < l.size() && l[j] != ' ') ++j;
          if (j > i) names.push_back(l.substr(i, j - i));
          i = j;
        }
        // one line of at most 16 names; a table entry past them stays blank
        const int n = std::min(kind == 0 ? ph.N_cations : ph.N_anions, BV_Names_Per_Line);
        auto& table = kind == 0 ? ph.Cation_Names : ph.Anion_Names;
        // All entries are blanked first, so no name from an earlier reading remains behind the
        // ones given. When the line holds fewer names than the count says, the rest stay blank.
        for (int i = 1; i <= Max_BV_Ions; ++i) table(i) = korv::Fixed_Text<4>("");
        for (int i = 1; i <= n; ++i)
          table(i) = korv::Fixed_Text<4>(i <= static_cast<int>(names.size()) ? names[static_cast<size_t>(i - 1)] : "");
      }
    }
  }
  return true;
}

// "Phase No.:" line of a reflection file and the line after it; false when
// the file does not open (opened false) or the phase is not found.
bool hkl_file_line(const std::string& name, int wanted, std::string& after, bool& opened) {
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  opened = static_cast<bool>(in);
  if (!opened) return false;
  std::string line;
  // Looks for a heading with the wanted number and gives back the line below it. The heading text
  // has 10 characters, hence the offset. A heading without a readable number ends the search as
  // not found, and so does a matching heading on the last line.
  while (std::getline(in, line)) {
    const size_t at = line.find("Phase No.:");
    if (at == std::string::npos) continue;
    int n = 0;
    if (Read_Free_Ints(std::string_view(line).substr(at + 10), 1, &n) < 1) return false;
    if (n != wanted) continue;
    if (!std::getline(in, after)) return false;
    return true;
  }
  return false;
}

// For Cen 2 the group's Num_Ops is taken as it stands. Otherwise the lattice translations are
// divided out of the multiplicity: 8 operators with Num_Latt 2 give 4. The test on Num_Latt avoids
// a division by zero for a group that was not built.
int operator_count(const korv::Space_Group_Type& g, int cen) {
  if (cen == 2) return g.Num_Ops;
  return g.Num_Latt > 0 ? g.Multiplicity / g.Num_Latt : g.Multiplicity;
}

// Reports an error the symmetry library left in its global flag and returns true if there was one.
// The flag has to be cleared before the library call that is being checked, or an older error
// would be reported for it.
bool symm_failed(int k, const std::string& what) {
  if (!korv::Symm_Error_Flag) return false;
  Pcr_Error({io::message_fmt("(a,i3,a)", " Symmetry error in phase", k, ": " + left(trimmed(korv::Symm_Error_Message))),
             " " + std::string(trimmed(what))});
  return true;
}

// Takes one of three ways. A Shubnikov group is read whole, up to the atom heading. With Isy 0 the
// group is built from the symbol. With any other Isy only the symbol is stored, and the group is
// built later from the listed operators.
bool read_space_group(int k) {
  Refine_Phase_Type& ph = phase(k);
  Pcr_Phase_Type& x = phase_extra(k);
  std::string line;
  for (;;) {
    if (Pcr_Read_Raw(line) != io::io_ok) {
      korv::FindFMT_Error_Code = 100;
      // The message list holds five entries, so when it is full the new message replaces the fifth
      // instead of running past the end.
      const int n = std::min(korv::FindFMT_Messages.nlines + 1, 5);
      korv::FindFMT_Messages.nlines = n;
      korv::set_text(korv::FindFMT_Messages.txt(n), checked_fmt("(A,I2)", "  Error reading the space group symbol of phase ", k));
      return false;
    }
    // Leading blanks go before the test, so an indented ! also marks a comment here, unlike before
    // the phase name.
    line = left(line);
    if (line.empty() || line[0] != '!') break;
  }
  const int jbt_abs = std::abs(ph.Jbt);
  if (shubnikov_phase(k)) {
    if (ph.Isy == 0) {
      Pcr_Error({io::message_fmt("(a,i3)", " A Shubnikov group needs Isy /= 0; phase: ", k)});
      return false;
    }
    // Only columns 21 to 30 are searched, so the word has to lie wholly inside them, written
    // exactly as Mag.
    const std::string field = pad(line, 30).substr(20, 10);
    const size_t m = field.find("Mag");
    x.Mag_Word = m != std::string::npos && m < 8 ? 1 : 0;
    korv::set_text(ph.Space_Group_Symbol, pad(line, 20).substr(0, 20));
    // The symbol line itself is the first entry of the block. The library is given it together
    // with the lines below, and the writer prints it back from here.
    ph.Sym_Lines.assign(1, pad(line, 256));
    for (;;) {
      std::string next;
      if (Pcr_Read_Raw(next) != io::io_ok) {
        korv::FindFMT_Error_Code = 100;
        const int n = std::min(korv::FindFMT_Messages.nlines + 1, 5);
        korv::FindFMT_Messages.nlines = n;
        korv::set_text(korv::FindFMT_Messages.txt(n), "Error trying to read Shubnikov Group information ");
        return false;
      }
      // The heading of the atom list ends the block. It is consumed and not stored, and since
      // lines are read raw it counts even when it starts with !.
      if (contains(next, "Atom")) break;
      if (static_cast<int>(ph.Sym_Lines.size()) >= Max_Symmetry_Lines) {
        Pcr_Error({io::message_fmt("(a,i3)", " Too many lines in the Shubnikov group block of phase ", k)});
        return false;
      }
      ph.Sym_Lines.push_back(pad(next, 256));
    }
    // Sym_Lines is counted only after this call, so the count fits whatever list the call leaves.
    if (!Take_Shubnikov_Time_Reversal(k)) return false;
    ph.N_Sym_Lines = static_cast<int>(ph.Sym_Lines.size());
    korv::Array1<std::string> lines(ph.N_Sym_Lines);
    for (int i = 1; i <= ph.N_Sym_Lines; ++i) lines(i) = ph.Sym_Lines[static_cast<size_t>(i - 1)];
    korv::Magnetic_Space_Group_Type& mg = x.Magnetic_Group.Group;
    // The library reports through this global flag, so an error left from an earlier group would
    // otherwise refuse a good one.
    korv::MagSymmetry_Error_Flag = false;
    korv::Read_Magnetic_Space_Group(lines, 1, ph.N_Sym_Lines, mg, "PCR", "uvw");
    if (korv::MagSymmetry_Error_Flag) {
      korv::FindFMT_Error_Code = 100;
      const int n = std::min(korv::FindFMT_Messages.nlines + 1, 5);
      korv::FindFMT_Messages.nlines = n;
      korv::set_text(korv::FindFMT_Messages.txt(n), std::string(trimmed(korv::MagSymmetry_Error_Message)));
      return false;
    }
    ph.Shubnikov_Given = true;
    ph.Magnetic_Group = true;
    ph.Cen = std::max(1, mg.centre_kind);
    // Anti-translations count as lattice translations here. With 1 centring vector, 1
    // anti-translation and Cen 2, the factor is 4 and its square 16. The square is formed in
    // integers, not from the float.
    const int nlat = mg.centring_count + mg.anti_translation_count;
    ph.Sym_Factor = static_cast<float>(ph.Cen * nlat);
    ph.Sym_Factor_Sq = nlat * nlat * ph.Cen * ph.Cen;
    Space_Group_From_Shubnikov(mg, ph.SpG);
    ph.Nsym = mg.reduced_op_count;
    x.Sym_Kind = 2;
    (void)jbt_abs;
    return true;
  }
  std::string symbol = pad(line, 30).substr(0, 20);
  const std::string field = pad(line, 30).substr(20, 10);
  // A remark opened by < is cut off when it begins within the 20 columns of the symbol. Runs of
  // blanks are then reduced to one, so that the comparison with the reflection file does not fail
  // on spacing alone.
  if (size_t lt = symbol.find('<'); lt != std::string::npos) symbol.erase(lt);
  symbol = std::string(trimmed(left(symbol)));
  for (size_t at; (at = symbol.find("  ")) != std::string::npos;) symbol.erase(at, 1);
  const int jbt = std::abs(ph.Jbt);
  if (jbt == 3) {
    // For Jbt 3 the reflection files can overrule the symbol. The text between the first colon and
    // the next semicolon of the line under the phase heading replaces it unless it contains the
    // symbol already. The patterns are taken in turn, so a replaced symbol is what the next file
    // is compared with.
    for (int p = 1; p <= npatt(); ++p) {
      const std::string& file = Job.Phases(k).Pattern(p).Pcr.Hkl_File;
      if (trimmed(file).empty()) continue;
      std::string after;
      bool opened = false;
      if (const std::string why = korv::io::input_file_refusal(trimmed(file)); !why.empty()) {
        Stop_Warning_Box(" => Error opening the file " + file + " when checking space group (" + why + ")", 1);
        return false;
      }
      if (!hkl_file_line(file, x.Hkl_File_Phase, after, opened)) {
        if (!opened) Stop_Warning_Box(" => Error opening the file " + file + " when checking space group", 1);
        Stop_Warning_Box(" => Error reading the phase number in the file " + file + " when checking space group", 1);
        return false;
      }
      const size_t colon = after.find(':');
      const size_t semi = colon == std::string::npos ? std::string::npos : after.find(';', colon);
      if (semi != std::string::npos) {
        const std::string between = after.substr(colon + 1, semi - colon - 1);
        if (!contains(between, trimmed(symbol))) symbol = std::string(trimmed(left(between)));
      }
    }
  }
  x.Mag_Word = 0;
  if (jbt == 10 || jbt == 15) {
    const size_t m = field.find("Mag");
    if (m != std::string::npos && m < 8) x.Mag_Word = 1;
  }
  korv::set_text(ph.Space_Group_Symbol, symbol);
  if (ph.Isy == 0) {
    // "HALL -P 2ac 2n" is stored as -P 2ac 2n and built as a Hall symbol. Sym_Kind 1 remembers the
    // prefix so that the writer can put it back. Padding to 20 makes the cut after four characters
    // valid for any length.
    if (upper_left(symbol).substr(0, 4) == "HALL") {
      x.Sym_Kind = 1;
      ph.Hall_Switch = 1;
      const std::string hall(trimmed(left(pad(symbol, 20).substr(4))));
      korv::set_text(ph.Space_Group_Symbol, hall);
      korv::Set_SpaceGroup(hall, ph.SpG, nullptr, std::nullopt, "HAL");
    } else {
      x.Sym_Kind = 0;
      ph.Hall_Switch = 0;
      korv::Set_SpaceGroup(symbol, ph.SpG);
    }
    // A symbol the group builder cannot take leaves its error in the
    // symmetry library's state and the group as built; the run set-up
    // reports such a group.
    ph.Cen = std::max(1, ph.SpG.Centric_Code);
    ph.Laue = korv::get_laue_num(korv::trimmed(ph.SpG.Laue_Class));
    // Must follow the setting of Cen, which decides how the operators are counted. With Num_Latt 2
    // and Cen 2 the factors below become 4 and 16.
    ph.Nsym = operator_count(ph.SpG, ph.Cen);
    ph.Sym_Factor = static_cast<float>(ph.SpG.Num_Latt * ph.Cen);
    ph.Sym_Factor_Sq = ph.SpG.Num_Latt * ph.Cen * ph.SpG.Num_Latt * ph.Cen;
    return true;
  }
  // The operators are still to come, so the group is not built here and the factors are only
  // neutral starting values; read_operators sets them again for the operators it reads itself.
  x.Sym_Kind = 2;
  ph.Hall_Switch = 0;
  ph.Sym_Factor = 1.0f;
  ph.Sym_Factor_Sq = 1;
  return true;
}

// Operators given in the file (Isy not 0), non-magnetic phases.
bool read_operators(int k) {
  // Each operator ends as an 80 column text, whether given as a matrix or as a symbol, and the
  // group is built once from all the texts. Magnetic input has its own layout and is handed on
  // before anything is read.
  Refine_Phase_Type& ph = phase(k);
  if (magnetic_operator_input(k)) return Read_Magnetic_Operators(k);
  // Read because it is the fourth item of the line, but not stored; the writer puts 0 in its
  // place.
  int magmat = 0;
  if (!item_line("iiii", ph.Nsym, ph.Cen, ph.Laue, magmat)) return false;
  if (ph.Cen < 1) ph.Cen = 1;
  if (ph.Nsym < 1) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Number of operators below 1:", ph.Nsym, " in phase", k)});
    return false;
  }
  // The listed operators leave out the centring translations of the symbol
  // and the centre; the structure factor is multiplied back by both.  Every
  // operator read is listed, so none is dropped as a centring copy.
  korv::latsym(std::string(trimmed(ph.Space_Group_Symbol)));
  korv::init_err_symm();
  // The lattice count is global state left by latsym for this symbol, so it is used right after
  // that call, before the group is built.
  ph.Sym_Factor = static_cast<float>(korv::Current_Num_Lat * ph.Cen);
  ph.Sym_Factor_Sq = korv::Current_Num_Lat * ph.Cen * korv::Current_Num_Lat * ph.Cen;
  korv::Array1<std::string> texts(Max_Operators, korv::blank_text(80));
  // Without magnetic matrices every operator read is listed, while the list
  // has room.
  auto listed = [&](int i) {
    // Only the storing is refused. The loop goes on reading the operators past the limit, which
    // leaves the file at the line after the last one, and Nsym is cut to the limit afterwards.
    if (i <= Max_Operators) return true;
    Show_Message(" Warning!!, symmetry op. are possibly wrong!");
    Show_Message(" Please, supply your own symmetry operators");
    return false;
  };
  ph.Sym_Lines.clear();
  bool generators = false;
  for (int i = 1; i <= ph.Nsym; ++i) {
    // Isy 1 gives each operator as three rows of three matrix elements and a translation. It is
    // turned into symbol text because the group builder takes texts.
    if (ph.Isy == 1) {
      korv::Mat3i r{};
      korv::Vec3f t{};
      if (!item_line("iiifiiifiiif", r(1, 1), r(1, 2), r(1, 3), t(1), r(2, 1), r(2, 2), r(2, 3), t(2), r(3, 1),
                     r(3, 2), r(3, 3), t(3)))
        return false;
      std::string s(80, ' ');
      korv::get_symsymbi(r, t, s);
      if (listed(i)) texts(i) = pad(s, 80);
    } else {
      std::string line;
      for (;;) {
        if (Pcr_Read_Raw(line) != io::io_ok) {
          Pcr_Error({io::message_fmt("(a,i3)", " Error reading the symmetry operators of phase ", k)});
          return false;
        }
        if (line.empty() || line[0] != '!') break;
      }
      line = left(line);
      // Only the first operator line can mark the whole list as generators, by starting with gen
      // or GEN.
      if (i == 1 && (line.rfind("gen", 0) == 0 || line.rfind("GEN", 0) == 0)) generators = true;
      korv::Mat3i r{};
      korv::Vec3f t{};
      korv::Symm_Error_Flag = false;
      // Parsing starts at column 6, after a keyword such as "SYMM ", and the stored text is cut at
      // the same column. The matrix is discarded: the call serves to catch a bad operator while
      // its line can still be shown in the message.
      korv::read_xsym(line, 6, r, &t);
      if (symm_failed(k, line)) return false;
      if (listed(i)) texts(i) = pad(pad(line, 85).substr(5), 80);
      ph.Sym_Lines.push_back(pad(line, 256));
    }
  }
  ph.N_Sym_Lines = static_cast<int>(ph.Sym_Lines.size());
  korv::Symm_Error_Flag = false;
  ph.Nsym = std::min(ph.Nsym, Max_Operators);
  // GEN has the group built from generators, FIX from the operators as listed. The count is
  // limited first because texts has only Max_Operators entries.
  korv::Set_SpaceGroup(trimmed(ph.Space_Group_Symbol), ph.SpG, &texts, ph.Nsym, generators ? "GEN" : "FIX");
  if (symm_failed(k, ph.Space_Group_Symbol)) return false;
  ph.Group_From_Generators = generators;
  // The group holds an operator given twice once; rows are written back
  // from the group, so their count is the group's.
  if (!generators && ph.Isy == 1) ph.Nsym = std::min(ph.Nsym, ph.SpG.Multiplicity);
  return true;
}

}  // namespace

// Fills an ordinary space-group record from a magnetic one. The record is reset first, so nothing
// of an earlier group remains and fields not set below keep their defaults.
void Space_Group_From_Shubnikov(const korv::Magnetic_Space_Group_Type& m, korv::Space_Group_Type& g) {
  g = korv::Space_Group_Type{};
  g.Spg_Number = m.parent_number;
  korv::set_text(g.HM_Symbol, trimmed(m.parent_symbol));
  korv::set_text(g.Crystal_System, trimmed(m.crystal_system));
  korv::set_text(g.Lattice_Symbol, m.bns_symbol.substr(0, 2));
  korv::set_text(g.Setting_Type, trimmed(m.from_parent));
  // Centring vectors come first and anti-translations behind them: with 2 and 2, the latter take
  // columns 3 and 4. The array gets at least one column, zero, even when there are no
  // translations.
  g.Num_Latt = m.centring_count + m.anti_translation_count;
  g.Latt_trans = korv::Array2<float>(3, std::max(g.Num_Latt, 1), 0.0f);
  for (int j = 1; j <= m.centring_count; ++j)
    for (int i = 1; i <= 3; ++i) g.Latt_trans(i, j) = m.centring_vectors(i, j);
  for (int j = 1; j <= m.anti_translation_count; ++j)
    for (int i = 1; i <= 3; ++i) g.Latt_trans(i, m.centring_count + j) = m.anti_translations(i, j);
  korv::set_text(g.Bravais_Lattice, m.bns_symbol.substr(0, std::min<size_t>(34, m.bns_symbol.size())));
  g.Centre_Text = m.centre_text;
  g.Centric_Code = m.centre_kind;
  g.Centre_Coord = m.centre_position;
  g.Num_Ops = m.reduced_op_count;
  g.Multiplicity = m.multiplicity;
  // All operators are copied in their order in the magnetic group, so index i means the same
  // operator in both records.
  g.SymOp = korv::Array1<korv::Sym_Oper_Type>(m.multiplicity);
  g.SymopSymb = korv::Array1<std::string>(m.multiplicity, korv::blank_text(50));
  for (int i = 1; i <= m.multiplicity; ++i) {
    g.SymOp(i) = m.ops(i);
    korv::set_text(g.SymopSymb(i), trimmed(m.op_symbols(i)));
  }
}

// The symmetry blocks after the space-group line: the operators (Isy not
// 0) or the time-reversal line (Isy 0); a Shubnikov group has none.
void Read_Phase_Symmetry(int k) {
  if (phase(k).Isy != 0 && !shubnikov_phase(k)) {
    read_operators(k);
  } else if (phase(k).Isy == 0) {
    Read_Time_Reversal(k);
  }
}

// The blocks are read strictly in file order, and each failure ends the header, leaving the file
// where it stopped. nat is set only after the phase lines were accepted; before that the caller's
// value is untouched.
void Read_Phase_Header(int k, int& nat) {
  if (!read_name_and_commands(k)) return;
  if (!read_phase_lines(k)) return;
  nat = phase(k).Nat;
  if (!read_space_group(k)) return;
  Read_Phase_Symmetry(k);
}

namespace pcr {

// Writes the header in the order and under the same conditions as the reader, so the two must be
// changed together. Headings start with ! so that the reader passes over them.
void write_phase_header(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  Refine_Phase_Type& mph = phase(k);
  const Pcr_Phase_Type& x = phase_extra(k);
  const Run_Options_Type& o = Job.Options;
  const std::string rule = "!" + std::string(79, '-');
  put_text(out, rule);
  for (int p = 1; p <= npatt(); ++p) {
    if (pat(p).Pattern_Flag == 0 || in_pattern(p, k).Contribution == 0) continue;
    put(out, "(A,I3,A,I3,A,F8.2)", "!  Data for PHASE number: ", k, "  ==> Current R_Bragg for Pattern#", p, ": ",
        in_pattern(p, k).R_Bragg);
  }
  put_text(out, rule);
  put_free_text(out, trimmed(ph.Phase_Name));
  put_text(out, "!");
  if (ph.N_Command_Lines >= 1) {
    put_text(out, "COMMANDS");
    Fix_Last_Domain_Code(k);
    int domain = 0;
    for (const std::string& c : ph.Phase_Commands) put_text(out, Domain_Command_Written(k, c, domain));
    put_text(out, "END COMMANDS");
  }
  // a count read negative is written negative; halved only when the -k
  // vectors were appended to the list (Minus_K)
  const int nvk = ph.Nvk_Sign_Flag == "Y" ? -(ph.Minus_K ? ph.Nvk / 2 : ph.Nvk) : ph.Nvk;
  if (o.Single_Layout) {
    const Pattern_Phase_Type& q = in_pattern(1, k);
    put(out, "(A,A)", "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt", " Irf Isy Str Furth       ATZ    Nvk Npr More");
    put(out, "(3I4,3F4.1,5I4,F15.3,3I4)", ph.Nat, ph.Dis, ph.Ang, q.Pref_Dir(1, 1), q.Pref_Dir(2, 1),
        q.Pref_Dir(3, 1), ph.Jbt, q.Irf, ph.Isy, ph.Str, ph.Furth, ph.ATZ, nvk, q.Npr, ph.More);
    put_text(out, "!");
    if (ph.More != 0) {
      put(out, "(A,A)", "!Jvi Jdi Hel Sol Mom Ter  Brind", "   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains");
      put(out, "(6I4,4F8.4,I5,3I7)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, q.Brind, q.RMua, q.RMub, q.RMuc,
          q.Jtyp, q.Nsp_Ref, static_cast<int>(ph.Pattern(1).Ph_Shift), ph.N_Domains);
      put_text(out, "!");
    }
  } else {
    put_text(out, "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
    put(out, "(7I4,F16.4,2I4)", ph.Nat, ph.Dis, ph.Ang, ph.Jbt, ph.Isy, ph.Str, ph.Furth, ph.ATZ, nvk, ph.More);
    if (ph.More != 0) {
      put_text(out, "!Jvi Jdi Hel Sol Mom Ter  N_Domains");
      put(out, "(6I4,I7)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, ph.N_Domains);
    }
    put(out, "(A,I3,A)", "!Contributions (0/1) of this phase to the", npatt(), " patterns");
    std::string flags;
    for (int p = 1; p <= npatt(); ++p) {
      flags += checked_fmt("(I2)", in_pattern(p, k).Contribution);
      if (p % 90 == 0 && p < npatt()) {
        put_text(out, flags);
        flags.clear();
      }
    }
    put_text(out, flags);
    for (int p = 1; p <= npatt(); ++p) {
      // Not a copy: for Jbt 2 or -2 the Irf 2 set below stays in the pattern record after the
      // writing.
      Pattern_Phase_Type& q = Job.Patterns(p).Phase(k);
      if (q.Contribution == 0) continue;
      if (std::abs(ph.Jbt) == 2) q.Irf = 2;
      put(out, "(A,I3)", "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", p);
      put(out, "(2I4,I5,2I7)", q.Irf, q.Npr, q.Jtyp, q.Nsp_Ref, static_cast<int>(ph.Pattern(p).Ph_Shift));
      put(out, "(A,I3)", "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", p);
      put(out, "(7F7.3)", q.Pref_Dir(1, 1), q.Pref_Dir(2, 1), q.Pref_Dir(3, 1), q.Brind, q.RMua, q.RMub, q.RMuc);
    }
    put_text(out, "!");
  }
  (void)mph;
  // The same condition as in the reader. If they differed, these lines would be read as the next
  // block or missed.
  if (ph.More != 0 && (ph.Jdi == 3 || ph.Jdi == 4)) {
    put_text(out, "! Max_dst(dist) (angles)  Bond-Valence Calc.");
    put(out, "(2F12.4,8X,A3)", ph.Max_dst_dist, ph.Max_dst_angles, ph.Bond_Valence_Calc);
    if (trimmed(ph.Bond_Valence_Calc) == "BVS") {
      put_text(out, "!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
      put(out, "(2(I8,4X),8X,F8.2)", ph.N_cations, ph.N_anions, ph.BV_Tolerance);
      // (16(A,1X)): each name in its 4 columns and a blank.  The reader takes
      // one line of names, so the names past the 16th (which it leaves blank)
      // do not go on a second line, where they would be read as the anions.
      std::string c, a;
      for (int i = 1; i <= std::min(ph.N_cations, BV_Names_Per_Line); ++i) c += ph.Cation_Names(i).str() + " ";
      for (int i = 1; i <= std::min(ph.N_anions, BV_Names_Per_Line); ++i) a += ph.Anion_Names(i).str() + " ";
      put_text(out, c);
      put_text(out, a);
      put_text(out, "!");
    }
  }
  // Space-group line.
  const int jbt = std::abs(ph.Jbt);
  if (shubnikov_phase(k)) {
    // The first of these lines is the space-group line, so no symbol is written separately. The
    // reader ends this block at the atom heading, which is why that heading is written here when
    // there are no atoms to bring it.
    for (const std::string& l : ph.Sym_Lines) put_text(out, pad(l, 256));
    write_time_reversal(out, k);
    // The block ends at the line that names the atoms' items.
    if (ph.Nat == 0) put(out, "(A,A)", "!Atom   Typ       X        Y        Z     Biso", "       Occ     In Fin N_t Spc /Codes");
    return;
  }
  // The symbol fills 20 columns and the remark begins with a blank, so Mag lands in columns 22 to
  // 24, inside the columns 21 to 30 where the reader looks for it.
  if (x.Mag_Word != 0) {
    put(out, "(A20,A)", ph.Space_Group_Symbol, " Magnetic symmetry below");
  } else if (x.Sym_Kind != 1) {
    put_text(out, "!");
    // Padding puts the remark behind column 20, outside the part the reader takes as the symbol.
    put_text(out, pad(ph.Space_Group_Symbol, 20) +
                      (jbt == 1 || jbt == 5 ? "     <--Space group symbol for hkl generation" : "     <--Space group symbol"));
  } else {
    put_text(out, "HALL " + pad(ph.Space_Group_Symbol, 20));
  }
  if (ph.Isy == 0) {
    write_time_reversal(out, k);
    return;
  }
  if (magnetic_operator_input(k)) {
    write_magnetic_operators(out, k);
    return;
  }
  put_text(out, "!Nsym Cen Laue MagMat");
  put(out, "(4I4)", ph.Nsym, ph.Cen, ph.Laue, 0);
  if (ph.Isy == 1) {
    put(out, "(A,A)", "!S11 S12 S13     T1        S21 S22 S23     T2", "    S31 S32 S33       T3");
    // The rows come from the built group and not from the lines read, so the index must also stay
    // within its multiplicity.
    for (int i = 1; i <= ph.Nsym && i <= ph.SpG.Multiplicity; ++i) {
      const korv::Mat3i& r = ph.SpG.SymOp(i).Rotation;
      const korv::Vec3f& t = ph.SpG.SymOp(i).Translation;
      put(out, "(3(3I4,F12.6))", r(1, 1), r(1, 2), r(1, 3), t(1), r(2, 1), r(2, 2), r(2, 3), t(2), r(3, 1), r(3, 2),
          r(3, 3), t(3));
    }
    return;
  }
  put_text(out, "!");
  // Operators given as symbols are written back as they were read, keyword included, so a list of
  // generators is again read as one.
  for (const std::string& s : ph.Sym_Lines) put_text(out, trimmed(s));
  put_text(out, "!");
}

}  // namespace pcr

}  // namespace refine
