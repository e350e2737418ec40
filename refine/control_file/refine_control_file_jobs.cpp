// Control file: job lines, weighting lines, data and resolution file names,
// output flags and the names of the profile-points files.
#include <cstdlib>

#include "korv_io_units.h"
#include "korv_symmetry_tables.h"
#include "korv_text.h"
#include "refine_control_file_internal.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace refine::pcr {

namespace {

namespace io = korv::io;
using korv::trimmed;

// WGHT lines of a pattern; the last one read wins.
void read_wght(int p, float first_default) {
  std::string line;
  for (;;) {
    int ios;
    do {
      // Lines starting with '!' are skipped here. An empty line ends the skipping as well; it
      // fails the WGHT test below and is handed back.
      ios = Pcr_Read_Raw(line);
    } while (ios == io::io_ok && !line.empty() && line[0] == '!');
    if (ios != io::io_ok) return;
    const std::string_view head = std::string_view(line).substr(0, 4);
    if (head != "WGHT" && head != "Wght" && head != "wght") {
      // The first line that is not a WGHT line belongs to whatever is read next, so it is given
      // back; otherwise the next read would start one line too late.
      Pcr_Give_Back(line);
      return;
    }
    WGHT_Type& w = pat(p).WGHT;
    float v[6] = {};
    const std::string_view rest = std::string_view(line).substr(4);
    // Fewer than six values makes the whole line fall back to the defaults below; no partly read
    // set is kept.
    bool ok = Read_Free_Reals(rest, 6, v) == 6;
    // The word after the six values.
    std::string word;
    if (ok) {
      // Each pass skips separators and then one value, so after six passes i stands just behind
      // the sixth value, or is npos when the line ends there. A run of blanks, tabs and commas
      // counts as one separator.
      size_t i = 0;
      for (int k = 0; k < 6; ++k) {
        i = rest.find_first_not_of(" \t,", i);
        i = rest.find_first_of(" \t,", i);
      }
      const size_t b = i == std::string_view::npos ? std::string_view::npos : rest.find_first_not_of(" \t,", i);
      if (b == std::string_view::npos) {
        // The word is required: six good values with nothing after them are replaced by the
        // defaults too.
        ok = false;
      } else {
        // Six characters are the length of "refine", so a longer word that begins with it, such as
        // "refined", is cut down and also matches.
        word = std::string(rest.substr(b, 6));
        const size_t e = word.find_first_of(" \t,");
        if (e != std::string::npos) word.resize(e);
      }
    }
    if (ok) {
      for (int k = 0; k < 6; ++k) w.Par(k + 1) = v[k];
      if (word == "refine") w.Refine = true;
    } else {
      // Only the first default depends on the caller: 0.1 for the single-pattern layout, 0.2 for
      // the other. The last one is 1/3.
      w.Par = korv::Vec<float, 6>{{first_default, 0.0f, 0.0f, 0.0f, 0.0f, 0.3333333f}};
      w.Refine = false;
    }
  }
}

// Writes six values and a closing word every time, because read_wght drops the values of a line
// that lacks either.
void write_wght(Lines& out, int p) {
  const WGHT_Type& w = pat(p).WGHT;
  put(out, "(A,6F9.4,A)", "WGHT ", w.Par(1), w.Par(2), w.Par(3), w.Par(4), w.Par(5), w.Par(6),
      w.Refine ? "  refine" : "  fixed");
}

// Records the end of file in the shared FindFMT error state, which stopped() tests, and returns
// false so that a caller can report and leave in one statement.
bool end_of_names() {
  korv::FindFMT_Error_Code = korv::findfmt_end_of_file;
  korv::FindFMT_Messages.nlines = 1;
  korv::set_text(korv::FindFMT_Messages.txt(1),
                 " => Non FATAL End of file !,  logical unit: " + checked_fmt("(i4)", Pcr_Reader.unit));
  return false;
}

bool file_exists(std::string_view name) { return io::file_exists(name); }

}  // namespace

