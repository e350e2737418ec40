// Control file: instrument lines, cycle line and ranges, background points,
// excluded regions, additional scattering factors, the number of refined
// parameters and the per-pattern zero-shift and background blocks.
#include <cmath>
#include <cstdlib>

#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "refine_control_file_internal.h"
#include "refine_messages.h"

namespace refine::pcr {

namespace {

namespace io = korv::io;
using korv::trimmed;

// hc in keV Angstrom: Bragg's law gives E d = hc / (2 sin(theta)), the
// constant of an energy-dispersive pattern.
constexpr float hc_kev_angstrom = 12.398419f;

// The reader and the writer of the instrument lines both ask this one test, so a change here moves
// both sides together. If just one of them changed, a written file would be read one line out of
// step.
bool instrument_lines_present() {
  const Run_Options_Type& o = Job.Options;
  return o.Cry == 0 || pat(1).Uni == 10 || Sequential_Mode == 1;
}

// The Eps field: two decimals when they hold the value, else as many as it
// needs (up to six), so that the value reads back as written.
std::string eps_text(float eps) {
  // Each try is written and read back, and the first text that gives exactly the same float wins.
  // 0.01 fits at two decimals as 0.01; 0.001 comes back as 0.00 there, so the loop goes on to
  // three. A value that six decimals can't hold falls through to the G format.
  for (int d = 2; d <= 6; ++d) {
    const std::string s = checked_fmt("(F" + std::to_string(d + 3) + "." + std::to_string(d) + ")", eps);
    float back = 0;
    if (Read_Free_Reals(s, 1, &back) == 1 && back == eps) return s;
  }
  return checked_fmt("(G12.5)", eps);
}

// (I3,1X,5(F5.2,1X)) with its blanks: a blank that ends a format is not
// written, so each field writes its own blank (the one after the last
// relaxation factor stands before the range that follows).
std::string cycle_head() {
  const Run_Options_Type& o = Job.Options;
  return checked_fmt("(I3)", o.NCY) + " " + eps_text(o.Eps) +
         checked_fmt("(4(1X,F5.2))", o.Relax(1), o.Relax(2), o.Relax(3), o.Relax(4)) + " ";
}

// Both limits belong to the region: with a region from 20 to 30, points at 20 and at 30 count as
// excluded. A pattern with Nex of 0 excludes nothing.
bool point_excluded(int p, float x) {
  for (int r = 1; r <= pat(p).Nex; ++r)
    if (pat(p).LowT(r) <= x && x <= pat(p).HighT(r)) return true;
  return false;
}

// Tells the writer whether factor k is followed by coefficient or table lines. It repeats the two
// tests after which read_cycles_and_ranges skips to the next factor, so the two must change
// together.
bool sfac_has_lines(int p, int k) {
  const int type = pat(p).Sf_Type(k);
  const int job = std::abs(pat(p).Job);
  if (type == 0 && (job == 1 || job == 3)) return false;
  return type != 2;
}

}  // namespace

// Instrument line of each pattern.
bool read_instrument_lines() {
  // Without instrument lines no ratio is read, so each pattern gets a second component of zero
  // weight here. That counts as success, and no input is consumed.
  if (!instrument_lines_present()) {
    for (int p = 1; p <= npatt(); ++p) pat(p).Ratio = korv::Vec<float, 2>{{1.0f, 0.0f}};
    return true;
  }
  for (int p = 1; p <= npatt(); ++p) {
    Refine_Pattern_Type& a = pat(p);
    Pcr_Pattern_Type& x = extra(p);
    if (a.Uni == 10) {
      // The hook's return value isn't used here; a failure shows through stopped(), which has to
      // be asked before going on to the next pattern.
      Control_File_Hooks.Read_Laue_Block(p);
      if (stopped()) return false;
      continue;
    }
    if (a.Int != 0) continue;
    if (a.Uni == 1 || a.Uni == 2) {
      if (!item_line("ffi", a.Bkpos, a.Wdt, a.Iabscor)) return false;
      Read_Pattern_Vary_Fix(p);
      a.Pattern_Lambda = korv::Vec<float, 2>{{1.0f, 1.0f}};
      a.Ratio = korv::Vec<float, 2>{{1.0f, 1.0f}};
      if (a.Uni == 1) {
        if (std::abs(a.Job) == 3 || a.Prf == 1) a.Prf = 3;
        // Profile numbers other than 7, 9, 10 and 13 become 9 for Uni 1. Later code relies on the
        // number: 10 makes read_pattern_groups expect two extra lines.
        if (a.Npr != 7 && a.Npr != 9 && a.Npr != 10 && a.Npr != 13) a.Npr = 9;
      }
      continue;
    }
    // The ten fields go into locals first, because some of them may have to give way to values
    // that the pattern already holds.
    float l1 = 0, l2 = 0, ratio = 0, bkpos = 0, wdt = 0, cthm = 0, mur = 0, asylim = 0, rpol = 0, mur2 = 0;
    if (!item_line("ffffffffff", l1, l2, ratio, bkpos, wdt, cthm, mur, asylim, rpol, mur2)) return false;
    // With Res nonzero and the matching IRF_Gives flag set, the value on the line is still read,
    // to keep the field order, but is dropped in favour of the one held. Wavelengths and ratio
    // share one flag; Cthm and Rpolarz have their own.
    if (a.Res == 0 || !x.IRF_Gives_Lambda) {
      a.Pattern_Lambda = korv::Vec<float, 2>{{l1, l2}};
      a.Ratio(2) = ratio;
    }
    if (a.Res == 0 || !x.IRF_Gives_Cthm) a.Cthm = cthm;
    if (a.Res == 0 || !x.IRF_Gives_Rpolarz) a.Rpolarz = rpol;
    a.Bkpos = bkpos;
    a.Wdt = wdt;
    a.AsyLim = asylim;
    a.muR = korv::Vec<float, 2>{{mur, mur2}};
    // The sign of muR is a switch for the absorption choice. -0.5 is stored as 0.5 with Iabscor 4;
    // +0.5 stays and gives Iabscor 1 or 2 by Ilo. From 0 to 0.0001 Iabscor is left as it was. The
    // writer puts the sign back when Iabscor is 4.
    if (a.muR(1) < 0.0f) {
      a.muR(1) = -a.muR(1);
      a.Iabscor = 4;
    } else if (a.muR(1) > 0.0001f) {
      a.Iabscor = a.Ilo == 2 ? 1 : 2;
    }
    // The sign is kept apart in Ratio_Negative so that the rest of the code sees a ratio that
    // isn't negative: -0.5 becomes 0.5 with the flag at 1, and the writer turns it into -0.5
    // again.
    if (a.Ratio(2) < 0.0f) {
      a.Ratio(2) = -a.Ratio(2);
      x.Ratio_Negative = 1;
    } else {
      x.Ratio_Negative = 0;
    }
    a.Ratio(1) = 1.0f;
    // A second muR that is missing or zero takes the first one, but only for a second component
    // with a ratio strictly between 0 and 1. This comes after the sign of the first muR is
    // removed, so the copy is positive.
    if (a.Ratio(2) > 0.0f && a.Ratio(2) < 1.0f && a.muR(2) < 1e-9f) a.muR(2) = a.muR(1);
    if (a.Wdt < 3.0f) a.Wdt = 3.0f;
    Read_Pattern_Vary_Fix(p);
    // Refining the ratio uses slot 13, just below the background slots that start at 14. The value
    // is copied after its sign is removed, so the slot agrees with Ratio(2).
    if (x.Vary_Present && contains(x.Vary_Line, "ratio")) {
      a.Pattern_Values(13) = a.Ratio(2);
      a.Pattern_Codes(13) = 1.0f;
    }
  }
  return true;
}

void write_vary_fix(Lines& out, int p) {
  const Pcr_Pattern_Type& x = extra(p);
  if (x.Vary_Present) {
    put_text(out, "!");
    put_text(out, trimmed(x.Vary_Line));
  }
  if (x.Fix_Present) put_text(out, trimmed(x.Fix_Line));
}

// Must put out the same lines in the same order as read_instrument_lines takes them in, with the
// vary and fix lines straight after the data line of their pattern.
void write_instrument_lines(Lines& out) {
  if (!instrument_lines_present()) return;
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = pat(p);
    const Pcr_Pattern_Type& x = extra(p);
    if (a.Uni == 10) {
      Control_File_Hooks.Write_Laue_Block(p, out);
      continue;
    }
    if (integrated_pattern(p)) continue;
    if (a.Uni == 1 || a.Uni == 2) {
      put(out, "(A,I3)", "!  Bkpos        Wdt    Iabscor for Pattern#", p);
      put(out, "(F12.3,F8.2,I6)", a.Bkpos, a.Wdt, a.Iabscor);
      write_vary_fix(out, p);
      continue;
    }
    // Undoes the sign handling of the reader, since the stored ratio and muR have lost the signs
    // that carry a choice. A stored 0.5 with its flag set goes out as -0.5.
    const float ratio = x.Ratio_Negative == 1 ? -a.Ratio(2) : a.Ratio(2);
    const float mur = a.Iabscor == 4 ? -a.muR(1) : a.muR(1);
    put(out, "(A,A,I2)", "! Lambda1  Lambda2    Ratio",
        "    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#", p);
    put(out, "(2F9.6,F9.5,F9.3,3F8.4,F8.2,1X,F9.4,F8.4)", a.Pattern_Lambda(1), a.Pattern_Lambda(2), ratio, a.Bkpos,
        a.Wdt, a.Cthm, mur, a.AsyLim, a.Rpolarz, a.muR(2));
    write_vary_fix(out, p);
    put_text(out, "!");
  }
}

