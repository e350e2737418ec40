// densiview: the input-data dialog 116, eight tab pages that edit the job.
// OK reads every page into a scratch copy of the job; only when all pages
// read without error does the copy replace the job, so a refused OK leaves
// the job as it was.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "densiview_shell.h"
#include "fourier_input.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_gui.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"

namespace densiview {

namespace gui = korv::gui;

namespace {

// What a page function is asked to do: Init blanks the page for a new job, Write shows the job,
// Modify reacts to a changed field, Read takes the fields into Page_Data, and Button serves the
// page's browse button. A page ignores the actions it has no case for.
enum class Page_Action { Init, Write, Modify, Read, Button };

constexpr int main_dialog = 116, tab_control = 1002, title_field = 1147;
// The tab's pages from left to right: tab position 3 is page 104. The same order is used for
// filling and for reading, so it also decides which faulty page is reported first.
constexpr int page_order[8] = {102, 103, 104, 106, 118, 115, 109, 105};
constexpr int max_atoms = 800;

// What the pages read: the job and the shell's names, as a scratch copy.
struct Page_Data {
  Edit_Job job;
  std::string code, work_dir, listing;
  // Set by fail and not cleared by the pages; whoever runs the pages resets it.
  bool error = false;
  bool quiet = false;  // a failed read shows no box
};

std::string trim(const std::string& s) { return std::string(korv::trimmed(s)); }

std::string upper(std::string s) {
  // The detour over unsigned char matters because toupper is undefined for negative char values
  // other than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Marks the read as failed and tells the user unless the data is quiet. It does not stop the page,
// so callers return right after it, before they store the fields in question.
void fail(Page_Data& d, const std::string& text) {
  gui::info_error();
  d.error = true;
  if (d.quiet) return;
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, text, "Error Message");
}

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// The open-file dialog of a page's Browse button, starting in the working
// directory; the chosen name goes into the page's field.
bool browse(const char* title, const char* filter, const Page_Data& d, int page, int field) {
  gui::FileRequest r;
  r.title = title;
  r.filter = filter;
  r.flags = gui::file_change_dir;
  // The trailing slash marks the start name as a directory and not as a file to propose.
  r.start_name = d.work_dir.empty() ? std::string() : d.work_dir + "/";
  std::string name;
  if (!gui::select_file(r, name)) return false;
  // The page is selected again before the name is put, since field calls name no dialog and work
  // on the selected one. Only the field changes here; the job gets the name when the page is read.
  gui::select_dialog(page);
  gui::dialog_put_string(field, name);
  return true;
}

void Data_Files_Page(Page_Action a, Page_Data& d) {
  gui::select_dialog(102);
  switch (a) {
    case Page_Action::Init:
      gui::dialog_put_string(1028, "");
      gui::dialog_put_string(1078, "");
      gui::dialog_put_string(1049, "");
      gui::dialog_put_check_box(1063, 0);
      break;
    case Page_Action::Write:
      gui::dialog_put_string(1028, d.code);
      gui::dialog_put_check_box(1063, d.job.bin_mark ? 1 : 0);
      gui::dialog_put_string(1078, d.work_dir);
      gui::dialog_put_string(1049, d.listing);
      break;
    case Page_Action::Read: {
      std::string code, dir, out;
      int bin = 0;
      const bool ok = gui::dialog_get_string(1028, code) && gui::dialog_get_string(1078, dir) &&
                      gui::dialog_get_check_box(1063, bin) && gui::dialog_get_string(1049, out);
      // Everything is read into locals first, so a refused page leaves the data as it was. Only
      // the code has to be non-blank.
      if (!ok || trim(code).empty()) {
        fail(d, "Some fields are undefined on Data File Dialog");
        return;
      }
      d.code = trim(code);
      d.work_dir = trim(dir);
      d.job.bin_mark = bin == 1;
      d.listing = trim(out);
      break;
    }
    case Page_Action::Button: {
      // The dialog starts at the job's working directory; the field's text
      // becomes the job's only on OK.
      std::string chosen;
      if (gui::select_directory("Working Directory", d.work_dir, chosen)) {
        gui::select_dialog(102);
        gui::dialog_put_string(1078, chosen);
      }
      break;
    }
    default: break;
  }
}

void Cell_Page(Page_Action a, Page_Data& d) {
  gui::select_dialog(103);
  const int fields[6] = {1008, 1009, 1010, 1011, 1012, 1013};
  for (int i = 0; i < 6; ++i) {
    // Lengths are shown with four decimals and angles with three, so what the page reads back may
    // be coarser than the job's own value.
    const char* format = i < 3 ? "(f8.4)" : "(f8.3)";
    if (a == Page_Action::Init) gui::dialog_put_string(fields[i], "");
    if (a == Page_Action::Write) gui::dialog_put_real(fields[i], d.job.cell(i + 1), format);
  }
  if (a != Page_Action::Read) return;
  // Collected apart, so that one unreadable field does not leave a cell mixed from old and new
  // values.
  korv::Vec<float, 6> cell{};
  for (int i = 0; i < 6; ++i)
    if (!gui::dialog_get_real(fields[i], cell(i + 1))) {
      fail(d, "Some fields are undefined on Cell parameters");
      return;
    }
  d.job.cell = cell;
}

// Fills both symbol lists in table order, so that position i in either list is entry i of
// Spgr_Info. The rest of the page uses list positions as table indices, so entries must not be
// sorted or skipped here.
void fill_symbol_lists() {
  // The table may be gone, because a confirmed dialog removes it at its end.
  if (korv::Spgr_Info.size() < korv::Num_Spgr_Info) korv::set_spgr_info();
  std::vector<std::string> hm, hall;
  hm.reserve(korv::Num_Spgr_Info);
  hall.reserve(korv::Num_Spgr_Info);
  for (int i = 1; i <= korv::Num_Spgr_Info; ++i) {
    hm.push_back(trim(korv::Spgr_Info(i).HM));
    hall.push_back(trim(korv::Spgr_Info(i).Hall));
  }
  gui::dialog_put_items(1017, hm, 0);
  gui::dialog_put_items(1018, hall, 0);
}

// Option 1021 says how the group is chosen: 1 by its number (1020), 2 by the Hermann-Mauguin list
// (1017), 3 by the Hall list (1018). Modify keeps the three fields in step, so Read needs only the
// number or the first list.
void Space_Group_Page(Page_Action a, Page_Data& d, int field = 0) {
  gui::select_dialog(104);
  if (korv::Spgr_Info.size() < korv::Num_Spgr_Info) korv::set_spgr_info();
  switch (a) {
    case Page_Action::Init:
      fill_symbol_lists();
      gui::dialog_put_option(1021, 1);
      state(1017, false);
      state(1018, false);
      break;
    case Page_Action::Write: {
      fill_symbol_lists();
      gui::dialog_put_option(1021, 2);
      state(1020, false);
      state(1018, false);
      // The job's symbol, upper-cased, in its first 12 characters is looked
      // up among the Hermann-Mauguin symbols (12 characters each).
      int i = 0;
      // Pads or cuts to 12 characters, so that trailing blanks do not matter: "P 1 21/C 1" has 10
      // and gets two more.
      auto field12 = [](std::string t) {
        t.resize(12, ' ');
        return t;
      };
      const std::string wanted = field12(upper(d.job.spg_symbol));
      // The search stops at the first match, and a blank symbol matches nothing.
      for (int k = 1; k <= korv::Num_Spgr_Info && i == 0 && !trim(wanted).empty(); ++k)
        if (field12(korv::Spgr_Info(k).HM) == wanted) i = k;
      if (i > 0) {
        gui::dialog_put_integer(1020, korv::Spgr_Info(i).N);
        gui::dialog_put_option(1017, i);
        gui::dialog_put_option(1018, i);
      } else if (!d.quiet) {
        // Said, not an error: the page is shown with nothing chosen.
        gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, "Space Group undetermined", "Error Message");
      }
      break;
    }
    case Page_Action::Modify: {
      int option = 0, kind = 1;
      gui::dialog_get_option(1021, kind);
      if (field == 1017 || field == 1018) {
        gui::dialog_get_option(field, option);
        // An option of 0 means nothing is chosen; it must not be used as an index, so the number
        // becomes 0.
        gui::dialog_put_integer(1020, option > 0 ? korv::Spgr_Info(option).N : 0);
        gui::dialog_put_option(field == 1017 ? 1018 : 1017, option);
      } else if (field == 1020) {
        int n = 0;
        if (gui::dialog_get_integer(1020, n)) {
          // A number can belong to several table entries, one per setting; the first one is
          // chosen. If no entry has the number, first stays 0 and both lists lose their choice.
          int first = 0;
          for (int i = 1; i <= korv::Num_Spgr_Info && first == 0; ++i)
            if (korv::Spgr_Info(i).N == n) first = i;
          gui::dialog_put_option(1017, first);
          gui::dialog_put_option(1018, first);
        }
        gui::info_error();
      }
      // Just the field that belongs to the chosen kind is open.
      state(1020, kind == 1);
      state(1017, kind == 2);
      state(1018, kind == 3);
      break;
    }
    case Page_Action::Read: {
      int kind = 1, option = 0;
      gui::dialog_get_option(1021, kind);
      std::string symbol;
      if (kind == 1) {
        int n = 0;
        if (gui::dialog_get_integer(1020, n))
          for (int i = 1; i <= korv::Num_Spgr_Info && symbol.empty(); ++i)
            if (korv::Spgr_Info(i).N == n) symbol = trim(korv::Spgr_Info(i).HM);
      } else {
        // This serves the Hall choice too, because Modify copies every choice in list 1018 to list
        // 1017.
        gui::dialog_get_option(1017, option);
        if (option > 0) symbol = trim(korv::Spgr_Info(option).HM);
      }
      // Catches an unreadable number, a number not in the table and a list without a choice alike.
      if (symbol.empty()) {
        fail(d, "The SpaceGroup Information is undefined");
        return;
      }
      d.job.spg_symbol = symbol;
      break;
    }
    default: break;
  }
}

void Fourier_Page(Page_Action a, Page_Data& d) {
  gui::select_dialog(106);
  switch (a) {
    case Page_Action::Init:
      gui::dialog_put_option(1016, 1);
      gui::dialog_put_option(1019, 1);
      for (int c = 1025; c <= 1027; ++c) state(c, false);
      break;
    case Page_Action::Write: {
      // The option has six buttons, so a type outside 1 to 6 is shown as the nearest one.
      gui::dialog_put_option(1016, std::clamp(d.job.synthesis_type, 1, 6));
      gui::dialog_put_real(1014, d.job.f000, "(f10.3)");
      gui::dialog_put_real(1015, d.job.scale, "(f10.4)");
      // A single zero division is enough to count as automatic, and the three division fields are
      // then closed.
      const bool automatic = d.job.grid(1) == 0 || d.job.grid(2) == 0 || d.job.grid(3) == 0;
      gui::dialog_put_option(1019, automatic ? 1 : 2);
      for (int c = 1025; c <= 1027; ++c) {
        state(c, !automatic);
        // Fields 1025 to 1027 belong to grid(1) to grid(3).
        if (!automatic) gui::dialog_put_integer(c, d.job.grid(c - 1024));
      }
      break;
    }
    case Page_Action::Modify: {
      int g = 1;
      gui::dialog_get_option(1019, g);
      for (int c = 1025; c <= 1027; ++c) state(c, g == 2);
      break;
    }
    case Page_Action::Read: {
      int type = 1, g = 1;
      float f000 = 0, scale = 1;
      // Stays all zero when the automatic grid is chosen, which is the very state Write recognises
      // as automatic.
      korv::Vec3i grid{};
      bool ok = gui::dialog_get_option(1016, type) && gui::dialog_get_real(1014, f000) &&
                gui::dialog_get_real(1015, scale) && gui::dialog_get_option(1019, g);
      if (ok && g == 2)
        for (int c = 1025; c <= 1027; ++c) ok = gui::dialog_get_integer(c, grid(c - 1024)) && ok;
      if (!ok) {
        fail(d, "Some fields on Fourier FFT are undefined");
        return;
      }
      d.job.synthesis_type = type;
      d.job.f000 = f000;
      d.job.scale = scale;
      d.job.grid = grid;
      break;
    }
    default: break;
  }
}

// Shows at least three rows and gives state 1 to those in use. For n = 1, row 1 gets state 1 and
// rows 2 and 3 get state 2.
void atom_rows(int n) {
  const int rows = std::max(n, 3);
  gui::grid_rows(1007, rows);
  for (int r = 1; r <= rows; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "Atom %-3d", r);
    gui::grid_row_label(1007, r, label);
    gui::grid_row_state(1007, r, r <= n ? 1 : 2);
  }
}

