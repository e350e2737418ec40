// Background, difference, simulated-pattern and sequential-results files,
// and the dimensions report.
#include <cmath>
#include <filesystem>
#include <system_error>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_peak_shapes.h"
#include "refine_run_driver.h"
#include "refine_shell_state.h"

namespace refine {

namespace io = korv::io;
namespace fs = std::filesystem;
using namespace output_detail;

namespace {

// Ten (or eight) integers of width w to a line, from values(1..n).
template <class F>
int Write_Int_Rows(int unit, int n, int per_line, int w, F value) {
  // One buffer is reused for the whole block and is written out after every per_line values and
  // again at i == n, so a short last row is not lost: n = 12 with per_line = 10 gives rows of 10
  // and 2. With n = 0 nothing is written and io_ok comes back. The first failing status is kept
  // while the later rows are still attempted.
  std::string line;
  line.reserve(static_cast<size_t>(per_line * w));
  int ios = io::io_ok;
  for (int i = 1; i <= n; ++i) {
    // Halves round away from zero, so 12.5 is written as 13 and -12.5 as -13.
    Append_I(line, Nearest_Int(value(i)), w);
    if (i % per_line == 0 || i == n) {
      const int s = io::write_line(unit, line);
      if (ios == io::io_ok) ios = s;
      line.clear();
    }
  }
  return ios;
}

}  // namespace

// Ppl chooses the content, whatever the .bac ending suggests: 2 gives the background, 3 the
// observed minus calculated difference without background, and any other value an XYDATA table of
// that difference with the background left in. A run input that would be overwritten is copied
// first, then unit 12 is opened, filled and closed.
void Write_Background_File(int p) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const std::string name = Output_File_Name(Control_File_Code, p, 0, ".bac", Suffix_Patterns());
  // A file the run read its background from is kept before it is
  // written anew.
  std::error_code ec;
  // The overload with ec does not throw: a failed query counts as no file and the copy is passed
  // over. Names_Run_Input limits the copy to files this run read, so an ordinary .bac from an
  // earlier run is replaced and an existing .bak stays untouched.
  if (fs::is_regular_file(name, ec) && Names_Run_Input(name)) {
    const std::string bak = Output_File_Name(Control_File_Code, p, 0, ".bak", Suffix_Patterns());
    std::string why;
    // The copy has to succeed before the open below, because Replace discards the old contents. On
    // failure the method leaves here with a note, and the run's own input stays on disk as it was.
    if (!Copy_File_Replacing(name, bak, why)) {
      Note_Write_Failure("The existing file " + name + " could not be kept as " + bak + ": not overwritten (" + why +
                         ")");
      return;
    }
    // The listing is optional at this point, so unit 7 is written to only if it is connected.
    if (io::unit_connected(7))
      io::write_fmt(7, "(a)", " => The existing file " + name + " has been copied to " + bak + " before writing");
  }
  // The name with the pattern suffix, then without it; when both fail the
  // run stops.
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  if (io::open_unit(12, name, how) != io::io_ok) {
    const std::string plain = Output_File_Name(Control_File_Code, 0, 0, ".bac", 1);
    if (io::open_unit(12, plain, how) != io::io_ok) {
      // With a single pattern the two names can be equal, and the message then gives the name
      // once, as in "job.bac".
      const std::string names = plain == name ? name : name + " " + plain;
      Show_Message(" => Error opening a BAC-file: " + names);
      Stop_Warning_Box(" => Error opening a BAC-file: " + names, 1);
      return;
    }
  }
  // Both zeros are taken off the abscissa: with 0.25 and 0.25 the shift is 0.5, and a pattern
  // starting at 10 is written from 9.5. The header limits and the explicit x columns use this same
  // shift, so the two layouts agree.
  const float shift = pat.Pattern_Values(1) + pat.Pcr.IRF_Zero;
  const int n = pat.NPTS;
  const std::string& data_code = pat.Data_File_Name;
  const std::string& job_code = Control_File_Code;
  int ios = io::io_ok;
  // Keeps the first failure only. Later successful writes do not clear it, and Close_Output
  // receives it at the end.
  auto keep = [&](int st) {
    if (ios == io::io_ok) ios = st;
  };
  std::string line;
  line.reserve(64);
  // Used where the step varies: x cannot be rebuilt from a start and a step, so each row carries
  // its own corrected position beside the value.
  auto xy_rows = [&](auto value) {
    for (int i = 1; i <= n; ++i) {
      line.clear();
      Append_F(line, Run_Arrays.TXV(i, p) - shift, 14, 4);
      Append_F(line, value(i), 14, 4);
      keep(io::write_line(12, line));
    }
  };
  // YC is taken here as the calculated pattern without background, hence the separate subtraction.
  // For Y = 101, background 12.5 and YC = 100 the result is -11.5.
  auto diff = [&](int i) { return Run_Arrays.Y(i, p) - Background(i, p) - Run_Arrays.YC(i, p); };
  switch (pat.Ppl) {
    case 2:
      // With a constant step the header gives start, step and end, and the rows hold rounded
      // integers with no x. A reader recovers the position from the count, so no point may be left
      // out.
      if (pat.Const_Step != 0) {
        keep(io::write_fmt(12, "(3f16.6,a,a)", pat.Thmin - shift, pat.Step, pat.Thmax - shift, "  Background of: ",
                           data_code));
        keep(Write_Int_Rows(12, n, 10, 8, [&](int i) { return Background(i, p); }));
      } else {
        keep(io::write_fmt(12, "(a,a)", "!  Background of: ", data_code));
        xy_rows([&](int i) { return Background(i, p); });
      }
      break;
    case 3:
      if (pat.Const_Step != 0) {
        keep(io::write_fmt(12, "(3f16.6,a,a)", pat.Thmin - shift, pat.Step, pat.Thmax - shift, "  Difference of: ",
                           job_code));
        keep(Write_Int_Rows(12, n, 10, 8, diff));
      } else {
        keep(io::write_fmt(12, "(a,a)", "!  Difference pattern for : ", job_code));
        xy_rows(diff);
      }
      break;
    default:
      keep(io::write_fmt(12, "(a)", "XYDATA"));
      keep(io::write_fmt(12, "(a,a)", "Zero-corrected difference pattern + background of:", job_code));
      keep(io::write_fmt(12, "(a,f14.6)", "INTER   1.0  1.0  0", pat.Step));
      keep(io::write_fmt(12, "(a,f12.4)", "TEMP  ", pat.Tsamp));
      keep(io::write_fmt(12, "(a)", "2Theta/TOF/E(KeV)     Intensity         Sigma"));
      keep(io::write_fmt(12, "(a)", "---------------------------------------------"));
      for (int i = 1; i <= n; ++i) {
        line.clear();
        Append_F(line, Run_Arrays.TXV(i, p) - shift, 17, 4);
        // The background is not subtracted, unlike in diff, because this layout is meant to hold
        // difference plus background: 101 - 100 gives 1.00 whatever the background is.
        Append_F(line, Run_Arrays.Y(i, p) - Run_Arrays.YC(i, p), 14, 2);
        // VAR is a variance, so 16 is written as 4.00. The absolute value keeps a negative entry
        // from turning into NaN under the root.
        Append_F(line, std::sqrt(std::fabs(Run_Arrays.VAR(i, p))), 14, 2);
        keep(io::write_line(12, line));
      }
      break;
  }
  Close_Output(12, name, ios);
}

