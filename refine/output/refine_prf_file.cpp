// The profile file (.prf) of a pattern: the standard layout (Prf 3, -3) and
// the legacy block layout (Prf 1), written on unit 17.
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_checked_numbers.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_final_output.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_messages.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Writes one pattern's observed, calculated, difference and background curves, with its reflection
// ticks, as text on unit 17, which must already be open because nothing here opens or closes it.
// The standard writer scales intensities so they fit fixed columns, then puts reflections after
// the points or beside them. The legacy writer prints unscaled values in blocks, from the run
// arrays or from vectors the caller passes. Both draw on the shared Job and Run_Arrays and on the
// same helpers for the header, constants, phase counts and propagation vectors, so a change to a
// helper alters both layouts.
constexpr int Unit = 17;
constexpr int Slot_phZero = 95, Slot_phSyCos = 96, Slot_phSySin = 97;

// Cell and space group come from phase 1 and the temperature from pattern 1, whichever pattern is
// being written.
std::string Header_Line() {
  std::string cell;
  cell.reserve(200);
  cell += "  CELL: ";
  if (Job.Options.Nph >= 1) {
    const Refine_Phase_Type& ph = Job.Phases(1);
    for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_len(i), 10, 5);
    for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_ang(i), 10, 4);
    cell += "   SPGR: ";
    cell += korv::fixed_text(ph.Space_Group_Symbol, 20);
  } else {
    // Sixty blanks stand in for six numbers of width 10 and twenty for the symbol, so TEMP keeps
    // its column when there are no phases.
    cell += std::string(60, ' ') + "   SPGR: " + std::string(20, ' ');
  }
  cell += "   TEMP:  ";
  Append_F(cell, Job.Patterns.size() >= 1 ? Job.Patterns(1).Tsamp : 0.0f, 8, 2);
  return Title_Text() + "  " + std::string(korv::trimmed(cell));
}

// The decimals shrink as the integer part grows, so a value below a million takes at most seven
// characters: 50 gives 50.0000 and 1000 gives 1000.00.
int Decimals_For(float m) {
  if (m < 100.0f) return 4;
  if (m < 1000.0f) return 3;
  if (m < 10000.0f) return 2;
  if (m < 100000.0f) return 1;
  return 0;
}

// Zero, and the two conversion constants of a time-of-flight or energy pattern.
void Pattern_Constants(const Refine_Pattern_Type& pat, float& zero, float& c1, float& c2) {
  // The IRF offsets are added only when Uni is not 0; for Uni 0 the pattern's own values stand
  // alone.
  if (pat.Uni == 0) {
    zero = pat.Pattern_Values(1);
    c1 = pat.Pattern_Values(2);
    c2 = pat.Pattern_Values(3);
  } else {
    zero = pat.Pattern_Values(1) + pat.Pcr.IRF_Zero;
    c1 = pat.Pattern_Values(2) + pat.Pcr.IRF_Dtt1;
    c2 = pat.Pattern_Values(3) + pat.Pcr.IRF_Dtt2;
  }
}

// Reflection counts of the phases (counts(j), else the phases' own), then
// Nvk (and Nex when given), eight phases to a line.
void Phase_Count_Lines(io::Line_Writer& w, const Refine_Pattern_Type& pat, int width, bool with_nex,
                       const std::vector<int>* counts = nullptr) {
  const int nph = Job.Options.Nph;
  std::string line;
  auto add_block = [&](int from, int to) {
    for (int j = from; j <= to; ++j)
      Append_I(line, counts ? (*counts)[static_cast<size_t>(j)] : pat.Phase(j).Phase_Ref_Count, width);
    for (int j = from; j <= to; ++j) Append_I(line, Job.Phases(j).Nvk, width);
  };
  // Nvk values follow the counts within each block, so nine phases give a line of 16 integers,
  // then a line with phase 9's count, its Nvk and, when asked for, Nex.
  if (nph <= 8) {
    add_block(1, nph);
  } else {
    add_block(1, 8);
    w.put(line);
    line.clear();
    add_block(9, nph);
  }
  if (with_nex) Append_I(line, pat.Nex, width);
  w.put(line);
}