void Atoms_Page(Page_Action a, Page_Data& d) {
  gui::select_dialog(118);
  switch (a) {
    case Page_Action::Init:
      for (int c : {1006, 1271, 1268, 1007}) state(c, false);
      break;
    case Page_Action::Write: {
      const int n = d.job.atoms.natoms;
      // A file name goes before the list: atoms that came with a file are shown as the file's
      // name, and the table stays closed.
      if (n > 0 && !trim(d.job.atom_file).empty()) {
        gui::dialog_put_option(1003, 2);
        state(1268, false);
        state(1007, false);
        gui::dialog_put_string(1006, d.job.atom_file);
      } else if (n > 0) {
        gui::dialog_put_option(1003, 3);
        state(1006, false);
        state(1271, false);
        state(1268, true);
        state(1007, true);
        gui::dialog_put_integer(1268, n);
        atom_rows(n);
        for (int r = 1; r <= n; ++r) {
          const korv::Atom_Type& at = d.job.atoms.atom(r);
          // The table shows the first four characters of a label, so "Fe12a" appears as "Fe12".
          gui::grid_put_cell(1007, 1, r, trim(at.label).substr(0, 4));
          for (int c = 1; c <= 3; ++c) gui::grid_put_cell_real(1007, c + 1, r, at.x(c), "(f8.4)");
          gui::grid_put_cell_real(1007, 5, r, at.occ, "(f8.4)");
          gui::grid_put_cell_real(1007, 6, r, at.biso, "(f8.4)");
        }
      } else {
        gui::dialog_put_option(1003, 1);
        for (int c : {1006, 1271, 1268, 1007}) state(c, false);
      }
      break;
    }
    case Page_Action::Modify: {
      int kind = 1, n = 0;
      gui::dialog_get_option(1003, kind);
      // A count that does not read, or is zero, keeps the table closed.
      const bool have_n = gui::dialog_get_integer(1268, n);
      gui::info_error();
      state(1006, kind == 2);
      state(1271, kind == 2);
      state(1268, kind == 3);
      state(1007, kind == 3 && have_n && n > 0);
      // Capped as in Read, so that the table never shows more rows than a read would take.
      if (kind == 3 && have_n && n > 0) atom_rows(std::min(n, max_atoms));
      break;
    }
    case Page_Action::Read: {
      int kind = 1;
      gui::dialog_get_option(1003, kind);
      if (kind == 1) {
        d.job.atom_file.clear();
        d.job.atoms = korv::Atom_List_Type{};
      } else if (kind == 2) {
        std::string name;
        if (!gui::dialog_get_string(1006, name) || trim(name).empty()) {
          fail(d, "Some fields on Atoms informations are undefined");
          return;
        }
        // Only the name is taken over; the atom list in the job stays as it is.
        d.job.atom_file = trim(name);
      } else {
        d.job.atom_file.clear();
        int n = 0;
        if (!gui::dialog_get_integer(1268, n)) {
          fail(d, "Some fields on Atoms informations are undefined");
          return;
        }
        // An entry of 900 is taken as 800, and a negative one as 0, which gives an empty list and
        // no error.
        n = std::clamp(n, 0, max_atoms);
        // The list is built apart and stored after its last row, so one blank cell refuses it
        // without touching the job's atoms.
        korv::Atom_List_Type atoms;
        atoms.natoms = n;
        atoms.atom = korv::Array1<korv::Atom_Type>(n);
        for (int r = 1; r <= n; ++r) {
          korv::Atom_Type& at = atoms.atom(r);
          std::string label;
          double v[5] = {};
          bool ok = gui::grid_get_cell(1007, 1, r, label) && !trim(label).empty();
          // The call stands before "&& ok", so the remaining cells are read even after one has
          // failed.
          for (int c = 0; c < 5; ++c) ok = gui::grid_get_cell_real(1007, c + 2, r, v[c]) && ok;
          if (!ok) {
            fail(d, "Some fields on Atoms informations are undefined");
            return;
          }
          at.label = korv::fixed_text(trim(label), 20);
          for (int c = 1; c <= 3; ++c) at.x(c) = static_cast<float>(v[c - 1]);
          at.occ = static_cast<float>(v[3]);
          at.biso = static_cast<float>(v[4]);
        }
        d.job.atoms = atoms;
      }
      break;
    }
    case Page_Action::Button: browse("Load Atoms File", "Fourier Atoms File|*.atm|", d, 118, 1006); break;
  }
}

