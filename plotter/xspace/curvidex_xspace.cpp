/*
 * Keeps one x variable for the whole plot and brings the loaded profiles into it. A profile's
 * scattering variable is tested against the current space: the first profile sets it, later ones
 * are accepted, converted on load or refused. A change of space for the whole store first checks
 * the conversion constants, asking for them in a grid if needed, then runs one or two conversion
 * steps on each profile, with d-spacing as the usual middle stage. The space, the axis titles and
 * the menu state are then set together. Outcomes come back through a failed flag and a message.
 */
#include "curvidex_xspace.h"

#include <array>

#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

// The value "----" means no space has been chosen yet, so the next accepted profile decides it.
// The text has a fixed width of 20, so it has to be trimmed before it is compared with a name such
// as "TOF".
std::string Current_XSpace = korv::fixed_text("----", 20);
std::string XAxis_Title = korv::blank_text(40);
std::string YAxis_Title = korv::blank_text(40);
// Only read here: while it is true, Convert_XSpace refuses to go back to 2theta or TOF, since the
// profiles did not all start from the same variable.
bool Mixed_Scat_Vars = false;

namespace {

const std::string CR(1, '\r');
// Single-byte Latin-1 characters, so each takes one of the 40 positions of an axis title; their
// UTF-8 forms would take two.
constexpr const char* Micro = "\xB5";
constexpr const char* Angstrom = "\xC5";

// Variables that have axis titles but no conversions. A profile in one of them can only join a
// plot already in that same variable, and Convert_XSpace turns such a space down as unknown.
constexpr std::array<std::string_view, 7> General = {"Lambda", "Energy", "Temperature", "Frequency",
                                                     "Time", "Distance", "r.l.u."};

bool is_general(std::string_view v) {
  for (auto g : General)
    if (v == g) return true;
  return false;
}

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

void enable(int cmd, bool on) { gui::menu_set_enabled(cmd, on); }
void check(int cmd, bool on) { gui::menu_set_checked(cmd, on); }

void set_message(std::string& message, const std::string& text) {
  if (message.empty()) message = text;
  else korv::set_text(message, text);
}

// The first lines of the refusals of the general rows.
std::string general_refusal(const std::string& row, const std::string& n) {
  const std::string second = "It is not possible to merge different x-spaces";
  if (n == "2theta") return "Present space: " + row + ", file in 2Theta," + CR + second;
  if (n == "TOF") return "Present space: " + row + ", file in TOF," + CR + second;
  if (n == "mono") return "Present Space: " + row + ", file type Integrated Intensity " + CR + second;
  if (row == "r.l.u.") return second;
  return "Present Space: " + row + ", file type General Abcisa " + CR + second;
}

// The wavelength (dialog 124) or time-of-flight (134) question; false after Cancel.
bool ask_constants(Diffraction_Pattern& p, const Profile_Info_Type& prf, bool tof) {
  // Both dialogs share this routine: the wavelength needs one field, kept in conv(1), while
  // time-of-flight needs two, kept in conv(1) and conv(2).
  const int dlg = tof ? Dlg_Set_Dtt : Dlg_Set_Lambda;
  if (!gui::dialog_load(dlg)) return false;
  gui::dialog_put_string(1315, trim(prf.file_name));
  if (tof) {
    gui::dialog_put_real(1316, p.conv(1));
    gui::dialog_put_real(1317, p.conv(2));
  } else {
    gui::dialog_put_real(1314, p.conv(1));
  }
  int button = 0;
  // Other positive button codes show the dialog again; 1, 2 and any code of zero or less end the
  // loop, and only 1 counts as agreement.
  do {
    button = gui::dialog_show();
  } while (button != 1 && button != 2 && button > 0);
  float v = 0;
  if (tof) {
    if (gui::dialog_get_real(1316, v)) p.conv(1) = v;
    if (gui::dialog_get_real(1317, v)) p.conv(2) = v;
  } else {
    if (gui::dialog_get_real(1314, v)) p.conv(1) = v;
  }
  gui::dialog_unload(dlg);
  return button == 1;
}

// Conversion on load into a converted variable (rows d-space, q-space, s-space).
void convert_on_load(Diffraction_Pattern& p, Profile_Info_Type& prf, bool tof, const std::string& row, bool& failed,
                     std::string& message) {
  if (tof) Check_Profile_Dtt1(p, prf, failed, message);
  else Check_Profile_Lambda(p, prf, failed, message);
  if (failed) {
    if (!ask_constants(p, prf, tof)) {
      failed = true;
      set_message(message, "Load profile cancelled");
      return;
    }
    if (tof) Check_Profile_Dtt1(p, prf, failed, message);
    else Check_Profile_Lambda(p, prf, failed, message);
    if (failed) return;
  }
  // Every route goes through d-spacing. For the d-space row this step is the whole conversion, and
  // the two tests below do nothing.
  if (tof) Convert_TOF_To_D(p, prf);
  else Convert_2Theta_To_D(p, prf);
  if (row == "q-space") Convert_D_To_Q(p, prf);
  if (row == "s-space") Convert_D_To_S(p, prf);
  failed = false;
}

// Grid editing of dialog 129 (wavelengths) or 135 (dtt1, dtt2); true after OK.
bool grid_edit(bool tof) {
  Profile_Store_Type& s = Profile_Store;
  const int dlg = tof ? Dlg_Dtt_Grid : Dlg_Lambda_Grid;
  const int grid = tof ? 1318 : 1305;
  if (!gui::dialog_load(dlg)) return false;
  gui::grid_rows(grid, s.nperfiles);
  for (int k = 1; k <= s.nperfiles; ++k) {
    gui::grid_put_cell(grid, 1, k, trim(s.profile(k).file_name));
    gui::grid_put_cell_real(grid, 2, k, s.pattern(k).conv(1));
    gui::grid_put_cell_real(grid, 3, k, s.pattern(k).conv(2));
  }
  for (;;) {
    const int b = gui::dialog_show();
    // Copies the value typed above the grid into every row, then shows the dialog again. Only
    // cells change here, so the values still need OK to reach the profiles. With wavelengths,
    // column 3 is left alone.
    if (b == 1328) {
      double v1 = 0, v2 = 0;
      gui::dialog_get_real(tof ? 1306 : 1327, v1);
      if (tof) gui::dialog_get_real(1307, v2);
      for (int k = 1; k <= s.nperfiles; ++k) {
        gui::grid_put_cell_real(grid, 2, k, v1);
        if (tof) gui::grid_put_cell_real(grid, 3, k, v2);
      }
      continue;
    }
    if (b == 1) {
      for (int k = 1; k <= s.nperfiles; ++k) {
        double v = 0;
        // A cell that cannot be read as a number leaves that profile's constant unchanged. The
        // grid works in double and the store in float, hence the cast.
        if (gui::grid_get_cell_real(grid, 2, k, v)) s.pattern(k).conv(1) = static_cast<float>(v);
        if (gui::grid_get_cell_real(grid, 3, k, v)) s.pattern(k).conv(2) = static_cast<float>(v);
      }
      gui::dialog_unload(dlg);
      return true;
    }
    if (b == 2 || b <= 0) {
      gui::dialog_unload(dlg);
      return false;
    }
  }
}

// Makes sure conv(1) is positive in every profile before a conversion. With constants 1.54, 0 and
// 1.54 the scan stops at k = 2 and opens the grid for all three; after OK all are tested again and
// the names of those still bad are listed.
void check_all(bool tof, bool& failed, std::string& message) {
  Profile_Store_Type& s = Profile_Store;
  failed = false;
  int bad = 0;
  for (int k = 1; k <= s.nperfiles && bad == 0; ++k)
    if (!(s.pattern(k).conv(1) > 0.0f)) bad = k;
  if (bad == 0) return;
  if (!grid_edit(tof)) {
    failed = true;
    set_message(message, "Conversion of xspace cancelled");
    return;
  }
  std::string text = std::string(tof ? "Invalid values of ddt1/dtt2 found for:" : "Invalid value of wavelength found in:") + CR;
  bool any = false;
  for (int k = 1; k <= s.nperfiles; ++k)
    if (!(s.pattern(k).conv(1) > 0.0f)) {
      text += trim(s.profile(k).file_name) + CR;
      any = true;
    }
  failed = any;
  set_message(message, text);
}

using Kernel = void (*)(Diffraction_Pattern&, Profile_Info_Type&);

}  // namespace

