/*
 * Carries out one complete run, from the name typed by the user to the closing lines on the
 * console. Run_Valtrix picks the input, reads the structure and its instructions, and makes its
 * refusals before the report is opened, so a refused run leaves earlier results alone. It then
 * works in a fixed order: structure listing, distances, species, parameter tables, and finally
 * sums or a map, since each stage uses what the one before it built. The korv services report
 * trouble through global error flags, which are tested after the calls that may set them. Two
 * local flags separate a non-zero exit status from an ending worded as an error.
 */
#include "valtrix_program.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <istream>

#include "korv_atoms.h"
#include "korv_atoms_reports.h"
#include "korv_bond_valence.h"
#include "korv_bond_valence_tables.h"
#include "korv_checked_numbers.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_report.h"
#include "korv_os.h"
#include "korv_file_names.h"
#include "korv_geometry_coordination.h"
#include "korv_geometry_records.h"
#include "korv_geometry_restraints.h"
#include "korv_geometry_survey.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_math_general_predicates.h"
#include "korv_structure_files.h"
#include "valtrix_distortions.h"
#include "valtrix_instructions.h"
#include "valtrix_percolation.h"
#include "valtrix_vesta.h"

namespace valtrix {

namespace {

namespace io = korv::io;
namespace fs = std::filesystem;

// The units must differ, because the report stays open while the keyword file and the restraints
// are written.
constexpr int Report_Unit = 31;
constexpr int Klf_Unit = 32;
constexpr int Restraints_Unit = 33;

const char* const Banner[8] = {
    "                      ==============================",
    "                      ====== PROGRAM VALTRIX ======",
    "                      ==============================",
    "    ***********************************************************************",
    "    * Distances, angles and Bond-Valence Sums from  *.klf or *.cif files  *",
    "    *     Calculation of BVS and Bond-Valence Energy Landscape maps       *",
    "    ***********************************************************************",
    "                         (Korvlib, version of December 2026)"};

// Once a first non-blank character is found a last one exists too, so the second search needs no
// test of its own.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
// Builds a Fortran-style edit descriptor from width and decimals: f(x, 10, 4) formats x with
// "(f10.4)".
std::string f(float v, int w, int d) {
  return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}
void banner(int u) {
  io::write_line(u, "");
  io::write_line(u, "");
  for (const char* l : Banner) io::write_line(u, l);
  io::write_line(u, "");
}
void both(int a, int b, const std::string& line) {
  io::write_line(a, line);
  io::write_line(b, line);
}

// Bytes of the neighbour table the distance search allocates for dmax:
// per atom and neighbour two indices, the distance, its sigma and the
// translation.
double Neighbour_Table_Bytes(int natoms, int multiplicity, float dmax) {
  // With four-byte int and float an entry takes 2*4 + 5*4 = 28 bytes, so 10 atoms with room for
  // 100 neighbours each need 28000 bytes. The product is formed in double because it could
  // overflow an int, and negative counts are taken as 0.
  const double per_entry = 2.0 * sizeof(int) + 5.0 * sizeof(float);
  return per_entry * std::max(natoms, 0) * std::max(korv::Coordination_Capacity(natoms, multiplicity, dmax), 0);
}
double Memory_Bytes() {
  // When the system gives no positive size, 4 GiB is assumed, which makes the limit used by the
  // callers 2 GiB.
  const std::int64_t bytes = korv::os::physical_memory_bytes();
  return bytes > 0 ? static_cast<double>(bytes) : 4294967296.0;
}

}  // namespace

// Reduces what was typed to the stem from which the input and most result names are built. The
// search starts at the file part, so an extension inside a folder name is kept: "set.cif/a.klf"
// gives "set.cif/a". The match is case-sensitive and cuts at the first occurrence.
std::string Code_Of_Argument(const std::string& argument) {
  std::string code = argument;
  const size_t name = korv::file_part_start(code);
  for (const char* extension : {".klf", ".cif"})
    if (const size_t k = code.find(extension, name); k != std::string::npos) code.resize(k);
  return trim(code);
}

// Returns an empty string on success and the reason otherwise. Lines are copied as they are read,
// so a failure part-way leaves the earlier ones on the console.
std::string Show_Text_File(const std::string& path, int console) {
  if (std::string why = io::input_file_refusal(path); !why.empty()) return why;
  const int st = io::read_file_records(path, [&](std::string_view line) {
    io::write_line(console, line);
    return true;
  });
  return st == io::io_ok ? std::string() : io::iostat_text(st);
}

// Returns an empty string for a file that can be read. The tests go from the kind of file to an
// actual open, because a regular file may still be closed to this user.
std::string Unreadable_Reason(const std::string& path) {
  if (std::string why = io::input_file_refusal(path); !why.empty()) return why;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec) return ec.message();
  if (!fs::is_regular_file(st)) return "not a regular file";
  // Cleared first, so that a value left by some earlier call is not reported as the cause of this
  // failure.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return errno != 0 ? std::string(std::strerror(errno)) : std::string("cannot be opened");
  return {};
}