void Kvector_Lines(io::Line_Writer& w) {
  std::string line;
  for (int j = 1; j <= Job.Options.Nph; ++j) {
    const Refine_Phase_Type& ph = Job.Phases(j);
    for (int v = 1; v <= ph.Nvk && v <= ph.Kvec_Values.rows(); ++v) {
      line.clear();
      for (int c = 1; c <= 3; ++c) Append_F(line, ph.Kvec_Values(v, c), 10, 5);
      w.put(line);
    }
  }
}

}  // namespace

// The phase is unpacked from the reflection code, and a phase outside the pattern's list falls
// back to phase 1. With position 12, d 2, c2 0.75 and zero 3.1, Uni 1 gives 12 + 0.75 x 4 + 3.1 =
// 18.1, while Npr 10 leaves 12 unchanged.
float Reflection_Plot_Position(int k, int p) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  float zero = 0, c1 = 0, c2 = 0;
  Pattern_Constants(pat, zero, c1, c2);
  const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
  const float pos = Run_Arrays.REFS(k, 2, p);
  const float d = Run_Arrays.REFS(k, 4, p);
  const int ph = c.phase >= 1 && c.phase <= pat.Phase.size() ? c.phase : 1;
  const Phase_Pattern_Params& pp = pat.Phase(ph).Params;
  if (pat.Uni == 1) return pat.Phase(ph).Npr != 10 ? pos + c2 * d * d + zero : pos;
  if (pat.Uni == 2) return pos + (d != 0.0f ? c2 / (d * d) : 0.0f) + pat.Pattern_Values(1);  // no zero shift
  // Degrees to radians for the angular corrections; the position itself stays in degrees.
  const float tt = pos / 57.29578f;
  const float s1 = pat.Pattern_Values(2) + pp.Values(Slot_phSyCos);
  const float s2 = pat.Pattern_Values(3) + pp.Values(Slot_phSySin);
  const float f1 = pat.Pcr.Alt_Angle_Form ? std::cos(tt) : std::cos(0.5f * tt);
  return pos + pat.Pattern_Values(1) + pp.Values(Slot_phZero) + s1 * f1 + s2 * std::sin(tt);
}

// Divides by ten until the largest intensity is below a million, and picks decimals from the
// scaled value: 5.0e7 gives s = 0.01, m = 5.0e5 and no decimals.
void PRF_Scale(float ymax, float& s, float& m, int& decimals) {
  s = 1.0f;
  m = ymax;
  while (m >= 1000000.0f) {
    s = s / 10.0f;
    m = ymax * s;
  }
  decimals = Decimals_For(m);
}

