#include "lattiview_program.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>

#include "korv_gl.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_string_utilities_basics.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "lattiview_atoms.h"
#include "lattiview_bonds.h"
#include "lattiview_elements.h"
#include "lattiview_moments.h"
#include "lattiview_polyhedra.h"

namespace lattiview {

namespace gui = korv::gui;
namespace gl = korv::gl;
namespace fs = std::filesystem;

// Each component of the lamp's direction, the foot of the axes and a k
// vector is a finite number; wider ones than their fields show are shown
// as stars.
constexpr double Lamp_Limit = 3.0e38;
constexpr float K_Limit = 3.0e38f;

void Forget_Lists(Scene& s) {
  for (auto& a : s.atoms) a.list = 0;
  for (auto& b : s.bonds) b.list = 0;
  for (auto& p : s.polyhedra) {
    p.list = 0;
    for (auto& r : p.records) r.lists.clear();
  }
  for (auto& m : s.moments) {
    m.list_base = m.envelope_base = 0;
    m.envelope_lists = 0;
  }
  s.cell.list = s.axes.list = 0;
  s.atoms_group = s.bonds_group = s.polyhedra_group = s.moments_group = 0;
}

// Frees the lists of the scene being replaced.
void delete_lists(Scene& s) {
  auto del = [](unsigned l) {
    if (l != 0) gl::delete_lists(l, 1);
  };
  for (auto& a : s.atoms) del(a.list);
  for (auto& b : s.bonds) del(b.list);
  for (auto& p : s.polyhedra) {
    del(p.list);
    for (auto& r : p.records)
      for (unsigned l : r.lists) del(l);
  }
  for (auto& m : s.moments) {
    del(m.list_base);
    if (m.envelope_lists > 0) gl::delete_lists(m.envelope_base, m.envelope_lists);
  }
  for (unsigned l : {s.cell.list, s.axes.list, s.atoms_group, s.bonds_group, s.polyhedra_group, s.moments_group}) del(l);
  Forget_Lists(s);
}

namespace {

// What the last step did, kept for the caller; the window shows the file
// in the control bar only.
void show_status(Program& p, const std::string& text) { p.status = text; }


// Makes the control bar the current dialog; false when it is not shown.
bool select_bar(const Program& p) {
  if (!p.control_bar || !gui::dialog_loaded(Control_Bar)) return false;
  gui::select_dialog(Control_Bar);
  return true;
}

void set_title(Program& p) {
  Show_File_Status(p);
  if (!p.has_window) return;
  gui::set_window_title(0, "Lattiview Ver-2.0");
}

// Takes a freshly read scene in place of the shown one.
void take_scene(Program& p, Scene&& fresh) {
  delete_lists(p.scene);
  p.scene = std::move(fresh);
  p.scene.box_changed = p.scene.cell_changed = p.scene.group_changed = true;
  p.redraw = true;
  if (p.has_window) Fill_Viewer_Dialogs(p);
}

}  // namespace

bool Open_File(Program& p, const std::string& file, bool show_box) {
  // Read into a copy, so that a file that does not open leaves the scene
  // shown.  What the file does not set stays as it was: the axes (shown or
  // hidden), the background, and the cell for a file without a CELL line.
  Scene fresh = p.scene;
  Forget_Lists(fresh);
  Quaternion q = Quaternion_Identity();
  const std::string refusal = korv::io::input_file_refusal(file);
  LVS_Read_Report r;
  if (refusal.empty()) r = Read_LVS_File(fresh, file, &q);
  if (!r.opened) {
    std::string text = "The file " + file + " cannot be opened.";
    if (!refusal.empty()) text = "The file " + file + " cannot be read: " + refusal + ".";
    else if (!r.warnings.empty()) text = r.warnings[0];  // a file that is no text
    if (show_box && p.has_window)
      gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, text, "Lattiview");
    show_status(p, text);
    return false;
  }
  fresh.View_Quaternion = q;
  take_scene(p, std::move(fresh));
  p.file = file;
  p.modified = false;
  if (!r.warnings.empty()) {
    std::string text = std::to_string(r.warnings.size()) + " line(s) refused:\n";
    for (size_t i = 0; i < r.warnings.size() && i < 12; ++i) text += r.warnings[i] + "\n";
    if (show_box && p.has_window) gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, text, "Lattiview");
    show_status(p, r.warnings[0]);
  } else {
    show_status(p, "Read " + file);
  }
  set_title(p);
  return true;
}

constexpr int box_fields[6] = {1015, 1017, 1019, 1021, 1023, 1025};

bool Continuous_Step(Program& p) {
  // Read again on every idle pass (a file being rewritten gets ten tries to
  // open), the view kept; the limits of the Box limits dialog then stand
  // over the file's box.
  // A file that does not open (a folder, a blank name) leaves the scene
  // with the trivial group, as every failed read does.
  delete_lists(p.scene);
  Read_LVS_File(p.scene, p.file, nullptr, true);
  p.scene.box_changed = p.scene.cell_changed = p.scene.group_changed = true;
  if (gui::dialog_loaded(103)) {
    gui::select_dialog(103);
    float b[6] = {};
    bool ok = true;
    for (int i = 0; i < 6; ++i) ok = gui::dialog_get_real(box_fields[i], b[i]) && ok;
    if (ok) Set_Scene_Box(p.scene, b[0], b[1], b[2], b[3], b[4], b[5]);
  }
  show_status(p, "READ CONTINUOUS");
  Show_File_Status(p);
  p.redraw = true;
  return true;
}

Quaternion Drag_Rotation(int dx, int dy, int width) {
  float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  if (len == 0 || width <= 0) return Quaternion_Identity();
  float angle = 180.0f * len / static_cast<float>(width);
  // Screen y runs down: a drag to the right turns about +y, down about +x.
  return Quaternion_From_Axis_Angle(angle, Vec3f{{static_cast<float>(dy), static_cast<float>(dx), 0}});
}

// The pan is in pixels: a picture of another width moves by its share.
static Draw_Settings Settings_For_Size(const Program& p, int width) {
  Draw_Settings set = p.settings;
  const double f = static_cast<double>(width) / std::max(1, p.width);
  set.pan_x = static_cast<int>(std::lround(set.pan_x * f));
  set.pan_y = static_cast<int>(std::lround(set.pan_y * f));
  return set;
}

bool Export_Image(Program& p, const std::string& path, std::string& reason) {
  if (!gl::gl_offscreen_begin(600, 480, reason)) return false;
  // The off-screen context has lists of its own.
  Scene copy = p.scene;
  Forget_Lists(copy);
  copy.group_changed = true;  // every list again, the polyhedra's too
  Draw_State d;
  Draw_Scene(copy, d, Settings_For_Size(p, 600), 600, 480, false);
  bool ok = gl::gl_offscreen_save(path, reason);
  if (p.has_window) gl::gl_select(0, 0, true);
  return ok;
}

