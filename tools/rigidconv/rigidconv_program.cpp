#include "rigidconv_program.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <limits>
#include <span>
#include <sstream>

#include "korv_crystal_metrics_cell.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_molecular_crystals_readers.h"

namespace rigidconv {

namespace io = korv::io;

namespace {

constexpr int output_unit = 21;

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// A name as typed, its trailing blanks removed (leading ones are the name's).
std::string right_trimmed(const std::string& s) {
  const size_t b = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first n numbers of a free-format text, read list-directed (blanks or
// a comma between them, D exponents and repeats r*c taken); what follows
// them on the line (a comment) is not read.  False when the values cannot be
// read or there are fewer.  A value beyond the float range becomes infinite.
bool free_numbers(const std::string& text, size_t n, std::vector<float>& v) {
  std::string t = text;
  for (char& c : t)
    if (c == '\t') c = ' ';
  std::vector<double> d(n, 0.0);
  v.clear();
  if (io::read_list_reals(t, std::span<double>(d)) != io::io_ok) return false;
  for (const double x : d)
    v.push_back(std::fabs(x) > std::numeric_limits<float>::max() ? std::copysign(std::numeric_limits<float>::infinity(), x)
                                                                : static_cast<float>(x));
  return true;
}

// The first atom line of a molecule's block (lines from..to) that holds
// fewer numbers than its atom needs: three coordinates, or for atom i of a
// Z-matrix min(i - 1, 3) internal ones; 0 when each holds them.
int short_atom_line(const korv::Array1<std::string>& lines, int from, int to, const korv::Molecule_Type& m) {
  int atom = 1;
  for (int k = from; k <= to && atom <= m.atom_count; ++k) {
    std::istringstream in(lines(k));
    std::string label;
    if (!(in >> label) || label != trim(std::string(m.atom_label(atom)))) continue;
    int numbers = 0;
    std::string w;
    in >> w;  // the species
    while (in >> w && w[0] != '!') {
      char* end = nullptr;
      (void)std::strtod(w.c_str(), &end);
      if (end == w.c_str() || *end != '\0') break;
      ++numbers;
    }
    const int need = m.coord_type.substr(0, 1) == "Z" ? std::min(atom - 1, 3) : 3;
    if (numbers < need) return k;
    ++atom;
  }
  return 0;
}

}  // namespace

std::string Output_Name(const std::string& input, const std::string& given) {
  // the first dot anywhere in the name, a folder's included
  const std::string out = right_trimmed(given).empty() ? input : right_trimmed(given);
  const size_t dot = out.find('.');
  return dot == std::string::npos ? out + ".tpcr" : out.substr(0, dot + 1) + "tpcr";
}

File_Names Get_File_Names(const std::vector<std::string>& args, std::istream& console, int screen) {
  File_Names f;
  std::string output;
  if (args.size() >= 3) {
    f.error = true;
    return f;
  }
  if (args.empty()) {
    io::write_text(screen, " =>  Input Data File (.klf ): ");
    std::getline(console, f.input);
    io::write_text(screen, " => Output Data File (.tpcr): ");
    std::getline(console, output);
  } else {
    f.input = args[0];
    if (args.size() == 2) output = args[1];
  }
  f.input = right_trimmed(f.input);
  if (f.input.empty()) {
    f.error = true;
    return f;
  }
  if (f.input.find('.') == std::string::npos) f.input += ".klf";
  f.output = Output_Name(f.input, output);
  return f;
}

Input_Data Read_Input_Lines(const std::vector<std::string>& file, int screen) {
  Input_Data d;
  const int n = static_cast<int>(file.size());
  korv::Array1<std::string> lines(n);
  for (int i = 1; i <= n; ++i) lines(i) = file[static_cast<size_t>(i - 1)].substr(0, 132);
  int at = 1;
  // The reader is asked for a molecule also past the last line (a file of
  // no line among them): its failure ends the molecules.
  while (static_cast<int>(d.molecules.size()) < Max_Molecules) {
    Input_Molecule m;
    korv::Init_Err_Molecule();
    int line = at;
    korv::Read_Molecule_Lines(lines, line, n, m.molecule);
    if (korv::Molecule_Error_Flag) {
      if (d.molecules.empty())
        io::write_line(screen, "  Error in read_molecule: " + trim(korv::Molecule_Error_Message));
      break;
    }
    // A cut atom line ("H6" alone at the end of the file) would read as an
    // atom at 0, 0, 0.
    if (const int cut = short_atom_line(lines, at, std::min(line, n), m.molecule); cut != 0) {
      io::write_line(screen, "  Error in read_molecule: line " + std::to_string(cut) + " (\"" + trim(lines(cut)) +
                                 "\") holds fewer coordinates than its atom of " + trim(m.molecule.mol_name) +
                                 " needs");
      break;
    }
    // Coordinates, B or occupancy that are no number (1e39 or 1e308 read as
    // Infinity): the molecule is refused (large finite coordinates are
    // refused by their fields below).
    bool finite = true;
    for (int a = 1; a <= m.molecule.atom_count && finite; ++a)
      for (int c = 1; c <= 3; ++c) finite = finite && std::isfinite(m.molecule.coords(c, a));
    bool finite_b = true;
    for (int a = 1; a <= m.molecule.atom_count && finite_b; ++a)
      finite_b = std::isfinite(m.molecule.biso(a)) && std::isfinite(m.molecule.occ(a));
    if (!finite || !finite_b) {
      io::write_line(screen, "  Error in read_molecule: " + std::string(finite ? "a B or an occupancy" : "a coordinate") +
                                 " of " + trim(m.molecule.mol_name) + " is not a finite number");
      break;
    }
    // The frame: an xyz_frame line before the next molecule.
    at = line + 1;
    while (at <= n) {
      const std::string l = trim(lines(at));
      const std::string low = lower(l);
      if (low.rfind("mole", 0) == 0) break;  // the next molecule starts here
      ++at;
      if (low.rfind("xyz_frame", 0) == 0) {
        std::vector<float> v;
        if (!free_numbers(l.substr(9), 9, v)) continue;
        m.P1 = korv::Vec3f{{v[0], v[1], v[2]}};
        m.P2 = korv::Vec3f{{v[3], v[4], v[5]}};
        m.P3 = korv::Vec3f{{v[6], v[7], v[8]}};
        m.frame_given = true;
        break;
      }
    }
    d.molecules.push_back(std::move(m));
  }
  korv::Init_Err_Molecule();
  // The cell: every cell line of the file, the last readable one kept.
  for (int i = 1; i <= n; ++i) {
    const std::string l = trim(lines(i));
    if (lower(l.substr(0, 3)) != "cel") continue;
    std::vector<float> v;
    if (!free_numbers(l.size() > 4 ? l.substr(4) : std::string(), 6, v)) continue;
    korv::Cell_Type cell;
    korv::Crys_Error_Flag = false;
    korv::set_crystal_cell(korv::Vec3f{{v[0], v[1], v[2]}}, korv::Vec3f{{v[3], v[4], v[5]}}, cell, 'A');
    if (korv::Crys_Error_Flag) break;  // the cell read before stays
    d.cell = cell;
    d.cell_given = true;
  }
  return d;
}

int Run_Rigidconv(const std::vector<std::string>& args, std::istream& console, int screen) {
  const File_Names names = Get_File_Names(args, console, screen);
  Input_Data data;
  if (!names.error) {
    // Within the limits of the suite's line reader; a device (an endless
    // one among them) is refused before it is opened.
    if (const std::string why = io::input_file_refusal(names.input); !why.empty()) {
      io::write_line(screen, " => The input file " + names.input + " cannot be read: " + why);
      return 1;
    }
    std::istringstream in;
    const int read = io::open_text_stream(names.input, in);
    if (read == io::io_no_file || read == io::io_open_failed) {
      io::write_line(screen, " => The input file " + names.input + " cannot be opened");
      return 1;
    }
    if (read != io::io_ok) {
      io::write_line(screen, " => The input file " + names.input + " cannot be read: " + io::iostat_text(read));
      return 1;
    }
    // The output is created (or emptied) once the input is open: a run
    // that then stops leaves it empty.  One named like the input is
    // refused first.
    if (io::same_file(names.input, names.output)) {
      io::write_line(screen, " => The output file " + names.output +
                                 " is named like the input file: refused, nothing written");
      return 1;
    }
    if (std::string why; !io::write_file_replacing(names.output, "", why)) {
      io::write_line(screen, " => The output file " + names.output + " cannot be written: " + why);
      return 1;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    data = Read_Input_Lines(lines, screen);
  }
  if (data.molecules.empty()) {
    io::write_line(screen, free_form(" => No molecule is loaded!... program interrupted!"));
    return 1;
  }
  // The text is made in memory first and written whole at the end.
  if (io::open_unit_memory(output_unit) != io::io_ok) {
    io::write_line(screen, " => The output file " + names.output + " cannot be written");
    return 1;
  }
  if (!data.cell_given) io::write_line(screen, " => No cell given! ... program interrupted!");
  const std::string dashes = "  " + std::string(70, '-');
  const std::string title = "  PROGRAM Rigidconv: Conversion of molecules to rigid bodies for Pravelin";
  const std::string version = std::string(18, ' ') + "(TMW-KXT, December 2026)";
  const std::string blank18(18, ' ');
  for (const std::string& l : {dashes, title, dashes, version, blank18})
    io::write_line(output_unit, l);
  io::write_line(output_unit, "  Information about the unit cell and reference frames: ");
  for (const std::string& l : {dashes, title, dashes, version, blank18}) io::write_line(screen, l);
  io::write_line(screen, io::fmt("(a,i2)", " => Number of molecules read: ", static_cast<int>(data.molecules.size())));
  for (size_t i = 0; i < data.molecules.size(); ++i) {
    const korv::Molecule_Type& m = data.molecules[i].molecule;
    io::write_line(screen, io::fmt("(a,i2,a)", "        Name of molecule #", static_cast<int>(i + 1), ": ") +
                               trim(m.mol_name));
    io::write_line(screen, "        Type of coordinates : " + m.coord_type.substr(0, 1));
  }
  const bool converted = Convert_Molecules(output_unit, data.molecules, data.cell, data.cell_given, screen);
  const std::string text = io::memory_contents(output_unit);
  io::close_unit(output_unit);
  std::string reason;
  if (!io::write_file_replacing(names.output, text, reason)) {
    io::write_line(screen, " => The output file " + names.output + " could not be written completely: " + reason);
    return 1;
  }
  if (!converted) {
    // The forms that could be made are written; the run says it failed.
    io::write_line(screen, " => Program finished ... see output file: " + trim(names.output) +
                               " (a conversion failed, see above)");
    return 1;
  }
  io::write_line(screen, " => Program finished ... see output file: " + trim(names.output));
  return 0;
}

}  // namespace rigidconv