// Makes a variable the current space and brings the menu into line with it. It touches no profile
// data, so a caller that changes the space of loaded profiles has to convert them itself, as
// Convert_XSpace does before calling it.
void Set_XSpace_Titles(std::string_view xspace, std::optional<std::string_view> source,
                       std::optional<std::string_view> x_title, std::optional<std::string_view> y_title) {
  const std::string v = trim(xspace);
  Current_XSpace = korv::fixed_text(v, 20);
  // All marks and conversion commands are cleared first, so each branch below only switches on
  // what its variable allows. The mono and general branches switch nothing on, which leaves
  // conversion unavailable.
  check(Cmd_XSpace_2Theta, false);
  check(Cmd_XSpace_TOF, false);
  for (int c : {Cmd_XSpace_D, Cmd_XSpace_Q, Cmd_XSpace_S}) {
    enable(c, false);
    check(c, false);
  }
  enable(Cmd_Change_Wavelength, false);
  enable(Cmd_Change_Dtt, false);
  const std::string intensity = "Intensity (arb. units)";
  std::string xt, yt;
  bool known = true;
  auto conversions = [] {
    for (int c : {Cmd_XSpace_D, Cmd_XSpace_Q, Cmd_XSpace_S}) enable(c, true);
  };
  if (v == "2theta") {
    xt = "2theta (deg)";
    yt = intensity;
    check(Cmd_XSpace_2Theta, true);
    // The wavelength command is on only in 2theta and the dtt command only in TOF; in d, Q or s
    // both stay off.
    enable(Cmd_Change_Wavelength, true);
    conversions();
  } else if (v == "TOF") {
    xt = std::string("TOF (") + Micro + "sec)";
    yt = intensity;
    check(Cmd_XSpace_TOF, true);
    enable(Cmd_Change_Dtt, true);
    conversions();
  } else if (v == "mono") {
    xt = "sin(theta)/lambda";
    yt = "Fcalc. - Fobs.";
  } else if (v == "d-space" || v == "q-space" || v == "s-space") {
    xt = v == "d-space" ? std::string("d-spacing (") + Angstrom + ")"
                        : std::string(v == "q-space" ? "Q (" : "s (") + Angstrom + "-1)";
    yt = intensity;
    conversions();
    check(v == "d-space" ? Cmd_XSpace_D : v == "q-space" ? Cmd_XSpace_Q : Cmd_XSpace_S, true);
  } else if (v == "Lambda") {
    xt = "Lambda", yt = "F(Lambda)";
  } else if (v == "Energy") {
    xt = "Energy", yt = "F(Energy).";
  } else if (v == "Frequency") {
    xt = "Frequency", yt = "F(Frequency)";
  } else if (v == "Temperature") {
    xt = "Temperature", yt = "F(Temperature)";
  } else if (v == "Time") {
    xt = "Time", yt = "F(time)";
  } else if (v == "r.l.u.") {
    xt = "r.l.u.", yt = intensity;
  } else if (v == "Distance") {
    xt = "Distance(R) (Angstroms)";
    // The only use of source: its presence, not its text, selects the scaled title.
    yt = source ? "G(R) x 1000" : "G(R)";
  } else {
    known = false;
  }
  // For an unlisted variable the titles keep their former text, although the current space has
  // already been changed above.
  if (known) {
    XAxis_Title = korv::fixed_text(xt, 40);
    YAxis_Title = korv::fixed_text(yt, 40);
  }
  // A given x title replaces the standard one for any variable, but a y title is taken only for
  // the general variables; the others keep their standard y title.
  if (x_title) XAxis_Title = korv::fixed_text(korv::trimmed(*x_title), 40);
  if (y_title && is_general(v)) YAxis_Title = korv::fixed_text(korv::trimmed(*y_title), 40);
}

