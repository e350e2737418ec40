// The keyword file of the PDF program: silicon (F d -3 m, No. 227, a =
// 5.431 A) typed as the dialog's texts, its last atom line without a line
// end, written with the resource values and read back by the library's
// keyword-file reader; line splitting; the refusals; the dialog's Run.
#include "curvidex_pdf_keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_test_dir.h"
#include "korv_structure_files.h"
#include "korv_structure_files_dispatch.h"
#include "korv_text.h"

namespace curvidex_pdf_keywords_test {

using namespace curvidex;

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void resource_values() {
  PDF_Dialog_State_Type& s = PDF_Dialog_State;
  s.rmin = 0.5f;
  s.rmax = 20.0f;
  s.rstep = 0.01f;
  s.qmax = 30.0f;
  s.qdamp = 0.012f;
  s.qbroad = 0.02f;
  s.sharp_linear = 0.1f;
  s.sharp_quadratic = 0.2f;
  s.job_type = "Neutrons";
}

TEST(PdfKeywords, SplitLinesOnLfAndCrLf) {
  EXPECT_EQ(Split_Text_Lines("Atom a\r\nAtom b\n\n  \r\nAtom c"),
            (std::vector<std::string>{"Atom a", "Atom b", "Atom c"}));
  EXPECT_TRUE(Split_Text_Lines("").empty());
}

struct PdfFile : curvidex_test_dir::Plotter_Test {};

TEST_F(PdfFile, SiliconWrittenAndReadBack) {
  resource_values();
  std::string message;
  ASSERT_TRUE(Read_PDF_Structure_Texts("5.431 5.431 5.431 90 90 90", "F d -3 m",
                                       "Atom Si1  Si  0.12500  0.12500  0.12500  0.50000  1.00000", message))
      << message;
  ASSERT_TRUE(Write_PDF_KLF_File("si.klf", false, message)) << message;
  const std::vector<std::string> l = file_lines("si.klf");
  ASSERT_GT(l.size(), 12u);
  const std::vector<std::string> head = {"PATTERN_1   1.00",
                                         "Title   KLF-file created by Curvidex-2006:",
                                         "!           Rmin    Rstep     Rmax ",
                                         "PDF_RANGE    0.5000   0.0100  20.0000",
                                         "QMAX    30.0000",
                                         "DAMP     0.0120",
                                         "BROAD    0.0200",
                                         "JOBTYPE Neutrons",
                                         "PHASE_01   1.00"};
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(l[i], head[i]) << i;
  EXPECT_EQ(l.back(), "DELTAS   0.1000   0.2000");
  // The library's reader finds the structure again.
  korv::Cell_Type cell;
  korv::Space_Group_Type group;
  korv::Atom_List_Type atoms;
  korv::Read_Structure_File("si.klf", cell, group, atoms, "KLF");
  ASSERT_FALSE(korv::StructFiles_Error_Flag) << korv::StructFiles_Error_Message;
  EXPECT_NEAR(cell.cell_len(1), 5.431f, 1e-4f);
  EXPECT_EQ(group.Spg_Number, 227);
  ASSERT_EQ(atoms.natoms, 1);
  EXPECT_NEAR(atoms.atom(1).x(1), 0.125f, 1e-5f);
  EXPECT_NEAR(atoms.atom(1).biso, 0.5f, 1e-5f);
  // The texts shown for that structure.
  std::string c, g, a;
  Show_PDF_Structure_Texts(c, g, a);
  EXPECT_EQ(c, "     5.43100     5.43100     5.43100   90.0000   90.0000   90.0000");
  EXPECT_EQ(std::string(korv::trimmed(g)).substr(0, 1), "F");
  EXPECT_EQ(a, "Atom Si1  Si    0.12500  0.12500  0.12500  0.50000  1.00000\r\n");
}

// A keyword file saved under the name of the file it was imported from is
// replaced by the structure the dialog holds.
TEST_F(PdfFile, SavingOverTheImportedFileReplacesIt) {
  resource_values();
  std::string message;
  ASSERT_TRUE(Read_PDF_Structure_Texts("5.431 5.431 5.431 90 90 90", "F d -3 m",
                                       "Atom Si1  Si  0.12500  0.12500  0.12500  0.50000  1.00000", message))
      << message;
  ASSERT_TRUE(Write_PDF_KLF_File("si.klf", false, message)) << message;
  ASSERT_TRUE(Read_PDF_Structure_Texts("4.0 4.0 4.0 90 90 90", "P m -3 m",
                                       "Atom Ba1  Ba  0.0  0.0  0.0  0.4  1.0", message))
      << message;
  PDF_Dialog_State.import_name = "si.klf";
  ASSERT_TRUE(Write_PDF_KLF_File("si.klf", true, message)) << message;
  const std::vector<std::string> l = file_lines("si.klf");
  ASSERT_GT(l.size(), 12u);
  EXPECT_EQ(l[1], "Title   KLF-file imported from file:si.klf");
  korv::Cell_Type cell;
  korv::Space_Group_Type group;
  korv::Atom_List_Type atoms;
  korv::Read_Structure_File("si.klf", cell, group, atoms, "KLF");
  ASSERT_FALSE(korv::StructFiles_Error_Flag) << korv::StructFiles_Error_Message;
  EXPECT_NEAR(cell.cell_len(1), 4.0f, 1e-4f);
  EXPECT_EQ(group.Spg_Number, 221);
  ASSERT_EQ(atoms.natoms, 1);
}

// A cell short of numbers or with a zero angle and an unknown group are not
// refused: the file is written with its atom, as the atoms panel reads.
TEST_F(PdfFile, AnOddCellOrGroupStillWritesTheFile) {
  const struct {
    const char *cell, *group;
  } rows[] = {
      {"5.431 5.431 5.431 90 90", "F d -3 m"},
      {"5.431 5.431 5.431 90 90 0", "F d -3 m"},
      {"5.431 5.431 5.431 90 90 90", "Q 9 9 9"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.cell) + " / " + r.group);
    resource_values();
    std::string message;
    ASSERT_TRUE(Read_PDF_Structure_Texts(r.cell, r.group, "Atom Si1 Si 0.125 0.125 0.125 0.5 1\n", message)) << message;
    EXPECT_EQ(PDF_Dialog_State.atoms.natoms, 1);
    ASSERT_TRUE(Write_PDF_KLF_File("odd.klf", false, message)) << message;
    const std::vector<std::string> l = file_lines("odd.klf");
    ASSERT_GT(l.size(), 10u);
    EXPECT_EQ(l.back(), "DELTAS   0.1000   0.2000");
  }
}

