/*
 * Runs the dialog that turns a crystal structure and eight calculation parameters into a keyword
 * file. An import reads a structure file into PDF_Dialog_State and shows it as three editable
 * texts. Save and Run go the other way: they fetch the fields, rebuild the structure from the
 * texts with Read_PDF_Structure_Texts and only then call Write_PDF_KLF_File, which writes from the
 * state. The texts in the fields therefore decide what is saved, including edits made after an
 * import.
 */
#include "curvidex_pdf_keywords.h"

#include <cmath>

#include "curvidex_dialog_loop.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities_basics.h"
#include "korv_structure_files.h"
#include "korv_structure_files_dispatch.h"
#include "korv_structure_files_lines.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex {

namespace gui = korv::gui;

PDF_Dialog_State_Type PDF_Dialog_State;

namespace {

constexpr int Dlg_PDF = 184, Cell_Field = 1709, Group_Field = 1373, Atoms_Field = 1687, Radiation = 1700,
              Output_Field = 1707;
// Entry k belongs to the pointer that parameter() returns for k, so both lists must keep the same
// order. The numbers do not simply rise: 1699 is qbroad and 1697 is qdamp.
constexpr int Parameter_Fields[8] = {1689, 1691, 1693, 1695, 1699, 1697, 1703, 1705};

// Gives the address of a member of the state, so one loop can show the eight values and another
// can read them back. k must be 0 to 7; it is not checked.
float* parameter(PDF_Dialog_State_Type& s, int k) {
  float* p[8] = {&s.rmin, &s.rmax, &s.rstep, &s.qmax, &s.qbroad, &s.qdamp, &s.sharp_linear, &s.sharp_quadratic};
  return p[k];
}

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// The structure file chosen and read into the state; the texts shown.
void import_structure(const char* filter, const char* title, const char* mode, const char* no_atoms) {
  PDF_Dialog_State_Type& s = PDF_Dialog_State;
  gui::FileRequest rq;
  rq.filter = filter;
  rq.title = title;
  rq.start_name = trim(s.import_name);
  rq.flags = gui::file_change_dir;
  std::string chosen;
  // Leaving the file selection without a choice changes neither the state nor the fields.
  if (!gui::select_file(rq, chosen)) return;
  s.import_name = trim(chosen);
  // The file is read straight into the state's structure, not into a copy. The text fields follow
  // only after the check below.
  korv::Read_Structure_File(s.import_name, s.cell, s.group, s.atoms, mode);
  // a file without atoms is told and leaves the dialog's texts as they are
  if (korv::StructFiles_Error_Flag || s.atoms.natoms <= 0) {
    // The reader's own message comes first; no_atoms is used when the reader gave no error or a
    // blank message.
    const std::string why = korv::StructFiles_Error_Flag ? trim(korv::StructFiles_Error_Message) : std::string();
    korv::Error_Message(!why.empty() ? why : std::string(no_atoms));
    return;
  }
  Show_PDF_Structure_Texts(s.cell_text, s.group_text, s.atoms_text);
  gui::dialog_put_string(Cell_Field, s.cell_text);
  gui::dialog_put_string(Group_Field, s.group_text);
  gui::dialog_put_string(Atoms_Field, s.atoms_text);
}

}  // namespace

// Cuts at each LF and drops one CR before it, so "a", CR LF, CR LF, "b" gives the two lines "a"
// and "b". Kept lines are not trimmed, so leading blanks stay.
std::vector<std::string> Split_Text_Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!korv::trimmed(line).empty()) lines.push_back(line);
    // Steps over the LF. After a last line without one, this passes the end of the text and stops
    // the loop.
    at = end + 1;
  }
  return lines;
}

// Reads only the structure members of the state, so callers may pass the state's own text members
// as the outputs.
void Show_PDF_Structure_Texts(std::string& cell, std::string& group, std::string& atoms) {
  const PDF_Dialog_State_Type& s = PDF_Dialog_State;
  cell = korv::io::fmt("(3F12.5,3F10.4)", s.cell.cell_len(1), s.cell.cell_len(2), s.cell.cell_len(3),
                       s.cell.cell_ang(1), s.cell.cell_ang(2), s.cell.cell_ang(3));
  group = trim(s.group.HM_Symbol);
  atoms.clear();
  for (int k = 1; k <= s.atoms.natoms; ++k) {
    const korv::Atom_Type& a = s.atoms.atom(k);
    std::string line = "Atom " + trim(a.label) + "  " + korv::fixed_text(a.chem_symbol, 2) + "  " +
                       korv::io::fmt("(5F9.5)", a.x(1), a.x(2), a.x(3), a.biso, a.occ);
    atoms += trim(line) + "\r\n";
    // The second line is written only for atoms marked aniso; it starts with u_type padded to four
    // characters, followed by the six values.
    if (trim(a.th_type) == "aniso") {
      line = korv::fixed_text(a.u_type, 4) + "    " +
             korv::io::fmt("(6F12.6)", a.u(1), a.u(2), a.u(3), a.u(4), a.u(5), a.u(6));
      atoms += trim(line) + "\r\n";
    }
  }
}

