// Command files of the 3-D structure viewer (.lvs): phase name, symmetry,
// cell and box, drawing options from the control file's free texts, atoms,
// bonds and polyhedra.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

struct Colour {
  const char* name;
  float r, g, b;
};
constexpr Colour Colours[19] = {
    {"BLACK", 0.00f, 0.00f, 0.00f},    {"WHITE", 1.00f, 1.00f, 1.00f},    {"YELLOW", 1.00f, 1.00f, 0.00f},
    {"RED", 1.00f, 0.00f, 0.00f},      {"GREEN", 0.00f, 1.00f, 0.00f},    {"BLUE", 0.00f, 0.00f, 1.00f},
    {"GREY", 0.50f, 0.50f, 0.50f},     {"VIOLET", 0.90f, 0.50f, 0.90f},   {"CYAN", 0.00f, 1.00f, 1.00f},
    {"BROWN", 0.54f, 0.27f, 0.07f},    {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
    {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SALMON", 0.97f, 0.50f, 0.44f},   {"PINK", 1.00f, 0.75f, 0.79f},
    {"DEEPPINK", 1.00f, 0.08f, 0.57f}, {"MAGENTA", 1.00f, 0.00f, 1.00f},  {"PURPLE", 0.63f, 0.12f, 0.94f},
    {"GOLD", 1.00f, 0.84f, 0.00f}};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string rtrim(const std::string& s) { return s.substr(0, static_cast<size_t>(korv::len_trim(s))); }

// 1-based position of key in s, 0 when absent.
size_t pos1(const std::string& s, std::string_view key) {
  const size_t p = s.find(key);
  return p == std::string::npos ? 0 : p + 1;
}

// s(i:j), empty when j < i.
std::string slice(const std::string& s, size_t i, size_t j) {
  j = std::min(j, s.size());
  if (i < 1 || j < i) return "";
  return s.substr(i - 1, j - i + 1);
}

}  // namespace

std::string Viewer_Colour_Group(int n) {
  const Colour& c = Colours[n - 1];
  return io::fmt("(4f5.2)", c.r, c.g, c.b, 1.0f);
}

int Find_Viewer_Colour(const std::string& text, size_t& where) {
  // The longer names first where one holds another (DARKGREEN before GREEN).
  for (int n = 19; n >= 1; --n) {
    const size_t p = text.find(korv::fixed_text(Colours[n - 1].name, 9));
    if (p != std::string::npos) {
      where = p;
      return n;
    }
  }
  return 0;
}

std::string Viewer_Display_Text(const std::string& trailing) {
  const std::string t = korv::fixed_text(trailing, 80);
  const std::string u = upper(t);
  const size_t bond = pos1(u, "BOND"), conn = pos1(u, "CONN"), poly = pos1(u, "POLY"), hash = pos1(u, "#");
  const size_t start = hash ? hash + 1 : 1;
  const size_t end = bond ? bond - 1 : conn ? conn - 1 : poly ? poly - 1 : 80;
  std::string d = slice(t, start, end);
  const std::string du = upper(d);
  size_t where = 0;
  if (du.find("COLOR") != std::string::npos) {
    // The text is an 80-character field: a name cut short by the keyword
    // that ends it ("RED BOND ...") is followed by blanks.
    const int n = Find_Viewer_Colour(korv::fixed_text(du, 80), where);
    if (n > 0 && where < d.size()) d = d.substr(0, where) + Viewer_Colour_Group(n);
  }
  return d;
}

std::string Viewer_Element(const std::string& typ) {
  std::string e = korv::fixed_text(typ, 2);
  e[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(e[0])));
  if (std::isdigit(static_cast<unsigned char>(e[1])))
    e[1] = ' ';
  else
    e[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(e[1])));
  return korv::fixed_text(e, 4);
}

