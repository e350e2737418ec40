// Codeword listing of a phase in a pattern.
#include "refine_codeword_listing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_listing_texts_data.h"

namespace refine {

namespace {

namespace io = korv::io;

// Slots of the scale factors Scale1..Scale24 of an integrated-intensity phase.
constexpr int Scale_Slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// Bundles the output unit with a reference to the phase's live parameter table, not a copy, so a
// value clamped by mode_limits is what a later value() call returns. The referenced table must
// outlive the Writer.
struct Writer {
  int unit;
  const Phase_Pattern_Params& pp;
  void line(std::string_view s) const { io::write_line(unit, s); }
  void blank() const { io::write_line(unit, ""); }
  float code(int slot) const { return pp.Codes(slot); }
  float value(int slot) const { return pp.Values(slot); }
  // text followed by the codewords of the slots, each in the edit descriptor d
  void codes(std::string_view text, std::initializer_list<int> slots, std::string_view d) const {
    std::string s(text);
    // Each codeword is formatted on its own and appended without a separator, so the gap between
    // columns comes only from the field width: a value that fills its field touches its neighbour.
    for (int k : slots) s += io::fmt("(" + std::string(d) + ")", code(k));
    line(s);
  }
  // Both ends of the slot range are included; values = true prints the parameter values in place
  // of their codewords. With last < first the line holds just the text.
  void codes_range(std::string_view text, int first, int last, std::string_view d, bool values = false) const {
    std::string s(text);
    for (int k = first; k <= last; ++k) s += io::fmt("(" + std::string(d) + ")", values ? value(k) : code(k));
    line(s);
  }
};

// Counts runs of non-blank characters, so "  S_400   S_004   S_112" gives 3. Only the space
// separates names; a tab would count as part of one.
int count_names(std::string_view s) {
  int n = 0;
  bool in = false;
  for (char c : s) {
    const bool blank = c == ' ';
    if (!blank && !in) ++n;
    in = !blank;
  }
  return n;
}

// Linear search that returns the first entry of the model, or nullptr for a number not in the
// table; the caller has to handle the null.
const char* class_name(int model) {
  for (int i = 0; i < Strain_Class_Name_Count; ++i)
    if (Strain_Class_Name[i].model == model) return Strain_Class_Name[i].text;
  return nullptr;
}

// Codewords of an integrated-intensity phase. With N_Domains non-zero, slot 1 is the single scale
// factor and the following scale slots hold domain fractions; with N_Domains zero, the same slots
// are all scale factors.
void integrated_block(const Writer& w, int p, const Refine_Phase_Type& phase, int nscale) {
  const int R = phase.N_Domains;
  if (R != 0) {
    w.blank();
    w.line(" ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
    w.blank();
    w.line(" => Scale factor : " + io::fmt("(f8.3)", w.code(1)));
    // Above 24 domains the fractions are left out, as Scale_Slots and Heads end there; the scale
    // factor and the extinction line are still written.
    if (R <= 24) {
      // fractions 1 .. R-1 in the scale slots after the first, six a line
      static constexpr const char* Heads[4] = {" => Domain Fractions ( 1: 6): ", "                     ( 7:12): ",
                                               "                     (13:18): ", "                     (19:24): "};
      // One fraction fewer than there are domains is listed: R = 3 prints two, from slots 2 and 3.
      // The max keeps the count at zero for a negative R.
      const int nfrac = std::max(R - 1, 0);
      w.blank();
      if (R <= 6) {
        std::string s = " => Domain Fractions ( 1: 5): ";
        for (int i = 1; i <= nfrac; ++i) s += io::fmt("(f8.3)", w.code(Scale_Slots[i]));
        w.line(s);
      } else {
        const int nlines = (R + 5) / 6;  // 7..12: 2, 13..18: 3, 19..24: 4
        int k = 1;
        for (int l = 0; l < nlines; ++l) {
          std::string s = Heads[l];
          // Every line but the last takes six fractions and the last takes the rest: R = 8 has 7
          // fractions, six on the first line and 7 - 6 = 1 on the second. k runs on across the
          // lines, so that one comes from Scale_Slots[7], slot 21.
          const int last = l + 1 < nlines ? 6 : nfrac - 6 * l;
          for (int i = 0; i < last; ++i, ++k) s += io::fmt("(f8.3)", w.code(Scale_Slots[k]));
          w.line(s);
        }
      }
    }
  } else {
    w.blank();
    w.line(" ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern " + io::fmt("(i2)", p));
    static constexpr const char* Heads[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                             " => Scale factors (13:18): ", " => Scale factors (19:24): "};
    for (int l = 0; l < 4; ++l) {
      // The first line is written whatever nscale is; each further one needs more than 6 * l
      // factors. A line that is written always shows six slots, so nscale = 7 gives two lines with
      // twelve codewords.
      if (l > 0 && nscale <= 6 * l) break;
      w.blank();
      std::string s = Heads[l];
      for (int i = 0; i < 6; ++i) s += io::fmt("(f8.3)", w.code(Scale_Slots[6 * l + i]));
      w.line(s);
    }
  }
  w.blank();
  w.codes_range(" => Extinction parameters: ", 13, 19, "f8.3");
  w.blank();
}

// Chooses the slot layout by Uni, since the same slot has different meanings in the two layouts:
// 17 is the extinction parameter when Uni is 1 and the ETA or M shape parameter otherwise. The
// lines after the branch depend on UVW_Lambda2 and Npr and can follow either layout.
void profile_block(const Writer& w, int p, const Refine_Pattern_Type& pat, const Pattern_Phase_Type& pp,
                   const Refine_Phase_Type& phase) {
  w.blank();
  w.line(" ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#" + io::fmt("(i3)", p));
  w.blank();
  if (pat.Uni == 1) {
    w.codes(" => Codeword - Overall scale factor: ", {1}, "g13.6");
    w.codes(" => Codeword  - T.O.F. Extinction parameter: ", {17}, "f8.4");
    w.codes(" => Codeword  - Overall temperature factor: ", {2}, "f12.5");
    w.codes(" => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", {3, 4, 5}, "f12.5");
    w.codes(" => Codewords - T.O.F. <Unused> Xt,Yt parameters: ", {15, 16}, "f12.4");
    w.codes(" => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ", {34, 51}, "f12.5");
    w.codes(" => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", {46, 47, 48}, "f12.5");
    w.codes(" => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", {49, 50}, "f12.5");
    w.codes_range(" => Codewords - Direct cell parameters: ", 6, 11, "f9.4");
    w.codes(" => Codewords - Preferred orientation parameters: ", {12, 13}, "f8.4");
    w.codes(" => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ", {14, 35, 36, 37},
            "f12.5");
    w.codes(" => Codewords - Strain parameters s2,s1,s0: ", {18, 19, 20}, "f12.5");
    w.blank();
    if (pp.Npr == 10)
      w.codes(" => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t ((epithermal-thermal cross-over): ",
              {60, 61, 62, 63}, "f10.4");
  } else {
    w.codes(" => Overall scale factor: ", {1}, "f8.3");
    w.codes(" => ETA (p-Voigt) OR M (Pearson VII): ", {17}, "f8.3");
    w.codes(" => Overall temperature factor: ", {2}, "f8.3");
    w.codes(" => Halfwidth U,V,W: ", {3, 4, 5}, "f8.3");
    w.codes(" => X and Y parameters: ", {15, 16}, "f8.3");
    w.codes_range(" => Direct cell parameters: ", 6, 11, "f8.3");
    w.codes(" => Preferred orientation parameters: ", {12, 13}, "f8.3");
    w.codes(" => Asymmetry parameters     : ", {14, 35, 36, 37}, "f8.3");
    std::string s = " => Strain parameters        : ";
    // With Str non-zero, slots 18 .. 20 print as 0 here. For Str = 1 they are the first slots of
    // the generalized strain parameters, and generalized_strain writes their real codewords
    // further down.
    for (int k : {18, 19, 20}) s += io::fmt("(f8.3)", phase.Str != 0 ? 0.0f : w.code(k));
    w.line(s);
    w.codes(" => Size   parameters        : ", {34, 51}, "f8.3");
  }
  if (pat.UVW_Lambda2 != 0) w.codes(" => CU2,CV2,CW2 for lambda(2) :", {43, 44, 45}, "f8.3");
  if (pp.Npr == 11) {
    w.codes(" => Split pV right halfwidth parameters CUr,CVr,CWr: ", {46, 47, 48}, "f8.3");
    w.codes(" => Split pV right CEtaR0 and CXr parameters: ", {49, 50}, "f8.3");
    w.codes(" => Left and right CPar (FWHM~Par/TanT):", {41, 42}, "f8.3");
  }
  if (pp.Npr == 4) w.codes(" => Further shape parameters :", {41, 42}, "f8.3");
}

// Reports the amplitude limits and also changes the model: amplitudes outside their interval are
// overwritten in params. A null modes falls back to the default limits, under which nothing is
// clamped.
void mode_limits(const Writer& w, Refine_Phase_Type& phase, Phase_Pattern_Params& params,
                 const Mode_Amplitude_Limits* modes) {
  const Mode_Amplitude_Limits none;
  const Mode_Amplitude_Limits& m = modes ? *modes : none;
  auto clamp = [&](int first, int count, float lim) {
    // std::clamp needs its lower bound not above the upper one, so the sign of the limit is
    // dropped first. With a limit of 0.5 an amplitude of -0.9 becomes -0.5.
    const float l = std::fabs(lim);
    for (int i = first; i < first + count; ++i) {
      const int slot = Further_Param_Slot0 + i;
      // Slots rise with i, so once one lies past the table all later ones do too and the loop can
      // stop.
      if (slot > params.Values.size()) break;
      params.Values(slot) = std::clamp(params.Values(slot), -l, l);
    }
  };
  if (m.Limited) {
    w.line(" => Amplitudes of symmetry modes limited to interval: (" + io::fmt("(2f8.4)", -m.Limit, m.Limit) + " )");
    clamp(1, m.N_Structural, m.Limit);
  } else {
    w.line(" => Amplitudes of symmetry modes not constrained ");
  }
  if (phase.Jbt == -6) {
    if (m.Magnetic_Limited) {
      w.line(" => Amplitudes of magnetic symmetry modes limited to interval: (" +
             io::fmt("(2f8.4)", -m.Magnetic_Limit, m.Magnetic_Limit) + " )");
      // Magnetic amplitudes follow the structural ones, so N_Structural must be right even when
      // the structural ones are not limited. With 2 structural modes the first magnetic one is
      // parameter 3, slot 97 + 3 = 100.
      clamp(m.N_Structural + 1, m.N_Magnetic, m.Magnetic_Limit);
    } else {
      w.line(" => Amplitudes of magnetic symmetry modes not constrained ");
    }
  }
}

// Writes values and codewords of the generalized strain parameters, which start at slot 18. A
// non-zero model takes its column headings from the name table; model 0 has no names and lists ten
// slots.
void generalized_strain(const Writer& w, const Refine_Phase_Type& phase) {
  const int model = phase.Strain_Model;
  if (model != 0) {
    w.blank();
    w.blank();
    const char* cls = class_name(std::abs(model));
    w.line(std::string(" => Generalized S_HKL Strain parameters and codes for Laue Class ") + (cls ? cls : ""));
    const std::string d = std::abs(model) == 3 ? "f13.6" : "f14.6";
    // The slot runs on over all heading lines of the model, so the order of the rows in the name
    // table decides which parameter stands under which name.
    int slot = 18;
    for (int i = 0; i < Strain_Name_Line_Count; ++i) {
      // Rows are matched with the sign of the model, whereas the class name and the field width
      // use its absolute value: a negative model prints the heading of its positive partner but
      // needs name rows of its own.
      if (Strain_Name_Line[i].model != model) continue;
      // The number of names in the heading sets how many slots are printed beneath it. Three names
      // at slot 18 take 18 .. 20, and the next row starts at 21.
      const int n = count_names(Strain_Name_Line[i].text);
      w.line(Strain_Name_Line[i].text);
      w.codes_range("", slot, slot + n - 1, d, true);
      w.codes_range("", slot, slot + n - 1, d);
      slot += n;
    }
  } else {
    w.blank();
    w.blank();
    w.line(" => Generalized Strain parameters and codes");
    w.blank();
    w.blank();
    for (int first : {18, 23}) {
      w.codes_range("", first, first + 4, "g14.6", true);
      w.codes_range("", first, first + 4, "f14.6");
    }
  }
}

}  // namespace

// Each block has its own condition, so several can follow one another for the same phase. The
// order of the calls is the order of the lines in the listing.
void Write_Codeword_Listing(int ph, int p, Job_Model_Type& job, const Mode_Amplitude_Limits* modes, int unit) {
  Refine_Pattern_Type& pat = job.Patterns(p);
  Pattern_Phase_Type& pp = pat.Phase(ph);
  Refine_Phase_Type& phase = job.Phases(ph);
  if (pp.Contribution != 1) return;
  const Writer w{unit, pp.Params};
  // A pattern number beyond the phase's own pattern table counts as having no scale factors, which
  // still leaves the first line of six in integrated_block.
  const int nscale = p <= phase.Pattern.size() ? phase.Pattern(p).Num_ScaleFact : 0;
  if (std::abs(pp.Irf) == 4 || job.Options.Cry == 4) integrated_block(w, p, phase, nscale);
  else profile_block(w, p, pat, pp, phase);
  if (phase.Strain_Model > 8) {
    w.line(" => Additional strain parameters and codes: ");
    w.codes_range("", 21, 25, "g14.5", true);
    w.codes_range("", 21, 25, "g14.5");
  }
  if (phase.Furth != 0 && std::abs(phase.Jbt) == 4) {
    w.blank();
    w.blank();
    w.line(" => TLS parameters : ");
    w.blank();
    w.blank();
    for (int i = 1; i <= phase.Furth; ++i) {
      const int slot = Further_Param_Slot0 + i;
      if (slot > pp.Params.Values.size()) break;
      // Names are indexed by slot, like the values, not by i. A slot past the name table gets an
      // empty name, which fixed_text pads so that the numbers stay in their columns.
      const std::string& name = slot <= phase.Extra_Par_Name.size() ? phase.Extra_Par_Name(slot) : std::string();
      w.line("  " + korv::fixed_text(name, 14) + io::fmt("(2f12.4)", w.value(slot), w.code(slot)));
    }
  }
  // The only step that alters parameter values. Amplitudes are therefore clamped only for a phase
  // that contributes to the pattern and has Furth non-zero.
  if (phase.Furth != 0 && std::abs(phase.Jbt) == 6) mode_limits(w, phase, pp.Params, modes);
  // Str = 1 gives the strain block alone, 2 the size block alone and 3 both, strain first.
  if (phase.Str != 0 && phase.Str != 2) generalized_strain(w, phase);
  if (phase.Str >= 2) {
    w.blank();
    w.blank();
    w.line(" => Generalized Size parameters and codes");
    w.blank();
    w.blank();
    w.codes_range("", 51, 56, "g14.6", true);
    w.codes_range("", 51, 56, "f14.6");
  }
  // Depends on the strain model and the profile number, not on Str, so this line can appear
  // without a generalized strain block.
  if (phase.Strain_Model != 0 && pp.Npr >= 7) {
    w.line(" =>  Lorentzian strain coeff.+ code ");
    w.line(io::fmt("(2f14.6)", w.value(33), w.code(33)));
  }
}

}  // namespace refine
