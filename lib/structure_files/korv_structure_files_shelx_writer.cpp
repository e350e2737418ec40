// korv_structure_files: SHELX instruction-file writer.
#include "korv_structure_files_shelx_writer.h"

#include <string>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_internal.h"
#include "korv_text.h"

namespace korv {

// The file is written strictly from top to bottom through one Line_Writer, with the status of the
// writes read from w.ios only after the unit has been closed. Each failure path sets the error
// pair and returns a nonzero status, so a caller can test either.
int Write_Shelx_Template(std::string_view filename, int code, std::string_view title, float lambda, int z,
                         const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms) {
  const std::string name(trimmed(filename));
  const int lun = structure_files_detail::unit_for_file(name);
  // A file that cannot be opened or written is named in the error pair.
  if (lun < 0) {
    set_structfiles_error("Error opening the file: " + name);
    return io::io_bad_unit;
  }
  const int opened =
      io::open_unit(lun, name, {io::FileStatus::Unknown, io::FileAction::Write, io::FilePosition::Rewind});
  if (opened != io::io_ok) {
    set_structfiles_error("Error opening the file: " + name);
    return opened;
  }

  io::Line_Writer w{lun};
  w.put("TITL " + std::string(trimmed(title)));
  w.put("CELL " + io::fmt("(f8.5,3f9.4,3f7.3)", lambda, cell.cell_len(1), cell.cell_len(2), cell.cell_len(3),
                          cell.cell_ang(1), cell.cell_ang(2), cell.cell_ang(3)));
  w.put("ZERR " + io::fmt("(i3,5x,3f8.4,3f7.3)", z, cell.len_sigma(1), cell.len_sigma(2), cell.len_sigma(3),
                          cell.ang_sigma(1), cell.ang_sigma(2), cell.ang_sigma(3)));

  // This early exit has to close the unit itself, since the close at the end is not reached.
  if (spg.Centric_Code == 0) {
    w.put(" ERROR: Origin not at -1 ");
    w.keep(io::close_unit(lun));
    if (w.ios != io::io_ok) set_structfiles_error("Error writing the file: " + name);
    return w.ios;
  }
  // The sign carries the centring on inversion: Centric_Code 1 makes the number negative, so C c
  // gives -1 * 7 = -7 and F m -3 m gives 4.
  const int sign = spg.Centric_Code == 1 ? -1 : 1;
  int mag = 1;
  // An empty lattice letter counts as P, and an unlisted letter also gives 1.
  switch (spg.Lattice_Letter.empty() ? 'P' : spg.Lattice_Letter[0]) {
    case 'I': mag = 2; break;
    case 'R': mag = 3; break;
    case 'F': mag = 4; break;
    case 'A': mag = 5; break;
    case 'B': mag = 6; break;
    case 'C': mag = 7; break;
    default: mag = 1; break;
  }
  w.put("LATT " + io::fmt("(i2)", sign * mag));
  // Operator 1 is the identity, which SHELX implies, so the loop starts at 2. The second bound
  // keeps the index inside SymopSymb if Num_Ops is larger.
  for (int i = 2; i <= spg.Num_Ops && i <= spg.SymopSymb.size(); ++i)
    w.put("SYMM " + fixed_text(u_case(trimmed(spg.SymopSymb(i))), 50));
  w.put("SFAC ");
  w.put("UNIT ");
  switch (code) {
    case 0: w.put("PATT "); break;
    case 1: w.put("TREF "); break;
    case 2:
      w.put("L.S. 10");
      w.put("FVAR 1.0");
      w.put("WGHT 0.2");
      w.put("FMAP 2");
      for (int i = 1; i <= atoms.natoms && i <= atoms.atom.size(); ++i) {
        const Atom_Type& a = atoms.atom(i);
        // Labels are cut or padded to the four columns of a4. Adding 10 marks the occupation as
        // fixed: 0.5 is written as 10.50000, and Read_Shelx_File turns it back into 0.5.
        w.put(io::fmt("(a4,i3,4f11.5)", fixed_text(slice(a.label, 1, 4), 4), 0, a.x(1), a.x(2), a.x(3), a.occ + 10.0f));
      }
      break;
    default: break;
  }
  w.put("HKLF 4");
  w.put("END ");
  // The result of closing goes into w before the final test, so a failure on close is reported
  // too.
  w.keep(io::close_unit(lun));
  if (w.ios != io::io_ok) set_structfiles_error("Error writing the file: " + name);
  return w.ios;
}

}  // namespace korv
