// Inputs of the structure-drawing programs Schakal (Jvi 1) and STRUPLO
// (Jvi 2) for one phase.
#include <algorithm>
#include <cctype>
#include <string>

#include "korv_io_line_writer.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Writes the structure of one phase as input for a drawing program, with Jvi choosing the format.
// Atoms of all phases share one list, so the writer adds up the atom counts of earlier phases to
// find its own range. For Jvi 1 it prints the reduced operators and lets DUPL lines supply the
// centre and centring found by Reduced_Form; for Jvi 2 it prints the space-group symbol and
// respaced atom labels. A phase number out of range, another Jvi or a failed opening ends the call
// without output lines.
constexpr int Unit_Drawing = 21;

std::string cell_line(const Refine_Phase_Type& ph) {
  std::string l = "CELL ";
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_len(i), 10, 4);
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_ang(i), 10, 4);
  return l;
}

void append_xyz(std::string& l, const Refine_Atom_Type& a) {
  for (int i = 1; i <= 3; ++i) Append_F(l, a.Values(i), 10, 5);
}

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Padding or cutting to four characters keeps the indexing below in range for short labels. The
// result has five, with a blank after the element: O1 gives "O 1  ", Fe12 gives "Fe 12", and Fe,
// without a digit in the second or third place, gets the number 1 as "Fe  1".
std::string Struplo_Label(std::string_view label) {
  const std::string l = korv::fixed_text(label, 4);
  if (digit(l[1])) return l.substr(0, 1) + " " + l.substr(1, 3);
  if (digit(l[2])) return l.substr(0, 2) + " " + l.substr(2, 2);
  return l.substr(0, 2) + "  1";
}

std::string Schakal_File_Name(int k) { return Output_File_Name(Control_File_Code, 0, k, ".sch", Suffix_Patterns()); }

void Write_Schakal_File(int k) {
  if (k < 1 || k > Job.Phases.size()) return;
  const Refine_Phase_Type& ph = Job.Phases(k);
  if (ph.Jvi != 1 && ph.Jvi != 2) return;
  const korv::Space_Group_Type& g = ph.SpG;
  int first = 1;
  // With 3 atoms in phase 1 and 5 in phase 2, phase 2 starts at 4 and ends at 8. Negative counts
  // are taken as zero, and the end is held to the size of the atom list.
  for (int j = 1; j < k; ++j) first += std::max(0, Job.Phases(j).Nat);
  const int last = std::min(first + std::max(0, ph.Nat) - 1, Job.Atoms.size());
  const std::string name = Schakal_File_Name(k);
  if (!Open_Output_Or_Stop(Unit_Drawing, name)) return;
  io::Line_Writer out{Unit_Drawing};
  const std::string title = "TITL " + korv::fixed_text(ph.Phase_Name, 70);
  const std::string symbol = korv::fixed_text(ph.Space_Group_Symbol, 20);
  // A phase given by its operators: the lattice of its symbol, which its
  // record (P, or Z for a list with centring copies) does not carry.
  const std::string letter = ph.Isy != 0 ? std::string(1, Symbol_Lattice_Letter(ph))
                                         : korv::fixed_text(korv::trimmed(g.Lattice_Letter), 1);
  if (ph.Jvi == 1) {
    out.put(title);
    out.put("Remark: " + symbol);
    out.put(cell_line(ph));
    if (last < first) out.put("");
    for (int j = first; j <= last; ++j) {
      std::string l = "ATOM " + korv::fixed_text(Job.Atoms(j).Label, 6) + " ";
      append_xyz(l, Job.Atoms(j));
      out.put(l);
    }
    // These are the reduced operators: the centre and the lattice copies come from the DUPL lines,
    // so listing the full multiplicity here would give them twice.
    const int nops = std::min(g.Num_Ops, g.SymOp.size());
    for (int s = 1; s <= nops; ++s) {
      const korv::Sym_Oper_Type& op = g.SymOp(s);
      std::string l = "SYMM ";
      for (int i = 1; i <= 3; ++i) {
        Append_F(l, op.Translation(i), 12, 6);
        for (int c = 1; c <= 3; ++c) Append_I(l, op.Rotation(i, c), 4);
      }
      out.put(l);
    }
    // A phase given by its operators: the centre beside the list (Cen 2),
    // and the centring of its symbol when the list leaves it out.
    const Reduced_Group_Form form = Reduced_Form(ph);
    if (form.centre) out.put("DUPL  1-X,1-Y,1-Z");
    // The letter alone is not enough: a lattice reduced to one point needs no copies, whatever its
    // letter.
    if (form.lattice_points > 1) {
      switch (form.letter) {
        case 'A': out.put("DUPL X, 1/2+Y, 1/2+Z    "); break;
        case 'B': out.put("DUPL 1/2+X, Y, 1/2+Z    "); break;
        case 'C': out.put("DUPL 1/2+X, 1/2+Y, Z    "); break;
        case 'I': out.put("DUPL 1/2+X, 1/2+Y, 1/2+Z"); break;
        case 'R':
          out.put("DUPL 1/3+X, 2/3+Y, 2/3+Z");
          out.put("DUPL 2/3+X, 1/3+Y, 1/3+Z");
          break;
        case 'F':
          out.put("DUPL X, 1/2+Y, 1/2+Z    ");
          out.put("DUPL 1/2+X, Y, 1/2+Z    ");
          out.put("DUPL 1/2+X, 1/2+Y, Z    ");
          break;
        default: break;  // an explicitly centred lattice has no DUPL lines
      }
    }
    for (const char* l : {"BOX    0.05  0.05  0.05", "ADD", "END"}) out.put(l);
  } else {
    out.put(title + "   " + letter);
    out.put(cell_line(ph));
    out.put("SPGR " + symbol);
    for (const char* l : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
                          "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
                          "PARA 1 1 1 1 1 1 1 3.3", "END"})
      out.put(l);
    // In this format the atoms follow the END line, whereas the other branch puts them before the
    // symmetry.
    for (int j = first; j <= last; ++j) {
      std::string l = Struplo_Label(Job.Atoms(j).Label);
      append_xyz(l, Job.Atoms(j));
      out.put(l);
    }
  }
  Close_Output(Unit_Drawing, name, out.ios);
}

}  // namespace refine