namespace {

void draw(Program& p) {
  if (!p.has_window) return;
  if (!gl::gl_select(0, 0, true)) return;
  Draw_Scene(p.scene, p.draw, p.settings, p.width, p.height, true);
  p.redraw = false;
}

void edited(Program& p) {
  p.modified = true;
  p.redraw = true;
  set_title(p);
}

// An editor window open on the file (the one of Edit, or one opened before
// a Close) holds it: the scene is not written under it.
bool held_by_editor(const std::string& name) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id);
        w && !w->editor_path.empty() && korv::io::same_file(w->editor_path, name))
      return true;
  return false;
}

bool save_as(Program& p, bool ask) {
  std::string name = p.file;
  // A scene read from another kind of file (a keyword file) is saved under
  // a name asked for: the file read is not written over in another form.
  const bool other_kind = !name.empty() && !korv::extension_is(name, "lvs");
  if (ask || name.empty() || other_kind) {
    gui::FileRequest r;
    r.flags = gui::file_save | gui::file_prompt | gui::file_append_ext;
    r.title = "Save Lattiview files";
    r.filter = "Lattiview Input File|*.lvs;*.klf|";
    r.start_name = other_kind ? korv::with_extension(p.file, ".lvs") : p.file;
    if (!gui::select_file(r, name)) return false;
  }
  Save_Error_State err;
  // Saved over the file read: the user's comments and other lines stay.
  const bool over_the_file_read = !p.file.empty() && korv::io::same_file(name, p.file);
  if (!Save_LVS_File(p.scene, name, p.scene.View_Quaternion, err, held_by_editor(name), over_the_file_read)) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, err.message, "Lattiview");
    show_status(p, err.message);
    return false;
  }
  p.file = name;
  p.modified = false;
  show_status(p, "Saved " + name);
  set_title(p);
  return true;
}

// Colour components and transparency as trackbar positions: 100 times the
// value, truncated.
int percent(float v) { return static_cast<int>(100.0f * v); }

// The list editors: each dialog's list ends with an entry for a new item;
// choosing an entry shows the item on the tab pages; Insert adds a new item
// (the new-item entry chosen), Delete removes the chosen one.

// The entry chosen in list of dialog (0: none).
int list_choice(int dialog, int list) {
  gui::select_dialog(dialog);
  int n = 0;
  gui::dialog_get_option(list, n);
  return n;
}

// A real field read; a field that holds no number is named in a box.
bool read_real(int field, const char* name, float& v) {
  if (gui::dialog_get_real(field, v)) return true;
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, std::string("The field ") + name + " holds no number.",
                   "Lattiview");
  return false;
}

void Show_Selected_Atom(Program& p);
void Show_Selected_Bond(Program& p);

// The eight colour controls of the atoms' Display page: labels, then
// trackbars (red, green, blue, alpha).
constexpr int atom_colour_labels[] = {1121, 1122, 1123, 1104};
constexpr int atom_colour_bars[] = {1124, 1125, 1126, 1105};
constexpr int bond_colour_labels[] = {1159, 1160, 1161, 1162};
constexpr int bond_colour_bars[] = {1163, 1164, 1165, 1166};

// The colour of an item on a Display page: the trackbars at its components
// in percent, enabled with their labels unless the colour is the default.
void show_colour(const Colour& c, bool own, const int (&labels)[4], const int (&bars)[4]) {
  for (size_t i = 0; i < 4; ++i) {
    gui::trackbar_put(bars[i], percent(c[i]));
    gui::dialog_field_state(bars[i], own ? 1 : 0);
    gui::dialog_field_state(labels[i], own ? 1 : 0);
  }
}

// List 1069 from the scene, the last atom chosen (none when there is none)
// and shown.
void Refresh_Atoms_Dialog(Program& p) {
  gui::select_dialog(107);
  const auto names = Get_Atom_Names(p.scene);
  gui::dialog_put_items(1069, names, static_cast<int>(names.size()) - 1);
  Show_Selected_Atom(p);
}

void Show_Selected_Atom(Program& p) {
  p.shown_atom = list_choice(107, 1069);
  const Scene_Atom_Type a = Get_Scene_Atom(p.scene, p.shown_atom);
  gui::select_dialog(109);
  gui::dialog_put_string(1080, korv::trimmed(a.label));
  gui::dialog_put_string(1081, korv::trimmed(a.symbol));
  for (int i = 1; i <= 3; ++i) gui::dialog_put_real(1081 + i, a.position(i), "(f9.5)");
  gui::dialog_put_integer(1085, a.n);
  gui::select_dialog(114);
  gui::dialog_put_check_box(1101, a.hidden ? 0 : 1);
  gui::dialog_put_real(1103, a.radius, "(f7.4)");
  gui::dialog_put_option(1107, a.default_colour ? 1 : 2);
  show_colour(a.colour, !a.default_colour, atom_colour_labels, atom_colour_bars);
}

// A change on the atoms' dialog or its pages: the field the focus left and
// the one it entered, both the same for a change that keeps the focus (a
// new choice of the list or radio group, a trackbar moved).  The radius
// acts on every change of its field (typed and left, or its arrows),
// "Show atom" also as it is entered (a click both enters and ticks it).  It acts on the atom the pages show (the
// list's choice may have moved on by the time a left field is seen).
void atom_field_changed(Program& p, int field, int entered) {
  const bool kept = field == entered;
  Scene& s = p.scene;
  const int n = p.shown_atom;
  const bool atom = n >= 1 && n <= static_cast<int>(s.atoms.size());
  gui::select_dialog(114);
  Atom_Changes c;
  if (kept && field == 1069) {
    Show_Selected_Atom(p);
    return;
  }
  if (kept && field == 1107) {
    int from = 1;
    gui::dialog_get_option(1107, from);
    if (from == 1) {
      c.use_table_colour = true;
      Modify_Scene_Atom(s, n, c);
      if (atom) edited(p);
      Show_Selected_Atom(p);
    } else {
      for (size_t i = 0; i < 4; ++i) {
        gui::dialog_field_state(atom_colour_bars[i], 1);
        gui::dialog_field_state(atom_colour_labels[i], 1);
      }
    }
    return;
  }
  if (!atom) return;
  const Scene_Atom_Type& a = s.atoms[static_cast<size_t>(n - 1)];
  if (kept && std::find(std::begin(atom_colour_bars), std::end(atom_colour_bars), field) != std::end(atom_colour_bars)) {
    Colour colour{};
    for (size_t i = 0; i < 4; ++i) {
      int v = 0;
      gui::trackbar_get(atom_colour_bars[i], v);
      colour[i] = static_cast<float>(v) / 100.0f;
    }
    c.colour = &colour;
    Modify_Scene_Atom(s, n, c);
    edited(p);
  } else if (field == 1101 || entered == 1101) {
    int shown = 1;
    gui::dialog_get_check_box(1101, shown);
    const bool hidden = shown == 0;
    if (hidden != a.hidden) {
      c.hidden = &hidden;
      Modify_Scene_Atom(s, n, c);
      edited(p);
    }
  }
  if (field == 1103 || entered == 1103) {
    float r = 0;
    if (!gui::dialog_get_real(1103, r) || r == a.radius) return;
    c.radius = &r;
    Modify_Scene_Atom(s, n, c);
    edited(p);
  }
}

