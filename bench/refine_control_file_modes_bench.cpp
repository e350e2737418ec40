// Reading and writing a mode phase of 1703 displacive amplitudes (the
// largest a phase holds), with 60 polarisation vectors: LaMnO3 of the test
// fixtures as a mode phase (without its special reflection: the amplitudes
// take every free position).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_file_codes.h"
#include "refine_shell_state.h"

namespace {

namespace io = korv::io;

// The text starts right behind the opening delimiter, so COMM is on the first line with no blank
// line before it. It stops after the four atoms and the two number lines behind them, the place
// where make_job inserts the mode blocks. The excluded regions, 0 to 3 and 167.75 to 180, lie just
// outside the Thmin to Thmax range, and the atom count of 4 in the phase header has to follow the
// atom list if that is edited.
const char* head = R"PCR(COMM LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311)
! Current global Chi2 (Bragg contrib.) =     0.1234E+02
! Files => DAT-file: LaMnO3_50k.dat,  PCR-file: job
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   7   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0   0   1
!
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   4   0   0   3  10   0   0   0   0   0   0
!
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1
 1.540300 1.540300  0.00000   60.000 10.0000  0.0000  0.0000   30.00    0.0000  0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 10  0.10  1.00  1.00  1.00  1.00     3.0000   0.050000   167.7500   0.000   0.000
!
! Excluded regions (LowT  HighT) for Pattern#  1
        0.00        3.00
      167.75      180.00
! 
!
       5    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
  0.00040   11.0  0.00000    0.0  0.00000    0.0 1.540300    0.00   0
!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)
     250.000     -12.500       3.250       0.000       0.000       0.000
       21.00       31.00       41.00        0.00        0.00        0.00
LaMnO3 Pnma
COMMANDS
CONTENT La 4 Mn 4 O 12
NN_GRID 40 60 40
END COMMANDS
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   4   2   0 0.0 0.0 1.0   6   0   0   0   0       967.260   0   7   1
!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   2   0   1   0   0  1.0000  0.0000  0.0000  0.0000    1      0      1      0
!
HALL -P 2ac 2n
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
La1    LA      0.04820  0.25000 -0.00784  0.17055   0.50000   0   0   0    0  # CONN la+3 O-2 0.0 3.2
                 21.00     0.00    31.00    41.00      0.00
Mn2    MN+3    0.00000  0.00000  0.50000  0.18160   0.50000   0   0  -2    0  # CONN mn O 0.0 2.3 Mn
                 21.00     0.00    31.00    41.00      0.00
O3     O       0.48775  0.25000  0.07436  0.26372   0.50000   0   0   0    0
                 21.00     0.00    31.00    41.00      0.00
O4     O       0.30530  0.03865  0.72484  0.29688   1.00000   0   0   2    0
                 21.00     0.00    31.00    41.00      0.00
     0.00300  0.00200  0.00350  0.00010 -0.00020   0.00030
        0.00     0.00     0.00     0.00     0.00      0.00
)PCR";
// What follows the amplitudes: a cell transformation that takes a third of b and shifts the origin
// by half of c, then the profile parameters of the one pattern and two soft distance constraints.
// It begins with its own comment line and needs the newline that ends the last amplitude line.
const char* tail = R"PCR(! Multiple Cell Transformation (origin in old cell)
! IT convention : (a',b',c') = (a, b, c) . M 
  1.0  0.0  0.0  0.0000
  0.0  0.333333  0.0  0.0000
  0.0  0.0  1.0  0.5000
!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
   1.5000       0.00000   0.00000   0.00000   0.00000   0.00000       0
    11.00000     0.000     0.000     0.000     0.000     0.000
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.150000  -0.300000   0.200000   0.000000   0.050000   0.000000   0.000000    0
      0.000      0.000      0.000      0.000      0.000      0.000      0.000
!     a          b         c        alpha      beta       gamma      #Cell Info
   5.732700   7.673810   5.535440  90.000000  90.000000  90.000000
    51.00000   61.00000   71.00000    0.00000    0.00000    0.00000
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.03000  0.02000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
!      Zero_ph      SyCos_ph      SySin_ph 
      0.010000      0.000000      0.000000
      0.000000      0.000000      0.000000
!   Shift1    Shift2    Shift3    ModS
   0.00000   0.00000   0.00000       0
      0.00      0.00      0.00
! Soft distance constraints:
Mn2    O3       1    0.00000    0.00000    0.00000    1.96000    0.01000
Mn2    Xx9      1    0.00000    0.00000    0.00000    2.10000    0.00000
)PCR";

