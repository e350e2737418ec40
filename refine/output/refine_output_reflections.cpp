// Reflection files of the final pass: the reflection file (.hkl), the
// Fourier file (.fou or .msf) and the results file (.sav).
#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "korv_io_units.h"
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

// Whether a unit is connected serves as the switch for its file: the writers below test open_ and
// skip a file that was not opened. Unit_Phase is reused by each phase in turn, opened in
// Reflection_File_Heads and closed in Reflection_File_Tails.
constexpr int Unit_Fou = 9, Unit_Hkl = 10, Unit_Sav = 11, Unit_Phase = 16;
// Rows filled so far in the grouped list of the current phase. The heads reset it, the lines
// advance it and the tails hand it on, so one phase must be finished before the heads of the next
// are written.
int Grouped_Count = 0;
constexpr float Rad_Deg = 57.29578f;

bool open_(int unit) { return io::unit_connected(unit); }
int temperature_flag(const Refine_Pattern_Type& pat) { return pat.Tsamp != 0.0f ? 1 : 0; }
// A zero factor counts as 1, so the divisions in Reflection_File_Lines never divide by zero.
float phase_factor(int ph) {
  const float f = Job.Phases(ph).First_Site_Factor;
  return f != 0.0f ? f : 1.0f;
}

}  // namespace

// Must run before the heads and lines of pattern p, which write only to units that are connected.
void Open_Reflection_Files(int p) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const int npatt = Suffix_Patterns();
  if (pat.Fou != 0)
    Open_Output_Or_Stop(Unit_Fou, Output_File_Name(Control_File_Code, p, 0, std::abs(pat.Fou) == 6 ? ".msf" : ".fou", npatt));
  // Code 10 opens nothing, so the later writers find the unit closed and skip it.
  if (pat.Hkl != 0 && pat.Hkl != 10) Open_Output_Or_Stop(Unit_Hkl, Output_File_Name(Control_File_Code, p, 0, ".hkl", npatt));
  if (Job.Options.Rpa == 2) {
    // Pattern 0 and a count of 1 suppress the suffix, so the results file has the same name for
    // every pattern.
    const std::string name = Output_File_Name(Control_File_Code, 0, 0, ".sav", 1);
    const bool exists = io::file_exists(name);
    // An existing file is extended at its end rather than replaced, so the blocks of earlier
    // passes stay in it.
    if (Open_Output_Or_Stop(Unit_Sav, name, exists ? io::FileStatus::Old : io::FileStatus::Replace,
                    exists ? io::FilePosition::Append : io::FilePosition::Rewind)) {
      const std::string& t = Job.Options.Title;
      // A leading "COMM" is cut off: "COMM Test" is written as " Test". A title shorter than four
      // characters cannot match, so substr(4) is never reached with a start past the end.
      io::write_fmt(Unit_Sav, "(a)", t.compare(0, 4, "COMM") == 0 ? t.substr(4) : t);
      io::write_fmt(Unit_Sav, "(2i8,f8.2)", Job.Options.Nph, temperature_flag(pat), pat.Tsamp);
    }
  }
}

void End_Results_File(int p) {
  (void)p;
  if (Job.Options.Rpa == 2 && open_(Unit_Sav)) {
    // The mark has the i4 width of h, so a reader meets it in the column where the next reflection
    // would start.
    io::write_fmt(Unit_Sav, "(i4)", -100);
    Close_Run_Unit(Unit_Sav);
  }
}