// Insert (1070): a new atom from the pages when "-New atom-" is chosen (its
// colour the table's), else the chosen atom rewritten, with the fields as
// they are read.  A blank label is refused: the saved ATOM line would read
// back with the symbol as its label.  The list then shows the last atom.
void Insert_Atom_From_Dialog(Program& p) {
  Scene& s = p.scene;
  const int n = list_choice(107, 1069);
  const int count = static_cast<int>(s.atoms.size());
  std::string label, symbol;
  Vec3f pos{};
  float r = 0;
  int show = 1, from = 1;
  gui::select_dialog(109);
  gui::dialog_get_string(1080, label);
  gui::dialog_get_string(1081, symbol);
  if (!read_real(1082, "x", pos(1)) || !read_real(1083, "y", pos(2)) || !read_real(1084, "z", pos(3))) return;
  gui::select_dialog(114);
  if (!read_real(1103, "Radius", r)) return;
  gui::dialog_get_check_box(1101, show);
  gui::dialog_get_option(1107, from);
  label = korv::trimmed(label).substr(0, 10);
  const std::string sym = korv::fixed_text(korv::trimmed(symbol), 2);
  if (n < 1 || n > count + 1) {
    Refresh_Atoms_Dialog(p);
    return;
  }
  if (label.empty()) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                     "An atom needs a label: the saved file would read its symbol as the label.", "Lattiview");
    return;
  }
  if (n == count + 1) {
    Add_Scene_Atom(s, label, sym, pos, 0.5f, r, show == 0);
  } else {
    Atom_Changes c;
    c.label = &label, c.symbol = &sym, c.position = &pos, c.radius = &r;
    c.use_table_colour = from == 1;
    Modify_Scene_Atom(s, n, c);
  }
  edited(p);
  Refresh_Atoms_Dialog(p);
}

// Delete (1071): the chosen atom removed (the new-atom entry removes none).
void Delete_Atom_From_Dialog(Program& p) {
  Scene& s = p.scene;
  const int n = list_choice(107, 1069);
  if (n >= 1 && n <= static_cast<int>(s.atoms.size())) {
    Delete_Scene_Atom(s, n);
    edited(p);
  }
  Refresh_Atoms_Dialog(p);
}

// List 1139 from the scene, the last rule chosen and shown.
void Refresh_Bonds_Dialog(Program& p) {
  gui::select_dialog(112);
  const auto names = Get_Bond_Names(p.scene);
  gui::dialog_put_items(1139, names, static_cast<int>(names.size()) - 1);
  Show_Selected_Bond(p);
}

void Show_Selected_Bond(Program& p) {
  const Bond_Spec_Type r = Get_Bond_Spec(p.scene, list_choice(112, 1139));
  gui::select_dialog(115);
  gui::dialog_put_option(1144, r.by_symbol ? 1 : 2);
  gui::dialog_put_string(1168, korv::trimmed(r.name1));
  gui::dialog_put_string(1169, korv::trimmed(r.name2));
  gui::dialog_put_real(1149, r.minimum, "(f7.4)");
  gui::dialog_put_real(1150, r.maximum, "(f7.4)");
  gui::select_dialog(116);
  gui::dialog_put_check_box(1154, r.hidden ? 0 : 1);
  gui::dialog_put_real(1156, r.radius, "(f7.4)");
  gui::dialog_put_option(1157, r.own_colour ? 2 : 1);
  show_colour(r.colour, r.own_colour, bond_colour_labels, bond_colour_bars);
}

// Insert (1142): only with "-New bond-" chosen, a rule by symbols or labels
// from the pages, its colours the atoms'.  An existing rule is changed by
// deleting it and inserting a new one.
void Insert_Bond_From_Dialog(Program& p) {
  Scene& s = p.scene;
  const int n = list_choice(112, 1139);
  if (n != static_cast<int>(s.bonds.size()) + 1) return;
  std::string n1, n2;
  float dmin = 0, dmax = 0, radius = 1;
  int by = 1, show = 1;
  gui::select_dialog(115);
  gui::dialog_get_option(1144, by);
  gui::dialog_get_string(1168, n1);
  gui::dialog_get_string(1169, n2);
  if (!read_real(1149, "Min distance", dmin) || !read_real(1150, "Max distance", dmax)) return;
  gui::select_dialog(116);
  if (!read_real(1156, "Radius", radius)) return;
  gui::dialog_get_check_box(1154, show);
  n1 = korv::trimmed(n1).substr(0, 10);
  n2 = korv::trimmed(n2).substr(0, 10);
  const bool added = by == 1 ? Add_Bond_By_Symbols(s, n1, n2, dmin, dmax, radius, show == 0)
                             : Add_Bond_By_Labels(s, n1, n2, dmin, dmax, radius, show == 0);
  if (added) edited(p);
  Refresh_Bonds_Dialog(p);
}

// Delete (1140): the chosen rule removed (the new-bond entry removes none).
void Delete_Bond_From_Dialog(Program& p) {
  Scene& s = p.scene;
  const int n = list_choice(112, 1139);
  if (n >= 1 && n <= static_cast<int>(s.bonds.size())) {
    Delete_Bond_Spec(s, n);
    edited(p);
  }
  Refresh_Bonds_Dialog(p);
}

// The propagation vectors of dialog 110: "n- kx ky kz" (number in two
// columns, components in 7 with 3 decimals) and "-New k vector-" last,
// which is chosen.
void Refresh_K_Vector_List(Program& p) {
  gui::select_dialog(110);
  std::vector<std::string> r;
  int i = 0;
  for (const auto& k : p.scene.magnetic.kvectors) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d- ", ++i);
    r.push_back(korv::fixed_text(num + fmt_real(k(1), 7, 3) + fmt_real(k(2), 7, 3) + fmt_real(k(3), 7, 3), 80));
  }
  r.push_back(korv::fixed_text("-New k vector-", 80));
  gui::dialog_put_items(1113, r, static_cast<int>(r.size()));
}

