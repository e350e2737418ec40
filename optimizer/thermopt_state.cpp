/*
 * Holds the global data that the optimizer's writers share and writes a viewer file for one
 * configuration. Write_LVS splits its text argument into file name and commands, puts the passed
 * values into the global parameter table just long enough to build a private copy of the atoms,
 * restores the table and only then opens the file. Because it borrows that table and keeps its
 * work copies in file-level variables, two calls must not overlap.
 */
#include "thermopt_state.h"

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_refinement_codes.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace thermopt {

using namespace korv;

std::string Opt_Code = blank_text(256);
std::string Opt_Viewer_Commands = blank_text(256);
std::string Opt_CIF_Title = blank_text(80);
Cell_Type Opt_Cell;
Space_Group_Type Opt_SpaceGroup;
Atom_List_Type Opt_Atoms;
Atom_List_Type Opt_Result_Atoms;
File_Lines_Type Opt_Lines;
File_Lines_Type Opt_Restraint_Lines;
std::string Opt_Write_Failure;

void Note_Write_Failure(const std::string& reason) {
  // Later failures are ignored, so the reason kept is that of the first.
  if (Opt_Write_Failure.empty()) Opt_Write_Failure = reason;
}

namespace {
Atom_List_Type LVS_Atoms;    // the copy written
Array1<float> Saved_Values;  // the parameter values during the copy
}  // namespace

// The result has at least one piece whenever max_pieces is positive: an empty text gives one empty
// piece, and "A;B;" gives "A", "B" and "".
std::vector<std::string> Split_Viewer_Commands(std::string_view text, int max_pieces) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t semi = text.find(';', start);
    std::string_view piece = text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    // Pieces past the limit are still scanned but not stored.
    if (static_cast<int>(pieces.size()) < max_pieces) pieces.emplace_back(piece.substr(0, lvs_piece_length));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return pieces;
}

void Write_LVS(const std::string& text, const Array1<float>& state, float /*cost*/) {
  // Step 1: file name and command pieces.  The name ends at the ".lvs"
  // the commands' blanks follow (a folder may hold ".lvs" too).
  size_t end = std::string::npos;
  // A match counts only at the end of the text or before a blank: in "run.lvs/quartz.lvs  POLY Si"
  // the first one is followed by "/" and passed over. Without a match nothing is written.
  for (size_t k = text.find(".lvs"); k != std::string::npos; k = text.find(".lvs", k + 1))
    if (k + 4 == text.size() || text[k + 4] == ' ') {
      end = k + 4;
      break;
    }
  if (end == std::string::npos) return;
  const std::string file = text.substr(0, end);
  std::string commands = text.substr(end);
  // The limit of 132 characters includes the blanks after the file name and applies before the
  // split, so a late piece can be shortened or lost.
  commands = commands.substr(0, std::min<size_t>(commands.size(), 132));
  const std::vector<std::string> pieces = Split_Viewer_Commands(commands, lvs_max_pieces);
  // Step 2: the configuration passed, applied to a copy of the atoms.
  LVS_Atoms = Opt_Atoms;
  // The shorter of the two lengths bounds the loops; parameters beyond it keep their current
  // values.
  const int n = std::min(Num_Refinable, state.size());
  if (Saved_Values.size() < n) Saved_Values.resize(n);
  // The parser's error state is put back after the conversion, so nothing the conversion does to
  // it reaches the caller.
  const bool flag = Parser_Error_Flag;
  const std::string message = Parser_Error_Message;
  for (int i = 1; i <= n; ++i) {
    Saved_Values(i) = Param_Value(i);
    Param_Value(i) = state(i);
  }
  State_Vector_To_Atoms(LVS_Atoms, 'V');
  // Restored before the file is opened, so that the early returns below also leave the parameters
  // as they were.
  for (int i = 1; i <= n; ++i) Param_Value(i) = Saved_Values(i);
  Parser_Error_Flag = flag;
  Parser_Error_Message = message;
  // Step 3.
  int lun = 0;
  get_logunit(lun);
  if (lun < 0) return;
  if (io::open_unit(lun, file, {io::FileStatus::Replace, io::FileAction::Write}) != 0) {
    Note_Write_Failure("cannot write " + file);
    return;
  }
  // Steps 4-7.
  io::write_line(lun, "TITLE  LVS-file generated with Write_LVS");
  io::write_line(lun, "SPACEG " + std::string(trimmed(adjustl(Opt_SpaceGroup.HM_Symbol))));
  io::write_fmt(lun, "(a,3f12.5,3f8.3)", "CELL ", Opt_Cell.cell_len(1), Opt_Cell.cell_len(2), Opt_Cell.cell_len(3),
                Opt_Cell.cell_ang(1), Opt_Cell.cell_ang(2), Opt_Cell.cell_ang(3));
  io::write_line(lun, "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 ");
  for (int i = 1; i <= LVS_Atoms.natoms; ++i) {
    const Atom_Type& a = LVS_Atoms.atom(i);
    io::write_fmt(lun, "(a,a20,a4,3f12.5,4x,a40)", "Atom ", a.label, a.scatt_symbol, a.x(1), a.x(2), a.x(3), a.info);
  }
  // Only trailing blanks go; the first piece keeps the blanks that separated it from the file
  // name.
  for (const std::string& p : pieces) io::write_line(lun, trimmed(p));
  io::write_line(lun, "!");
  if (io::close_unit(lun) != io::io_ok) Note_Write_Failure("cannot write " + file);
}

}  // namespace thermopt