void Check_Profile_Lambda(const Diffraction_Pattern& p, const Profile_Info_Type& prf, bool& failed,
                          std::string& message) {
  // The comparison is negated so that NaN fails as well as zero and negative values. The message
  // is written only on failure.
  failed = !(p.conv(1) > 0.0f);
  if (failed)
    set_message(message, "lambda<=0 - Value incorrect for " + trim(prf.file_name) + CR + "Operation cancelled.");
}

void Check_Profile_Dtt1(const Diffraction_Pattern& p, const Profile_Info_Type& prf, bool& failed,
                        std::string& message) {
  failed = !(p.conv(1) > 0.0f);
  if (failed)
    set_message(message, "vtt1 <= 0 - Value incorrect for " + trim(prf.file_name) + CR + "Operation cancelled.");
}

// Decides whether a profile may join the plot, from its own variable n and the current space row.
// failed starts as true and every refusal simply returns, so only accept() or a successful
// conversion clears it.
void Set_Profile_XSpace(Diffraction_Pattern& p, Profile_Info_Type& prf, bool& failed, std::string& message) {
  failed = true;
  const std::string n = trim(p.scattering_variable);
  const std::string row = trim(Current_XSpace);
  // The converted spaces are not in this list, so a file that declares "d-space" itself is refused
  // as unknown, even in a d-space plot.
  const bool col_known = n == "2theta" || n == "TOF" || n == "mono" || is_general(n);
  auto refuse = [&](const std::string& a, const std::string& b) { set_message(message, a + CR + b); };
  auto accept = [&] {
    failed = false;
    set_message(message, "noerror");
  };
  const bool row_known = row == "----" || row == "2theta" || row == "TOF" || row == "mono" || row == "d-space" ||
                         row == "q-space" || row == "s-space" || is_general(row);
  if (!row_known) {
    set_message(message, "Curvidex in unknown X-space ");
    return;
  }
  if (!col_known) {
    set_message(message, "Unknown scattering variable: " + n);
    return;
  }
  const std::string xsp = "It is not possible to merge different x-spaces";
  // Nothing has been chosen yet, so this profile sets the space. The file's own legends are used
  // for general variables only, and its y legend only when there is an x legend too.
  if (row == "----") {
    if (is_general(n)) {
      const bool lx = korv::len_trim(p.x_legend) > 0, ly = korv::len_trim(p.y_legend) > 0;
      if (lx && ly) Set_XSpace_Titles(n, std::nullopt, p.x_legend, p.y_legend);
      else if (lx) Set_XSpace_Titles(n, std::nullopt, p.x_legend);
      else Set_XSpace_Titles(n);
    } else {
      Set_XSpace_Titles(n);
    }
    accept();
    return;
  }
  // The same variable needs no conversion. mono is left out on purpose of the rule below: a second
  // integrated intensity profile is refused, so mono gets in only as the first profile.
  if (row == n && (row == "2theta" || row == "TOF" || is_general(row))) {
    accept();
    return;
  }
  if (row == "2theta") {
    if (n == "TOF") refuse("Present space: 2theta, file in TOF,", "It is not possible to merge different scattering variables ");
    else if (n == "mono") refuse("Present Space: 2theta, file type Integrated Intensity,", "conversion of xspace is not permitted");
    else refuse("Present Space: 2theta, file type: General Abcisa,", xsp);
    return;
  }
  if (row == "TOF") {
    if (n == "2theta") refuse("Present space: TOF, file in 2theta,", "It is not possible to merge different scattering variables");
    else if (n == "mono") refuse("Present space: TOF, file type Integrated Intensity,", "conversion of xspace is not permitted");
    else refuse("Present Space: TOF, file type: General Abcisa,", xsp);
    return;
  }
  if (row == "mono") {
    if (n == "2theta") refuse("Present space: Integrated Intensity, file in 2theta,", "conversion of xspace is not permitted");
    else if (n == "TOF") refuse("Present space: Integrated Intensity, file in TOF,", "conversion of xspace is not permitted");
    else if (n == "mono")
      refuse("Present space: Integrated Intensity, file type Integrated Intensity,",
             "only one profile of type Integrated Intensity can be plotted at same time");
    else refuse("Present Space: Integrated Intensity, file type: General Abcisa,", xsp);
    return;
  }
  if (row == "d-space" || row == "q-space" || row == "s-space") {
    if (n == "2theta" || n == "TOF") {
      // failed and message are passed straight on, so the outcome of the conversion is the outcome
      // of the load.
      convert_on_load(p, prf, n == "TOF", row, failed, message);
      return;
    }
    if (n == "mono") {
      if (row == "d-space")
        refuse("Present space: d-spacing, file type Integrated Intensity,",
               "only a single Integrated Intensity type is allowed at the same time");
      else if (row == "q-space")
        refuse("Present Space: q-space, file type Integrated Intensity ,",
               "only one profile of type Integrated Intensity is allowed at same time");
      else
        refuse("Present Space: s-space, file type Integrated Intensity,",
               "only one Integrated Intensity pattern is allowed at the same time");
      return;
    }
    refuse("Present Space: " + std::string(row == "d-space" ? "d-spacing" : row) + ", file type: General Abcisa,", xsp);
    return;
  }
  // A general row with another variable.
  set_message(message, general_refusal(row, n));
}