// The magnetic lattice, shown (a letter chosen in the list changes nothing:
// the moments are generated with the file's), and the vectors.
void Refresh_Magnetic_Phase_Dialog(Program& p) {
  gui::select_dialog(110);
  const std::string letters = "PABCIRF";
  const size_t letter = letters.find(p.scene.magnetic.lattice);
  gui::dialog_put_option(1110, letter == std::string::npos ? 0 : static_cast<int>(letter) + 1);
  Refresh_K_Vector_List(p);
}

// The chosen vector into kx, ky, kz (the new-vector entry puts none).
void show_selected_k_vector(Program& p) {
  const int n = list_choice(110, 1113);
  const auto& ks = p.scene.magnetic.kvectors;
  if (n < 1 || n > static_cast<int>(ks.size())) return;
  for (int i = 1; i <= 3; ++i) gui::dialog_put_real(1116 + i, ks[static_cast<size_t>(n - 1)](i), "(f8.4)");
}

// Insert (1120) appends at the new-vector entry, else replaces the chosen
// vector; Delete (1112) removes the chosen one.
void k_vector_button(Program& p, int button) {
  Scene& s = p.scene;
  const int n = list_choice(110, 1113);
  const int nk = static_cast<int>(s.magnetic.kvectors.size());
  if (button == 1120) {
    Vec3f k{};
    if (!read_real(1117, "kx", k(1)) || !read_real(1118, "ky", k(2)) || !read_real(1119, "kz", k(3))) return;
    for (int i = 1; i <= 3; ++i)
      if (!(std::abs(k(i)) <= K_Limit)) {
        gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                         std::string("The field k") + "xyz"[i - 1] + " must be a finite number.", "Lattiview");
        return;
      }
    if (n == nk + 1) Add_K_Vector(s, k);
    else if (n >= 1 && n <= nk) Replace_K_Vector(s, n, k);
    else return;
    edited(p);
    Refresh_K_Vector_List(p);
    show_selected_k_vector(p);
  } else if (button == 1112 && n >= 1 && n <= nk) {
    Delete_K_Vector(s, n);
    edited(p);
    Refresh_K_Vector_List(p);
    show_selected_k_vector(p);
  }
}

// The symmetry dialog: the group's symbols and system, and its operators
// listed (read-only) in the grid, one numbered row each.
// A group the builder could not read: "--Non valid--", "-NA-" and the one
// operator X,Y,Z.
void fill_symmetry_not_valid() {
  gui::dialog_put_string(1008, "--Non valid--");
  for (int f : {1061, 1057, 1059}) gui::dialog_put_string(f, "-NA-");
  gui::grid_rows(1012, 1);
  gui::grid_row_label(1012, 1, "  1");
  gui::grid_put_cell(1012, 1, 1, "X,Y,Z");
}

// The symbol and the operators of the scene's group (none before a group
// is set); the operator list is disabled and the symbol chosen.
void fill_symmetry(const Scene& s) {
  if (!s.has_group) {
    gui::grid_rows(1012, 0);
    return;
  }
  if (s.group.Multiplicity < 1) {
    fill_symmetry_not_valid();
    return;
  }
  std::string hm(korv::trimmed(s.group.HM_Symbol));
  gui::dialog_put_string(1008, hm.empty() ? std::string(korv::trimmed(s.group.Hall_Symbol)) : hm);
  gui::dialog_put_string(1061, hm);
  gui::dialog_put_string(1057, korv::trimmed(s.group.Hall_Symbol));
  gui::dialog_put_string(1059, korv::trimmed(s.group.Crystal_System));
  const int n = s.group.Multiplicity;
  gui::grid_rows(1012, n);
  for (int i = 1; i <= n; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%3d", i);
    gui::grid_row_label(1012, i, label);
    gui::grid_put_cell(1012, 1, i, korv::trimmed(s.group.SymopSymb(i)));
  }
  gui::dialog_field_state(1012, gui::field_disabled);
  gui::dialog_put_option(1009, 1);
}

void fill_symmetry_dialog(Program& p) { fill_symmetry(p.scene); }

// The choice between the symbol and the generators enables the one and
// disables the other (with_labels: the label of the symbol and the list of
// the generators too, as a change of the choice does).
void symmetry_choice_states(bool with_labels) {
  int choice = 1;
  gui::dialog_get_option(1009, choice);
  const bool symbol = choice == 1;
  gui::dialog_field_state(1008, symbol ? gui::field_enabled : gui::field_disabled);
  gui::dialog_field_state(1011, symbol ? gui::field_disabled : gui::field_enabled);
  if (!with_labels) return;
  gui::dialog_field_state(1007, symbol ? gui::field_enabled : gui::field_disabled);
  gui::dialog_field_state(1012, symbol ? gui::field_disabled : gui::field_enabled);
}

// OK: the group of the symbol, always the symbol's (a blank one changes
// nothing).  A symbol the group builder cannot read leaves the scene what
// the builder made of it, and the dialog says so.
bool apply_symmetry(Program& p) {
  Scene& s = p.scene;
  symmetry_choice_states(false);
  std::string symbol;
  gui::dialog_get_string(1008, symbol);
  if (korv::trimmed(symbol).empty()) return true;
  const bool read = Set_Scene_SpaceGroup(s, korv::trimmed(symbol));
  edited(p);
  gui::select_dialog(102);
  fill_symmetry(s);
  Update_All_Atom_Positions(s);
  Show_Selected_Atom(p);  // the multiplicity follows the group
  gui::select_dialog(102);
  return read;
}


void fill_box(Program& p) {
  Ensure_Scene_Box(p.scene);
  for (int i = 0; i < 6; ++i) gui::dialog_put_real(box_fields[i], p.scene.box[static_cast<size_t>(i)], "(f7.2)");
}

// A change of any of the six limits, and OK: the box as the spinners show
// it (each within -Box_Limit ... Box_Limit).
bool apply_box(Program& p) {
  gui::select_dialog(103);
  float b[6];
  for (int i = 0; i < 6; ++i) {
    if (!gui::dialog_get_real(box_fields[i], b[i])) return false;
    b[i] = std::clamp(b[i], -Box_Limit, Box_Limit);
  }
  Set_Scene_Box(p.scene, b[0], b[1], b[2], b[3], b[4], b[5]);
  edited(p);
  p.redraw = true;
  return true;
}

constexpr int cell_fields[6] = {1029, 1031, 1033, 1035, 1037, 1039};

void fill_cell(Program& p) {
  const Scene& s = p.scene;
  if (!s.has_cell) return;
  const float v[6] = {s.cell.a, s.cell.b, s.cell.c, s.cell.alpha, s.cell.beta, s.cell.gamma};
  for (int i = 0; i < 6; ++i) gui::dialog_put_real(cell_fields[i], v[i], "(f10.4)");
}

