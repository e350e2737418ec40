/*
 * Turns a valtrix job into the lines of its keyword file and back, and brings in structures from
 * CIF files. Instruction_File_Lines holds the layout, and saving hands its lines to a writer that
 * replaces the whole file. Reading goes over the file twice: the library parses the structure and
 * hands back the text lines, then a keyword pass fills the dialog's fields from those lines. Lines
 * without a field are stored with the count of Atom lines before them, which is how the writer
 * finds their place again. File names are built from the job's code alone, so the current
 * directory must be the job's folder. Charge assignment stands apart and works on an atom list
 * only.
 */
#include "gvaltrix_job.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "korv_chemical_tables.h"

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities_basics.h"
#include "korv_structure_files.h"

namespace gvaltrix {

// Default argument of the job functions in the header: a call that names no job works on this
// shared one.
Valtrix_Job Job;

namespace {

namespace io = korv::io;

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string rtrim(const std::string& s) {
  const size_t e = s.find_last_not_of(" \t\r");
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
std::string ltrim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}
std::string trim(const std::string& s) { return ltrim(rtrim(s)); }
// The column c counts from 1, as in a text editor: from_column("Cell  5 5 5", 5) gives "  5 5 5".
// A line that ends before the column gives an empty text.
std::string from_column(const std::string& s, size_t c) { return c - 1 < s.size() ? s.substr(c - 1) : std::string(); }
std::string after_first_blank(const std::string& s) {
  const size_t b = s.find(' ');
  return b == std::string::npos ? std::string() : ltrim(s.substr(b));
}
std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }
// The result has exactly n characters: a longer text is cut, a shorter one filled with blanks.
std::string pad(const std::string& s, size_t n) { return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' '); }

// Both map comments are shared by the writer and Own_Comment, so a change of wording reaches both
// together.
const char* const Map_Comment_BVS =
    "!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.): Nominal+/-Delta values are output in the map and used for "
    "fractional volume estimation";
const char* const Map_Comment_BVEL =
    "!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional volume "
    "estimation";
// The comment lines the writer puts in every file: read back, they are not
// kept as the user's.
bool Own_Comment(const std::string& line) {
  // These texts must match the ones Instruction_File_Lines writes. If one differs, the reader
  // takes that line for a user's comment and the next save writes it twice. Trailing blanks are
  // ignored on both sides because the reader trims the line, while "!   Valtrix instructions " is
  // written with a blank at its end.
  for (const char* c : {"!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma", "!     Symmetry operators",
                        "!     Space Group",
                        "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]",
                        "!   Valtrix instructions", Map_Comment_BVS, Map_Comment_BVEL})
    if (rtrim(line) == rtrim(c)) return true;
  return false;
}
// Values in fields of w columns and d decimals; one too wide for its field
// (a DMAX of 2e10) is written whole after a blank, never as stars, so the
// line read back gives it again.
std::string fields(int w, int d, std::initializer_list<double> values) {
  std::string out;
  for (const double v : values) out += io::fixed_or_whole(v, w, d);
  return out;
}

// Two (or one) free-format numbers of a text, or the defaults.
std::vector<double> numbers(const std::string& s, size_t n, const std::vector<double>& fallback) {
  std::vector<double> out;
  size_t i = 0;
  while (out.size() < n) {
    i = s.find_first_not_of(" \t,", i);
    // One missing number discards those already read: "DMAX 3.0" gives the fallback pair 3.2 and
    // 0.0, not 3.0 and 0.0.
    if (i == std::string::npos) return fallback;
    // The last word has no separator after it, so the search gives npos; the minimum turns that
    // into the end of the text and keeps i valid for the next search.
    const size_t j = std::min(s.find_first_of(" \t,", i), s.size());
    double v = 0;
    // A value no float holds (-Infinity, 1e39) reads as none: the fallback,
    // as valtrix takes its defaults (the dialog showed -Inf).
    if (io::read_list_real(s.substr(i, j - i), v) != io::io_ok || !(std::fabs(v) <= 3.4e38)) return fallback;
    out.push_back(v);
    i = j;
  }
  return out;
}

}  // namespace