void Check_Lambda_All_Profiles(bool& failed, std::string& message) { check_all(false, failed, message); }
void Check_Dtt_All_Profiles(bool& failed, std::string& message) { check_all(true, failed, message); }

// failed means that the grid was cancelled or could not be loaded; the values entered are not
// tested here, unlike in the two checks above.
void Convert_XSpace_Dialog(bool& failed) { failed = !grid_edit(false); }
void Convert_XSpace_From_TOF_Dialog(bool& failed) { failed = !grid_edit(true); }

// Converts every loaded profile to the target space. All refusals and the check of the constants
// come before the loop, so a refused request leaves the pattern data unconverted and the current
// space unchanged.
void Convert_XSpace(std::string_view target_in, bool& failed, std::string& message) {
  failed = true;
  const std::string target = trim(target_in), cur = trim(Current_XSpace);
  if (target == cur) {
    set_message(message, "Same xspace...");
    return;
  }
  if (target != "2theta" && target != "TOF" && target != "d-space" && target != "q-space" && target != "s-space") {
    set_message(message, "Unknown Xspace target");
    return;
  }
  if ((target == "2theta" || target == "TOF") && Mixed_Scat_Vars) {
    set_message(message, "Profiles with diferent scat_var were loaded." + CR +
                             "Unable to converter xspace to scar_var of origin.");
    return;
  }
  if (cur == "mono") {
    set_message(message, target == "s-space" ? "Conversion not posible" : "Conversion not possible");
    return;
  }
  const bool cur_known = cur == "2theta" || cur == "TOF" || cur == "d-space" || cur == "q-space" || cur == "s-space";
  if (!cur_known) {
    set_message(message, std::string(target == "q-space" ? "Curvidex in unknown xspace  : " : "Curvidex in unknown xspace : ") + cur);
    return;
  }
  if (target == "2theta" && cur == "TOF") {
    set_message(message, "Fault in Curvidex: Impossible to convert TOF -> 2theta");
    return;
  }
  if (target == "TOF" && cur == "2theta") {
    set_message(message, "Fault in Curvidex: Impossible to convert 2theta -> TOF");
    return;
  }
  Kernel k1 = nullptr, k2 = nullptr;
  // The target can only be d, q or s here, because equal spaces and 2theta to TOF or back were
  // turned down above. The constants are needed to leave the measured variable, so they are
  // checked first.
  if (cur == "2theta" || cur == "TOF") {
    bool f = false;
    if (cur == "2theta") Check_Lambda_All_Profiles(f, message);
    else Check_Dtt_All_Profiles(f, message);
    if (f) return;
    k1 = cur == "2theta" ? Convert_2Theta_To_D : Convert_TOF_To_D;
    if (target == "q-space") k2 = Convert_D_To_Q;
    if (target == "s-space") k2 = Convert_D_To_S;
  } else {
    // From a converted variable: to d first (unless it is d), then on.
    if (cur == "q-space" && target == "s-space") k1 = Convert_Q_To_S;
    else if (cur == "s-space" && target == "q-space") k1 = Convert_S_To_Q;
    else {
      if (cur == "q-space") k1 = Convert_Q_To_D;
      if (cur == "s-space") k1 = Convert_S_To_D;
      Kernel last = nullptr;
      if (target == "2theta") last = Convert_D_To_2Theta;
      if (target == "TOF") last = Convert_D_To_TOF;
      if (target == "q-space") last = Convert_D_To_Q;
      if (target == "s-space") last = Convert_D_To_S;
      // The steps are packed so that k1 is always the first to run. From q-space to TOF, k1 is
      // Convert_Q_To_D and k2 Convert_D_To_TOF; from d-space to q-space there is nothing to undo,
      // so k1 is Convert_D_To_Q and k2 stays null.
      if (k1) k2 = last;
      else k1 = last;
    }
  }
  Profile_Store_Type& s = Profile_Store;
  for (int k = 1; k <= s.nperfiles; ++k) {
    if (k1) k1(s.pattern(k), s.profile(k));
    if (k2) k2(s.pattern(k), s.profile(k));
  }
  // Called after the loop, so the space, titles and menu change only once the profiles have been
  // through their conversion steps.
  Set_XSpace_Titles(target);
  failed = false;
}

}  // namespace curvidex
