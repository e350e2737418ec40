#include "spintrans_program.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korv_crystal_metrics.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry_database_group.h"
#include "korv_magnetic_symmetry_group_report.h"
#include "korv_magnetic_symmetry_mcif.h"
#include "korv_magnetic_symmetry_records.h"
#include "spintrans_template.h"

namespace spintrans {

namespace io = korv::io;

namespace {

constexpr int pcr_unit = 21;

std::string rtrim(std::string_view s) {
  const size_t e = s.find_last_not_of(" \t\r\n");
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

}  // namespace

Entry_Names Names_Of_Entry(std::string_view text) {
  Entry_Names n;
  const std::string t = rtrim(text);
  std::string stem;
  const size_t name = korv::file_part_start(t);
  if (const size_t at = t.find(".mcif", name); at != std::string::npos) {
    n.mcif = t;
    stem = t.substr(0, at);
  } else {
    stem = t;
    n.mcif = t + ".mcif";
  }
  n.pcr = stem + ".pcr";
  n.stem = std::string(korv::file_part(stem));
  return n;
}

std::vector<std::string> Buffer_Entries(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (static_cast<int>(out.size()) >= Max_Buffer_Entries) break;
    std::string e = l;
    if (!e.empty() && e.back() == '\r') e.pop_back();
    out.push_back(e);  // a blank line too: an entry that names no file
  }
  return out;
}

bool Is_Buffer_File(std::string_view name) {
  const size_t at = korv::file_part_start(name);
  const size_t buf = name.find(".buf", at);
  return buf != std::string_view::npos;
}

namespace {

// What of the structure read is no finite number (Infinity or NaN, which
// no field of the control file holds and pv2k refuses): cell edges and
// angles, coordinates, Biso, occupancies and moments.  Empty when all are.
std::string Unfit_Structure_Value(const korv::Cell_Type& cell, const korv::Magnetic_Atom_List_Type& atoms) {
  const auto fits = [](float v) { return std::isfinite(v); };
  for (int i = 1; i <= 3; ++i)
    if (!fits(cell.cell_len(i)) || !fits(cell.cell_ang(i))) return "the cell";
  for (int i = 1; i <= atoms.natoms; ++i) {
    const korv::Magnetic_Atom_Type& a = atoms.atom(i);
    bool ok = fits(a.biso) && fits(a.occ);
    for (int k = 1; k <= 3; ++k) ok = ok && fits(a.x(k)) && fits(a.skr(k, 1)) && fits(a.ski(k, 1));
    if (!ok) return "atom " + rtrim(a.label);
  }
  return {};
}

}  // namespace

bool Treat_Magnetic_CIF(const Entry_Names& names, std::vector<std::string>& bad, int screen, std::string_view buffer,
                        Structure_Records* kept) {
  Structure_Records own;
  Structure_Records& r = kept != nullptr ? *kept : own;
  korv::MagSymmetry_Error_Flag = false;
  korv::MagSymmetry_Error_Message = korv::blank_text(150);
  io::write_line(screen, " => Reading Input mCIF file: " + names.mcif);
  const auto warn = [&](const std::string& reason, bool written) {
    io::write_line(screen, " => Error found in treating the input mCIF file: " + names.mcif);
    io::write_line(screen, " => " + reason);
    bad.push_back(names.mcif);
    io::write_line(screen, " => Warning! Input mCIF file: " + names.mcif + " has not been treated properly!");
    io::write_line(screen, std::string("    The generated PCR file is not correct!") +
                               (written ? "" : " (no PCR file has been written)"));
  };
  // The reason a reading failed ("" when it did not).  A FIFO or a device
  // (whose reading would wait, or run, for ever) is refused: no control
  // file.  A folder, or a file that may not be read, is not read, and the
  // records are emptied as the reader would empty them (the cell read
  // before stays).
  std::string failed;
  if (const std::string why = io::input_file_refusal(names.mcif); !why.empty()) {
    std::error_code ec;
    const std::filesystem::file_type kind = std::filesystem::status(names.mcif, ec).type();
    if (kind != std::filesystem::file_type::directory && kind != std::filesystem::file_type::regular) {
      warn("The file " + names.mcif + " cannot be read: " + why, false);
      return false;
    }
    r.group = korv::Magnetic_Space_Group_Type{};
    r.atoms = korv::Magnetic_Atom_List_Type{};
    korv::Init_Magnetic_Space_Group(r.group);
    failed = "The file " + names.mcif + " cannot be read: " + why;
  } else {
    const bool exists = io::file_exists(names.mcif);
    korv::Read_Magnetic_CIF(names.mcif, r.cell, r.group, r.atoms);
    if (!exists)
      failed = "The file does not exist: " + names.mcif;
    else if (korv::MagSymmetry_Error_Flag)
      failed = rtrim(korv::MagSymmetry_Error_Message);
  }
  // A value that is no finite number (read, or left by a file before) is
  // held by no field of the control file: none is written.
  if (const std::string unfit = Unfit_Structure_Value(r.cell, r.atoms); !unfit.empty()) {
    warn(failed.empty() ? "A value of " + unfit + " is not finite" : failed, false);
    return false;
  }
  // A failed reading still gives its control file, from the records as the
  // reading left them.
  if (!failed.empty()) {
    warn(failed, true);
  } else {
    io::write_line(screen, " => Input mCIF file: " + names.mcif + " treated correctly!");
    korv::write_magnetic_space_group(r.group, screen);
  }
  const auto count_bad = [&] {
    if (failed.empty()) bad.push_back(names.mcif);
  };
  // The control file never takes the place of a file the run reads.
  for (const std::string_view input : {std::string_view(names.mcif), buffer, std::string_view("inst_pcr.inf")})
    if (!input.empty() && io::same_file(names.pcr, input)) {
      io::write_line(screen, " => The PCR file: " + names.pcr + " is named like a file the run reads (" +
                                 std::string(input) + "): refused, nothing written");
      count_bad();
      return false;
    }
  if (io::open_unit(pcr_unit, names.pcr, {io::FileStatus::Replace, io::FileAction::Write}) != io::io_ok) {
    io::write_line(screen, " => The PCR file: " + names.pcr + " cannot be created!");
    io::write_line(screen, " => " + io::write_refusal(names.pcr));
    count_bad();
    return false;
  }
  const Pcr_Settings settings = Read_Inst_Pcr_Settings();
  for (const std::string& w : settings.warnings) io::write_line(screen, " => Warning! inst_pcr.inf, " + w);
  Write_Magnetic_PCR_Template(names.stem, pcr_unit, r.cell, r.group, r.atoms, settings);
  const bool flushed = io::flush_unit(pcr_unit) == io::io_ok;
  std::string reason;
  const bool closed = io::close_unit(pcr_unit, reason) == io::io_ok;
  if (!flushed || !closed) {
    io::write_line(screen, " => The PCR file: " + names.pcr + " could not be written completely!");
    if (!reason.empty()) io::write_line(screen, " => " + reason);
    count_bad();
    return false;
  }
  return failed.empty();
}

int Run_Spintrans(const std::vector<std::string>& args, int screen) {
  int status = 0;
  if (args.empty()) {
    io::write_line(screen, " => The program should be invoked with the name of an mCIF file or a buffer file!");
    status = 1;
  } else if (Is_Buffer_File(args[0])) {
    // Within the limits of the suite's line reader; a device (an endless
    // one among them) is refused before it is opened.
    const std::string refusal = io::input_file_refusal(args[0]);
    std::istringstream in;
    const int read = refusal.empty() ? io::open_text_stream(args[0], in) : io::io_not_regular;
    if (!refusal.empty()) {
      io::write_line(screen, " => The buffer file: " + rtrim(args[0]) + " cannot be read: " + refusal);
      status = 1;
    } else if (read == io::io_no_file || read == io::io_open_failed) {
      io::write_line(screen, " => The buffer file: " + rtrim(args[0]) + " cannot be opened!");
      status = 1;
    } else if (read != io::io_ok) {
      io::write_line(screen, " => The buffer file: " + rtrim(args[0]) + " cannot be read: " + io::iostat_text(read));
      status = 1;
    } else {
      std::vector<std::string> lines;
      for (std::string l; std::getline(in, l);) lines.push_back(l);
      const std::vector<std::string> entries = Buffer_Entries(lines);
      std::vector<std::string> bad;
      Structure_Records records;  // one set for every file
      for (const std::string& e : entries) {
        const Entry_Names n = Names_Of_Entry(e);
        io::write_line(screen, " => Treating file: " + n.mcif);
        Treat_Magnetic_CIF(n, bad, screen, args[0], &records);
      }
      io::write_line(screen, io::fmt("(A,I4)", " => The total number of treated files is: ",
                                     static_cast<int>(entries.size())));
      if (!bad.empty()) {
        io::write_line(screen, io::fmt("(A,I4)", " => The number of bad files is: ", static_cast<int>(bad.size())));
        for (size_t i = 0; i < bad.size(); ++i)
          io::write_line(screen, io::fmt("(I4,A)", static_cast<int>(i + 1), "   " + bad[i]));
        status = 1;
      }
    }
  } else {
    std::vector<std::string> bad;
    if (!Treat_Magnetic_CIF(Names_Of_Entry(args[0]), bad, screen)) status = 1;
  }
  return status;
}

}  // namespace spintrans
