/*
 * Asks for a hardcopy's device, file, size and switches in a modal dialog, and lets a script fill
 * in that same dialog. hardcopy_options reduces the wanted devices to one list whose order the
 * combo box, the browse filters and the reading of the answer share, so a 1-based position means
 * the same device in all three. Each OK goes through read_options, which refuses with a box, after
 * which the dialog is shown again, or fills a complete request. hardcopy_dialog_answer enters its
 * values and posts the OK button, so scripted answers meet the same checks.
 */
#include "korv_gui_hardcopy_dialog.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "korv_gui_controls.h"
#include "korv_gui_core.h"
#include "korv_gui_dialog.h"
#include "korv_gui_modal.h"

namespace korv::gui {
namespace {

// The order of the combo box when the caller names no devices. hardcopy_dialog_answer also
// searches this array, so a device missing here could not be named in a script.
constexpr HardcopyDevice every_device[] = {HardcopyDevice::PostScript, HardcopyDevice::Pdf,    HardcopyDevice::Svg,
                                           HardcopyDevice::Png,        HardcopyDevice::Jpg,    HardcopyDevice::Bmp,
                                           HardcopyDevice::Pcx,        HardcopyDevice::Dxf,    HardcopyDevice::Emf,
                                           HardcopyDevice::Wmf,        HardcopyDevice::Cgm,    HardcopyDevice::Printer};

const char* device_label(HardcopyDevice d) {
  switch (d) {
    case HardcopyDevice::PostScript: return "PostScript";
    case HardcopyDevice::Pdf: return "PDF";
    case HardcopyDevice::Svg: return "SVG";
    case HardcopyDevice::Png: return "PNG bitmap";
    case HardcopyDevice::Bmp: return "BMP bitmap";
    case HardcopyDevice::Pcx: return "PCX bitmap";
    case HardcopyDevice::Jpg: return "JPEG bitmap";
    case HardcopyDevice::Dxf: return "DXF drawing";
    case HardcopyDevice::Cgm: return "CGM metafile";
    case HardcopyDevice::Emf: return "Enhanced metafile";
    case HardcopyDevice::Wmf: return "Windows metafile";
    case HardcopyDevice::Printer: return "Printer";
  }
  return "?";
}

// Keeps the caller's order, drops devices that are not offered and lets the first of duplicates
// stand. The result can be empty even when wanted is not, which hardcopy_options must catch before
// anything indexes the list.
std::vector<HardcopyDevice> offered_list(const std::vector<HardcopyDevice>& wanted) {
  std::vector<HardcopyDevice> list;
  auto add = [&](HardcopyDevice d) {
    if (!hardcopy_device_offered(d)) return;
    for (HardcopyDevice e : list)
      if (e == d) return;
    list.push_back(d);
  };
  if (wanted.empty())
    for (HardcopyDevice d : every_device) add(d);
  for (HardcopyDevice d : wanted) add(d);
  return list;
}

// One decimal, used for the size fields and for the limits in the refusal text, so 10 reads "10.0"
// in both.
std::string millimetres(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", static_cast<double>(v));
  return b;
}

Control control(int id, ControlKind kind, std::string text) {
  Control c;
  c.id = id;
  c.kind = kind;
  c.text = std::move(text);
  return c;
}

DialogRecord options_dialog(const HardcopyRequest& r, const std::vector<HardcopyDevice>& list, std::string_view title) {
  DialogRecord d;
  d.id = hardcopy_dialog_id;
  d.caption = std::string(title);
  d.default_button = hardcopy_ok;
  d.cancel_button = hardcopy_cancel;
  Control device = control(hardcopy_device_field, ControlKind::ComboBox, "Device");
  // Options count from 1. The first device stays chosen when the request's device is not in the
  // list.
  device.option = 1;
  for (size_t i = 0; i < list.size(); ++i) {
    device.items.push_back(device_label(list[i]));
    if (list[i] == r.device) device.option = static_cast<int>(i) + 1;
  }
  // The record takes a copy, so a control must be filled in completely before it is pushed.
  d.controls.push_back(device);
  Control file = control(hardcopy_file_field, ControlKind::EditField, "File");
  file.value = r.path;
  d.controls.push_back(file);
  for (auto [id, label, v] : {std::tuple{hardcopy_width_field, "Width (mm)", r.width_mm},
                              std::tuple{hardcopy_height_field, "Height (mm)", r.height_mm}}) {
    Control c = control(id, ControlKind::RealField, label);
    c.format = "(f7.1)";
    c.value = millimetres(v);
    d.controls.push_back(c);
  }
  Control landscape = control(hardcopy_landscape_box, ControlKind::CheckBox, "Landscape");
  landscape.state = r.landscape ? 1 : 0;
  d.controls.push_back(landscape);
  Control swap = control(hardcopy_swap_box, ControlKind::CheckBox, "Exchange black and white");
  swap.state = r.swap_black_white ? 1 : 0;
  d.controls.push_back(swap);
  d.controls.push_back(control(hardcopy_ok, ControlKind::PushButton, "OK"));
  d.controls.push_back(control(hardcopy_cancel, ControlKind::PushButton, "Cancel"));
  d.controls.push_back(control(hardcopy_browse, ControlKind::PushButton, "Browse..."));
  return d;
}

// Builds one "label (*.ext)|*.ext" pair a device, in list order, for example "PostScript
// (*.ps)|*.ps|Windows metafile (*.wmf)|*.wmf". The pair's number therefore equals the combo box
// option, even where PostScript and Printer share the pattern *.ps.
std::string filter_of(const std::vector<HardcopyDevice>& list) {
  std::string f;
  for (HardcopyDevice d : list) {
    if (!f.empty()) f += '|';
    f += std::string(device_label(d)) + " (*" + hardcopy_extension(d) + ")|*" + hardcopy_extension(d);
  }
  return f;
}

// The dialog's values read into r; false with the refusal shown in a box.
bool read_options(const std::vector<HardcopyDevice>& list, std::string_view title, HardcopyRequest& r) {
  // Returns false itself, so a check can show its reason and leave in one statement.
  auto refuse = [&](const std::string& why) {
    message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1, why, title);
    return false;
  };
  int option = 1;
  dialog_get_option(hardcopy_device_field, option);
  // Anything outside the list falls back to the first device, which needs a list that is not
  // empty; hardcopy_options returns early otherwise.
  if (option < 1 || option > static_cast<int>(list.size())) option = 1;
  HardcopyDevice device = list[static_cast<size_t>(option - 1)];
  std::string path;
  dialog_get_string(hardcopy_file_field, path);
  // Only blanks at the ends are cut, those inside a name stay. A name of nothing but blanks gives
  // npos and becomes empty, which is refused next.
  const size_t a = path.find_first_not_of(' '), b = path.find_last_not_of(' ');
  path = a == std::string::npos ? std::string() : path.substr(a, b - a + 1);
  if (path.empty()) return refuse("Name the file of the hardcopy.");
  HardcopyDevice by_name = device;
  // A missing extension is taken from the chosen device: "plot" with Wmf becomes "plot.wmf". A
  // known extension overrides the chosen device instead, except that Printer stays with .ps and
  // .pdf names. An unknown one such as "out.lst" changes neither name nor device.
  if (!std::filesystem::path(path).has_extension()) {
    path += hardcopy_extension(device);
  } else if (hardcopy_device_for(path, by_name) &&
             !(device == HardcopyDevice::Printer &&
               (by_name == HardcopyDevice::PostScript || by_name == HardcopyDevice::Pdf))) {
    // The extension may point to a device the caller did not offer: "x.jpg" is refused when the
    // list holds just PostScript and Wmf.
    bool offered = false;
    for (HardcopyDevice d : list) offered = offered || d == by_name;
    if (!offered) return refuse(std::string(device_label(by_name)) + " files are not offered here:\r\n" + path);
    device = by_name;
  }
  double w = 0, h = 0;
  // The range test is a negated conjunction, so a NaN fails it as well; both limits themselves are
  // accepted.
  if (!dialog_get_real(hardcopy_width_field, w) || !dialog_get_real(hardcopy_height_field, h) ||
      !(w >= hardcopy_min_mm && w <= hardcopy_max_mm && h >= hardcopy_min_mm && h <= hardcopy_max_mm))
    return refuse("Width and height are millimetres from " + millimetres(hardcopy_min_mm) + " to " +
                  millimetres(hardcopy_max_mm) + ".");
  int landscape = 0, swap = 0;
  dialog_get_check_box(hardcopy_landscape_box, landscape);
  dialog_get_check_box(hardcopy_swap_box, swap);
  // r is written only after the last check has passed, and members without a control, such as
  // dots_per_mm, keep what the caller put there.
  r.device = device;
  r.path = path;
  r.width_mm = static_cast<float>(w);
  r.height_mm = static_cast<float>(h);
  r.landscape = landscape != 0;
  r.swap_black_white = swap != 0;
  return true;
}

}  // namespace