void Reset_Job(Valtrix_Job& job) {
  // The members that stay are copied out first, since the assignment of a fresh job below wipes
  // everything, the code and the folder included.
  const int map_kind = job.map_kind, ascii = job.ascii_output;
  korv::Cell_Type cell = job.cell_record;
  korv::Space_Group_Type group = job.group;
  korv::Atom_List_Type atoms = job.atom_list;
  job = Valtrix_Job{};
  job.map_kind = map_kind;
  job.ascii_output = ascii;
  job.cell_record = cell;
  job.group = group;
  job.atom_list = atoms;
  // These texts stand when the file has no such keyword. A keyword that is there but cannot be
  // read gets the reader's own fallback instead: a missing TOL leaves 30.00, while "TOL big" gives
  // 20.000.
  job.distance_limits = "  3.200  0.000";
  job.restraint_limits = "  2.500  95.00";
  job.percolation_energy = "  3.00";
  job.restraints_file = "KORV_Restraints.tpcr";
  job.tolerance = "   30.00";
}

void Split_Job_Name(const std::string& name, std::string& path_code, std::string& code) {
  // The extension goes first and the folder second, so code is the file part of a name already
  // stripped.
  path_code = std::string(korv::without_extension(name));
  code = std::string(korv::file_part(path_code));
}

std::vector<std::string> Instruction_File_Lines(const Valtrix_Job& job) {
  std::vector<std::string> out;
  out.push_back("Title " + rtrim(job.title));
  out.push_back("!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma");
  out.push_back("Cell  " + rtrim(job.cell));
  if (job.operator_mode) {
    out.push_back("!     Symmetry operators");
    // The operators come from the group, not from the Symm lines of the file, and count from 1 to
    // the full multiplicity.
    for (int k = 1; k <= job.group.Multiplicity; ++k) out.push_back("Symm  " + trim(job.group.SymopSymb(k)));
  } else {
    out.push_back("!     Space Group");
    out.push_back("Spgr  " + rtrim(job.space_group));
  }
  auto others_after = [&](int atom) {
    for (const auto& [at, line] : job.other_lines)
      if (at == atom) out.push_back(line);
  };
  // Lines that stood before the first atom, comments above the title among them, are gathered here
  // after the cell and the group.
  others_after(0);
  const int natoms = static_cast<int>(job.atoms.size());
  if (natoms > 0) {
    out.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (int a = 1; a <= natoms; ++a) {
      out.push_back("Atom " + rtrim(job.atoms[static_cast<size_t>(a - 1)]));
      // Keeps an anisotropic line directly behind the atom it belongs to.
      others_after(a);
    }
  }
  // lines that followed atoms no longer there
  for (const auto& [at, line] : job.other_lines)
    if (at > natoms) out.push_back(line);
  out.push_back("!   Valtrix instructions ");
  // Kind 3 has no keyword of its own in the file, so a job saved with it does not get its map kind
  // back on reading. The DISTANCE and restraint settings are written for this kind only, and a
  // save under another kind leaves them out of the file.
  if (job.map_kind == 3) {
    if (job.distances == 1) out.push_back("DISTANCE ");
    if (job.restraints == 1) {
      out.push_back("RESTRAINTS ");
      out.push_back("RESTR_FILE   " + rtrim(job.restraints_file));
      out.push_back("RESTDA   " + rtrim(job.restraint_limits));
    }
  }
  if (job.map_kind == 1) {
    out.push_back("SOFTBVS");
    out.push_back(Map_Comment_BVS);
    out.push_back("MAP " + rtrim(job.map_line));
  } else if (job.map_kind == 2) {
    // For the energy landscape SOFTBVS depends on the flag, whereas the bond-valence map above
    // writes it whatever the flag says.
    if (job.soft_bvs == 1) out.push_back("SOFTBVS");
    out.push_back(Map_Comment_BVEL);
    out.push_back("BVEL " + rtrim(job.map_line));
    if (job.percolation == 1) out.push_back("PERCOLATION   " + rtrim(job.percolation_energy));
  }
  // The values 0 and 1 write no line.
  if (job.ascii_output == 2) out.push_back("OUTMAP");
  if (job.ascii_output == 3) out.push_back("OUTMAP DENS");
  for (const std::string& p : job.bv_params) out.push_back("BVPARM " + rtrim(p));
  // DMAX and TOL at their full width: the keyword part and 130 columns of text
  if (job.map_kind == 3) {
    out.push_back("DMAX " + pad(job.distance_limits, 130));
    out.push_back("TOL  " + pad(job.tolerance, 130));
  }
  for (const std::string& c : job.lvs_cmds) out.push_back("LVS_CMD " + rtrim(c));
  return out;
}

std::vector<std::string> Saved_File_Lines(const Valtrix_Job& job) { return Instruction_File_Lines(job); }

