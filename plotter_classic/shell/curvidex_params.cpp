/*
 * Gives the program's state its start values and resolves the folders it works from. init_param
 * takes the environment through a lookup function, builds the directory record first, then
 * replaces the whole plot state and resets per-pattern fields of the store. definition_couleurs
 * and in_dialog_font are separate steps that copy settings already held in the same record into
 * the curve features or into a dialog.
 */
#include "curvidex_params.h"

#include <cstdlib>

#include "korv_gui_callbacks.h"
#include "korv_gui_records.h"

namespace curvidex_classic {

std::string process_env(const char* name) {
  // getenv returns null for an unset variable, and building a std::string from null is undefined,
  // hence the test.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

namespace {

// An empty string counts as blank too, since the search then finds nothing; a tab does not.
bool is_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string trim_right(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Trailing blanks and one trailing separator dropped.
std::string directory_value(const std::string& v) {
  std::string d = trim_right(v);
  if (!d.empty() && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  return d;
}

}  // namespace

std::string curvidex_settings_dir(const Env_Lookup& env) {
  // The order is the priority: a blank CURVIDEX falls through to PRAVELIN, and a set one hides it.
  for (const char* name : {"CURVIDEX", "PRAVELIN"}) {
    const std::string v = env(name);
    if (!is_blank(v)) return directory_value(v);
  }
  return {};
}

void init_param(curvidex_params& p, const Env_Lookup& env) {
  Plot_View_State_Type& s = p.state;

  // Directories: the settings file's name and its folder are start-up's; the
  // rest return to their start values.
  Directories_State dirs;
  dirs.settings_file_name = s.dirs.settings_file_name;
  dirs.data_dir = s.dirs.data_dir;
  dirs.log_enabled = s.dirs.log_enabled;
  // Survives only while PRAVELIN is blank; otherwise the path is rebuilt below from the suite
  // folder.
  dirs.pravelin_dir_file = s.dirs.pravelin_dir_file;
  const std::string pravelin = env("PRAVELIN");
  if (!is_blank(pravelin)) {
    dirs.suite_dir_set = true;
    dirs.suite_dir = directory_value(pravelin);
    dirs.pravelin_dir_file = dirs.suite_dir + "/pravelin.dir";
  }
  const std::string curvidex = env("CURVIDEX");
  if (!is_blank(curvidex)) {
    dirs.program_dir_set = true;
    dirs.program_dir = directory_value(curvidex);
  }
  dirs.settings_dir = curvidex_settings_dir(env);
  // The log in the program's folder, else in the current folder.
  dirs.log_file_name = dirs.program_dir_set ? dirs.program_dir + "/curvidex.log" : std::string("curvidex.log");
  // Without a folder both names stay empty; joining anyway would give "/wdicvol04.ini", a path at
  // the root.
  const bool folder = !is_blank(dirs.settings_dir);
  dirs.dicvol_ini_file = folder ? dirs.settings_dir + "/wdicvol04.ini" : std::string();
  dirs.treor_ini_file = folder ? dirs.settings_dir + "/wtreor90.ini" : std::string();

  // The sort of a single-crystal plot stays the user's last choice; its
  // plot type starts unset.
  const bool sort_by_x = s.results.sort_by_x;

  // s refers to p.state, so this wipes everything in it. Whatever must survive has to be copied
  // out before this line and put back after it, as dirs and sort_by_x are.
  s = Plot_View_State_Type{};
  s.dirs = dirs;
  p.plot.nb_file_entries = 0;  // no file loaded
  s.results.sort_by_x = sort_by_x;

  // Per-pattern fields of the store.
  Pattern_Store_Type& st = p.store;
  // Store arrays count from 1, and PV_Format's size bounds the loop, so the other per-pattern
  // arrays must be at least as long.
  for (int i = 1; i <= st.PV_Format.size(); ++i) {
    st.data_file_features(i) = Data_File_Features_Type{};
    st.MIC_Format_fichier(i) = 0;
    st.PV_Format(i) = -99;
    // The points in X and Y are left as they are; the zero count marks the pattern as empty.
    st.nombre_de_points(i) = 0;
    st.Diffractometer(i).clear();
    st.Moniteur(i) = st.Step_size(i) = st.wavelength(i) = st.p1(i) = st.Temperature(i) = 0.0f;
    // Minimum above maximum means an empty range: a first value of 12.5 is below 1.0e9 and above
    // -1.0e9, so it can replace both limits.
    st.Xmin(i) = st.Ymin(i) = 1.0e9f;
    st.Xmax(i) = st.Ymax(i) = -1.0e9f;
    st.trace_pattern(i) = 1;
  }
  // Factors of 1 and offsets of 0 leave the data unchanged.
  for (auto* a : {&st.coef_mult_X, &st.coef_mult_Y, &st.total_coef_mult_X, &st.total_coef_mult_Y}) a->fill(1.0f);
  for (auto* a : {&st.offset_X, &st.offset_Y, &st.total_offset_X, &st.total_offset_Y}) a->fill(0.0f);
  st.trace_section.fill(1);
  st.H_ref.fill(Reflection_Record_Type{});
  st.angle_min_zone_exclue.fill(0.0f);
  st.angle_max_zone_exclue.fill(0.0f);

  // No diffractometer chosen: the next fit of searched peaks asks again.
  p.dialogs.chosen_diffractometer = 0;
  // The sums of the shift steps start again with the plot.
  p.dialogs.total_x_shift = p.dialogs.total_y_shift = 0.0f;
}

void definition_couleurs(curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  // The plotted array sets the count, so its settings counterpart must be at least as long.
  for (int i = 1; i <= st.pattern_features.size(); ++i) st.pattern_features(i) = st.pattern_features_in_setting_file(i);
  for (int i = 1; i <= st.PRF_pattern_features.size(); ++i)
    st.PRF_pattern_features(i) = st.PRF_pattern_features_in_setting_file(i);
  for (int i = 1; i <= st.PLV_pattern_features.size(); ++i)
    st.PLV_pattern_features(i) = st.PLV_pattern_features_in_setting_file(i);
  for (int i = 1; i <= st.MIC_pattern_features.size(); ++i)
    st.MIC_pattern_features(i) = st.MIC_pattern_features_in_setting_file(i);
}

namespace {
template <class Dialog>
void put_dialog_font(const curvidex_params& p, Dialog& d) {
  // With no face chosen, size and marks are cleared as well: a stored size of 10 still gives
  // font_size 0.
  const bool own = !p.dialogs.dialog_face.empty();
  d.font = p.dialogs.dialog_face;
  d.font_size = own ? p.dialogs.dialog_points : 0;
  d.bold = own && p.dialogs.dialog_bold;
  d.italic = own && p.dialogs.dialog_italic;
  d.underline = own && p.dialogs.dialog_underline;
  d.strikeout = own && p.dialogs.dialog_strikeout;
}
}  // namespace

void in_dialog_font(const curvidex_params& p, korv::gui::DialogRecord& d) { put_dialog_font(p, d); }

void in_dialog_font(const curvidex_params& p, korv::gui::ItemDialog& d) { put_dialog_font(p, d); }

}  // namespace curvidex_classic