// Entry i is the field of columns(i + 1). The numbers do not ascend: 1131 holds the seventh
// column, so the order here must stay as it is.
constexpr int column_fields[9] = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};
constexpr int limit_fields[3] = {1077, 1149, 1150};

void Reflections_Page(Page_Action a, Page_Data& d) {
  gui::select_dialog(115);
  switch (a) {
    case Page_Action::Init:
      // In a new job these fields stay closed until a reflection file has been chosen with the
      // browse button.
      for (int c : column_fields) state(c, false);
      for (int c : limit_fields) state(c, false);
      break;
    case Page_Action::Write: {
      gui::dialog_put_string(1050, d.job.reflection_file);
      const float limits[3] = {d.job.smin, d.job.smax, d.job.sigma_factor};
      for (int i = 0; i < 3; ++i) {
        state(limit_fields[i], true);
        gui::dialog_put_real(limit_fields[i], limits[i], "(f8.3)");
      }
      for (int i = 0; i < 9; ++i) {
        state(column_fields[i], true);
        gui::dialog_put_integer(column_fields[i], d.job.columns(i + 1));
      }
      break;
    }
    case Page_Action::Read: {
      std::string name;
      gui::dialog_get_string(1050, name);
      // The name is tested before the numbers, so a page without a file gives the message about
      // the file and not the one about undefined fields.
      if (trim(name).empty()) {
        fail(d, "You need select a reflection file");
        return;
      }
      float limits[3] = {};
      korv::Vec<int, 9> columns{};
      bool ok = true;
      for (int i = 0; i < 3; ++i) ok = gui::dialog_get_real(limit_fields[i], limits[i]) && ok;
      for (int i = 0; i < 9; ++i) ok = gui::dialog_get_integer(column_fields[i], columns(i + 1)) && ok;
      if (!ok) {
        fail(d, "Some fields are undefined on Reflections Information");
        return;
      }
      d.job.reflection_file = trim(name);
      d.job.smin = limits[0];
      d.job.smax = limits[1];
      d.job.sigma_factor = limits[2];
      d.job.columns = columns;
      break;
    }
    case Page_Action::Button:
      if (browse("Load Reflections File", "Fourier Reflections File|*.fou|", d, 115, 1050)) {
        for (int c : column_fields) state(c, true);
        for (int c : limit_fields) state(c, true);
      }
      break;
    default: break;
  }
}

