// The front end's control file: the lines it writes, its reader, and the
// console program's reader reading what it writes.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "densiview_input.h"
#include "fourier_input.h"
#include "fourier_job.h"
#include "fourier_text.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"

namespace densiview_input_test {

using namespace densiview;

// Gives the lines written for a job and reports a failure with its message, without stopping the
// calling test.
std::vector<std::string> Lines(const Edit_Job& job) {
  std::vector<std::string> l;
  std::string why;
  EXPECT_TRUE(Fourier_Input_Lines(job, l, why)) << why;
  return l;
}

// Compares whole lines, trailing blanks included, which is why expected lines carry their padding.
bool Has_Line(const std::vector<std::string>& l, const std::string& want) {
  for (const std::string& s : l)
    if (s == want) return true;
  return false;
}

// Puts the text on the control unit and reads it through Load_Fourier_Input, so the cut to 120
// characters applies as it does for a file. The job comes back whether or not the reading failed;
// callers check its error flag.
Edit_Job Load(const std::string& text) {
  Edit_Job job;
  korv::io::open_unit_text(fourier::Unit_Control, text);
  Load_Fourier_Input(job);
  return job;
}

// Appends an atom with the given values. The label is padded to 20 characters, so comparisons
// elsewhere trim it first.
korv::Atom_Type& Add_Atom(Edit_Job& job, const std::string& label, float x, float y, float z, float occ) {
  korv::Atom_Type& a = fourier::Append_Atom(job.atoms);
  a.label = korv::fixed_text(label, 20);
  a.x = korv::Vec3f{{x, y, z}};
  a.occ = occ;
  return a;
}

TEST(DensiviewInput, WrittenLines) {
  // One row of the table: set changes a default job, line must then be among the written lines,
  // and no line may start with absent.
  struct Case {
    const char* name;
    std::function<void(Edit_Job&)> set;
    std::string line;   // expected among the lines
    std::string absent; // a line start that must not be written ("" none)
  };
  // The expected texts spell out the field widths. In the first row " Cell " is followed by
  // lengths in eight places with four decimals and angles in eight places with two.
  const std::vector<Case> cases = {
      {"cell", [](Edit_Job& j) { j.cell = {{5.64f, 5.64f, 5.64f, 90, 90, 90}}; },
       " Cell   5.6400  5.6400  5.6400   90.00   90.00   90.00", ""},
      {"atom without occupancy", [](Edit_Job& j) { Add_Atom(j, "o1", 0.25f, 0.25f, 0.25f, 0); },
       " Atom  o1    0.2500  0.2500  0.2500", ""},
      {"atom with occupancy", [](Edit_Job& j) { Add_Atom(j, "o1", 0.25f, 0.25f, 0.25f, 0.5f); },
       " Atom  o1    0.2500  0.2500  0.2500   0.500", ""},
      {"label cut to four", [](Edit_Job& j) { Add_Atom(j, "Oxygen1", 0, 0.5f, 0, 1); },
       " Atom  Oxyg  0.0000  0.5000  0.0000   1.000", ""},
      {"atom file instead of atoms, its 150 characters whole",
       [](Edit_Job& j) {
         // The atom is there to show that the file name wins: the block of Atom lines must be
         // missing. The name has 11 characters, so 139 blanks fill the field of 150; the quoted
         // name in the next row has 14 and needs 136.
         Add_Atom(j, "Na", 0, 0, 0, 1);
         j.atom_file = "MyAtoms.atm";
       },
       " File atom MyAtoms.atm" + std::string(139, ' '), " Atom"},
      // (fourier takes the next word: a name with blanks between quotes)
      {"an atom file with a blank in its name", [](Edit_Job& j) { j.atom_file = "My Atoms.atm"; },
       " File atom \"My Atoms.atm\"" + std::string(136, ' '), ""},
      {"a reflection file with a blank in its name", [](Edit_Job& j) { j.reflection_file = "my data.fou"; },
       " File fou \"my data.fou\"", ""},
      {"title in its 80 characters", [](Edit_Job& j) { j.title = "NaCl"; }, " Title  NaCl" + std::string(76, ' '), ""},
      {"symbol in 20", [](Edit_Job& j) { j.spg_symbol = "F m -3 m"; }, " Spgr F m -3 m" + std::string(12, ' '), ""},
      {"symbol cut to 20", [](Edit_Job& j) { j.spg_symbol = "P 1 21/n 1 (cell choice 2)"; }, " Spgr P 1 21/n 1 (cell cho", ""},
      {"columns", [](Edit_Job& j) { j.columns = {{1, 2, 3, 4, 0, 5, 0, 0, 0}}; }, " Form h k l fo sf", ""},
      {"no columns", [](Edit_Job&) {}, " Form h k l fo fc phase", ""},
      {"column 10 left out", [](Edit_Job& j) { j.columns = {{1, 2, 3, 10, 4, 0, 0, 0, 0}}; }, " Form h k l fc", ""},
      {"grid", [](Edit_Job& j) { j.grid = {{48, 48, 96}}; }, " Grid   48  48  96", ""},
      {"grid with a zero", [](Edit_Job& j) { j.grid = {{48, 0, 96}}; }, " F000     0.0000    1.0000", " Grid"},
      {"srange", [](Edit_Job& j) { j.smax = 0.6f; }, " Reflec Srange     0.0000    0.6000", ""},
      {"sigma", [](Edit_Job& j) { j.sigma_factor = 3; }, " Reflec Sigma     3.0000", ""},
      {"no limits", [](Edit_Job&) {}, " File bin ", " Reflec"},
      {"fobs alone", [](Edit_Job&) {}, " Fourier fobs", ""},
      {"patterson", [](Edit_Job& j) { j.synthesis_type = 5; }, " Fourier patterson fcsq", ""},
      {"bin without its name", [](Edit_Job& j) { j.bin_file = "Run.Old.bin"; }, " File bin ", " File bin R"},
      {"reflections trimmed", [](Edit_Job& j) { j.reflection_file = "NaCl.fou   "; }, " File fou NaCl.fou", ""},
      {"no reflection file: the fou line all the same", [](Edit_Job&) {}, " File fou ", ""},
      {"list both", [](Edit_Job& j) {
         // Option 3 writes both List lines; this row looks for the distances, and the next shows
         // that option 1 leaves them out.
         j.list_option = 3;
         j.dist_limits = {{0.8f, 3.0f, 3.0f}};
       }, " List dist   0.800  3.000  3.000", ""},
      {"list atoms only", [](Edit_Job& j) { j.list_option = 1; }, " List atom", " List dist"},
      {"peaks", [](Edit_Job& j) { j.n_peaks = 25; }, " Scan     25", ""},
  };
  for (const Case& c : cases) {
    // Each case starts from a new job, so no setting carries over from the row before.
    Edit_Job job;
    c.set(job);
    const std::vector<std::string> l = Lines(job);
    EXPECT_TRUE(Has_Line(l, c.line)) << c.name << ": " << c.line;
    // An empty absent has to be skipped: every line starts with the empty string, so the check
    // below would fail on each of them.
    if (!c.absent.empty()) {
      // Searching backwards from position 0 finds a match only at the start of a line, so " Atom"
      // does not match " File atom".
      for (const std::string& s : l) EXPECT_NE(s.rfind(c.absent, 0), 0u) << c.name << ": " << s;
    }
    // Holds for every case, whatever optional blocks were written before it.
    EXPECT_EQ(l.back(), " End ") << c.name;
  }
}

// The whole layout of a small job, row by row: the comment rows, the blank
// rows between the blocks, the title and symbol in their fields, the files
// (fou always, bin without a name), End.
TEST(DensiviewInput, TheWholeLayout) {
  Edit_Job job;
  job.title = "NaCl";
  job.cell = {{5.64f, 5.64f, 5.64f, 90, 90, 90}};
  job.spg_symbol = "F m -3 m";
  // Occupancy 0 must give a line with three numbers, and the 1 of the next atom a line with four.
  Add_Atom(job, "Na1", 0, 0, 0, 0);
  Add_Atom(job, "Cl1", 0.5f, 0.5f, 0.5f, 1);
  job.grid = {{32, 32, 32}};
  job.f000 = 112;
  job.reflection_file = "nacl.fou";
  job.columns = {{1, 2, 3, 4, 0, 0, 0, 0, 0}};
  job.n_peaks = 3;
  // There is no Reflec line and no List block, because the limits and list_option keep their zero
  // defaults. The F000 line carries the default scale of 1 as its second number.
  const std::vector<std::string> want = {" !---- Title ----!",
                                         " Title  NaCl" + std::string(76, ' '),
                                         " ",
                                         " !---- Cell Parameters ----!",
                                         " Cell   5.6400  5.6400  5.6400   90.00   90.00   90.00",
                                         " ",
                                         " !---- Space Group ----!",
                                         " Spgr F m -3 m" + std::string(12, ' '),
                                         " ",
                                         " !---- Atoms list ----!",
                                         " Atom  Na1   0.0000  0.0000  0.0000",
                                         " Atom  Cl1   0.5000  0.5000  0.5000   1.000",
                                         " ",
                                         " !---- Fourier Calculations ----!",
                                         " Fourier fobs",
                                         " Grid   32  32  32",
                                         " F000   112.0000    1.0000",
                                         " ",
                                         " !---- Files Information ----!",
                                         " File fou nacl.fou",
                                         " File bin ",
                                         " Form h k l fo",
                                         " ",
                                         " !---- Search Peaks ----!",
                                         " Scan      3",
                                         " ",
                                         " !---- End of Directives ----!",
                                         " End "};
  // Comparing the vectors as a whole checks the order and the number of the lines as well as their
  // text.
  EXPECT_EQ(Lines(job), want);
}

// Long texts are written in their fields whole: a reflection-file name
// longer than a line of 80, which the console program reads whole.
TEST(DensiviewInput, ALongFileNameIsWrittenWhole) {
  Edit_Job job;
  std::string why;
  const std::string file = (std::filesystem::temp_directory_path() / "long.inp").string();
  job.title = "NaCl";
  job.cell = {{5.64f, 5.64f, 5.64f, 90, 90, 90}};
  job.spg_symbol = "F m -3 m";
  // The name has 83 characters, a blank that calls for quotes, and a dot in a folder name that is
  // not an extension.
  job.reflection_file = "/a/folder/with/a/rather/long name/for/the/reflections/of/this/job/and.more/nacl.fou";
  ASSERT_TRUE(Write_Fourier_Input(job, file, why)) << why;
  fourier::Fourier_Job c;
  fourier::Init_Fourier_Job(c);
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  ASSERT_EQ(korv::io::open_unit(fourier::Unit_Control, file, how), 0);
  // The listing goes to memory so that the test can search it; it is copied out below before the
  // unit is closed.
  korv::io::open_unit_memory(fourier::Unit_Listing);
  fourier::Read_Fourier_Input(c);
  const std::string listing = korv::io::memory_contents(fourier::Unit_Listing);
  korv::io::close_unit(fourier::Unit_Listing);
  korv::io::close_unit(fourier::Unit_Control);
  // The test creates no such reflection file. What counts is that the name arrives whole, both in
  // the job and in the listing.
  EXPECT_EQ(c.reflection_file, job.reflection_file);
  EXPECT_NE(listing.find("Opening the HKL - F's Data File: " + job.reflection_file), std::string::npos) << listing;
}

// The reader reads the title, labels and symbol in lower case (the symbol
// then upper-cased, 12 characters), passes over a matrix, the fobs options
// and directives it does not know; file names keep their case.
TEST(DensiviewInput, ReaderLowerCasesButKeepsFileNames) {
  // Several lines test a choice in the reader: the Srange limits are reversed, the three atoms
  // carry three, four and five numbers, the Form words are longer than their codes, and "list
  // dist" comes before "list atom". The cell after End would replace the first one if the reading
  // went on.
  const Edit_Job j = Load(
      "Title NaCl at 300 K\n"
      "! a comment\n\n"
      "cell 5.64 5.64 5.64 90 90 90\n"
      "SPGR f m -3 m\n"
      "atom Na1 0 0 0 0.5\n"
      "atom Cl1 0.5 0.5 0.5\n"
      "atom O1 0.25 0.25 0.25 1 2\n"
      "Fourier Fobs msf\n"
      "tran matr\n1 0 0\n0 1 0\n0 0 2\n"
      "refl sran 0.6 0.1\n"
      "grid 48 48 48\n"
      "form h k l Fobs fcal sf phase\n"
      "File fou NaCl.fou\nFile bin Run.Old\nfile atom Atoms.ATM\n"
      "scan 10\n"
      "list dist 0.8 3.0\nlist atom\n"
      "PEAK check\n"
      "end\n"
      "cell 1 1 1 90 90 90\n");
  EXPECT_FALSE(j.error);
  EXPECT_EQ(j.title, "nacl at 300 k");
  // Would be 1 if the line after End had been read.
  EXPECT_EQ(j.cell(1), 5.64f);
  EXPECT_EQ(j.spg_symbol, "F M -3 M");
  ASSERT_EQ(j.atoms.natoms, 3);
  EXPECT_EQ(korv::trimmed(j.atoms.atom(1).label), "na1");
  // The element symbol has its usual case although the label is read as "na1".
  EXPECT_EQ(j.atoms.atom(1).chem_symbol, "Na");
  EXPECT_EQ(j.atoms.atom(1).occ, 0.5f);
  EXPECT_EQ(j.atoms.atom(2).occ, 0.0f);
  korv::Atom_Type fresh;
  korv::Init_Atom_Type(fresh);
  EXPECT_EQ(j.atoms.atom(3).occ, fresh.occ);  // five numbers: the record's own
  EXPECT_EQ(j.synthesis_type, 1);
  // Given as 0.6 0.1 and put in order by the reader.
  EXPECT_EQ(j.smin, 0.1f);
  EXPECT_EQ(j.smax, 0.6f);
  EXPECT_EQ(j.grid(3), 48);
  // The words Fobs, fcal and phase come back as their two-letter codes, since the job keeps only
  // column numbers.
  EXPECT_EQ(Column_Text(j.columns), "h k l fo fc sf ph");
  EXPECT_EQ(j.reflection_file, "NaCl.fou");
  EXPECT_EQ(j.bin_file, "Run.Old");  // has a "."
  EXPECT_TRUE(j.bin_mark);
  EXPECT_EQ(j.atom_file, "Atoms.ATM");
  EXPECT_EQ(j.n_peaks, 10);
  EXPECT_TRUE(j.peak_search);
  // "list dist" sets 2, and "list atom" after it makes that 3.
  EXPECT_EQ(j.list_option, 3);
  EXPECT_EQ(j.dist_limits(3), 3.0f);  // two numbers: the angle limit is the larger
  // What it passes over is not written back.
  const std::vector<std::string> l = Lines(j);
  // Searched for anywhere in a line, so that no remnant of the matrix, the unknown directive or
  // the fobs option slips through.
  for (const char* gone : {" Tran", " PEAK", "msf"})
    for (const std::string& line : l) EXPECT_EQ(line.find(gone), std::string::npos) << line;
  // The title has 13 characters, and 67 blanks fill its field of 80.
  EXPECT_TRUE(Has_Line(l, " Title  nacl at 300 k" + std::string(67, ' ')));

  // A file without atoms after one with atoms; "Fourier user"; bin name without a dot.
  const Edit_Job k = Load("Fourier user\nfile bin map\n");
  // The job comes from a second call of Load with its own record, so none of the three atoms above
  // may appear.
  EXPECT_EQ(k.atoms.natoms, 0);
  EXPECT_EQ(k.synthesis_type, 6);
  EXPECT_EQ(k.bin_file, "map.bin");
  // "user" and "aabb" both read as type 6, and the writer knows only the second word.
  EXPECT_TRUE(Has_Line(Lines(k), " Fourier aabb"));
}

// A line of a million words (a damaged file) is read at once: its first
// 120 characters give the synthesis, the rest is passed over.
TEST(DensiviewInput, AMillionWordsOnALine) {
  std::string words;
  // Two characters a word make a line of two million characters. After "Fourier fobs", which has
  // 12, only 54 of the nines fit within the 120 that are kept.
  for (int i = 0; i < 1000000; ++i) words += " 9";
  for (const auto& [line, type] : {std::pair<std::string, int>{"Fourier fobs" + words + " msf", 1},
                                   std::pair<std::string, int>{"Fourier fcalc" + words, 2}}) {
    // The End on the next line must still be found as a line of its own after the long one.
    const Edit_Job j = Load(line + "\nend\n");
    EXPECT_FALSE(j.error);
    EXPECT_EQ(j.synthesis_type, type);
  }
}

TEST(DensiviewInput, FailingDirectivesEndTheReading) {
  // The number is the count of atoms read before the failing line.
  struct Case { const char* text; int atoms; };
  // Each text has one line that fails: a number as label, two coordinates, two grid numbers, one
  // limit, no peak count, one distance, an empty Form, and a matrix row of two numbers. Where a
  // valid Cl atom follows, it must not be read, so the count stays at 1.
  const Case cases[] = {
      {"atom Na 0 0 0\natom 12 0 0 0\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0\n", 0},
      {"atom Na 0 0 0\ngrid 4 4\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nrefl sran 0.5\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nscan\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nlist dist 1\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\nform\natom Cl 1 1 1\n", 1},
      {"atom Na 0 0 0\ntran matr\n1 0 0\n0 1\n", 1},
  };
  for (const Case& c : cases) {
    const Edit_Job j = Load(c.text);
    // The atom count alone would not show whether the reading ended by an error or by running out
    // of lines.
    EXPECT_TRUE(j.error) << c.text;
    EXPECT_EQ(j.atoms.natoms, c.atoms) << c.text;
  }
}

// A line that cannot be read (longer than a record can be) ends the
// reading with "Reading instructions on Input File"; the job keeps the
// cell and the atom of the lines before it.  After an End line the same
// line is never reached: no error.
TEST(DensiviewInput, AnUnreadableLineKeepsWhatWasRead) {
  korv::test::Scratch_Dir dir("densiview_input");
  const std::string head = "Title NaCl\nCell 5.64 5.64 5.64 90 90 90\nAtom Na 0 0 0\n";
  // One character more than a record may hold, so reading this line fails.
  const std::string long_line(korv::io::max_record_length + 1, 'x');
  // The same broken line stands once where it is reached and once behind End. Both runs write the
  // same file name, the second replacing the first.
  for (const bool ended : {false, true}) {
    // Names the run in a failure message, as the checks below are the same for both.
    SCOPED_TRACE(ended ? "after End" : "before End");
    const std::string file = (dir.path / "broken.inp").string();
    korv::test::write_file(file, head + (ended ? "End\n" : "") + long_line + "\n");
    korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
    ASSERT_EQ(korv::io::open_unit(fourier::Unit_Control, file, how), 0);
    Edit_Job job;
    Load_Fourier_Input(job);
    korv::io::close_unit(fourier::Unit_Control);
    // Load_Fourier_Input meets the broken line in both runs, because it collects lines past End;
    // only the interpretation of the lines before it decides whether that is an error.
    EXPECT_EQ(job.error, !ended);
    EXPECT_EQ(job.message, ended ? "" : "Reading instructions on Input File");
    EXPECT_FLOAT_EQ(job.cell(1), 5.64f);
    // The last angle shows that the whole Cell line was kept, not just its start.
    EXPECT_FLOAT_EQ(job.cell(6), 90.0f);
    ASSERT_EQ(job.atoms.natoms, 1);
    EXPECT_EQ(korv::trimmed(job.atoms.atom(1).label), "na");
  }
}

// A job as the editor holds it after an msf map was loaded.
Edit_Job Full_Job(const std::string& folder) {
  // The values have no more digits than the written fields show, so a saved file can give them
  // back. The coordinates, for example, have four decimals, as f8.4 writes them.
  Edit_Job j;
  j.title = "LaMnO3 at 300 K";
  j.cell = {{5.7461f, 7.6831f, 5.5333f, 90, 90, 90}};
  j.spg_symbol = "P n m a";
  Add_Atom(j, "La", 0.5493f, 0.25f, 0.0057f, 0.5f);
  Add_Atom(j, "Mn", 0, 0, 0.5f, 0.5f);
  Add_Atom(j, "O1", 0.0117f, 0.25f, 0.5721f, 0.5f);
  j.synthesis_type = 1;
  j.f000 = 123.5f;
  j.scale = 0.75f;
  j.grid = {{48, 64, 48}};
  // The folder comes from the caller, which has to create the file there if a reader is to open
  // it.
  j.reflection_file = folder + "/LaMnO3.msf";
  j.columns = {{1, 2, 3, 4, 5, 6, 7, 0, 0}};
  j.smin = 0.05f;
  j.smax = 0.55f;
  j.sigma_factor = 2.0f;
  j.n_peaks = 12;
  j.peak_search = true;
  j.list_option = 3;
  // The angle limit differs from the upper distance, so a reader that copied 3.2 in place of
  // reading 2.9 would be noticed.
  j.dist_limits = {{0.8f, 3.2f, 2.9f}};
  // Set although the writer leaves it out; the job read back must have no name here.
  j.bin_file = "Run.Old.bin";
  return j;
}

// A user's control file saved again is written in the front end's layout:
// its comments, a directive the editor does not hold, the matrix and what
// follows End are not written; both readers read the saved file as the job.
TEST(DensiviewInput, ASaveWritesTheFrontEndsLayout) {
  // Holds what a save drops: comments, a matrix with three rows, the unknown directive Wave and a
  // line after End.
  const std::vector<std::string> control = {"! NaCl, as measured in May", "Title NaCl observed map",
                                            "Cell 5.64 5.64 5.64 90 90 90   ! cubic", "Spgr F m -3 m", "",
                                            "Atom Na1 0 0 0", "Tran matr", " 1 0 0", " 0 1 0", " 0 0 1",
                                            "File fou nacl.fou", "F000 112", "Refl smax 0.5",
                                            "Wave 1.54   ! for a later program", "End", "notes after the end"};
  Edit_Job j;
  // The result is not used, because the End line makes it false even when the reading succeeds;
  // the error flag tells the two apart.
  Load_Fourier_Lines(control, j);
  ASSERT_FALSE(j.error);
  const std::string file = (std::filesystem::temp_directory_path() / "saved again.inp").string();
  std::string why;
  ASSERT_TRUE(Write_Fourier_Input(j, file, why)) << why;
  std::vector<std::string> got;
  {
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) got.push_back(l);
  }
  // The file must hold the lines the writer made and no others, so nothing of the control text is
  // merged in.
  EXPECT_EQ(got, Lines(j));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), " !---- Title ----!");
  // The title has 17 characters and is padded to 80; it is in lower case because the job was read
  // from text.
  EXPECT_EQ(got[1], " Title  nacl observed map" + std::string(63, ' '));
  for (const std::string& l : got)
    for (const char* gone : {"May", "Wave", "Tran", " 1 0 0", "notes"}) EXPECT_EQ(l.find(gone), std::string::npos) << l;
  Edit_Job again;
  Load_Fourier_Lines(got, again);
  EXPECT_EQ(again.title, "nacl observed map");
  // Only smax was given, so the file holds an Srange line with 0.0000 and 0.5000, and the limit
  // returns through that.
  EXPECT_NEAR(again.smax, 0.5f, 1e-6f);
  EXPECT_EQ(again.reflection_file, "nacl.fou");
  EXPECT_EQ(again.atoms.natoms, 1);
}