void Write_PRF_File(int p, int nref, int nvk_total, float bmin, float ymax) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  if (pat.Prf != 3 && pat.Prf != -3) return;
  nref = std::min(nref, Run_Arrays.IREFS.rows());
  const int npts = pat.NPTS;
  // Every reflection of the list, in list order; the phases' counts of the
  // pattern, whose sum decides the layout.
  int listed = 0;
  for (int j = 1; j <= Job.Options.Nph && j <= pat.Phase.size() && j <= 16; ++j) listed += pat.Phase(j).Phase_Ref_Count;
  // One reflection per point line: more reflections than points need the
  // separate layout.
  if (pat.Prf == -3 && listed > npts) pat.Prf = 3;
  // Read after the possible switch to layout 3. That switch is stored in the pattern, so the
  // caller finds Prf changed afterwards: 11 reflections on 10 points turn -3 into 3.
  const bool beside = pat.Prf == -3;
  float s = 1, m = ymax;
  int nd = 4;
  PRF_Scale(ymax, s, m, nd);
  // Offsets in scaled units: the difference curve is lowered by a quarter of the maximum and the
  // background by a quarter of its scaled minimum. For m = 99.99 and bmin = 2 these are 24.9975
  // and 0.5, and the tick spacing is 6.
  const float doff = m / 4.0f;
  const float boff = s * bmin / 4.0f;
  const int tick = korv::Clamped_Int(m / 16.0, -1000000000, 1000000000, 0);
  io::Line_Writer w{Unit};
  w.put(Header_Line());
  float zero = 0, c1 = 0, c2 = 0;
  Pattern_Constants(pat, zero, c1, c2);
  {
    std::string line;
    Append_I(line, Job.Options.Nph, 3);
    Append_I(line, npts, 7);
    Append_F(line, pat.Pattern_Lambda(1), 12, 5);
    Append_F(line, pat.Pattern_Lambda(2), 12, 5);
    Append_F(line, zero, 12, 5);
    Append_F(line, c1, 12, 5);
    Append_F(line, c2, 12, 5);
    Append_I(line, pat.Uni == 0 ? 0 : pat.Uni, 5);
    w.put(line);
  }
  Phase_Count_Lines(w, pat, beside ? 5 : 6, true);
  if (nvk_total != 0) Kvector_Lines(w);
  for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e) {
    std::string line;
    Append_F(line, pat.LowT(e), 14, 5);
    Append_F(line, pat.HighT(e), 14, 5);
    w.put(line);
  }
  // A Uni other than 0, 1 or 2 gets no column heading line at all.
  const char* xhead = pat.Uni == 0 ? " 2Theta" : pat.Uni == 1 ? " T.O.F." : pat.Uni == 2 ? " Energy" : nullptr;
  if (xhead) {
    std::string head = std::string(xhead) + "\tYobs\tYcal\tYobs-Ycal\tBackg";
    if (beside) head += "\tBragg";
    head += "\tPosr\t(hkl)\tK";
    w.put(head);
  }
  std::string line;
  line.reserve(160);
  // Both lambdas append to the shared line, so the loops must clear it before each row and write
  // it afterwards.
  auto point = [&](int i) {
    const float x = Run_Arrays.TXV(i, p);
    bool excluded = false;
    for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e)
      if (pat.LowT(e) <= x && x <= pat.HighT(e)) excluded = true;
    const float yo = Run_Arrays.Y(i, p), yc = Run_Arrays.YC(i, p);
    Append_F(line, x, 12, 4);
    line += '\t';
    Append_F(line, s * yo, 8, nd);
    line += '\t';
    Append_F(line, s * yc, 8, nd);
    line += '\t';
    // Inside an excluded region, bounds included, the difference is drawn as zero at its lowered
    // baseline; observed and calculated values are still written.
    Append_F(line, excluded ? -doff : s * (yo - yc) - doff, 8, nd);
    line += '\t';
    Append_F(line, s * Background(i, p) - boff, 8, nd);
  };
  auto reflection = [&](int k, bool blanks) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
    Append_F(line, Reflection_Plot_Position(k, p), 12, 4);
    line += '\t';
    // Four empty columns replace the intensities, so Posr lands under its heading when a
    // reflection has a line to itself.
    if (blanks) line += "        \t        \t        \t        \t";
    // Each phase gets its own tick row, going downwards from 0 for phase 1: with tick 10, phase 9
    // sits at -80.
    Append_I(line, static_cast<long long>(1 - c.phase) * tick, 8);
    line += "\t(";
    Append_I(line, c.h, 3);
    Append_I(line, c.k, 3);
    Append_I(line, c.l, 3);
    line += ")\t";
    Append_I(line, Run_Arrays.IHKL(k, p), 3);
    Append_I(line, c.w, 3);
  };
  if (!beside) {
    for (int i = 1; i <= npts; ++i) {
      line.clear();
      point(i);
      w.put(line);
    }
    for (int k = 1; k <= nref; ++k) {
      line.clear();
      reflection(k, true);
      w.put(line);
    }
  } else {
    // the reflections one to a point line, from the first
    int k = 0;
    for (int i = 1; i <= npts; ++i) {
      line.clear();
      point(i);
      // Once the reflections run out, the remaining rows hold only the point's five fields.
      if (k < nref) {
        line += '\t';
        reflection(++k, false);
      }
      w.put(line);
    }
  }
  if (w.ios != io::io_ok) Show_Message_Int(" Error writing the profile file of pattern", p, 0.0f, 1);
}

// Here nvk_total comes before nref, the reverse of Write_PRF_File; both are int, so swapped
// arguments would still compile.
void Write_PRF_Legacy(int p, int nvk_total, int nref, float zero, float ymax) {
  output_detail::Write_PRF_Legacy_Blocks(p, nvk_total, nref, zero, ymax, nullptr);
}

