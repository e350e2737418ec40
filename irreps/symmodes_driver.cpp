// symmodes, the program.
#include "symmodes_driver.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "symmodes_basis.h"
#include "symmodes_dump.h"
#include "symmodes_input.h"
#include "symmodes_site_calcs.h"
#include "symmodes_tables.h"
#include "symmodes_text.h"

namespace symmodes {

namespace {

using text::fmt;
using text::rtrim;

// The input unit is closed again before the other two are opened as memory units; those two stay
// open side by side through the whole calculation, so their numbers must differ.
constexpr int input_unit = 1, listing_unit = 2, fp_unit = 4;

// Strips blanks, tabs and carriage returns at both ends. Text made only of these comes back empty,
// which is what lets a blank argument lead to the question for a code.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// nint(2 k) in a one-character field.
std::string sign_digit(float k) {
  // Halves round away from zero: k = 0.5 gives "1" and k = 0 gives "0", while k = -0.5 rounds to
  // -1, does not fit the field and gives "*".
  const long v = std::lround(2.0f * k);
  return v < 0 || v > 9 ? std::string("*") : std::to_string(v);
}

// k1,k2,k3 in F8.5 fields (stars for a component of -10 or less).
std::string k_text(const korv::Vec3f& k) { return korv::io::fmt("(f8.5,a,f8.5,a,f8.5)", k(1), ",", k(2), ",", k(3)); }

// Writes fixed text to the listing in which only three things vary: the wording for displacements
// or moments, chosen by job.Polar_Vectors, the atom names of the site, and the closing paragraph
// on k.
void explanation_block(int site) {
  auto out = [](const std::string& s) { korv::io::write_line(listing_unit, s); };
  const bool polar = job.Polar_Vectors;
  const std::string rule = " " + std::string(124, '-');
  const std::string m = polar ? "d(L,j)" : "m(L,j)";
  out("");
  out(rule);
  out(polar ? "                     General information relating the calculated basis functions with the displacement vectors"
            : "                     General information relating the calculated basis functions with the magnetic structure");
  out(rule);
  out("");
  out("       The fundamental hypothesis of the representational analysis is that the vectorial Fourier coefficients are ");
  out("       LINEAR COMBINATIONS of Basis Functions, in a simplified form: Sk(j) = Sum{n}{C(n).BsV(n,j)}");
  std::string labels = "       The index 'j' labels the sublatices (j=1,2,...na) of the current site: ";
  // Sites and their atoms count from 1 in these tables, so the loop includes the atom count
  // itself.
  for (int a = 1; a <= sites.Site_Natoms[static_cast<size_t>(site)]; ++a)
    labels += trim(sites.Site_Atom_Names[static_cast<size_t>(site)][static_cast<size_t>(a)]) + " ";
  out(labels);
  out("       The simplified notation for C(n) used below, is given by the symbols: u,v,w,p,q ....(may be complex!)");
  out("       The Fourier coefficients are written as: Sk(j) = u BsV(1,j)+ v BsV(2,j)+ w BsV(3,j)+ p BsV(4,j)+ q BsV(5,j)+ ...");
  out("       The atomic components of the basis functions BsV(n,j) are 3D constant vectors (may be complex) written as row matrices");
  out("       BsV(n,j) represents the basis vector 'n' attached to the atom 'j' ");
  out("       BsV(n,1:na) represents the basis vectors 'n' of the atoms 1 up to na (row of na 3D-vectors) ");
  out(polar ? "       The displacement vectors should be calculated from the Fourier coefficients using the general formula: "
            : "       The magnetic moments should be calculated from the Fourier coefficients using the general formula: ");
  out(std::string(7, ' '));
  out("                                 " + m + " = Sum{k}{ Sk(j) exp[-2pi.i.k.R(L)] }");
  out(std::string(7, ' '));
  out("       or for a single pair (k,-k)");
  out(std::string(7, ' '));
  out("                                 " + m + " = Sk(j) exp{-2pi.i.k.R(L)} +  Sk*(j) exp{2pi.i.k.R(L)}");
  out(std::string(7, ' '));
  out("       Where R(L) is the LATTICE translation giving the vector position of the cell labelled 'L':  R(L) = L1 a + L2 b + L3 c ");
  out(std::string(12, ' '));
  out("       If the lattice is CENTRED the expression of R(L) contains also fractional indices (L1,L2,L3) ");
  out("       The components of " + m + ", Sk(j) and BsV(n,j) are given with respect to a frame with unit vectors along a,b,c");
  out(std::string(7, ' '));
  const korv::Vec3f& k = job.Kvec;
  // With k equivalent to -k the factor exp(-2pi.i.k.R) is only a sign. A squared length below
  // 0.001 is taken as k = 0, where that sign is always plus; otherwise the exponent shows 2k, so k
  // = (0.5,0,0.5) gives (-1)^{1 L1 + 0 L2 + 1 L3}.
  if (job.K_Equiv_Minus_K) {
    out("       In the present case k = (" + k_text(k) + ") is equivalent to -k and all Sk(j) should be real");
    if (k(1) * k(1) + k(2) * k(2) + k(3) * k(3) < 0.001f)
      out("       The magnetic moments are equal to the Fourier coefficients Sk(j):  m(L,j) = Sk(j) for all L  ");
    else
      out("       Up to a sign, the magnetic moments are identified to the Fourier coefficients Sk(j):  m(L,j) = Sk(j)(-1)^{" +
          sign_digit(k(1)) + " L1 + " + sign_digit(k(2)) + " L2 + " + sign_digit(k(3)) + " L3 }");
  } else {
    out("       We consider only the propagation vector pair (k,-k) with k = (" + k_text(k) + ")");
  }
}

// Head of the block file.
void Fp_Header() {
  // This goes out before the input lines are interpreted, so the block file of a run that stops at
  // a keyword still has its header.
  for (const char* l : {"   -------------------------------", "   Output of SymMODES for Pravelin", "   -------------------------------",
                        "   The group of lines starting with the symbol of space groups and ",
                        "   finishing with the last keyword BASI, may be pasted into the PCR file", "  "})
    korv::io::write_line(fp_unit, l);
}

// A file of the run and its whole text.
struct Output_File {
  std::string path;
  std::string text;
};

// Writes every file to its temporary file and renames them only when all
// were written: on a failure no file is replaced.
bool Write_Files_Together(const std::vector<Output_File>& files, std::string& reason) {
  // Entry i of staged belongs to files[i]. The lambda abandons all entries, also those not begun
  // yet, so each failure path can call it without knowing how far the loop came.
  std::vector<korv::io::Replacing_File> staged(files.size());
  auto drop = [&staged]() {
    for (korv::io::Replacing_File& f : staged) korv::io::abandon_replacing(f);
  };
  for (size_t i = 0; i < files.size(); ++i) {
    if (!korv::io::begin_replacing(staged[i], files[i].path, false, reason)) {
      drop();
      return false;
    }
    // The flush pushes buffered bytes to the system now, so that a full disk shows here, while no
    // file has been renamed yet, and not at a later close.
    const bool written = korv::io::replacing_write(staged[i], files[i].text) && std::fflush(staged[i].fp) == 0 &&
                         std::ferror(staged[i].fp) == 0;
    if (!written) {
      // The error is fixed before drop() runs, since cleaning up may change errno. The file's own
      // recorded error comes first, then errno, then EIO, so the message never reports an error of
      // zero.
      const int err = staged[i].error != 0 ? staged[i].error : (errno != 0 ? errno : EIO);
      reason = "cannot write " + files[i].path + ": " + std::strerror(err);
      drop();
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i)
    if (!korv::io::commit_replacing(staged[i], reason)) {
      drop();
      return false;
    }
  return true;
}

}  // namespace

// The run goes through fixed stages: settle the names, read the input lines, open the memory
// units, interpret the keywords, work through the sites, write the files. Returns before the
// memory units are opened touch no file; after that point each exit goes through stop or
// write_all, which close both units.
int Run_Symmodes(const std::string& argument, std::istream& console, int screen, const std::string& dump) {
  auto say = [&](const std::string& s) { korv::io::write_line(screen, s); };
  std::string code = trim(argument);
  // Answered before the banner and before any file name is formed, so asking for help reads and
  // writes nothing.
  if (code == "--help" || code == "-h") {
    say("Usage: symmodes [CODE]   (reads CODE.klf, else CODE.smb, or CODE given with its extension;");
    say("       writes CODE.bsr and CODE.fp; without CODE the program asks for it)");
    return 0;
  }
  say(" ");
  say(" ");
  say("");
  say("   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  say("   +++ PROGRAM:Symmodes (Version 5.00, July 2016)  +++");
  say("   +++                  (TMW- KXT)                 +++");
  say("   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  say("");
  say(" ");
  if (code.empty()) {
    say(" => Code of the Input file (XX for XX.opr or XX.smb): ");
    // At the end of the console input the code stays empty and the run goes on with the bare names
    // ".klf" and ".smb".
    std::getline(console, code);
    code = trim(code);
  }
  // Text from an exclamation mark on is dropped, for a typed code and for an argument alike:
  // "lamno3 ! trial" becomes "lamno3".
  const size_t bang = code.find('!');
  if (bang != std::string::npos) code = trim(code.substr(0, bang));
  // A code with a dot is the input's name, and the code is its text up to
  // the first dot, a folder's included: "in.dir/lamno3.smb" writes in.bsr.
  std::string input, missing;
  // For "la mno3.v2.smb" the input is that whole name and the code is "la mno3". The input must be
  // saved before code is cut.
  const size_t dot = code.find('.');
  if (dot != std::string::npos) {
    input = code;
    code = code.substr(0, dot);
    missing = "the file " + input + " does not exist";
  } else {
    // CODE.klf wins when both exist. CODE.smb is taken without a test here, because its presence
    // is checked before the open below.
    input = code + ".klf";
    if (!korv::io::file_exists(input)) input = code + ".smb";
    missing = "neither " + code + ".klf nor " + code + ".smb exists";
  }
  // An input that is there but cannot be opened stops the run before any
  // file is written; a missing one leaves the run to go on with no input,
  // so that it ends at the KVEC check with its listing.
  if (const std::string why = korv::io::input_file_refusal(input); !why.empty()) {
    say(fmt("  IER: %d", korv::io::io_not_regular));
    say(" => Error opening the input file of code: " + code + " (the file " + input + " cannot be read: " + why + ")");
    return 1;
  }
  std::vector<std::string> lines;
  // Only a message is given here; lines stays empty and the keyword reader gets no input.
  if (!korv::io::file_exists(input)) {
    say("  => Error opening the input file of code: " + code + " (" + missing + ")");
  } else {
    korv::io::OpenSpec how;
    how.status = korv::io::FileStatus::Old;
    how.action = korv::io::FileAction::Read;
    const int ier = korv::io::open_unit(input_unit, input, how);
    if (ier != 0) {
      say(fmt("  IER: %d", ier));
      say(" => Error opening the input file of code: " + code);
      return 1;
    }
    std::string line;
    // The loop ends on any nonzero status, and the unit is closed before that status is judged.
    // Only io_end means the whole input was read; anything else ends the run, so a partly read
    // input is never interpreted.
    int ios = 0;
    while ((ios = korv::io::read_line(input_unit, line)) == 0) lines.push_back(line);
    korv::io::close_unit(input_unit);
    if (ios != korv::io::io_end) {
      say(" => Error reading the input file " + input + ": " + korv::io::iostat_text(ios));
      return 1;
    }
  }
  const std::string listing = code + ".bsr", block = code + ".fp";
  // The check covers an input given with its extension: "kept.fp" has the code "kept", whose block
  // file would be the input itself.
  for (const std::string& out : {listing, block})
    if (korv::io::same_file(out, input)) {
      say(" => The input file " + input + " is named like a file the run writes: refused, nothing written");
      return 1;
    }
  // Both outputs are made in memory and written together at the end of the
  // run, a stop included: then they hold what was written up to it.
  korv::io::open_unit_memory(listing_unit);
  korv::io::open_unit_memory(fp_unit);
  // Closing ends the life of the memory text, so callers must fetch memory_contents first, as
  // write_all and stop do.
  auto drop_all = [&]() {
    korv::io::close_unit(listing_unit);
    korv::io::close_unit(fp_unit);
  };
  // Takes the finished texts, closes the units and writes block, listing and, if asked for, the
  // dump as one set. It returns false after telling the screen why.
  auto write_all = [&](const std::string& dump_text) {
    std::vector<Output_File> outputs = {{block, korv::io::memory_contents(fp_unit)},
                                        {listing, korv::io::memory_contents(listing_unit)}};
    if (!dump.empty()) outputs.push_back({dump, dump_text});
    drop_all();
    std::string reason;
    if (Write_Files_Together(outputs, reason)) return true;
    say(" => " + reason);
    say(" => The program has finished with errors: the files of code " + code + " are as they were");
    return false;
  };
  // A stop: the files as far as they got, status 1.
  auto stop = [&]() {
    // The dump is left out of a stopped run. A failure to write is reported, but the status is 1
    // either way.
    std::vector<Output_File> outputs = {{block, korv::io::memory_contents(fp_unit)},
                                        {listing, korv::io::memory_contents(listing_unit)}};
    drop_all();
    std::string reason;
    if (!Write_Files_Together(outputs, reason)) say(" => " + reason);
    return 1;
  };
  Fp_Header();
  // The tables are shared by the whole namespace, so they are cleared before the keywords fill
  // them; otherwise a second call in one process would start from the values of the first.
  Reset_Tables();
  std::string message;
  if (!Read_Input_Keywords(lines, listing_unit, message, input)) {
    say(message);
    return stop();
  }
  if (!job.Kvec_Given) {
    const std::string m = " => Calculation of IRreps omitted ... no KVEC keyword given! ";
    say(m);
    korv::io::write_line(listing_unit, m);
    return stop();
  }
  // The group part is made once, after the keywords have set k and the group and ahead of the site
  // parts that are appended to it.
  std::string dump_text = dump.empty() ? std::string() : Dump_Group_Text();
  if (job.Atoms_Given) {
    for (int site = 1; site <= job.Num_Sites; ++site) {
      // A site that fails ends the run, yet the files written by stop still hold the results of
      // the sites before it.
      if (!Site_Calculations(listing_unit, site, message)) {
        say(message);
        say(" => The program has finished with errors!");
        return stop();
      }
      std::vector<std::string> warnings;
      Decompose_Representations(listing_unit, warnings);
      if (job.Long_Output) explanation_block(site);
      Calc_Basis_Functions(listing_unit, fp_unit, site, warnings);
      // This must follow Calc_Basis_Functions within the same turn of the loop, because the dump
      // reads the basis functions of the site just computed.
      if (!dump.empty()) dump_text += Dump_Site_Text(site);
      for (const std::string& w : warnings) say(rtrim(w));
    }
  } else {
    // Having no atoms to work on is not treated as an error: the reason goes to screen and
    // listing, the files are written, and the run still ends normally with status 0.
    const std::string m = job.Too_Many_Sites ? " => Calculation of basis functions omitted ... too many atoms given! "
                                             : " => Calculation of basis functions omitted ... no ATOM keywords given! ";
    say(m);
    korv::io::write_line(listing_unit, m);
  }
  if (!write_all(dump_text)) return 1;
  say(" => Normal End ... Results in file: " + listing);
  return 0;
}

}  // namespace symmodes
