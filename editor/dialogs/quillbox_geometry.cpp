#include "quillbox_geometry.h"

#include <string>

#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_text.h"
#include "quillbox_dialog_common.h"
#include "quillbox_resolution.h"
#include "quillbox_state.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;
using korv::trimmed;

constexpr int geometry_dialog = 302, irf_page = 121, corrections_page = 301;
constexpr int geometry_list = 1114, res_group = 1108, irf_field = 1185, browse_button = 1105;
constexpr int cor_group = 1291, nor_group = 1110, sent0_field = 1183, rpolarz_field = 1095, rpolarz_label = 1184,
              cthm_field = 1096, mur_field = 1036, asylim_field = 1037, absorption_list = 1109;
constexpr int geometry_ilo[] = {0, 1, -1, 2, 3};
constexpr int resolution_res[] = {0, 1, 2, 3, 4, -1, 5, 6};
const char* const polarisation_label = "Polarisation factor (Synchroton):";
// (the text a chosen geometry puts, without the blank of the resource's)
const char* const chosen_mosaic_label = "Fraction of mosaic-crystal(transmission):";

template <size_t N>
int entry_in(const int (&table)[N], int code) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == code) return static_cast<int>(i) + 1;
  return 0;
}

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

int option_on(int page, int control) {
  gui::select_dialog(page);
  int v = 0;
  gui::dialog_get_option(control, v);
  return v;
}

std::string text_on(int page, int control) {
  gui::select_dialog(page);
  std::string t;
  gui::dialog_get_string(control, t);
  return t;
}

// A real field read when its text differs from the one shown; one that
// holds no number in range keeps the item.
void changed_real(int page, int control, const std::string& shown, float& item) {
  if (text_on(page, control) == shown) return;
  gui::select_dialog(page);
  gui::info_error();
  float v = item;
  const bool read = gui::dialog_get_real(control, v);
  if (gui::info_error() != 0 || !read) return;
  item = v;
}

}  // namespace

int Geometry_Ilo(int entry) { return entry >= 1 && entry <= 5 ? geometry_ilo[entry - 1] : 0; }
int Geometry_Entry(int ilo) { return entry_in(geometry_ilo, ilo); }
int Resolution_Res(int entry) { return entry >= 1 && entry <= 8 ? resolution_res[entry - 1] : 0; }
int Resolution_Entry(int res) { return entry_in(resolution_res, res); }

