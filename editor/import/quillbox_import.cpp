#include "korv_io_units.h"
#include "quillbox_import.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystal_metrics_adp.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities_keywords.h"
#include "korv_string_utilities_numbers.h"
#include "korv_structure_files_cif.h"
#include "korv_structure_files_lines.h"
#include "korv_structure_files_shelx.h"
#include "korv_text.h"
#include "quillbox_irf_template.h"
#include "quillbox_main_window.h"
#include "quillbox_state.h"
#include "quillbox_template.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_model_defaults.h"
#include "refine_run_arrays.h"

namespace quillbox {

namespace {

using korv::trimmed;

// The whole file as lines of the given width; false (a box) when none.
bool file_lines(const std::string& path, int width, korv::Array1<std::string>& lines, int& n) {
  n = 0;
  if (const std::string why = korv::io::input_file_refusal(path); !why.empty()) {
    korv::Error_Message("The file " + path + " cannot be read: " + why);
    return false;
  }
  korv::number_lines(path, n);
  if (n <= 0) {
    korv::Error_Message("No lines could be read from " + path);
    return false;
  }
  lines = korv::Array1<std::string>(n, korv::blank_text(width));
  korv::reading_lines(path, n, lines);
  return true;
}

// What an importer gives the job: title, phase name, cell, group, atoms.
struct Imported {
  std::string title, phase_name;
  bool name_phase = false;
  korv::Vec<float, 6> cell{};
  std::string symbol;
  korv::Space_Group_Type spg;
  bool have_group = false;
  bool shelx_wavelength = false;
  float wavelength = 0.0f;
  std::vector<refine::Refine_Atom_Type> atoms;
};

// The model := a job of one pattern and one phase holding what was read.
// False (a box, nothing changed) when the atoms pass the job's limit.
bool make_job(const Imported& im) {
  const int limit = refine::Job_Limits{}.Max_Atoms;
  if (static_cast<int>(im.atoms.size()) > limit) {
    korv::Error_Message("The structure has " + std::to_string(im.atoms.size()) + " atoms: a job holds at most " +
                        std::to_string(limit) + ".");
    return false;
  }
  Reset_To_One_Phase_Job(std::max<int>(1, static_cast<int>(im.atoms.size())));
  refine::Job_Model_Type& job = refine::Job;
  refine::Run_Options_Type& o = job.Options;
  o.Aut = true;
  refine::Refine_Pattern_Type& pat = job.Patterns(1);
  korv::set_text(o.Title, "COMM " + im.title);
  refine::Refine_Phase_Type& ph = job.Phases(1);
  if (im.name_phase) korv::set_text(ph.Phase_Name, im.phase_name);
  for (int i = 1; i <= 6; ++i) {
    pat.Phase(1).Cell_Par(i) = im.cell(i);
    pat.Phase(1).Params.Values(5 + i) = im.cell(i);
  }
  if (im.shelx_wavelength) {
    pat.Pattern_Lambda = korv::Vec<float, 2>{{im.wavelength, im.wavelength}};
    pat.Ratio = korv::Vec<float, 2>{{1.0f, 1.0f}};
  }
  korv::set_text(ph.Space_Group_Symbol, im.symbol);
  if (im.have_group) ph.SpG = im.spg;
  ph.Nat = static_cast<int>(im.atoms.size());
  for (int i = 1; i <= ph.Nat; ++i) {
    const korv::Array2<int> sf = job.Atoms(i).Atom_Sf_Index;
    job.Atoms(i) = im.atoms[static_cast<size_t>(i - 1)];
    job.Atoms(i).Atom_Sf_Index = sf;
  }
  Set_Job_Menu_State(true);
  return true;
}

// An atom of the model from an atom of the structure readers: label, type,
// position, Biso, Occ and, for an anisotropic atom, N_t 2 and its betas.
refine::Refine_Atom_Type model_atom(const korv::Atom_Type& a, const std::string& type, float biso, float occ,
                                    const korv::Cell_Type& cell) {
  refine::Refine_Atom_Type m;
  korv::set_text(m.Label, std::string(trimmed(a.label)).substr(0, 6));
  korv::set_text(m.Typ, type);
  for (int i = 1; i <= 3; ++i) m.Values(i) = a.x(i);
  m.Values(4) = biso;
  m.Values(5) = occ;
  if (korv::trimmed(a.th_type) == "aniso") {
    m.N_t = 2;
    const std::string kind(trimmed(a.u_type));
    const korv::Vec<float, 6> beta = kind == "beta" ? a.u : korv::convert_u_betas(a.u, cell);
    for (int i = 1; i <= 6; ++i) m.Values(12 + i) = beta(i);
  }
  return m;
}

bool structure_error(const std::string& what, const std::string& path) {
  if (!korv::StructFiles_Error_Flag) return false;
  korv::Error_Message("The " + what + " file " + path + " cannot be imported: " +
                      std::string(trimmed(korv::StructFiles_Error_Message)));
  return true;
}

}  // namespace

void Reset_To_One_Phase_Job(int atom_slots) {
  if (!refine::Run_Arrays.Allocated[1]) {
    refine::Read_Dimension_File();
    refine::Allocate_Run_Arrays();
  }
  // A new job starts from empty records (the reset then gives them its
  // values): the items the reset leaves alone (the comment lines, a phase's
  // COMMANDS block, a Hall symbol's kind) belong to the job read before.
  refine::Job_Model_Type& job = refine::Job;
  const refine::Job_Limits limits = job.Limits;
  job = refine::Job_Model_Type{};
  job.Limits = limits;
  refine::Ensure_Pattern_Slots(job, 1);
  refine::Ensure_Phase_Slots(job, 1);
  refine::Ensure_Atom_Slots(job, atom_slots);
  refine::Reset_Model_Data();
  refine::Ensure_Pattern_Slots(job, 1);
  refine::Ensure_Phase_Slots(job, 1);
  refine::Ensure_Atom_Slots(job, atom_slots);
  refine::Run_Options_Type& o = job.Options;
  o.Single_Layout = true;
  o.Nph = 1;
  o.Pcr = 1;
  refine::Run_Dimensions.NPATT = 1;
  korv::set_text(job.Patterns(1).Data_File_Name, "");
  job.Patterns(1).Phase(1).Contribution = 1;
}

bool Import_SHELX_File(const std::string& path) {
  const std::string code = Without_Extension(path);
  std::string file = code + ".ins";
  if (!(korv::os::file_size(file) >= 0)) file = code + ".res";
  if (!(korv::os::file_size(file) >= 0)) {
    korv::Error_Message("The required input file wasn't found");
    return false;
  }
  korv::Array1<std::string> lines;
  int n = 0;
  if (!file_lines(file, 80, lines, n)) return false;
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type list;
  korv::Init_Err_Structure_Files();  // the reader leaves the pair to its caller
  korv::Read_Shelx_File(lines, n, cell, spg, list);
  if (structure_error("SHELX", file)) return false;
  if (spg.Multiplicity < 1) {
    korv::Error_Message("The SHELX file " + file + " gives no space group.");
    return false;
  }
  Imported im;
  int start = 1;
  std::string title = korv::blank_text(150);
  korv::Read_Shelx_Title(lines, start, n, title);
  im.title = std::string(trimmed(title));
  im.phase_name = im.title;
  im.name_phase = true;
  korv::Vec<float, 6> cv{};
  start = 1;
  korv::Read_Shelx_Cell(lines, start, n, cv, nullptr, &im.wavelength);
  im.cell = cv;
  im.shelx_wavelength = true;
  im.symbol = std::string(trimmed(spg.HM_Symbol));
  im.spg = spg;
  im.have_group = true;
  for (int i = 1; i <= list.natoms; ++i) {
    const korv::Atom_Type& a = list.atom(i);
    // B = 8 pi^2 U_eq (International Tables Vol. C, 8.1.4.3); 1 for a negative U
    float b = a.biso;
    if (b < 0.0f) b = 1.0f;
    im.atoms.push_back(model_atom(a, std::string(trimmed(a.chem_symbol)), b, a.occ, cell));
  }
  return make_job(im);
}

bool Import_CIF_File(const std::string& path) {
  const std::string file = Without_Extension(path) + ".cif";
  if (!(korv::os::file_size(file) >= 0)) {
    korv::Error_Message("The required input file wasn't found");
    return false;
  }
  korv::Array1<std::string> lines;
  int n = 0;
  if (!file_lines(file, 132, lines, n)) return false;
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type list;
  korv::Init_Err_Structure_Files();  // the reader leaves the pair to its caller
  korv::Read_CIF_Structure(lines, n, cell, spg, list);
  if (structure_error("CIF", file)) return false;
  if (spg.Multiplicity < 1) {
    korv::Error_Message("The CIF " + file + " gives no space group.");
    return false;
  }
  Imported im;
  int start = 1, end = n;
  std::string title = korv::blank_text(150);
  korv::Read_CIF_Title(lines, start, end, title);
  im.title = std::string(trimmed(title));
  im.phase_name = im.title;
  im.name_phase = true;
  for (int i = 1; i <= 3; ++i) {
    im.cell(i) = cell.cell_len(i);
    im.cell(i + 3) = cell.cell_ang(i);
  }
  im.symbol = std::string(trimmed(spg.HM_Symbol));
  im.spg = spg;
  im.have_group = true;
  // the occupancies as the file gives them (the structure reader takes one
  // of 0 as a full site): m x occ / M of each
  korv::Atom_List_Type given;
  int first = 1, last = n, count = 0;
  korv::Read_CIF_Atoms(lines, first, last, count, given);
  const bool paired = !korv::StructFiles_Error_Flag && given.natoms == list.natoms;
  korv::Init_Err_Structure_Files();
  const float M = static_cast<float>(spg.Multiplicity);
  for (int i = 1; i <= list.natoms; ++i) {
    korv::Atom_Type a = list.atom(i);
    if (paired) a.occ = given.atom(i).occ * static_cast<float>(a.mult) / M;
    // the scattering symbol without charge digits and signs: Fe3+ gives Fe
    std::string type = a.scatt_symbol;
    for (char& c : type)
      if (std::string_view("0123456789+-").find(c) != std::string_view::npos) c = ' ';
    const bool aniso = trimmed(a.th_type) == "aniso";
    im.atoms.push_back(model_atom(a, std::string(trimmed(type)), aniso ? 0.0f : a.biso, a.occ, cell));
  }
  return make_job(im);
}

bool Import_Keyword_File(const std::string& path) {
  korv::Array1<std::string> lines;
  int n = 0;
  if (!file_lines(path, 80, lines, n)) return false;
  Imported im;
  int start = 1;
  std::string text = korv::blank_text(80);
  korv::read_key_str(lines, start, n, "title", text);
  im.title = std::string(trimmed(text));
  start = 1;
  korv::Array1<float> v(10, 0.0f);
  korv::Array1<int> iv(10, 0);
  int count = 0;
  korv::read_key_value(lines, start, n, "cell", v, iv, count);
  if (count != 6) {
    // the job is reset first: it holds the title and one phase without atoms
    Reset_To_One_Phase_Job(1);
    korv::set_text(refine::Job.Options.Title, "COMM " + im.title);
    refine::Job.Phases(1).Nat = 0;
    korv::Error_Message("Cannot read Cell parameters!");
    return true;
  }
  for (int i = 1; i <= 6; ++i) im.cell(i) = v(i);
  start = 1;
  text = korv::blank_text(80);
  korv::read_key_str(lines, start, n, "spgr", text);
  const size_t first = text.find_first_not_of(' ');
  im.symbol = first == std::string::npos ? std::string() : std::string(trimmed(text.substr(first))).substr(0, 20);
  // atom LABEL SPECIES x y z [Biso [Occ]]: lines with fewer than three numbers are passed over
  for (int line = 1; line <= n; ++line) {
    int at = line;
    std::string rest = korv::blank_text(80);
    korv::read_key_str(lines, at, line, "atom", rest);
    if (at != line || korv::trimmed(rest).empty()) continue;
    std::string label(6, ' '), species(2, ' ');
    korv::cutst(rest, nullptr, &label);
    korv::cutst(rest, nullptr, &species);
    korv::Array1<float> num(20, 0.0f);
    korv::Array1<int> inum(20, 0);
    int k = 0;
    korv::GETNUM(rest, num, inum, k);
    if (k < 3) continue;
    refine::Refine_Atom_Type a;
    korv::set_text(a.Label, std::string(trimmed(label)));
    korv::set_text(a.Typ, std::string(trimmed(species)));
    for (int i = 1; i <= 3; ++i) a.Values(i) = num(i);
    a.Values(4) = k >= 4 ? num(4) : 1.0f;
    a.Values(5) = k >= 5 ? num(5) : 1.0f;
    im.atoms.push_back(a);
  }
  return make_job(im);
}

void Install_Importers() {
  Job_Dialogs.Import_CIF = Import_CIF_File;
  Job_Dialogs.Import_SHELX = Import_SHELX_File;
  Job_Dialogs.Import_Keyword = Import_Keyword_File;
  Job_Dialogs.Simple_Calculation = Simple_Calculation_Dialog;
  Job_Dialogs.Resolution_File = IRF_Template_Dialog;
}

}  // namespace quillbox
