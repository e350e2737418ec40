// Control file: the phase loop and the file's tail (limits, global-search
// and single-crystal settings, linear restraints, plot range).
#include "refine_control_file_body.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "refine_control_file_body_internal.h"
#include "refine_control_file_spr.h"

namespace refine {

// Reads and writes the phase part and the tail of the control file, with Job and Pcr_Body as the
// shared state. The reader takes every phase in turn, then limits, search or single-crystal
// settings, linear restraints and plot range. The writer puts the sections out in the same order,
// because the lines are recognised mainly by position. Pcr_Body keeps a second copy of the limits
// from reading to writing, so the file's own cell limits can be put back before they are printed.
Pcr_Body_State_Type Pcr_Body;

namespace {

namespace io = korv::io;
using namespace pcr;

int param_slots() { return std::max(Run_Dimensions.MaxPARAM, Job.Options.N_Refined); }

// Every table is indexed by parameter number less one, and has its full length even when no limit
// is read. It must run before read_limits, which stores into these tables by index.
void size_limit_tables() {
  Run_Options_Type& o = Job.Options;
  const size_t n = static_cast<size_t>(param_slots());
  o.Has_Limits.assign(n, 0);
  o.Lower_Limit.assign(n, 0.0f);
  o.Upper_Limit.assign(n, 0.0f);
  o.Param_Name.assign(n, korv::blank_text(20));
  Pcr_Body.Saved_Lower.assign(n, 0.0f);
  Pcr_Body.Saved_Upper.assign(n, 0.0f);
}

bool read_limits() {
  Run_Options_Type& o = Job.Options;
  // A negative Nre gives an empty list and no pass through the loop, so no line is read.
  o.Limits.assign(static_cast<size_t>(std::max(o.Nre, 0)), Parameter_Limit_Type{});
  for (int i = 1; i <= o.Nre; ++i) {
    int n = 0, bc = 0;
    float low = 0, high = 0, step = 0;
    std::string name(8, ' ');
    if (!item_line("ifffi8", n, low, high, step, bc, name)) return false;
    if (n < 1 || n > param_slots()) {
      Pcr_Error({io::message_fmt("(a,i6,a,i6)", " Limited parameter number out of range:", n, "  maximum:", param_slots())});
      return false;
    }
    const size_t s = static_cast<size_t>(n - 1);
    // The tables are keyed by parameter number while Limits keeps the file's line order. If a
    // number comes twice, Limits holds both entries but the tables hold the bounds and name of the
    // later line.
    o.Has_Limits[s] = 1;
    o.Lower_Limit[s] = Pcr_Body.Saved_Lower[s] = low;
    o.Upper_Limit[s] = Pcr_Body.Saved_Upper[s] = high;
    o.Param_Name[s] = korv::blank_text(20);
    korv::set_text(o.Param_Name[s], korv::trimmed(name.substr(0, 8)));
    Parameter_Limit_Type& l = o.Limits[static_cast<size_t>(i - 1)];
    l.Number = n;
    l.Boundary = bc;
    // The step is split into size and sign: -0.5 is kept as Step 0.5 with Step_Negative 1. The
    // writer joins them again.
    l.Step = std::abs(step);
    l.Step_Negative = step < 0.0f ? 1.0f : 0.0f;
  }
  return true;
}

int largest_limited_number() {
  int m = 0;
  for (const auto& l : Job.Options.Limits) m = std::max(m, l.Number);
  return m;
}

bool read_search_settings() {
  Run_Options_Type& o = Job.Options;
  if (o.Cry == 2) {
    // The count becomes the highest limited number, not the number of limits: limits on parameters
    // 3 and 7 give 7. This needs Limits filled first. Nre below 1 gives 0 without looking at the
    // list, since read_limits does not run for Nre 0.
    o.N_Refined = o.Nre < 1 ? 0 : largest_limited_number();
    return item_line("iiii", o.NCyclM, o.Nsolu, o.Num_Ref, o.Nscalef);
  }
  if (o.Cry == 3) {
    o.N_Refined = o.Nre < 1 ? 0 : largest_limited_number();
    int seed = 0;
    if (!item_line("fffiiii", o.T_ini, o.Anneal, o.Accept, o.NumTemps, o.NumThCyc, o.InitConf, seed)) return false;
    // The file has one seed, copied to all eight elements; the writer gives back the first.
    for (int i = 1; i <= 8; ++i) o.Seed_Random(i) = seed;
    // The sign must be noted before the next line removes it, or the writer could not restore it.
    o.Accept_Negative = o.Accept < 0.0f;
    o.Accept = std::abs(o.Accept);
    if (!item_line("iiiii", o.NCyclM, o.Nsolu, o.Num_Ref, o.Nscalef, o.NAlgor)) return false;
    if (!item_line("iiiii", o.ISwap, o.Var_Real_Imag)) return false;
    if (o.Var_Real_Imag != 0 && Job.Phases(1).Isy == -2) {
      const int n = std::max(o.Var_Real_Imag, 0);
      // Checked before the read, since v and the loop below hold at most Max_Switch_Values
      // entries.
      if (n > Max_Switch_Values) {
        Pcr_Error({io::message_fmt("(a,i4,a,i3)", " Too many real/imaginary switches:", n, "  maximum:", Max_Switch_Values)});
        return false;
      }
      if (!Pcr_Item_Line("iiiiiiiiiiii")) return false;
      int v[Max_Switch_Values] = {};
      Read_Free_Ints(Pcr_Reader.line, n, v);
      for (int i = 1; i <= n; ++i) o.Real_Imag_Switch(i) = v[i - 1];
    }
    return true;
  }
  if (o.Cry == 4) {
    int ub = 0;
    if (!item_line("fiiffi", o.Lambda, o.itypd, o.ipow, o.Polarp, o.Polarm, ub)) return false;
    // The flag turns true only after all three rows are read, so a failed row leaves it false.
    o.UB_Given = false;
    if (ub != 0) {
      for (int r = 1; r <= 3; ++r)
        if (!item_line("fff", o.UB_matrix(r, 1), o.UB_matrix(r, 2), o.UB_matrix(r, 3))) return false;
      o.UB_Given = true;
    }
  }
  return true;
}

bool read_linear_restraints() {
  Run_Options_Type& o = Job.Options;
  if (o.NLI < 1) return true;
  // This bound and the one on N_Coef stop the read with a message of their own; fail() reports a
  // line that could not be read.
  if (o.NLI > Max_Linear_Restraints) {
    Pcr_Error({io::message_fmt("(a,i4,a,i3)", " Too many linear restraints:", o.NLI, "  maximum:", Max_Linear_Restraints)});
    return false;
  }
  o.Linear_Restraints.assign(static_cast<size_t>(o.NLI), Linear_Restraint_Type{});
  auto fail = [&] {
    Pcr_Error({io::message_fmt("(A,I3,A)", " Error reading the", o.NLI, " linear restraints# ")});
    return false;
  };
  for (auto& r : o.Linear_Restraints) {
    std::string name(8, ' ');
    if (!item_line("8iff", name, r.N_Coef, r.Value, r.Sigma)) return fail();
    korv::set_text(r.Name, korv::trimmed(name));
    // a count of 0 or below takes no pair from its pairs line
    if (r.N_Coef > Max_Restraint_Coefs) {
      Pcr_Error({io::message_fmt("(a,i4,a,i3)", " Too many coefficients in a linear restraint:", r.N_Coef, "  maximum:",
                         Max_Restraint_Coefs)});
      return false;
    }
    if (!Pcr_Item_Line("fifififififififififi")) return fail();
    // Coefficients and parameter numbers alternate in v. For i = 2 the coefficient is v[2] and its
    // parameter v[3]. All are read as reals, so the number is rounded to the nearest integer. The
    // array has room for exactly Max_Restraint_Coefs pairs, which is why N_Coef is checked first.
    float v[2 * Max_Restraint_Coefs] = {};
    Read_Free_Reals(Pcr_Reader.line, 2 * r.N_Coef, v);
    for (int i = 1; i <= r.N_Coef; ++i) {
      r.Coef(i) = v[2 * i - 2];
      r.Param(i) = static_cast<int>(std::lround(v[2 * i - 1]));
    }
  }
  return true;
}

}  // namespace

// With 4 and 6 atoms in the first two phases, phase 3 gets 10 and its first atom is record 11.
// Phase 1 gets 0.
int Atom_Offset(int phase) {
  int n = 0;
  for (int k = 1; k < phase; ++k) n += Job.Phases(k).Nat;
  return n;
}

void Read_Control_File_Body() {
  Run_Options_Type& o = Job.Options;
  // State of an earlier read is cleared first, so nothing from it mixes with the new file.
  Pcr_Body = Pcr_Body_State_Type{};
  Job.Form_Models.clear();
  for (int k = 1; k <= Job.Phases.size(); ++k) {
    Job.Phases(k).Pcr = Pcr_Phase_Type{};
    for (int p = 1; p <= Job.Phases(k).Pattern.size(); ++p) Job.Phases(k).Pattern(p).Pcr = Pcr_Phase_Pattern_Type{};
  }
  // Cry 4 has no limits section. Zeroing Nre here makes the limits step below skip its lines.
  if (o.Cry == 4) {
    o.N_Refined = 0;
    o.Nre = 0;
  }
  std::string why;
  // At least one slot is asked for even when Nph is 0, since later steps look at Job.Phases(1)
  // whatever the phase count.
  if (!Ensure_Phase_Slots(Job, std::max(o.Nph, 1))) {
    Pcr_Error({io::message_fmt("(a,i4)", " Too many phases:", o.Nph)});
    return;
  }
  for (int p = 1; p <= Job.Patterns.size(); ++p)
    for (int k = 1; k <= Job.Patterns(p).Phase.size(); ++k) Job.Patterns(p).Phase(k).Phase_Ref_Count = 0;

  for (int k = 1; k <= o.Nph; ++k) {
    int nat = 0;
    Read_Phase_Header(k, nat);
    if (stopped()) return;
    const Refine_Phase_Type& ph = Job.Phases(k);
    const int jbt = std::abs(ph.Jbt);
    // Jbt of +-3 has no atom section at all; +-2 skips it only when the header gave no atoms.
    if (!(jbt == 3 || (jbt == 2 && nat == 0))) {
      Read_Phase_Atoms(k, nat);
      if (stopped()) return;
    }
    Read_Phase_Pattern_Blocks(k);
    if (stopped()) return;
    Read_Soft_Constraints(k);
    if (stopped()) return;
  }

  // The order from here is fixed: the tables are sized, the limits fill them, and the search
  // settings take N_Refined from the limits.
  size_limit_tables();
  if (o.Nre != 0 && !read_limits()) return;
  if (!read_search_settings()) return;
  if (o.Cry == 3 && (pat(1).Ipr == -1 || pat(1).Ipr == -2)) {
    Read_SPR_File(1);
    if (stopped()) return;
  }
  if (!read_linear_restraints()) return;
  // The phase symmetry codes read no line, so the plot range can close the
  // reading here.
  Read_Plot_Range();
}

// The defaults, pattern 1 over its whole range, are set first and stay if the caption is absent or
// its line does not parse. The search is on raw lines because the caption is itself a comment
// line.
void Read_Plot_Range() {
  Run_Options_Type& o = Job.Options;
  o.Plot_Pattern = 1;
  pat(1).Plot_Min = pat(1).Thmin;
  pat(1).Plot_Max = pat(1).Thmax;
  std::string line;
  while (Pcr_Read_Raw(line) == io::io_ok) {
    if (!contains(line, "Pattern to plot")) continue;
    if (Pcr_Read_Raw(line) == io::io_ok) {
      // two reals and the pattern, an integer (1.5 is no pattern number)
      float v[3] = {};
      int n = 0;
      size_t at = 0;
      // Moves at to the end of the second word, so the integer is parsed from what follows. In "10
      // 120 2" it stops at 2, then at 6, leaving " 2". On a short line it ends at line.size(),
      // which substr still accepts.
      for (int w = 0; w < 2 && at < line.size(); ++w) {
        at = line.find_first_not_of(" \t,", at);
        at = at == std::string::npos ? line.size() : line.find_first_of(" \t,", at);
        if (at == std::string::npos) at = line.size();
      }
      if (Read_Free_Reals(line, 2, v) == 2 && Read_Free_Ints(std::string_view(line).substr(at), 1, &n) == 1) {
        // A pattern number outside 1..npatt() drops the whole line, range included.
        if (n >= 1 && n <= npatt()) {
          pat(n).Plot_Min = v[0];
          pat(n).Plot_Max = v[1];
          o.Plot_Pattern = n;
        }
      }
    }
    break;
  }
  if (npatt() == 1) {
    o.Plot_Pattern = 1;
    bool irf4 = false;
    for (int k = 1; k <= o.Nph; ++k) irf4 = irf4 || pat(1).Phase(k).Irf == 4;
    // Zero is only a step on the way: the last line of this function turns it into 4. A single
    // pattern with an Irf 4 phase and Cry 0 thus ends with Ls2 4 whatever the file gave.
    if (o.Cry == 0 && irf4) pat(1).Ls2 = 0;
    if (o.Cry != 0 && o.Nph >= 1 && pat(1).Phase(1).Irf == 0) pat(1).Phase(1).Irf = 4;
  }
  if (o.Plot_Pattern == 0) o.Plot_Pattern = 1;
  // Ls2 of 4 also makes the writer put out the plot-range line for this pattern.
  if (pat(o.Plot_Pattern).Ls2 == 0) pat(o.Plot_Pattern).Ls2 = 4;
}

void Restore_Cell_Limits() {
  Run_Options_Type& o = Job.Options;
  for (int p = 1; p <= npatt(); ++p) {
    if (pat(p).Pattern_Flag == 0) continue;
    for (int k = 1; k <= o.Nph; ++k) {
      const Phase_Pattern_Params& pp = pat(p).Phase(k).Params;
      // Numbers 6 to 11 are the six cell parameters. A number below 1 points to no table entry and
      // is passed over.
      for (int j = 6; j <= 11; ++j) {
        const int n = pp.Numbers(j);
        if (n < 1 || n > static_cast<int>(o.Has_Limits.size())) continue;
        const size_t s = static_cast<size_t>(n - 1);
        // The size of Saved_Lower is tested apart from that of Has_Limits, as the two are separate
        // vectors and only the latter was checked above.
        if (o.Has_Limits[s] == 0 || s >= Pcr_Body.Saved_Lower.size()) continue;
        o.Lower_Limit[s] = Pcr_Body.Saved_Lower[s];
        o.Upper_Limit[s] = Pcr_Body.Saved_Upper[s];
      }
    }
  }
}

// Each section is written under the conditions the reader uses to expect it. A section written
// without its condition, or left out with it, would shift every later line on the next read.
void Write_Control_File_Body(std::vector<std::string>& out) {
  Run_Options_Type& o = Job.Options;
  for (int k = 1; k <= o.Nph; ++k) {
    write_phase_header(out, k);
    write_phase_atoms(out, k);
    write_phase_pattern_blocks(out, k);
    write_soft_constraints(out, k);
  }
  // A single-crystal calculation (Cry 4) reads no limits, whatever Nre.
  if (o.Nre != 0 && o.Cry != 4) {
    // Must come before the loop, which prints from Lower_Limit and Upper_Limit. Limits of other
    // parameters are printed as the tables hold them.
    Restore_Cell_Limits();
    const bool sa = std::abs(o.Cry) >= 3;
    put_text(out, sa ? "! Limits for selected parameters (+ steps & BoundCond for SA):"
                     : "! Limits for selected parameters :");
    for (const auto& l : o.Limits) {
      const size_t s = static_cast<size_t>(l.Number - 1);
      // Step and boundary code are printed as 0 unless sa is true, whatever was read.
      float step = 0.0f;
      int bc = 0;
      if (sa) {
        // A negative step is written as at least 0.001 in size. One of 0.00001 would otherwise
        // print as zero in F12.4 and lose its sign when read back.
        step = l.Step_Negative > 0.01f ? -std::max(l.Step, 0.001f) : l.Step;
        bc = l.Boundary;
      }
      put(out, "(I4,3F12.4,I4,2X,A)", l.Number, o.Lower_Limit[s], o.Upper_Limit[s], step, bc, o.Param_Name[s]);
    }
  }
  if (o.Cry == 2) {
    put_text(out, "! Nconfg   Nsolu  Num_Ref  Nscalef");
    put(out, "(4I8)", o.NCyclM, o.Nsolu, o.Num_Ref, o.Nscalef);
  } else if (o.Cry == 3) {
    const float accept = o.Accept_Negative ? -o.Accept : o.Accept;
    if (o.Seed_Random(1) != 0) {
      put_text(out, "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random");
      put(out, "(F9.5,F9.4,F9.5,3I9,I13)", o.T_ini, o.Anneal, accept, o.NumTemps, o.NumThCyc, o.InitConf,
          o.Seed_Random(1));
    } else {
      put_text(out, "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
      put(out, "(F9.5,F9.4,F9.5,3I9)", o.T_ini, o.Anneal, accept, o.NumTemps, o.NumThCyc, o.InitConf);
    }
    put_text(out, "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    put(out, "(5I8)", o.NCyclM, o.Nsolu, o.Num_Ref, o.Nscalef, o.NAlgor);
    put_text(out, "! ISwap     Var-Real/Imag");
    put(out, "(2I8)", o.ISwap, o.Var_Real_Imag);
    // Same test as in read_search_settings, which reads this line only then.
    if (o.Var_Real_Imag != 0 && Job.Phases(1).Isy == -2) {
      put_text(out, "! Coefficients for Real/Imag switch");
      std::string line;
      for (int i = 1; i <= std::min(std::max(o.Var_Real_Imag, 0), Max_Switch_Values); ++i)
        line += checked_fmt("(I8)", o.Real_Imag_Switch(i));
      put_text(out, line);
    }
  } else if (o.Cry == 4) {
    put_text(out, "! Parameters for Single X-tal calculations");
    put_text(out, "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    put(out, "(F8.4,2I8,2F10.5,I5)", o.Lambda, o.itypd, o.ipow, o.Polarp, o.Polarm, o.UB_Given ? 1 : 0);
    if (o.UB_Given) {
      put_text(out, "! UB_matrix");
      for (int r = 1; r <= 3; ++r) put(out, "(3F12.6)", o.UB_matrix(r, 1), o.UB_matrix(r, 2), o.UB_matrix(r, 3));
    }
  }
  if (o.NLI >= 1) {
    put(out, "(A,I2,A)", "!  Set of ", o.NLI, " linear restraints:");
    put_text(out, "!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
    for (const auto& r : o.Linear_Restraints) {
      put(out, "(A,I3,2F16.6,A,F16.6)", r.Name, r.N_Coef, r.Value, r.Sigma, "          -> Current calculated value: ",
          r.Calc);
      // (10(F8.4,I3,1X)) in one record; a parameter number of three digits
      // or more would join its coefficient there and read back as one
      // number, so such a restraint takes a blank before a wider field.
      bool wide = false;
      // In I3 a number of 123 fills the field, so 1.0 and 123 would print as "1.0000123". -10
      // fills it too, while 99 and -9 still leave a blank in front. One such number widens every
      // pair of the restraint.
      for (int i = 1; i <= r.N_Coef; ++i) wide = wide || r.Param(i) > 99 || r.Param(i) < -9;
      // a coefficient too wide for F8.4 is written whole after a blank
      std::vector<std::string> records;
      for (int i = 1; i <= r.N_Coef; ++i) {
        // A record opens at the first pair and after every ten, so records.back() is valid on each
        // pass.
        if ((i - 1) % 10 == 0) records.emplace_back();
        records.back() += checked_fmt(wide ? "(F8.4,1X,I4)" : "(F8.4,I3)", r.Coef(i), r.Param(i)) + " ";
      }
      // no pair: a pairs line of one zero pair, which the reader takes as
      // none; an empty line would be skipped and the next line taken for it
      if (records.empty()) records.push_back(checked_fmt("(F8.4,I3)", 0.0f, 0));
      for (std::string& l : records) {
        l.resize(korv::len_trim(l));
        put_text(out, l);
      }
    }
  }
  // Kept within 1..npatt(), since pp is used as an index just below.
  const int pp = std::clamp(o.Plot_Pattern, 1, std::max(npatt(), 1));
  if (o.Rpa == 2 || std::abs(pat(pp).Ls2) == 4) {
    // Read_Plot_Range finds the range by the words "Pattern to plot" in this caption. If they
    // change here, they must change there, or the range is no longer found and the defaults are
    // used.
    put_text(out, "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    put(out, "(2F12.3,I8)", pat(pp).Plot_Min, pat(pp).Plot_Max, pp);
  }
}

}  // namespace refine