bool Read_PDF_Structure_Texts(std::string_view cell, std::string_view group, std::string_view atoms,
                              std::string& message) {
  PDF_Dialog_State_Type& s = PDF_Dialog_State;
  // 1. The cell as typed, read free-format (blanks or commas); missing
  // numbers stay 0.
  double v[6] = {0, 0, 0, 0, 0, 0};
  korv::io::read_list_reals(cell, v);
  korv::set_crystal_cell(korv::Vec3f{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])},
                         korv::Vec3f{static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5])},
                         s.cell);
  // 2. The space group as typed.
  korv::Set_SpaceGroup(trim(group), s.group);
  // 3-5. The atom lines.
  const std::vector<std::string> lines = Split_Text_Lines(atoms);
  // Counts the atoms first, because the list has to be allocated before it is filled. Lines with
  // anisotropic values go into the table but are not counted: two atoms, one of them anisotropic,
  // give three lines and a count of 2.
  int count = 0;
  korv::Array1<std::string> table(static_cast<int>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i].substr(0, 132);
    // The word has to stand in the first four characters of the line, in upper or lower case; a
    // line with a blank in front is not counted.
    if (korv::u_case(std::string_view(line).substr(0, std::min<size_t>(4, line.size()))) == "ATOM") ++count;
    table(static_cast<int>(i) + 1) = line;
  }
  bool alloc_error = false;
  korv::Allocate_Atom_List(count, s.atoms, &alloc_error);
  if (alloc_error) {
    message = "Error reading the atoms panel!";
    return false;
  }
  int first = 1, last = static_cast<int>(lines.size());
  korv::Read_KLF_Atoms(table, first, last, s.atoms);
  // no "Atom" line: an empty atom list, written as such
  if (korv::StructFiles_Error_Flag) {
    message = "Error reading the atoms panel!";
    return false;
  }
  return true;
}

bool Write_PDF_KLF_File(const std::string& name, bool imported, std::string& message) {
  const PDF_Dialog_State_Type& s = PDF_Dialog_State;
  int lun = 0;
  // Takes a free unit number at run time, so the file does not collide with a listing that is open
  // elsewhere.
  korv::get_logunit(lun);
  korv::io::OpenSpec how;
  how.status = korv::io::FileStatus::Replace;
  how.action = korv::io::FileAction::Write;
  if (korv::io::open_unit(lun, name, how) != 0) {
    message = "Unable to write the file " + name;
    return false;
  }
  using korv::io::fmt;
  korv::io::write_line(lun, "PATTERN_1   1.00");
  korv::io::write_line(lun, imported ? "Title   KLF-file imported from file:" + trim(s.import_name)
                                     : std::string("Title   KLF-file created by Curvidex-2006:"));
  korv::io::write_line(lun, "!           Rmin    Rstep     Rmax ");
  // The order in the file is rmin, rstep, rmax, as in the heading line above it, and differs from
  // the order of the dialog's parameters.
  korv::io::write_line(lun, fmt("(A,3F9.4)", "PDF_RANGE ", s.rmin, s.rstep, s.rmax));
  korv::io::write_line(lun, fmt("(A,F9.4)", "QMAX  ", s.qmax));
  korv::io::write_line(lun, fmt("(A,F9.4)", "DAMP  ", s.qdamp));
  korv::io::write_line(lun, fmt("(A,F9.4)", "BROAD ", s.qbroad));
  korv::io::write_line(lun, "JOBTYPE " + trim(s.job_type));
  korv::io::write_line(lun, "PHASE_01   1.00");
  // The structure has to come between the PHASE_01 line and DELTAS.
  korv::Write_KLF(lun, s.cell, s.group, s.atoms);
  korv::io::write_line(lun, fmt("(A,2F9.4)", "DELTAS", s.sharp_linear, s.sharp_quadratic));
  // Success is reported only once the unit has closed without error; a failed close gives the same
  // message as a failed open.
  if (korv::io::close_unit(lun) == korv::io::io_ok) return true;
  message = "Unable to write the file " + name;
  return false;
}