void output_detail::Write_PRF_Legacy_Blocks(int p, int nvk_total, int nref, float zero, float ymax,
                                            const Legacy_Blocks* blocks) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  // Supplied vectors may be shorter than the pattern; the smallest length wins, so neither is read
  // past its end.
  const int npts = blocks ? std::min(pat.NPTS, static_cast<int>(std::min(blocks->first->size(), blocks->second->size())))
                          : pat.NPTS;
  // A negative decimals in the blocks means the count is chosen from ymax, as it is without
  // blocks.
  const int nd = blocks && blocks->decimals >= 0 ? blocks->decimals : Decimals_For(ymax);
  nref = std::min(nref, Run_Arrays.IREFS.rows());
  io::Line_Writer w{Unit};
  w.put(blocks ? blocks->header : Header_Line());
  {
    std::string line = "3111   1.0000";
    Append_F(line, zero, 9, 4);
    w.put(line);
  }
  {
    std::string line;
    // The last position is written before the first.
    Append_F(line, Run_Arrays.TXV(npts, p), 8, 3);
    Append_F(line, Run_Arrays.TXV(1, p), 8, 3);
    Append_F(line, pat.Step, 8, 5);
    Append_I(line, 8, 8);
    Append_I(line, pat.Uni, 8);
    w.put(line);
  }
  {
    // With supplied blocks the pattern's raw constants are written; otherwise they pass through
    // Pattern_Constants, which may add the IRF offsets.
    float z = pat.Pattern_Values(1), c1 = pat.Pattern_Values(2), c2 = pat.Pattern_Values(3);
    if (!blocks) Pattern_Constants(pat, z, c1, c2);
    std::string line;
    Append_I(line, Job.Options.Nph, 3);
    Append_I(line, npts, 7);
    Append_F(line, pat.Pattern_Lambda(1), 10, 5);
    Append_F(line, pat.Pattern_Lambda(2), 10, 5);
    Append_F(line, z, 10, 5);
    Append_F(line, c1, 10, 5);
    Append_F(line, c2, 10, 5);
    w.put(line);
  }
  Phase_Count_Lines(w, pat, 5, false);
  std::string line;
  // Each item appends its field to the shared line, which is written after every per items and
  // after the last: 20 values at 8 to a line give rows of 8, 8 and 4. An empty list still writes
  // one blank line, so the block keeps its place.
  auto rows = [&](int n, int per, auto item) {
    line.clear();
    if (n == 0) {
      w.put(line);
      return;
    }
    for (int i = 1; i <= n; ++i) {
      item(i);
      if (i % per == 0 || i == n) {
        w.put(line);
        line.clear();
      }
    }
  };
  rows(npts, 8, [&](int i) {
    Append_F(line, blocks ? (*blocks->first)[static_cast<size_t>(i - 1)] : Run_Arrays.Y(i, p), 7, nd);
    line += ' ';
  });
  rows(npts, 8, [&](int i) {
    Append_F(line, blocks ? (*blocks->second)[static_cast<size_t>(i - 1)] : Run_Arrays.YC(i, p), 7, nd);
    line += ' ';
  });
  // The codes go out still packed, sign included, so a reader has to unpack phase, indices and
  // wavelength itself.
  rows(nref, 8, [&](int k) { Append_I(line, Run_Arrays.IREFS(k, p), 10); });
  rows(nref, 10, [&](int k) { Append_F(line, Run_Arrays.REFS(k, 2, p), 8, 3); });
  line.clear();
  // Nex has its own line here, which is why the phase count lines above leave it out.
  Append_I(line, pat.Nex, 8);
  w.put(line);
  for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e) {
    line.clear();
    Append_F(line, pat.LowT(e), 8, 2);
    Append_F(line, pat.HighT(e), 8, 2);
    w.put(line);
  }
  // The vectors and the IHKL numbers are written together or not at all, so without propagation
  // vectors the file ends after the excluded regions.
  if (nvk_total != 0) {
    Kvector_Lines(w);
    rows(nref, 24, [&](int k) { Append_I(line, Run_Arrays.IHKL(k, p), 3); });
  }
}

}  // namespace refine
