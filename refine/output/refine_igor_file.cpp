// IGOR text file of a pattern: waves of the profile, the tick marks and the
// excluded regions, then the commands IGOR runs while loading.
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_text.h"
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

// A text of the job as it may stand inside a quoted IGOR command.
std::string command_safe(std::string_view t) {
  std::string s;
  s.reserve(t.size());
  // A quote would end the command's string and a backslash would start an IGOR escape; other
  // characters, such as a semicolon, are plain text inside the quotes.
  for (char c : t)
    if (c != '"' && c != '\\') s += c;
  return s;
}

}  // namespace

// Writes to unit 17, which the caller must have opened, and leaves it open when the writes
// succeed. The waves come first because the commands after them refer to the waves by name.
void Write_IGOR_File(int p, int nref, int nph, int npts) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  nref = std::min(nref, Run_Arrays.IREFS.rows());
  npts = std::min(npts, Run_Arrays.Y.rows());
  // Job values -1, 0 and 1 count as a fit, with observed and difference columns; others give the
  // calculated curve alone. A negative Job means time of flight in either case.
  const bool fit = std::abs(pat.Job) <= 1;
  const bool tof = pat.Job < 0;
  const std::string xname = tof ? "TOF" : "TwoTheta";
  double m = 0.0, dmax = -99999.0;
  for (int i = 1; i <= npts; ++i) {
    const float x = Run_Arrays.TXV(i, p);
    // Only points within Thmin to Thmax set the scale, though every point is written to the waves.
    if (x < pat.Thmin || x > pat.Thmax) continue;
    const float yo = Run_Arrays.Y(i, p), yc = Run_Arrays.YC(i, p);
    m = std::max<double>(m, yc);
    if (fit) {
      m = std::max<double>(m, yo);
      dmax = std::max<double>(dmax, yo - yc);
    }
  }
  // Layout below the zero line, in whole numbers: o is the height of a tick row, t the gap and S
  // the step between rows. A maximum of 3000 gives o 100, t 25 and S 125.
  const long long o = static_cast<long long>(m / 30.0), t = o / 4, S = o + t;
  const long long L = -o;
  // E is the bottom of the last tick row: two phases with o 100 and t 25 give -225. F lowers the
  // difference curve so that its highest point lies at -nph * S, under the rows: dmax 40 gives
  // -(40 + 250) = -290.
  const long long E = -(nph * o + (nph - 1) * t);
  const long long F = static_cast<long long>(-(dmax + static_cast<double>(nph) * S));
  std::string phase_text;
  for (int k = 1; k <= nph; ++k) {
    // The separator is a backslash and an r as two characters, IGOR's line break in a text. It is
    // joined after command_safe, which would strip the backslash.
    if (k > 1) phase_text += "\\r";
    phase_text += command_safe(std::string(korv::trimmed(Job.Phases(k).Phase_Name)).substr(0, 30));
  }
  if (phase_text.size() > 240) phase_text.resize(240);
  std::string date, time;
  Date_Time_Stamp(date, time);
  // dd/mm/yyyy and hh:mm:ss.s
  const std::string d = date.size() >= 8 ? date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) : date;
  // A shorter stamp is used unchanged, so substr never starts past its end. For example, 142530.5
  // becomes 14:25:30.5.
  const std::string tm = time.size() >= 8 ? time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 4) : time;
  io::Line_Writer w{17};
  std::string line;
  w.put("IGOR");
  w.put(fit ? "WAVES     " + xname + ",       Iobs,   Icalc,  Diff" : "WAVES     " + xname + ",       Icalc");
  w.put("BEGIN");
  for (int i = 1; i <= npts; ++i) {
    line.clear();
    Append_F(line, Run_Arrays.TXV(i, p), 12, 3);
    if (fit) Append_F(line, Run_Arrays.Y(i, p), 12, 2);
    Append_F(line, Run_Arrays.YC(i, p), 12, 2);
    if (fit) Append_F(line, Run_Arrays.Y(i, p) - Run_Arrays.YC(i, p), 12, 2);
    w.put(line);
  }
  w.put("END");
  const float zero = pat.Pattern_Values(1);
  for (int k = 1; k <= nph; ++k) {
    const std::string n = std::to_string(k);
    w.put("WAVES     Phase" + n + ", tik" + n);
    w.put("BEGIN");
    bool any = false;
    for (int j = 1; j <= nref; ++j) {
      // Each phase scans the whole reflection list and picks its own, so the list needs no order
      // by phase.
      if (Unpack_Reflection_Code(Run_Arrays.IREFS(j, p)).phase != k) continue;
      line.clear();
      Append_F(line, Run_Arrays.REFS(j, 2, p) + zero, 12, 3);
      line += ' ';
      Append_I(line, L, 10);
      w.put(line);
      any = true;
    }
    // A phase without reflections still gets its pair of waves, as the commands below append the
    // ticks of every phase.
    if (!any) w.put("");
    w.put("END");
  }
  for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e) {
    const std::string n = std::to_string(e);
    w.put("WAVES Excrg" + n + ", excl" + n);
    w.put("BEGIN");
    line.clear();
    // The region is cut to the plotted range and written as two points at depth E, so the filled
    // area reaches down across all tick rows.
    Append_F(line, std::max(pat.Thmin, pat.LowT(e)), 12, 2);
    line += ' ';
    Append_I(line, E, 10);
    w.put(line);
    line.clear();
    Append_F(line, std::min(pat.Thmax, pat.HighT(e)), 12, 2);
    line += ' ';
    Append_I(line, E, 10);
    w.put(line);
    w.put("END");
  }
  w.put("X Silent 1");
  w.put("X DefaultFont Times");
  if (fit) {
    w.put("X Display Iobs, Icalc, Diff vs " + xname);
    w.put("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    line = "X SetAxis bottom ";
    Append_F(line, pat.Thmin, 8, 2);
    line += ", ";
    Append_F(line, pat.Thmax, 8, 2);
    w.put(line);
    w.put("X Modify lsize(Iobs)=2");
    line = "X Modify offset(Diff)={0,";
    Append_I(line, F, 7);
    w.put(line + "}");
  } else {
    w.put("X Display Icalc vs " + xname);
  }
  w.put("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  w.put("X Modify mirror(left)=2, mirror(bottom)=2");
  w.put("X Modify gfSize=12");
  // The bounds must stay the same as in the loop that wrote the waves, or a command would name a
  // wave that does not exist.
  for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e) {
    const std::string n = std::to_string(e);
    w.put("X Append excl" + n + " vs Excrg" + n);
    w.put("X Modify mode(excl" + n + ")=7, hbFill(excl" + n + ")=4");
    w.put("X Modify rgb(excl" + n + ")=(6421,62320,64794)");
  }
  for (int k = 1; k <= nph; ++k) {
    const std::string n = std::to_string(k);
    w.put("X Append tik" + n + " vs Phase" + n);
    w.put("X Modify mode(tik" + n + ")=1");
  }
  // Phase 1 keeps its place; with S 125 phase 3 moves by -250, and its ticks of height 100 end at
  // -350, which equals E for three phases.
  for (int k = 2; k <= nph; ++k) {
    line = "X Modify offset(tik" + std::to_string(k) + ")={0,";
    Append_I(line, -(k - 1) * S, 6);
    w.put(line + "}");
  }
  const std::string code = command_safe(korv::trimmed(Control_File_Code));
  line = "X TextBox /F=2/S=3/A=RT \"";
  // The text box stays an open string through all three branches; the closing quote is added once,
  // after them.
  if (fit) {
    line += "Files: " + code + "\\rDate of fit: \\Z09 " + d + "/ " + tm + "\\Z12\\r" + phase_text + "\\rChi2 = ";
    Append_F(line, Agreement_Of_Pattern(p).Chi2, 7, 2);
  } else if (Job.Options.Dum == 0) {
    line += "File:" + code + "   \\rPattern calculation: \\Z09 " + d + "/ " + tm + "\\Z12\\r" + phase_text;
  } else {
    line += "File:" + code + "\\rPattern calculation: \\Z09 " + d + "/ " + tm + "\\Z12\\rRandomized with Poisson noise\\r" +
            phase_text;
  }
  w.put(line + "\"");
  w.put("X Label left \"\\Z14Intensity\"");
  w.put(tof ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\"" : "X Label bottom \"\\Z142-Theta (in degrees)\"");
  w.put("X TileWindows/O=1/C");
  w.put("X ShowInfo");
  w.put("X | Title of data set: " + Title_Text());
  w.put("X | Date of run: " + d + " / " + tm);
  w.put("X Beep");
  w.put("X Beep");
  // A failed write ends the run, naming the file.
  if (w.ios != io::io_ok) Close_Output_Or_Stop(17, io::unit_name(17), w.ios);
}

}  // namespace refine