// OK: a length or angle of 0 or less is ignored, the cell kept; other
// values that make no cell (no volume) are refused with a box.
bool apply_cell(Program& p) {
  float v[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) gui::dialog_get_real(cell_fields[i], v[i]);
  for (float x : v)
    if (x <= 0.0f) return false;
  if (Set_Scene_Cell(p.scene, Vec3f{{v[0], v[1], v[2]}}, Vec3f{{v[3], v[4], v[5]}})) {
    edited(p);
    return true;
  }
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                   "These lengths and angles make no cell; the cell is kept.", "Cell parameters");
  return false;
}

// The graphics (117), lamp (118) and moment-arrow (120) dialogs: their
// values shown; a change of a control acts at once (Dialog_Field_Changed),
// and OK hands each control to it again, the lamp's direction last.
void fill_settings(Program& p, int dialog) {
  const Draw_Settings& set = p.settings;
  switch (dialog) {
    case 117:
      gui::trackbar_put(1171, set.quality);
      gui::trackbar_put(1175, set.shininess);
      for (int i = 0; i < 3; ++i) gui::trackbar_put(1181 + i, percent(set.specular[static_cast<size_t>(i)]));
      break;
    case 118:
      for (int i = 0; i < 3; ++i) {
        gui::dialog_put_real(1189 + i, set.light_position[static_cast<size_t>(i)], "(f8.4)");
        gui::trackbar_put(1196 + i, percent(set.light_diffuse[static_cast<size_t>(i)]));
      }
      break;
    case 120:
      gui::trackbar_put(1202, percent(1 - set.shaft_fraction));
      gui::trackbar_put(1203, percent(set.arrow_width));
      gui::trackbar_put(1207, percent(set.moment_radius));
      break;
    default: break;
  }
}
void fill_graphics(Program& p) { fill_settings(p, 117); }
void fill_lamp(Program& p) { fill_settings(p, 118); }
void fill_arrows(Program& p) { fill_settings(p, 120); }

bool apply_settings(Program& p, int dialog, std::initializer_list<int> fields) {
  for (int f : fields) Dialog_Field_Changed(p, dialog, f);
  Apply_Dialog_On_Enter(p, dialog, 1);
  return true;
}
bool apply_graphics(Program& p) { return apply_settings(p, 117, {1171, 1175, 1181, 1182, 1183}); }
// Three fields of the current dialog, each a number within +-Lamp_Limit,
// into v; false after a box naming the first that is not ("<what> X must
// be ...", the letter from axes).
bool three_within_99(const int (&fields)[3], const std::string& what, const char* axes, const char* title,
                     double (&v)[3]) {
  for (int i = 0; i < 3; ++i) {
    if (gui::dialog_get_real(fields[i], v[i]) && std::abs(v[i]) <= Lamp_Limit) continue;
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                     what + axes[i] + " must be a finite number.", title);
    return false;
  }
  return true;
}

// OK: each component of the lamp's direction a number within +-Lamp_Limit.
bool apply_lamp(Program& p) {
  gui::select_dialog(118);
  double direction[3];
  if (!three_within_99({1189, 1190, 1191}, "The lamp's ", "XYZ", "Lamp", direction)) return false;
  return apply_settings(p, 118, {1196, 1197, 1198});
}
// The radius first: the width is checked against it.
bool apply_arrows(Program& p) { return apply_settings(p, 120, {1207, 1203, 1202}); }

// The Axes and Magnetic symmetry operators dialogs are shown as they are:
// nothing fills them and nothing they hold is taken.
void show_only(Program&) {}

void list_moments(Program& p) {
  std::string text;
  List_Magnetic_Moments(p.scene, text);
  // temp.dat of the working directory, written anew each time.
  const fs::path out = "temp.dat";
  std::string reason;
  if (!korv::io::write_file_replacing(out.string(), text, reason)) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, reason, "Lattiview");
    return;
  }
  show_status(p, "Moments listed in " + out.string());
  // The whole listing, in a scrolling window of fixed pitch so that its
  // columns line up; a window left open shows the new listing.
  if (p.moments_view < 0 || !gui::find_window(p.moments_view) || !gui::editor_show_file(p.moments_view, out.string())) {
    gui::EditorOptions o;
    o.read_only = true;
    o.title = "Latti-View Magnetic list";
    o.width = 760, o.height = 520;
    p.moments_view = gui::open_editor_window(0, out.string(), o);
  }
  if (p.moments_view >= 0) gui::text_scroll_to(p.moments_view, 1, 1);  // from its head
  else
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, "The file " + out.string() + " cannot be read.",
                     "Lattiview");
}

void export_image(Program& p) {
  gui::FileRequest r;
  r.flags = gui::file_save | gui::file_prompt | gui::file_append_ext;
  r.title = "Save as Bitmap";
  r.filter = "Bitmap file|*.bmp|";
  std::string name;
  if (!gui::select_file(r, name)) return;
  std::string reason;
  if (!Export_Image(p, name, reason)) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, "The image was not written: " + reason, "Lattiview");
    return;
  }
  show_status(p, "Image written to " + name);
  p.redraw = true;
}

// The list editors beside the view: atoms (107), bond rules (112) and
// propagation vectors (110), shown modeless; their buttons come to the
// main loop.
constexpr int list_dialogs[] = {107, 112, 110};

bool dialog_shown(int dialog) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id))
      if (w->kind == gui::WindowKind::Dialog && w->dialog.id == dialog) return true;
  return false;
}

// Shown as they were left: Open and Reload fill them.
void show_list_dialog(Program& p, int dialog) {
  if (!gui::dialog_loaded(dialog) && !gui::dialog_load(dialog)) return;
  if (!dialog_shown(dialog)) {
    gui::select_dialog(dialog);
    gui::dialog_show(gui::ShowMode::Modeless);
  }
  select_bar(p);
}

// The dialogs of the scene's symmetry, box, cell, axes and magnetic
// operators, beside the view too: filled from the scene after Open; OK
// applies them and closes (a refused value keeps the dialog open).  The
// axes and magnetic operators dialogs are neither filled nor read.
struct Beside_Dialog {
  int dialog;
  void (*fill)(Program& p);
  bool (*apply)(Program& p);  // nullptr: shown only
};
constexpr Beside_Dialog beside_dialogs[] = {{102, fill_symmetry_dialog, apply_symmetry}, {103, fill_box, apply_box},
                                            {105, fill_cell, apply_cell},             {106, show_only, nullptr},
                                            {111, show_only, nullptr},  {117, fill_graphics, apply_graphics},
                                            {118, fill_lamp, apply_lamp},             {120, fill_arrows, apply_arrows}};

const Beside_Dialog* beside_dialog(int dialog) {
  for (const auto& b : beside_dialogs)
    if (b.dialog == dialog) return &b;
  return nullptr;
}