// Cycle line, ranges, background points, excluded regions and scattering
// factors.
bool read_cycles_and_ranges() {
  Run_Options_Type& o = Job.Options;
  float range[5] = {};
  auto store_range = [&](int p) {
    Refine_Pattern_Type& a = pat(p);
    float* fields[5] = {&a.Thmin, &a.Step, &a.Thmax, &a.PSD, &a.Sent0};
    // With Res nonzero, each of the five fields takes the larger of the value read and the value
    // already held: 10 held and 5 read leaves 10. With Res at 0 the line simply replaces what was
    // there.
    for (int k = 0; k < 5; ++k) *fields[k] = a.Res != 0 ? std::max(range[k], *fields[k]) : range[k];
  };
  // In the single layout the range stands on the cycle line itself; otherwise the cycle line comes
  // alone and one range line follows for each pattern whose Int is 0.
  if (o.Single_Layout) {
    if (!item_line("iffffffffff", o.NCY, o.Eps, o.Relax(1), o.Relax(2), o.Relax(3), o.Relax(4), range[0], range[1],
                   range[2], range[3], range[4]))
      return false;
    if (pat(1).Uni != 10) store_range(1);
  } else {
    if (!item_line("ifffff", o.NCY, o.Eps, o.Relax(1), o.Relax(2), o.Relax(3), o.Relax(4))) return false;
    for (int p = 1; p <= npatt(); ++p) {
      if (pat(p).Int != 0) continue;
      if (!item_line("fffff", range[0], range[1], range[2], range[3], range[4])) return false;
      store_range(p);
    }
  }
  // An Eps under 0.001, zero and negative ones included, becomes 0.01, while 0.001 itself is kept.
  // Likewise a cycle count of zero or less becomes 1.
  if (o.Eps < 0.001f) o.Eps = 0.01f;
  if (o.NCY <= 1) o.NCY = 1;

  if (o.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      Refine_Pattern_Type& a = pat(p);
      if (a.Bkpos <= 0.0f) a.Bkpos = (a.Thmax - a.Thmin) / 2.0f;
      if (a.Int != 0) continue;
      const int nba = signed_nba(p);
      // Only these values of nba mean a list of background points; those from -5 to 1 mean
      // coefficients, which read_pattern_groups reads later. Both kinds use the slots from 14 on,
      // with point i in slot 13 + i.
      if (nba >= 2 || nba <= -6) {
        for (int i = 1; i <= a.Nba; ++i) {
          if (!item_line("fff", a.Bkg_Pos(i), a.Pattern_Values(13 + i), a.Pattern_Codes(13 + i))) return false;
          if (std::abs(a.Pattern_Codes(13 + i)) > 0.5f) a.Bkg_Heights_Refined = true;
        }
      }
      for (int r = 1; r <= a.Nex; ++r)
        if (!item_line("ff", a.LowT(r), a.HighT(r))) return false;
      const Pcr_Pattern_Type& x = extra(p);
      // The keywords wait until the excluded regions have been read, because point_excluded needs
      // their limits.
      if (nba >= 2 || nba <= -6) {
        // Switches on the points whose code is still near zero and that lie outside the excluded
        // regions. With a region from 20 to 30, a point at 25 keeps code 0, while one at 35 gets
        // 1. Codes already set by hand stay as they are.
        if (x.Vary_Present && contains(x.Vary_Line, "backgd")) {
          for (int i = 1; i <= a.Nba; ++i)
            if (!point_excluded(p, a.Bkg_Pos(i)) && std::abs(a.Pattern_Codes(13 + i)) < 0.05f)
              a.Pattern_Codes(13 + i) = 1.0f;
          a.Bkg_Heights_Refined = true;
        }
        // Comes after the vary test, so that fix wins when both lines name the background.
        if (x.Fix_Present && contains(x.Fix_Line, "backgd")) {
          for (int i = 1; i <= a.Nba; ++i) a.Pattern_Codes(13 + i) = 0.0f;
          a.Bkg_Heights_Refined = false;
        }
      }
    }
  }

  for (int p = 1; p <= npatt(); ++p) {
    Refine_Pattern_Type& a = pat(p);
    Pcr_Pattern_Type& x = extra(p);
    // Table rows of all factors in a pattern lie one after another in Sf_Entry1 and Sf_Entry2.
    // Sfac_Table_Count is the running end of that store and Sfac_Table_Rows(k) the share of factor
    // k; the writer needs both the order and the shares to find the rows again.
    x.Sfac_Table_Count = 0;
    for (int k = 1; k <= std::abs(a.Nsc); ++k) {
      std::string name(4, ' ');
      if (!item_line("4ffi", name, a.Sf_Par1(k), a.Sf_Par2(k), a.Sf_Type(k))) return false;
      a.Sf_Symbol(k) = name;
      x.Sfac_Table_Rows(k) = 0;
      const int job = std::abs(a.Job);
      if (a.Sf_Type(k) == 0) {
        if (job == 1 || job == 3) continue;
        // The cast to unsigned char is needed because tolower is undefined for negative character
        // values.
        for (char& ch : a.Sf_Symbol(k)) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      if (a.Sf_Type(k) == 2) continue;
      // The sign of Nsc chooses the form for the whole pattern: positive means nine coefficients,
      // with optional table rows before them; negative means a table of abscissa and factor. The
      // number of factors is the absolute value.
      if (a.Nsc > 0) {
        for (;;) {
          float c[9] = {};
          if (!item_line("fffffffff", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8])) return false;
          // The third field tells the two kinds of line apart. A nonzero one marks the coefficient
          // line and ends the factor; otherwise the first two fields are a table row and reading
          // goes on. Two lines with a zero third field and then a full one give two rows and one
          // coefficient set.
          if (std::abs(c[2]) > 1e-6f) {
            for (int i = 0; i < 9; ++i) a.Sf_Coef(i + 1, k) = c[i];
            break;
          }
          // The limit holds for all factors of the pattern together, as they share one store. The
          // test runs before the count goes up, so at most Max_Sf_Entries - 1 rows are kept.
          if (x.Sfac_Table_Count + 1 >= Max_Sf_Entries) {
            Pcr_Error({" Too many scattering factor entries "});
            return false;
          }
          ++x.Sfac_Table_Count;
          ++x.Sfac_Table_Rows(k);
          a.Sf_Entry1(x.Sfac_Table_Count) = c[0];
          a.Sf_Entry2(x.Sfac_Table_Count) = c[1];
        }
      } else {
        int rows = 0;
        // The table ends at an abscissa of -100 or when Max_Sf_Entries - 1 rows are in. In the
        // second case no end line is read, and the writer leaves it out for a full table to match.
        while (rows < Max_Sf_Entries - 1) {
          float xv = 0, fv = 0;
          if (!item_line("ff", xv, fv)) return false;
          if (std::abs(xv + 100.0f) < 1e-4f) break;
          ++rows;
          a.Sf_Abscissa(rows, k) = xv;
          a.Sf_Coef(rows, k) = fv;
        }
        a.Sf_NTab(k) = rows;
      }
    }
  }
  return true;
}