bool Save_Instruction_File(std::string& why, Valtrix_Job& job) {
  const std::string name = trim(job.code) + ".klf";
  const std::vector<std::string> lines = Saved_File_Lines(job);
  std::string reason;
  // The text why is set on failure only, so after a success it still holds whatever the caller had
  // in it.
  if (!io::write_file_replacing(name, korv::Lines_Text(lines), reason)) {
    why = "The job was not saved: " + reason;
    return false;
  }
  return true;
}

bool Read_Instruction_File(std::string& why, Valtrix_Job& job) {
  korv::File_Lines_Type lines;
  // Tested before the structure reader runs, so a file refused here leaves the job untouched.
  if (const std::string refusal = io::input_file_refusal(trim(job.code) + ".klf"); !refusal.empty()) {
    why = "The file " + trim(job.code) + ".klf cannot be read: " + refusal;
    return false;
  }
  // Fills the structure records of the job directly, before the error check below. The reader also
  // returns the text in lines, which the keyword pass uses instead of opening the file again.
  korv::Read_Structure_File(trim(job.code) + ".klf", job.cell_record, job.group, job.atom_list, "klf", std::nullopt,
                            nullptr, &lines);
  if (korv::StructFiles_Error_Flag || job.atom_list.natoms <= 0) {
    why = trim(korv::StructFiles_Error_Message);
    if (why.empty()) why = "The number of atoms is zero!, Check the CIF file ";
    return false;
  }
  const std::string symbol = job.group.HM_Symbol.substr(0, 20);
  // A group without a usable symbol can only be written back as operators. The flag is set here
  // but not cleared, and title, limits, switches and map kind likewise keep their old values when
  // their keyword is absent; call Reset_Job before reading another file.
  if (trim(symbol).empty() || upper(symbol).find("UNKNOWN") != std::string::npos) job.operator_mode = true;
  // Lists are emptied because the pass below appends to them; without this a second read would
  // double each entry.
  job.atoms.clear();
  job.extra_atom_lines = 0;
  job.bv_params.clear();
  job.lvs_cmds.clear();
  job.other_lines.clear();
  int atom_lines = 0;
  for (int i = 1; i <= lines.nlines; ++i) {
    const std::string line = ltrim(rtrim(lines.line(i)));
    if (line.empty()) continue;
    if (line[0] == '!' || line[0] == '#') {
      // the user's own comments are written again (the writer's are its own)
      if (!Own_Comment(line)) job.other_lines.emplace_back(atom_lines, rtrim(lines.line(i)));
      continue;
    }
    // Keywords match in any case through u. Values taken from line keep the user's case, while
    // those taken from u are in capitals and end at column 140.
    const std::string u = upper(cut(line, 140));
    const std::string word = u.substr(0, u.find(' '));
    if (word == "TITLE") {
      job.title = cut(ltrim(from_column(line, 6)), 80);
    } else if (word == "CELL") {
      job.cell = cut(ltrim(from_column(u, 5)), 130);
    } else if (word == "SPGR") {
      job.space_group = cut(ltrim(from_column(line, 6)), 80);
    } else if (word == "SYMM") {
      // the operators are the group's, written back from it
    } else if (word == "ATOM") {
      // The running count is the tag stored with lines that have no field: a Beta line after the
      // first atom gets 1 and is written back after atom 1.
      ++atom_lines;
      job.atoms.push_back(cut(ltrim(from_column(line, 5)), 130));
    } else if (word == "BVPARM") {
      // Parameters are stored in capitals, "Fe+3 O-2" as "FE+3 O-2", while the LVS_CMD text below
      // keeps its case.
      job.bv_params.push_back(cut(after_first_blank(upper(line)), 80));
    } else if (word == "LVS_CMD") {
      job.lvs_cmds.push_back(cut(after_first_blank(line), 80));
    } else if (word == "DMAX") {
      const std::vector<double> v = numbers(from_column(u, 5), 2, {3.2, 0.0});
      // The text is laid out anew rather than kept as typed: "DMAX 3.1 0" becomes " 3.100 0.000".
      job.distance_limits = fields(6, 3, {v[0], v[1]});
    } else if (word == "TOL") {
      const std::vector<double> v = numbers(from_column(u, 4), 1, {20.0});
      job.tolerance = fields(8, 3, {v[0]});
    } else if (word == "DISTANCE" || word == "DIST") {
      job.distances = 1;
    } else if (word == "RESTRAINTS") {
      job.restraints = 1;
    } else if (word == "RESTR_FILE") {
      job.restraints_file = cut(ltrim(from_column(line, 11)), 130);
    } else if (word == "RESTDA") {
      const std::vector<double> v = numbers(from_column(u, 7), 2, {2.5, 45.0});
      job.restraint_limits = fields(8, 3, {v[0], v[1]});
    } else if (word == "SOFTBVS") {
      job.soft_bvs = 1;
    } else if (word == "PERCOLATION") {
      job.percolation = 1;
      job.percolation_energy = cut(ltrim(from_column(line, 12)), 130);
    } else if (word == "MAP") {
      // MAP and BVEL share map_kind and map_line, so the later of the two in the file wins.
      job.map_kind = 1;
      job.map_line = cut(ltrim(from_column(line, 4)), 130);
    } else if (word == "OUTMAP") {
      job.ascii_output = u.find("DENS") != std::string::npos ? 3 : 2;
    } else if (word == "BVEL") {
      job.map_kind = 2;
      job.map_line = cut(ltrim(from_column(line, 6)), 130);
    } else {
      // Stored from the untrimmed line, so its indentation survives a save.
      job.other_lines.emplace_back(atom_lines, rtrim(lines.line(i)));
    }
  }
  // an Atom line the structure did not take is not kept as an atom; the
  // box is shown once for each
  if (static_cast<int>(job.atoms.size()) > job.atom_list.natoms) {
    job.extra_atom_lines = static_cast<int>(job.atoms.size()) - job.atom_list.natoms;
    // Drops lines from the end of the list. With 5 Atom lines and 4 atoms one goes, and lines
    // tagged 5 are then written after the last atom. The function still returns true here, so
    // callers must look at extra_atom_lines or why even on success.
    job.atoms.resize(static_cast<size_t>(job.atom_list.natoms));
    why = "Some atoms have not been read correctly! ... Check the KLF file!";
  }
  return true;
}

