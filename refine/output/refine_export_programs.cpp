// Inputs of the Fourier program and of SHELX written from phase 1.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file_lines.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

constexpr int Unit_Template = 21;  // the unit of the .inp and .ins files

// Site multiplicity of atom j of phase 1, at least 1.
int site_multiplicity(const Refine_Atom_Type& a, const korv::Space_Group_Type& g) {
  const korv::Vec3f x{{a.Values(1), a.Values(2), a.Values(3)}};
  return std::max(1, korv::get_multip_pos(x, g));
}

// Atoms of phase 1: the first Nat atoms of the list that exist.
int phase1_atoms(const Job_Model_Type& job) {
  if (job.Phases.size() < 1) return 0;
  return std::clamp(job.Phases(1).Nat, 0, job.Atoms.size());
}

// Data of phase 1 in pattern n are flipping ratios.
bool flipping_ratios(int n, const Job_Model_Type& job) {
  const Refine_Phase_Type& ph = job.Phases(1);
  return n >= 1 && n <= ph.Pattern.size() && ph.Pattern(n).itypd == 2;
}

std::string text_f(double v, int w, int d) {
  std::string s;
  Append_F(s, v, w, d);
  return s;
}

std::string text_i(long long v, int w) {
  std::string s;
  Append_I(s, v, w);
  return s;
}

}  // namespace

namespace {

// Chemical occupancies Occ G / m of the atoms of phase 1 and the first-site
// divisor w (atoms 1 and 2 together when they share a position).
float first_site_divisor(const Job_Model_Type& job, std::vector<float>& chem) {
  const int nat = phase1_atoms(job);
  // Multiplicities in the whole group of a phase given by its operators.
  const korv::Space_Group_Type g = Whole_Group(job.Phases(1));
  const float G = static_cast<float>(std::max(1, g.Multiplicity));
  chem.assign(static_cast<size_t>(nat) + 1, 0.0f);
  for (int i = 1; i <= nat; ++i) {
    const Refine_Atom_Type& a = job.Atoms(i);
    chem[static_cast<size_t>(i)] = a.Values(5) * G / static_cast<float>(site_multiplicity(a, g));
  }
  if (nat < 1) return 1.0f;
  float w = chem[1];
  if (nat >= 2) {
    const Refine_Atom_Type& a1 = job.Atoms(1);
    const Refine_Atom_Type& a2 = job.Atoms(2);
    const float d = std::fabs(a1.Values(1) - a2.Values(1)) + std::fabs(a1.Values(2) - a2.Values(2)) +
                    std::fabs(a1.Values(3) - a2.Values(3));
    if (d < 0.001f) w += chem[2];
  }
  // An empty first site gives nothing to normalise on.
  return std::fabs(w) < 1.0e-6f ? 1.0f : w;
}

}  // namespace

float Fourier_Chemical_Occupancy(int j, const Job_Model_Type& job) {
  if (j < 1 || j > phase1_atoms(job)) return 0.0f;
  std::vector<float> chem;
  const float w = first_site_divisor(job, chem);
  return chem[static_cast<size_t>(j)] / w;
}