void Create_PDF_KLF_Dialog(std::string& file_name, int& run_request) {
  PDF_Dialog_State_Type& s = PDF_Dialog_State;
  // Both results are reset at the start, so Cancel or a dialog that does not load returns an empty
  // name and 0.
  file_name.clear();
  run_request = 0;
  if (!gui::dialog_load(Dlg_PDF)) return;
  // The texts are made anew from the stored structure, so they appear in the standard format and
  // not as they were last typed.
  if (!trim(s.cell_text).empty() && !trim(s.group_text).empty() && !trim(s.atoms_text).empty()) {
    Show_PDF_Structure_Texts(s.cell_text, s.group_text, s.atoms_text);
    gui::dialog_put_string(Cell_Field, s.cell_text);
    gui::dialog_put_string(Group_Field, s.group_text);
    gui::dialog_put_string(Atoms_Field, s.atoms_text);
    for (int k = 0; k < 8; ++k) gui::dialog_put_real(Parameter_Fields[k], *parameter(s, k), "(f10.4)");
    gui::dialog_put_string(Output_Field, trim(s.output_name));
    // With radiation still 0, no option is set here and the dialog keeps its own default.
    if (s.radiation == 1 || s.radiation == 2) gui::dialog_put_option(Radiation, s.radiation);
  }
  bool imported = false;
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::Message m;
  while (Next_Dialog_Message(Dlg_PDF, nullptr, m)) {
    const int b = Dialog_Button(Dlg_PDF, m);
    // Cancel leaves before any field is fetched, so numbers and texts typed since the last Save or
    // Run are dropped. A structure imported meanwhile stays in the state.
    if (b == 2) break;
    if (b == 1452 || b == 1681 || b == 1685 || b == 1686) {
      if (b == 1452)
        import_structure("Select a CIF file (*.cif)|*.cif|", "Import a CIF to a KLF file", "CIF",
                         "The number of atoms is zero!, Check the CIF file ");
      else if (b == 1681)
        import_structure("Select a KLF file (*.klf)|*.klf|", "Import a KLF file", "KLF",
                         "The number of atoms read from the KLF file is zero!");
      else if (b == 1685)
        import_structure("Select a PCR file (*.pcr)|*.pcr|", "Import a PCR file", "PCR",
                         "The number of atoms is zero!, Check the PCR file ");
      else
        import_structure("Select a SHELX file (*.res,*.inp)|*.res;*.inp|", "Import a SHELX file", "SHX",
                         "The number of atoms is zero!, Check the SHELX file ");
      imported = true;
      continue;
    }
    if (b != 1706 && b != 1708) continue;
    // Save or Run.
    for (int k = 0; k < 8; ++k) gui::dialog_get_real(Parameter_Fields[k], *parameter(s, k));
    gui::info_error();
    std::string name;
    gui::dialog_get_string(Output_Field, name);
    name = trim(name);
    s.output_name = name;
    int radiation = 1;
    gui::dialog_get_option(Radiation, radiation);
    // Any answer other than 2 counts as 1, so job_type is either X-rays or Neutrons and the
    // JOBTYPE line is never blank.
    s.radiation = radiation == 2 ? 2 : 1;
    s.job_type = s.radiation == 2 ? "X-rays" : "Neutrons";
    gui::dialog_get_string(Cell_Field, s.cell_text);
    gui::dialog_get_string(Group_Field, s.group_text);
    gui::dialog_get_string(Atoms_Field, s.atoms_text);
    std::string message;
    if (name.empty()) {
      korv::Error_Message("Name of the output KLF file is empty!");
      // Each refusal goes back to waiting with the dialog still open, so the user can correct the
      // entry and press the button again.
      continue;
    }
    if (!Read_PDF_Structure_Texts(s.cell_text, s.group_text, s.atoms_text, message)) {
      korv::Error_Message(message);
      continue;
    }
    if (!Write_PDF_KLF_File(name, imported, message)) {
      korv::Error_Message(message);
      continue;
    }
    // The name is handed out only after the file has been written, so a caller can take a
    // non-empty name as a finished save.
    file_name = name;
    // Run does the same work as Save and differs only in this value, which asks the caller to
    // start the program.
    if (b == 1708) run_request = -1;
    break;
  }
  gui::dialog_unload(Dlg_PDF);
}

}  // namespace curvidex