void Peaks_Page(Page_Action a, Page_Data& d, int field) {
  gui::select_dialog(109);
  switch (a) {
    case Page_Action::Init: state(1030, false); break;
    case Page_Action::Write:
      // The box follows the number of peaks, not peak_search: a job with n_peaks = 0 shows it
      // unticked.
      gui::dialog_put_check_box(1031, d.job.n_peaks > 0 ? 1 : 0);
      if (d.job.n_peaks > 0) {
        gui::dialog_put_integer(1030, d.job.n_peaks);
        // Shown for information; Read does not take this name back.
        gui::dialog_put_string(1123, d.code + ".pks");
      }
      break;
    case Page_Action::Modify: {
      if (field != 1031) break;
      int on = 0;
      gui::dialog_get_check_box(1031, on);
      state(1030, on == 1);
      gui::dialog_put_string(1123, on == 1 ? "codefil.pks" : "");
      break;
    }
    case Page_Action::Read: {
      int on = 0, n = 0;
      // The number is asked for only when the box is ticked, so an empty closed field does not
      // refuse the page.
      if (!gui::dialog_get_check_box(1031, on) || (on == 1 && !gui::dialog_get_integer(1030, n))) {
        fail(d, "Some fields are undefined on Peaks Dialog");
        return;
      }
      d.job.peak_search = on == 1;
      // Unticking the box drops the number, so the page shows an unticked box when it is next
      // written.
      d.job.n_peaks = on == 1 ? n : 0;
      break;
    }
    default: break;
  }
}