// Serves both as the ending added to a bare file name and as the pattern in the browse filter, so
// changing one changes the other.
const char* hardcopy_extension(HardcopyDevice d) {
  switch (d) {
    case HardcopyDevice::PostScript:
    case HardcopyDevice::Printer: return ".ps";
    case HardcopyDevice::Pdf: return ".pdf";
    case HardcopyDevice::Svg: return ".svg";
    case HardcopyDevice::Png: return ".png";
    case HardcopyDevice::Bmp: return ".bmp";
    case HardcopyDevice::Pcx: return ".pcx";
    case HardcopyDevice::Dxf: return ".dxf";
    case HardcopyDevice::Cgm: return ".cgm";
    case HardcopyDevice::Jpg: return ".jpg";
    case HardcopyDevice::Emf: return ".emf";
    case HardcopyDevice::Wmf: return ".wmf";
  }
  return "";
}

bool hardcopy_options(HardcopyRequest& request, const std::vector<HardcopyDevice>& devices, std::string_view title) {
  const std::vector<HardcopyDevice> list = offered_list(devices);
  // Remembered before loading, because the calls that read and write fields name no dialog and the
  // caller's own has to be selected again at the end.
  const int before = current_dialog();
  if (list.empty() || !dialog_load(options_dialog(request, list, title))) return false;
  bool ok = false;
  // Browse and a refused OK go round again with the entries still in the dialog; a button that is
  // neither OK nor Browse ends the loop with ok false.
  for (;;) {
    const int button = dialog_show();
    if (button == hardcopy_browse) {
      FileRequest f;
      f.flags = file_save | file_prompt | file_append_ext;
      f.title = std::string(title);
      f.filter = filter_of(list);
      // The option can be used directly as filter index because filter_of and the combo box are
      // built from the same list.
      dialog_get_option(hardcopy_device_field, f.filter_index);
      dialog_get_string(hardcopy_file_field, f.start_name);
      std::string name;
      // When no file is selected both fields stay untouched. Otherwise the filter is carried back
      // as the device, so picking "chosen" under pair 2 of PostScript and Wmf selects Wmf.
      if (select_file(f, name)) {
        dialog_put_string(hardcopy_file_field, name);
        dialog_put_option(hardcopy_device_field, f.filter_index);
      }
      continue;
    }
    if (button != hardcopy_ok) break;
    // Each OK works on a fresh copy, so request changes in one step on success and not at all on a
    // refusal or Cancel.
    HardcopyRequest r = request;
    if (read_options(list, title, r)) {
      request = r;
      ok = true;
      break;
    }
  }
  dialog_unload(hardcopy_dialog_id);
  // The previous dialog is selected again only if there was one and it is still loaded.
  if (before != 0 && before != hardcopy_dialog_id && dialog_loaded(before)) select_dialog(before);
  // Set after the boxes and file selections of the loop have run, so the value left behind is this
  // dialog's own result.
  set_last_exit_button(ok ? exit_ok : exit_cancel);
  return ok;
}