// Call once per phase, before its first Reflection_File_Lines: it writes the column heads, resets
// the grouped list and, for Jbt 2 or -2, opens the phase's own file.
void Reflection_File_Heads(int p, int ph) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const Pattern_Phase_Type& pp = pat.Phase(ph);
  if (open_(Unit_Hkl)) {
    const int hkl = pat.Hkl;
    // Layout -2 has neither the title nor the cell line, only its column head.
    if (hkl != -2) {
      // The count is that of the whole phase. Apart from the refinement form of layout 1, the
      // lines list only reflections whose c.w is 1, so fewer lines can follow.
      io::write_fmt(Unit_Hkl, "(2(a,i3),1x,a15,1x,i6,a,i8,f8.2,a)", " Pattern#", p, " Phase No.:", ph,
                    phase.Phase_Name.substr(0, 15), pp.Phase_Ref_Count, " reflections, N&T: ", temperature_flag(pat),
                    pat.Tsamp, "    (The # of eff. reflections may be lower)");
      io::write_fmt(Unit_Hkl, "(a,6f12.5)",
                    "!  SPGR: " + std::string(korv::trimmed(phase.Space_Group_Symbol)) + ";  CELL: ",
                    pp.Cell_Par(1), pp.Cell_Par(2), pp.Cell_Par(3), pp.Cell_Par(4), pp.Cell_Par(5), pp.Cell_Par(6));
    }
    const bool refinement = Refinement_Job(pat.Job);
    // The format is a parameter because layouts 4 and 5 space the vector lines differently.
    auto kvectors = [&](const char* fmt) {
      for (int v = 1; v <= phase.Nvk; ++v)
        io::write_fmt(Unit_Hkl, fmt, v, phase.Kvec_Values(v, 1), phase.Kvec_Values(v, 2), phase.Kvec_Values(v, 3));
    };
    // Each head describes the columns that the same case writes in Reflection_File_Lines, so a
    // change to one needs the matching change to the other.
    switch (hkl) {
      case 1:
        io::write_fmt(Unit_Hkl, "(a)",
                      refinement ? " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic"
                                 : "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )");
        break;
      case 2:
        io::write_fmt(Unit_Hkl, "(a)", "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
        break;
      case -2:
        io::write_fmt(Unit_Hkl, "(a)", ">  h   k   l          Fwhm         F2 ");
        break;
      case 3:
      case -3:
        io::write_fmt(Unit_Hkl, "(a)", "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code");
        break;
      case 4:
        // The format line states what the lines hold: (3i4,2f14.4,a) writes
        // h, k, l, F2 and sigma in fourteen columns each.
        if (phase.Nvk != 0) {
          // With propagation vectors a fourth integer, the vector number, follows h, k and l. The
          // last i4 reads the flag that the lines write as the text "   1".
          io::write_fmt(Unit_Hkl, "(a)", "(4i4,2f14.4,i4)");
          io::write_fmt(Unit_Hkl, "(f8.4,a)", pat.Pattern_Lambda(1), "   0   0");
          io::write_fmt(Unit_Hkl, "(i4)", phase.Nvk);
          kvectors("(i3,3f10.5)");
        } else {
          io::write_fmt(Unit_Hkl, "(a)", "(3i4,2f14.4,i4)");
          io::write_fmt(Unit_Hkl, "(f8.4,a)", pat.Pattern_Lambda(1), "   0   0");
        }
        break;
      case 5:
        if (phase.Nvk != 0) {
          io::write_fmt(Unit_Hkl, "(a)",
                        "   h   k   l ivk Mult     S.Factor        2T             D(A)        Q(A-1)         F^2");
          io::write_fmt(Unit_Hkl, "(a,i3)", " Number of propagation vectors:", phase.Nvk);
          kvectors("(i3,2x,3f10.5)");
        } else {
          io::write_fmt(Unit_Hkl, "(a,f15.4)",
                        "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:",
                        phase.ATZ);
        }
        break;
      default:
        break;
    }
  }
  if (open_(Unit_Fou) && std::abs(pat.Fou) != 7)
    io::write_fmt(Unit_Fou, "(a,i3,1x,a30)", " Phase No.: ", ph, phase.Phase_Name.substr(0, 30));
  // Without the reset, rows of the previous phase would be passed on with this one.
  Grouped_Count = 0;
  // The list is replaced only when it is too small. Its old content need not survive, since the
  // count has just gone back to zero.
  if (Grouped_Reflection.size() < Run_Arrays.FOBS.rows()) Grouped_Reflection = korv::Array1<int>(Run_Arrays.FOBS.rows(), 0);
  if (std::abs(phase.Jbt) == 2) {
    const std::string stem = Reflection_Alt_Name_Used != 0 ? "hkl_out" : std::string(korv::trimmed(Control_File_Code));
    // The phase number keeps this file apart from the one on Unit_Hkl: phase 1 of a single-pattern
    // job gives "job1.hkl" beside "job.hkl".
    const std::string name = Output_File_Name(stem, p, ph, ".hkl", Suffix_Patterns());
    // When the open does not succeed the run goes on without this file, unlike the opens in
    // Open_Reflection_Files that stop.
    if (Open_Output(Unit_Phase, name)) {
      io::write_fmt(Unit_Phase, "(2(a,i3),1x,a20,a,f9.6,a,6f10.4)", " Pattern#", p, " Phase No.: ", ph,
                    korv::fixed_text(phase.Phase_Name, 20), " Lambda: ", pat.Pattern_Lambda(1), " CELL: ", pp.Cell_Par(1),
                    pp.Cell_Par(2), pp.Cell_Par(3), pp.Cell_Par(4), pp.Cell_Par(5), pp.Cell_Par(6));
      io::write_fmt(Unit_Phase, "(2i8,f8.2,3a)", pp.Phase_Ref_Count, temperature_flag(pat), pat.Tsamp, "  SPGr: ",
                    std::string(korv::trimmed(phase.Space_Group_Symbol)),
                    "  <-- The number of effective reflections may be lower");
      if (phase.Nvk != 0) {
        io::write_fmt(Unit_Phase, "(a,i3)", " Number of propagation vectors:", phase.Nvk);
        for (int v = 1; v <= phase.Nvk; ++v)
          io::write_fmt(Unit_Phase, "(i3,2x,3f10.5)", v, phase.Kvec_Values(v, 1), phase.Kvec_Values(v, 2),
                        phase.Kvec_Values(v, 3));
      }
    }
  }
}

