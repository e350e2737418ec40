/*
 * Turns the control file into a filled Fourier_Job, one directive per line. Read_Fourier_Input
 * rewinds the unit, drops blank and "!" lines and hands the others to Directive, which picks a
 * handler by the first four letters. Handlers parse the rest of the line, write into the shared
 * job and return a Step that tells the loop to go on, stop or give up. The first failure ends the
 * reading with job.error set. Site multiplicities and missing occupancies are worked out after the
 * loop, so atoms may come before the space group.
 */
#include "fourier_input.h"

#include <algorithm>
#include <cmath>

#include "fourier_text.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"

namespace fourier {

namespace {

// Outcome of one directive.
enum class Step { Next, End, Fail };

// Logs the message and marks the job in one call, so a handler can report and leave in a single
// return statement.
Step Fail(Fourier_Job& job, std::string_view text) {
  korv::Error_Message(text, Unit_Listing);
  job.error = true;
  return Step::Fail;
}

// The next line of the control file, cut to 80 characters; io status.
int Next_Line(std::string& line) {
  int ios = korv::io::read_line(Unit_Control, line);
  if (ios == 0 && line.size() > 80) line.resize(80);
  return ios;
}

// First four characters of a lower-case word, blank-padded.
std::string Key4(std::string_view word) {
  std::string k(word.substr(0, 4));
  // Padding lets a short word match a four-character key, so "end" becomes "end ", while "title"
  // is cut to "titl".
  k.resize(4, ' ');
  return k;
}

Step Title(Fourier_Job& job, const std::string& rest) {
  std::string t = Left_Adjusted(rest);
  if (t.empty()) t = " !****  Fourier Maps Calculations Program ****!";
  job.title = korv::fixed_text(t, 80);
  job.title_given = true;
  return Step::Next;
}

Step Cell(Fourier_Job& job, const std::string& rest) {
  Numbers n;
  // Exactly six numbers are needed, three lengths and then three angles; value() counts from 1.
  if (Read_Numbers(rest, n) != 6) return Fail(job, "Cell Parameters in Input File");
  korv::Vec3f len{{n.value(1), n.value(2), n.value(3)}};
  korv::Vec3f ang{{n.value(4), n.value(5), n.value(6)}};
  // The flag is cleared first because it is the only sign of failure tested after the call; one
  // left over from earlier work would reject a good cell.
  korv::Crys_Error_Flag = false;
  korv::set_crystal_cell(len, ang, job.cell);
  if (korv::Crys_Error_Flag) return Fail(job, korv::trimmed(korv::Crys_Error_Message));
  job.cell_given = true;
  return Step::Next;
}

Step F000(Fourier_Job& job, const std::string& rest) {
  Numbers n;
  int c = Read_Numbers(rest, n);
  if (c >= 3) return Fail(job, "F000 Parameters in Input File");
  // (seventy digits read as Infinity made a map of NaN)
  if (c >= 1 && !std::isfinite(n.value(1))) return Fail(job, "F000 Parameters in Input File");
  if (c == 2 && !std::isfinite(n.value(2))) return Fail(job, "F000 Parameters in Input File");
  // No number gives an f000 of zero, and the scale changes only when a second number is present:
  // "f000 120 0.5" sets both, "f000 120" leaves job.scale as it was.
  job.f000 = c >= 1 ? n.value(1) : 0.0f;
  if (c == 2) job.scale = n.value(2);
  return Step::Next;
}

Step Spgr(Fourier_Job& job, const std::string& rest_orig) {
  std::string sym = Upper(Left_Adjusted(rest_orig).substr(0, 12));
  job.spg_symbol = korv::fixed_text(sym, 20);
  korv::Symm_Error_Flag = false;
  korv::Set_SpaceGroup(korv::trimmed(job.spg_symbol), job.spg);
  if (korv::Symm_Error_Flag) return Fail(job, korv::trimmed(korv::Symm_Error_Message));
  job.spg_given = true;
  return Step::Next;
}

Step Atom(Fourier_Job& job, const std::string& rest_orig) {
  std::string rest = rest_orig;
  std::string label = Take_Word(rest);
  // A number in the label's place means the label was left out; without this test "atom 0.1 0.2
  // 0.3" would lose its first coordinate to the label.
  if (label.empty() || Is_Number_Word(label)) return Fail(job, "Name of the atom not found");
  label = label.substr(0, 4);
  Numbers n;
  int c = Read_Numbers(rest, n);
  if (c < 3) return Fail(job, "Coordinates of the atom are wrong");
  // (the lattice translations that reach a coordinate must be whole numbers)
  for (int i = 1; i <= 3; ++i)
    if (!(std::fabs(n.value(i)) < 1.0e9f)) return Fail(job, "Coordinates of the atom are wrong");
  // Set before the limit test, so it holds even for an atom that is skipped. Too many atoms is a
  // message and not an error, but the coordinates of a skipped atom have already been checked.
  job.atoms_given = true;
  if (job.atoms.natoms >= Max_Fourier_Atoms) {
    korv::Info_Message("You have exceeded the maximum number of atoms, skipping...", Unit_Listing);
    return Step::Next;
  }
  // Only with exactly four numbers is the fourth taken as the occupancy. Otherwise 0 is stored,
  // which Read_Fourier_Input later replaces if a space group was given.
  Append_Read_Atom(job.atoms, label, korv::Vec3f{{n.value(1), n.value(2), n.value(3)}}, c == 4 ? n.value(4) : 0.0f);
  return Step::Next;
}

Step Four(Fourier_Job& job, const std::string& rest_lower, const std::string& rest_orig) {
  std::string rest = rest_lower;
  std::string orig = rest_orig;
  std::string kind = Key4(Take_Word(rest));
  // Both copies must lose the same first word, because the position of "mem" found in the
  // lower-case copy is used below to cut the file name out of the original one.
  Take_Word(orig);
  if (kind == "fobs") {
    job.synthesis_type = Synthesis_Fo;
    // The options are looked for anywhere in the rest of the line; the
    // file name after "mem" keeps its case and is not searched.
    const size_t mem = rest.find("mem");
    // Without "mem" the position is npos and substr keeps the whole text. With "fobs sflist mem
    // Dmsf.den" only the part holding "sflist" is searched, so the "msf" inside the name does not
    // set signed_f.
    const std::string_view options = std::string_view(rest).substr(0, mem);
    if (options.find("msf") != std::string_view::npos) job.signed_f = true;
    if (options.find("sflist") != std::string_view::npos) job.sf_list = true;
    if (mem != std::string::npos) {
      job.mem = true;
      job.mem_file = File_Name_Of(Left_Adjusted(std::string_view(orig).substr(mem + 3)));
      if (job.mem_file.empty() || !korv::io::file_exists(job.mem_file))
        return Fail(job, "File with Maximum Entropy Density doesn't exist!");
    }
  } else if (kind == "fcal") {
    job.synthesis_type = Synthesis_Fc;
  } else if (kind == "diff") {
    job.synthesis_type = Synthesis_Difference;
  } else if (kind == "patt") {
    std::string sub = Key4(Take_Word(rest));
    if (sub == "fosq")
      job.synthesis_type = Synthesis_Patterson_Fo;
    else if (sub == "fcsq")
      job.synthesis_type = Synthesis_Patterson_Fc;
    else
      return Fail(job, "Patterson type wrong");
  } else if (kind == "aabb" || kind == "user") {
    job.synthesis_type = Synthesis_AB;
  } else {
    return Fail(job, "Fourier Synthesis Type Wrong");
  }
  job.type_given = true;
  return Step::Next;
}

Step Tran(Fourier_Job& job, const std::string& rest_lower) {
  std::string rest = rest_lower;
  std::string key = Key4(Take_Word(rest));
  // Without the word "matr" no numbers are read and job.tran keeps what it held, yet the directive
  // still counts as given.
  if (key != "matr") {
    job.tran_given = true;
    return Step::Next;
  }
  Numbers n;
  int c = Read_Numbers(rest, n);
  std::array<float, 9> m{};
  // Counts the elements read so far and is also the index where the next row starts.
  int have = 0;
  if (c == 9) {
    for (int i = 0; i < 9; ++i) m[static_cast<size_t>(i)] = n.value(i + 1);
    have = 9;
  } else if (c == 3) {
    for (int i = 0; i < 3; ++i) m[static_cast<size_t>(i)] = n.value(i + 1);
    have = 3;
  } else if (c != 0) {
    return Fail(job, "In U transformation matrix");
  }
  // Rows not on the directive line are taken from the following lines, three numbers each: "tran
  // matr 1 0 0" starts with have at 3 and consumes two more lines. Blank and "!" lines are not
  // skipped here, and the end of the file counts as a failure.
  while (have < 9) {
    std::string line;
    if (Next_Line(line) != 0) return Fail(job, "Reading the Matrix...");
    Numbers row;
    if (Read_Numbers(Left_Adjusted(line), row) != 3) return Fail(job, "Invalid format for transformation U matrix");
    for (int i = 0; i < 3; ++i) m[static_cast<size_t>(have + i)] = row.value(i + 1);
    have += 3;
  }
  // The nine values are in row order, so m[3] goes to tran(2, 1). Copying only now leaves job.tran
  // untouched when a row is bad.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) job.tran(i, j) = m[static_cast<size_t>(3 * (i - 1) + (j - 1))];
  job.tran_given = true;
  return Step::Next;
}

Step Refl(Fourier_Job& job, const std::string& rest_lower) {
  std::string rest = rest_lower;
  std::string key = Key4(Take_Word(rest));
  Numbers n;
  int c = Read_Numbers(rest, n);
  if (key == "sran") {
    if (c != 2) return Fail(job, "You must write the values for (Smax-Smin) range");
    // The two limits may be typed in either order: "sran 0.6 0.1" gives smax 0.6 and smin 0.1.
    job.smax = std::max(n.value(1), n.value(2));
    job.smin = std::min(n.value(1), n.value(2));
    job.smin_given = job.smax_given = true;
  } else if (key == "smax") {
    if (c != 1) return Fail(job, "Write the value for Smax");
    job.smax = n.value(1);
    job.smax_given = true;
  } else if (key == "smin") {
    if (c != 1) return Fail(job, "Write the value for Smin");
    job.smin = n.value(1);
    job.smin_given = true;
  } else if (key == "sigm") {
    if (c != 1) return Fail(job, "Write the value for Sigma");
    job.sigma_cut = n.value(1);
  } else {
    return Fail(job, "In reflections limits");
  }
  job.refl_given = true;
  return Step::Next;
}

Step Grid(Fourier_Job& job, const std::string& rest) {
  Numbers n;
  if (Read_Numbers(rest, n) != 3) return Fail(job, "In Grid values");
  job.grid = korv::Vec3i{{n.whole(1), n.whole(2), n.whole(3)}};
  job.grid_given = true;
  return Step::Next;
}

Step Form(Fourier_Job& job, const std::string& rest_lower) {
  korv::Array1<std::string> words(16, std::string(40, ' '));
  int nw = 0;
  korv::String_Error_Flag = false;
  korv::getword(rest_lower, words, nw);
  // The flag is saved and then cleared, so that an overlong list reported here is not mistaken for
  // an error by later string calls.
  bool too_many = korv::String_Error_Flag || nw > 15;
  korv::String_Error_Flag = false;
  if (nw <= 0) return Fail(job, "You are using an incorrect format for reading data...");
  if (too_many) return Fail(job, "In the format instructions");
  // Maps each quantity to its position in the format, with 0 for one that is not named. "form h k
  // l fo sf" puts 4 at Col_Fo and 5 at Col_Sigma. If a word is repeated, the last position wins.
  korv::Vec<int, 9> col{};
  for (int i = 1; i <= nw; ++i) {
    std::string w(korv::trimmed(words(i)));
    std::string two = w.substr(0, 2);
    // Words are compared by two characters, so "fobs" counts as "fo"; the added blank lets "h"
    // match "h " while "hk" is refused.
    if (two.size() < 2) two += ' ';
    int which = 0;
    if (two == "h ") which = Col_H;
    else if (two == "k ") which = Col_K;
    else if (two == "l ") which = Col_L;
    else if (two == "fo") which = Col_Fo;
    else if (two == "fc") which = Col_Fc;
    else if (two == "sf") which = Col_Sigma;
    else if (two == "ph") which = Col_Phase;
    else if (two == "a ") which = Col_A;
    else if (two == "b ") which = Col_B;
    if (which == 0) return Fail(job, "In the format instructions");
    col(which) = i;
  }
  // Stored only once every word is recognised, so a bad format leaves the earlier columns in
  // place.
  job.columns = col;
  job.form_given = true;
  return Step::Next;
}

Step File(Fourier_Job& job, const std::string& rest_lower, const std::string& rest_orig) {
  std::string rest = rest_lower;
  std::string orig = rest_orig;
  std::string kind = Take_Word(rest);
  Take_Word(orig);
  const std::string name = File_Word_Of(orig);
  if (kind == "bin") {
    // A dot anywhere in the name counts as an extension: "map" becomes "map.bin", "map.grd" stays.
    // With no name, bin_file is left alone but bin_given is still set.
    if (!name.empty()) job.bin_file = name.find('.') != std::string::npos ? name : name + ".bin";
    job.bin_given = true;
    return Step::Next;
  }
  if (kind == "fou") {
    job.reflection_file = name;
    if (!name.empty()) {
      korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
      // The refusal test comes first because it supplies a reason for the message. After success
      // Unit_Reflections stays open for whoever reads the data.
      if (const std::string why = korv::io::input_file_refusal(name); !why.empty())
        return Fail(job, "Opening the HKL - F's Data File: " + name + " (" + why + ")");
      if (!korv::io::file_exists(name) || korv::io::open_unit(Unit_Reflections, name, how) != 0)
        return Fail(job, "Opening the HKL - F's Data File: " + name);
    }
    // files_mark is a set of bits, 1 for reflections and 2 for atoms, so both directives give 3
    // and a repeated one changes nothing. The bit is set even when no name was given.
    job.files_mark |= 1;
    return Step::Next;
  }
  if (Key4(kind) == "atom") {
    job.atom_file = name;
    if (!name.empty()) {
      // Atoms come either from atom lines or from a file; natoms shows whether any were stored
      // before this line.
      if (job.atoms.natoms > 0) return Fail(job, "Atom command incompatible with atoms file");
      korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
      if (const std::string why = korv::io::input_file_refusal(name); !why.empty())
        return Fail(job, "Opening the ATM Data File: " + name + " (" + why + ")");
      if (!korv::io::file_exists(name) || korv::io::open_unit(Unit_Atom_File, name, how) != 0)
        return Fail(job, "Opening the ATM Data File: " + name);
    }
    job.files_mark |= 2;
    return Step::Next;
  }
  return Fail(job, "In File command...");
}

Step Scan(Fourier_Job& job, const std::string& rest) {
  Numbers n;
  if (Read_Numbers(rest, n) != 1) return Fail(job, "You need indicate the number of peaks to found...");
  job.peaks_asked = n.whole(1);
  job.scan_given = true;
  return Step::Next;
}

Step List(Fourier_Job& job, const std::string& rest_lower) {
  std::string rest = rest_lower;
  std::string key = Key4(Take_Word(rest));
  if (key == "atom") {
    job.list_mark |= 1;
    return Step::Next;
  }
  if (key != "dist") return Fail(job, "In List command...");
  Numbers n;
  // No number keeps the current distances, two set the range in either order, and a third sets
  // angle_max. The limit test below is written as a negated "<=" so that a NaN, for which every
  // comparison is false, is refused too.
  int c = Read_Numbers(rest, n);
  if (c == 1) return Fail(job, "In List Dist values");
  // (the neighbour tables grow as the cube of the distance: beyond 1000 A
  // they hold more than memory does)
  if (c >= 2 && !(std::fabs(n.value(1)) <= 1000.0f && std::fabs(n.value(2)) <= 1000.0f))
    return Fail(job, "In List Dist values");
  if (c >= 2) {
    job.dist_min = std::min(n.value(1), n.value(2));
    job.dist_max = std::max(n.value(1), n.value(2));
    if (c == 3) job.angle_max = n.value(3);
  }
  job.list_mark |= 2;
  return Step::Next;
}

// Expects a left-adjusted, non-empty line, since the key is simply its first four characters.
// Handlers that need file names or labels as typed get the original text; keywords are matched in
// the lower-case copy.
Step Directive(Fourier_Job& job, const std::string& line) {
  std::string lower = Lower(line);
  std::string key = Key4(lower);
  std::string rest_orig = line;
  Take_Word(rest_orig);
  std::string rest_lower = Lower(rest_orig);
  if (key == "titl") return Title(job, rest_lower);
  if (key == "cell") return Cell(job, rest_lower);
  if (key == "f000") return F000(job, rest_lower);
  if (key == "spgr") return Spgr(job, rest_orig);
  if (key == "atom") return Atom(job, rest_orig);
  if (key == "four") return Four(job, rest_lower, rest_orig);
  if (key == "tran") return Tran(job, rest_lower);
  if (key == "refl") return Refl(job, rest_lower);
  if (key == "grid") return Grid(job, rest_lower);
  if (key == "form") return Form(job, rest_lower);
  if (key == "file") return File(job, rest_lower, rest_orig);
  if (key == "scan") return Scan(job, rest_lower);
  if (key == "list") return List(job, rest_lower);
  if (key == "end ") return Step::End;
  return Fail(job, "Unknown command name: " + key);
}

}  // namespace

void Read_Fourier_Input(Fourier_Job& job) {
  job.error = false;
  korv::io::rewind_unit(Unit_Control);
  for (;;) {
    std::string line;
    int ios = korv::io::read_line(Unit_Control, line);
    // Reaching the end of the file is a normal finish, just like an "end" line.
    if (ios == korv::io::io_end) break;
    if (ios != 0) {
      Fail(job, "Reading instructions on Input File");
      return;
    }
    // The first 80 characters count, but for a file name, which is whole.
    const std::string key = Key4(Lower(Left_Adjusted(line)));
    // The cut comes before the left adjustment, so leading blanks use up part of the 80
    // characters: ten of them leave 70 for the directive.
    if (line.size() > 80 && key != "file" && key != "four") line.resize(80);
    line = Left_Adjusted(line);
    if (line.empty() || line[0] == '!') continue;
    Step s = Directive(job, line);
    if (s == Step::Fail) return;
    if (key == "grid") job.grid_line = line;
    if (s == Step::End) break;
  }
  // Without a space group there is nothing to derive multiplicities from, so the atoms stay as
  // read and no error is raised.
  if (!job.spg_given) return;
  for (int i = 1; i <= job.atoms.natoms; ++i) {
    korv::Atom_Type& a = job.atoms.atom(i);
    a.mult = korv::get_multip_pos(a.x, job.spg);
    // An occupancy of practically zero stands for "not given" and becomes the site's share of the
    // general multiplicity: 4 out of 8 gives 0.5. The casts matter, as integer division would give
    // 0, and the second test prevents a division by zero.
    if (a.occ <= 1.0e-7f && job.spg.Multiplicity > 0)
      a.occ = static_cast<float>(a.mult) / static_cast<float>(job.spg.Multiplicity);
  }
}

}  // namespace fourier