// The cell text is read free-format: blanks or commas between the numbers,
// as "a, b, c, alpha, beta, gamma" is often typed; missing numbers stay 0.
TEST_F(PdfFile, TheCellTextTakesBlanksOrCommas) {
  const struct {
    const char* cell;
    float a, b, gamma;
  } rows[] = {
      {"5.431 5.431 5.431 90 90 90", 5.431f, 5.431f, 90.0f},
      {"5.431, 5.431, 5.431, 90, 90, 90", 5.431f, 5.431f, 90.0f},
      {"5.431,5.431,5.431,90,90,120", 5.431f, 5.431f, 120.0f},
      {" 4.0 , 5.0 6.0,90 90 , 90", 4.0f, 5.0f, 90.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cell);
    resource_values();
    std::string message;
    ASSERT_TRUE(Read_PDF_Structure_Texts(r.cell, "P 1", "Atom Si1 Si 0.125 0.125 0.125 0.5 1\n", message)) << message;
    EXPECT_NEAR(PDF_Dialog_State.cell.cell_len(1), r.a, 1e-5f);
    EXPECT_NEAR(PDF_Dialog_State.cell.cell_len(2), r.b, 1e-5f);
    EXPECT_NEAR(PDF_Dialog_State.cell.cell_ang(3), r.gamma, 1e-4f);
  }
}