void write_cycles_and_ranges(Lines& out) {
  const Run_Options_Type& o = Job.Options;
  const std::string head = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
  if (o.Single_Layout) {
    const Refine_Pattern_Type& a = pat(1);
    switch (a.Uni) {
      case 1:
        put_text(out, head + "    TOF-min      <Step>       TOF-max ");
        put_text(out, cycle_head() + checked_fmt("(3f12.4)", a.Thmin, a.Step, a.Thmax));
        break;
      case 2:
        put_text(out, head + "      Emin       <Step>       Emax    ");
        put_text(out, cycle_head() + checked_fmt("(f11.4,f11.6,f11.4)", a.Thmin, a.Step, a.Thmax));
        break;
      case 10:
        put_text(out, head);
        put_text(out, trimmed(cycle_head()));
        break;
      default:
        put_text(out, head + "     Thmin       Step       Thmax    PSD    Sent0");
        put_text(out, cycle_head() + checked_fmt("(f11.4,f11.6,f11.4,2F8.3)", a.Thmin, a.Step, a.Thmax, a.PSD, a.Sent0));
        break;
    }
  } else {
    put_text(out, head);
    // The blank that ends cycle_head separates it from a range on the same line; here nothing
    // follows, so it is trimmed off.
    put_text(out, trimmed(cycle_head()));
    for (int p = 1; p <= npatt(); ++p) {
      const Refine_Pattern_Type& a = pat(p);
      if (integrated_pattern(p)) continue;
      if (a.Uni == 1) {
        put(out, "(A,I2)", "!    TOF-min      <Step>       TOF-max  -> Patt#:", p);
        put(out, "(3F12.4)", a.Thmin, a.Step, a.Thmax);
      } else if (a.Uni == 2) {
        put(out, "(A,I2)", "!      Emin      <Step>       Emax    -> Patt#:", p);
        put(out, "(F11.4,F11.6,F11.4,2F8.3)", a.Thmin, a.Step, a.Thmax);
      } else {
        put(out, "(A,I2)", "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", p);
        put(out, "(F11.4,F11.6,F11.4,2F8.3)", a.Thmin, a.Step, a.Thmax, a.PSD, a.Sent0);
      }
    }
  }
  put_text(out, "!");
  if (o.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      const Refine_Pattern_Type& a = pat(p);
      if (integrated_pattern(p)) continue;
      const int nba = signed_nba(p);
      if (nba >= 2 || nba <= -6) {
        put(out, "(A,I3)", "!2Theta/TOF/E(Kev)   Background  for Pattern#", p);
        for (int i = 1; i <= a.Nba; ++i)
          put(out, "(2(1X,F14.4),F14.2)", a.Bkg_Pos(i), a.Pattern_Values(13 + i), a.Pattern_Codes(13 + i));
        put_text(out, "! ");
      }
      if (a.Nex > 0) {
        put(out, "(A,I3)", "! Excluded regions (LowT  HighT) for Pattern#", p);
        for (int r = 1; r <= a.Nex; ++r) put(out, "(2F12.2)", a.LowT(r), a.HighT(r));
        put_text(out, "! ");
      }
    }
  }
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = pat(p);
    const Pcr_Pattern_Type& x = extra(p);
    if (a.Nsc == 0) continue;
    put(out, "(A,I3)", "! Additional scattering factors for Pattern#", p);
    // Runs on across the factors and isn't reset for each k: if the first factor has 2 rows, the
    // second starts at row 3, as the reader stored them.
    int row = 0;
    for (int k = 1; k <= std::abs(a.Nsc); ++k) {
      put(out, "(A,1X,F10.5,1X,F10.5,I4)", std::string(a.Sf_Symbol(k)).substr(0, 4), a.Sf_Par1(k), a.Sf_Par2(k),
          a.Sf_Type(k));
      if (!sfac_has_lines(p, k)) continue;
      if (a.Nsc > 0) {
        for (int r = 0; r < x.Sfac_Table_Rows(k); ++r) {
          ++row;
          // The zero in the third field is what makes the reader take this line as a table row, so
          // it must stay zero. The line with the real coefficients comes last and ends the factor.
          put(out, "(8(F12.5,1X),F12.5)", a.Sf_Entry1(row), a.Sf_Entry2(row), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        put(out, "(8(F12.5,1X),F12.5)", a.Sf_Coef(1, k), a.Sf_Coef(2, k), a.Sf_Coef(3, k), a.Sf_Coef(4, k),
            a.Sf_Coef(5, k), a.Sf_Coef(6, k), a.Sf_Coef(7, k), a.Sf_Coef(8, k), a.Sf_Coef(9, k));
      } else {
        for (int r = 1; r <= a.Sf_NTab(k); ++r) put(out, "(F8.3,1X,F12.5)", a.Sf_Abscissa(r, k), a.Sf_Coef(r, k));
        if (a.Sf_NTab(k) < Max_Sf_Entries - 1) put_text(out, "  -100.0");
      }
    }
  }
}