bool Assign_Neutral_Charges(korv::Atom_List_Type& atoms, std::string& why) {
  struct Species {
    std::string symbol;  // capitals, blank-padded to 2
    std::vector<int> states;
    double weight = 0;   // sum of occ over its atoms
  };
  std::vector<Species> species;
  // Index into species for each atom, in atom order, used at the end to hand out the charges.
  std::vector<size_t> of_atom;
  korv::Set_Element_Table();
  for (int i = 1; i <= atoms.natoms; ++i) {
    std::string sym = upper(cut(atoms.atom(i).chem_symbol, 2));
    // A one-letter symbol gets a blank, "O" becoming "O ", to compare equal with the symbols of
    // the element table.
    sym.resize(2, ' ');
    size_t k = 0;
    while (k < species.size() && species[k].symbol != sym) ++k;
    if (k == species.size()) {
      Species s;
      s.symbol = sym;
      // Zero entries of the table are skipped and the order of the others is kept, since that
      // order decides the ranking later. A symbol not in the table ends up with no states and is
      // reported below.
      for (int e = 1; e <= korv::Num_Element_Table; ++e) {
        const korv::Element_Info_Type& el = korv::Element_Table(e);
        if (el.Symbol != sym) continue;
        for (int j = 1; j <= 5; ++j)
          if (el.Oxidation_States(j) != 0) s.states.push_back(el.Oxidation_States(j));
        break;
      }
      species.push_back(std::move(s));
    }
    species[k].weight += atoms.atom(i).occ;
    of_atom.push_back(k);
  }
  auto name = [](const std::string& sym) {
    std::string n = trim(sym);
    for (size_t c = 1; c < n.size(); ++c) n[c] = static_cast<char>(std::tolower(static_cast<unsigned char>(n[c])));
    return n;
  };
  auto list = [&](const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
    return out;
  };
  // Cleared before the first failing return, so a false result leaves no stale charge behind.
  for (int i = 1; i <= atoms.natoms; ++i) atoms.atom(i).charge = 0.0f;
  std::vector<std::string> unlisted;
  for (const Species& s : species)
    if (s.states.empty()) unlisted.push_back(name(s.symbol));
  if (!unlisted.empty()) {
    why = "No oxidation state is listed for " + list(unlisted) +
          ": no neutral set of charges; the species without a charge: " + list(unlisted) +
          ". Give the charges in the Atom lines before running valtrix.";
    return false;
  }
  // Every choice, one state index per species; the best is the one with the
  // smallest sum of indices (then the first in order) that is neutral.
  double scale = 0;
  for (const Species& s : species) scale += s.weight;
  // Allows for rounding in the occupancies, which are not exact when they are fractions such as
  // 1/48. For La 0.5, Mn 0.5 and O 0.5 + 1.0 the scale is 2.5 and the tolerance 0.0025.
  const double tolerance = 1e-3 * std::max(1.0, scale);
  // Indexing states with pick is valid because species without states have already led to a
  // return. An empty best stands for nothing found, which is also the outcome for a list without
  // atoms.
  std::vector<size_t> pick(species.size(), 0), best;
  size_t best_rank = 0;
  // With at most five states per species, nine species give up to 1953125 choices and are searched
  // completely; ten can give 9765625 and may stop early with the best found so far.
  long long left = 5000000;  // choices tried at most
  for (;;) {
    double sum = 0;
    size_t rank = 0;
    for (size_t k = 0; k < species.size(); ++k) {
      // For Mn 0.5 and O 1.0 with O at -2, Mn +2 gives 1 - 2 = -1 and Mn +4 gives 2 - 2 = 0, which
      // is neutral.
      sum += species[k].weight * species[k].states[pick[k]];
      rank += pick[k];
    }
    // The search cannot stop at the first neutral choice: the first species runs fastest, so
    // indices (2,0) with rank 2 come before (0,1) with rank 1. The strict comparison keeps the
    // earlier of two equal ranks.
    if (std::fabs(sum) <= tolerance && (best.empty() || rank < best_rank)) {
      best = pick;
      best_rank = rank;
    }
    // Counts like an odometer: an index that reaches the end of its states returns to 0 and
    // carries to the next species. A carry past the last species means all choices were tried.
    size_t k = 0;
    while (k < pick.size() && ++pick[k] == species[k].states.size()) pick[k++] = 0;
    if (k == pick.size() || --left == 0) break;
  }
  if (best.empty()) {
    std::vector<std::string> all;
    std::string states;
    for (const Species& s : species) {
      all.push_back(name(s.symbol));
      states += (states.empty() ? "" : "; ") + name(s.symbol);
      for (int v : s.states) states += (v > 0 ? " +" : " ") + std::to_string(v);
    }
    why = "No choice of the listed oxidation states (" + states +
          ") makes the cell neutral; the species without a charge: " + list(all) +
          ". Give the charges in the Atom lines before running valtrix.";
    return false;
  }
  for (int i = 1; i <= atoms.natoms; ++i) {
    const size_t k = of_atom[static_cast<size_t>(i - 1)];
    // Atoms of one species share one charge, so mixed valence finds no solution: Fe 0.75 against O
    // 1.0 at -2 would need 8/3.
    atoms.atom(i).charge = static_cast<float>(species[k].states[best[k]]);
  }
  return true;
}

