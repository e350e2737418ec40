/*
 * Loads a dialog under a caption naming its pattern, reduces a raw message to what a dialog loop
 * acts on, and puts a chosen file name into a field, selecting the caller's dialog again after
 * help or a file selection so that its loop can go on.
 */
#include "quillbox_dialog_common.h"

#include "korv_file_names.h"
#include "quillbox_run.h"
#include "quillbox_state.h"

namespace quillbox {

namespace gui = korv::gui;

bool Load_Pattern_Dialog(int id, const std::string& head, int p) {
  const auto& dialogs = gui::resource_set().dialogs;
  const auto it = dialogs.find(id);
  if (it == dialogs.end()) return false;
  gui::DialogRecord d = it->second;
  // The caption goes into a copy, so the shared resource keeps its own; 3 gives "Pattern  3" and
  // 12 gives "Pattern 12".
  d.caption = head + "Pattern " + (p < 10 ? " " : "") + std::to_string(p);
  return gui::dialog_load(d);
}

Dialog_Event Dialog_Message(const gui::Message& m, int dialog, const std::string& help_page) {
  if (m.kind == gui::MessageKind::CloseRequest) return Dialog_Event::Leave;
  if (m.kind == gui::MessageKind::FieldChanged) return Dialog_Event::Field;
  if (m.kind != gui::MessageKind::PushButton) return Dialog_Event::Other;
  if (m.value1 == 2) return Dialog_Event::Leave;
  if (m.value1 != 9) return Dialog_Event::Button;
  Show_Help_Page(help_page);
  gui::select_dialog(dialog);
  return Dialog_Event::Other;
}

void Browse_Into(int dialog, int page, int field, const std::string& filter, const std::string& extension) {
  gui::FileRequest r;
  r.flags = gui::file_prompt;
  r.filter = filter;
  r.title = "Pravelin Input Files";
  // The name is blanked first: a cancelled selection leaves it blank; a
  // chosen name holding no "." takes the extension.
  std::string name;
  if (gui::select_file(r, name) && !name.empty()) {
    if (name.find('.') == std::string::npos) name += extension;
  } else {
    name.clear();
  }
  // The field belongs to page, so page must be current while it is filled.
  gui::select_dialog(page);
  gui::dialog_put_string(field, name);
  gui::select_dialog(dialog);
}

}  // namespace quillbox
