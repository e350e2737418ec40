/*
 * Turns the peaks of Peak_List into the text of one of five formats and writes it under a name the
 * user picks. Save_Peaks_File refuses an empty list or an unknown format first, then collects the
 * whole output as a list of strings, and asks for the file name last, so a cancel comes before any
 * writing. For the four program inputs a parameter dialog is loaded, preset, shown, read and
 * unloaded before the lines are built. Head lines draw on pattern 1 and profile 1 of
 * Profile_Store, default wavelengths on Detection_Peak_Type. The helpers in front make the
 * fixed-width fields on which the column layout rests.
 */
#include "curvidex_peak_files.h"

#include <ctime>

#include "curvidex_exports.h"
#include "curvidex_io_files_internal.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

int Detection_Peak_Type = 1;

namespace {

// Drops trailing blanks but keeps leading ones. The propscan lines depend on this: the space group
// " P" stays " P" and comes out as "SPGR     P", with five blanks.
std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }
// Builds a Fortran edit descriptor and lets korv apply it: w is the full field width, d the
// decimals. F(1.5403, 8, 5) uses "(f8.5)" and gives " 1.54030", padded on the left.
std::string F(double v, int w, int d) { return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v); }
std::string I(long long v, int w) { return io::fmt("(i" + std::to_string(w) + ")", v); }

// An empty out simply takes s. A non-empty one goes through korv::set_text, so callers that pass a
// blank-filled buffer must trim the result before comparing it.
void set(std::string& out, const std::string& s) {
  if (out.empty()) out = s;
  else korv::set_text(out, s);
}

// The dialog shown until OK or Cancel; true after OK (the dialog still loaded).
bool show_ok(int dlg) {
  // Any positive code other than 1 and 2 shows the dialog again; zero or a negative code ends the
  // loop and counts as a cancel.
  int b = 0;
  do {
    b = gui::dialog_show();
  } while (b != 1 && b != 2 && b > 0);
  // Without OK the dialog is unloaded here, so the caller may return at once. After OK the caller
  // has to read the fields first and unload the dialog itself.
  if (b != 1) {
    gui::dialog_unload(dlg);
    return false;
  }
  return true;
}

// The cut to len characters comes before the trim, so leading blanks count towards the limit and a
// blank left at the cut is dropped.
std::string get_text(int field, size_t len) {
  std::string s;
  gui::dialog_get_string(field, s);
  return std::string(korv::trimmed(s.substr(0, std::min(s.size(), len))));
}
// v starts as the fallback, which therefore stands if the dialog call leaves it unchanged.
float get_real(int field, float fallback) {
  float v = fallback;
  gui::dialog_get_real(field, v);
  return v;
}
int get_check(int field) {
  int s = 0;
  gui::dialog_get_check_box(field, s);
  return s != 0 ? 1 : 0;
}

// The separator is written even when the directory is blank, so a profile with no directory gives
// "! Data file : /LaMnO3_50k.gsas".
std::string data_file_line() {
  const Profile_Info_Type& q = Profile_Store.profile(1);
  return "! Data file : " + trim(q.file_dir) + io::path_separator() + trim(q.file_name);
}

std::string wave_line(const Default_Wavelengths& w) {
  return "! WAVE: " + (" " + F(w.lambda1, 8, 5)) + (" " + F(w.lambda2, 8, 5)) + (" " + F(w.ratio, 8, 5));
}

// A text padded on the right to column c - 1, so that what follows begins in column c.
std::string to_column(std::string s, size_t c) {
  if (s.size() < c - 1) s.resize(c - 1, ' ');
  return s;
}

}  // namespace

// conv1 matters for the default case alone, where both lines share it and the ratio is 1. The
// doublets use fixed values, and the ito member is not tied to one line: it equals lambda1 for
// type 2, lambda2 for type 3, and is slightly off lambda2 for type 4 (1.79278 against 1.79285).
Default_Wavelengths Peak_Wavelengths(float conv1) {
  switch (Detection_Peak_Type) {
    case 2: return {1.54060f, 1.54439f, 0.5f, 1.54060f, 1.54060f};
    case 3: return {0.70926f, 0.71354f, 0.5f, 0.70926f, 0.71354f};
    case 4: return {1.78892f, 1.79285f, 0.5f, 1.78892f, 1.79278f};
    default: return {conv1, conv1, 1.0f, conv1, conv1};
  }
}

