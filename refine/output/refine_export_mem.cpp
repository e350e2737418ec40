// Input files of an outside maximum-entropy program: the data set of
// phased observed structure factors (code_dys.mem) and its condition file
// (code_dys.prf).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_crystallographic_symmetry_identify.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// The data set open for its reflection lines.
struct MEM_Data_State {
  int unit = 0;
  std::string name;
  // Taken before any reflection line exists, so it is only a forecast; Close_MEM_Data compares it
  // with the count of lines.
  int announced = 0;  // NREF1 of the header
  int lines = 0;      // reflection lines written
  int ios = io::io_ok;
};
// One shared record, so only one data set can be open at a time. A unit of 0 means none is open,
// which makes MEM_Data_Line and Close_MEM_Data do nothing.
MEM_Data_State mem;

// Position of the count in the file, counted from 1: it is the sixteenth line that Write_MEM_Data
// puts. Adding or removing a header line there means changing this number too.
constexpr int NREF1_Line = 16;

std::string code() { return std::string(korv::trimmed(Control_File_Code)); }

// Used for the header and for its later correction, so both have the same seven-column form.
std::string nref1_text(int n) { return io::fmt("(i7)", n); }

}  // namespace

// Rounds ten times the edge and multiplies by 4, so the result is a multiple of 4, at about 40
// points per unit of length, with a ceiling of 256. An edge of 5.43 gives 54 and so 216 points;
// 6.4 gives 64 and so 256, as does any longer edge.
int MEM_Grid_Points(float a) {
  const long long n = 4 * Nearest_Int(10.0 * static_cast<double>(a));
  return n >= 256 ? 256 : static_cast<int>(n);
}

int MEM_Origin_Choice(const korv::Space_Group_Type& g) {
  // The centrosymmetric groups with two origin choices (International
  // Tables A, 2.2.7): choice 2 puts the centre of symmetry at the origin.
  static constexpr int two[] = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
  // Groups outside the table, including a number that is still unset, get choice 1.
  if (std::find(std::begin(two), std::end(two), g.Spg_Number) == std::end(two)) return 1;
  // The table alone does not settle it: number 227 gives 2 when Centric_Code is 2, and 1
  // otherwise.
  return g.Centric_Code == 2 ? 2 : 1;
}

// Forecasts the number of reflections of phase ph in pattern p, by one of two routes: a stored
// count when Irf is 4, otherwise a scan of the packed reflection codes.
int MEM_Reflection_Count(int ph, int p) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  // The range tests come first because the && chain stops at the first failure, so Pattern and
  // Phase are not indexed past their sizes.
  if (ph >= 1 && ph <= Job.Phases.size() && p <= Job.Phases(ph).Pattern.size() && ph <= pat.Phase.size() &&
      pat.Phase(ph).Irf == 4)
    return Job.Phases(ph).Pattern(p).Int_NObs;
  const int nph = Job.Options.Nph;
  if (nph < 1) return 0;
  // The total is cut to the rows IREFS really has, so the loop cannot read beyond the array.
  const int L = std::min(Pattern_Reflection_Total(p), Run_Arrays.IREFS.rows());
  int n = 0;
  for (int k = 1; k <= L; ++k) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
    if (c.phase == ph && c.w == 1) ++n;
  }
  return n;
}

