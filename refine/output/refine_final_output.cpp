/*
 * Turns the state a run leaves in the global job model and arrays into its closing set of files:
 * control file, profiles, reflection files, listings and exports. Final_Output drives the work in
 * numbered steps whose order matters, because several steps change shared arrays in place and
 * later ones read the result. Exports are requested by call text through Output_Hooks.Neighbour,
 * so a caller can swap the hooks and leave the sequence alone. The output_detail helpers open and
 * close the files, refuse names that belong to the run's inputs and record failures.
 * Install_Final_Output connects the sequence to the run's stage table.
 */
#include "refine_final_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "korv_export.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_stages.h"
#include "refine_exports.h"
#include "refine_atomic_masses.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_lsq_analysis.h"
#include "refine_lsq_statistics.h"
#include "refine_magnetic_files.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_run_driver.h"
#include "refine_shell_state.h"

namespace refine {

namespace io = korv::io;

// Final_Output clears the first three of these records at its start and fills them again as it
// goes. Final_Run_Values is an input: its parameter count, first and final chi2 and divergence
// text must be set before Final_Output is called.
Plot_Limits_Type Plot_Limits;
Phase_Pattern_Stats_Type Phase_Pattern_Stats;
Weight_Fractions_Type Weight_Fractions;
Final_Run_Values_Type Final_Run_Values;
// Holds, in call order, the call texts that Run_Export did not recognise. Final_Output does not
// empty it, so a caller that wants the list of one run clears it first.
std::vector<std::string> Final_Output_Stub_Calls;

// Returns a fresh set of hooks, so a caller that replaced some of them can return to the defaults
// by assigning this result to Output_Hooks.
Final_Output_Hooks Default_Final_Output_Hooks() {
  Final_Output_Hooks h;
  h.Point_Background = [](int i, int p) { return Run_Arrays.BK(i, p); };
  // Built exports run; the others are recorded as named stubs.
  h.Neighbour = [](std::string_view call) {
    if (!Run_Export(call)) Final_Output_Stub_Calls.emplace_back(call);
  };
  h.Spin_Density_Terms = [](int, int, int, int, const korv::Vec3f&, float, float& A, float& B) {
    // One entry per run of calls, not one per reflection.
    if (Final_Output_Stub_Calls.empty() || Final_Output_Stub_Calls.back() != "Atom_Spin_Density_Terms")
      Final_Output_Stub_Calls.emplace_back("Atom_Spin_Density_Terms");
    // Both terms are results returned by reference; zeros give the caller defined values that add
    // nothing to a sum.
    A = 0.0f;
    B = 0.0f;
  };
  return h;
}
// The default hooks capture nothing and look up the global arrays when they are called, so this
// initialisation does not depend on the order in which other globals are built.
Final_Output_Hooks Output_Hooks = Default_Final_Output_Hooks();

namespace output_detail {

// Pattern count handed to Output_File_Name together with a pattern number. When NPATT is still 0
// but the model holds patterns the result is 1; NPATT 3 gives 3.
int Suffix_Patterns() { return std::max(Run_Dimensions.NPATT, Job.Patterns.size() > 0 ? 1 : 0); }

// Opens a unit for writing and reports success. On false the unit has not been opened for this
// file and the reason is already recorded, so a caller just skips its writes.
bool Open_Output(int unit, const std::string& name, io::FileStatus status, io::FilePosition position,
                 bool over_input) {
  std::string refused;
  // The name is tested before the open, because opening with a replacing status could destroy a
  // file the run reads. Passing over_input true leaves the test out.
  if (!over_input && Names_Run_Input(name, &refused)) {
    Note_Write_Failure(refused);
    return false;
  }
  io::OpenSpec how;
  how.status = status;
  how.action = io::FileAction::Write;
  how.position = position;
  if (io::open_unit(unit, name, how) == io::io_ok) return true;
  Note_Write_Failure("Error opening file: " + name + " Unit:" + std::to_string(unit) + "  (not written)");
  return false;
}

// For files the run should not go on without: a failure also raises the stop box. It still returns
// false, so the caller must test the result before writing to the unit.
bool Open_Output_Or_Stop(int unit, const std::string& name, io::FileStatus status, io::FilePosition position) {
  if (Open_Output(unit, name, status, position)) return true;
  Stop_Warning_Box("Error opening file: " + name, 1);
  return false;
}

// The caller passes the first failed status of its writes in ios. With io_ok the result is that of
// the close itself, so true means that both writing and closing succeeded.
bool Close_Output(int unit, const std::string& name, int ios) {
  if (ios == io::io_ok) return Close_Run_Unit(unit) == io::io_ok;
  // a write failed: the file written anew is dropped, the older one kept;
  // the close of a file whose write failed fails too, with the system's
  // reason ("No space left on device")
  std::string reason;
  if (ios == io::io_write_error)
    io::close_unit(unit, reason);
  else
    io::abandon_unit(unit);
  // The system's reason is preferred; without one the text is built from the file name and the
  // status, as in "cannot write code.prf: ..." followed by the note in brackets.
  Note_Write_Failure((reason.empty() ? "cannot write " + name + ": " + io::iostat_text(ios) : reason) +
                     " (the file is left as it was)");
  return false;
}

void Close_Output_Or_Stop(int unit, const std::string& name, int ios) {
  if (!Close_Output(unit, name, ios)) Stop_Warning_Box("Error writing file: " + name, 1);
}

// Call this before an export whose outcome Note_Export_Failure will test. The flag is global, and
// one left from an earlier export would be reported against the wrong file.
void Clear_Export_Error() { korv::clear_error(korv::Export_Error_Flag, korv::Export_Error_Message); }

void Note_Export_Failure(const std::string& name) {
  if (korv::Export_Error_Flag)
    Note_Write_Failure(std::string(korv::trimmed(korv::Export_Error_Message)) + "  (not written: " +
                       io::write_refusal(name) + ")");
}

// Background of point i of pattern p for the writers. Going through the hook lets a replaced
// background reach the profiles as well; an empty hook falls back on the stored array.
float Background(int i, int p) {
  if (!Output_Hooks.Point_Background) return Run_Arrays.BK(i, p);
  return Output_Hooks.Point_Background(i, p);
}

// Agreement factors by preference: the fit statistics when they hold points for this pattern, else
// the values stored in the pattern itself. A pattern number outside both lists returns the
// default-constructed record.
Pattern_Agreement Agreement_Of_Pattern(int p) {
  Pattern_Agreement a;
  if (p >= 1 && p <= Pattern_Fit_Statistics.size() && Pattern_Fit_Statistics(p).N_Points > 0) {
    const Fit_Point_Set& all = Pattern_Fit_Statistics(p).all_points;
    a.Rp = all.Rp;
    a.Rwp = all.Rwp;
    a.Rexp = all.Rexp;
    a.Chi2 = all.Chi2;
    a.Rp_Conv = all.Rp_Conv;
    a.Rwp_Conv = all.Rwp_Conv;
    a.Rexp_Conv = all.Rexp_Conv;
    // This one value comes from the points with Bragg contributions; the others in this branch are
    // taken over the whole set of points.
    a.Chi2_Bragg = Pattern_Fit_Statistics(p).bragg_points.Chi2;
    return a;
  }
  if (p < 1 || p > Job.Patterns.size()) return a;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  a.Rp = pat.Rp_All;
  a.Rwp = pat.Rwp_All;
  a.Rexp = pat.Rexp_All;
  a.Chi2 = pat.Chi2_All;
  a.Rp_Conv = pat.Rp_Conv_All;
  a.Rwp_Conv = pat.Rwp_Conv_All;
  a.Rexp_Conv = pat.Rexp_Bragg;
  a.Chi2_Bragg = pat.Chi2_Bragg;
  return a;
}

// Base name of the data file. When the extension is stored apart, the name is returned whole, so
// "run.5" keeps its ".5"; with a blank extension field "PBSO4.XRA" gives "PBSO4". An invalid
// pattern number gives an empty text.
std::string Data_File_Code(int p) {
  if (p < 1 || p > Job.Patterns.size()) return {};
  const std::string name(korv::trimmed(Job.Patterns(p).Data_File_Name));
  if (!korv::trimmed(Job.Patterns(p).Data_File_Ext).empty()) return name;
  return std::string(korv::without_extension(name));
}

// Drops a leading "COMM" keyword, in capitals at the very start of the line: "COMM Lead sulphate"
// gives the title without the keyword. Titles shorter than four characters skip the comparison.
std::string Title_Text() {
  const std::string& t = Job.Options.Title;
  if (t.size() >= 4 && t.compare(0, 4, "COMM") == 0) return std::string(korv::trimmed(std::string_view(t).substr(4)));
  return std::string(korv::trimmed(t));
}

// Forwards an export request; with an empty hook the request is dropped and the sequence
// continues.
void Neighbour(std::string_view call) {
  if (Output_Hooks.Neighbour) Output_Hooks.Neighbour(call);
}

// True for phases described by a magnetic space group. Per_Phase_Exports uses it to choose the
// group's magnetic CIF over the P1 one, and Final_Output to leave out the magnetic
// structure-factor file. The sign counts in the second case: Jbt -6 qualifies, Jbt 6 does not.
bool Magnetic_Group_Phase(const Refine_Phase_Type& ph) {
  return (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
}

}  // namespace output_detail

using namespace output_detail;

bool Refinement_Job(int job) { return job == 0 || std::abs(job) == 1 || job == 4; }
// Exact complement of Refinement_Job, so a job code satisfies one of the two and not both. The
// sign matters for 4: job 4 refines, job -4 calculates.
bool Calculation_Job(int job) { return std::abs(job) >= 2 && job != 4; }

// The range is tested before the pattern is indexed, so an out-of-range number is simply not in
// use.
bool Pattern_In_Use(int p, const Job_Model_Type& job) {
  return p >= 1 && p <= job.Patterns.size() && job.Patterns(p).Pattern_Flag != 0;
}

// A phase is unused when no pattern in use has its Contribution equal to 1. A pattern whose phase
// list is shorter than ph counts as not contributing, and with no pattern in use every phase is
// unused.
bool Phase_Unused(int ph, const Job_Model_Type& job) {
  for (int p = 1; p <= job.Patterns.size(); ++p) {
    if (!Pattern_In_Use(p, job)) continue;
    if (ph <= job.Patterns(p).Phase.size() && job.Patterns(p).Phase(ph).Contribution == 1) return false;
  }
  return true;
}

// The count includes a phase that contributes to another pattern even if not to p, because
// Phase_Unused looks at the whole job. The plot writers receive this total, and p must be a valid
// pattern number.
int Pattern_Reflection_Total(int p, const Job_Model_Type& job) {
  int n = 0;
  for (int j = 1; j <= job.Options.Nph && j <= job.Patterns(p).Phase.size(); ++j)
    if (!Phase_Unused(j, job)) n += job.Patterns(p).Phase(j).Phase_Ref_Count;
  return n;
}

// Returns false when the control file was to be written and was not, which Final_Output counts as
// an abnormal end. With Pcr 0 nothing is written and the result is true; unit 1 is closed in
// either case.
bool Final_Control_File() {
  Run_Options_Type& o = Job.Options;
  bool ok = true;
  if (o.Pcr != 0) {
    // The reference is the chi2 the file carried, or the first cycle's.
    const float recorded = o.Chi2_Recorded;
    // The rule takes its reference from this field, so the first cycle's chi2 is lent to it for
    // the test. With 0 recorded and a first chi2 of 5.0, the final value is judged against 5.0;
    // the field then gets its own value back.
    if (recorded < 1.0e-4f) o.Chi2_Recorded = Final_Run_Values.First_Chi2;
    const bool demoted = Apply_New_Control_File_Rule(Final_Run_Values.Final_Chi2);
    o.Chi2_Recorded = recorded;
    // A model that left the physical range is no new start for the job: it
    // goes beside it, as a worse one does.
    if (!demoted && o.Pcr == 1 && !Final_Run_Values.Divergence.empty()) {
      o.Pcr = 2;
      Show_Message(" W A R N I N G! ");
      Show_Message(" Current parameters not saved to the current PCR file: the refinement diverged ");
      Show_Message(" Current parameters are saved in a file of extension NEW ");
    }
    if (demoted) {
      Show_Message(" W A R N I N G! ");
      Show_Message(" Current parameters not saved to the current PCR file: final(Chi2) > 1.2*initial(Chi2) ");
      Show_Message(" Current parameters are saved in a file of extension NEW ");
    }
    // The writer reports failure through this shared code, so it is cleared first; an error left
    // from earlier reading would otherwise pass for a failed write.
    korv::FindFMT_Error_Code = 0;
    Write_Control_File();
    if (korv::FindFMT_Error_Code != 0) {
      ok = false;
      const std::string why = korv::FindFMT_Messages.nlines > 0 ? std::string(korv::trimmed(korv::FindFMT_Messages.txt(1)))
                                                               : std::string("control file not written");
      Show_Message(" " + why + ": the control file on disk is left as it was");
      if (io::unit_connected(7)) io::write_fmt(7, "(a,a)", " => ", why + ": the control file on disk is left as it was");
      // the line refused, as the writer gave it
      for (int i = 2; i <= korv::FindFMT_Messages.nlines; ++i) {
        const std::string line(korv::trimmed(korv::FindFMT_Messages.txt(i)));
        if (line.empty()) continue;
        Show_Message("    " + line);
        if (io::unit_connected(7)) io::write_fmt(7, "(a,a)", "    ", line);
      }
    }
  }
  if (io::unit_connected(1)) Close_Run_Unit(1);
  return ok;
}

// Adds the background to the calculated profile in place and finds the plot limits. Call it once
// per pattern and run, since a second call would add the background again. A net 120 on a
// background of 30 becomes 150.
void Complete_Profiles(int p) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  // These starting values remain when the pattern has no points. A profile entirely below zero
  // also leaves the maximum at 0.
  float ymax = 0.0f, bmin = 1.0e20f;
  const bool calc = Calculation_Job(pat.Job);
  for (int i = 1; i <= pat.NPTS; ++i) {
    const float b = Background(i, p);
    const float y = Run_Arrays.YC(i, p) + b;
    // The observed value must be read here, before a calculation job overwrites it below with the
    // calculated total.
    ymax = std::max({ymax, y, Run_Arrays.Y(i, p)});
    bmin = std::min(bmin, b);
    if (calc) Run_Arrays.Y(i, p) = y;
    Run_Arrays.YC(i, p) = y;
  }
  // A pattern beyond the size of the limit arrays still gets its completed profile; its limits
  // alone are not stored.
  if (p <= Plot_Limits.Ymax.size()) {
    Plot_Limits.Ymax(p) = ymax;
    Plot_Limits.Bmin(p) = bmin;
  }
}

namespace {

// Right-justifies a parameter name in 20 columns so that the listings line up. Leading blanks are
// removed first so that they do not count towards the width: a 9-character name gets 11 blanks in
// front.
std::string Right20(const korv::Fixed_Text<20>& t) {
  const std::string s(korv::trimmed(std::string_view(t)));
  const std::string l = korv::adjustl(s);
  const std::string core(korv::trimmed(l));
  return std::string(20 - std::min<size_t>(20, core.size()), ' ') + core.substr(0, 20);
}

// Final_Output calls this before Complete_Profiles, so these files are written while YC is still
// without its background.
void Write_Ppl_Files() {
  for (int p = 1; p <= Job.Patterns.size(); ++p) {
    if (!Pattern_In_Use(p)) continue;
    const int ppl = Job.Patterns(p).Ppl;
    if (ppl >= 2 && ppl <= 4) Write_Background_File(p);
  }
}

// Sends the structure exports chosen by each phase's own flags. Magnetic, drawing and distance
// files are decided independently, so one phase can ask for all three kinds.
void Per_Phase_Exports(int p) {
  const Run_Options_Type& o = Job.Options;
  for (int j = 1; j <= o.Nph; ++j) {
    const Refine_Phase_Type& ph = Job.Phases(j);
    const int jbt = std::abs(ph.Jbt);
    const std::string n = std::to_string(j);
    // The group's magnetic CIF only for a phase given by its magnetic group;
    // other magnetic phases of at most two vectors get the one in P 1.
    const bool group = Magnetic_Group_Phase(ph);
    // For phase 2 with Jbt 1 and one propagation vector the call text is "Write_Simple_MCIF_P1 2".
    // A phase with three or more vectors and no magnetic group gets no magnetic CIF from either
    // branch.
    if ((jbt == 1 || jbt == 10) && ph.Nvk < 3 && !group) {
      Neighbour("Write_Simple_MCIF_P1 " + n);
    } else if (group) {
      Neighbour("Write_VESTA_Structure p " + n);
      Neighbour("Write_MCIF " + Output_File_Name(Control_File_Code, 0, j, ".mcif", 1) + " " + n);
    }
    // each phase's structure file in its turn: the Schakal file, or the
    // viewer file (none for profile matching)
    if (ph.Jvi == 1 || ph.Jvi == 2)
      Neighbour("Write_Schakal_File " + n);
    else if (jbt != 2 && jbt != 3)
      Neighbour("Write_Viewer_File " + n);
    if (ph.Jdi == 3 || ph.Jdi == 4) Neighbour("Write_KLF_Distances " + n);
    (void)p;
  }
}

}  // namespace

// Expects the inverted least-squares matrix in RJAC. Fewer than two parameters leave no pair to
// compare, and mat 0 switches the listing off; mat 3 prints the whole matrix first.
void List_Correlations(int np, int mat) {
  if (np < 2 || mat == 0) return;
  const auto& rj = Run_Arrays.RJAC;
  const auto& names = Run_Arrays.Param.NAMPAR;
  if (mat == 3) {
    io::write_fmt(7, "(/,a,/)", " ==> Inverse of the LSQ matrix and final list of shifts:");
    std::vector<io::FmtArg> cols;
    for (int k = 1; k <= np; ++k) cols.emplace_back(k);
    io::write_formatted(7, "(4x,50i11)", cols);
    // One row must hold the index, np matrix elements and the shift, so the repeat count is built
    // in: np 3 gives "(i4,3g11.3,g14.3)".
    const std::string row = "(i4," + std::to_string(np) + "g11.3,g14.3)";
    for (int k = 1; k <= np; ++k) {
      std::vector<io::FmtArg> a;
      a.emplace_back(k);
      for (int m = 1; m <= np; ++m) a.emplace_back(rj(k, m));
      a.emplace_back(Run_Arrays.Param.VX(k));
      io::write_formatted(7, row, a);
    }
  }
  io::write_fmt(7, "(/,/,a)", " => Parameters with Correlation greater that 50% ==>");
  // The loops run over the upper triangle, so each pair is listed once and a parameter is not
  // compared with itself.
  for (int j = 1; j < np; ++j) {
    for (int m = j + 1; m <= np; ++m) {
      // The correlation is the off-diagonal element over the root of the product of both diagonal
      // ones. With diagonals 4 and 9 and an element of 4.8 it is 100 * 4.8 / 6 = 80 percent.
      const double pr = rj(m, m) * rj(j, j);
      // A negative product has no real root, so the root is taken of its magnitude and the sign is
      // carried to the result. A zero product is skipped, as it would be a division by zero.
      const double s = pr < 0 ? -1.0 : 1.0;
      if (pr == 0.0) continue;
      const double r = s * 100.0 * rj(j, m) / std::sqrt(std::fabs(pr));
      // The test is made on the rounded percentage: 50.6 becomes 51 and is listed, 50.4 becomes 50
      // and is not.
      const long long n = Nearest_Int(r);
      // Correlations above 50 % only: negative ones are not listed.
      if (n > 50)
        io::write_fmt(7, "(a,a,a,a,i4,a)", " -> Correlation of parameter: ", Right20(names(j)), "      with: ",
                      Right20(names(m)) + "  -> ", static_cast<int>(n), "%");
    }
  }
}

// Writes the closing parameter table to unit 7, which must be connected. For Cry 3 the heading
// speaks of averages and the ruled lines widen to match it.
void List_Final_Parameters(int np, int cry) {
  const bool sa = cry == 3;
  const std::string dash(sa ? 87 : 65, '-');
  io::write_fmt(7, "(/,5x,a)", dash);
  io::write_fmt(7, "(5x,a)",
                sa ? " SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"
                   : " SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  io::write_fmt(7, "(5x,a,/)", dash);
  for (int k = 1; k <= np; ++k)
    io::write_fmt(7, "(5x,a,i4,a,a,g18.8,a,g18.8,a)", " ->  Parameter number ", k, " : ",
                  Right20(Run_Arrays.Param.NAMPAR(k)), Run_Arrays.Param.VALX(k), "( +/-", Run_Arrays.Param.SVALX(k),
                  " )");
}

// Rereads the pattern's counting weights and intensities into VAR and Y, then scales YC by each
// weight over the mean weight. It must follow Complete_Profiles, because the total profile is what
// gets scaled. When it returns false YC is unchanged.
bool Rescale_Counting_Weights(int p) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  Run_Arrays_Type& ra = Run_Arrays;
  constexpr int unit = 4;
  const std::string name = std::string(korv::trimmed(pat.Data_File_Name)) + ".dat";
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (io::open_unit(unit, name, how) != io::io_ok) {
    // the data file read at the start is gone: the run ends here
    Stop_Warning_Box("Error opening file: " + name, 1);
    return false;
  }
  std::string line;
  int ios = io::io_ok;
  // The first four lines are read past and their contents ignored; a read error here stops the
  // range from being read at all.
  for (int k = 0; k < 4 && ios == io::io_ok; ++k) ios = io::read_line(unit, line);
  // First x, step and last x in free format, over as many lines as needed.
  double head[3] = {0, 0, 0};
  // Numbers may be separated by blanks, commas or tabs and may spread over several lines. A token
  // that is not a number ends the search with fewer than three values, which is refused below.
  int got = 0;
  while (ios == io::io_ok && got < 3 && (ios = io::read_line(unit, line)) == io::io_ok) {
    size_t i = 0;
    while (got < 3 && i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t')) ++i;
      if (i >= line.size()) break;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != ',' && line[j] != '\t') ++j;
      if (io::read_list_real(std::string_view(line).substr(i, j - i), head[got]) != io::io_ok) {
        ios = io::io_bad_value;
        break;
      }
      ++got;
      i = j;
    }
  }
  const double step = head[1];
  // The negated comparison also catches a step that is not a number. Without this test the point
  // count below would come from a division by zero or a non-finite value.
  if (got < 3 || !(std::fabs(step) > 0.0) || !std::isfinite((head[2] - head[0]) / step)) {
    Close_Run_Unit(unit);
    Show_Message(" => Counting weights not read, the profile is not rescaled: no range in " + name);
    return false;
  }
  // The points the file announces, within the pattern's arrays.
  const double announced = (head[2] - head[0]) / step + 1.5;
  // The 1.5 counts the end point and rounds to nearest: a range of 10 to 110 with step 0.05 gives
  // 2000 + 1.5, cut to 2001 points. The result is then held to the pattern's points and the rows
  // of the array.
  const int n = std::min<int>(announced > 0.0 ? static_cast<int>(announced) : 0, std::min(pat.NPTS, ra.Y.rows()));
  // Five pairs (F6.0 weight, F10.0 intensity) to a line; a read error or the
  // end of the file ends the reading, the points not read keep theirs.
  int i = 0;
  while (i < n && io::read_line(unit, line) == io::io_ok) {
    for (int q = 0; q < 5 && i < n; ++q) {
      float w = 0.0f, y = 0.0f;
      // Each pair fills 16 columns, so pair q starts at column 16 q counted from 0. A shorter line
      // yields an empty record, because taking a substring past the end would throw.
      const std::string_view rec = static_cast<size_t>(16 * q) < line.size()
                                       ? std::string_view(line).substr(static_cast<size_t>(16 * q))
                                       : std::string_view();
      if (io::read_fmt(rec, "(f6.0,f10.0)", w, y) != io::io_ok) {
        // Setting i past n ends this loop and the enclosing one together. n itself stays, so the
        // mean below also covers points that were not read, with the weights they had.
        i = n + 1;  // stop reading
        break;
      }
      ++i;
      ra.VAR(i, p) = w;
      ra.Y(i, p) = y;
    }
  }
  Close_Run_Unit(unit);
  double mean = 0.0;
  for (int k = 1; k <= n; ++k) mean += ra.VAR(k, p);
  mean = n > 0 ? mean / n : 0.0;
  if (!(mean > 0.0)) {
    Show_Message(" => Counting weights of " + name + " average to zero: the profile is not rescaled");
    return false;
  }
  // Weights 2, 4 and 6 have the mean 4, so their points are multiplied by 0.5, 1 and 1.5.
  for (int k = 1; k <= n; ++k) ra.YC(k, p) = static_cast<float>(ra.YC(k, p) * (ra.VAR(k, p) / mean));
  return true;
}