// Turns the calculated intensities in Y into counts with Poisson noise and writes them as a
// constant-step pattern. Y itself is overwritten, so whatever reads it afterwards sees the noisy
// values. The file is opened first, and if that fails Y is left unchanged.
void Write_Simulated_Pattern(int p) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  const std::string name = Output_File_Name(Control_File_Code, 0, 0, ".sim", 1);
  if (!Open_Output(14, name)) return;
  Set_Random_Seed({0, 0});
  for (int i = 1; i <= pat.NPTS; ++i) {
    int v = 0;
    // A Poisson mean cannot be negative, so values below zero are drawn as if they were zero. A
    // mean of 400 scatters with a standard deviation of about 20.
    korv::random_Poisson(std::max(Run_Arrays.Y(i, p), 0.0f), v);
    Run_Arrays.Y(i, p) = static_cast<float>(v);
  }
  int ios = io::write_fmt(14, "(3f16.6,2x,a)", pat.Thmin, pat.Step, pat.Thmax, Title_Text());
  const int s = Write_Int_Rows(14, pat.NPTS, 8, 10, [&](int i) { return Run_Arrays.Y(i, p); });
  if (ios == io::io_ok) ios = s;
  Close_Output(14, name, ios);
}

// Adds one block per refinement to a series file. Rpa of -5 or -3 starts the file anew, and other
// values append to what is there. Within a block the order is counts, temperatures, global
// chi-squared, three lines per phase, then one line per refined parameter.
void Write_Sequential_Results() {
  Run_Options_Type& o = Job.Options;
  const std::string name = Output_File_Name(Control_File_Code, 0, 0, ".seq", 1);
  const bool fresh = o.Rpa == -5 || o.Rpa == -3;
  if (!Open_Output_Or_Stop(35, name, fresh ? io::FileStatus::Replace : io::FileStatus::Unknown,
                   fresh ? io::FilePosition::Rewind : io::FilePosition::Append))
    return;
  // Set only after the open has succeeded, so that the next call appends. Without it every
  // refinement of the series would replace the block before it: two calls with 11 lines each leave
  // 22 lines.
  if (fresh) o.Rpa = -2;
  io::Line_Writer w{35};
  const int npatt = Job.Patterns.size();
  const int np = Final_Run_Values.NP;
  w.put_fmt("(a)", "NEW_REFINEMENT       " + std::string(korv::trimmed(Job.Patterns(1).Data_File_Name)));
  w.put_fmt("(a,i5)", "NUMPAR ", np);
  w.put_fmt("(a,i5)", "N_PATT ", npatt);
  w.put_fmt("(a,i5)", "NPHASE ", o.Nph);
  // The number after PARVAL is the run count in sequential mode 1 and 0 otherwise. Each pattern
  // then adds a pair, its temperature and a flag that is 0 when the temperature is exactly zero.
  std::vector<io::FmtArg> parval{io::FmtArg("PARVAL "), io::FmtArg(Sequential_Mode == 1 ? Run_Count : 0)};
  std::vector<int> tflags(static_cast<size_t>(npatt));
  for (int p = 1; p <= npatt; ++p) {
    tflags[static_cast<size_t>(p - 1)] = Job.Patterns(p).Tsamp != 0.0f ? 1 : 0;
    parval.emplace_back(Job.Patterns(p).Tsamp);
    parval.emplace_back(tflags[static_cast<size_t>(p - 1)]);
  }
  w.put_formatted("(a,i5,2x,25(f10.4,i9))", parval);
  w.put_fmt("(a,g17.6)", "GLOBAL_CHI_2 ", Final_Run_Values.Final_Chi2);
  for (int j = 1; j <= o.Nph; ++j) {
    const Pattern_Phase_Type& pp = Job.Patterns(1).Phase(j);
    // Statistics cover only the first Stats_Phases phases. Later phases print zeros instead of
    // reading past those tables, so every phase still has its three lines.
    const float rb = j <= Stats_Phases ? Phase_Pattern_Stats.RB(j, 1) : 0.0f;
    const float rf = j <= Stats_Phases ? Phase_Pattern_Stats.RF(j, 1) : 0.0f;
    w.put_fmt("(i6,a,2g18.8)", j, "         R_Bragg(%):", rb, rf);
    // The second element of Cell_Volume is treated as a squared deviation, so its root is printed
    // beside the volume.
    w.put_fmt("(i6,a,2g18.8)", j, "   Unit_Cell_Volume:", pp.Cell_Volume(1), std::sqrt(std::fabs(pp.Cell_Volume(2))));
    const float f = j <= Stats_Phases ? Weight_Fractions.Fraction(j) : 0.0f;
    const float sf = j <= Stats_Phases ? Weight_Fractions.Sigma(j) : 0.0f;
    w.put_fmt("(i6,a,2g18.8)", j, "    Weight_Fraction:", f, sf);
  }
  for (int k = 1; k <= np; ++k) {
    const float v = Run_Arrays.Param.VALX(k), s = Run_Arrays.Param.SVALX(k);
    // A deviation above twice the size of the value marks the parameter as undetermined. It is
    // then written as 0 with the old magnitude as its deviation: 0.015625 with 0.05 passes the
    // limit of 0.03125 and prints as 0 and 0.015625.
    const bool undefined = s > 2.0f * std::fabs(v);
    const std::string nm(korv::trimmed(std::string_view(Run_Arrays.Param.NAMPAR(k))));
    const std::string core(korv::trimmed(korv::adjustl(nm)));
    // Right-justifies the name in 20 columns, so "Zero" gets 16 blanks in front, and cuts longer
    // names. The min keeps the unsigned subtraction from wrapping when a name exceeds 20
    // characters.
    w.put_fmt("(i6,a,2g18.8)", k, std::string(20 - std::min<size_t>(20, core.size()), ' ') + core.substr(0, 20),
              undefined ? 0.0f : v, undefined ? std::fabs(v) : s);
  }
  Close_Output(35, name, w.ios);
}