// Waits only when there are exactly two arguments, whatever the second one says. The flush makes
// the prompt visible before getline blocks.
void Finish_Program(const std::vector<std::string>& args, std::istream& console_in, int console) {
  if (args.size() != 2) return;
  io::write_text(console, " => Please, press <cr> to finish the program");
  io::flush_unit(console);
  std::string answer;
  std::getline(console_in, answer);
}

// Returns 0 or 1 as the exit status of the program. The console is a unit number, so a caller can
// send the dialogue to any open unit; console_in is read only when no argument is given.
int Run_Valtrix(const std::vector<std::string>& args, std::istream& console_in, int console) {
  korv::set_epsg(0.001f);
  banner(console);
  io::write_line(console, " ");
  std::string code;
  if (args.empty()) {
    io::write_line(console, " => Code of the file xx.klf(cif) (give xx): ");
    io::flush_unit(console);
    std::string line;
    // A blank answer ends the run without a message; an input that ends
    // before any answer says so.
    if (!std::getline(console_in, line)) {
      io::write_line(console, " => No code given: nothing done");
      return 1;
    }
    code = trim(line);
    if (code.empty()) return 1;
  } else {
    code = Code_Of_Argument(args[0]);
  }
  // Started once the name is known, so the CPU time told at the end leaves out the opening
  // dialogue.
  const std::clock_t start = std::clock();

  // Only which of the two inputs exists decides the kind: the keyword file
  // wins when both exist, whatever extension was typed.
  std::error_code ec;
  bool klf = false, cif = false;
  {
    klf = fs::is_regular_file(code + ".klf", ec);
    // Past this block exactly one of klf and cif is true, and the rest of the function relies on
    // it when it chooses an extension from klf alone.
    cif = !klf && fs::is_regular_file(code + ".cif", ec);
    if (!klf && !cif) {
      // One that is there but no file to read (a device, a folder) is named.
      for (const char* extension : {".klf", ".cif"}) {
        if (const std::string why = io::input_file_refusal(code + extension); !why.empty()) {
          io::write_line(console, " File: " + code + extension + " cannot be read (" + why + "): nothing done");
          return 1;
        }
      }
      io::write_line(console, " File: " + code + ".klf (or .cif) does'nt exist!");
      return 1;
    }
    // Being a regular file is not enough: one without read permission passes the tests above and
    // is caught here, with the system's reason.
    if (const std::string why = Unreadable_Reason(code + (klf ? ".klf" : ".cif")); !why.empty()) {
      io::write_line(console, " File: " + code + (klf ? ".klf" : ".cif") + " cannot be read (" + why + "): nothing done");
      return 1;
    }
  }
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms;
  korv::File_Lines_Type lines;
  // The stored lines are kept besides the parsed structure, because the instruction scan and the
  // echo in the report both work from them.
  korv::Read_Structure_File(code + (klf ? ".klf" : ".cif"), cell, spg, atoms, klf ? "klf" : "cif", std::nullopt,
                            nullptr, &lines);
  const std::string input = code + (klf ? ".klf" : ".cif");
  // Ends the run while there is no report yet, so it writes to the console only. It returns the
  // status, which lets each check be a single return statement. After the report is open,
  // end_in_error takes its place.
  auto refuse = [&](const std::string& message) {
    io::write_line(console, message);
    io::write_line(console, "");
    io::write_line(console, " => PROGRAM VALTRIX finished in error!");
    return 1;
  };
  if (korv::StructFiles_Error_Flag) return refuse(trim(korv::StructFiles_Error_Message));
  // A cell edge that is no length, an occupancy or a charge that is no
  // number: the metrics and sums would divide by zero or carry NaN through
  // every result.  Large values only widen the listing.
  for (int i = 1; i <= 3; ++i)
    if (!(cell.cell_len(i) > 0.0f && std::isfinite(cell.cell_len(i))))
      return refuse(" => The cell edges of " + input + " must be positive numbers: nothing written");
  // The atom list counts from 1, as do the korv containers used below.
  for (int i = 1; i <= atoms.natoms; ++i) {
    const korv::Atom_Type& a = atoms.atom(i);
    if (!std::isfinite(a.occ) || !std::isfinite(a.charge))
      return refuse(" => The occupancy or charge of atom " + trim(a.label) + " in " + input +
                    " is out of range: nothing written");
  }

  // Instructions.
  std::vector<std::string> text;
  // The test of klf sits in the loop condition, so a CIF leaves the text empty.
  for (int i = 1; klf && i <= lines.nlines; ++i) text.push_back(lines.line(i));
  Valtrix_Instructions v = klf ? Scan_Instructions(text) : Valtrix_Instructions{};
  // A CIF carries no instructions and runs on the defaults; without this its report would hold no
  // distance listing.
  if (cif) v.distances = true;

  // No file the run writes takes the place of its input, nor the restraints
  // file that of another result.
  const std::vector<std::string> results = {code + ".bvs",        code + "_sum.bvs",    code + ".map",
                                            code + "_bvs.pgrid",  code + "_bvel.pgrid", code + "_str.vesta",
                                            klf ? code + "_gen.cif" : std::string("KLF_file.klf")};
  for (const std::string& r : results)
    if (io::same_file(r, input))
      return refuse(" => The file " + r + " is named like the input " + input + ": refused, nothing written");
  if (v.restraints || v.restraints_file_given) {
    // This choice of name must match the one made where the restraints are written, or the check
    // would guard the wrong file. A RESTR_FILE line without a name falls back to the default name.
    const std::string r = v.restraints_file_given && !v.restraints_file.empty()
                              ? v.restraints_file
                              : std::string(korv::Default_Restraints_File);
    bool taken = io::same_file(r, input);
    for (const std::string& other : results) taken = taken || io::same_file(r, other);
    if (taken)
      return refuse(" => The restraints file " + r + " is named like a file the run reads or writes: refused, nothing written");
  }

  // The neighbour table of DMAX grows with its cube: one that would not fit
  // into half of the machine's memory is refused before anything is written.
  if (const double need = Neighbour_Table_Bytes(atoms.natoms, spg.Multiplicity, v.dmax),
      room = Memory_Bytes() / 2.0;
      need > room)
    return refuse(" => The distance cutoff DMAX " + trim(io::fmt("(es11.4)", v.dmax)) + " A of " + input + " asks for " +
                  trim(io::fmt("(es10.2)", need / 1048576.0)) + " MB of neighbour table, more than half the memory (" +
                  trim(io::fmt("(es10.2)", 2.0 * room / 1048576.0)) + " MB): nothing written");

  // A map's grid (8 bytes a point) that would not fit into half of the
  // machine's memory is refused before anything is written; a long one is
  // only slow.
  if (v.bv_map || v.bvel) {
    // A 200 x 200 x 200 grid needs 64000000 bytes, shown as about 61 MB since the message divides
    // by 1048576. Working in double keeps huge divisions from overflowing, and a negative one
    // counts as 0.
    const double need = 8.0 * std::max(v.nx, 0) * std::max(v.ny, 0) * std::max(v.nz, 0), room = Memory_Bytes() / 2.0;
    if (need > room)
      return refuse(" => " +
                    korv::At_File_Line("The grid " + std::to_string(v.nx) + " x " + std::to_string(v.ny) + " x " +
                                           std::to_string(v.nz) + " asks for " +
                                           trim(io::fmt("(es10.2)", need / 1048576.0)) +
                                           " MB, more than half the memory (" +
                                           trim(io::fmt("(es10.2)", 2.0 * room / 1048576.0)) +
                                           " MB): reduce the number of divisions",
                                       input, v.map_line) +
                    ": nothing written");
    // The lattice translations within drmax are counted in whole numbers.
    double reach = 0.0;
    // Takes the largest product of cutoff and reciprocal length over the three axes: a cutoff of
    // 4.0 with lengths 0.1, 0.2 and 0.125 gives 0.8. The bound of 2.0e9 stays just under
    // 2147483647, the largest 32-bit int.
    for (int i = 1; i <= 3; ++i) reach = std::max(reach, static_cast<double>(v.drmax) * cell.rec_len(i));
    if (!(reach < 2.0e9))
      return refuse(" => " +
                    korv::At_File_Line("The cutoff " + trim(io::fmt("(es11.4)", v.drmax)) +
                                           " A of the map reaches more lattice translations than whole numbers count: "
                                           "reduce it",
                                       input, v.map_line) +
                    ": nothing written");
  }

  const int rep = Report_Unit;
  // Opened only after the checks above have passed. From here on each way out has to go through
  // close_report.
  if (io::open_unit(rep, code + ".bvs", {io::FileStatus::Replace, io::FileAction::Write}) != io::io_ok) {
    io::write_line(console, " => The report " + code + ".bvs cannot be created!");
    return 1;
  }
  // A report that cannot be written whole leaves the older one as it was.
  auto close_report = [&]() {
    // The status of the close is what tells whether the report was written, so a result of false
    // must not be followed by a message that names the report as finished.
    const int ios = io::close_unit(rep);
    if (ios != io::io_ok)
      io::write_line(console, " => The report " + code + ".bvs cannot be written (" + io::iostat_text(ios) +
                                  "); an older one is left as it was");
    return ios == io::io_ok;
  };
  // For errors that stop the run once the report is open. The message goes to both units before
  // the close, because nothing can be written to the report after it. With report_blank false the
  // report gets no blank line ahead of the message.
  auto end_in_error = [&](const std::string& message, bool report_blank = true) {
    io::write_line(console, "");
    if (report_blank) io::write_line(rep, "");
    both(console, rep, message);
    both(console, rep, " => PROGRAM VALTRIX finished in error!");
    io::write_line(console, "");
    close_report();
    return 1;
  };
  bool failed = false;  // a result could not be written or made: status 1
  // A file that could not be written or read back ends the run in error;
  // sums that could not be made (a charge missing, the bond-valence
  // service's error) let it end normally, with status 1.
  bool error_end = false;
  banner(rep);
  io::write_line(rep, " ");
  io::write_line(rep, "");

  // Report head.
  if (cif) {
    io::write_line(rep, " => Data obtained from CIF file: " + code + ".cif");
    io::write_line(rep, "");
    // The name is fixed and does not follow the code, so each CIF run in a folder replaces the
    // file of the one before.
    int ios = io::open_unit(Klf_Unit, "KLF_file.klf", {io::FileStatus::Replace, io::FileAction::Write});
    if (ios == io::io_ok) {
      io::write_line(Klf_Unit, "Title  KLF-file generated from CIF file: " + code + ".cif");
      korv::Write_KLF(Klf_Unit, cell, spg, atoms);
      // Taking the status from the close as well means that a failure while writing is reported
      // like a failure to open.
      ios = io::close_unit(Klf_Unit);
    }
    if (ios == io::io_ok) {
      io::write_line(console, " => A KLF-file has been generated from CIF -> KLF_file.klf");
      io::write_line(console, "    This file may be used to add instructions for VALTRIX");
    } else {
      both(console, rep, " => The file KLF_file.klf cannot be written (" + io::iostat_text(ios) +
                             "); an older one is left as it was");
      // The run goes on after this failure; only its ending and its status change.
      failed = error_end = true;
    }
  } else {
    io::write_line(rep, " => Content of the input file: ");
    io::write_line(rep, "");
    // each stored line at its full width of 256 characters
    for (int i = 1; i <= lines.nlines; ++i) io::write_line(rep, std::string(10, ' ') + korv::fixed_text(lines.line(i), 256));
  }
  io::write_line(rep, " ");
  io::write_line(rep, "");
  korv::write_crystal_cell(cell, rep);
  korv::write_spacegroup(spg, rep, true);
  korv::Write_Atom_List(atoms, 0, rep);

  // Charge balance, with the site occupancies the atoms hold.
  bool charges = true;
  // One atom with a charge of 0.001 or less in size is enough to switch off the bond-valence part
  // for the whole structure.
  for (int i = 1; i <= atoms.natoms; ++i)
    if (std::fabs(atoms.atom(i).charge) <= 0.001f) charges = false;
  if (charges) {
    // Positive and negative parts are summed apart so that both can be shown. Charge +2 at
    // occupancy 0.5 adds 1.0 to qp, charge -2 at 0.5 adds -1.0 to qm, and the total is 0.
    double qp = 0, qm = 0;
    for (int i = 1; i <= atoms.natoms; ++i) {
      const double q = atoms.atom(i).charge * atoms.atom(i).occ;
      (q > 0 ? qp : qm) += q;
    }
    const double q = qp + qm;
    io::write_line(rep, "");
    io::write_line(rep, " => Weighted positive charge of the asymmetric unit: " + f(static_cast<float>(qp), 10, 4));
    io::write_line(rep, " => Weighted negative charge of the asymmetric unit: " + f(static_cast<float>(qm), 10, 4));
    // The margin of 1e-6 keeps a total of 0.1 that rounding has pushed slightly up from raising
    // the warning.
    if (std::fabs(q) > 0.1 + 1e-6)
      io::write_line(rep, " => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge: " +
                              f(static_cast<float>(q), 10, 4));
    else
      io::write_line(rep, " => Electro-neutrality satisfied (q <= 0.1), total charge: " + f(static_cast<float>(q), 10, 4));
  }

  for (const std::string& r : v.refused)
    both(console, rep, " => Only " + std::to_string(Max_Instruction_Lines) + " lines of a kind are kept; not read: " +
                           trim(r));
  if (klf) {
    if (const int ios = korv::Write_CIF_Structure(code + "_gen.cif", 2, trim(v.title), cell, spg, atoms);
        ios != io::io_ok) {
      both(console, rep, " => The file " + code + "_gen.cif cannot be written (" + io::iostat_text(ios) +
                             "); an older one is left as it was");
      failed = error_end = true;
    }
  }

  // Distances and angles (the coordination table is built in every case).
  korv::Init_Err_Geometry();
  // Restraints take precedence over a plain listing. These calls also get the report unit, so
  // DISTAN adds nothing when restraints are asked for.
  if (v.restraints || v.restraints_file_given) {
    if (v.restraints_file_given && !v.restraints_file.empty()) {
      io::write_line(console, "   => rdmax,ramin: " + v.restraints_file + " " + f(v.rdmax, 8, 4) + " " + f(v.ramin, 8, 4));
      korv::Write_Dist_Angle_Restraints(v.dmax, v.dangl, cell, spg, atoms, rep, Restraints_Unit, std::nullopt,
                                        v.restraints_file, v.rdmax, v.ramin);
    } else {
      korv::Write_Dist_Angle_Restraints(v.dmax, v.dangl, cell, spg, atoms, rep, Restraints_Unit, std::nullopt,
                                        std::nullopt, v.rdmax, v.ramin);
    }
  } else if (v.distances) {
    korv::Write_Dist_Angle_Restraints(v.dmax, v.dangl, cell, spg, atoms, rep);
  } else {
    // Called without a unit for its side effect alone: Bonds_Distribution and Polyhedra_Distortion
    // read the coordination table it builds, so the call cannot be dropped when no listing is
    // wanted.
    korv::Write_Dist_Angle_Restraints(v.dmax, v.dangl, cell, spg, atoms);
  }
  // Without a valid table nothing further can be computed, so the run stops here with the
  // service's own message.
  if (korv::Geometry_Error_Flag) {
    both(console, rep, "");
    both(console, rep, trim(korv::Geometry_Error_Message));
    close_report();
    return 1;
  }
  // Has to follow the distance search and uses the same dmax, the limit up to which the table was
  // filled.
  if (v.distributions) Bonds_Distribution(atoms, v.dmax, rep);

  // Species.
  korv::Atom_Species_List_Type A;
  const bool maps = v.bv_map || v.bvel;
  if (charges || v.distributions || maps) {
    // Clears the flag so that the test after the species are set sees only errors raised from here
    // on.
    korv::Init_Err_Bond_Valence();
    // A map needs one more entry for the test ion. It goes last, at natoms + 1, so the atoms of
    // the structure keep their numbers 1 to natoms.
    const int n = atoms.natoms + (maps ? 1 : 0);
    korv::Init_Atom_Species_List(n, A);
    if (maps) {
      korv::Atom_Type& ion = A.atom(n);
      ion.label = korv::fixed_text(v.ion_label, 20);
      ion.chem_symbol = korv::fixed_text(v.ion_symbol, 2);
      ion.scatt_symbol = korv::fixed_text(v.ion_label, 4);
      ion.charge = v.ion_charge;
    }
    // The list must be complete, ion and atoms alike, before Set_Species_From_Atoms works on it.
    for (int i = 1; i <= atoms.natoms; ++i) A.atom(i) = atoms.atom(i);
    korv::Set_Species_From_Atoms(A, spg.Multiplicity, v.tolerance, v.bvel, v.bvel && v.soft_bvs);
    if (korv::BondValence_Error_Flag)
      return end_in_error("    Species on list: " + trim(korv::BondValence_Error_Message));
    if (v.distributions) Polyhedra_Distortion(A, spg, cell, rep);
  }

  if (charges) {
    // Sized to the limit that store() enforces on each list, so the copies below cannot run past
    // the end. Unused entries stay as 80 blanks.
    korv::Array1<std::string> par(Max_Instruction_Lines, std::string(80, ' '));
    if (v.bvel) {
      io::write_line(rep, "");
      io::write_line(rep, "    ---------------------------------------------------");
      io::write_line(rep, "       Calculation of Bond-Valence Energy Landscape Map");
      io::write_line(rep, "    ---------------------------------------------------");
      io::write_line(rep, "");
      // The instruction lines count from 0 and par from 1, hence the shift by one.
      for (size_t k = 0; k < v.bvel_lines.size(); ++k) par(static_cast<int>(k) + 1) = v.bvel_lines[k];
      // Without user lines the service is given neither a count nor an array, which differs from
      // passing a count of 0.
      if (v.bvel_lines.empty())
        korv::Set_BVEL_Species_Tables(A, std::nullopt, nullptr, v.soft_bvs);
      else
        korv::Set_BVEL_Species_Tables(A, static_cast<int>(v.bvel_lines.size()), &par, v.soft_bvs);
      if (!korv::BondValence_Error_Flag) {
        io::write_line(rep, "");
        io::write_line(rep, " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  "
                            "D0*[{exp(alpha(dmin-d))-1}^2-1]");
        io::write_line(rep, "   (data read from internal table, provided by the user or calculated from softBVS "
                            "parameters)");
        io::write_line(rep, "");
        if (v.soft_bvs) {
          io::write_line(rep, " Morse parameters D0 and Rmin calculated from softBVS parameters");
          io::write_line(rep, "");
        }
        // Species 1 to n_cations are the cations and the rest the anions, so the two loops visit
        // each cation-anion pair once. With two cations among three species these are (1,3) and
        // (2,3).
        for (int i = 1; i <= A.n_cations; ++i)
          for (int j = A.n_cations + 1; j <= A.nspecies; ++j) {
            const int ref = korv::Species_Table_Ref(i, j);
            // The reference number is checked against the table size before use; one outside it
            // prints as an empty reference.
            const std::string reference =
                ref >= 0 && ref < korv::BV_Reference_Count ? trim(korv::BV_Reference_Table(ref)) : std::string();
            io::write_line(rep, "   Type" + io::fmt("(i3)", i) + ": " + A.species(i).substr(0, 4) + " with type" +
                                    io::fmt("(i3)", j) + ": " + A.species(j).substr(0, 4));
            io::write_line(rep, "    D0  =" + f(korv::BVEL_Table_D0(i, j), 9, 5) + "       Rmin =" +
                                    f(korv::BVEL_Table_Rmin(i, j), 9, 5) + "  Alpha =" +
                                    f(korv::BVEL_Table_Alpha(i, j), 9, 5));
            io::write_line(rep, "  Av. Coord.=" + f(korv::BVEL_Table_Nc(i, j), 9, 5) + "    R0  =" +
                                    f(korv::BVEL_Table_R0(i, j), 9, 5) + "   R-cutoff =" +
                                    f(korv::BVEL_Table_Rcutoff(i, j), 9, 5) + "   => Reference: " + reference);
            io::write_line(rep, "   Cation (Eff. radius): " + A.species(i).substr(0, 4) + "(" + f(A.radius(i), 6, 3) +
                                    ")   " + "   Anion  (Eff. radius): " + A.species(j).substr(0, 4) + "(" +
                                    f(A.radius(j), 6, 3) + ")");
            io::write_line(rep, "");
          }
      }
    } else {
      for (size_t k = 0; k < v.bv_lines.size(); ++k) par(static_cast<int>(k) + 1) = v.bv_lines[k];
      if (v.bv_lines.empty())
        korv::Set_BV_Species_Tables(A, std::nullopt, nullptr, v.soft_bvs);
      else
        korv::Set_BV_Species_Tables(A, static_cast<int>(v.bv_lines.size()), &par, v.soft_bvs);
    }
    if (korv::BondValence_Error_Flag)
      return end_in_error("    Setting Table: " + trim(korv::BondValence_Error_Message), false);

    // Base of the percentages below: 30 cubic angstroms available in a cell of 240 print as 12.50
    // %.
    const float volume = cell.cell_vol;
    // One of three calculations is made: the valence map, the energy landscape or, with neither
    // asked for, the plain sums.
    if (v.bv_map) {
      io::write_line(rep, "");
      io::write_line(rep, "    ----------------------------------------------------------");
      io::write_line(rep, "       Calculation of Bond-Valence Map with softBVS parameters");
      io::write_line(rep, "    ----------------------------------------------------------");
      io::write_line(rep, "");
      io::write_line(rep, "");
      io::write_line(rep, " => Global distance cutoff:" + f(v.drmax, 10, 4) + " angstroms");
      // The mobility volume is computed only for a delta above this threshold; with the default of
      // 0 the map alone is made.
      if (v.delta > 0.001f) {
        float vol = 0;
        korv::Calc_BVS_Map(A, spg, cell, code, v.nx, v.ny, v.nz, v.ion_label, v.drmax, v.delta, &vol);
        io::write_line(rep, " => Delta (Output for valence +/- delta):" + f(v.delta, 10, 4) + " valence units");
        io::write_line(rep, " => Available volume for ion mobility in the unit cell:" + f(vol, 10, 4) + " angstroms^3");
        io::write_line(rep, " => Volume  fraction for ion mobility in the unit cell:" +
                                f(100.0f * vol / volume, 10, 2) + " %");
      } else {
        korv::Calc_BVS_Map(A, spg, cell, code, v.nx, v.ny, v.nz, v.ion_label, v.drmax);
      }
    } else if (v.bvel) {
      io::write_line(console, "");
      io::write_line(console, " => Calculation of Bond-Valence Energy Landscape Map (it can take few minutes) ....");
      io::write_line(rep, "");
      io::write_line(rep, " => Global distance cutoff:" + f(v.drmax, 10, 4) + " angstroms");
      // Carries three states: no value asks for no text map, while false and true ask for one
      // without or with the density form.
      const std::optional<bool> map_out = v.out_map ? std::optional<bool>(v.density_form) : std::nullopt;
      if (v.delta > 0.01f) {
        float vol = 0, emin = 0;
        int npix = 0;
        korv::Array3<float> grid;
        // The grid is requested only for the percolation search, so other runs do not hold a copy
        // of it here.
        korv::Calc_BVEL_Map(A, spg, cell, code, v.nx, v.ny, v.nz, v.ion_label, v.drmax, v.delta, &vol, &emin, &npix,
                            map_out, v.percolation ? &grid : nullptr);
        io::write_line(rep, "");
        io::write_line(rep, " => Value of Delta (for volume calculation) :" + f(v.delta, 10, 4) + " eV");
        io::write_line(rep, " => Available volume for ion mobility in the unit cell:" + f(vol, 10, 4) + " angstroms^3");
        io::write_line(rep, " => Volume  fraction for ion mobility in the unit cell:" +
                                f(100.0f * vol / volume, 10, 2) + " %");
        io::write_line(rep, " => Minimum Energy (in eV):" + f(emin, 10, 4));
        io::write_line(rep, " => Number of pixels with Emin < Energy < Emin+Delta: " + io::fmt("(i8)", npix));
        // Percolation is reached only in this branch, with delta above 0.01, because it needs the
        // emin returned with the volume. The call subtracts emin from the grid in place, so the
        // grid must not be used afterwards as absolute energies.
        if (v.percolation && !grid.empty()) {
          korv::Vec3f energies{};
          Percolation_Energies(grid, emin, v.percolation_max, rep, console, energies);
        }
      } else {
        korv::Calc_BVEL_Map(A, spg, cell, code, v.nx, v.ny, v.nz, v.ion_label, v.drmax, std::nullopt, nullptr,
                            nullptr, nullptr, map_out);
      }
    } else {
      korv::Calc_BVS(A, rep, std::nullopt, nullptr, code);
    }
    // Does not return: the files already made are still named and the report is closed in the
    // usual way.
    if (korv::BondValence_Error_Flag) {
      both(console, rep, "");
      both(console, rep, trim(korv::BondValence_Error_Message));
      failed = true;
    }
  } else {
    // Nothing to sum: said in the report.  A keyword file could have given
    // the charges, so its run ends in error; a CIF gives none, and its run
    // is the KLF file made for them.
    io::write_line(rep, "");
    io::write_line(rep, " => Bond-Valence calculations imposible: ionic charges must be provided!");
    if (!cif) failed = true;
  }

  // The summary on the console, copied here: read only when it is a
  // regular file.
  const bool summed = klf && charges && !maps && !korv::BondValence_Error_Flag;
  // Reached only for a keyword file whose plain sums came through without an error flag, so a
  // summary left by an earlier run is not shown as the result of a failed one.
  if (summed) {
    const std::string sum = code + "_sum.bvs";
    if (const std::string why = Show_Text_File(sum, console); !why.empty()) {
      both(console, rep, " => The summary " + sum + " cannot be read back: " + why);
      failed = error_end = true;
    }
  }

  // The files named; the report closed before the end is told.
  std::vector<std::string> named;
  // The lines are collected first because they are written twice: to the report before it is
  // closed, and to the console once the close has succeeded.
  if (charges) {
    if (v.bv_map)
      named.push_back(" => Bond Valence Map in File: " + code + ".map");
    else if (v.bvel)  // the text map only with OUTMAP; the grid always
      named.push_back(" => Bond Valence Energy Landscape in File: " + code + (v.out_map ? ".map" : "_bvel.pgrid"));
    else if (summed)
      named.push_back(" => Summary of BVS in File: " + code + "_sum.bvs");
  }
  if (maps) {
    std::string why;
    // On failure the reason takes the place of the file name in the same list, so it reaches both
    // the report and the console.
    if (Write_Str_Vesta(code, v, why)) {
      named.push_back(" => VESTA File: " + code + "_str.vesta");
    } else {
      named.push_back(" => The VESTA file was not written: " + why);
      failed = error_end = true;
    }
  }
  // In minutes, split into whole minutes and seconds: 90 s give t = 1.5, m = 1 and s = 30.
  const double t = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / 60.0;
  const int m = static_cast<int>(t);
  const double s = (t - m) * 60.0;
  const std::string cpu = " => CPU-time: " + io::fmt("(i3)", m) + " minutes" + f(static_cast<float>(s), 8, 4) + " seconds";
  // Depends on error_end, not on failed, so a run can tell of a normal end and still return 1.
  const char* const end = error_end ? " => PROGRAM VALTRIX finished in error!" : " => Normal End of: PROGRAM VALTRIX ";
  for (const std::string& l : named) io::write_line(rep, l);
  io::write_line(rep, "");
  io::write_line(rep, end);
  io::write_line(rep, cpu);
  // Closed before the console hears of success; if the close fails, the error ending is shown and
  // no result is named.
  const bool reported = close_report();
  korv::Free_Atom_Species_List(A);
  io::write_line(console, "");
  if (!reported) {
    io::write_line(console, " => PROGRAM VALTRIX finished in error!");
    return 1;
  }
  io::write_line(console, end);
  io::write_line(console, " => Global results in File: " + code + ".bvs");
  for (const std::string& l : named) io::write_line(console, l);
  io::write_line(console, cpu);
  return failed ? 1 : 0;
}

}  // namespace valtrix
