/*
 * Writes two text files from the global structure and profile data. Both functions take a unit,
 * open the file with Replace, write line by line and close, and a failed open or close goes to
 * Note_Write_Failure instead of back to the caller. The display file is driven by the pieces of
 * Opt_Viewer_Commands, which are scanned once for the box and once more for bonds and polyhedra.
 * The profile file reads its points twice, because the extremes must be known before scale and
 * number format can be chosen.
 */
#include "thermopt_results.h"

#include <algorithm>
#include <limits>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "thermopt_observations.h"
#include "thermopt_state.h"

namespace thermopt {

using namespace korv;

void Write_VESTA_File() {
  const std::string code(trimmed(Opt_Code));
  int lun = 0;
  get_logunit(lun);
  if (lun < 0 || io::open_unit(lun, code + ".vesta", {io::FileStatus::Replace, io::FileAction::Write}) != 0) {
    Note_Write_Failure("cannot write " + code + ".vesta");
    return;
  }
  auto w = [lun](std::string_view l) { io::write_line(lun, l); };
  w("#VESTA_FORMAT_VERSION 3.1.9");
  w(" ");
  w(" ");
  w("CRYSTAL");
  w("TITLE");
  // The first four characters of the title are dropped; a title of four characters or fewer gives
  // an empty one, since substr(4) would throw on a shorter string.
  w("  " + std::string(trimmed(Opt_CIF_Title.size() > 4 ? Opt_CIF_Title.substr(4) : std::string())));
  w("");
  w("IMPORT_STRUCTURE");
  w(code + "_gen.cif");
  w("");
  w("");
  w("BOUND");
  const std::vector<std::string> pieces = Split_Viewer_Commands(trimmed(Opt_Viewer_Commands), vesta_max_pieces);
  std::string bound;
  for (const std::string& p : pieces) {
    // The search runs on an upper-case copy, but the text is cut from the piece itself. The first
    // piece holding BOX wins: "BOX -1 2 -1 2 -1 2" leaves " -1 2 -1 2 -1 2", and a blank remainder
    // selects the default box below.
    const size_t k = u_case(p).find("BOX");
    if (k == std::string::npos) continue;
    bound = p.substr(k + 3);
    break;
  }
  w(len_trim(bound) > 0 ? std::string(trimmed(bound)) : "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  w("  0   0   0   0  0");
  w("SBOND");
  // Bond and polyhedron requests, at most one of each per atom.
  std::vector<std::string> bonds, centres;
  int polys = 0;
  // A negative atom count becomes 0 before the cast, which would otherwise turn it into a huge
  // limit.
  const size_t cap = static_cast<size_t>(std::max(Opt_Atoms.natoms, 0));
  for (const std::string& p : pieces) {
    const std::string up = u_case(p);
    // CONN is tested first, so a piece holding both words counts as a bond only.
    if (size_t k = up.find("CONN"); k != std::string::npos) {
      if (bonds.size() < cap) bonds.push_back(fixed_text(adjustl(p.substr(k + 4)), 80));
    } else if (size_t q = up.find("POLY"); q != std::string::npos) {
      if (centres.size() < cap) centres.push_back(fixed_text(adjustl(p.substr(q + 4)), 2));
      // Set by any POLY piece, even one whose centre the cap drops.
      polys = 1;
    }
  }
  // Runs after all pieces are read, so a POLY piece may follow the CONN piece it belongs to.
  for (size_t l = 0; l < bonds.size(); ++l) {
    const std::string& b = bonds[l];
    // The bond's first word is brought to two characters, the length the centres were stored with,
    // so that equal symbols compare equal: "Si O 0 2.0" gives "Si" and matches "POLY Si".
    const std::string centre = fixed_text(b.substr(0, b.find(' ')), 2);
    const int flag = std::find(centres.begin(), centres.end(), centre) != centres.end() ? 1 : 0;
    w(io::fmt("(i3)", static_cast<int>(l + 1)) + "  " + std::string(trimmed(b)) +
      io::fmt("(5i3)", 0, 1, flag, 0, 1));
  }
  w("  0 0 0 0");
  w("");
  w("STYLE");
  w("MODEL   2  1  0");
  w("SURFS   0  1  1");
  w("SECTS  96  0");
  w("POLYS  " + io::fmt("(i1)", polys));
  if (io::close_unit(lun) != io::io_ok) Note_Write_Failure("cannot write " + code + ".vesta");
}

void Write_Profile_File(const std::string& code) {
  const std::string file = std::string(trimmed(code)) + ".prf";
  int lun = 0;
  get_logunit(lun);
  if (lun < 0 || io::open_unit(lun, file, {io::FileStatus::Replace, io::FileAction::Write}) != 0) {
    Note_Write_Failure("cannot write " + file);
    return;
  }
  const Observed_Profile_Type& pr = Obs_Profile;
  // The start values lie beyond any finite intensity, so the first point replaces them. With no
  // points they stay, the scaling loop is skipped and no profile line is written.
  float ymax = -std::numeric_limits<float>::max();
  float ymin = std::numeric_limits<float>::max();
  for (int i = 1; i <= pr.npoints; ++i) {
    ymax = std::max({ymax, pr.point(i).yobs, pr.point(i).ycalc});
    ymin = std::min(ymin, pr.point(i).yobs);
  }
  // Step 3: the running maximum times the running factor.
  float f = 1.0f;
  while (ymax >= 1.0e6f) {
    f *= 0.1f;
    ymax *= f;
  }
  // The field stays eight wide and gives up decimals as the maximum grows: 850 selects three
  // decimals, 8500 two.
  const char* field = ymax < 100.0f      ? "(f8.4)"
                      : ymax < 1000.0f   ? "(f8.3)"
                      : ymax < 10000.0f  ? "(f8.2)"
                      : ymax < 100000.0f ? "(f8.1)"
                                         : "(f8.0)";
  const std::string tab = "\t";
  io::write_line(lun, " Observed and calculated profiles at the end of Thermopt");
  io::write_fmt(lun, "(i3,i7,5f12.5,i5)", 1, pr.npoints, Obs_Lambda, Obs_Lambda, 0.0f, 0.0f, 0.0f, 0);
  io::write_fmt(lun, "(3i6)", Obs_Reflections.nref, 0, 0);
  io::write_line(lun, " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
  for (int i = 1; i <= pr.npoints; ++i) {
    const Profile_Point_Type& p = pr.point(i);
    // The difference curve is lowered by a quarter of the scaled maximum to sit below the
    // profiles: with f = 1, ymax = 1000, yobs = 400 and ycalc = 380 it is 20 - 250 = -230.
    const float v[4] = {f * p.yobs, f * p.ycalc, f * (p.yobs - p.ycalc) - 0.25f * ymax, -0.25f * f * ymin};
    std::string l = io::fmt("(f12.4)", p.x);
    for (float x : v) l += tab + io::fmt(field, x);
    io::write_line(lun, l);
  }
  const std::string blanks(8, ' ');
  for (int i = 1; i <= Obs_Reflections.nref; ++i) {
    const Reflection_Type& r = Obs_Reflections.Ref(i);
    // A reflection beyond the end of Obs_TwoTheta is still listed, at angle 0.
    const float tth = i <= Obs_TwoTheta.size() ? Obs_TwoTheta(i) : 0.0f;
    // Four blank columns stand in for Yobs to Backg, so the 0 falls under Posr and the indices
    // under (hkl).
    io::write_line(lun, io::fmt("(f12.4)", tth) + tab + blanks + tab + blanks + tab + blanks + tab + blanks + tab +
                            io::fmt("(i8)", 0) + tab + "(" + io::fmt("(3i3)", r.h(1), r.h(2), r.h(3)) + ")" + tab +
                            io::fmt("(2i3)", 0, 1));
  }
  if (io::close_unit(lun) != io::io_ok) Note_Write_Failure("cannot write " + file);
}

}  // namespace thermopt