void show_beside(Program& p, int dialog) {
  const Beside_Dialog* b = beside_dialog(dialog);
  if (!b || (!gui::dialog_loaded(dialog) && !gui::dialog_load(dialog))) return;
  gui::select_dialog(dialog);
  if (!dialog_shown(dialog)) gui::dialog_show(gui::ShowMode::Modeless);
  select_bar(p);
}

// A push button of a list editor or a dialog beside the view; false when
// the dialog is none of them.
bool list_dialog_button(Program& p, int dialog, int button) {
  if (const Beside_Dialog* b = beside_dialog(dialog)) {
    gui::select_dialog(dialog);
    // OK applies what the dialog shows and leaves it open; Cancel hides it.
    if (button == 1 && b->apply) b->apply(p);
    if (button == 2) gui::dialog_hide(dialog);
    select_bar(p);
    return true;
  }
  if (std::find(std::begin(list_dialogs), std::end(list_dialogs), dialog) == std::end(list_dialogs)) return false;
  gui::select_dialog(dialog);
  if (button == 2) gui::dialog_hide(dialog);
  if (dialog == 107 && button == 1070) Insert_Atom_From_Dialog(p);
  if (dialog == 107 && button == 1071) Delete_Atom_From_Dialog(p);
  if (dialog == 112 && button == 1142) Insert_Bond_From_Dialog(p);
  if (dialog == 112 && button == 1140) Delete_Bond_From_Dialog(p);
  if (dialog == 110) k_vector_button(p, button);
  select_bar(p);
  return true;
}

// Handles one command; false ends the program.
bool command(Program& p, int c) {
  Scene& s = p.scene;
  switch (c) {
    case cmd_open:
    case cmd_open_button: {
      gui::FileRequest r;
      r.flags = gui::file_must_exist;
      r.title = "Open Lattiview files";
      r.filter = "Lattiview Input File (*.lvs or *.klf))|*.lvs;*.klf|";
      std::string name;
      if (gui::select_file(r, name)) Open_File(p, name);
      return true;
    }
    case cmd_reload:
      if (!p.file.empty()) {
        Quaternion keep = s.View_Quaternion;
        if (Open_File(p, p.file)) p.scene.View_Quaternion = keep;
      }
      return true;
    case cmd_save:
    case cmd_save_button: save_as(p, false); return true;
    case cmd_save_as:
    case cmd_save_as_button: save_as(p, true); return true;
    case cmd_export: export_image(p); return true;
    case cmd_close: Close_Scene(p); return true;
    case cmd_exit: return false;  // it never asks about unsaved changes
    case cmd_atoms:
    case cmd_bonds:
    case cmd_kvectors: show_list_dialog(p, c == cmd_atoms ? 107 : c == cmd_bonds ? 112 : 110); return true;
    case cmd_symmetry: show_beside(p, 102); return true;
    case cmd_box: show_beside(p, 103); return true;
    case cmd_cell_dialog: show_beside(p, 105); return true;
    case cmd_graphics: show_beside(p, 117); return true;
    case cmd_moment_dialog: show_beside(p, 120); return true;
    case cmd_lamp: show_beside(p, 118); return true;
    case cmd_axes_dialog: show_beside(p, 106); return true;
    case cmd_magnetic_operators: show_beside(p, 111); return true;
    // The toolbar's show and hide buttons.
    case cmd_hide_cell: s.cell.hidden = true, s.box_changed = p.redraw = true; return true;
    case cmd_single_cell:
    case cmd_multiple_cells:
      s.cell.hidden = false;
      s.cell.repeat = c == cmd_multiple_cells;
      s.box_changed = p.redraw = true;
      return true;
    case cmd_show_axes:
    case cmd_hide_axes: s.axes.hidden = c == cmd_hide_axes, s.box_changed = p.redraw = true; return true;
    // The atom and bond editors show the chosen item's "Show" box again.
    case cmd_show_atoms:
    case cmd_hide_atoms:
    case cmd_show_h:
    case cmd_hide_h:
      if (c == cmd_show_atoms || c == cmd_hide_atoms) Set_All_Atoms_NoDisplay(s, c == cmd_hide_atoms);
      else Set_Hydrogen_NoDisplay(s, c == cmd_hide_h);
      s.box_changed = p.redraw = true;
      if (gui::dialog_loaded(107)) Show_Selected_Atom(p);
      select_bar(p);
      return true;
    case cmd_show_bonds:
    case cmd_hide_bonds:
      Set_All_Bonds_NoDisplay(s, c == cmd_hide_bonds), s.box_changed = p.redraw = true;
      if (gui::dialog_loaded(112)) Show_Selected_Bond(p);
      select_bar(p);
      return true;
    case cmd_show_moments:
    case cmd_hide_moments: Set_Moments_Hidden(s, c == cmd_hide_moments), s.box_changed = p.redraw = true; return true;
    case cmd_cell_colour:
    case cmd_background: {
      // Each chosen component c of 0 ... 255 becomes c/256; the colour
      // chosen for the cell when no cell exists is dropped.
      Colour& target = c == cmd_cell_colour ? s.cell.edge_colour : s.clear_colour;
      auto byte = [](float v) { return std::clamp(static_cast<int>(std::lround(v * 256.0f)), 0, 255); };
      int rgb = byte(target[0]) + 256 * byte(target[1]) + 65536 * byte(target[2]);
      if (!gui::select_colour(rgb, rgb)) return true;
      if (c == cmd_cell_colour && !s.has_cell) return true;
      target = Colour{static_cast<float>(rgb & 255) / 256.0f, static_cast<float>((rgb >> 8) & 255) / 256.0f,
                      static_cast<float>((rgb >> 16) & 255) / 256.0f, 1.0f};
      s.box_changed = true;
      edited(p);
      return true;
    }
    case cmd_edit_file: {
      if (p.file.empty() || (p.editor >= 0 && gui::find_window(p.editor))) return true;
      gui::EditorOptions o;
      o.title = "Edition of file: " + p.file;
      p.editor = gui::open_editor_window(0, p.file, o);
      if (p.editor < 0)
        gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Stop, 1, "The file " + p.file + " cannot be read.", "Lattiview");
      return true;
    }
    case cmd_list_moments: list_moments(p); return true;
    case cmd_manual: {
      const char* root = std::getenv("PRAVELIN");
      if (!root || std::string_view(korv::trimmed(root)).empty()) return true;
      std::string page = std::string(korv::trimmed(root)) + "/Html/lattiview.html";
      if (gui::help_show(page) < 0)
        gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, "The help page " + page + " is missing.", "Help");
      return true;
    }
    case cmd_about:
      // Loaded afresh and shown modal each time.
      if (gui::dialog_load(108)) gui::dialog_show();
      return true;
    default: return true;
  }
}