void Write_Fourier_Template(int n) {
  if (n < 1 || n > Job.Patterns.size() || Job.Phases.size() < 1) return;
  const Refine_Pattern_Type& pat = Job.Patterns(n);
  const Refine_Phase_Type& ph = Job.Phases(1);
  const int npatt = Suffix_Patterns();
  const std::string name = Output_File_Name(Control_File_Code, n, 0, ".inp", npatt);
  if (!Open_Output_Or_Stop(Unit_Template, name)) return;
  io::Line_Writer out{Unit_Template};
  const int fou = pat.Fou;
  const bool flip = flipping_ratios(n, Job);
  // -1 at the origin, in the list or beside it (Cen 2): B = 0, A is the signed F.
  const bool centric = ph.SpG.Centric_Code == 2 || Centre_Beside_Group(ph);
  out.put("  ! Template file to be used with the program FOURIER");
  out.put("  ! Title of the job");
  out.put("Titl  " + Title_Text());
  out.put("");
  out.put("  ! Cell parameters");
  std::string cell = "Cell  ";
  for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_len(i), 10, 4);
  for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_ang(i), 10, 4);
  out.put(cell);
  out.put("");
  const int nat = phase1_atoms(Job);
  if (nat > 0) {
    out.put("  ! Atoms in the asymmetric unit ");
    std::vector<float> chem;
    const float w = first_site_divisor(Job, chem);
    for (int j = 1; j <= nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      std::string l = "Atom  " + korv::fixed_text(a.Label, 6);
      for (int i = 1; i <= 3; ++i) Append_F(l, a.Values(i), 10, 5);
      Append_F(l, chem[static_cast<size_t>(j)] / w, 10, 5);
      out.put(l);
    }
  }
  out.put("");
  out.put("  ! Space group symbol");
  out.put("Spgr " + korv::fixed_text(ph.Space_Group_Symbol, 20));
  out.put("");
  out.put("  ! Type of Fourier synthesis ");
  const int jbt = ph.Jbt;
  if (jbt == 2 || jbt == 3 || jbt == -2 || jbt == -3)
    out.put("Fourier Patt FOSQ");
  else if (fou < 0)
    out.put("Fourier Diff ");
  else if (fou == 6 && (flip || centric))
    out.put("Fourier Fobs msf");  // the file's Fo is a signed F
  else if (fou == 6)
    out.put("Fourier AABB");  // A and B of an acentric phase
  else
    out.put("Fourier Fobs ");
  out.put("");
  out.put("  ! Name of the Fourier-reflection file");
  // The file the final output writes for the pattern (Open_Reflection_Files).
  out.put("File  fou " + Output_File_Name(Control_File_Code, n, 0, std::abs(fou) == 6 ? ".msf" : ".fou", npatt));
  out.put("");
  out.put("  ! Format of the Fourier-reflection file");
  const char* form = nullptr;
  if (fou == 3 || fou == -3)
    form = "Form    h k l   A  B  fo ";
  else if (fou == 4 || fou == -4 || fou == -6)
    form = "Form    h k l fo fc phase";
  else if (fou == 6 && flip)
    form = "Form    h k l fo sfo";
  else if (fou == 6)
    form = centric ? "Form    h k l fo b sfo" : "Form    h k l a b sfo";  // h k l A B sigma
  if (form) {
    out.put(form);
    out.put("");
  }
  out.put("  ! List distances");
  out.put("List   dist  0.6  2.6");
  out.put("");
  out.put("  ! Standard output binary file");
  out.put("File   bin");
  out.put("");
  out.put("  ! Peak search ");
  out.put("Scan " + text_i(std::max(5, nat), 3));
  out.put("");
  out.put("  ! End of file");
  out.put("End ");
  Close_Output(Unit_Template, name, out.ios);
}