namespace detail {

// Works in two stages: the whole line is parsed into path and set first, and the dialog is touched
// only when every word was understood. A bad word thus leaves the fields as they were and the
// dialog waiting, with the reason in why.
bool hardcopy_dialog_answer(std::string_view options, std::string& why) {
  // The hardcopy dialog must be the top-most modal window (a box over it takes the answer).
  const std::vector<int>& modal = modal_windows();
  const WindowRecord* w = modal.empty() ? nullptr : find_window(modal.back());
  if (!w || w->kind != WindowKind::Dialog || w->dialog.id != hardcopy_dialog_id) {
    why = "no hardcopy dialog is shown";
    return false;
  }
  const int win = w->id;
  // PATH (double quotes keep blanks), then the option words.
  std::string_view rest = options;
  auto skip = [&] {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  skip();
  std::string path;
  // The quoted form has no escape character; the next quote ends the path. For "my plot" the
  // closing quote is at index 8, so 7 characters are taken.
  if (!rest.empty() && rest.front() == '"') {
    const size_t end = rest.find('"', 1);
    if (end == std::string_view::npos) {
      why = "unclosed quote";
      return false;
    }
    path = std::string(rest.substr(1, end - 1));
    rest.remove_prefix(end + 1);
  } else {
    const size_t end = rest.find_first_of(" \t");
    path = std::string(rest.substr(0, end));
    // npos means the path is the last word; remove_prefix must not be given more than the view
    // holds.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  // Catches a bare verb and "". A quoted run of blanks passes here and is refused by read_options
  // after trimming.
  if (path.empty()) {
    why = "no file named";
    return false;
  }
  const Control* device = nullptr;
  for (const Control& c : w->dialog.controls)
    if (c.id == hardcopy_device_field) device = &c;
  // The starting values mean "not mentioned", and such fields keep what the dialog shows. When a
  // word is repeated with another value, the last one wins.
  struct Set {
    bool size = false;
    std::string width, height;  // as typed
    int landscape = -1, swap = -1, option = 0;
  } set;
  for (skip(); !rest.empty(); skip()) {
    const size_t end = rest.find_first_of(" \t");
    const std::string word(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    double a = 0, b = 0;
    char tail[4] = {};
    if (word == "landscape" || word == "portrait") {
      set.landscape = word == "landscape";
    } else if (word == "swap-black-white" || word == "no-swap") {
      set.swap = word == "swap-black-white";
    } else if (std::sscanf(word.c_str(), "%lfx%lf%3s", &a, &b, tail) == 3 && std::string(tail) == "mm") {
      const size_t x = word.find('x');
      set.size = true;
      // The typed digits are passed on rather than a and b. In "210.5x99.25mm" x is 5 and the
      // length 13, so the height takes 13 - 5 - 3 = 5 characters, "99.25". The range is left to
      // read_options.
      set.width = word.substr(0, x);
      set.height = word.substr(x + 1, word.size() - x - 3);
    } else {
      bool known = false;
      // A device word counts only if that device's label is among the items of the shown combo
      // box; with PostScript and Wmf listed, "wmf" gives option 2 and "pdf" is refused.
      for (HardcopyDevice d : every_device)
        if (word == hardcopy_device_name(d) && device)
          for (size_t i = 0; i < device->items.size(); ++i)
            if (device->items[i] == device_label(d)) {
              set.option = static_cast<int>(i) + 1;
              known = true;
            }
      if (!known) {
        why = "unknown or not offered: " + word;
        return false;
      }
    }
  }
  dialog_user_value(win, hardcopy_file_field, path);
  if (set.option > 0) dialog_user_option(win, hardcopy_device_field, set.option);
  if (set.size) {
    dialog_user_value(win, hardcopy_width_field, set.width);
    dialog_user_value(win, hardcopy_height_field, set.height);
  }
  if (set.landscape >= 0) dialog_user_state(win, hardcopy_landscape_box, set.landscape);
  if (set.swap >= 0) dialog_user_state(win, hardcopy_swap_box, set.swap);
  // The button press is queued after the fields are filled, so the values are in place when
  // dialog_show reports OK and read_options reads them.
  Message m;
  m.kind = MessageKind::PushButton;
  m.window = win;
  m.dialog = hardcopy_dialog_id;
  m.value1 = hardcopy_ok;
  post_message(m);
  return true;
}

}  // namespace detail
}  // namespace korv::gui