// tm_mon counts from 0 and tm_year from 1900, hence the two additions. Fields are padded with
// blanks, not zeros, which keeps the text at 22 characters on any four-digit year.
std::string Peak_Date_Text() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return I(tm.tm_mday, 2) + "/" + I(tm.tm_mon + 1, 2) + "/" + I(tm.tm_year + 1900, 4) + " at " + I(tm.tm_hour, 2) +
         ":" + I(tm.tm_min, 2) + ":" + I(tm.tm_sec, 2);
}

// The name up to the last dot of its file part, then ext: a dot of a folder
// does not count, a name that is only an extension (".xy") loses it.
std::string Replace_Extension(std::string_view name_in, std::string_view ext) {
  const std::string name = trim(name_in);
  const size_t start = korv::file_part_start(name), dot = name.rfind('.');
  // A dot at the very start of the file part still counts, since the test is dot < start:
  // "/data/run.2/.xy" becomes "/data/run.2/.dic". In "/data/run.2/012345" the last dot lies before
  // the file part, so the extension is appended.
  const size_t cut = dot == std::string::npos || dot < start ? name.size() : dot;
  return name.substr(0, cut) + std::string(ext);
}

void Save_Peaks_File(std::string_view peak_format, bool& failed, std::string& result_text, std::string* program_file) {
  // Set before any check, so that every early return below reports failure with just a message. It
  // is cleared once, after the write has succeeded.
  failed = true;
  // Cleared at the start so that a refusal, a cancel or a failed write cannot leave a name from an
  // earlier call in it.
  if (program_file) program_file->clear();
  const Peak_List_Type& pk = Peak_List;
  if (pk.count < 1) {
    set(result_text, "No peaks has been selected");
    return;
  }
  // The format name is checked before any dialog opens. The last branch of the chain below is a
  // plain else for propscanFormat and relies on this check to keep other names out.
  const std::string fmt = trim(peak_format);
  if (fmt != "FreeFormat" && fmt != "propscanFormat" && fmt != "DicvolFormat" && fmt != "ItoFormat" &&
      fmt != "TreorFormat") {
    set(result_text, "File format unknow!");
    return;
  }
  const Diffraction_Pattern& p1 = Profile_Store.pattern(1);
  const Profile_Info_Type& q1 = Profile_Store.profile(1);
  const std::string cur = trim(Current_XSpace);
  // Limits the peak loops and the counts written, so no index goes beyond Max_Marked_Points even
  // if the list reports more.
  const int n = std::min(pk.count, Max_Marked_Points);
  Default_Wavelengths w = Peak_Wavelengths(p1.conv(1));
  std::vector<std::string> lines;

  if (fmt == "FreeFormat") {
    lines.push_back(data_file_line());
    lines.push_back("! Format    : " + trim(p1.instrument));
    lines.push_back("! peak_position   peak_intensity    peak_background");
    for (int i = 1; i <= n; ++i)
      lines.push_back(F(pk.position(i), 15, 5) + F(pk.intensity(i), 15, 5) + F(pk.background(i), 15, 5));
  } else if (fmt == "DicvolFormat") {
    // A dialog that cannot be loaded is reported as "Cancelled" too, as in the other three dialog
    // branches.
    if (!gui::dialog_load(Dlg_Dicvol)) return set(result_text, "Cancelled");
    // "Theta Bragg" and "Q specified" are shown, not offered
    gui::dialog_option_enable(1020, 1, false);
    gui::dialog_option_enable(1020, 4, false);
    gui::dialog_put_string(1387, trim(p1.title));
    gui::dialog_put_integer(1384, n);
    // The spacing data preset from the variable the positions are in.
    if (cur == "2theta") gui::dialog_put_option(1020, 2);
    else if (cur == "d-space") gui::dialog_put_option(1020, 3);
    gui::dialog_put_real(1373, w.dialog);
    if (!show_ok(Dlg_Dicvol)) return set(result_text, "Cancelled");
    const std::string title = get_text(1387, 30);
    int nused = n;
    gui::dialog_get_integer(1384, nused);
    // The user may ask for fewer peaks than there are, but not more: with 12 peaks, an answer of
    // 20 becomes 12 and a negative one becomes 0. N goes into the header alone; the loop at the
    // end of this branch still writes all n peaks.
    const int N = std::max(0, std::min(nused, n));
    int itype = 0;
    gui::dialog_get_option(1020, itype);
    const int jc = get_check(1360), jt = get_check(1361), jh = get_check(1362), jo = get_check(1363),
              jm = get_check(1364), jtr = get_check(1365);
    const float amax = get_real(1366, 25), bmax = get_real(1367, 25), cmax = get_real(1368, 25);
    const float bemin = get_real(1369, 90), bemax = get_real(1370, 125), vmin = get_real(1371, 0),
                vmax = get_real(1372, 2500), wave = get_real(1373, w.dialog), mol = get_real(1374, 0),
                dens = get_real(1375, 0), delden = get_real(1376, 0), eps = get_real(1377, 0.03f),
                fom = get_real(1378, 10);
    int nimp = 0;
    gui::dialog_get_integer(1379, nimp);
    const int zs = get_check(1380), zr = get_check(1381), d06 = get_check(1593);
    // The fields have been read into locals by now; dialog values must not be fetched after this
    // point.
    gui::dialog_unload(Dlg_Dicvol);
    lines.push_back("# Input file for WDICVOL06");
    lines.push_back("# created by Curvidex-2006:" + Peak_Date_Text());
    lines.push_back("! DATA FILE: " + trim(q1.file_name));
    lines.push_back("! INSTRM: " + trim(p1.instrument));
    lines.push_back(wave_line(w));
    lines.push_back(" " + title);
    std::string l7;
    // Each value takes four characters, a blank and three digits, so the eight fill 32 columns and
    // leave room for the remark in column 55.
    for (int v : {N, itype, jc, jt, jh, jo, jm, jtr}) l7 += " " + I(v, 3);
    lines.push_back(to_column(l7, 55) + "! N,ITYPE,JC,JT,JH,JO,JM,JTR");
    // The order in the line differs from the order of reading: the volume limits come before the
    // beta limits, as the remark at the end of the line lists them.
    const std::string l8 = F(amax, 6, 1) + F(bmax, 6, 1) + F(cmax, 6, 1) + F(vmin, 9, 1) + F(vmax, 9, 1) +
                           F(bemin, 6, 1) + F(bemax, 6, 1);
    lines.push_back(to_column(l8, 55) + "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
    const std::string l9 = " " + F(wave, 8, 5) + " " + F(mol, 8, 3) + " " + F(dens, 8, 3) + " " + F(delden, 8, 3);
    lines.push_back(to_column(l9, 55) + "! WAVE,POIMOL,DENS,DELDEN");
    // The closing 2 is the constant ISUP; it has no field in the dialog.
    const std::string l10 = " " + F(eps, 8, 3) + " " + F(fom, 8, 3) + I(nimp, 4) + I(zs, 4) + I(zr, 4) + I(d06, 4) + I(2, 4);
    lines.push_back(to_column(l10, 55) + "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, DICVOL06_OPTION, ISUP");
    for (int i = 1; i <= n; ++i)
      lines.push_back(F(pk.position(i), 14, 5) + F(pk.intensity(i), 16, 3) + F(pk.background(i), 16, 3));
  } else if (fmt == "ItoFormat") {
    if (!gui::dialog_load(Dlg_Ito)) return set(result_text, "Cancelled");
    gui::dialog_put_string(1594, trim(p1.title));
    gui::dialog_put_real(1598, w.ito);
    gui::dialog_put_real(1602, 0.0);
    if (!show_ok(Dlg_Ito)) return set(result_text, "Cancelled");
    std::string title = get_text(1594, 30);
    if (title.empty()) title = "ITO input parameters";
    const float wave = get_real(1598, w.ito), zero = get_real(1602, 0);
    gui::dialog_unload(Dlg_Ito);
    lines.push_back(title);
    // A wavelength of practically zero replaces the whole control line with a single "9", so the
    // fixed settings of the other branch are then left out too.
    if (wave < 0.001f) {
      lines.push_back("9");
    } else {
      // The fields are joined without separators, so a width changed here shifts everything after
      // it. The widths add up to 44 characters, for example "00 4 0 0 0 3.00 4.50   1.54060 000 3
      // 6 6 6 0".
      lines.push_back("0" + std::string("0 ") + "4" + I(0, 2) + I(0, 2) + I(0, 2) + F(3.0, 5, 2) + F(4.5, 5, 2) +
                      F(wave, 10, 5) + I(0, 2) + "0" + "0" + I(3, 2) + I(6, 2) + I(6, 2) + I(6, 2) + I(0, 2));
    }
    lines.push_back(F(zero, 10, 5) + F(4.0, 10, 5) + F(14.0, 10, 5) + F(0.0, 10, 5));
    // Positions go out as stored, with no conversion, whatever variable the plot is in.
    for (int i = 1; i <= n; ++i) lines.push_back(F(pk.position(i), 10, 5));
    // This line follows the last position directly and marks off the list from "END"; it is not a
    // peak.
    lines.push_back("0.0 ");
    lines.push_back("END");
  } else if (fmt == "TreorFormat") {
    if (!gui::dialog_load(Dlg_Treor)) return set(result_text, "Cancelled");
    gui::dialog_put_string(1603, trim(p1.title));  // "2Theta angle" as the resource presets it
    gui::dialog_put_real(1611, w.dialog);
    if (!show_ok(Dlg_Treor)) return set(result_text, "Cancelled");
    std::string title = get_text(1603, 30);
    if (title.empty()) title = "Treor input parameters";
    int choice = 2;
    gui::dialog_get_option(1604, choice);
    choice += 1;  // buttons Theta, 2Theta, d give CHOICE 2, 3, 4
    float cem = get_real(1607, 20), vol = get_real(1608, 1500), beta = get_real(1609, 125),
          wave = get_real(1611, w.dialog), fom = get_real(1613, 10);
    gui::dialog_unload(Dlg_Treor);
    lines.push_back("! DATA FILE: " + trim(q1.file_name));
    lines.push_back("! INSTRM: " + trim(p1.instrument));
    lines.push_back(wave_line(w));
    lines.push_back(title);
    for (int i = 1; i <= n; ++i)
      lines.push_back("  " + F(pk.position(i), 12, 5) + "  " + F(pk.intensity(i), 12, 5) + "  " +
                      F(pk.background(i), 12, 5));
    // The blank line separates the peaks from the keyword lines.
    lines.push_back(" ");
    lines.push_back("  CHOICE=" + I(choice, 1) + ",");
    lines.push_back("  WAVE=" + F(wave, 8, 5) + ",");
    // A beta of zero or less leaves the MONO line out, and a MERIT of practically zero is dropped
    // below in the same way. CEM is handled differently: its line is kept and the value goes back
    // to 20.
    if (beta > 0.0f) lines.push_back("  MONO=" + F(beta, 6, 2) + ",");
    lines.push_back("  VOL=" + F(vol, 7, 0) + ",");
    if (cem <= 0.001f) cem = 20.0f;
    lines.push_back("  CEM=" + F(cem, 5, 0) + ",");
    if (fom > 0.001f) lines.push_back("  MERIT=" + F(fom, 5, 0) + ",");
    lines.push_back("  END*");
  } else {  // propscanFormat
    if (!gui::dialog_load(Dlg_Propscan)) return set(result_text, "Cancelled");
    // The title may carry the cell and the space group behind the marks "CELL:" and "SPGR:". They
    // are cut out here to preset the dialog; without the marks the defaults on the next line
    // stand.
    const std::string T = trim(p1.title).substr(0, 200);
    std::string spgr = " P", cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0";
    // The index counts from 1 and 0 means not found, and slice takes 1-based inclusive bounds.
    // "SPGR:" has five characters, so l + 5 is the first one after it.
    const int l = korv::text_index(T, "SPGR:");
    if (l > 0) spgr = std::string(korv::slice(T, l + 5, static_cast<int>(T.size())));
    int h = korv::text_index(T, "CELL:");
    if (h > 0) {
      // The cell ends just before "SPGR:" or, without that mark, after 60 characters, enough for
      // six numbers of ten columns. If the end falls at or before the start, the cell becomes
      // empty instead of a reversed slice.
      const int e = l > 0 ? l : h + 65;
      cell = e <= h + 5 ? std::string() : std::string(korv::slice(T, h + 5, e - 1));
    } else {
      // With no "CELL:" mark, h is put one past the text, so that the slice 1 to h - 1 below
      // yields the whole title.
      h = korv::len_trim(T) + 1;
    }
    // Two variables are at work in this branch. sv, the pattern's own, selects the tolerance
    // preset and the CWTOL or TOFTOL line; cur, the one the plot is in, selects the list keyword.
    // A 2theta pattern plotted in d thus gets CWTOL together with D_LIST.
    const std::string sv = trim(p1.scattering_variable);
    gui::dialog_put_string(1565, std::string(korv::slice(T, 1, h - 1)));
    gui::dialog_put_string(1566, trim(spgr));
    gui::dialog_put_string(1567, cell);
    if (sv == "2theta") gui::dialog_put_string(1568, "  0.300 ");
    else if (sv == "TOF") gui::dialog_put_string(1568, " 2000.00 ");
    gui::dialog_put_string(1569, "   0.0  0.5    0.0  0.5    0.0  0.5 ");
    gui::dialog_put_string(1570, "      100         100         100 ");
    gui::dialog_put_string(1575, trim(F(p1.conv(1), 14, 5)));
    if (!show_ok(Dlg_Propscan)) return set(result_text, "Cancelled");
    auto text = [](int f) {
      std::string s;
      gui::dialog_get_string(f, s);
      return trim(s.substr(0, std::min<size_t>(s.size(), 80)));
    };
    const std::string title = text(1565), sg = text(1566), ce = text(1567), tol = text(1568), kr = text(1569),
                      kd = text(1570), wl = text(1575);
    // Stays 0 when no output button is chosen, and then none of the three output lines is written.
    int out = 0;
    gui::dialog_get_option(1571, out);
    const int comm = get_check(1574);
    gui::dialog_unload(Dlg_Propscan);
    lines.push_back("! Input file for PROPSCAN");
    lines.push_back("! created by Curvidex-2006:" + Peak_Date_Text());
    lines.push_back(data_file_line());
    lines.push_back("TITLE " + title);
    lines.push_back("SPGR    " + sg);
    lines.push_back("CELL    " + ce);
    if (out == 1) lines.push_back("SHORT-OUTPUT");
    if (out == 2) lines.push_back("LONG-OUTPUT");
    if (out == 3) lines.push_back("NO-OUTPUT");
    if (comm) lines.push_back("K_COMMENSURATE");
    if (sv == "2theta") lines.push_back("CWTOL " + wl + "  " + tol);
    if (sv == "TOF") lines.push_back("TOFTOL " + wl + "  " + tol);
    lines.push_back("K_RANGE " + kr);
    lines.push_back("K_DIV   " + kd);
    lines.push_back("! peak_position  peak_intensity  peak_background");
    // "----" is treated like 2theta. The count after the keyword is n, the same number of peaks as
    // the loop below writes.
    std::string key;
    if (cur == "2theta" || cur == "----") key = "2THETA_LIST  ";
    else if (cur == "TOF") key = "TOF_LIST  ";
    else if (cur == "d-space") key = "D_LIST  ";
    else if (cur == "q-space") key = "Q_LIST  ";
    else if (cur == "s-space") key = "D*_LIST  ";
    if (!key.empty()) lines.push_back(key + I(n, 5));
    for (int i = 1; i <= n; ++i)
      lines.push_back(F(pk.position(i), 15, 5) + F(pk.intensity(i), 15, 5) + F(pk.background(i), 15, 5));
  }

  std::string start, filter, title;
  if (fmt == "FreeFormat") {
    start = "peak.aps", filter = "Peaks data file (*.*)|*.*|", title = "Save Peaks Data File";
  } else if (fmt == "DicvolFormat") {
    start = Replace_Extension(q1.file_name, ".dic");
    filter = "DicVol06 data file (*.dic)|*.dic;*.dic04;*.dic06|", title = "DicVol06 Data File";
  } else if (fmt == "ItoFormat") {
    start = Replace_Extension(q1.file_name, ".ito"), filter = "Ito 15 data file (*.ito)|*.ito|", title = "Ito15 Data File";
  } else if (fmt == "TreorFormat") {
    start = Replace_Extension(q1.file_name, ".inp");
    filter = "Treor90 data file (*.inp)|*.inp|", title = "Treor90 Data File";
  } else {
    start = "propscan.sat", filter = "propscan data file (*.sat)|*.sat|", title = "Save Satellites Data File";
  }
  // The suggested name is made from the profile's file name for the three indexing programs and is
  // fixed for the other two formats. An empty answer means the user cancelled.
  const std::string name = Choose_Save_File(filter, title, "Over Write this file?", start);
  if (name.empty()) return set(result_text, "Cancelled");
  std::string reason;
  if (!io_detail::write_lines_replacing(name, lines, reason)) {
    const char* what =
        fmt == "propscanFormat" ? "Unable to write Satellites data file!" : "Unable to write peaks data file!";
    set(result_text, what);
    return;
  }
  // The plain list is no program input, so it leaves program_file empty although the write
  // succeeded.
  if (program_file && fmt != "FreeFormat") *program_file = name;
  failed = false;
  set(result_text, name);
}

}  // namespace curvidex
