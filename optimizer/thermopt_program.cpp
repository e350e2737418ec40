/*
 * Runs one optimisation job from start to end: it reads the structure and its instructions,
 * anneals the refinable parameters against the active cost terms, and writes solutions and
 * reports. Control runs straight through numbered steps that share the program's global state, so
 * their order matters: cost terms are chosen before restraints and observations are read, and
 * refinement codes are set before the state vector is loaded. Small text helpers find keywords in
 * the job lines and pull out their values. Fatal errors end through a common message-and-prompt
 * path, while failed result files are noted and reported at the close.
 */
#include "thermopt_program.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "korv_annealing_engine.h"
#include "korv_atoms.h"
#include "korv_bond_valence.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_refinement_codes.h"
#include "korv_string_utilities_basics.h"
#include "korv_structure_factors.h"
#include "korv_structure_files.h"
#include "korv_text.h"
#include "thermopt_cost_setup.h"
#include "thermopt_general_cost.h"
#include "thermopt_observations.h"
#include "thermopt_results.h"
#include "thermopt_state.h"

namespace thermopt {

using namespace korv;

namespace {

// The listing keeps this one unit for the whole run, so error exits can ask whether it is
// connected and close it without being handed a unit.
constexpr int listing = 1;  // Opt_Listing_Unit
constexpr int console = io::stdout_unit;

// A text of the program as it stands; a module's message without its
// trailing blanks.
void say(std::string_view text) { io::write_line(console, text); }
void say_message(std::string_view text) { io::write_line(console, trimmed(text)); }

// Takes the unit as an argument because it is written twice: to the console before a code is
// known, and to the listing once that file is open.
void banner(int lun) {
  io::write_line(lun, "");
  io::write_line(lun, "                                         T H E R M O P T");
  io::write_line(lun, "                     ------ Global Optimization by Simulated Annealing ------");
  io::write_line(lun, "                             ------  of Crystal Structures  ------");
  io::write_line(lun, "                              ---- Version 0.5 February-2015 ----");
  const std::string stars = "    " + std::string(88, '*');
  io::write_line(lun, stars);
  io::write_line(lun, "    * Optimizes X-tal structures against combined cost functions described in a *.KLF file *");
  io::write_line(lun, stars);
  io::write_line(lun, "                              (korv crystallographic suite)");
  io::write_line(lun, "");
  io::write_line(lun, "");
}

// The line under examination: upper case, left-adjusted.
std::string examined(const std::string& line) { return u_case(adjustl(line)); }

// Index of the first line whose examined copy begins with key (0: none).
int find_keyword(std::string_view key, int last = 0) {
  const int n = last > 0 ? last : Opt_Lines.nlines;
  // The match is by prefix and the first hit wins, so a repeated keyword further down has no
  // effect. The key itself must be given in upper case, because the line is raised before the
  // comparison.
  for (int i = 1; i <= n; ++i)
    if (examined(Opt_Lines.line(i)).compare(0, key.size(), key) == 0) return i;
  return 0;
}

// Columns from..end of text, cut before "!", left-adjusted and trimmed.
std::string value_text(const std::string& text, size_t from) {
  // Here from counts columns from 1. With "MIN-DSPACING 1.2 ! cut" and from = 14 the substring is
  // "1.2 ! cut", which the next steps cut to "1.2". A line shorter than from gives an empty text
  // instead of an exception from substr.
  std::string s = text.size() >= from ? text.substr(from - 1) : std::string();
  const size_t bang = s.find('!');
  if (bang != std::string::npos) s.resize(bang);
  return std::string(trimmed(adjustl(s)));
}

// Blanks, commas and tabs all separate, and a run of them counts as one because empty words are
// not stored: "1, 2,,3" gives three words, so a value cannot be left out by doubling the comma.
std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == ' ' || ch == ',' || ch == '\t') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Reads the first word as a real and ignores the words after it. The word must be used up to its
// end, so "1.2A" fails. On failure v is left untouched, so the caller's default survives.
bool first_real(const std::string& s, float& v) {
  const std::vector<std::string> w = words_of(s);
  if (w.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(w[0].c_str(), &end);
  if (end == w[0].c_str() || *end != '\0') return false;
  v = static_cast<float>(d);
  return true;
}

// The first word read as an integer (a number with a point or exponent is
// no integer).
bool first_int(const std::string& s, int& v) {
  const std::vector<std::string> w = words_of(s);
  if (w.empty()) return false;
  char* end = nullptr;
  const long l = std::strtol(w[0].c_str(), &end, 10);
  // The range is tested on the long before narrowing, so a value too large for int is refused
  // rather than wrapped. As with the real reader, v changes only on success.
  if (end == w[0].c_str() || *end != '\0' || l < INT_MIN || l > INT_MAX) return false;
  v = static_cast<int>(l);
  return true;
}

// The error_code overload makes a failed lookup count as "no file" instead of throwing. A
// directory of that name also gives false, as does an empty name, which a keyword without a value
// produces.
bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// True when at least one of the listed cost terms is switched on. The steps below use it to decide
// whether their input or output is needed at all.
bool any_active(std::initializer_list<int> terms) {
  for (int i : terms)
    if (Cost_Active(i) == 1) return true;
  return false;
}

// Switches terms off when their data cannot be had, so the run can go on with the others. The
// weight is cleared along with the flag so that the two agree.
void deactivate(std::initializer_list<int> terms) {
  for (int i : terms) {
    Cost_Active(i) = 0;
    Cost_Weight(i) = 0.0f;
  }
}

// A cost that is no number is no result: nothing is written as a solution.
constexpr std::string_view not_a_number_cost =
    " => The cost is not a finite number: the job's values give no structure (nothing written)";

// Error end: the message, then the closing prompt.
int error_end(std::string_view message) {
  if (!message.empty()) say_message(message);
  // The listing may not be open yet, since this exit also serves the checks made before step 4;
  // hence the test before closing. The fixed return of 1 lets callers write "return
  // error_end(...)" as their exit status.
  if (io::unit_connected(listing)) io::close_unit(listing);
  Wait_Enter_Key_Annealing();
  return 1;
}


// Step 16: the observations and their structure factors.  False after an
// error end (status in *status).
bool read_observations(int& status) {
  // 16.1
  const int ih = find_keyword("HKL-OBS");
  const std::string hkl = ih > 0 ? value_text(Opt_Lines.line(ih), 9) : std::string();
  // A missing observation file is not fatal: the terms that depend on reflections are turned off
  // and the function returns true, before any structure factor is set up. The job then continues
  // on its remaining terms.
  if (ih == 0 || !file_exists(hkl)) {
    say(" => No hkl-file (or wrong name!) has been provided! ");
    deactivate({0, 1, 7, 10, 11});
    return true;
  }
  // 16.2
  float dmin = 0.0f;
  const int id = find_keyword("MIN-DSPACING");
  // An absent or unreadable limit leaves dmin at 0, which the threshold of the cut below treats as
  // "keep all reflections".
  if (id > 0 && !first_real(value_text(examined(Opt_Lines.line(id)), 14), dmin)) dmin = 0.0f;
  // 16.3
  const bool grouped = Cost_Active(7) == 1;
  // Term 7 works on groups of reflections, so its reader fills both the groups and the reflection
  // list. The other terms need the reflection list alone.
  if (grouped) {
    Read_Observation_Groups(hkl, Opt_Cell, Opt_SpaceGroup, true, Obs_Groups, Obs_Reflections);
  } else {
    Read_Observations(hkl, Opt_Cell, Opt_SpaceGroup, true, Obs_Reflections);
  }
  if (Obs_Error) {
    say(" => Error reading observations");
    say_message(Obs_Error_Message);
    // This exit closes the listing itself and sets the status directly, so unlike error_end it
    // does not wait at the closing prompt.
    if (io::unit_connected(listing)) io::close_unit(listing);
    status = 1;
    return false;
  }
  // 16.4
  if (any_active({7, 10, 11})) Cost_Lambda = Obs_Lambda;
  // 16.5: resolution cut.
  if (dmin > 0.001f) {
    // The limit is s = 1/(2d), widened by one per cent so that reflections right at the edge are
    // not lost to rounding. For dmin = 1.0 the limit is 0.505, for dmin = 0.8 about 0.631.
    const float smax = 1.01f * 0.5f / dmin;
    // The scan stops at the first reflection past the limit and drops the tail without looking at
    // it, so the list has to be in ascending order of s for this to be a resolution cut.
    for (int i = 1; i <= Obs_Reflections.nref; ++i) {
      if (Obs_Reflections.Ref(i).s > smax) {
        Obs_Reflections.nref = i;
        Obs_Max_Reflections = i;
        break;
      }
    }
    if (grouped) {
      // Whole groups only: the list ends before the first group with a
      // member beyond the reflections kept.
      int kept = 0;
      for (int g = 1; g <= Obs_Groups.nobs; ++g) {
        const Observation_Group_Type& o = Obs_Groups.group(g);
        bool inside = true;
        // Group members are indices into the reflection list. With 100 reflections kept, a group
        // holding member 101 would point past the end of the shortened list, so that group and
        // those after it are dropped.
        for (int m = 1; m <= o.nref; ++m) inside = inside && o.p(m) <= Obs_Reflections.nref;
        if (!inside) break;
        kept = g;
      }
      Obs_Groups.nobs = kept;
      // The sum has to match the shortened list, so it is formed again from the groups that
      // remain. Adding in double keeps small terms from being lost in a large float total.
      double s = 0.0;
      for (int g = 1; g <= kept; ++g) s += Obs_Groups.group(g).Gobs;
      Obs_Sum = static_cast<float>(s);
    } else {
      // Without groups the total runs over the absolute fo of the reflections kept, so a negative
      // value adds to it rather than cancelling others.
      double s = 0.0;
      for (int i = 1; i <= Obs_Reflections.nref; ++i) s += std::fabs(Obs_Reflections.Ref(i).fo);
      Obs_Sum = static_cast<float>(s);
    }
    for (int lun : {console, listing}) {
      io::write_line(lun, "");
      io::write_fmt(lun, "(a,i5)", " => Number of reflections to consider: ", Obs_Reflections.nref);
      io::write_fmt(lun, "(a,f8.4)", "    Resolution: ", dmin);
    }
    if (grouped)
      for (int lun : {console, listing})
        io::write_fmt(lun, "(a,i5)", " => Number of Observations to consider: ", Obs_Groups.nobs);
  }
  // 16.6: the powder profile.
  if (any_active({10, 11})) {
    const int ip = find_keyword("PROFILE-OBS");
    // Only a WEIGHT line before PROFILE-OBS counts.
    const int iw = ip > 1 ? find_keyword("WEIGHT", ip - 1) : 0;
    // The line's presence and its value are recorded apart: a WEIGHT line whose value is no
    // integer still counts as given, with mode 0.
    if (iw > 0) {
      int w = 0;
      const bool ok = first_int(value_text(examined(Opt_Lines.line(iw)), 7), w);
      Profile_Weight_Given = true;
      Profile_Weight_Mode = ok ? w : 0;
    }
    const std::string spr = ip > 0 ? value_text(Opt_Lines.line(ip), 12) : std::string();
    std::string spr_file = spr;
    if (!spr.empty()) spr_file = with_default_extension(spr, "spr");
    if (ip == 0 || !file_exists(spr_file)) {
      say(" => No profile-file (or wrong name!) has been provided! ");
      // As with the reflections, a profile that cannot be found costs only its own terms 10 and
      // 11; the observations already read stay in use for the others.
      deactivate({10, 11});
    } else {
      Read_Profile_Observations(spr, Obs_Reflections.nref);
      if (Obs_Error) {
        say(" => Error reading powder profile file");
        status = error_end(Obs_Error_Message);
        return false;
      }
      // A chi-square over N - P needs more points than parameters.
      if (Cost_Active(11) == 1 && Profile_Weight_Given && Obs_Profile.npoints <= Num_Refinable) {
        // Num_Refinable is filled in by the refinement codes, so this check relies on step 12
        // having run. 30 points with 30 parameters are refused, 31 points pass.
        say(" => Error reading powder profile file");
        status = error_end(" => The weighted profile needs more points than refined parameters");
        return false;
      }
    }
  }
  // 16.7: structure factors.
  Init_Structure_Factors(Obs_Reflections, Opt_Atoms, Opt_SpaceGroup, Cost_Radiation, Cost_Lambda, listing);
  // This comes after the resolution cut so that it works on the shortened list, and it is skipped
  // when the set-up failed. Either failure then ends in the same error branch.
  if (!StrFac_Error_Flag) Calc_Structure_Factors(Opt_Atoms, Opt_SpaceGroup, Obs_Reflections, Cost_Radiation, Cost_Lambda);
  if (StrFac_Error_Flag) {
    say(" => Error in Structure factor calculations");
    status = error_end(StrFac_Error_Message);
    return false;
  }
  return true;
}

// A configuration's atoms written as <file> with Write_KLF.
void write_solution(const std::string& file, const std::string& title) {
  // The atoms come from Opt_Result_Atoms, so the caller must fill that list first. A file that
  // cannot be written is noted and the run goes on; the note turns into an error status at the
  // very end.
  int lun = 0;
  get_logunit(lun);
  if (lun < 0 || io::open_unit(lun, file, {io::FileStatus::Replace, io::FileAction::Write}) != 0) {
    Note_Write_Failure("cannot write " + file);
    return;
  }
  Write_KLF(lun, Opt_Cell, Opt_SpaceGroup, Opt_Result_Atoms, title);
  // Closing is checked too, because buffered output may fail only when it is flushed.
  if (io::close_unit(lun) != io::io_ok) Note_Write_Failure("cannot write " + file);
}

// The files the run reads besides <code>.klf, by the keywords that name
// them (missing ones are passed over later).
std::vector<std::string> named_inputs() {
  // The names are formed with the same columns and default extension as in the steps that open the
  // files; if the two drift apart, the overwrite check would test the wrong names.
  std::vector<std::string> names;
  if (const int i = find_keyword("HKL-OBS"); i > 0) names.push_back(value_text(Opt_Lines.line(i), 9));
  if (const int i = find_keyword("PROFILE-OBS"); i > 0) {
    const std::string spr = value_text(Opt_Lines.line(i), 12);
    if (!spr.empty()) names.push_back(with_default_extension(spr, "spr"));
  }
  if (const int i = find_keyword("RESTR_FILE"); i > 0) names.push_back(value_text(adjustl(Opt_Lines.line(i)), 12));
  return names;
}

// The first file the run reads that one it writes would replace ("" when
// none): the listing, the solutions, the viewer, CIF, profile and
// bond-valence files.
std::string input_named_like_an_output(const std::string& code) {
  // Output names are compared with inputs as files, not as texts. With code "job", a restraint
  // file given as "job.out" is caught here, before opening the listing would have emptied it.
  std::vector<std::string> outputs = {code + ".out",  code + "_sol.klf", code + ".lvs",    code + "_gen.cif",
                                      code + ".vesta", code + ".prf",     "summary.bvs"};
  // Numbered solutions are listed from _sol01 to _sol99 because the number of configurations is
  // not known yet at this point. The two-digit format must stay the same as the one used when the
  // solutions are written.
  for (int c = 1; c <= 99; ++c) outputs.push_back(code + "_sol" + io::fmt("(i2.2)", c) + ".klf");
  std::vector<std::string> inputs = named_inputs();
  inputs.push_back(code + ".klf");
  for (const std::string& in : inputs)
    for (const std::string& out : outputs)
      if (!in.empty() && io::same_file(in, out)) return in;
  return {};
}

}  // namespace

// Drops the extension so that "run.klf" and "run" name the same job. The search begins at the file
// part, so a folder called "data.klf" is not cut. The match is case-sensitive, and text after
// ".klf" goes as well.
std::string Code_From_Argument(const std::string& arg) {
  const size_t k = arg.find(".klf", file_part_start(arg));
  return k == std::string::npos ? arg : arg.substr(0, k);
}

// Returns 0 after a normal end or the help text, and 1 on an error. The globals are reset first,
// so values from an earlier run in the same process cannot leak into this one.
int Run_Thermopt(const std::vector<std::string>& args) {
  // Program state as at start (a run in a process that ran one before).
  Cost_Lambda = 0.0f;
  Cost_Radiation = "NUC";
  Anti_Bump_Count = 0;
  Opt_Species = Atom_Species_List_Type{};
  Opt_Viewer_Commands = blank_text(256);
  Obs_Reflections = Reflection_List_Type{};
  Obs_Groups = Observation_Group_List_Type{};
  Obs_Profile = Observed_Profile_Type{};
  Obs_Lambda = 0.0f;
  Obs_Sum = 0.0f;
  Obs_Scale = 1.0f;
  Obs_Max_Reflections = 0;
  Profile_Weight_Given = false;
  Profile_Weight_Mode = 0;
  Opt_Write_Failure.clear();
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    io::write_line(console, "Usage: Thermopt [CODE]   (reads CODE.klf, writes CODE.out and the result files;");
    io::write_line(console, "                          without CODE the program asks for it)");
    return 0;
  }
  // Steps 1-3.
  std::string code;
  const bool code_given = !args.empty();
  if (code_given) code = Code_From_Argument(args[0]);
  banner(console);
  if (!code_given) {
    io::write_text(console, " => Code of the file xx.klf (give xx): ");
    std::string answer;
    // An empty answer ends the program at once, without a message; an
    // input that ends before any answer says so.
    if (io::read_line(5, answer) != io::io_ok) {
      io::write_line(console, "");
      io::write_line(console, " => No code of a file given: nothing done");
      return 1;
    }
    code = Code_From_Argument(std::string(trimmed(adjustl(answer))));
    if (trimmed(code).empty()) return 1;
  }
  code = std::string(trimmed(code));
  Opt_Code = fixed_text(code, std::max<size_t>(256, code.size()));  // a long code whole
  // No output may replace a file the run reads: the job's names are looked
  // at before the listing replaces anything.
  if (file_exists(code + ".klf")) {
    // The job's lines are loaded early just so the keyword search can find the input names. Errors
    // of this first look are cleared, because the file is read again in step 6 and judged there.
    Opt_Lines = File_Lines_Type{};
    Load_File_Lines(code + ".klf", Opt_Lines);
    Init_Err_Structure_Files();
    if (const std::string in = input_named_like_an_output(code); !in.empty())
      return error_end(" => The file " + in + " is named like a file the run writes: refused, nothing written");
  }
  // Step 4: the listing and its banner, whatever becomes of the job.
  if (io::open_unit(listing, code + ".out", {io::FileStatus::Replace, io::FileAction::Write}) != 0)
    return error_end(" => The listing " + code + ".out cannot be written");
  banner(listing);
  // Steps 5 and 6.
  if (!file_exists(code + ".klf")) return error_end(" File: " + code + ".cif (or .klf) does'nt exist!");
  // The early copy is discarded, since the structure reader is handed the same list to fill.
  // Should it leave the list empty, the lines are loaded separately before the keyword steps need
  // them.
  Opt_Lines = File_Lines_Type{};
  Read_Structure_File(code + ".klf", Opt_Cell, Opt_SpaceGroup, Opt_Atoms, "klf", std::nullopt, nullptr, &Opt_Lines);
  if (StructFiles_Error_Flag) return error_end(StructFiles_Error_Message);
  // A cell edge of zero or below (or no number) gives no cell volume.
  for (int i = 1; i <= 3; ++i)
    if (!(Opt_Cell.cell_len(i) > 0.0f && std::isfinite(Opt_Cell.cell_len(i))))
      return error_end(" => The cell edges of " + code + ".klf must be positive numbers: nothing written");
  for (int i = 1; i <= Opt_Atoms.natoms; ++i) {
    const korv::Atom_Type& a = Opt_Atoms.atom(i);
    // Written as a negated "all finite" test, so an infinity or a NaN in any one of the three
    // values stops the job before it can spread into the costs.
    if (!(std::isfinite(a.occ) && std::isfinite(a.moment) && std::isfinite(a.charge)))
      return error_end(" => The occupancy, moment or charge of atom " + std::string(trimmed(a.label)) + " in " + code +
                       ".klf is no finite number: nothing written");
  }
  if (Opt_Lines.nlines == 0) Load_File_Lines(code + ".klf", Opt_Lines);
  // Step 7.
  write_crystal_cell(Opt_Cell, listing);
  write_spacegroup(Opt_SpaceGroup, listing);
  Write_Atom_List(Opt_Atoms, 0, listing);
  // Step 8.
  Init_Refinable_Vectors(11 * std::max(Opt_Atoms.natoms, 1));
  // Both counts must be zero before the refinement instructions are read in step 12. Num_Refinable
  // later gives the length of the state vector handed to the annealing.
  Num_Refinable = 0;
  Relation_Count = 0;
  // Step 9.
  Readn_Set_CostFunctPars(Opt_Lines);
  // The active terms are settled by the call above, and the steps that follow choose their work
  // from those flags, so an error here has to end the run.
  if (Cost_Error) return error_end(Cost_Error_Message);
  Write_CostFunctPars(listing);
  // Step 10.
  bool restraint_file = false;
  if (any_active({2, 3, 4})) {
    const int ir = find_keyword("RESTR_FILE");
    if (ir > 0) {
      // The name keeps the letter case of the file (names are case-sensitive).
      const std::string name = value_text(adjustl(Opt_Lines.line(ir)), 12);
      Init_Err_Structure_Files();  // the loader leaves the pair to its caller
      Load_File_Lines(name, Opt_Restraint_Lines);
      if (StructFiles_Error_Flag) return error_end(StructFiles_Error_Message);
      // Remembered because the file is used twice: for sizing the restraints just below, and again
      // in step 12 as a second source of refinement instructions. Without it the restraints are
      // taken from the job's own lines.
      restraint_file = true;
    }
    Allocate_Restraints_From_Lines(restraint_file ? Opt_Restraint_Lines : Opt_Lines);
  }
  // Step 11.
  if (Cost_Active(5) == 1) {
    const int ib = find_keyword("BVS_RESTR");
    if (ib > 0) {
      const std::vector<std::string> w = words_of(value_text(examined(Opt_Lines.line(ib)), 10));
      std::vector<int> v;
      for (const std::string& s : w) {
        char* end = nullptr;
        const long l = std::strtol(s.c_str(), &end, 10);
        // Reading stops at the first word that is no integer, and the words after it are not
        // looked at.
        if (end == s.c_str() || *end != '\0') break;
        v.push_back(static_cast<int>(l));
      }
      // The list is taken whole or not at all. With 4 atoms, "1 1 2 x 2" yields three values and
      // changes nothing, while five integers set the 4 atoms and the fifth is ignored.
      if (static_cast<int>(v.size()) >= Opt_Atoms.natoms) {
        for (int k = 1; k <= Opt_Atoms.natoms; ++k) {
          const float f = static_cast<float>(v[static_cast<size_t>(k - 1)]);
          Opt_Atoms.atom(k).free_val(bvs_restraint_slot) = f;
          // The species list is a separate copy with its own length, so it gets the same value
          // under its own bound; the bond-valence output of step 20 works from that list.
          if (k <= Opt_Species.natoms) Opt_Species.atom(k).free_val(bvs_restraint_slot) = f;
        }
      }
    }
  }
  // Step 12.
  Init_Refinement_Codes(&Opt_Atoms);
  Read_Refinement_Instructions(Opt_Lines, 1, Opt_Lines.nlines, Opt_Atoms, Opt_SpaceGroup);
  // Parser errors are shown but do not end the run, unlike errors in the structure or the cost
  // terms.
  if (Parser_Error_Flag) say_message(Parser_Error_Message);
  if (restraint_file) {
    // This second pass adds to the codes from the job file; initialising them again in between
    // would discard the first pass.
    Read_Refinement_Instructions(Opt_Restraint_Lines, 1, Opt_Restraint_Lines.nlines, Opt_Atoms, Opt_SpaceGroup);
    if (Parser_Error_Flag) say_message(Parser_Error_Message);
  }
  // Step 13.
  if (Anti_Bump_Count >= 1) {
    io::write_line(listing, "");
    io::write_fmt(listing, "(a,i5)", " =>   Anti-Bump relations: ", Anti_Bump_Count);
    io::write_line(listing, " => Repulsion of the form: (dmin/d)**power ");
    io::write_line(listing, " ");
    io::write_line(listing, "   N.A-Bump   Minimal-Distance   Power    Species1  Species2");
    io::write_line(listing, " " + std::string(59, '='));
    for (int r = 1; r <= Anti_Bump_Count; ++r)
      io::write_fmt(listing, "(i7,8x,f8.4,i11,9x,a2,9x,a2)", r, Anti_Bump_Dmin(r), Anti_Bump_Power(r),
                    Anti_Bump_Species1(r), Anti_Bump_Species2(r));
  }
  // Step 14.
  Write_Atom_Refinable_Codes(Opt_Atoms, Opt_SpaceGroup, listing);
  // Step 15.
  const int iv = find_keyword("LVS_CMD");
  const bool viewer = iv > 0;
  if (viewer) Opt_Viewer_Commands = fixed_text(value_text(Opt_Lines.line(iv), 9), 256);
  // Matters only for several configurations, where it picks the annealing variant with local
  // optimisation; the single-configuration branch does not look at it.
  const bool local_opt = find_keyword("LOCAL_OPT") > 0;
  // Step 16 (term 0 reads the observations as term 1 does).
  if (any_active({0, 1, 7, 10, 11})) {
    int status = 0;
    if (!read_observations(status)) return status;
  }
  // Step 17.
  Annealing_Conditions_Type conditions;
  init_err_anneal();
  Read_Annealing_Conditions(Opt_Lines, conditions);
  if (Anneal_Error_Flag) {
    say(" => Error setting Simulated Annealing conditions");
    return error_end(Anneal_Error_Message);
  }
  Report_Annealing_Conditions(listing, conditions);
  // The clock starts after the input and the observations are read, so the reported CPU time
  // covers the annealing and the writing of results. std::clock measures processor time, not
  // elapsed time.
  const std::clock_t start = std::clock();
  // Step 18.
  Reset_General_Cost();
  const Cost_Procedure cost = [](const Array1<float>& v, float& c) { General_Cost(v, c); };
  const Best_Writer writer = [](const std::string& text, const Array1<float>& best, float c) { Write_LVS(text, best, c); };
  std::optional<std::string> viewer_text;
  // The optional stays empty without an LVS_CMD line, which is how the engine is told that no
  // viewer text was asked for.
  if (viewer) viewer_text = code + ".lvs  " + std::string(trimmed(Opt_Viewer_Commands));
  const int npar = Num_Refinable;
  // At least one element is allocated even when nothing is refinable, while the loops still run to
  // npar and so leave that spare element alone.
  Array1<std::string> names(std::max(npar, 1), blank_text(15));
  for (int i = 1; i <= npar; ++i) names(i) = fixed_text(trimmed(Param_Name(i)), 15);
  if (conditions.num_conf == 1) {
    auto st = std::make_unique<Annealing_State_Type>();
    Load_State_Vector(npar, Param_Condition, Param_Bounds, names, Param_Value, *st);
    if (Anneal_Error_Flag) {
      say(" => Error setting Simulated Annealing State Vector");
      return error_end(Anneal_Error_Message);
    }
    Report_State_Vector(listing, *st, "INITIAL STATE");
    Simanneal_Gen(cost, conditions, *st, listing, std::nullopt, viewer_text, writer);
    if (Anneal_Error_Flag) {
      say(" => Error setting Simulated Annealing State Vector");
      return error_end(Anneal_Error_Message);
    }
    Report_State_Vector(listing, *st, "FINAL STATE");
    // Checked after the final state is in the listing but before a solution file is opened, so the
    // listing still shows what the engine ended with.
    if (!std::isfinite(st->best_cost)) return error_end(not_a_number_cost);
    // The result list starts as a copy of the current atoms, because write_solution takes its
    // atoms from there.
    Copy_Atom_List(Opt_Atoms, Opt_Result_Atoms);
    write_solution(code + "_sol.klf",
                   "  Best Configuration found by Simanneal_Gen,  cost=" + io::fmt("(f12.2)", st->best_cost));
  } else {
    auto st = std::make_unique<Annealing_Multistate_Type>();
    Load_Multistate_Vector(npar, conditions.num_conf, Param_Condition, Param_Bounds, names, Param_Value, *st);
    if (Anneal_Error_Flag) {
      say(" => Error setting Simulated Annealing State Vector");
      return error_end(Anneal_Error_Message);
    }
    Report_Multistate_Vector(listing, *st, "INITIAL STATE");
    if (local_opt) {
      SimAnneal_MultiConf_LocalOpt(cost, conditions, *st, listing, std::nullopt, viewer_text, writer);
    } else {
      SimAnneal_MultiConf(cost, conditions, *st, listing, std::nullopt, viewer_text, writer);
    }
    if (Anneal_Error_Flag) {
      say(" => Error setting Simulated Annealing State Vector");
      return error_end(Anneal_Error_Message);
    }
    Report_Multistate_Vector(listing, *st, "FINAL STATE", 1);
    // One cost that is not finite rejects the whole set: the test runs over all configurations
    // before the first solution file is written.
    for (int c = 1; c <= st->n_configs; ++c)
      if (!std::isfinite(st->config_cost(c))) return error_end(not_a_number_cost);
    Copy_Atom_List(Opt_Atoms, Opt_Result_Atoms);
    // The best configuration stays in the parameter values (the engine's
    // last evaluation) once the solutions are written.
    Array1<float> kept(std::max(npar, 1), 0.0f);
    for (int i = 1; i <= npar; ++i) kept(i) = Param_Value(i);
    for (int c = 1; c <= st->n_configs; ++c) {
      // Each configuration is loaded into the shared parameter values and then turned into atoms
      // in the result list, so Opt_Atoms keeps the engine's last state. Configuration 3 of code
      // "job" ends up in job_sol03.klf.
      for (int i = 1; i <= npar; ++i) Param_Value(i) = st->value(i, c);
      State_Vector_To_Atoms(Opt_Result_Atoms, 'V');
      write_solution(code + "_sol" + io::fmt("(i2.2)", c) + ".klf",
                     "  Configuration #" + io::fmt("(i2)", c) + " found by SimAnneal_MultiConf,  cost=" +
                         io::fmt("(f12.2)", st->config_cost(c)));
    }
    // The reports below must describe the engine's last evaluation, not the last configuration
    // that passed through the loop above.
    for (int i = 1; i <= npar; ++i) Param_Value(i) = kept(i);
  }
  // Step 19.
  Write_FinalCost(listing);
  Write_Atom_List(Opt_Atoms, 0, listing);
  // Step 20.
  const std::string radiation = Cost_Radiation;
  if (Cost_Active(1) == 1) {
    // Obs_Scale holds one scale at a time, so it is set from the term concerned before the report
    // and again before the profile file.
    Obs_Scale = Cost_Scale(1);
    Write_Reflection_Report(listing, Obs_Reflections, radiation);
  }
  if (Cost_Active(7) == 1) Write_Group_Report(listing, Obs_Groups, Obs_Reflections, radiation);
  if (any_active({2, 3, 4})) Write_Restraints_Cost(Opt_Atoms, listing);
  if (any_active({5, 6})) {
    Calc_BVS(Opt_Species, listing);  // its summary summary.bvs in the working folder
    // A failure in the bond-valence summary is noted like a failed result file, so the remaining
    // output is still produced.
    if (BondValence_Error_Flag) Note_Write_Failure(std::string(trimmed(BondValence_Error_Message)));
  }
  if (any_active({10, 11})) {
    // When both profile terms are active, the scale of term 10 is the one used.
    Obs_Scale = Cost_Scale(Cost_Active(10) == 1 ? 10 : 11);
    Write_Profile_File(code);
  }
  // Step 21.
  Opt_CIF_Title = fixed_text(" CIF file generated by Thermopt ", 80);
  // The title names the data block (blanks joined: a block name is one word).
  std::string block(trimmed(adjustl(Opt_CIF_Title)));
  // The title is trimmed first, so its outer blanks do not become underscores: the block is
  // "CIF_file_generated_by_Thermopt".
  std::replace(block.begin(), block.end(), ' ', '_');
  if (Write_CIF_Structure(code + "_gen.cif", 2, block, Opt_Cell, Opt_SpaceGroup, Opt_Atoms) != 0)
    Note_Write_Failure("cannot write " + code + "_gen.cif");
  Write_VESTA_File();
  // Step 22.
  const float seconds = static_cast<float>(std::clock() - start) / static_cast<float>(CLOCKS_PER_SEC);
  io::write_line(listing, "");
  io::write_line(listing, "  CPU-Time: " + io::fmt("(f10.2)", seconds) + " seconds");
  // The listing is closed before the noted failures are examined, so that a failure on closing it
  // is reported as well.
  if (io::close_unit(listing) != io::io_ok) Note_Write_Failure("cannot write the listing " + code + ".out");
  // Write failures noted since the start are turned into an error status here, after the other
  // outputs have had their chance. The message and the status 1 then replace the normal closing
  // lines.
  if (!Opt_Write_Failure.empty()) return error_end(" => " + Opt_Write_Failure + ": the older file is kept");
  say(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES ");
  say(" Results in File: " + code + ".out");
  say("  CPU-Time: " + io::fmt("(f10.2)", seconds) + " seconds");
  // The same time in minutes, divided as a float so that fractions remain: 90 seconds print as
  // 1.50.
  say("  CPU-Time: " + io::fmt("(f10.2)", seconds / 60.0f) + " minutes");
  Wait_Enter_Key_Annealing();
  return 0;
}

}  // namespace thermopt