void Write_SHELX_Ins(int n) {
  if (n < 1 || n > Job.Patterns.size() || Job.Phases.size() < 1) return;
  const Refine_Pattern_Type& pat = Job.Patterns(n);
  const Refine_Phase_Type& ph = Job.Phases(1);
  const korv::Space_Group_Type& g = ph.SpG;
  const int npatt = Suffix_Patterns();
  // Named like the pattern's reflection file, so that each pattern keeps its own.
  const std::string name = Output_File_Name(Control_File_Code, n, 0, ".ins", npatt);
  if (!Open_Output_Or_Stop(Unit_Template, name)) return;
  io::Line_Writer out{Unit_Template};
  out.put("TITL " + Title_Text());
  float lambda = pat.Pattern_Lambda(1);
  // Single-crystal data carry their own wavelength.
  const int irf = pat.Phase.size() >= 1 ? pat.Phase(1).Irf : 0;
  if ((irf == 4 || irf == -4 || Job.Options.Cry == 4) && n <= ph.Pattern.size()) lambda = ph.Pattern(n).Lambda;
  std::string cell = "CELL " + text_f(lambda, 8, 4);
  for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_len(i), 10, 4);
  for (int i = 1; i <= 3; ++i) Append_F(cell, ph.Cell.cell_ang(i), 10, 4);
  out.put(cell);
  std::string zerr = "ZERR " + text_i(1, 4);
  for (double v : {0.001, 0.001, 0.001, 0.0, 0.0, 0.0}) Append_F(zerr, v, 10, 4);
  out.put(zerr);
  // SHELX lattice numbers (SHELXL manual, LATT): P 1, I 2, R 3, F 4, A 5, B 6, C 7.
  const Reduced_Group_Form form = Reduced_Form(ph);
  int latt = 1;
  switch (form.letter) {
    case 'I': latt = 2; break;
    case 'R': latt = 3; break;
    case 'F': latt = 4; break;
    case 'A': latt = 5; break;
    case 'B': latt = 6; break;
    case 'C': latt = 7; break;
    default: latt = 1; break;
  }
  const bool explicit_centring = form.letter == 'Z';
  const bool listed = Listed_Group_Phase(ph);
  int centric = form.centre ? 2 : 1;
  int nlat = form.lattice_points;
  int nops = std::min(g.Num_Ops, g.SymopSymb.size());
  if (explicit_centring) {
    // No SHELX number for it: a P lattice with every operator of the group
    // written out, centrings included; the inversion too, unless it lies
    // beside a listed group.
    latt = 1;
    if (!listed) centric = 1;
    nlat = 1;
    nops = std::min(g.Multiplicity, g.SymopSymb.size());
  }
  if (centric == 1) latt = -latt;
  out.put("LATT " + text_i(latt, 3));
  for (int k = 2; k <= nops; ++k) out.put("SYMM " + korv::fixed_text(g.SymopSymb(k), 50));
  // Species in the order the atoms first use them; the table grows with
  // them, so that any number of species is counted.
  const int nat = phase1_atoms(Job);
  std::vector<std::string> species;
  std::vector<double> count;
  std::vector<int> sp_of(static_cast<size_t>(nat) + 1, 0);
  const double per_occ = static_cast<double>(centric) * nlat * std::max(1, nops);
  for (int j = 1; j <= nat; ++j) {
    std::string t(korv::trimmed(Job.Atoms(j).Typ));
    if (t.empty()) t = std::string(korv::trimmed(Job.Atoms(j).Label));
    auto it = std::find(species.begin(), species.end(), t);
    if (it == species.end()) {
      species.push_back(t);
      count.push_back(0.0);
      it = species.end() - 1;
    }
    const size_t m = static_cast<size_t>(it - species.begin());
    sp_of[static_cast<size_t>(j)] = static_cast<int>(m) + 1;
    count[m] += per_occ * Job.Atoms(j).Values(5);
  }
  std::string sfac = "SFAC";
  for (const std::string& s : species) sfac += "  " + s;
  out.put(sfac);
  std::string unit = "UNIT ";
  for (double c : count) Append_I(unit, Nearest_Int(c), 4);
  out.put(unit);
  // HKLF ends the instructions that SHELX reads (SHELXL manual, HKLF): it
  // follows the atoms, so that they are read.
  for (const char* l : {"OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ", "GRID -2  -2  -2   2   2   2",
                        "FVAR  1.0"})
    out.put(l);
  // Site and general multiplicities in the whole group.
  const korv::Space_Group_Type whole = Whole_Group(ph);
  const double G = std::max(1, whole.Multiplicity);
  const double occ1 = nat > 0 ? Job.Atoms(1).Values(5) : 0.0;
  const double m1 = nat > 0 ? site_multiplicity(Job.Atoms(1), whole) : 1.0;
  // Occupancies normalised on the first atom; an empty first site leaves them as they are.
  const double norm = std::fabs(occ1) > 1.0e-7 ? m1 / (G * occ1) : 1.0;
  constexpr double Eight_Pi2 = 78.95683520871486;
  for (int j = 1; j <= nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(j);
    const double sof = 10.0 + a.Values(5) * norm;
    std::string l = korv::fixed_text(a.Label, 6) + " " + text_i(sp_of[static_cast<size_t>(j)], 2) + " ";
    for (int i = 1; i <= 3; ++i) Append_F(l, a.Values(i), 12, 5);
    Append_F(l, sof, 12, 5);
    if (a.N_t != 2 || ph.Jbt == 4 || ph.Jbt == -4) {
      Append_F(l, a.Values(4) / Eight_Pi2, 12, 5);
      out.put(l);
    } else {
      korv::Vec<float, 6> beta{};
      for (int i = 1; i <= 6; ++i) beta(i) = a.Values(12 + i);
      const korv::Vec<float, 6> u = korv::convert_betas_u(beta, ph.Cell);
      Append_F(l, u(1), 12, 5);
      Append_F(l, u(2), 12, 5);
      out.put(l + " = ");
      std::string c(10, ' ');
      for (int i : {3, 6, 5, 4}) Append_F(c, u(i), 12, 5);
      out.put(c);
    }
  }
  out.put("HKLF 3");
  out.put("END  ");
  Close_Output(Unit_Template, name, out.ios);
}