// Edits list_option, which packs two boxes into one number: 1 for box 1064, 2 for box 1118, 3 for
// both. The three distance limits belong to box 1118.
void Output_Page(Page_Action a, Page_Data& d, int field) {
  gui::select_dialog(105);
  const int reals[3] = {1119, 1122, 1126};
  switch (a) {
    case Page_Action::Init:
      for (int c : reals) state(c, false);
      break;
    case Page_Action::Write: {
      const int o = d.job.list_option;
      gui::dialog_put_check_box(1064, o == 1 || o == 3 ? 1 : 0);
      gui::dialog_put_check_box(1118, o >= 2 ? 1 : 0);
      for (int i = 0; i < 3; ++i) {
        if (o == 0) state(reals[i], false);
        if (o < 2) continue;
        state(reals[i], true);
        gui::dialog_put_real(reals[i], d.job.dist_limits(i + 1), "(f8.3)");
      }
      break;
    }
    case Page_Action::Modify: {
      if (field != 1118) break;
      int geo = 0;
      gui::dialog_get_check_box(1118, geo);
      for (int c : reals) state(c, geo == 1);
      break;
    }
    case Page_Action::Read: {
      int list = 0, geo = 0;
      // Starts from the job's limits, which therefore survive a read with box 1118 unticked.
      korv::Vec3f limits = d.job.dist_limits;
      bool ok = gui::dialog_get_check_box(1064, list) && gui::dialog_get_check_box(1118, geo);
      if (ok && geo == 1)
        for (int i = 0; i < 3; ++i) ok = gui::dialog_get_real(reals[i], limits(i + 1)) && ok;
      if (!ok) {
        fail(d, "Some fields are undefined on List Information");
        return;
      }
      // The reverse of Write: both boxes ticked give 1 + 2 = 3, and box 1118 alone gives 2.
      d.job.list_option = (list == 1 ? 1 : 0) + (geo == 1 ? 2 : 0);
      d.job.dist_limits = limits;
      break;
    }
    default: break;
  }
}