// An import that reads no atom says so with the button's message, and the
// texts typed in the dialog stay.
TEST_F(PdfFile, AnImportWithoutAtomsIsToldAndKeepsTheTexts) {
  {
    std::ofstream f("noatoms.res");
    f << "TITL no atoms\nCELL 1.5418 4.0 4.0 4.0 90 90 90\nZERR 1 0 0 0 0 0 0\nLATT 1\nSFAC O\nUNIT 1\nEND\n";
  }
  start_plotter("set 1709 5.431 5.431 5.431 90 90 90\nset 1373 F d -3 m\n"
                "set 1687 Atom Si1 Si 0.125 0.125 0.125 0.5 1\nbutton 1686\nfile noatoms.res\nanswer ok\nbutton 2\n",
                CURVIDEX_RES);
  PDF_Dialog_State = PDF_Dialog_State_Type{};
  std::string name;
  int run = 0;
  Create_PDF_KLF_Dialog(name, run);
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("text=\"The number of atoms is zero!, Check the SHELX file\""), std::string::npos) << log;
  EXPECT_EQ(log.find("set 1687 \"\""), std::string::npos) << log;
  EXPECT_NE(log.find("1687=\"Atom Si1 Si 0.125 0.125 0.125 0.5 1\""), std::string::npos) << log;
}

// Atom lines of which none begins with "Atom" (in any case) count no atom:
// the file is written, its atom table "!  No atoms ...", the DELTAS line last.
TEST_F(PdfFile, LinesWithoutAtomWriteAnEmptyAtomTable) {
  for (const char* atoms : {"Si1 Si 0.0 0.0 0.0 0.5 1\r\n", "", "  \r\n! a note\r\n"}) {
    SCOPED_TRACE(atoms);
    resource_values();
    std::string message;
    ASSERT_TRUE(Read_PDF_Structure_Texts("5.431 5.431 5.431 90 90 90", "F d -3 m", atoms, message)) << message;
    EXPECT_EQ(PDF_Dialog_State.atoms.natoms, 0);
    ASSERT_TRUE(Write_PDF_KLF_File("empty.klf", false, message)) << message;
    const std::vector<std::string> l = file_lines("empty.klf");
    ASSERT_GT(l.size(), 10u);
    EXPECT_EQ(l[0], "PATTERN_1   1.00");
    EXPECT_NE(std::find(l.begin(), l.end(), "!  No atoms ..."), l.end());
    EXPECT_EQ(l.back(), "DELTAS   0.1000   0.2000");
  }
}

// The dialog: typed structure, Run Radialix saves PDF_KLF_File.klf and asks
// for the run; a second opening shows the stored structure.
TEST_F(PdfFile, DialogRunSavesTheFile) {
  start_plotter("set 1709 5.431 5.431 5.431 90 90 90\nset 1373 F d -3 m\n"
                "set 1687 Atom Si1 Si 0.125 0.125 0.125 0.5 1\nbutton 1708\nbutton 2\n",
                CURVIDEX_RES);
  PDF_Dialog_State = PDF_Dialog_State_Type{};
  std::string name;
  int run = 0;
  Create_PDF_KLF_Dialog(name, run);
  EXPECT_EQ(name, "PDF_KLF_File.klf");
  EXPECT_EQ(run, -1);
  const std::vector<std::string> l = file_lines("PDF_KLF_File.klf");
  ASSERT_GT(l.size(), 9u);
  EXPECT_EQ(l[3], "PDF_RANGE    0.5000   0.0100  20.0000");
  Create_PDF_KLF_Dialog(name, run);
  EXPECT_EQ(run, 0);
  EXPECT_EQ(name, "");
  EXPECT_NE(korv::gui::recording_log().find("Atom Si1  Si    0.12500"), std::string::npos) << korv::gui::recording_log();
}

}  // namespace curvidex_pdf_keywords_test