bool Run_Export(std::string_view call) {
  std::string_view rest = call;
  const size_t sp = rest.find(' ');
  const std::string_view what = rest.substr(0, sp);
  std::vector<int> args;
  if (sp != std::string_view::npos) {
    rest.remove_prefix(sp + 1);
    while (!rest.empty()) {
      const size_t e = rest.find(' ');
      const std::string_view w = rest.substr(0, e);
      int v = 0;
      if (std::from_chars(w.data(), w.data() + w.size(), v).ec == std::errc()) args.push_back(v);
      if (e == std::string_view::npos) break;
      rest.remove_prefix(e + 1);
    }
  }
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : 0; };
  if (what == "Write_Fourier_Template") {
    Write_Fourier_Template(arg(0));
    return true;
  }
  if (what == "Write_Simple_CIF") {
    // The final output names the file and writes every phase with pattern 1.
    Write_Simple_CIF(std::string(sp == std::string_view::npos ? std::string_view{} : call.substr(sp + 1)), Job.Options.Nph,
                     1);
    return true;
  }
  if (what == "Write_CIF_Report") {
    Write_CIF_Reports();
    return true;
  }
  if (what == "Write_Viewer_Files") {
    Write_Viewer_Files();
    return true;
  }
  if (what == "Write_Viewer_File") {
    Write_Viewer_File_Of_Phase(arg(0));
    return true;
  }
  if (what == "Write_Atom_Coordinates_File") {
    const int ph = arg(0);
    int offset = 0;
    for (int k = 1; k < ph && k <= Job.Phases.size(); ++k) offset += std::max(0, Job.Phases(k).Nat);
    Write_Atom_Coordinates_File(ph, offset);
    return true;
  }
  if (what == "Write_VESTA_Structure") {
    // "Write_VESTA_Structure" for the job, "Write_VESTA_Structure p n" for phase n.
    const bool magnetic = sp != std::string_view::npos && call.substr(sp + 1, 1) == "p";
    Write_VESTA_Structure(magnetic, arg(0));
    return true;
  }
  if (what == "Write_Simple_MCIF_P1") {
    // The magnetic cell from MULTCELL n_a n_b n_c in the phase's cell text
    // (1 1 1 when unreadable), else from the propagation vectors.
    const int ph = arg(0);
    if (ph < 1 || ph > Job.Phases.size()) return true;
    int offset = 0;
    for (int k = 1; k < ph; ++k) offset += std::max(0, Job.Phases(k).Nat);
    const std::string info = korv::u_case(Job.Phases(ph).Cell_Info);
    const size_t at = info.find("MULTCELL");
    if (at == std::string::npos) {
      Write_Simple_MCIF_P1(ph, offset);
    } else {
      // Free format: blanks or commas between the three integers.
      int v[3] = {1, 1, 1};
      korv::Vec3i n{{1, 1, 1}};
      if (Read_Free_Ints(std::string_view(info).substr(at + 8), 3, v) == 3) n = korv::Vec3i{{v[0], v[1], v[2]}};
      Write_Simple_MCIF_P1(ph, offset, &n);
    }
    return true;
  }
  if (what == "Write_MCIF") {
    // "Write_MCIF <file> <phase>": the file named by the final output, up to
    // the last blank (a folder or code may hold blanks).
    const std::string_view tail = sp == std::string_view::npos ? std::string_view{} : call.substr(sp + 1);
    const size_t last = tail.rfind(' ');
    const std::string_view file = last == std::string_view::npos ? tail : tail.substr(0, last);
    Write_MCIF(std::string(file), args.empty() ? 0 : args.back(), 1);
    return true;
  }
  if (what == "Write_Mode_Structures") {
    const int ph = arg(0);
    if (ph >= 1 && ph <= Job.Phases.size()) Write_Mode_Structures(ph, Job.Phases(ph).Nat);
    return true;
  }
  if (what == "Write_KLF_Distances") {
    Write_KLF_Distances(arg(0));
    return true;
  }
  if (what == "Write_LVS_Domains") {
    Write_LVS_Domains(arg(0));
    return true;
  }
  if (what == "Write_SPR_File") {
    const int n = arg(0);
    if (n >= 1 && n <= Job.Patterns.size()) Write_SPR_File(n, Job.Patterns(n).NPTS);
    return true;
  }
  if (what == "Write_Superflip_Input") {
    Write_Superflip_Input(arg(0));
    return true;
  }
  if (what == "Write_EDMA_Input") {
    Write_EDMA_Input(arg(0));
    return true;
  }
  if (what == "Write_Schakal_File") {
    Write_Schakal_File(arg(0));
    return true;
  }
  if (what == "Write_SHELX_Ins") {
    Write_SHELX_Ins(arg(0));
    return true;
  }
  return false;
}

}  // namespace refine