// The argument is clipped for the caller: zero or less becomes the job's phase count, and a larger
// number is cut to it. The loops below run over the job's own count, not over this value.
void Final_Output(int& nph) {
  Run_Options_Type& o = Job.Options;
  nph = std::min(nph > 0 ? nph : o.Nph, o.Nph);
  const int npatt = Job.Patterns.size();
  // Cleared here so that a later run in the same process, as in sequential work, does not mix in
  // results of the one before.
  Phase_Pattern_Stats = Phase_Pattern_Stats_Type{};
  Weight_Fractions = Weight_Fractions_Type{};
  Plot_Limits = Plot_Limits_Type{};

  // 1. Background and difference files; the reference of anomalous differences.
  Write_Ppl_Files();
  // Zero means no reference and skips step 2. If several patterns in use carry Anm -1, the last
  // one becomes the reference.
  int anm_ref = 0;
  for (int p = 1; p <= npatt; ++p)
    if (Pattern_In_Use(p) && Job.Patterns(p).Anm == -1) anm_ref = p;
  // 2. Anomalous differences.
  if (anm_ref != 0) {
    for (int p = 1; p <= npatt; ++p) {
      if (Job.Patterns(p).Anm == 1) {
        Write_Anomalous_Difference_Patterns(p, anm_ref, Job.Patterns(p).NPTS, Job.Patterns(anm_ref).NPTS);
        Show_Message(" Calculating Anomalous_Difference_Patterns ");
      } else if (Job.Patterns(p).Anm == 2) {
        Write_Anomalous_Simulated_Patterns(p, anm_ref, Job.Patterns(p).NPTS);
        Show_Message(" Calculating Anomalous_Simulated_Difference_Patterns ");
      }
    }
  }
  // 3. Atomic masses of the phases (the run set-up's routine).
  for (int j = 1; j <= o.Nph; ++j) {
    const int jbt = std::abs(Job.Phases(j).Jbt);
    // A phase without atoms keeps the ATZ of its control file.
    if ((Job.Phases(j).Jbt == 0 || jbt == 4 || jbt == 6 || jbt == 10) && Job.Phases(j).Nat > 0) {
      float mass = 0.0f;
      Write_Atomic_Masses(j, mass, Job.Phases(j).ATZ);
    }
  }
  // 4. The control file, before the mode structures displace the atoms; not
  // written back is an abnormal end of the run.
  if (!Final_Control_File()) ++Abnormal_Run_Ends;
  // 5, 6. Symmetry-mode structures and domain viewer files.
  bool first_mode = true;
  Begin_Mode_Structures();
  for (int j = 1; j <= o.Nph; ++j) {
    if (std::abs(Job.Phases(j).Jbt) == 6) {
      // Sent once, ahead of the first mode phase, because writing the mode structures stores
      // displaced atoms in the model and the parent CIF needs the undisplaced ones.
      if (first_mode) Neighbour("Write_Simple_CIF " + std::string(korv::trimmed(Control_File_Code)) + "_parent.cif");
      first_mode = false;
      Neighbour("Write_Mode_Structures " + std::to_string(j));
    }
    if (Job.Phases(j).Magdom_Index != 0) Neighbour("Write_LVS_Domains " + std::to_string(j));
  }
  // 7. Correlations.
  const int np = Final_Run_Values.NP;
  if (io::unit_connected(7)) List_Correlations(np, o.Mat);
  // 8. Total calculated profiles and plot limits.
  for (int p = 1; p <= npatt; ++p) {
    if (!Pattern_In_Use(p)) continue;
    // This file lists net counts and background separately, so it has to be written before the
    // next call merges the background into YC.
    if (Job.Patterns(p).Ipr == -1 && o.Cry == 0) Neighbour("Write_SPR_File " + std::to_string(p));
    // Done for the patterns in use before step 10 starts, since the profile and plot writers there
    // expect totals and the limits found here.
    Complete_Profiles(p);
  }
  // 9. Time-of-flight look-up table of the patterns without a resolution file.
  TOF_Table_Head();
  // 10. Per pattern.
  for (int p = 1; p <= npatt; ++p) {
    if (!Pattern_In_Use(p)) continue;
    Refine_Pattern_Type& pat = Job.Patterns(p);
    TOF_Table_Bank_Head(p);
    Weight_Fractions_Of_Pattern(p);
    Per_Phase_Exports(p);
    // The reflection files must be open before the phase loop below writes heads, lines and tails
    // to them; End_Results_File follows once that loop has ended.
    Open_Reflection_Files(p);
    if (std::abs(pat.Fou) == 2) Neighbour("Write_SHELX_Ins " + std::to_string(p));
    // The tests on Fou overlap on purpose of the formats: 2 gives the SHELX file, 7 the two
    // charge-flipping inputs, and 6 both this template and the maximum-entropy preferences.
    if (std::abs(pat.Fou) >= 3 && std::abs(pat.Fou) != 7) Neighbour("Write_Fourier_Template " + std::to_string(p));
    if (std::abs(pat.Fou) == 7) {
      Neighbour("Write_Superflip_Input " + std::to_string(p));
      Neighbour("Write_EDMA_Input " + std::to_string(p));
    }
    if (std::abs(pat.Fou) == 6) Write_MEM_Preferences(p);
    for (int j = 1; j <= o.Nph; ++j) {
      // The length of the pattern's phase list is tested first, because indexing beyond it would
      // be invalid.
      if (j > pat.Phase.size() || pat.Phase(j).Contribution != 1 || Phase_Unused(j)) continue;
      Reflection_Listing_Heading(p, j);
      // Integrated observations take their agreement factors from a separate export, for example
      // "Integrated_R_Factors 1 2" for pattern 1 and phase 2, and skip the reflection pass of the
      // other branch.
      if (std::abs(pat.Phase(j).Irf) == 4 || o.Cry == 4) {
        Neighbour((pat.Uni == 10 ? "Laue_R_Factors " : "Integrated_R_Factors ") + std::to_string(p) + " " +
                  std::to_string(j));
      } else {
        // Opened before the reflection pass and closed after the tails, so that each phase has its
        // own data set and the next one does not start while it is open.
        if (std::abs(pat.Fou) == 6) Write_MEM_Data(j, p);
        Reflection_File_Heads(p, j);
        Open_Microstructure_File(p, j);
        // Counts the listed reflections of this phase. The callback takes it by reference so that
        // the count carries over from one reflection to the next.
        int listed = 0;
        Phase_R_Factors(p, j, [p, j, &listed](int k, const Reflection_Result& r) {
          Reflection_File_Lines(p, j, k, r);
          // Comparing the count before and after tells whether the listing accepted this
          // reflection; the microstructure file receives just those that were listed.
          const int before = listed;
          Reflection_Listing_Line(p, j, k, r, listed);
          if (listed > before) Microstructure_Line(p, j, k, r);
        });
        Close_Microstructure_File(p, j);
        Reflection_File_Tails(p, j);
        Close_MEM_Data();
      }
    }
    End_Results_File(p);
    if (o.Cry == 0 && pat.Int == 0) Write_Bragg_Block(p);
    if (Calculation_Job(pat.Job) && o.Dum != 0) Write_Simulated_Pattern(p);
    {
      const int fou1 = std::abs(Job.Patterns(1).Fou);
      // Number of atoms before phase j in the common atom list. Phases of 4, 6 and 3 atoms start
      // at 0, 4 and 10, so it must advance for phases without a synthesis too.
      int offset = 0;
      for (int j = 1; j <= o.Nph; ++j) {
        const bool flipping = p <= Job.Phases(j).Pattern.size() && Job.Phases(j).Pattern(p).itypd == 2;
        if ((flipping && p == 1 && fou1 == 4) || fou1 == 6) {
          Show_Message(" => Generating binary file with calculated spin density ...");
          Spin_Density_Synthesis(p, j, offset, Job.Phases(j).Nat);
        }
        if (Job.Phases(j).Jdi != 0 && p == 1) Neighbour("Write_Atom_Coordinates_File " + std::to_string(j));
        offset += Job.Phases(j).Nat;
      }
    }
    // A job of integrated data or a global search (Cry not 0) treats its
    // first pattern only.
    if (o.Cry != 0) break;
    if (Sequential_Mode == 1 && Save_Calc_Files)
      Write_Calc_Pattern_File(p, Plot_Limits.Ymax(p));
    if (pat.Prf != 0 && pat.Int == 0) {
      // Has to come before the plot file is written, since it changes the observed and calculated
      // values that the file shows.
      if (pat.Ins == -11) Rescale_Counting_Weights(p);
      const int prf = pat.Prf;
      const int nref = Pattern_Reflection_Total(p);
      if (prf == 4) {
        Write_PL_Files_Free(p, nref, Plot_Limits.Bmin(p), Plot_Limits.Ymax(p));
      } else if (prf == 5) {
        Write_PL_Files_Int(p, nref, Plot_Limits.Bmin(p), Plot_Limits.Ymax(p));
      } else if (prf == 6) {
        Write_PL_Files_Real(p, nref, Plot_Limits.Bmin(p), Plot_Limits.Ymax(p));
      } else if (prf == 7) {
        Write_Grace_File(p, nref, Plot_Limits.Ymax(p), pat.NPTS);
      } else {
        const std::string name = Output_File_Name(Control_File_Code, p, 0, ".prf", Suffix_Patterns());
        if (Open_Output_Or_Stop(17, name)) {
          int nvk = 0;
          // Negative vector counts are taken as zero so that they do not reduce the total over the
          // phases.
          for (int j = 1; j <= o.Nph; ++j) nvk += Job.Phases(j).Nvk > 0 ? Job.Phases(j).Nvk : 0;
          if (prf == 3 || prf == -3)
            Write_PRF_File(p, nref, nvk, Plot_Limits.Bmin(p), Plot_Limits.Ymax(p));
          else if (prf == 1)
            Write_PRF_Legacy(p, nvk, nref, pat.Pattern_Values(1), Plot_Limits.Ymax(p));
          else if (prf == 2)
            Write_IGOR_File(p, nref, o.Nph, pat.NPTS);
          // A failed close of format 2 stops with a message box; for the other formats the failure
          // is recorded and the run goes on.
          if (prf == 2)
            Close_Output_Or_Stop(17, name, io::io_ok);
          else
            Close_Output(17, name, io::io_ok);
        }
      }
    }
    if (pat.Ipr == 1) Write_Profile_Listing(p);
    for (int j = 1; j <= o.Nph; ++j) {
      const Refine_Phase_Type& ph = Job.Phases(j);
      const int irf = pat.Phase(j).Irf;
      if (ph.Isy != 0 && irf < 1 && irf != -4 && !Magnetic_Group_Phase(ph))
        Write_Magnetic_SF_File(p, Pattern_Reflection_Total(p), j);
    }
    TOF_Table_Bank_End(p);
  }
  // 11. Closing.
  TOF_Table_Close();
  for (int u : {9, 10})
    if (io::unit_connected(u)) Close_Run_Unit(u);
  // 12. Analysis of the refinement.
  if (o.Cry == 0) {
    for (int p = 1; p <= npatt; ++p) {
      const Refine_Pattern_Type& pat = Job.Patterns(p);
      // The analysis needs refined parameters and a powder pattern with flag exactly 1, which is
      // stricter than Pattern_In_Use, where any non-zero flag will do.
      if (pat.Pattern_Flag != 1 || pat.Int != 0 || std::abs(pat.Job) >= 2 || np == 0 || pat.Ana == 0) continue;
      // per phase (1..Nph) the final pass's sum of (Delta/sigma)^2, Bragg R,
      // RF and sum of observed intensities of this pattern
      const auto& ps = Phase_Pattern_Stats;
      // The vectors have one extra element so that phase j sits at index j, with index 0 unused.
      // The lower bound of 0 keeps a negative count from becoming a huge size.
      const int n = std::max(o.Nph, 0);
      std::vector<float> S(static_cast<std::size_t>(n) + 1, 0.0f), RB(S), RF(S), I(S);
      // Patterns or phases beyond the collected statistics keep zeros, so the analysis still
      // receives vectors of full length.
      if (p <= ps.RB.extent(2))
        for (int j = 1; j <= std::min(n, ps.RB.extent(1)); ++j) {
          const auto k = static_cast<std::size_t>(j);
          S[k] = ps.Chi2(j, p);
          RB[k] = ps.RB(j, p);
          RF[k] = ps.RF(j, p);
          I[k] = ps.SumIobs(j, p);
        }
      Analyse_Refinement(p, o.Nph, np, S, RB, RF, I);
    }
  }
  // 13. Parameter listing.
  if (io::unit_connected(7)) List_Final_Parameters(np, o.Cry);
  // 14. Background refresh.
  for (int p = 1; p <= npatt; ++p)
    for (int i = 1; i <= Job.Patterns(p).NPTS; ++i) Run_Arrays.BK(i, p) = Background(i, p);
  // 15. CIF exports.
  if ((o.Rpa == -5 || o.Rpa == -4 || o.Rpa == -1) && !(o.Nph >= 1 && Job.Phases(1).Pcr.Mag_Only)) {
    Neighbour("Write_VESTA_Structure");
    Neighbour("Write_CIF_Report");
  }
  // 16. Sequential results.
  if (o.Rpa <= -2) Write_Sequential_Results();
  // 17. End of the refinement-parameter file.
  if (o.Rpa >= 1 && io::unit_connected(2)) io::write_line(2, std::string(80, '-'));
  if (io::unit_connected(2)) Close_Run_Unit(2);
  if (io::unit_connected(29)) Close_Run_Unit(29);
  // 18. Phase contributions.
  for (int p = 1; p <= npatt; ++p) {
    if (Job.Patterns(p).Ipr < 2) continue;
    for (int j = 1; j <= o.Nph; ++j)
      if (Job.Patterns(p).Phase(j).Contribution == 1)
        Write_Phase_Contributions(p, j, std::abs(Job.Phases(j).Jbt) == 10 && Job.Phases(j).Isy == 2);
  }
  // 19. Dimensions report.
  if (io::unit_connected(7)) Write_Dimensions_Report(7);
}

// Replaces just the final-output entry of the stage table and leaves the other stages as they were
// set.
void Install_Final_Output(Run_Stages& stages) {
  stages.Final_Output = [](int max_phases) {
    // Final_Output changes its argument, so it is given a local copy; the clipped phase count is
    // not passed back to the driver.
    int n = max_phases;
    Final_Output(n);
  };
}

// Starts from the control-file stages and adds this output stage, giving the driver a table that
// covers both.
Run_Stages Final_Output_Run_Stages() {
  Run_Stages s = Control_File_Run_Stages();
  Install_Final_Output(s);
  return s;
}

}  // namespace refine