int Write_LVS_File(int p, int offset, int unit, int mode, const Job_Model_Type& job) {
  const Refine_Phase_Type& ph = job.Phases(p);
  io::Line_Writer out{unit};
  const int nat = std::clamp(ph.Nat, 0, std::max(0, job.Atoms.size() - offset));
  if (mode != 0 && mode != -1 && mode != -10) {
    // The magnetic section alone, appended to the file of phase mode (any
    // other value counts as such a phase number).
    return Write_LVS_Magnetic_Section(p, offset, unit, std::abs(mode), job);
  }
  const std::string name = korv::fixed_text(ph.Phase_Name, 164);
  const std::string uname = upper(name);
  // View and background keywords of the phase name.
  std::string view, bkg;
  for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"}) {
    const size_t q = uname.find(key);
    if (q != std::string::npos) view = name.substr(q);
  }
  if (!rtrim(view).empty()) {
    const size_t b = view.find("BKG");
    if (b != std::string::npos) {
      bkg = view.substr(b + 3);
      view.resize(b);
    }
  } else {
    const size_t b = uname.find("BKG");
    if (b != std::string::npos) bkg = uname.substr(b + 3);
  }
  out.put("!   FILE for Lattiview: generated automatically by Pravelin ");
  const std::string symbol = korv::fixed_text(ph.Space_Group_Symbol, 20);
  if (mode == -10) {
    out.put("!Title: " + rtrim(name));
    if (ph.Isy == -1) {
      for (int i = 0; i < std::min<int>(ph.N_Sym_Lines, static_cast<int>(ph.Sym_Lines.size())); ++i) {
        const std::string& s = ph.Sym_Lines[static_cast<size_t>(i)];
        if (s.find("MSYM") != std::string::npos) continue;
        std::string rest(korv::adjustl(s));
        const size_t w = rest.find(' ');
        rest = w == std::string::npos ? "" : rest.substr(w);
        rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
        out.put("GENR " + rest);
      }
      if (ph.Cen == 2) out.put("GENR -x,-y,-z");
      switch (symbol[0]) {
        case 'A': out.put("GENR x,y+1/2,z+1/2"); break;
        case 'B': out.put("GENR x+1/2,y,z+1/2"); break;
        case 'C': out.put("GENR x+1/2,y+1/2,z"); break;
        case 'I': out.put("GENR x+1/2,y+1/2,z+1/2"); break;
        case 'R':
          out.put("GENR x+2/3,y+1/3,z+1/3");
          out.put("GENR x+1/3 ,y+2/3,z+2/3");
          break;
        case 'F':
          out.put("GENR x+1/2,y+1/2,z");
          out.put("GENR x+1/2,y,z+1/2");
          break;
        default: break;
      }
    } else if (ph.Isy == 2) {
      out.put("!Symmetry Operators of the Shubnikov Group: " +
              rtrim(korv::fixed_text(ph.Pcr.Magnetic_Group.Group.bns_symbol, 34)));
      for (int k = 1; k <= std::min(ph.SpG.Multiplicity, ph.SpG.SymopSymb.size()); ++k)
        out.put("SYMM  " + rtrim(korv::fixed_text(ph.SpG.SymopSymb(k), 50)));
    } else {
      out.put("SPACEG " + symbol);
    }
  } else {
    out.put("!Title: " + name);
    if (mode == -1 && ph.Cen != 2)
      out.put("SPACEG " + std::string(1, symbol[0]) + " 1");
    else
      out.put("SPACEG " + symbol);
  }
  // Cell and box.
  const std::string info = korv::fixed_text(ph.Cell_Info, 80);
  const std::string uinfo = upper(info);
  const size_t b = pos1(uinfo, "BOX"), m = pos1(uinfo, "MULTCELL"), h = pos1(uinfo, "#");
  std::string cell = "CELL ";
  for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_len(i), 12, 6);
  for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_ang(i), 9, 4);
  cell += "  ";
  if (b == 0) {
    if (h == 0)
      cell += " DISPLAY MULTIPLE";
    else
      cell += slice(info, h + 1, m ? m - 1 : 80);
    out.put(cell);
    out.put("BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
  } else {
    // the cell-info text's pieces as they stand, trailing blanks included
    cell += slice(info, h ? h + 1 : 1, b - 1);
    out.put(cell);
    out.put(slice(info, b, m ? m - 1 : 80));
  }
  if (!rtrim(view).empty()) out.put(rtrim(view));
  if (!rtrim(bkg).empty()) {
    size_t where = 0;
    const int n = Find_Viewer_Colour(bkg, where);
    out.put("BKG " + (n > 0 ? Viewer_Colour_Group(n) : rtrim(bkg)));
  }
  if (mode == -1) {
    const int ios = Write_LVS_Magnetic_Section(p, offset, unit, mode, job);
    return out.ios != 0 ? out.ios : ios;
  }
  // a symmetry-mode phase shows its atoms where its modes put them; once
  // the run's final structure is in the model they stand there already
  std::vector<float> moved;
  const bool modes = mode == -10 && ph.Jbt == -6 && job.Patterns.size() >= 1 && p <= job.Patterns(1).Phase.size() &&
                     !(&job == &Job && Mode_Structure_Stored(p));
  if (modes) Build_Mode_Positions(job, p, offset, nat, moved);
  for (int j = offset + 1; j <= offset + nat; ++j) {
    const Refine_Atom_Type& a = job.Atoms(j);
    // a magnetic atom of a crystal and magnetic phase by the magnetic rule
    const bool magnetic = mode == -10 && (a.N_t == 1 || a.N_t == 3);
    std::string l = "ATOM " + korv::fixed_text(a.Label, 6) + "  " +
                    (magnetic ? Viewer_Magnetic_Element(a.Typ) : Viewer_Element(a.Typ)) + "  ";
    for (int i = 1; i <= 3; ++i)
      Append_F(l, modes ? moved[static_cast<size_t>(3 * (j - offset - 1) + i - 1)] : a.Values(i), 9, 5);
    l += "  " + rtrim(Viewer_Display_Text(a.Comment));
    out.put(l);
  }
  for (int j = offset + 1; j <= offset + nat; ++j) {
    const std::string t = korv::fixed_text(job.Atoms(j).Comment, 80);
    if (rtrim(t).empty()) continue;
    const std::string u = upper(t);
    for (const char* key : {"BOND", "CONN", "POLY"}) {
      const size_t q = u.find(key);
      if (q != std::string::npos) out.put(t.substr(q));
    }
  }
  if (mode == -10) {
    const int ios = Write_LVS_Magnetic_Section(p, offset, unit, mode, job);
    if (out.ios == 0) return ios;
  }
  return out.ios;
}