// Writes the header and returns the unit with the file still open, or 0 on failure. The reflection
// lines then go through MEM_Data_Line, and Close_MEM_Data must follow to finish the file.
int Write_MEM_Data(int ph, int p) {
  // A data set still open (an earlier phase) is completed first.
  Close_MEM_Data();
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const Refine_Phase_Type& phase = Job.Phases(ph);
  int lun = -1;
  korv::get_logunit(lun);
  const std::string name = code() + "_dys.mem";
  if (lun < 0) {
    Show_Message(" => No free unit for the MEM data set " + name);
    return 0;
  }
  if (!Open_Output(lun, name)) return 0;
  // Set only after the open succeeded; on the earlier returns the state stays empty and later
  // reflection lines are dropped.
  mem = MEM_Data_State{lun, name, MEM_Reflection_Count(ph, p), 0, io::io_ok};
  io::Line_Writer w{lun};
  // The cell comes from the pattern's entry for this phase, not from the phase record; the grid
  // below is derived from the same values.
  const korv::Vec<float, 6>& c = pat.Phase(ph).Cell_Par;
  w.put("# Title ( up to 70 character )");
  w.put(Title_Text());
  w.put("#        a         b         c     alpha      beta     gamma");
  w.put_fmt("(6f10.5)", c(1), c(2), c(3), c(4), c(5), c(6));
  w.put("# P.O. correction (not necessary for NEUTRON)");
  w.put("# When TORAYA & MARUMO type function is used, add P option.");
  w.put("# IPTYP : -1 = No Correction, 0 = Plate Like, 1 = Needle Like");
  w.put("#          POP1           POP2  IPTYP  JPH  JPK  JPL");
  w.put("      0.0000000      0.0000000     -1    0    0    0     P");
  w.put("# SPG  ORG   NX   NY   NZ    <- Only standard settings are admissible");
  // A phase given by its operators: its whole group (Cen 2 beside the list)
  // named by its operators, since its record has no number.
  korv::Space_Group_Type g = Whole_Group(phase);
  if (phase.Isy != 0 && g.Spg_Number < 1) korv::identify_tabulated_setting(g);
  w.put_fmt("(5i5)", g.Spg_Number, MEM_Origin_Choice(g), MEM_Grid_Points(c(1)), MEM_Grid_Points(c(2)),
            MEM_Grid_Points(c(3)));
  w.put("# Total scattering amplitude in barns (for NEUTRON)");
  w.put("# positive     negative      lambda");
  w.put("  40.00000   -40.000000     0.0100000");
  w.put("# NREF1");
  w.put(nref1_text(mem.announced));
  w.put("#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
  // Hands the header's write status on, so an error here is still known when the file is closed.
  mem.ios = w.ios;
  return lun;
}

int MEM_Data_Unit() { return mem.unit; }

void MEM_Data_Line(int h, int k, int l, float fr, float fi, float sigma, std::string_view tail) {
  if (mem.unit <= 0) return;
  const int st = io::write_fmt(mem.unit, "(3i4,3f14.6,a)", h, k, l, fr, fi, sigma, tail);
  // Keeps the first error; a later successful write does not hide it.
  if (mem.ios == io::io_ok) mem.ios = st;
  ++mem.lines;
}

// Finishes the open data set and, if the forecast was wrong, rewrites the file with the true
// count. Calling it with nothing open is harmless, which lets Write_MEM_Data call it
// unconditionally.
void Close_MEM_Data() {
  if (mem.unit <= 0) return;
  const MEM_Data_State s = mem;
  // Cleared before the close, so every return below leaves no data set open; the work goes on from
  // the copy.
  mem = MEM_Data_State{};
  Close_Output(s.unit, s.name, s.ios);
  if (s.ios != io::io_ok || s.lines == s.announced) return;
  // NREF1 states the lines the file holds.
  constexpr int unit = 98;
  std::vector<std::string> lines;
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (io::open_unit(unit, s.name, how) != io::io_ok) return;
  for (std::string l; io::read_line(unit, l) == io::io_ok;) lines.push_back(l);
  // The same unit is opened again for writing below, so it has to be released first; by now the
  // whole text is in memory.
  Close_Run_Unit(unit);
  if (static_cast<int>(lines.size()) < NREF1_Line) return;
  lines[NREF1_Line - 1] = nref1_text(s.lines);
  if (!Open_Output(unit, s.name)) return;
  io::Line_Writer w{unit};
  for (const std::string& l : lines) w.put(l);
  Close_Output(unit, s.name, w.ios);
}

// Needs no open data set and leaves the shared state untouched, so it can run before or after
// Write_MEM_Data. Only the data type flag depends on pattern p.
void Write_MEM_Preferences(int p) {
  int lun = -1;
  korv::get_logunit(lun);
  const std::string base = code();
  const std::string name = base + "_dys.prf";
  if (lun < 0) {
    Show_Message(" => No free unit for the MEM condition file " + name);
    return;
  }
  if (!Open_Output(lun, name)) return;
  io::Line_Writer w{lun};
  const char* blank = " ";
  auto i2 = [&](int v) { w.put_fmt("(i2)", v); };
  w.put("$PREFERENCES");
  w.put(blank);
  w.put("# The name of the MEM data set file (*.fos, *.mem, *.fcf, *.BayMEM) or condition file (*.prf).");
  // The first name must stay equal to the one Write_MEM_Data builds, or the condition file points
  // to a data set that is not there.
  for (const char* ext : {"_dys.mem", "_dys.out", "_dys.pgrid", "_dys.fba", "_dys_eps.raw"}) w.put(base + ext);
  w.put(blank);
  w.put("# The type of the MEM data set file.");
  w.put("# 0. (a) X-ray diffraction data or (b) neutron diffraction data of a compound");
  w.put("#    containing no element with a negative bc value.");
  w.put("# 1. Neutron diffraction data of a compound containing at least one element");
  w.put("#    with a negative bc value.");
  // The sign of Job is dropped, so -1 and 1 both write 1.
  i2(std::abs(Job.Patterns(p).Job));
  w.put(blank);
  w.put("# From which densities will you start?");
  w.put("# 0. Uniform densities.");
  w.put("# 1. Restart from densities recorded in the 3D densities file (*.pgrid).");
  i2(0);
  w.put(blank);
  w.put("# Optimization algorithm.");
  w.put("# 0. 0th order single-pixel approximation (ZSPA).");
  w.put("# 1. The Limited-memory BFGS algorithm (L-BFGS).");
  w.put("# 2. The Cambridge algorithm (Obsolete).");
  i2(1);
  w.put(blank);
  w.put("# Will you use the G-constraint?.");
  w.put("# (This option is a dummy to keep backward compatibility with PRIMA.)");
  i2(1);
  w.put("");
  w.put("# Which initial Lagrangian multiplier will you use (LM_type)?");
  w.put("# 0. The value written in this file.");
  w.put("# 1. The value calculated by Dysnomia.");
  w.put("# 2. The value written in the MEM data set file.");
  i2(1);
  w.put(blank);
  w.put("# The initial Lagrangian multiplier, lambda (dummy if LM_type = 1 or 2), and");
  w.put("# A parameter x to impose weighting factors on the basis of");
  w.put("# lattice-plane spacing.");
  // With LM_type written as 1 above, the first number is a dummy by the file's own text.
  w.put("0.001 0");
  w.put(blank);
  w.put("# The coefficient, t, to adjust the Lagrangian multiplier.");
  w.put_fmt("(f8.3)", 0.05f);
  w.put(blank);
  w.put("# The coefficient, E, to adjust estimated standard uncertainty of");
  w.put("# structure factors.");
  i2(1);
  w.put(blank);
  w.put("# Will you save a feedback data file?");
  w.put("# 0. Yes (output only individual F data).");
  w.put("# 1. Yes (output all the F data including those for grouped reflections");
  w.put("#    and estimated for unobserved reflections).");
  w.put("# 2. No.");
  i2(2);
  w.put(blank);
  w.put("# Will you save a e(GAUSS) distribution data file?");
  w.put("# 0. Yes (raw data file, * eps.raw).");
  w.put("# 1. No.");
  i2(1);
  w.put(blank);
  w.put("# Maximum number of cycles.");
  w.put_fmt("(i4)", 800);
  w.put(blank);
  w.put("# Save output files (dummy)");
  i2(1);
  w.put("");
  w.put("# Fractions of lambda for generalized constraints.");
  w.put("# (8 parameters; l_2, l_4, l_6, l_8, l_10, l_12, l_14, l_16)");
  w.put_fmt("(8i3)", 1, 1, 1, 1, 1, 1, 1, 1);
  w.put(blank);
  w.put("# Which prior densities will you use?");
  w.put("# 0. Uniform densities.");
  w.put("# 1. Densities recorded in the 3D densities file (*_prior.pgrid).");
  i2(0);
  Close_Output(lun, name, w.ios);
}

}  // namespace refine