// Handles one reflection, row k of the run arrays. The order of the blocks matters: the reflection
// and Fourier lines read BSFA before it may be overwritten, and the grouped list takes its rows in
// the order of the calls.
void Reflection_File_Lines(int p, int ph, int k, const Reflection_Result& r) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const Pattern_Phase_Type& pp = pat.Phase(ph);
  const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
  const int mult = Run_Arrays.MLT(k, p);
  const float hw = Run_Arrays.REFS(k, 1, p), pos = Run_Arrays.REFS(k, 2, p), lp = Run_Arrays.REFS(k, 3, p);
  const float d = Run_Arrays.REFS(k, 4, p);
  const float ff = Run_Arrays.FF(k, p), corr = Run_Arrays.CORR(k, p);
  const float scale = pp.Params.Values(1);
  // s is 1/(2d) and q is 2 pi/d: d = 2 gives 0.25 and 3.14159. A zero d gives zeros instead of an
  // infinity.
  const float s = d != 0.0f ? 0.5f / d : 0.0f;
  const float q = d != 0.0f ? 6.2831855f / d : 0.0f;
  // Dividing an intensity by norm brings it to the scale of F^2. With lp 4, scale 0.5 and corr 1,
  // norm is 2 and a SigDelta of 10 becomes a sig_f2 of 5. A zero norm yields 0.
  const float norm = lp * scale * corr;
  const float sig_f2 = norm != 0.0f ? r.SigDelta / norm : 0.0f;
  const int ivk = Run_Arrays.IHKL(k, p);
  const int jbt = std::abs(phase.Jbt);
  const bool pm = jbt == 2 || jbt == 3;
  float h1 = static_cast<float>(c.h), h2 = static_cast<float>(c.k), h3 = static_cast<float>(c.l);
  // Adds the propagation vector to the integer indices: 1 0 0 with vector (0.5, 0, 0) becomes 1.5
  // 0 0. A vector number outside the table leaves the indices whole. Only the refinement form of
  // layout 1 prints these sums.
  if (phase.Nvk != 0 && ivk >= 1 && ivk <= phase.Kvec_Values.rows()) {
    h1 += phase.Kvec_Values(ivk, 1);
    h2 += phase.Kvec_Values(ivk, 2);
    h3 += phase.Kvec_Values(ivk, 3);
  }
  if (open_(Unit_Hkl)) {
    const bool refinement = Refinement_Job(pat.Job);
    // Chooses the format of the refinement list: with Uni 1 the width hw has three decimals,
    // otherwise six.
    const bool tof = pat.Uni == 1;
    switch (pat.Hkl) {
      case 1:
        // Outside a refinement only reflections with c.w 1 are listed. The refinement list takes
        // all of them and starts with the vector number if the phase has vectors, otherwise with
        // c.w.
        if (!refinement) {
          if (c.w == 1)
            io::write_fmt(Unit_Hkl, "(3i4,i5,f13.2,f12.4,f12.4,2f10.6)", c.h, c.k, c.l, mult, r.Icalc,
                          std::sqrt(std::fabs(ff)), pos, d, q);
        } else if (phase.Nvk != 0) {
          io::write_fmt(Unit_Hkl, tof ? "(i3,3f8.4,i8,f9.5,2f10.3,2f9.2)" : "(i3,3f8.4,i8,f9.5,f10.3,f10.6,2f9.2)", ivk,
                        h1, h2, h3, mult, d, pos, hw, r.Iobs, r.Icalc);
        } else {
          io::write_fmt(Unit_Hkl, tof ? "(i3,3i4,i6,f10.6,2f10.3,3f9.1)" : "(i3,3i4,i6,f10.6,f10.3,f10.6,3f12.1)", c.w,
                        c.h, c.k, c.l, mult, d, pos, hw, r.Iobs, r.Icalc, r.Delta);
        }
        break;
      case 2:
        if (c.w == 1)
          io::write_fmt(Unit_Hkl, "(3i4,i8,f10.5,f10.4,f10.5,f12.3,f12.3)", c.h, c.k, c.l, mult, s, pos, hw, ff, sig_f2);
        break;
      case -2:
        if (c.w == 1) io::write_fmt(Unit_Hkl, "(3i4,f15.6,f15.4)", c.h, c.k, c.l, hw, ff);
        break;
      case 3:
      case -3:
        if (c.w == 1)
          io::write_fmt(Unit_Hkl, "(3i4,i8,3f12.4,f16.4,i5)", c.h, c.k, c.l, mult, Run_Arrays.ASFA(k, p),
                        Run_Arrays.BSFA(k, p), pos, r.Icalc, Run_Arrays.ICOD(k, p));
        break;
      case 4:
        if (c.w == 1) {
          // The fields must agree with the format line that the heads wrote into the file, since
          // readers decode the lines with it.
          if (phase.Nvk != 0)
            io::write_fmt(Unit_Hkl, "(4i4,2f14.4,a)", c.h, c.k, c.l, ivk, ff, sig_f2, "   1");
          else
            io::write_fmt(Unit_Hkl, "(3i4,2f14.4,a)", c.h, c.k, c.l, ff, sig_f2, "   1");
        }
        break;
      case 5:
        if (c.w == 1) {
          if (phase.Nvk != 0)
            io::write_fmt(Unit_Hkl, "(4i4,i5,f14.5,f14.4,2f14.5,f14.5)", c.h, c.k, c.l, ivk, mult,
                          std::sqrt(std::fabs(ff)), pos, d, q, ff);
          else
            io::write_fmt(Unit_Hkl, "(3i4,i5,f14.5,f14.4,2f14.6,f14.5)", c.h, c.k, c.l, mult, std::sqrt(std::fabs(ff)),
                          pos, d, q, ff);
        }
        break;
      default:
        break;
    }
  }
  if (open_(Unit_Fou) && c.w == 1) {
    // Structure factors are divided by this factor, so ff 400 with r.a 1 gives an fobs of 20 for
    // factor 1 and 10 for factor 2.
    const float f = phase_factor(ph);
    float fabs_ = 0, fobs = 0, sig = 0, ar = 0, br = 0;
    // For Jbt 2 or 3 of either sign the amplitude comes from ff alone: the calculated value is set
    // equal to the observed one, and ar, br and sig stay zero.
    if (pm) {
      fobs = std::sqrt(std::fabs(ff / (r.a != 0.0f ? r.a : 1.0f))) / f;
      fabs_ = fobs;
    } else {
      ar = Run_Arrays.ASFA(k, p) / f;
      br = Run_Arrays.BSFA(k, p) / f;
      // Treats a tiny imaginary part as exactly zero, both in the amplitude and in the written
      // column.
      if (std::fabs(br) < 1.0e-8f) br = 0.0f;
      // Parts 12 and 16 give an amplitude of 20.
      fabs_ = std::sqrt(ar * ar + br * br);
      fobs = r.a != 0.0f ? fabs_ / r.a : fabs_;
      sig = r.Sig0 * fabs_;
    }
    // When amplitude and sigma are both below 0.01, sigma becomes 1, so a vanishing reflection
    // does not appear as a precisely measured one.
    if (sig < 0.01f && fobs < 0.01f) sig = 1.0f;
    // In radians, as the cosine and sine below need; layouts 4, -4 and -6 convert it to degrees.
    const float phi = Run_Arrays.FHASEN(k, p);
    // Codes 1, 2 and 7 write the values supplied in r, while -1 and -2 write those worked out
    // above. For 3 and 4 the sign makes no difference, but -6 writes the columns of layout 4, not
    // those of 6.
    switch (pat.Fou) {
      case 1: io::write_fmt(Unit_Fou, "(3i5,4f10.4)", c.h, c.k, c.l, r.Fc, phi, r.Fo, r.SigF); break;
      case -1: io::write_fmt(Unit_Fou, "(3i5,4f10.4)", c.h, c.k, c.l, fabs_, phi, fobs, sig); break;
      case 2:
      case 7: io::write_fmt(Unit_Fou, "(3i4,2f8.2)", c.h, c.k, c.l, r.Fo, r.SigF); break;
      case -2: io::write_fmt(Unit_Fou, "(3i4,2f8.2)", c.h, c.k, c.l, fobs, sig); break;
      case 3:
      case -3: io::write_fmt(Unit_Fou, "(3i4,3f12.4,f8.5)", c.h, c.k, c.l, ar, br, fobs, s); break;
      case 4:
      case -4:
      case -6: io::write_fmt(Unit_Fou, "(3i4,3f12.4)", c.h, c.k, c.l, fobs, fabs_, phi * Rad_Deg); break;
      case 6:
        io::write_fmt(Unit_Fou, "(3i4,3f12.4)", c.h, c.k, c.l, fobs * std::cos(phi), fobs * std::sin(phi), sig);
        // Passes on the same values as the line just written, so the two must be changed together.
        MEM_Data_Line(c.h, c.k, c.l, fobs * std::cos(phi), fobs * std::sin(phi), sig);
        break;
      default: break;
    }
  }
  // The magnetic structure-factor file reads the observed F^2 of a magnetic
  // phase from BSFA, once the lines above have taken the calculated one.
  if (phase.Isy != 0 && pp.Irf < 1 && pp.Irf != -4) Run_Arrays.BSFA(k, p) = norm != 0.0f ? r.Iobs / norm : 0.0f;
  if (jbt == 2 && c.w == 1) {
    // Profile-matching values: q = Jbt/4 weighs the intensity against |F|.
    const double qq = phase.Jbt / 4.0;
    // A zero r.a is replaced by 1 to keep the quotients below finite.
    const double ar = r.a != 0.0f ? r.a : 1.0;
    // Jbt 2 gives qq = 0.5, and u is the intensity r.I / ar, at least 1e-6. Jbt -2 gives qq =
    // -0.5, and u is the amplitude, the square root of |ff / ar|.
    double u = (0.5 - qq) * std::sqrt(std::fabs(ff / ar)) + (0.5 + qq) * std::max(r.I / ar, 1.0e-6);
    // At this cap u prints as 10000000000.000, which just fills the f15.3 field.
    u = std::min(u, 1.0e10);
    // Sigma is mixed with the same weights as u and held to twice u: for Jbt 2, a SigDelta of 30
    // with u = 10 gives 20.
    double e = std::min((0.5 - qq) * r.SigF + (0.5 + qq) * r.SigDelta, 2.0 * u);
    const int jvi = std::abs(phase.Jvi);
    // Reflections beyond the rows of FOBS are left out of the grouped list.
    if ((jvi == 11 || jvi == 12) && Grouped_Count < Run_Arrays.FOBS.rows()) {
      const int n = ++Grouped_Count;
      // From here FOBS and SIGM are filled by list position n, not by reflection number k; this
      // entry leads back from one to the other.
      Grouped_Reflection(n) = k;
      // The floor keeps F at 0.01 or more, so the division by F below is never by zero.
      const float f2a = std::max(static_cast<float>(ff / ar), 1.0e-4f);
      const float sg = std::max(sig_f2, 2.0e-4f);
      // The order of the tests decides: Jtyp -1 takes F^2 whatever Jvi is. After that, Jvi -11
      // stores the amplitude, 12 or -12 stores F^2 times the multiplicity, and 11 stores the
      // intensity.
      if (pp.Jtyp == -1) {
        Run_Arrays.FOBS(n, p) = f2a;
        Run_Arrays.SIGM(n, p) = sg;
      } else if (phase.Jvi == -11) {
        const float F = std::sqrt(f2a);
        Run_Arrays.FOBS(n, p) = F;
        // Sigma of F follows from F^2 as sigma(F^2) / (2F): F^2 = 400 with sigma 8 gives F = 20
        // and sigma 0.2.
        Run_Arrays.SIGM(n, p) = 0.5f * sg / F;
      } else if (jvi == 12) {
        Run_Arrays.FOBS(n, p) = mult * f2a;
        Run_Arrays.SIGM(n, p) = mult * sg;
      } else {
        Run_Arrays.FOBS(n, p) = std::max(static_cast<float>(r.I / ar), 1.0e-4f);
        Run_Arrays.SIGM(n, p) = std::max(r.SigDelta, 2.0e-4f);
      }
    }
    if (open_(Unit_Phase)) {
      // Floors for the written values only; they keep a vanishing intensity and its sigma from
      // printing as zero in three decimals.
      const double uu = u > 0.001 ? u : 0.001, ee = e > 0.002 ? e : 0.002;
      if (phase.Nvk != 0)
        io::write_fmt(Unit_Phase, "(4i4,i5,2f15.3,2(1x,f12.4))", c.h, c.k, c.l, ivk, mult, uu, ee, pos, hw);
      else
        io::write_fmt(Unit_Phase, "(3i4,i5,2f15.3,2(1x,f12.4))", c.h, c.k, c.l, mult, uu, ee, pos, hw);
    }
  }
  // the observed intensities of free profile matching (Jbt 2) alone
  if (jbt == 2 && c.w == 1 && Job.Options.Rpa == 2 && open_(Unit_Sav) && pos >= pat.Plot_Min && pos <= pat.Plot_Max)
    io::write_fmt(Unit_Sav, "(4i4,f14.3,f12.4,f12.6)", c.h, c.k, c.l, mult, r.Iobs > 0.001f ? r.Iobs : 0.001f, pos, d);
}

// Call after the last reflection of the phase. Closing Unit_Phase frees the unit for the next
// phase, and the grouped list is complete only now.
void Reflection_File_Tails(int p, int ph) {
  // Layout 1 alone ends each phase with a line of eight blanks.
  if (open_(Unit_Hkl) && Job.Patterns(p).Hkl == 1) io::write_line(Unit_Hkl, "        ");
  if (open_(Unit_Phase)) Close_Run_Unit(Unit_Phase);
  const Refine_Phase_Type& phase = Job.Phases(ph);
  // The same Jbt and Jvi values as in Reflection_File_Lines, so the writer is called just for
  // phases whose lines could fill the list; the count may still be zero.
  if (std::abs(phase.Jbt) == 2 && (std::abs(phase.Jvi) == 11 || std::abs(phase.Jvi) == 12))
    Write_Grouped_Intensities(Grouped_Count, ph, p);
}

}  // namespace refine