// Reads the job section strictly in line order, filling Job as it goes; on false, Job keeps what
// was read so far. Values are adjusted between reads, and some adjustments decide which lines are
// expected next, so moving one can shift the reading of the rest. reader_flag matters only near
// the end, for Ls2.
bool read_job_lines(std::optional<int> reader_flag) {
  Run_Options_Type& o = Job.Options;
  int opt = 0, aut = 0;
  if (o.Single_Layout) {
    Refine_Pattern_Type& a = pat(1);
    if (!Pcr_Item_Line("iiiiiiiiiiiiiiiiiii")) return false;
    if (!Pcr_Items(a.Job, a.Npr, o.Nph, a.Nba, a.Nex, a.Nsc, a.Nor, o.Dum, a.Iwg, a.Ilo, o.Ias, a.Res, a.Ste, o.Nre,
                   o.Cry, a.Uni, a.Cor, opt, aut))
      return false;
    // Has to come before the Cry tests below: with Uni 10 and Cry 0 the job becomes Cry 1, and
    // pattern 1 is then marked as integrated intensities.
    if (a.Uni == 10 && o.Cry == 0) o.Cry = 1;
    // In this layout the WGHT lines directly follow the one job line. In the other layout they
    // come after the lines of all patterns, so they are read further down.
    if (a.Iwg == 3) read_wght(1, 0.1f);
  } else {
    if (!item_line("iiiiiii", o.Nph, o.Dum, o.Ias, o.Nre, o.Cry, opt, aut)) return false;
    for (int p = 1; p <= npatt(); ++p) {
      Refine_Pattern_Type& a = pat(p);
      if (!item_line("iiiiiiiiiiiiii", a.Job, a.Npr, a.Nba, a.Nex, a.Nsc, a.Nor, a.Iwg, a.Ilo, a.Res, a.Ste, a.Uni,
                     a.Cor, a.Anm, a.Int))
        return false;
      a.Int = a.Int != 0 ? 1 : 0;
    }
  }
  // Only the value 1 switches these on; any other number counts as off.
  o.Opt = opt == 1;
  o.Aut = aut == 1;
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = pat(p);
    extra(p).Alt_Angle_Form = a.Job == 1 || a.Job == 3 || a.Ilo == 3 || a.Ilo == -2;
  }
  if (o.Cry > 0) pat(1).Int = 1;
  if (o.Cry == 3) Control_File_Hooks.Allocate_SA_Pattern();
  if (!o.Single_Layout)
    for (int p = 1; p <= npatt(); ++p)
      if (pat(p).Iwg == 3) read_wght(p, 0.2f);

  // Data-file names.
  std::string line;
  if (!o.Single_Layout) {
    for (int p = 1; p <= npatt(); ++p) {
      if (Pcr_Next_Uncommented(line, true) != io::io_ok) return end_of_names();
      Refine_Pattern_Type& a = pat(p);
      // The name line has already been consumed, which keeps the reading in step, but its text is
      // ignored here: every pattern takes the name and extension held by pattern 1.
      if (Sequential_Mode == 1 && !Multi_Pattern_Job) {
        a.Data_File_Name = pat(1).Data_File_Name;
        a.Data_File_Ext = pat(1).Data_File_Ext;
      } else {
        std::string name, ext;
        Split_File_Name(trimmed(line), name, ext);
        // A bare name "abc" becomes abc.dat if that file exists, otherwise abc.int. When neither
        // exists, the error below therefore names abc.int.
        if (ext.empty()) ext = file_exists(name + ".dat") ? ".dat" : ".int";
        korv::set_text(a.Data_File_Name, name);
        korv::set_text(a.Data_File_Ext, ext);
      }
      const std::string full = std::string(trimmed(a.Data_File_Name)) + std::string(trimmed(a.Data_File_Ext));
      if (!file_exists(full)) {
        Pcr_Error({io::message_fmt("(a,i3)", " The data file: " + full + " does not exist! -> Pattern#", p)});
        return false;
      }
    }
  }

  // Counts checked before they are used.
  for (int p = 1; p <= npatt(); ++p) {
    // Nsc may be negative, so its magnitude is what is held against the limit.
    const int nsc = std::abs(pat(p).Nsc);
    if (nsc > Max_Sf_Species) {
      Pcr_Error({io::message_fmt("(a,i4)", "      Number of scattering factors/pattern:", nsc),
                 checked_fmt("(a,i4)", "  Maximum number of scattering factors/pattern:", Max_Sf_Species),
                 " Too many additional scattering factors "});
      return false;
    }
  }
  korv::set_spgr_info();
  if (o.Cry != 0) {
    // The loop must run before NPATT drops to 1, or patterns after the first would keep their old
    // values. With Res at 0, no resolution-file name is expected below.
    for (int p = 1; p <= npatt(); ++p) {
      Refine_Pattern_Type& a = pat(p);
      a.Npr = a.Nba = a.Nex = a.Res = a.Ste = 0;
    }
    o.Dum = 0;
    Run_Dimensions.NPATT = 1;
  } else if (o.Dum == 3) {
    for (int p = 1; p <= npatt(); ++p) pat(p).Excl_Margin_Factor = 1.0f;
  }
  // Zero phases is taken as one; a negative count or one above max_phases stops the reading.
  if (o.Nph == 0) o.Nph = 1;
  if (o.Nph < 0 || o.Nph > max_phases) {
    Pcr_Error({io::message_fmt("(a,i4)", "                   Number of phases:", o.Nph),
               checked_fmt("(a,i4)", "           Maximum number of phases:", max_phases), " Wrong number of phases "});
    return false;
  }

  // Resolution-file names.
  for (int p = 1; p <= npatt(); ++p) {
    // Only patterns with a nonzero Res have a name line. All names are taken in this loop before
    // the next one calls the hook that reads the resolution data.
    if (pat(p).Res == 0) continue;
    if (Pcr_Next_Uncommented(line, true) != io::io_ok) {
      Pcr_Error({io::message_fmt("(a,i3)", " Error reading the name of resolution file of pattern ", p)});
      return false;
    }
    korv::set_text(pat(p).IRF_File_Name, trimmed(line));
    if (!file_exists(trimmed(line))) {
      Pcr_Error({io::message_fmt("(a,i3)", " The IRF file: " + std::string(trimmed(line)) + " does not exist! -> Pattern#", p)});
      return false;
    }
  }
  for (int p = 1; p <= npatt(); ++p) {
    Refine_Pattern_Type& a = pat(p);
    // The sign is split off so that Nba can serve as a plain count: -40 in the file becomes Nba 40
    // with Bkg_Sign -1, and signed_nba joins them again for writing. The limit check below tests
    // only the upper bound, so it relies on this step.
    if (a.Nba < 0) {
      a.Nba = -a.Nba;
      a.Bkg_Sign = -1;
    } else {
      a.Bkg_Sign = 1;
    }
    // True for the file values 1, -2 and -3.
    extra(p).Bkg_Special = (a.Nba == 1 && a.Bkg_Sign == 1) || ((a.Nba == 2 || a.Nba == 3) && a.Bkg_Sign == -1);
    if (a.Nba > Max_Bkg_Points) {
      Pcr_Error({io::message_fmt("(a,i4)", "         Number of backg. points/pattern:", a.Nba),
                 checked_fmt("(a,i4)", " Maximum Number of backg. points/pattern:", Max_Bkg_Points),
                 " Too many background points "});
      return false;
    }
    if (a.Nex > Max_Excluded_Regions) {
      Pcr_Error({io::message_fmt("(a,i4)", "          Number of excl. regions/pattern: ", a.Nex),
                 checked_fmt("(a,i4)", "  Maximum number of excl. regions/pattern: ", Max_Excluded_Regions),
                 " Too many excluded regions "});
      return false;
    }
    if (a.Res != 0) {
      Control_File_Hooks.Read_Instrument_Resolution(p);
      // The hook's failure is seen through Run_Error_Flag, not through a return value.
      if (Run_Error_Flag) return false;
    }
  }

  // Output flags.
  if (o.Single_Layout) {
    Refine_Pattern_Type& a = pat(1);
    if (!item_line("iiiiiiiiiiiiiiiii", a.Ipr, a.Ppl, a.Ioc, o.Mat, o.Pcr, a.Ls1, a.Ls2, a.Ls3, o.NLI, a.Prf, a.Ins,
                   o.Rpa, o.Sym, a.Hkl, a.Fou, o.Sho, a.Ana))
      return false;
  } else {
    if (!item_line("iiiiii", o.Mat, o.Pcr, o.NLI, o.Rpa, o.Sym, o.Sho)) return false;
    for (int p = 1; p <= npatt(); ++p) {
      Refine_Pattern_Type& a = pat(p);
      if (!item_line("iiiiiiiiiii", a.Ipr, a.Ppl, a.Ioc, a.Ls1, a.Ls2, a.Ls3, a.Prf, a.Ins, a.Hkl, a.Fou, a.Ana))
        return false;
    }
  }
  for (int p = 1; p <= npatt(); ++p) {
    Refine_Pattern_Type& a = pat(p);
    // A resolution file forces Ioc from 0 to 1; other values of Ioc stay.
    if (a.Res != 0 && a.Ioc == 0) a.Ioc = 1;
    if (a.Ipr == -2) {
      if (Pcr_Next_Uncommented(line, true) != io::io_ok) {
        Pcr_Error({io::message_fmt("(a,i3)", " Error reading the name of *.spr file of pattern ", p)});
        return false;
      }
      // With Ipr -2 the name has a line of its own; with -1 no line is read and the control file's
      // code is used.
      korv::set_text(extra(p).Spr_File_Name, trimmed(line));
    } else if (a.Ipr == -1) {
      korv::set_text(extra(p).Spr_File_Name, trimmed(Control_File_Code));
    }
  }
  if (reader_flag && *reader_flag == 1) {
    bool any = false;
    // Ls2 is forced to 4 in pattern 1 only if no pattern has asked for it already.
    for (int p = 1; p <= npatt(); ++p) any |= pat(p).Ls2 == 4;
    if (!any) pat(1).Ls2 = 4;
  }
  // These settings override flags just read, so they must stay after the flag lines. The sign of
  // Cry is ignored here, while the inner test needs exactly 4.
  if (std::abs(o.Cry) >= 2) {
    for (int p = 1; p <= npatt(); ++p) {
      Refine_Pattern_Type& a = pat(p);
      a.Ppl = 0;
      a.Ioc = 1;
      a.Ls1 = a.Ls3 = a.Ana = a.Hkl = 0;
    }
    o.Mat = o.Sho = 0;
    if (o.Cry == 4) {
      o.Nph = 1;
      int& job = pat(1).Job;
      // Job 0 becomes 2, 1 becomes 3 and 4 becomes -4; other values stay. The else chain makes
      // sure a value is changed only once.
      if (job == 0) job = 2;
      else if (job == 1) job = 3;
      else if (job == 4) job = -4;
    }
  }
  if (Sequential_Mode == 1) {
    // Rpa 0 becomes -2 and -1 becomes -4; other values are kept.
    if (o.Rpa == 0) o.Rpa = -2;
    else if (o.Rpa == -1) o.Rpa = -4;
    o.Sym = o.Mat = 0;
    o.Pcr = 1;
    o.Sho = 1;
    for (int p = 1; p <= npatt(); ++p) {
      Refine_Pattern_Type& a = pat(p);
      a.Ipr = a.Ppl = 0;
      a.Ioc = 1;
      a.Ls1 = a.Ls3 = a.Hkl = a.Fou = a.Ana = 0;
    }
  }
  return true;
}

