/*
 * Tests the tabulated settings of one crystal system against a measured reflection list and
 * reports the space groups whose systematic absences the data do not contradict. Test_Space_Groups
 * drives it: System_Range gives the table rows, Read_Reflections fills the list, the reflections
 * fit for the test are marked good, and each setting tried is kept or vetoed by the reflections it
 * forbids. The survivors are ranked, by absences explained for single crystals or by the number of
 * predicted lines for powders. Report lines pass through Report to the screen callback and to a
 * string stream, which is written to disk in one go.
 */
#include "extinction_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_reflections_utilities.h"
#include "korv_symmetry_tables.h"

namespace extinspect {

namespace {

namespace io = korv::io;
namespace fs = std::filesystem;

// Strips blanks, tabs and carriage returns at both ends, so values from files with CR LF line ends
// come out without the CR. A string of nothing else gives an empty one.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
// Removes trailing blanks only; leading blanks, tabs and carriage returns stay.
std::string rtrim(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
// Gives exactly n characters: n blanks are appended, then the string is cut, so a short one is
// filled and a long one loses its end. The report columns depend on this.
std::string pad(const std::string& s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); }
// The symbol with its first character as stored, the rest in lower case.
std::string symbol_case(const std::string& hm) {
  std::string s = pad(hm, 12);
  // The cast to unsigned char is needed because tolower is undefined for negative char values. "P
  // 1 21/C 1" becomes "P 1 21/c 1" plus two blanks.
  for (size_t i = 1; i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

// Sends report lines to their two destinations. The screen gets at most 256 characters with
// trailing blanks dropped, while the file stream gets the line unchanged. It holds references, so
// the callback and the stream must outlive it.
struct Report {
  const std::function<void(const std::string&, bool)>& screen;
  std::ostream& file;
  bool first = true;
  void both(const std::string& l) {
    show(l);
    file << l << '\n';
  }
  void show(const std::string& l) {
    screen(rtrim(l.substr(0, 256)), first);
    first = false;
  }
};

}  // namespace

// Both ends of the range are included and rows count from 1. The name is filled to 12 columns; for
// another letter the arguments stay untouched, so the caller must supply its own values.
bool System_Range(char system, int& first, int& last, std::string& name) {
  switch (system) {
    case 'M': first = 15, last = 162, name = "Monoclinic"; break;
    case 'O': first = 163, last = 409, name = "Orthorhombic"; break;
    case 'T': first = 410, last = 494, name = "Tetragonal"; break;
    case 'R': first = 495, last = 526, name = "Trigonal"; break;
    case 'H': first = 527, last = 553, name = "Hexagonal"; break;
    case 'C': first = 554, last = 612, name = "Cubic"; break;
    default: return false;
  }
  name = pad(name, 12);
  return true;
}

Extinction_Result Test_Space_Groups(Extinction_Settings& s,
                                    const std::function<void(const std::string&, bool)>& screen) {
  Extinction_Result res;
  int first = 0, last = 0;
  std::string system_name;
  // Another letter (the blank item of the dialog) tests nothing.
  if (!System_Range(s.system, first, last, system_name)) first = 1, last = 0, system_name = std::string(12, ' ');
  // Checked before any file is touched, so an older result survives this refusal. The ranking
  // later divides by the wavelength.
  if (s.powder && s.lambda <= 0.0f) {
    res.message = "The wavelength is needed to rank the groups of a powder pattern: give Lambda";
    return res;
  }
  // 1. The file.
  std::string name = trim(s.reflection_file);
  // "p21c" becomes "p21c.hkl"; a name with an extension is kept, and so is any name while the cif
  // flag is set.
  if (!s.cif && !korv::has_extension(name)) name += ".hkl";
  const fs::path dir = s.working_directory.empty() ? fs::current_path() : fs::path(s.working_directory);
  const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : dir / name;
  // With an error code the check does not throw; a path that cannot be examined, or that is a
  // directory or device, counts as not found.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    res.message = "Sorry, not found the reflection file " + name;
    return res;
  }
  const fs::path report = dir / (trim(s.code) + ".spg");
  // This must come before the empty file is written below, which would otherwise wipe the input
  // before it is read.
  if (io::same_file(report.string(), path.string())) {
    res.message = "The result file " + report.string() + " is named like the reflection file: refused, nothing written";
    return res;
  }
  // 3. The result file is made (an older one replaced) before the reading,
  // so that a run that stops there leaves it empty; it is written whole at
  // the end.
  {
    std::string reason;
    if (!io::write_file_replacing(report.string(), "", reason)) {
      res.message = "The result file is not written: " + reason;
      return res;
    }
  }
  // 4. Reading.
  std::string title = s.title;
  // The reader gets a copy, so nothing it does to the settings reaches the caller. The title comes
  // back separately and replaces the caller's only for a powder pattern.
  Extinction_Settings reading = s;
  if (!Read_Reflections(path.string(), reading, res.reflections, res.imax, title, res.message)) return res;
  if (s.powder) s.title = title;
  std::vector<Ext_Reflection>& r = res.reflections;
  const int nref = static_cast<int>(r.size());
  // 7. Good reflections.
  if (s.powder) {
    // The first powder reflection is good without a test, and in a list of two or more the last is
    // never good, having no right neighbour to compare with.
    if (nref >= 1) {
      r[0].good = 1;
      res.ngood = 1;
    }
    for (int j = 1; j + 1 < nref; ++j) {
      const float m = s.dfwh * (r[static_cast<size_t>(j - 1)].fwhm + r[static_cast<size_t>(j)].fwhm +
                                r[static_cast<size_t>(j + 1)].fwhm) / 3.0f;
      if (r[static_cast<size_t>(j)].tth - m > r[static_cast<size_t>(j - 1)].tth &&
          r[static_cast<size_t>(j + 1)].tth - m > r[static_cast<size_t>(j)].tth) {
        r[static_cast<size_t>(j)].good = 1;
        ++res.ngood;
      }
    }
  } else {
    for (Ext_Reflection& x : r)
      if (x.intensity > s.nsig * x.sigma) {
        x.good = 1;
        ++res.ngood;
      }
  }
  const float threshold_percent = s.thre;

  std::ostringstream out;  // <code>.spg, written whole at the end
  Report rep{screen, out};
  // Banner and conditions.
  rep.show("    ");
  for (const char* l : {"   ----------------------------------------------------------------------- ",
                        "     PROGRAM EXTINSPECT: attempt to select the possible space groups from ",
                        "                          an experimental Powder Diffraction Pattern       ",
                        "                          or a single crystal list of structure factors    ",
                        "   ----------------------------------------------------------------------- ",
                        "       Written by the Korv developers, version 0.01, library Korvlib       ",
                        "   ----------------------------------------------------------------------- ", "    ",
                        "   Conditions: "})
    rep.both(l);
  rep.both("                Input hkl-file      : " + name);
  rep.both("                Crystal System      : " + system_name);
  rep.both(std::string("                Check centred cells?: ") + s.centring);
  if (s.powder) {
    rep.both("                Maximum angle       : " + io::fmt("(f8.4)", s.angm));
    rep.both("                Number of FWHMs     : " + io::fmt("(f8.4)", s.dfwh));
  }
  rep.both("                Threshold in %      : " + io::fmt("(f8.2)", threshold_percent));
  rep.both("    ");
  // the title as read, its trailing blanks dropped
  const std::string shown_title = rtrim(s.title);
  rep.show(" => Title of the hkl file: " + shown_title);
  rep.show("    ");
  out << " => Title of the hkl file: " << shown_title << "\n\n";
  out << " => List of read reflections:\n\n";
  if (s.powder) {
    out << "       h   k   l   Intensity       Sigma      2theta       FWHM  Good?\n";
    for (int j = 0; j + 1 < nref; ++j) {
      const Ext_Reflection& x = r[static_cast<size_t>(j)];
      out << "    " << io::fmt("(3i4,4f12.4,i4)", x.h(1), x.h(2), x.h(3), x.intensity, x.sigma, x.tth, x.fwhm, x.good)
          << '\n';
    }
  } else {
    out << "       h   k   l   Intensity       Sigma    Goodness(1: good) \n";
    for (const Ext_Reflection& x : r)
      out << "    " << io::fmt("(3i4,2f12.4,i4)", x.h(1), x.h(2), x.h(3), x.intensity, x.sigma, x.good) << '\n';
  }
  std::string reason;
  // Too few good reflections: the report so far is written, then the
  // caller shows the message and ends the program.
  if (res.ngood < 5) {
    res.message = s.powder ? "Too few GOOD reflections! \r\n... diminish de value of DFW, now DFW= " + io::fmt("(f8.4)", s.dfwh)
                           : std::string("Too few GOOD reflections! \r\nHumm..., re-measure your crystal! ");
    res.stop_program = true;
    io::write_file_replacing(report.string(), out.str(), reason);
    return res;
  }
  // 8. The intensity limit.
  res.imin = res.imax * 0.01f * s.thre;
  // From here s.thre holds an intensity, no longer a percentage: 3 % of a maximum of 200 leaves 6.
  // A caller that runs again with the same settings must set the percentage anew.
  s.thre = res.imin;

  // 9. The settings of the system in table order; only the first accepted
  // setting of each space group is kept.
  korv::Space_Group_Type g;
  std::vector<Accepted_Setting> acc;
  for (int e = first; e <= last; ++e) {
    const korv::Spgr_Info_Type& info = korv::Spgr_Info.row(e);
    bool seen = false;
    // Only accepted settings block later ones of the same number; after a rejected or skipped
    // setting the next one still gets its turn.
    for (const Accepted_Setting& a : acc) seen = seen || korv::Spgr_Info.row(a.entry).N == info.N;
    if (seen) continue;
    // The first letter of the symbol is the lattice type, so without centred cells only P settings
    // are tried.
    if (info.HM[0] != 'P' && !s.centred) continue;
    // The flag is global to the library; clearing it keeps an earlier failure from being charged
    // to this setting.
    korv::Symm_Error_Flag = false;
    korv::Set_SpaceGroup(trim(info.Hall), g, nullptr, std::nullopt, "HAL");
    if (korv::Symm_Error_Flag) {
      // A setting that cannot be built is reported on the screen only and passed over; the run
      // goes on.
      screen(" => The setting " + trim(info.HM) + " (" + trim(info.Hall) + ") cannot be built: " +
                 trim(korv::Symm_Error_Message),
             false);
      continue;
    }
    int count = 0;
    bool rejected = false;
    for (const Ext_Reflection& x : r) {
      // Only reflections the group forbids say anything about it; allowed ones may be weak or
      // strong.
      if (!korv::hkl_absenti(x.h, g)) continue;
      if (s.powder) {
        // An overlapped powder line is ignored altogether, as its intensity may belong to a
        // neighbour.
        if (x.good == 0) continue;
        if (res.imin > x.intensity) ++count;
        if (x.intensity > res.imin) {
          rejected = true;
          break;
        }
      } else {
        // For single crystals a reflection that is not good counts as absent whatever its
        // intensity, a good one only below the limit. With a limit of 3, a forbidden good
        // reflection of 100 rejects the setting and one of 0.2 adds to the count. A good one
        // exactly at the limit does neither.
        if (x.good == 0) ++count;
        else if (res.imin > x.intensity) ++count;
        if (x.intensity > res.imin && x.good == 1) {
          rejected = true;
          break;
        }
      }
    }
    if (!rejected) acc.push_back({e, count, 0});
  }
  // Counts all rows of the range, also those skipped: monoclinic gives 162 - 15 + 1 = 148, and the
  // empty range 1 to 0 gives 0.
  res.tested = last - first + 1;

  // 10. Summary.
  rep.show("   ");
  out << '\n';
  rep.both(" => Number of good reflections  : " + io::fmt("(i5)", res.ngood));
  rep.both("    Maximum intensity           : " + io::fmt("(f12.4)", res.imax));
  rep.both("    Minimum (for observed)      : " + io::fmt("(f12.4)", res.imin));
  rep.both("    Number of Space Group tested: " + io::fmt("(i3)", res.tested));
  rep.show("   ");
  rep.show("   ");
  out << '\n';
  rep.both(" => LIST OF POSSIBLE SPACE GROUPS, a total of " + io::fmt("(i3)", static_cast<int>(acc.size())) +
           " groups are possible");
  rep.both("     ---------------------------------------------------------------------");
  rep.both(s.powder ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                    : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences");
  rep.both("     ---------------------------------------------------------------------");

  // 11. Ranking.  Groups of equal counts (P n m a and P n 21 a explain the
  // same absences) are listed from the higher space-group number down, so
  // the more symmetric comes first.
  auto number = [](const Accepted_Setting& a) { return korv::Spgr_Info.row(a.entry).N; };
  if (s.powder) {
    korv::Cell_Type cell;
    korv::set_crystal_cell(s.cell_len, s.cell_ang, cell);
    // The limit is sin(theta)/lambda, with theta half the maximum angle: 40 degrees at 1.54 gives
    // about 0.222.
    const float smax = static_cast<float>(std::sin(s.angm * 0.5 * M_PI / 180.0) / s.lambda);
    int largest = 0;
    korv::Array1<korv::Reflect_Type> list;
    for (Accepted_Setting& a : acc) {
      korv::Set_SpaceGroup(trim(korv::Spgr_Info.row(a.entry).Hall), g, nullptr, std::nullopt, "HAL");
      // The list is sized for a limit 0.1 beyond the one generated, which leaves spare room, and
      // has at least one element.
      const int room = korv::get_maxnumref(smax + 0.1f, cell.cell_vol, std::nullopt, g.Multiplicity);
      list = korv::Array1<korv::Reflect_Type>(std::max(room, 1));
      int n = 0;
      korv::hkl_uni_reflect(cell, g, true, 0.01f, smax, "s", n, list);
      // Counts distinct line positions: neighbours in the list closer than 0.0001 in s are one
      // line, which relies on the list being ordered by s. Values 0.1000, 0.10005 and 0.1200 make
      // two positions. Starting at 1 keeps the merit's divisor above zero even for an empty list.
      a.positions = 1;
      for (int j = 1; j < n; ++j)
        if (list(j + 1).s - list(j).s >= 0.0001f) ++a.positions;
      largest = std::max(largest, a.positions);
    }
    // Fewer predicted lines come first: a group that forbids more and is still not contradicted is
    // the stronger candidate.
    std::stable_sort(acc.begin(), acc.end(), [&](const Accepted_Setting& x, const Accepted_Setting& y) {
      return x.positions != y.positions ? x.positions < y.positions : number(x) > number(y);
    });
    // Filled after the sort so that merits and groups share their index. With 60 positions at
    // most, a group of 20 gets 3.00 and one of 60 gets 1.00.
    for (const Accepted_Setting& a : acc) res.merits.push_back(static_cast<float>(largest) / a.positions);
  } else {
    std::stable_sort(acc.begin(), acc.end(), [&](const Accepted_Setting& x, const Accepted_Setting& y) {
      return x.absences != y.absences ? x.absences > y.absences : number(x) > number(y);
    });
  }
  for (size_t i = 0; i < acc.size(); ++i) {
    const korv::Spgr_Info_Type& info = korv::Spgr_Info.row(acc[i].entry);
    // The columns are 10 + 19 + 12 + 10 + 15 + 8 = 74 wide and must stay in step with the heading
    // above.
    std::string line = io::fmt("(i10)", info.N) + std::string(19, ' ') + symbol_case(info.HM) + std::string(10, ' ') +
                       pad(info.Hall, 15);
    line += s.powder ? io::fmt("(f8.2)", res.merits[i]) : io::fmt("(i8)", acc[i].absences);
    rep.both(line);
  }
  res.groups = acc;
  // If this write fails, ok stays false, but the ranked groups are already in the result.
  if (!io::write_file_replacing(report.string(), out.str(), reason)) {
    res.message = "The result file is not written: " + reason;
    return res;
  }
  res.ok = true;
  return res;
}

}  // namespace extinspect