std::string Viewer_File_Name(int p) { return Output_File_Name(Control_File_Code, 0, p, ".lvs", 1); }

namespace {

// The earlier phase whose name holds "magph<p>" (p in one column and a
// blank below 10), or 0.
int Viewer_Pair(int p) {
  const std::string tag = korv::fixed_text("magph" + std::to_string(p), 7);
  for (int i = 1; i < p; ++i)
    if (korv::fixed_text(Job.Phases(i).Phase_Name, 164).find(tag) != std::string::npos) return i;
  return 0;
}

// The viewer shows a phase unless it has a Schakal file (Jvi 1, 2) or is
// fitted by profile matching.
bool Shown_In_Viewer(const Refine_Phase_Type& ph) {
  const int jbt = std::abs(ph.Jbt);
  return ph.Jvi != 1 && ph.Jvi != 2 && jbt != 2 && jbt != 3;
}

bool Has_Viewer_File(int p);

// Phase p (a magnetic one) goes into the file of the earlier phase it is
// paired with, when that phase has one.
int Viewer_Host(int p) {
  const int jbt = std::abs(Job.Phases(p).Jbt);
  if (jbt != 1 && jbt != 5) return 0;
  const int pair = Viewer_Pair(p);
  return pair != 0 && Has_Viewer_File(pair) ? pair : 0;
}

bool Has_Viewer_File(int p) { return Shown_In_Viewer(Job.Phases(p)) && Viewer_Host(p) == 0; }

}  // namespace

bool Write_Viewer_File_Of_Phase(int p, int unit_base) {
  const int nph = std::min(Job.Options.Nph, Job.Phases.size());
  if (p < 1 || p > nph) return true;
  const Refine_Phase_Type& ph = Job.Phases(p);
  if (!Shown_In_Viewer(ph)) return true;
  int offset = 0;
  for (int k = 1; k < p; ++k) offset += std::max(0, Job.Phases(k).Nat);
  // A magnetic phase paired with an earlier one ("magph<p>" in its name)
  // goes into that phase's file when the phase has one, else its own.
  if (const int host = Viewer_Host(p); host != 0) {
    const std::string name = Viewer_File_Name(host);
    if (!Open_Output_Or_Stop(unit_base, name, io::FileStatus::Old, io::FilePosition::Append)) return false;
    const int ios = Write_LVS_File(p, offset, unit_base, host);
    Close_Output(unit_base, name, ios);
    return true;
  }
  const int jbt = std::abs(ph.Jbt);
  const int mode = jbt == 1 || jbt == 5 ? -1 : (jbt == 10 || ph.Jbt == -6 ? -10 : 0);
  const std::string name = Viewer_File_Name(p);
  if (!Open_Output_Or_Stop(unit_base, name)) return false;
  const int ios = Write_LVS_File(p, offset, unit_base, mode);
  Close_Output(unit_base, name, ios);
  return true;
}

void Write_Viewer_Files(int unit_base) {
  const int nph = std::min(Job.Options.Nph, Job.Phases.size());
  for (int p = 1; p <= nph; ++p)
    if (!Write_Viewer_File_Of_Phase(p, unit_base)) return;
}

}  // namespace refine