bool Import_CIF_Structure(const std::string& cif_name, std::string& why, Valtrix_Job& job) {
  // Changes the code and path of the job before the file is tested, so they name the CIF even when
  // the import fails.
  Split_Job_Name(cif_name, job.path_code, job.code);
  if (const std::string refusal = io::input_file_refusal(job.code + ".cif"); !refusal.empty()) {
    why = "The file " + job.code + ".cif cannot be read: " + refusal;
    return false;
  }
  korv::Read_Structure_File(job.code + ".cif", job.cell_record, job.group, job.atom_list, "cif");
  if (korv::StructFiles_Error_Flag || job.atom_list.natoms <= 0) {
    why = trim(korv::StructFiles_Error_Message);
    if (why.empty()) why = "The number of atoms is zero!, Check the CIF file ";
    return false;
  }
  int lun = 0;
  korv::get_logunit(lun);
  const std::string name = job.code + "_klf.klf";
  if (io::open_unit(lun, name, {io::FileStatus::Replace, io::FileAction::Write}) != io::io_ok) {
    why = "The file " + name + " cannot be written";
    return false;
  }
  io::write_line(lun, "Title   KLF-file imported from CIF-file:" + job.code + ".cif");
  korv::Write_KLF(lun, job.cell_record, job.group, job.atom_list);
  io::write_line(lun, "DISTANCE");
  io::write_line(lun, "DMAX   3.200  0.000");
  // The results of the single writes are not looked at; the status of the close decides whether
  // the file counts as written.
  if (const int ios = io::close_unit(lun); ios != io::io_ok) {
    why = "The file " + name + " cannot be written (" + io::iostat_text(ios) + "); an older one is left as it was";
    return false;
  }
  // The job points to the new file only once that file is complete. The folder is dropped from
  // path_code, and the text fields and atom rows are not filled here: Read_Instruction_File has to
  // follow for that.
  job.code += "_klf";
  job.path_code = job.code;
  return true;
}

}  // namespace gvaltrix