// The order is fixed: head, polarisation vectors, amplitudes, tail. The counts 60 and 1703 are
// written both in the keyword lines and as loop bounds, and 1703 once more in the check of the
// read benchmark, so a change of size has to touch them together.
std::string make_job() {
  std::string t = head;
  t += "V_MODES   60\n";
  // The blanks inside the two names belong to the column layout of the format. The first component
  // repeats with period 7, for example 0.01 for m = 1, 0.06 for m = 6 and 0 for m = 7; the others
  // are constant.
  for (int m = 1; m <= 60; ++m)
    t += io::fmt("(i4,2(2x,a),2x,3f10.6,f12.6)", m, "O4    ", "X5          ", 0.01 * (m % 7), 0.5, 0.0, 1.0) + "\n";
  t += "A_MODES 1703   -3\n";
  // The blanks after the name have a fixed length, so the two numbers start three columns further
  // right for A1703 than for A1. The first one cycles from 0 to 0.099, for example 0.050 for i =
  // 250.
  for (int i = 1; i <= 1703; ++i) t += io::fmt("(a,2f14.6)", "      A" + std::to_string(i) + "             ", 0.001 * (i % 100), 0.0) + "\n";
  return t + tail;
}

struct Setup {
  std::string text;
  // Directory, data file, code and hooks have to be in place before the first read. Unlike the run
  // arrays, the phase body keeps its default hooks here, since the mode phase is what gets
  // measured.
  Setup() {
    const auto dir = std::filesystem::temp_directory_path() / "refine_control_file_modes_bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before anything reads it. Its name matches the code bench set below; the head mentions a
    // data file only in a line starting with an exclamation mark.
    std::ofstream(dir / "bench.dat") << "0\n";
    text = make_job();
    korv::set_text(refine::Control_File_Code, "bench");
    refine::Control_File_Hooks = refine::Default_Pcr_Hooks();
    refine::Control_File_Hooks.Size_Run_Arrays = [] {};
    refine::Message_Sink = [](std::string_view) {};
  }
};

const Setup& setup() {
  // Created once and shared, so both benchmarks work on the same text and the 1,763 mode lines are
  // formatted outside the timing.
  static const Setup s;
  return s;
}

void read_once(const std::string& text) {
  io::open_unit_text(1, text);
  refine::Read_Control_File();
  // Unit 1 is released so that the next call can open it again, and the list of stub calls is
  // emptied so that entries cannot pile up over the iterations.
  io::close_unit(1);
  refine::Pcr_Stub_Calls.clear();
}

void BM_ReadModePhase1703Amplitudes(benchmark::State& state) {
  const std::string& text = setup().text;
  // Besides the error code, the number of amplitudes is compared with 1703, so a read that stops
  // early without reporting an error does not pass as a fast one. The message text is put together
  // only on failure.
  for (auto _ : state) {
    read_once(text);
    if (korv::FindFMT_Error_Code != 0 || refine::Job.Phases(1).Modes.N_amplitudes != 1703)
      state.SkipWithError(("read failed: " + std::string(korv::trimmed(korv::FindFMT_Messages.txt(1)))).c_str());
  }
}
BENCHMARK(BM_ReadModePhase1703Amplitudes)->Unit(benchmark::kMillisecond);

void BM_WriteModePhase1703Amplitudes(benchmark::State& state) {
  read_once(setup().text);
  // The check stands before the loop: after SkipWithError the loop gets no iterations, so a
  // half-filled model is not written and timed.
  if (korv::FindFMT_Error_Code != 0) state.SkipWithError("read failed");
  size_t lines = 0;
  for (auto _ : state) {
    auto out = refine::Control_File_Lines();
    lines = out.size();
    // Makes the compiler treat the vector as used, so that the work of building the lines cannot
    // be dropped.
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WriteModePhase1703Amplitudes)->Unit(benchmark::kMillisecond);

}  // namespace
