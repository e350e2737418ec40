#include "quillbox_profile_data.h"

#include <cmath>
#include <map>
#include <string>

#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_text.h"
#include "quillbox_dialog_common.h"
#include "quillbox_value_ranges.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"

namespace quillbox {

const korv::Array1<korv::Xray_Wavelength_Type>& Anode_Table = korv::Xray_Wavelengths;

namespace {

namespace gui = korv::gui;
using korv::trimmed;

[[maybe_unused]] constexpr int profile_dialog = 300, file_page = 304, radiation_page = 303, shape_page = 109, tab = 1441;
constexpr int name_field = 1099, browse_button = 1105, format_group = 1100;
constexpr int radiation_group = 1153, anode_list = 1207, lambda1_field = 1159, lambda2_field = 1160,
              ratio_field = 1161;
constexpr int shape_list = 1107, shp_group = 1286, variable_group = 1162, min_label = 1098, max_label = 1130;
constexpr int min_field = 1165, max_field = 1166, step_field = 1167, wdt_field = 1168, psd_field = 1169;

constexpr int format_ins[] = {1, 6, 2, 3, 7, 8, 0, 5, 12, 9, 4, -4, 11, 10, 13, 14};
constexpr int radiation_job[] = {0, 1, -1, 2, 3, -3};
constexpr int shape_npr[] = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10, 13};

template <size_t N>
int entry_of(const int (&table)[N], int code) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == code) return static_cast<int>(i) + 1;
  return 0;
}
template <size_t N>
int code_of(const int (&table)[N], int entry, int before) {
  return entry >= 1 && entry <= static_cast<int>(N) ? table[entry - 1] : before;
}

bool exists(const std::string& path) { return korv::os::file_size(path) >= 0; }

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// The fields' texts and choices as last put, per page and control.
struct Shown {
  std::map<std::pair<int, int>, std::string> text;
  std::map<std::pair<int, int>, int> option;
  void keep_text(int page, int control) {
    gui::select_dialog(page);
    gui::dialog_get_string(control, text[{page, control}]);
  }
  void keep_option(int page, int control) {
    gui::select_dialog(page);
    gui::dialog_get_option(control, option[{page, control}]);
  }
  bool text_changed(int page, int control) const {
    gui::select_dialog(page);
    std::string now;
    gui::dialog_get_string(control, now);
    const auto it = text.find({page, control});
    return it == text.end() || it->second != now;
  }
  bool option_changed(int page, int control) const {
    gui::select_dialog(page);
    int now = 0;
    gui::dialog_get_option(control, now);
    const auto it = option.find({page, control});
    return it == option.end() || it->second != now;
  }
};

int option(int page, int control) {
  gui::select_dialog(page);
  int v = 0;
  gui::dialog_get_option(control, v);
  return v;
}

// The range fields of page 109 for the scattering variable (0 2theta, 1
// time of flight, 2 energy), and the wavelengths of page 303 with it.  Any
// other variable is not 2theta: ranges to 1.0E16, no wavelengths, and the
// labels and the incident angle as they stand.
void variable_state(int uni, int cry) {
  gui::select_dialog(shape_page);
  static const char* const mins[] = {"Theta_min:", "TOF_min:", "E_min:"};
  static const char* const maxs[] = {"Theta_max:", "TOF_max:", "E_max:"};
  if (uni >= 0 && uni <= 2) {
    gui::dialog_put_string(min_label, mins[uni]);
    gui::dialog_put_string(max_label, maxs[uni]);
    state(psd_field, uni == 0);
  }
  // 2theta within 0 .. 360 degrees, a time of flight or an energy to 1.0E16
  for (int c : {min_field, max_field, step_field, wdt_field, psd_field})
    gui::dialog_range_real(c, 0.0, uni == 0 ? 360.0 : 1.0e16);
  gui::select_dialog(radiation_page);
  for (int c : {lambda1_field, lambda2_field, ratio_field, anode_list}) state(c, uni == 0 && cry == 0);
}

void put_wavelengths(float l1, float l2, float ratio) {
  gui::select_dialog(radiation_page);
  gui::dialog_put_real(lambda1_field, l1, "(f9.6)");
  gui::dialog_put_real(lambda2_field, l2, "(f9.6)");
  gui::dialog_put_real(ratio_field, std::fabs(ratio), "(f8.4)");
}