// The single way into the pages, so that the dialog can run any action over page_order. The field
// number matters only to the pages that tell their fields apart in Modify.
void page(int number, Page_Action a, Page_Data& d, int field = 0) {
  switch (number) {
    case 102: Data_Files_Page(a, d); break;
    case 103: Cell_Page(a, d); break;
    case 104: Space_Group_Page(a, d, field); break;
    case 106: Fourier_Page(a, d); break;
    case 118: Atoms_Page(a, d); break;
    case 115: Reflections_Page(a, d); break;
    case 109: Peaks_Page(a, d, field); break;
    case 105: Output_Page(a, d, field); break;
    default: break;
  }
}

}  // namespace

// Runs the dialog from loading to closing. Page number 0 starts a new job with blank pages, -1
// counts as an edit of the title alone, and any number in page_order brings that page to the top.
// Edits collect in the copy d; a confirmed dialog then copies it to Job and the shell's names.
// Callers learn the outcome from Shell.Cancel and Shell.Job_Modified.
void Input_Data_Dialog(int page_number) {
  Shell.Cancel = false;
  if (page_number != 0) Shell.Job_Modified = false;
  Page_Data d;
  d.job = Job;
  d.code = Shell.File_Code;
  d.work_dir = Shell.Working_Directory;
  d.listing = Shell.Listing_File;
  if (page_number == 0) {
    d.job = Edit_Job{};
    Reset_Edit_Job(d.job);
    d.job.title.clear();
  }
  if (!gui::dialog_load(main_dialog)) return;
  // Every page is filled before the dialog is shown, because OK reads them all, including those
  // the user never opens.
  for (int p : page_order) page(p, page_number == 0 ? Page_Action::Init : Page_Action::Write, d);
  // The page functions leave their own dialog selected, so the title field needs the main one
  // back.
  gui::select_dialog(main_dialog);
  gui::dialog_put_string(title_field, page_number == 0 ? std::string() : d.job.title);
  // The fields as they read before any edit: OK keeps the job's own value
  // of each field that still reads so.
  Page_Data shown = d;
  // On a new job the blank pages fail this read, which is expected and must not raise message
  // boxes.
  shown.quiet = true;
  for (int p : page_order) {
    shown.error = false;
    // Unlike the read on OK, this one goes on to the next page after a failure, so that each
    // page's starting values are recorded as far as they read.
    page(p, Page_Action::Read, shown);
  }
  gui::select_dialog(main_dialog);
  std::string shown_title;
  gui::dialog_get_string(title_field, shown_title);
  shown.job.title = trim(shown_title).substr(0, 80);
  for (int i = 0; i < 8; ++i)  // the tab counts its pages from 1
    if (page_order[i] == page_number) gui::dialog_tab_on_top(tab_control, i + 1);
  // Field messages are switched on after the fields have been filled and off again before the
  // dialog is unloaded.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  bool done = false;
  while (!done) {
    const gui::Message m = gui::wait_message();
    int position = 1;
    gui::select_dialog(main_dialog);
    gui::dialog_tab_get(tab_control, position);
    // The clamp keeps the index valid if the tab reports a position outside 1 to 8; position 0
    // would give page 102.
    const int on_top = page_order[std::clamp(position, 1, 8) - 1];
    switch (m.kind) {
      case gui::MessageKind::FieldChanged:
        page(on_top, Page_Action::Modify, d, m.value1);
        break;
      case gui::MessageKind::CloseRequest: Shell.Cancel = true; done = true; break;
      case gui::MessageKind::PushButton:
        if (m.value1 == 2) {
          Shell.Cancel = true;
          done = true;
        } else if (m.value1 == 1 && Shell.Error) {
          // An error left by an earlier step: this OK reads nothing and
          // clears it; the next OK reads the pages.
          Shell.Error = false;
        } else if (m.value1 == 1) {
          // The pages read into a copy of d, because both d.job and the values first shown are
          // still needed for the comparison that follows.
          Page_Data r = d;
          std::string title;
          gui::dialog_get_string(title_field, title);
          // The title holds 80 characters: the first 80 typed.
          r.job.title = trim(title.substr(0, std::min<size_t>(title.size(), 80)));
          for (int p : page_order) {
            // Stops at the first page that fails, so the user gets one message box per OK.
            if (r.error) break;
            page(p, Page_Action::Read, r);
          }
          // Guards against rounding by the display formats: a cell length of 5.64004 is shown as
          // 5.6400, and if nobody edits the field the job keeps 5.64004.
          r.job = Edited_Job(d.job, shown.job, r.job);
          d = r;
          // The failure is still known from r; d itself must start the next OK without it, or the
          // loop over the pages would stop at once.
          d.error = false;
          if (!r.error) {
            done = true;
          } else {
            // The title and the pages read before the one that failed
            // have changed the job, also when the dialog is then cancelled.
            Job = d.job;
            Shell.Edit_Unsaved = true;
            Shell.File_Code = d.code;
            Shell.Working_Directory = d.work_dir;
            Shell.Listing_File = d.listing;
          }
        } else if (m.value1 == 1082 && on_top == 102) {
          page(102, Page_Action::Button, d);
        } else if (m.value1 == 1271 && (on_top == 118 || on_top == 115)) {
          page(on_top, Page_Action::Button, d);
        }
        break;
      default: break;
    }
    // When no more input can come, waiting again would never end the dialog. It then counts as
    // cancelled, unless an OK has just been accepted in this same pass.
    if (gui::input_ended()) {
      Shell.Cancel = !done || Shell.Cancel;
      done = true;
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(main_dialog);
  if (Shell.Cancel) return;
  // Frees the space-group table; the next use of the space-group page sets it up again.
  korv::remove_spgr_info();
  const bool title_only = page_number == -1;
  Job = d.job;
  Shell.Edit_Unsaved = true;
  Shell.File_Code = d.code;
  Shell.Working_Directory = d.work_dir;
  Shell.Listing_File = d.listing;
  if (page_number != 0) Shell.Job_Modified = true;
  // A confirmed change (New leaves the flag as it was).
  if (!Shell.Job_Modified) return;
  // A change of the title alone leaves the plot command as it was; any other confirmed edit closes
  // it. Run, save and print are opened in both cases.
  if (!title_only) gui::menu_set_enabled(cmd_plot, false);
  gui::menu_set_enabled(cmd_run, true);
  gui::menu_set_enabled(cmd_save, true);
  gui::menu_set_enabled(cmd_print_file, true);
}

}  // namespace densiview