bool Free_Intensities_Without_File() {
  // Bounded by both Nph and the size of the phase list, so a count larger than the list cannot
  // index past its end.
  for (int k = 1; k <= Job.Options.Nph && k <= Job.Phases.size(); ++k) {
    if (Job.Phases(k).Jbt != 2) continue;
    for (int p = 1; p <= npatt(); ++p)
      if (pat(p).Phase(k).Irf == 0) return true;
  }
  return false;
}

void write_job_lines(Lines& out) {
  const bool no_codes = Free_Intensities_Without_File();
  const Run_Options_Type& o = Job.Options;
  const int aut = o.Aut && !no_codes ? 1 : 0, opt = o.Opt ? 1 : 0;
  if (o.Single_Layout) {
    const Refine_Pattern_Type& a = pat(1);
    put(out, "(A,A)", "!Job Npr Nph Nba Nex Nsc Nor Dum", " Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    // The order of the values must match the Pcr_Items call in read_job_lines. signed_nba restores
    // the sign that the reader split off.
    put(out, "(19I4)", a.Job, a.Npr, o.Nph, signed_nba(1), a.Nex, a.Nsc, a.Nor, o.Dum, a.Iwg, a.Ilo, o.Ias, a.Res,
        a.Ste, o.Nre, o.Cry, a.Uni, a.Cor, opt, aut);
    if (a.Iwg == 3) write_wght(out, 1);
  } else {
    put_text(out, "!Nph Dum Ias Nre Cry Opt Aut");
    put(out, "(17I4)", o.Nph, o.Dum, o.Ias, o.Nre, o.Cry, opt, aut);
    put(out, "(A,A)", "!Job Npr Nba Nex Nsc Nor", " Iwg Ilo Res Ste Uni Cor Anm Int");
    for (int p = 1; p <= npatt(); ++p) {
      const Refine_Pattern_Type& a = pat(p);
      put(out, "(14I4,A,I2)", a.Job, a.Npr, signed_nba(p), a.Nex, a.Nsc, a.Nor, a.Iwg, a.Ilo, a.Res, a.Ste, a.Uni,
          a.Cor, a.Anm, integrated_pattern(p) ? 1 : 0, "  !-> Patt#:", p);
    }
    put_text(out, "!");
    for (int p = 1; p <= npatt(); ++p)
      if (pat(p).Iwg == 3) write_wght(out, p);
    put_text(out, "!File names of data(patterns) files");
    for (int p = 1; p <= npatt(); ++p) {
      std::string name(trimmed(pat(p).Data_File_Name));
      std::string ext(trimmed(pat(p).Data_File_Ext));
      // A name without extension (a single-pattern job written in this
      // layout) gets the one the reader would choose.
      if (ext.empty()) ext = file_exists(name + ".dat") ? ".dat" : ".int";
      // The extension has to be settled first, since the name of the next file in the series is
      // worked out from both.
      if (Sequential_Mode == 1 && Multi_Pattern_Job) name = Next_Series_File(name, ext);
      put_free_text(out, name + ext);
    }
  }
  put_text(out, "!");
  for (int p = 1; p <= npatt(); ++p) {
    // The same test as in the reader, so as many names are written as will be read.
    if (pat(p).Res == 0) continue;
    put(out, "(A,I3)", "!  Resolution file for Pattern# ", p);
    put_free_text(out, trimmed(pat(p).IRF_File_Name));
  }
  // -5 and -3 are written as -2; only the written value changes, and Job keeps its own.
  const int rpa = (o.Rpa == -5 || o.Rpa == -3) ? -2 : o.Rpa;
  if (o.Single_Layout) {
    const Refine_Pattern_Type& a = pat(1);
    put(out, "(A,A)", "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3", " NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    put(out, "(17I4)", a.Ipr, a.Ppl, a.Ioc, o.Mat, o.Pcr, a.Ls1, a.Ls2, a.Ls3, o.NLI, a.Prf, a.Ins, rpa, o.Sym, a.Hkl,
        a.Fou, o.Sho, a.Ana);
    if (a.Ipr == -2) {
      put_text(out, "!  File name (or filecode) of the *.spr file containing profile points information");
      put_free_text(out, trimmed(extra(1).Spr_File_Name));
    }
  } else {
    put_text(out, "!Mat Pcr NLI Rpa Sym Sho");
    put(out, "(6I4)", o.Mat, o.Pcr, o.NLI, rpa, o.Sym, o.Sho);
    put_text(out, "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int p = 1; p <= npatt(); ++p) {
      const Refine_Pattern_Type& a = pat(p);
      put(out, "(11I4,A,I2)", a.Ipr, a.Ppl, a.Ioc, a.Ls1, a.Ls2, a.Ls3, a.Prf, a.Ins, a.Hkl, a.Fou, a.Ana,
          "  !-> Patt#:", p);
      if (a.Ipr == -2) {
        put_text(out, "!  File name of the *.spr file containing profile points information");
        put_free_text(out, trimmed(extra(p).Spr_File_Name));
      }
    }
  }
  put_text(out, "!");
}

}  // namespace refine::pcr
