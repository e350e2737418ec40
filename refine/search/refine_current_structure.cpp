/*
 * Writes one phase's atoms and magnetic moments as text for a structure viewer.
 * Write_Current_Structure_LVS finds the phase's stretch of the shared atom list, writes the header
 * lines, then passes over the stretch twice: once for the atom lines, once for the instructions in
 * their comments. viewer_text supplies the tail of an atom line and stops at a keyword, which the
 * second pass picks up. The job is only read.
 */
#include "refine_current_structure.h"

#include <algorithm>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace refine {

namespace io = korv::io;

namespace {

struct Colour {
  const char* name;  // 9 characters
  float r, g, b;
};
constexpr Colour Colours[19] = {
    {"BLACK    ", 0.0f, 0.0f, 0.0f},  {"WHITE    ", 1.0f, 1.0f, 1.0f},    {"YELLOW   ", 1.0f, 1.0f, 0.0f},
    {"RED      ", 1.0f, 0.0f, 0.0f},  {"GREEN    ", 0.0f, 1.0f, 0.0f},    {"BLUE     ", 0.0f, 0.0f, 1.0f},
    {"GREY     ", 0.5f, 0.5f, 0.5f},  {"VIOLET   ", 0.9f, 0.5f, 0.9f},    {"CYAN     ", 0.0f, 1.0f, 1.0f},
    {"BROWN    ", 0.54f, 0.27f, 0.07f}, {"DARKGREEN", 0.0f, 0.39f, 0.0f}, {"SEAGREEN ", 0.18f, 0.54f, 0.34f},
    {"ORANGE   ", 1.0f, 0.64f, 0.0f}, {"SALMON   ", 0.97f, 0.5f, 0.44f},  {"PINK     ", 1.0f, 0.75f, 0.79f},
    {"DEEPPINK ", 1.0f, 0.08f, 0.57f}, {"MAGENTA  ", 1.0f, 0.0f, 1.0f},   {"PURPLE   ", 0.63f, 0.12f, 0.94f},
    {"GOLD     ", 1.0f, 0.84f, 0.0f}};

// Pads as well as cuts, which is what puts later text at a fixed column.
std::string cut_to(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The viewer text of an atom's comment: after "#", up to the first of BOND,
// CONN, POLY found (tested in that order), a colour name after COLOR
// replaced by its values.
std::string viewer_text(const std::string& comment) {
  const std::string c = korv::fixed_text(comment, 80);
  const std::string up = korv::u_case(c);
  const size_t hash = up.find('#');
  const size_t p = hash == std::string::npos ? 0 : hash + 1;  // 1-based column, 0 when absent
  size_t q = std::string::npos;
  for (const char* key : {"BOND", "CONN", "POLY"})
    if ((q = up.find(key)) != std::string::npos) break;
  std::string text;
  if (q != std::string::npos) {
    // In "# COLOR seagreen BOND" p is 1 and q is 17, so 16 characters are taken. A keyword ahead
    // of the "#" gives a length below 1 and an empty text.
    const long len = static_cast<long>(q + 1) - static_cast<long>(p) - 1;
    text = len < 1 ? std::string() : c.substr(p, static_cast<size_t>(len));
  } else {
    text = c.substr(p, 80 - p);
  }
  const std::string tup = korv::u_case(text);
  // Counting down tests DEEPPINK (15) before PINK (14), whose letters it contains. The padding
  // blanks take part in the match, and text after the colour name is dropped.
  if (tup.find("COLOR") != std::string::npos)
    for (int k = 18; k >= 0; --k) {
      const size_t f = tup.find(Colours[k].name);
      if (f == std::string::npos) continue;
      text = text.substr(0, f) + io::fmt("(4f5.2)", Colours[k].r, Colours[k].g, Colours[k].b, 1.0f);
      break;
    }
  return text;
}

}  // namespace

void Write_Current_Structure_LVS(int ph, int lun, const Job_Model_Type& job) {
  if (ph < 1 || ph > job.Phases.size()) return;
  const Refine_Phase_Type& phase = job.Phases(ph);
  const int nat = std::max(phase.Nat, 0);
  if (nat == 0) return;
  // Phases keep their atoms one after another: with counts 3 and 2, phase 2 owns atoms 4 and 5.
  // The range check precedes the first write, so a refused phase leaves the unit untouched.
  int offset = 0;
  for (int k = 1; k < ph; ++k) offset += std::max(job.Phases(k).Nat, 0);
  if (offset + nat > job.Atoms.size()) return;
  io::write_line(lun, "!Title: Current Structure output by Simulated Annealing");
  io::write_line(lun, cut_to("SPACEG " + korv::fixed_text(phase.SpG.HM_Symbol, 20), 80));
  const korv::Cell_Type& cl = phase.Cell;
  io::write_line(lun, cut_to(io::fmt("(a,3f12.5,3f12.3)", "CELL ", cl.cell_len(1), cl.cell_len(2), cl.cell_len(3),
                                     cl.cell_ang(1), cl.cell_ang(2), cl.cell_ang(3)),
                             80));
  io::write_line(lun, "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  const auto& modes = phase.Modes.Magnetic_Modes;
  const auto& amp = job.Patterns(1).Phase(ph).Params.Values;
  // Magnetic amplitudes sit behind the N_amplitudes others, so with two of those Nm = 1 reads slot
  // Base_Phase_Param_Count + 3.
  const int base = Base_Phase_Param_Count + phase.Modes.N_amplitudes;
  for (int i = offset + 1; i <= offset + nat; ++i) {
    const Refine_Atom_Type& a = job.Atoms(i);
    std::string line = "Atom " + korv::fixed_text(a.Label, 6) + " " + korv::fixed_text(a.Typ, 4);
    for (int j = 1; j <= 3; ++j) {
      // Values 6 to 8 hold the stored moment. A stored 0 with Coeff 0.5, V 2 and amplitude 3 gives
      // 0 + 0.5 * 2 * 3 = 3.
      float m = a.Values(5 + j);
      for (const Mode_Vector_Type& md : modes) {
        const int slot = base + md.Nm;
        if (md.Nm < 1 || slot > N_Phase_Params) continue;
        if (korv::text_equal(md.Atm.view(), korv::fixed_text(a.Label, 6))) m += md.Coeff * md.V(j) * amp(slot);
      }
      std::string num(20, ' ');  // the text keeps its field's length
      korv::setnum_std(m, 0.0f, num);
      // Components start at columns 17, 29 and 41; the next resize cuts one longer than 12
      // characters.
      line = cut_to(line, static_cast<size_t>(16 + 12 * (j - 1))) + std::string(korv::trimmed(num));
    }
    const std::string vt = viewer_text(a.Comment);
    std::string vtrim = vt;
    while (!vtrim.empty() && vtrim.back() == ' ') vtrim.pop_back();
    std::string out(korv::trimmed(line));
    if (!vtrim.empty()) out += "  " + vtrim;
    io::write_line(lun, out);
  }
  for (int i = offset + 1; i <= offset + nat; ++i) {
    const std::string c = korv::fixed_text(job.Atoms(i).Comment, 80);
    if (korv::len_trim(c) == 0) continue;
    const std::string up = korv::u_case(c);
    for (const char* key : {"BOND", "CONN", "POLY"}) {
      // The upper-case copy only locates the keyword; the line is taken from c and keeps its case.
      const size_t at = up.find(key);
      if (at != std::string::npos) io::write_line(lun, c.substr(at));
    }
  }
}

}  // namespace refine
