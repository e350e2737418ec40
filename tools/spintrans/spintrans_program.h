// Spintrans MCIF | BUFFER.buf: a starting control file <stem>.pcr for each
// magnetic CIF, beside it.  A buffer file lists one magnetic CIF (or its
// stem) per line (a blank line is the entry ".mcif"); at most 600 are treated.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_magnetic_symmetry_records.h"

namespace spintrans {

inline constexpr int Max_Buffer_Entries = 600;

// The names of one entry: the magnetic CIF, the control file beside it and
// the stem used inside it (the directory part removed, after the last "/"
// or "\").
struct Entry_Names {
  std::string mcif, pcr, stem;
};

// ".mcif" in the file part of the text (first occurrence): the text is the
// magnetic CIF and the stem what stands before ".mcif"; otherwise the text
// is the stem and ".mcif" is appended.  Trailing blanks are dropped; dots
// and blanks of folders are kept as they are.
Entry_Names Names_Of_Entry(std::string_view text);

// A buffer file: ".buf" in the file part of the name.
bool Is_Buffer_File(std::string_view name);

// The entries of a buffer file's lines: blank lines kept, a carriage
// return dropped, at most Max_Buffer_Entries.
std::vector<std::string> Buffer_Entries(const std::vector<std::string>& lines);

// The records a reading fills, one set kept for every file of a run.
struct Structure_Records {
  korv::Cell_Type cell;
  korv::Magnetic_Space_Group_Type group;
  korv::Magnetic_Atom_List_Type atoms;
};

// Reads one magnetic CIF into the records (kept, or a set of its own),
// lists its group on the screen unit and writes its control file.  A file
// that cannot be read is reported and appended to bad, and its control
// file is written from the records as the failed reading left them.  A
// value that is no finite number, a control file named like a file the run
// reads (the CIF, the buffer file, inst_pcr.inf) or one that cannot be
// written whole is reported, appended to bad, and gets no control file (an
// older one stays as it was).  Returns true when the file was read and its
// control file written.
bool Treat_Magnetic_CIF(const Entry_Names& names, std::vector<std::string>& bad, int screen,
                        std::string_view buffer = {}, Structure_Records* kept = nullptr);

// The whole run on the arguments (the program then waits for Enter).
// Exit status 0 when every file was treated, 1 when a file failed, the
// buffer file could not be read or listed no file, or no argument was given.
int Run_Spintrans(const std::vector<std::string>& args, int screen);

}  // namespace spintrans