// Number of refined parameters and the per-pattern groups.
bool read_pattern_groups() {
  Run_Options_Type& o = Job.Options;
  if (!item_line("i", o.N_Refined)) return false;
  // the count sizes the run's tables: no more than the run can hold
  const int max_param = Run_Dimensions.MaxPARAM > 0 ? Run_Dimensions.MaxPARAM : Std_MaxPARAM;
  // Zero and max_param itself are accepted. The check applies to the number as written, before the
  // Job test below can set it to zero.
  if (o.N_Refined < 0 || o.N_Refined > max_param) {
    Pcr_Error({" Number of refined parameters " + std::to_string(o.N_Refined) + " outside 0.." +
               std::to_string(max_param) + " (MaxPARAM)"});
    return false;
  }
  // One pattern is enough to clear the count for the whole run. Job values 0, 1, -1 and 4 leave it
  // alone; 2, 3 and -4, for example, clear it.
  for (int p = 1; p <= npatt(); ++p)
    if (std::abs(pat(p).Job) > 1 && pat(p).Job != 4) o.N_Refined = 0;
  if (o.Cry != 0) return true;
  for (int p = 1; p <= npatt(); ++p) {
    Refine_Pattern_Type& a = pat(p);
    Pcr_Pattern_Type& x = extra(p);
    if (a.Int != 0) continue;
    auto& v = a.Pattern_Values;
    auto& c = a.Pattern_Codes;
    if (!item_line("ffffffffi", v(1), c(1), v(2), c(2), v(3), c(3), v(9), c(9), a.MORE)) return false;
    // The keywords act on codes, so each call has to come after the line that reads the codes of
    // its slots; the last two arguments are the first and last slot.
    switch_codes(p, {"zero"}, 1, 1);
    switch_codes(p, {"sycos", "dtt1"}, 2, 2);
    switch_codes(p, {"sysin", "dtt2"}, 3, 3);
    if (a.Uni == 1 || a.Uni == 2) {
      // Slots 2 and 3 hold only shifts from the IRF values, and Dtt1 and Dtt2 hold the sums. The
      // writer puts out the shifts, so the IRF part isn't added again at the next reading.
      a.Dtt1 = v(2) + x.IRF_Dtt1;
      a.Dtt2 = v(3) + x.IRF_Dtt2;
      if (a.Res == 1 || a.Res == 5 || a.Res == 6) v(9) = x.IRF_TwoTheta_Bank;
      // 2 sin(theta) can't exceed 2, so a larger number is taken as the bank angle in degrees.
      // Either way slot 9 ends as 2 sin(theta) and TwoThetaBank as degrees: 90 gives about 1.414
      // in the slot, and 1.0 gives a bank angle of 60.
      if (v(9) <= 2.0f) {
        a.TwoThetaBank = 2.0f * korv::asind_sp(v(9) / 2.0f);
      } else {
        a.TwoThetaBank = v(9);
        v(9) = 2.0f * korv::sind_sp(v(9) / 2.0f);
      }
      // The bank angle isn't refined, whatever code the line gave.
      c(9) = 0.0f;
      // Needs slot 9 already turned into 2 sin(theta). At 90 degrees the constant becomes
      // 12.398419 / 1.41421, about 8.767. The lower bound on slot 9 keeps the division away from
      // zero, and slot 2 is set too because that is the value written back.
      if (a.Uni == 2 && a.Res == 0 && a.Dtt1 <= 1e-6f && v(9) >= 0.001f) {
        a.Dtt1 = hc_kev_angstrom / v(9);
        v(2) = a.Dtt1;
      }
      // Here the five values stand on one line and their codes on the next, unlike the value and
      // code pairs of the line above.
      if (a.Npr == 10) {
        if (!item_line("fffff", v(4), v(5), v(6), v(7), v(8))) return false;
        if (!item_line("fffff", c(4), c(5), c(6), c(7), c(8))) return false;
        a.Dtt1t = v(5) + x.IRF_Dtt1t;
        a.Dtt2t = v(6) + x.IRF_Dtt2t;
        switch_codes(p, {"Zt"}, 4, 4);
        switch_codes(p, {"dtt1t"}, 5, 5);
        switch_codes(p, {"dtt2t"}, 6, 6);
        switch_codes(p, {"xcross"}, 7, 7);
        switch_codes(p, {"width"}, 8, 8);
      }
    }
    // MORE works as two switches: 1 asks for the microabsorption line, 2 for the background
    // profiles, and 3 for both, in this order.
    if (a.MORE == 1 || a.MORE == 3) {
      if (!item_line("ffffff", v(10), c(10), v(11), c(11), v(12), c(12))) return false;
      switch_codes(p, {"Microabs"}, 10, 12, false);
      switch_codes(p, {"P0"}, 10, 10);
      switch_codes(p, {"Cp"}, 11, 11);
      switch_codes(p, {"Tau"}, 12, 12);
    }
    // Cleared outside the test on MORE, so that a pattern without such profiles is left with no
    // names or count from before.
    for (auto& f : x.Back_Profile_Files) f = korv::blank_text(9);
    x.N_Back_Profiles = 0;
    if (a.MORE == 2 || a.MORE == 3) {
      int n = 0;
      float k[10] = {};
      if (!item_line("iffffffffff", n, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9])) return false;
      if (n > Max_Back_Profiles) {
        Pcr_Error({io::message_fmt("(a,i3)", " Too many profiles contributing to background of pattern# ", p)});
        return false;
      }
      x.N_Back_Profiles = n;
      for (int i = 1; i <= n; ++i) v(290 + i) = k[i - 1];
      if (!item_line("ffffffffff", k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9])) return false;
      for (int i = 1; i <= n; ++i) c(290 + i) = k[i - 1];
      // The file names are optional, and only the word Codes in the next raw line announces them.
      // The writer's heading holds that word, with this capital letter, and must keep it. Any
      // other line is given back, or the next group would lose its first line.
      std::string raw;
      if (Pcr_Read_Raw(raw) == io::io_ok) {
        if (contains(raw, "Codes")) {
          std::string f[10];
          for (auto& s : f) s = korv::blank_text(9);
          if (!item_line("9999999999", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9])) return false;
          for (int i = 1; i <= n; ++i) x.Back_Profile_Files(i) = f[i - 1];
        } else {
          Pcr_Give_Back(raw);
        }
      }
      switch_codes(p, {"add_back"}, 291, 290 + n);
    }
    const int nba = signed_nba(p);
    // Reads a group that may be absent. The next raw line decides: the end of the file or a line
    // starting with ! means there is none, which is still success; any other line is given back
    // and read as six coefficients.
    auto optional_group = [&](int first) {
      std::string raw;
      if (Pcr_Read_Raw(raw) != io::io_ok) return true;  // the end of the file: no group
      if (!raw.empty() && raw[0] == '!') return true;   // consumed
      Pcr_Give_Back(raw);
      return read_group(p, first, 6);
    };
    bool ok = true;
    // Each group of six fills the slots from the given first one: 14 to 19, 20 to 25, 26 to 31 and
    // 32 to 37. The calls are joined by &&, so a failed group stops the reading of those after it.
    switch (nba) {
      case 0: ok = read_group(p, 14, 6); break;
      // This case leaves slots 20 to 25 out. Values in slots 32 to 37 that are below 0.00001,
      // zeros and negative ones included, are replaced by 1 after reading.
      case -1:
        ok = read_group(p, 14, 6) && read_group(p, 26, 6) && read_group(p, 32, 6);
        if (ok)
          for (int s = 32; s <= 37; ++s)
            if (v(s) < 1e-5f) v(s) = 1.0f;
        break;
      case -2: ok = item_line("f", a.FWINDOW); break;
      case -3: ok = read_group(p, 14, 6) && read_group(p, 20, 6); break;
      case -4: ok = read_group(p, 14, 6) && read_group(p, 20, 6) && optional_group(26); break;
      case -5:
        ok = read_group(p, 14, 6) && read_group(p, 20, 6) && optional_group(26) && optional_group(32);
        break;
      // Uses just four slots, 14 to 17. The first can't stay at zero: anything below 1e-10 becomes
      // 1 after reading.
      case 1:
        for (int s = 14; s <= 17; ++s) c(s) = 0.0f;
        v(14) = 1.0f;
        v(15) = v(16) = v(17) = 0.0f;
        ok = read_group(p, 14, 4);
        if (ok && v(14) < 1e-10f) v(14) = 1.0f;
        break;
      // Point lists end up here, with nothing left to read, because read_cycles_and_ranges has
      // already taken them.
      default: break;
    }
    if (!ok) return false;
    // "back_" n switches the first n background coefficients.
    for (int pass = 0; pass < 2; ++pass) {
      // The vary line is handled first and the fix line second, so fix wins where both apply. With
      // back_4 on the vary line and back_2 on the fix line, slots 14 to 17 are switched on and
      // then 14 and 15 are set back to 0.
      const bool vary = pass == 0;
      const bool present = vary ? x.Vary_Present : x.Fix_Present;
      const std::string& line = vary ? x.Vary_Line : x.Fix_Line;
      const size_t at = present ? line.find("back_") : std::string::npos;
      if (at == std::string::npos) continue;
      int n = 0;
      // The number is read right after the five characters of the keyword. With no number there,
      // or one below 1, the keyword has no effect and isn't an error.
      if (Read_Free_Ints(std::string_view(line).substr(at + 5), 1, &n) != 1 || n < 1) continue;
      if (n > Max_Bkg_Coefficients) {
        Pcr_Error({io::message_fmt("(a,i4)", "          Number of coefficients in back_:", n),
                   checked_fmt("(a,i4)", "  Maximum number of background coefficients:", Max_Bkg_Coefficients),
                   checked_fmt("(a,i3)", " Too many background coefficients switched for pattern# ", p)});
        return false;
      }
      for (int s = 14; s <= 13 + n; ++s) {
        // Vary only fills codes that are practically zero, so codes given by hand survive; fix
        // clears them whatever they are.
        if (vary && std::abs(c(s)) < 0.001f) c(s) = 1.0f;
        if (!vary) c(s) = 0.0f;
      }
    }
  }
  return true;
}

