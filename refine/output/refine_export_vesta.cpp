// VESTA file (format 3.1.9) of the run: it imports the CIF or magnetic CIF
// and the density grid the run writes, and adds the box and the bond
// search typed in the comments of phase 1's cell and atom lines.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_io_line_writer.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

constexpr int Unit_Vesta = 21;

std::string left_trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

}  // namespace

std::string Vesta_File_Name(int phase) { return Output_File_Name(Control_File_Code, 0, phase, ".vesta", 1); }

std::string Vesta_Structure_Name(bool magnetic, int phase) {
  const int npatt = Suffix_Patterns();
  // The magnetic CIF of a phase is code + n + ".mcif" whatever the pattern count.
  if (magnetic) return Output_File_Name(Control_File_Code, 0, std::max(phase, 0), ".mcif", 1);
  if (npatt <= 1) return Output_File_Name(Control_File_Code, 0, std::max(phase, 0), ".cif", 1);
  return Output_File_Name(Control_File_Code, std::max(1, Job.Options.Plot_Pattern), 0, ".cif", npatt);
}

std::string Vesta_Grid_Name() {
  const std::string code(korv::trimmed(Control_File_Code));
  if (Job.Options.itypd == 2) return code + "_dens.pgrid";
  const int npatt = Suffix_Patterns();
  return Output_File_Name(code, npatt <= 1 ? 0 : std::max(1, Job.Options.Plot_Pattern), 0, ".pgrid", npatt);
}

std::string Vesta_Box_Line(std::string_view cell_info) {
  const std::string t = korv::fixed_text(cell_info, 80);
  const size_t b = korv::u_case(t).find("BOX");
  if (b == std::string::npos) return "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ";
  return t.substr(b + 3);
}

std::string Vesta_Bond_Entry(std::string_view comment) {
  const std::string t = korv::fixed_text(comment, 80);
  const size_t h = korv::u_case(t).find("CONN");
  if (h == std::string::npos) return {};
  // R: the text after the keyword; F its first word in two characters; W
  // the next word with the blank that ends it; then the rest.
  const std::string r = left_trimmed(std::string_view(t).substr(h + 4));
  const size_t e1 = r.find(' ');
  const std::string f = korv::fixed_text(r.substr(0, e1), 2);
  const std::string s = e1 == std::string::npos ? std::string() : left_trimmed(std::string_view(r).substr(e1 + 1));
  const size_t e2 = s.find(' ');
  const std::string w = e2 == std::string::npos ? s : s.substr(0, e2 + 1);
  const std::string rest = e2 == std::string::npos ? std::string() : s.substr(e2 + 1);
  return korv::fixed_text(f + "  " + w + "  " + rest, 80);
}

std::string Vesta_Polyhedron_Tag(std::string_view comment) {
  const std::string t = korv::fixed_text(comment, 80);
  const size_t q = korv::u_case(t).find("POLY");
  if (q == std::string::npos) return "  ";
  return korv::fixed_text(left_trimmed(std::string_view(t).substr(q + 4)), 2);
}

void Write_VESTA_Structure(bool magnetic, int phase) {
  const std::string name = Vesta_File_Name(phase);
  if (!Open_Output_Or_Stop(Unit_Vesta, name)) return;
  io::Line_Writer out{Unit_Vesta};
  for (const char* l : {"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE"}) out.put(l);
  // Characters 5 to 150 of the title (the control file's begins "COMM").
  out.put("  " + std::string(korv::trimmed(korv::fixed_text(Job.Options.Title, 150).substr(4))));
  out.put(" ");
  out.put("IMPORT_STRUCTURE");
  out.put(Vesta_Structure_Name(magnetic, phase));
  out.put(" ");
  // The grid is named whether or not the run writes it: VESTA says when
  // it is not there.
  out.put("IMPORT_DENSITY 1");
  out.put("+1.000000E+000 " + Vesta_Grid_Name());
  out.put(" ");
  out.put("BOUND");
  // Box and bonds always from phase 1's cell line and atoms.
  const bool has_phase1 = Job.Phases.size() >= 1;
  out.put(Vesta_Box_Line(has_phase1 ? std::string_view(Job.Phases(1).Cell_Info) : std::string_view{}));
  out.put("  0   0   0   0  0");
  out.put("SBOND");
  const int nat = has_phase1 ? std::clamp(Job.Phases(1).Nat, 0, Job.Atoms.size()) : 0;
  std::vector<std::string> bonds, tags(static_cast<size_t>(nat), "  ");
  int polyhedra = 0;
  for (int i = 1; i <= nat; ++i) {
    const std::string& c = Job.Atoms(i).Comment;
    if (korv::trimmed(c).empty()) continue;
    std::string e = Vesta_Bond_Entry(c);
    if (!e.empty()) bonds.push_back(std::move(e));
    const std::string tag = Vesta_Polyhedron_Tag(c);
    if (korv::u_case(c).find("POLY") != std::string::npos) {
      polyhedra = 1;
      tags[static_cast<size_t>(i - 1)] = tag;
    }
  }
  int j = 0;
  for (const std::string& e : bonds) {
    const bool tagged = std::find(tags.begin(), tags.end(), e.substr(0, 2)) != tags.end();
    std::string l;
    Append_I(l, ++j, 3);
    l += "  " + std::string(korv::trimmed(e));
    for (int v : {0, 1, tagged ? 1 : 0, 0, 1}) Append_I(l, v, 3);
    out.put(l);
  }
  for (const char* l : {"  0 0 0 0", " ", "STYLE", "MODEL   2  1  0", "SURFS   0  1  1", "SECTS  96  0"}) out.put(l);
  out.put("POLYS  " + std::to_string(polyhedra));
  Close_Output_Or_Stop(Unit_Vesta, name, out.ios);
}

}  // namespace refine