TEST(DensiviewInput, WrittenFileGivesTheSameJobToBothReaders) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string folder = dir.string();
  // The temporary stream is destroyed at the end of this statement, which closes the file before
  // the console reader needs it.
  std::ofstream(dir / "LaMnO3.msf") << "1 0 0 10 10 1 0\n";
  const Edit_Job job = Full_Job(folder);
  const std::string file = (dir / "lamno3.inp").string();
  std::string why;
  ASSERT_TRUE(Write_Fourier_Input(job, file, why)) << why;

  // The console reader.
  fourier::Fourier_Job c;
  fourier::Init_Fourier_Job(c);
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  ASSERT_EQ(korv::io::open_unit(fourier::Unit_Control, file, how), 0);
  korv::io::open_unit_memory(fourier::Unit_Listing);
  fourier::Read_Fourier_Input(c);
  EXPECT_FALSE(c.error) << korv::io::memory_contents(fourier::Unit_Listing);
  // The front end's reader.
  Edit_Job f;
  // Reads the same open unit a second time, which works because Load_Fourier_Input rewinds it
  // first.
  Load_Fourier_Input(f);
  korv::io::close_unit(fourier::Unit_Control);
  // This unit belongs to the reflection file and was not opened by the test itself, yet it is
  // closed here.
  korv::io::close_unit(fourier::Unit_Reflections);
  EXPECT_FALSE(f.error);

  EXPECT_EQ(std::string(korv::trimmed(c.title)), "lamno3 at 300 k");  // the console program lower-cases it
  EXPECT_EQ(f.title, "lamno3 at 300 k");
  for (int i = 1; i <= 3; ++i) {
    // The console job keeps lengths and angles apart, while the editor's cell holds them as 1 to 3
    // and 4 to 6. The tolerances follow the four and two decimals written.
    EXPECT_NEAR(c.cell.cell_len(i), job.cell(i), 1e-4);
    EXPECT_NEAR(c.cell.cell_ang(i), job.cell(i + 3), 1e-2);
  }
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(f.cell(i), job.cell(i), 1e-4);
  EXPECT_EQ(korv::trimmed(c.spg_symbol), "P N M A");
  EXPECT_EQ(f.spg_symbol, "P N M A");
  ASSERT_EQ(c.atoms.natoms, 3);
  ASSERT_EQ(f.atoms.natoms, 3);
  for (int i = 1; i <= 3; ++i) {
    // The console reader keeps the case of a label, whereas the front end's reader lowers it.
    EXPECT_EQ(korv::trimmed(c.atoms.atom(i).label), korv::trimmed(job.atoms.atom(i).label));
    EXPECT_EQ(korv::trimmed(f.atoms.atom(i).label), fourier::Lower(korv::trimmed(job.atoms.atom(i).label)));
    for (int k = 1; k <= 3; ++k) {
      // Half of the last written decimal is the most that rounding can add.
      EXPECT_NEAR(c.atoms.atom(i).x(k), job.atoms.atom(i).x(k), 5e-5);
      // Compared exactly, because both readers start from the same digits.
      EXPECT_EQ(f.atoms.atom(i).x(k), c.atoms.atom(i).x(k));
    }
    EXPECT_EQ(c.atoms.atom(i).occ, 0.5f);
    EXPECT_EQ(f.atoms.atom(i).occ, 0.5f);
  }
  EXPECT_EQ(c.synthesis_type, 1);
  EXPECT_FALSE(c.signed_f || c.mem);
  // 123.5 and 0.75 have exact binary forms and fit the four decimals, so equality is fair here;
  // the limits 0.05 and 0.55 below need a tolerance.
  EXPECT_EQ(c.f000, 123.5f);
  EXPECT_EQ(f.f000, 123.5f);
  EXPECT_EQ(c.scale, 0.75f);
  EXPECT_EQ(f.scale, 0.75f);
  EXPECT_EQ(c.grid, job.grid);
  EXPECT_EQ(f.grid, job.grid);
  EXPECT_EQ(c.columns, job.columns);
  EXPECT_EQ(f.columns, job.columns);
  EXPECT_NEAR(c.smin, 0.05f, 1e-7);
  EXPECT_NEAR(c.smax, 0.55f, 1e-7);
  // Between the two readers no tolerance is allowed, as they read the same text.
  EXPECT_EQ(f.smin, c.smin);
  EXPECT_EQ(f.smax, c.smax);
  EXPECT_EQ(c.sigma_cut, 2.0f);
  EXPECT_EQ(f.sigma_factor, 2.0f);
  EXPECT_EQ(c.peaks_asked, 12);
  EXPECT_EQ(f.n_peaks, 12);
  EXPECT_EQ(c.list_mark, 3);
  EXPECT_EQ(f.list_option, 3);
  EXPECT_NEAR(c.dist_min, 0.8f, 1e-6);
  EXPECT_NEAR(c.dist_max, 3.2f, 1e-6);
  EXPECT_NEAR(c.angle_max, 2.9f, 1e-6);
  // Three distances were written, so the third is read as it stands and not taken from the second.
  EXPECT_EQ(f.dist_limits(3), c.angle_max);
  EXPECT_TRUE(f.bin_mark);  // " File bin " without a name: fourier's own
  EXPECT_TRUE(f.bin_file.empty());
  EXPECT_EQ(c.reflection_file, job.reflection_file);
  EXPECT_EQ(f.reflection_file, job.reflection_file);
  EXPECT_FALSE(c.tran_given);

  // Read back and saved again, the file stays the same.
  const std::string again = (dir / "lamno3_again.inp").string(), third = (dir / "lamno3_third.inp").string();
  // The comparison starts from the job as read, not from the first file, because that one still
  // has the title and labels in their mixed case. From here on a save and a reload must change
  // nothing.
  ASSERT_TRUE(Write_Fourier_Input(f, again, why));
  Edit_Job g;
  std::vector<std::string> lines;
  {
    std::ifstream in(again);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // This time the lines go straight to Load_Fourier_Lines, without a unit.
  Load_Fourier_Lines(lines, g);
  ASSERT_TRUE(Write_Fourier_Input(g, third, why));
  std::ifstream a(again), b(third);
  // Compares the files character by character, line ends included; the empty braces stand for the
  // end-of-stream iterator.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

}  // namespace densiview_input_test