void Pattern_Geometry_Dialog(int p) {
  refine::Job_Model_Type& job = refine::Job;
  if (p < 1 || p > job.Patterns.size()) return;
  refine::Refine_Pattern_Type& pat = job.Patterns(p);
  const int cry = job.Options.Cry;
  if (!Load_Pattern_Dialog(geometry_dialog, "Pattern Diffraction Geometry Information: ", p)) return;
  gui::select_dialog(geometry_dialog);
  if (pat.Ins == 10) gui::dialog_put_option(geometry_list, 5);
  if (const int e = Geometry_Entry(pat.Ilo); e > 0) gui::dialog_put_option(geometry_list, e);
  // page 121
  gui::select_dialog(irf_page);
  const int res_entry = Resolution_Entry(pat.Res);
  if (res_entry > 0) gui::dialog_put_option(res_group, res_entry);
  if (res_entry > 1) gui::dialog_put_string(irf_field, std::string(trimmed(pat.IRF_File_Name)));
  // "None" closes the name; a type the group does not list leaves it empty and open
  state(irf_field, res_entry != 1);
  state(browse_button, res_entry != 1);
  // the time-of-flight types (entries 7 and 8): none for a 2theta pattern,
  // else not the one the peak shape does not go with
  gui::dialog_option_enable(res_group, 7, pat.Uni != 0 && pat.Npr != 10);
  gui::dialog_option_enable(res_group, 8, pat.Uni != 0 && pat.Npr != 9);
  // page 301
  gui::select_dialog(corrections_page);
  if (pat.Cor >= 0 && pat.Cor <= 2) gui::dialog_put_option(cor_group, pat.Cor + 1);
  if (pat.Nor >= 0 && pat.Nor <= 3) gui::dialog_put_option(nor_group, pat.Nor + 1);
  if (pat.Uni == 0)
    gui::dialog_put_real(sent0_field, pat.Sent0, "(f8.3)");
  else
    state(sent0_field, false);
  if (cry == 0) {
    if (pat.Ilo == 2) {
      gui::dialog_put_real(rpolarz_field, pat.Rpolarz, "(f9.4)");
    } else if (pat.Ilo == 3) {
      gui::dialog_put_string(rpolarz_label, polarisation_label);
      gui::dialog_put_real(rpolarz_field, pat.Rpolarz);
    } else {
      state(rpolarz_field, false);
    }
    gui::dialog_put_real(cthm_field, pat.Cthm, "(f8.4)");
    gui::dialog_put_real(mur_field, pat.muR(1), "(f8.4)");
    gui::dialog_put_real(asylim_field, pat.AsyLim, "(f8.2)");
  } else {
    for (int c : {rpolarz_field, cthm_field, mur_field, asylim_field}) state(c, false);
  }
  if (pat.Uni != 0 && pat.Iabscor >= 0 && pat.Iabscor <= 3)
    gui::dialog_put_option(absorption_list, pat.Iabscor + 1);
  if (pat.Uni == 0) state(absorption_list, false);
  // what is shown, to tell the fields changed
  const int shown_geometry = option_on(geometry_dialog, geometry_list), shown_res = option_on(irf_page, res_group),
            shown_cor = option_on(corrections_page, cor_group), shown_nor = option_on(corrections_page, nor_group),
            shown_absorption = option_on(corrections_page, absorption_list);
  const std::string shown_irf = text_on(irf_page, irf_field), shown_sent0 = text_on(corrections_page, sent0_field),
                    shown_rpolarz = text_on(corrections_page, rpolarz_field),
                    shown_cthm = text_on(corrections_page, cthm_field), shown_mur = text_on(corrections_page, mur_field),
                    shown_asylim = text_on(corrections_page, asylim_field);
  int geometry = shown_geometry, res = shown_res;
  gui::select_dialog(geometry_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    const Dialog_Event event = Dialog_Message(m, geometry_dialog, "dialog_patgeometry.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      if (const int r = option_on(irf_page, res_group); r != res) {
        res = r;
        state(irf_field, r > 1);
        state(browse_button, r > 1);
      }
      if (const int g = option_on(geometry_dialog, geometry_list); g != geometry && cry == 0) {
        geometry = g;
        pat.Ilo = Geometry_Ilo(g);  // stored at once: Cancel keeps it
        gui::select_dialog(corrections_page);
        gui::dialog_put_string(rpolarz_label, g == 5 ? polarisation_label : chosen_mosaic_label);
      }
      gui::select_dialog(geometry_dialog);
      continue;
    }
    if (event != Dialog_Event::Button) continue;
    if (m.value1 == browse_button) {
      Browse_Into(geometry_dialog, irf_page, irf_field, "Instrumental Resolution File|*.irf|", ".irf");
      continue;
    }
    if (m.value1 != 1) continue;
    // OK: a copy of the pattern takes the changed fields; checked, then stored
    refine::Refine_Pattern_Type q = pat;
    const int g = option_on(geometry_dialog, geometry_list);
    if (g != shown_geometry && g >= 1) q.Ilo = Geometry_Ilo(g);
    const int r = option_on(irf_page, res_group);
    if (r != shown_res && r >= 1) q.Res = Resolution_Res(r);
    const std::string irf(trimmed(text_on(irf_page, irf_field)));
    if (r > 1 && irf != std::string(trimmed(shown_irf))) korv::set_text(q.IRF_File_Name, irf);
    if (r > 1 && irf.empty()) {
      // Ilo, Res and the blank name stay stored; the dialog stays open
      pat.Ilo = q.Ilo;
      pat.Res = q.Res;
      korv::set_text(pat.IRF_File_Name, "");
      korv::Error_Message("Filename for IRF is neccessary");
      gui::select_dialog(geometry_dialog);
      continue;
    }
    std::string refusal;
    const int cor = option_on(corrections_page, cor_group), nor = option_on(corrections_page, nor_group);
    if (cor != shown_cor && cor >= 1) q.Cor = cor - 1;
    if (nor != shown_nor && nor >= 1) q.Nor = nor - 1;
    if (q.Uni == 0) changed_real(corrections_page, sent0_field, shown_sent0, q.Sent0);
    if (cry == 0) {
      changed_real(corrections_page, rpolarz_field, shown_rpolarz, q.Rpolarz);
      changed_real(corrections_page, cthm_field, shown_cthm, q.Cthm);
      changed_real(corrections_page, mur_field, shown_mur, q.muR(1));
      changed_real(corrections_page, asylim_field, shown_asylim, q.AsyLim);
    }
    if (q.Uni != 0) {
      const int a = option_on(corrections_page, absorption_list);
      if (a != shown_absorption && a >= 1 && a <= 4) q.Iabscor = a - 1;
    }
    // a job begun here takes the resolution file's values at each OK
    const bool read_file = r > 1 && Editor_State.New_Job_Flag;
    // a file that is not there is said when it is read; one that is no file
    // to read (a folder, a device, a FIFO) is refused, as its read could hang
    const bool missing = read_file && korv::os::file_size(irf) < 0;
    if (read_file && !missing) {
      if (const std::string why = korv::io::input_file_refusal(irf); !why.empty())
        refusal = "The resolution file " + irf + " cannot be read: " + why;
    }
    if (!refusal.empty()) {
      korv::Error_Message(refusal);
      gui::select_dialog(geometry_dialog);
      continue;
    }
    if (read_file) {
      pat = q;
      std::string failure;
      if (!Read_Pattern_Resolution(p, failure)) {
        // said, and the dialog's values stored all the same; the widths
        // the file would give are 0
        korv::Error_Message(missing ? "The resolution file " + irf + " does not exist."
                                    : "The resolution file " + irf + " cannot be read: " + failure);
        Clear_Resolution_Widths(p);
      }
      break;
    }
    pat = q;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(geometry_dialog);
}

}  // namespace quillbox