void mouse(Program& p, const gui::Message& m) {
  if (m.kind == gui::MessageKind::MouseDown) {
    if (m.value1 == 4 || m.value1 == 5) return;  // the wheel: nothing
    p.drag_button = m.value1;
    p.last_x = m.x, p.last_y = m.y;
    p.track_start = Trackball_Point(m.x, m.y, p.width, p.height);
    if (!p.settings.coarse) Set_Low_Quality(p.draw, p.settings);
    return;
  }
  if (m.kind == gui::MessageKind::MouseMove && p.drag_button != 0) {
    Drag_Step(p, p.Mouse_Mode, m.x, m.y);
    return;
  }
  if (m.kind == gui::MessageKind::MouseUp) {
    p.drag_button = 0;
    if (p.settings.coarse) {
      Set_High_Quality(p.draw, p.settings);
      p.redraw = true;
    }
  }
}

}  // namespace

void Drag_Step(Program& p, int mode, int x, int y) {
  if (mode == 1) {
    const Vec3f now = Trackball_Point(x, y, p.width, p.height);
    p.scene.View_Quaternion = Quaternion_Product(Trackball_Rotation(p.track_start, now), p.scene.View_Quaternion);
    p.track_start = now;
  } else if (mode == 2) {
    // The shown extent grows by 5 % for a move down the window.
    p.settings.zoom *= y > p.last_y ? 1.05f : 0.95f;
  } else {
    Pan_Scene(p.settings, p.last_x, p.last_y, x, y);
  }
  p.last_x = x, p.last_y = y;
  p.redraw = true;
}

void Show_File_Status(Program& p) {
  if (!select_bar(p)) return;
  gui::dialog_put_string(1006, p.Read_Continuous ? std::string("READ CONTINUOUS") : p.file);
}

void Close_Scene(Program& p) {
  if (p.file.empty()) return;
  if (p.has_window && gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1,
                                       "Do you want to save the changes ?", "Save") == gui::exit_yes)
    save_as(p, false);
  Scene& s = p.scene;
  delete_lists(s);
  Reset_Scene_Box(s);
  Reset_Scene_SpaceGroup(s);
  Clear_Scene_Atoms(s);
  Clear_Bond_Specs(s);
  Clear_Moment_Sets(s);
  s.objects_stale = s.box_changed = s.cell_changed = s.group_changed = true;
  // Edit opens the file again; an editor window already open stays and
  // keeps its own Save and close.
  p.editor = -1;
  p.modified = false;
  p.redraw = true;
  if (p.has_window) Fill_Viewer_Dialogs(p);
  set_title(p);
}

bool List_Editor_Field_Changed(Program& p, int dialog, int left, int entered) {
  const bool kept = left == entered;
  if (dialog == 107 || dialog == 109 || dialog == 113 || dialog == 114) {
    atom_field_changed(p, left, entered);
  } else if (dialog == 112 || dialog == 115 || dialog == 116) {
    if (kept && left == 1139) Show_Selected_Bond(p);
  } else if (dialog == 110) {
    if (kept && left == 1113) show_selected_k_vector(p);
  } else {
    return false;
  }
  select_bar(p);
  return true;
}

void Dialog_Field_Changed(Program& p, int dialog, int field, int entered) {
  if (List_Editor_Field_Changed(p, dialog, field, entered)) return;
  Draw_Settings& set = p.settings;
  if (dialog == Control_Bar) {
    if (!select_bar(p)) return;
    int mode = 1, follow = 0;
    if (gui::dialog_get_option(1002, mode) && mode >= 1 && mode <= 3) p.Mouse_Mode = mode;
    gui::dialog_get_check_box(1208, follow);
    p.Read_Continuous = follow != 0;
    Show_File_Status(p);
    return;
  }
  if (!gui::dialog_loaded(dialog)) return;
  if (dialog == 102) {
    gui::select_dialog(102);
    symmetry_choice_states(true);
    select_bar(p);
    return;
  }
  if (dialog == 103) {
    apply_box(p);
    select_bar(p);
    return;
  }
  gui::select_dialog(dialog);
  int v = 0;
  double x = 0;
  const bool track = gui::trackbar_get(field, v);
  if (dialog == 117 && track) {
    if (field == 1171) Set_Graphic_Quality(p.draw, set, v);
    if (field == 1175 && v >= 0 && v <= 128) set.shininess = v;
    if (field >= 1181 && field <= 1183 && v >= 0 && v <= 100) set.specular[static_cast<size_t>(field - 1181)] = v / 100.0f;
  } else if (dialog == 118) {
    if (field >= 1189 && field <= 1191 && gui::dialog_get_real(field, x) && std::abs(x) <= Lamp_Limit)
      set.light_position[static_cast<size_t>(field - 1189)] = static_cast<float>(x);
    if (field >= 1196 && field <= 1198 && track && v >= 0 && v <= 100)
      set.light_diffuse[static_cast<size_t>(field - 1196)] = v / 100.0f;
  } else if (dialog == 120 && track) {
    if (field == 1202) Set_Arrow_Length(p.draw, set, v);
    if (field == 1203) Set_Arrow_Width(p.draw, set, v);
    if (field == 1207) Set_Moment_Radius(p.draw, set, v);
  }
  p.redraw = true;
  select_bar(p);
}

void Apply_Dialog_On_Enter(Program& p, int dialog, int field) {
  if (dialog == Control_Bar) {
    Dialog_Field_Changed(p, dialog, field);
  } else if (dialog == 118) {
    // The lamp's direction, each component a finite single-precision number.
    if (!gui::dialog_loaded(118)) return;
    gui::select_dialog(118);
    std::array<double, 3> v{};
    bool ok = true;
    for (int i = 0; i < 3; ++i)
      ok = gui::dialog_get_real(1189 + i, v[static_cast<size_t>(i)]) && std::abs(v[static_cast<size_t>(i)]) <= Lamp_Limit && ok;
    if (ok)
      for (int i = 0; i < 3; ++i) p.settings.light_position[static_cast<size_t>(i)] = static_cast<float>(v[static_cast<size_t>(i)]);
    p.redraw = true;
    select_bar(p);
  }
}

void Show_Scene(Program& p) { draw(p); }

std::string Start_File_Name(std::string_view argument) {
  std::string name(argument);
  if (name.empty()) return name;
  const std::string upper = korv::u_case(name);
  const size_t last = std::string(korv::trimmed(upper)).size();
  if (upper[0] == '"') name[0] = ' ';
  if (last >= 1 && upper[last - 1] == '"') name[last - 1] = ' ';
  name.erase(0, name.find_first_not_of(' '));  // left-adjusted
  name = std::string(korv::trimmed(name));
  if (upper.find(".LVS") == std::string::npos && upper.find(".KLF") == std::string::npos) name += ".lvs";
  return name;
}