void Write_Dimensions_Report(int lun) {
  const Run_Dimensions_Type& d = Run_Dimensions;
  const std::string dash66 = " " + std::string(66, '-');
  const std::string dash58 = " " + std::string(58, '-');
  io::write_fmt(lun, "(/,a)", dash66);
  io::write_fmt(lun, "(a,i2)", " => Number of bytes for floating point variables:", 4);
  io::write_fmt(lun, "(a)", " => Dimensions of dynamic allocated arrays in this run of Pravelin:");
  io::write_fmt(lun, "(a,/)", dash66);
  // The memory count is 64-bit (a 32-bit one would wrap past 2 GB); a count
  // that does not fit nine digits fills its field with asterisks.
  const long long mem = Allocated_Bytes;
  io::write_fmt(lun, "(a,i9,a,/)", " => Total approximate array memory (dynamic + static): ", mem, " bytes");
  io::write_fmt(lun, "(a,i8,a)", "    MaxPOINT= ", d.MaxPOINT, " Max.num. of points(+int. Inten.)/diffraction pattern       ");
  // The printed label MaxREFLT belongs to the field MaxREFLX.
  io::write_fmt(lun, "(a,i8,a)", "    MaxREFLT= ", d.MaxREFLX, " Max.num. of reflections/diffraction pattern               ");
  io::write_fmt(lun, "(a,i8,a)", "    MaxPARAM= ", d.MaxPARAM, " Max.num. of refinable parameters                          ");
  io::write_fmt(lun, "(a,i8,a)", "    MaxOVERL= ", d.MaxOVERL, " Max.num. of overlapping reflections                       ");
  io::write_fmt(lun, "(/,a)", dash58);
  io::write_fmt(lun, "(a,i2)", " => Number of bytes for floating point arrays:", 4);
  io::write_fmt(lun, "(a)", " => Dimensions of fixed arrays in this release of Pravelin:");
  io::write_fmt(lun, "(a,/)", dash58);
  // The capacities this program holds (the job's limits and the record sizes).
  struct Row {
    const char* name;
    int value;
    const char* what;
  };
  const Job_Limits& lim = Job.Limits;
  // Most values follow the job's limits or named constants. The rows with a plain number (NMAGM,
  // NBASIS, NIREPS, NSOL) follow nothing and change only when edited here.
  const Row rows[] = {
      {"NPATT", lim.Max_Patterns, " Max.num. of powder diffraction patterns                    "},
      {"NATS", lim.Max_Atoms, " Max.num. of atoms (all kind) in asymmetric unit            "},
      {"MPAR", N_Phase_Params, " Max.num. of non atomic parameters/phase                    "},
      {"IEXCL", Max_Excluded_Regions, " Max.num. of excluded regions                               "},
      {"IBACP", Max_Bkg_Points, " Max.num. of background points for interpolation            "},
      {"NPHT", lim.Max_Phases, " Max.num. of phases                                         "},
      {"NMAGM", 8, " Max.num. of rotation-matrices sets for magnetic structure  "},
      {"NBASIS", 12, " Max.num. of basis functions associated to a single atom    "},
      {"NIREPS", 9, " Max.num. of irreducible representations to be combined     "},
      {"N_EQ", Max_Operators, " Max.num. of user-supplied symmetry operators/propagation vectors"},
      {"NGL", N_Pattern_Params, " Max.num. of global parameters/diffraction pattern          "},
      {"N_LINC", Max_Linear_Restraints, " Max.num. of global linear restraints                        "},
      {"NAT_P", N_Atom_Params, " Max.num. of atomic parameters per atom                     "},
      {"NCONST", Max_Restraints, " Max.num. of slack constraints per phase                    "},
      {"N_SPE", Max_Sf_Species, " Max.num. of different chemical species                     "},
      {"N_FORM", Max_Sf_Entries, " Max.num. of scattering factor values in a table            "},
      {"NPR", Max_Numerical_Abscissae, " Max.num. of points defining a numerical profile            "},
      {"INPR", Max_Numerical_Profiles, " Max.num. of different numerical peak shapes                "},
      {"NPRC", Max_Cor_Points, " Max.num. of terms in the table for correcting intensities  "},
      {"NSOL", 10, " Max.num. of solutions to be stored in Montecarlo searchs   "},
  };
  // Padding each name to eight characters lines up the equals signs, since the names differ in
  // length.
  for (const Row& r : rows)
    io::write_fmt(lun, "(a,i8,a)", "    " + korv::fixed_text(r.name, 8) + "= ", r.value, r.what);
}

}  // namespace refine