// Mirrors read_pattern_groups line by line, so a field or group added to one has to be added at
// the same place in the other.
void write_pattern_groups(Lines& out) {
  const Run_Options_Type& o = Job.Options;
  put_text(out, "!");
  put(out, "(I8,A)", Free_Intensities_Without_File() ? 0 : o.N_Refined, "    !Number of refined parameters");
  if (o.Cry != 0) return;
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = pat(p);
    const Pcr_Pattern_Type& x = extra(p);
    if (integrated_pattern(p)) continue;
    const auto& v = a.Pattern_Values;
    const auto& c = a.Pattern_Codes;
    put_text(out, "!");
    if (a.Uni == 1) {
      // The sums of IRF value and shift go out behind a ! for information only. The data line
      // below them carries the shifts alone, which is what the reader adds to the IRF values.
      if (a.Res == 5) {
        put_text(out, "!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
        put(out, "(A,4F14.5)", "!", x.IRF_Zero + v(1), x.IRF_Dtt1 + v(2), x.IRF_Dtt2 + v(3), x.IRF_TwoTheta_Bank);
      } else if (a.Res == 6) {
        put_text(out, "! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
        put(out, "(A,3F14.5)", "!", x.IRF_Zero + v(1), x.IRF_Dtt1 + v(2), x.IRF_TwoTheta_Bank);
      }
      put(out, "(A,A,I2)", "!    Zero    Code      Dtt1    Code", "      Dtt2    Code   2ThetaBank  -> Patt#", p);
      // The bank angle in degrees, its code and MORE, as the reader reads them.
      put(out, "(3(F10.3,f8.2),f10.3,f8.2,i4)", v(1), c(1), v(2), c(2), v(3), c(3), a.TwoThetaBank, c(9), a.MORE);
    } else if (a.Uni == 2) {
      if (a.Res != 0) {
        put_text(out, "!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are refined)");
        put(out, "(A,4F14.5)", "!", x.IRF_Zero + v(1), x.IRF_Dtt1 + v(2), x.IRF_Dtt2 + v(3), x.IRF_TwoTheta_Bank);
      }
      put(out, "(A,A,I2)", "!    Zero    Code      StE1    Code", "      StE2    Code    2ThetaBank  -> Patt#", p);
      put(out, "(3(F10.5,f8.2),f10.3,f8.2,i4)", v(1), c(1), v(2), c(2), v(3), c(3), a.TwoThetaBank, c(9), a.MORE);
    } else {
      put(out, "(A,A,I2)", "!  Zero    Code    SyCos    Code   SySin", "    Code  Lambda     Code MORE ->Patt#", p);
      put(out, "(3(F9.5,f7.1),f9.6,f8.2,i4)", v(1), c(1), v(2), c(2), v(3), c(3), v(9), c(9), a.MORE);
    }
    if ((a.Uni == 1 || a.Uni == 2) && a.Npr == 10) {
      if (a.Res == 6) {
        put_text(out, "! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
        put(out, "(A,5F14.5)", "!", x.IRF_Zerot + v(4), x.IRF_Dtt1t + v(5), x.IRF_Dtt2t + v(6), x.IRF_Xcross + v(7),
            x.IRF_Wcross + v(8));
      }
      put_text(out, "!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
      put(out, "(5F14.4,/,5F14.2)", v(4), v(5), v(6), v(7), v(8), c(4), c(5), c(6), c(7), c(8));
    }
    if (a.MORE == 1 || a.MORE == 3) {
      put_text(out, "!");
      put(out, "(A,I3)", "! Microabsorption coefficients for Pattern#", p);
      put_text(out, "!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      put(out, "(3(F8.4,F8.2))", v(10), c(10), v(11), c(11), v(12), c(12));
    }
    if (a.MORE == 2 || a.MORE == 3) {
      const int n = x.N_Back_Profiles;
      put_text(out, "!");
      put(out, "(A,I3)", "! Number and coefficients of profiles contributing to background of Pattern#", p);
      // The two lines are built side by side so that each code stands under its value; the four
      // blanks take the place of the count, which only the first line carries.
      std::string values = checked_fmt("(I4)", n), codes = "    ";
      for (int i = 1; i <= n; ++i) {
        values += checked_fmt("(F12.4)", v(290 + i));
        codes += checked_fmt("(F12.4)", c(290 + i));
      }
      // A codes line is always read: with no profile it holds one zero.
      if (n <= 0) codes += checked_fmt("(F12.4)", 0.0f);
      put_text(out, values);
      put_text(out, codes);
      // The first name decides for the whole list: if it is blank, neither heading nor names are
      // written, and the reader then finds no line with its marker word.
      if (!trimmed(x.Back_Profile_Files(1)).empty()) {
        put_text(out, "! Codes of files containing additional background profiles");
        std::string files = "    ";
        for (int i = 1; i <= n; ++i) files += "  " + std::string(trimmed(x.Back_Profile_Files(i)));
        put_text(out, files);
      }
    }
    const int nba = signed_nba(p);
    const std::string heading = checked_fmt("(A,I3)", "!   Background coefficients/codes  for Pattern#", p);
    switch (nba) {
      case 0:
        put_text(out, heading + "  (Polynomial of 6th degree)");
        write_group(out, p, 14);
        break;
      case -1:
        put_text(out, heading + "  (Debye-like + Polynomial of 6th degree)");
        write_group(out, p, 14);
        put(out, "(A,I3)", "!  Additional background coefficients/codes for Pattern#", p);
        write_group(out, p, 26);
        write_group(out, p, 32);
        break;
      case -2:
        put_text(out, "!");
        put(out, "(F10.2,A,I3)", a.FWINDOW, "    Window for Fourier filtering for Pattern#", p);
        break;
      case -3:
        put_text(out, heading + "  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)");
        write_group(out, p, 14);
        write_group(out, p, 20);
        break;
      case -4:
        put_text(out, "!");
        put_text(out, heading + "  (Fourier cosine series, up to 18 coefficients)");
        // All three groups are written, also the third one that the reader treats as optional.
        for (int s : {14, 20, 26}) write_group(out, p, s);
        break;
      case -5:
        put_text(out, "!");
        put_text(out, heading + "  (Chebychev polynomials, up to 24 coefficients)");
        for (int s : {14, 20, 26, 32}) write_group(out, p, s);
        break;
      case 1:
        put(out, "(A,I3)", "!   Background Tranf_coefficients/codes for Pattern#", p);
        put(out, "(4F14.5,/,4F14.5)", v(14), v(15), v(16), v(17), c(14), c(15), c(16), c(17));
        break;
      // Point lists have no coefficient group; write_cycles_and_ranges writes them with the
      // ranges.
      default: break;
    }
  }
}

}  // namespace refine::pcr