std::string Unattended_Refusal(const std::string& start_file, const Run_Options& options) {
  if (start_file.empty()) return "no file to draw: nothing written";
  std::error_code ec;
  if (const std::string why = korv::io::input_file_refusal(start_file); !why.empty())
    return "the file " + start_file + " cannot be read: " + why + ": nothing written";
  if (!fs::is_regular_file(start_file, ec)) return "the file " + start_file + " cannot be opened: nothing written";
  if (fs::file_size(start_file, ec) == 0) return "the file " + start_file + " is empty: nothing written";
  std::vector<std::string> outputs = options.exports;
  if (!options.snapshot.empty()) outputs.push_back(options.snapshot);
  for (const std::string& o : outputs)
    if (korv::io::same_file(o, start_file)) return o + " is named like the file drawn: refused, nothing written";
  return {};
}

int Viewer_Main(const std::string& resource_file, const std::string& start_file, const Run_Options& options) {
  const bool unattended = !options.snapshot.empty() || !options.exports.empty();
  if (unattended) {
    const std::string why = Unattended_Refusal(start_file, options);
    if (!why.empty()) {
      std::fprintf(stderr, "lattiview: %s\n", why.c_str());
      return 1;
    }
  }
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return 1;
  Program p;
  // 80 % of the screen, where the kit puts it.
  const gui::ScreenSize screen = gui::screen_size();
  gui::open_main_window({"Lattiview Ver-2.0", -1, -1, screen.width * 4 / 5, screen.height * 4 / 5, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  gui::toolbar_show(0, 1, 30102);
  gui::toolbar_show(0, 2, 30101);
  p.has_window = true;
  if (const gui::WindowRecord* w = gui::find_window(0)) {
    if (w->width > 0) p.width = w->width;
    if (w->height > 0) p.height = w->height;
  }
  gui::enable_message(gui::MessageKind::MouseMove, true);
  gui::enable_message(gui::MessageKind::MouseUp, true);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  // The splash picture for two seconds, the window served meanwhile, a
  // little below the middle of the screen; not before an image written
  // without a user.
  if (!unattended) gui::splash_show(119, 2000, (screen.width - 483) / 2, (screen.height - 427) / 2 + 42);
  Load_Viewer_Dialogs(p);
  if (gui::dialog_load(Control_Bar)) {
    gui::dialog_show(gui::ShowMode::Modeless);
    p.control_bar = true;
  }
  std::string reason;
  if (!gl::gl_select(0, 0, true, reason))
    show_status(p, "No OpenGL: " + reason);
  else
    Init_Scene(p.scene);
  if (!start_file.empty() && !Open_File(p, start_file) && unattended) {
    std::fprintf(stderr, "lattiview: the file %s cannot be opened: nothing written\n", start_file.c_str());
    return 1;
  }
  set_title(p);
  draw(p);
  if (unattended) {
    gui::pause_serving(300);
    gui::Message m;
    while (gui::poll_message(m))
      if (m.kind == gui::MessageKind::Resize && m.window == 0 && m.x > 0 && m.y > 0) p.width = m.x, p.height = m.y;
    draw(p);
    int status = 0;
    if (!options.snapshot.empty() && !gui::gui_backend().snapshot(0, options.snapshot)) {
      std::fprintf(stderr, "lattiview: cannot write %s\n", options.snapshot.c_str());
      status = 1;
    }
    for (const auto& e : options.exports) {
      std::string why;
      if (!Export_Image(p, e, why)) {
        std::fprintf(stderr, "lattiview: %s not written: %s\n", e.c_str(), why.c_str());
        status = 1;
      }
    }
    return status;
  }
  for (;;) {
    gui::Message m;
    if (p.Read_Continuous) {
      // Polled: the file is read again whenever no message waits.
      if (!gui::poll_message(m)) {
        if (gui::input_ended()) break;
        if (Continuous_Step(p)) draw(p);
        continue;
      }
    } else {
      m = gui::wait_message();
    }
    if (gui::editor_handle(m)) {  // the editor window's own commands and its close
      if (p.editor >= 0 && !gui::find_window(p.editor)) p.editor = -1;
      if (p.moments_view >= 0 && !gui::find_window(p.moments_view)) p.moments_view = -1;
      draw(p);
      continue;
    }
    switch (m.kind) {
      case gui::MessageKind::Command:
        if (!command(p, m.value1)) return 0;
        break;
      case gui::MessageKind::CloseRequest:
        if (m.window == 0) {
          return 0;
        } else if (const gui::WindowRecord* w = gui::find_window(m.window); w && w->kind == gui::WindowKind::Dialog) {
          list_dialog_button(p, w->dialog.id, 2);
        }
        break;
      case gui::MessageKind::Resize:
        if (m.window == 0 && m.x > 0 && m.y > 0) p.width = m.x, p.height = m.y;
        p.redraw = true;
        break;
      case gui::MessageKind::Expose: p.redraw = true; break;
      case gui::MessageKind::MouseDown:
      case gui::MessageKind::MouseMove:
      case gui::MessageKind::MouseUp: mouse(p, m); break;
      case gui::MessageKind::FieldChanged:
        Dialog_Field_Changed(p, m.dialog, m.value1, m.value2);
        break;
      case gui::MessageKind::PushButton:
        if (m.dialog == Control_Bar && m.value1 == 1005) p.settings.pan_x = p.settings.pan_y = 0, p.redraw = true;
        list_dialog_button(p, m.dialog, m.value1);
        break;
      default: break;
    }
    // Every message ends with a whole redraw, also one that changed nothing.
    draw(p);
  }
  return 0;
}

void Load_Viewer_Dialogs(Program& p) {
  // Loaded once, for the whole run; the tab pages come with 107 and 112.
  for (int d : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 119, 120}) gui::dialog_load(d);
  Fill_Viewer_Dialogs(p);
}

void Fill_Viewer_Dialogs(Program& p) {
  Show_File_Status(p);
  const auto fill = [&p](int dialog, void (*put)(Program&)) {
    if (!gui::dialog_loaded(dialog)) return;
    gui::select_dialog(dialog);
    put(p);
  };
  fill(102, fill_symmetry_dialog);
  fill(105, fill_cell);
  fill(103, fill_box);
  if (gui::dialog_loaded(107)) Refresh_Atoms_Dialog(p);
  if (gui::dialog_loaded(112)) Refresh_Bonds_Dialog(p);
  if (gui::dialog_loaded(110)) Refresh_Magnetic_Phase_Dialog(p);
  fill(117, fill_graphics);
  fill(118, fill_lamp);
  fill(120, fill_arrows);
  select_bar(p);
}

}  // namespace lattiview