// A changed real field read through the kit: one that holds no number
// within the field's range keeps the item.  True when it was stored.
bool read_real(const Shown& shown, int page, int control, float& item) {
  if (!shown.text_changed(page, control)) return false;
  gui::select_dialog(page);
  gui::info_error();
  float v = item;
  const bool read = gui::dialog_get_real(control, v);
  if (gui::info_error() != 0 || !read) return false;
  item = v;
  return true;
}

// The step, read as read_real; read as 0 it would divide by zero in the
// refinement (the points are counted by the step): the field is named.
void read_above_zero(const Shown& shown, int page, int control, const char* field, float& item,
                     std::string& refusal) {
  if (read_real(shown, page, control, item) && item == 0.0f && refusal.empty())
    refusal = Range_Refusal(field, item, {0.0, INFINITY, false});
}

}  // namespace

int Anode_Entry(float lambda1) {
  for (int i = 1; i <= Anode_Table.size(); ++i)
    if (std::fabs(Anode_Table(i).Kalpha(1) - lambda1) <= 0.0001f) return i + 1;
  return 1;
}

int Format_Ins(int entry) { return code_of(format_ins, entry, 0); }
int Format_Entry(int ins) { return entry_of(format_ins, ins); }
int Radiation_Job(int entry) { return code_of(radiation_job, entry, 0); }
int Radiation_Entry(int job) { return entry_of(radiation_job, job); }
int Peak_Shape_Npr(int entry) { return code_of(shape_npr, entry, 0); }
int Peak_Shape_Entry(int npr) { return entry_of(shape_npr, npr); }

void Pattern_Data_File_Dialog(int p) {
  refine::Job_Model_Type& job = refine::Job;
  if (p < 1 || p > job.Patterns.size()) return;
  const refine::Refine_Pattern_Type& pat = job.Patterns(p);
  const int cry = job.Options.Cry;
  if (!Load_Pattern_Dialog(profile_dialog, "Profile Data Information: ", p)) return;
  // page 304: the name, the extension proposed from the files beside the job
  const std::string code(trimmed(refine::Control_File_Code));
  std::string proposed;
  for (const char* ext : {".dat", ".csv", ".xrdml"})
    if (proposed.empty() && exists(code + ext)) proposed = ext;
  gui::select_dialog(file_page);
  // One pattern: the code and the proposed extension; several: the name the
  // job gives the pattern's data file.
  const std::string named = std::string(trimmed(pat.Data_File_Name)) + std::string(trimmed(pat.Data_File_Ext));
  const std::string name = job.Options.Single_Layout ? code + proposed : named;
  gui::dialog_put_string(name_field, name);
  if (const int e = Format_Entry(pat.Ins); e > 0) gui::dialog_put_option(format_group, e);
  // page 303
  gui::select_dialog(radiation_page);
  if (const int e = Radiation_Entry(pat.Job); e > 0) gui::dialog_put_option(radiation_group, e);
  // the wavelengths are shown only where they are the pattern's to edit
  if (cry == 0 && pat.Uni == 0) {
    put_wavelengths(pat.Pattern_Lambda(1), pat.Pattern_Lambda(2), pat.Ratio(2));
    gui::select_dialog(radiation_page);
    gui::dialog_put_option(anode_list, Anode_Entry(pat.Pattern_Lambda(1)));
  }
  // page 109
  gui::select_dialog(shape_page);
  if (pat.Uni >= 0 && pat.Uni <= 2) gui::dialog_put_option(variable_group, pat.Uni + 1);
  if (pat.Uni == 0) gui::dialog_put_real(psd_field, pat.PSD, "(f8.3)");
  gui::dialog_put_real(min_field, pat.Thmin, "(f11.4)");
  gui::dialog_put_real(max_field, pat.Thmax, "(f11.4)");
  gui::dialog_put_real(step_field, pat.Step, "(f11.4)");
  if (cry != 0)
    state(wdt_field, false);
  else
    gui::dialog_put_real(wdt_field, pat.Wdt, "(f8.4)");
  state(shp_group, false);
  if (const int e = Peak_Shape_Entry(pat.Npr); e > 0) gui::dialog_put_option(shape_list, e);
  if (pat.Npr == 8) {
    state(shp_group, true);
    gui::dialog_put_option(shp_group, exists(code + ".shp") ? 1 : 2);
  }
  variable_state(pat.Uni, cry);
  Shown shown;
  shown.keep_text(file_page, name_field);
  shown.keep_option(file_page, format_group);
  shown.keep_option(radiation_page, radiation_group);
  for (int c : {lambda1_field, lambda2_field, ratio_field}) shown.keep_text(radiation_page, c);
  shown.keep_option(shape_page, variable_group);
  for (int c : {min_field, max_field, step_field, wdt_field, psd_field}) shown.keep_text(shape_page, c);
  shown.keep_option(shape_page, shape_list);
  int anode = option(radiation_page, anode_list), variable = option(shape_page, variable_group),
      shape = option(shape_page, shape_list);
  gui::select_dialog(profile_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    const Dialog_Event event = Dialog_Message(m, profile_dialog, "dialog_patdatafile.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      // what changed since the last message: the anode, the variable, the shape
      if (const int a = option(radiation_page, anode_list); a != anode) {
        anode = a;
        if (a == 1)
          put_wavelengths(pat.Pattern_Lambda(1), pat.Pattern_Lambda(2), pat.Ratio(2));
        else if (a >= 2 && a <= Anode_Table.size() + 1)
          put_wavelengths(Anode_Table(a - 1).Kalpha(1), Anode_Table(a - 1).Kalpha(2), 0.5f);
      }
      if (const int v = option(shape_page, variable_group); v != variable) {
        variable = v;
        variable_state(v - 1, cry);
      }
      if (const int s = option(shape_page, shape_list); s != shape) {
        shape = s;
        gui::select_dialog(shape_page);
        state(shp_group, s == 5);
      }
      gui::select_dialog(profile_dialog);
      continue;
    }
    if (event != Dialog_Event::Button) continue;
    if (m.value1 == browse_button) {
      Browse_Into(profile_dialog, file_page, name_field, "Name of Profile Data|*.dat;*.csv;*.xrdml|", proposed);
      continue;
    }
    if (m.value1 != 1) continue;
    // OK: every changed field read into a copy of the pattern, then stored
    refine::Refine_Pattern_Type q = pat;
    std::string refusal;
    // the name as shown: without a dot it is the name alone, the extension kept
    {
      std::string text;
      gui::select_dialog(file_page);
      gui::dialog_get_string(name_field, text);
      text = std::string(trimmed(text));
      // the last dot of the name itself, a leading one too (".xy" is all
      // extension); a dot of a folder starts no extension
      size_t dot = text.rfind('.');
      if (dot != std::string::npos && dot < korv::folder_part(text).size()) dot = std::string::npos;
      if (dot != std::string::npos) {
        korv::set_text(q.Data_File_Name, text.substr(0, dot));
        korv::set_text(q.Data_File_Ext, text.substr(dot, 6));
      } else {
        korv::set_text(q.Data_File_Name, text);
      }
    }
    if (shown.option_changed(file_page, format_group)) q.Ins = Format_Ins(option(file_page, format_group));
    if (shown.option_changed(radiation_page, radiation_group))
      q.Job = Radiation_Job(option(radiation_page, radiation_group));
    if (shown.option_changed(shape_page, variable_group)) q.Uni = option(shape_page, variable_group) - 1;
    // the fields' ranges are the kit's (variable_state); a step of 0 is refused
    if (q.Uni == 0) read_real(shown, shape_page, psd_field, q.PSD);
    if (cry == 0 && q.Uni == 0) {
      read_real(shown, radiation_page, lambda1_field, q.Pattern_Lambda(1));
      read_real(shown, radiation_page, lambda2_field, q.Pattern_Lambda(2));
      // the ratio goes back as shown: its absolute value (its digits where unedited)
      float ratio = std::fabs(q.Ratio(2));
      read_real(shown, radiation_page, ratio_field, ratio);
      q.Ratio(2) = ratio;
    }
    read_real(shown, shape_page, min_field, q.Thmin);
    read_real(shown, shape_page, max_field, q.Thmax);
    read_above_zero(shown, shape_page, step_field, "Step", q.Step, refusal);
    if (cry == 0) read_real(shown, shape_page, wdt_field, q.Wdt);
    if (shown.option_changed(shape_page, shape_list)) q.Npr = Peak_Shape_Npr(option(shape_page, shape_list));
    if (!refusal.empty()) {
      korv::Error_Message("Some fields are undefined or out of their range\n" + refusal);
      gui::select_dialog(profile_dialog);
      continue;
    }
    job.Patterns(p) = q;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(profile_dialog);
}

}  // namespace quillbox
