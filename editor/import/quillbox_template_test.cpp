// The simple-calculation template: the resolution type of a file's first
// line, a fresh calculation job from the menu, the imported phase kept and
// shown after "CIF -> PCR", a resolution file read at once, and the
// refusals that store nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_text.h"
#include "quillbox_import.h"
#include "quillbox_resolution.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_template_test {

using test::count_of;
using test::Editor_Scratch;

void copy_template_file(const Editor_Scratch& s, const std::string& name) {
  std::filesystem::copy_file(std::string(QUILLBOX_IMPORT_TESTDATA) + "/" + name, s.dir / name,
                             std::filesystem::copy_options::overwrite_existing);
}

refine::Refine_Pattern_Type& pattern() { return refine::Job.Patterns(1); }

TEST(QuillboxTemplate, TheResolutionTypeOfTheFirstLine) {
  Editor_Scratch s;
  struct Case {
    const char* line;
    int res;
  } cases[] = {{"My instrument  ireso 5\n", 5}, {"My instrument  IRESO 5\n", 0}, {"ireso 5 6\n", 0},
               {"no keyword 4\n", 0},          {"", 0},                          {"x ireso=3 -2\n", -2}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "f" + std::to_string(++n) + ".irf";
    s.write(name, c.line);
    EXPECT_EQ(Read_IRF_Resolution_Type((s.dir / name).string()), c.res) << c.line;
  }
  EXPECT_EQ(Read_IRF_Resolution_Type((s.dir / "none.irf").string()), 0);
  std::filesystem::create_symlink("/dev/zero", s.dir / "zeros.irf");  // an endless device: not read
  EXPECT_EQ(Read_IRF_Resolution_Type((s.dir / "zeros.irf").string()), 0);
  copy_template_file(s, "angle_res1.irf");
  EXPECT_EQ(Read_IRF_Resolution_Type((s.dir / "angle_res1.irf").string()), 1);
}

TEST(QuillboxTemplate, FromTheMenuOkStartsAFreshCalculationJob) {
  Editor_Scratch s;
  Install_Importers();
  const std::string log = s.run("menu 40018\nbutton 1\nmenu 40009\nfile " + (s.dir / "calc.pcr").string() +
                                    "\nclose\n",
                                {});
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(refine::Run_Dimensions.NPATT, 1);
  EXPECT_EQ(refine::Job.Options.Nph, 1);
  EXPECT_EQ(refine::Job.Phases(1).Nat, 0);
  EXPECT_EQ(pattern().Job, 2);
  EXPECT_EQ(pattern().Ls2, 4);
  EXPECT_EQ(pattern().Prf, 3);
  EXPECT_TRUE(Editor_State.New_Job_Flag);
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Options.Title)), "COMM");
}

// The model reset leaves the title and the job line's automatic-codes items
// (Opt, Aut) of the job open before: lamno3.pcr has both at 1.
TEST(QuillboxTemplate, AFreshJobKeepsTheTitleAndTheAutomaticCodesOfTheJobOpenBefore) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Importers();
  const std::string log = s.run("menu 40018\nbutton 1\nclose\nanswer no\n", {"lamno3.pcr"});
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(refine::Run_Dimensions.NPATT, 1);
  EXPECT_EQ(refine::Job.Options.Nph, 1);
  EXPECT_EQ(pattern().Job, 2);
  EXPECT_TRUE(refine::Job.Options.Aut);
  EXPECT_TRUE(refine::Job.Options.Opt);
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Options.Title)).rfind("COMM LaMnO3 at 50 K", 0), 0u)
      << refine::Job.Options.Title;
}

TEST(QuillboxTemplate, AfterACifImportThePhaseIsShownAndKept) {
  Editor_Scratch s;
  copy_template_file(s, "lamno3.cif");
  Install_Importers();
  const std::string log =
      s.run("menu 40015\nfile " + (s.dir / "lamno3.cif").string() + "\nselect 1377 3\nbutton 1\nclose\nanswer no\n", {});
  EXPECT_NE(log.find("\"5.732700\""), std::string::npos) << log;  // the cell on the first page
  EXPECT_NE(log.find("\"La1\""), std::string::npos);
  EXPECT_EQ(refine::Job.Phases(1).Nat, 4);
  EXPECT_EQ(pattern().Job, -3);
  EXPECT_EQ(pattern().Uni, 1);
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Phases(1).Space_Group_Symbol)), "P n m a");
}

// Each page's rule acts on a change of that page: the magnetic box enables
// the operator count at once, the magnetic atoms grid only when something
// changes on the atoms page.
TEST(QuillboxTemplate, TheMagneticAtomsGridFollowsTheBoxOnAChangeOfItsOwnPage) {
  Editor_Scratch s;
  copy_template_file(s, "lamno3.cif");
  Install_Importers();
  const std::string log = s.run("menu 40015\nfile " + (s.dir / "lamno3.cif").string() +
                                    "\ncheck 1375 1\ncell 1374 1 2 La\nbutton 2\nclose\nanswer no\n",
                                {});
  const size_t box = log.find("<< check 1375 1"), cell = log.find("<< cell 1374 1 2");
  ASSERT_NE(box, std::string::npos) << log;
  ASSERT_NE(cell, std::string::npos) << log;
  const std::string after_box = log.substr(box, cell - box), after_cell = log.substr(cell);
  EXPECT_NE(after_box.find("dialog-state 2 1390 enabled"), std::string::npos) << after_box;
  EXPECT_EQ(after_box.find("1395"), std::string::npos) << after_box;
  EXPECT_NE(after_cell.find("dialog-state 2 1395 enabled"), std::string::npos) << after_cell;
}

TEST(QuillboxTemplate, AResolutionFileIsReadAtOnceOrRefused) {
  {
    Editor_Scratch s;
    copy_template_file(s, "lamno3.cif");
    copy_template_file(s, "angle_res1.irf");
    Install_Importers();
    const std::string log = s.run("menu 40015\nfile " + (s.dir / "lamno3.cif").string() +
                                      "\nselect 1245 2\nfield 1245 1370\nset 1370 angle_res1.irf\nbutton 1\nclose\n"
                                      "answer no\n",
                                  {});
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(pattern().Res, 1);
    EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), 1.5406f);
    for (int pos : Resolution_Width_Positions) EXPECT_EQ(pattern().Phase(1).Params.Values(pos), 0.0f) << pos;
  }
  {  // a file there that the reader stops in: the reason, and the template
     // goes on (the resolution type of its first line, Prf 3, widths 0)
    Editor_Scratch s;
    copy_template_file(s, "lamno3.cif");
    s.write("short.irf", "Too short   ireso  1\n 0.0100 -0.0200\n");
    Install_Importers();
    const std::string log = s.run("menu 40015\nfile " + (s.dir / "lamno3.cif").string() +
                                      "\nselect 1245 2\nfield 1245 1370\nset 1370 short.irf\nbutton 1\nanswer ok\n"
                                      "close\nanswer no\n",
                                  {});
    EXPECT_EQ(count_of(log, "The resolution file short.irf cannot be read: "), 1) << log;
    EXPECT_EQ(pattern().Res, 1);
    EXPECT_EQ(pattern().Prf, 3);
    EXPECT_EQ(std::string(korv::trimmed(pattern().IRF_File_Name)), "short.irf");
    for (int pos : Resolution_Width_Positions) EXPECT_EQ(pattern().Phase(1).Params.Values(pos), 0.0f) << pos;
  }
  {  // "CIF -> PCR" cancelled on the open LaMnO3 job (two phases): the
     // template clears the widths of phase 1 only; phase 2 keeps its own
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    copy_template_file(s, "angle_res1.irf");
    Install_Importers();
    const std::string log = s.run("menu 40015\nanswer cancel\nselect 1245 2\nfield 1245 1370\nset 1370 angle_res1.irf\n"
                                  "button 1\nclose\nanswer no\n",
                                  {"lamno3"});
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(pattern().Res, 1);
    ASSERT_GE(pattern().Phase.size(), 2);
    for (int pos : Resolution_Width_Positions) EXPECT_EQ(pattern().Phase(1).Params.Values(pos), 0.0f) << pos;
    EXPECT_FLOAT_EQ(pattern().Phase(2).Params.Values(3), 0.1329f);  // U, V, W as the file gives them
    EXPECT_FLOAT_EQ(pattern().Phase(2).Params.Values(4), -0.1654f);
    EXPECT_FLOAT_EQ(pattern().Phase(2).Params.Values(5), 0.1003f);
  }
  // A blank name (also one a cancelled Browse blanked) stores the kind of
  // calculation before its message; a file that is not there or does not
  // read stores nothing.
  struct Case {
    const char* name;
    const char* field;
    const char* message;
    bool kind_stored;
  } cases[] = {{"blank", "set 1370 \"\"\n", "Instrumental Resolution File is neccesary...", true},
               {"Browse cancelled", "set 1370 none.irf\nbutton 1105\nanswer cancel\n",
                "Instrumental Resolution File is neccesary...", true},
               {"missing", "set 1370 none.irf\n", "The resolution file none.irf does not exist.", false},
               {"an endless device", "set 1370 zeros.irf\n",
                "The resolution file zeros.irf cannot be read: a device, not a regular file", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    std::filesystem::create_symlink("/dev/zero", s.dir / "zeros.irf");
    copy_template_file(s, "lamno3.cif");
    Install_Importers();
    refine::Job_Model_Type imported;
    const std::string log =
        s.run("menu 40015\nfile " + (s.dir / "lamno3.cif").string() + "\nselect 1245 2\nfield 1245 1370\n" + c.field +
                  "button 1\nanswer ok\nbutton 2\nclose\nanswer no\n",
              {});
    EXPECT_EQ(count_of(log, c.message), 1) << log;
    EXPECT_EQ(pattern().Res, 0);
    EXPECT_NE(pattern().Prf, 3);  // not the last step
    EXPECT_EQ(pattern().Ls2 == 4, c.kind_stored);
  }
}

// The resolution file's field takes 150 characters: a name of 150 is
// stored whole, one more is refused as typed.
TEST(QuillboxTemplate, TheResolutionFieldTakes150Characters) {
  for (size_t n : {150u, 151u}) {
    SCOPED_TRACE(n);
    Editor_Scratch s;
    const std::string name = std::string(n - 4, 'r') + ".irf";
    s.write(name, "! no type on this line\n");
    Install_Importers();
    const std::string log = s.run(std::string("menu 40018\nselect 1245 2\nfield 1245 1370\n") +
                                      (n > 150 ? "expect-refused\n" : "") + "set 1370 " + name + "\nbutton 1\n" +
                                      (n > 150 ? "answer ok\nbutton 2\n" : "") + "close\nanswer no\n",
                                  {});
    EXPECT_EQ(count_of(log, "(refused: field 1370 takes at most 150 characters)"), n > 150 ? 1 : 0) << log;
    if (n == 150) {
      EXPECT_EQ(std::string(korv::trimmed(pattern().IRF_File_Name)), name);
    }
  }
}

}  // namespace quillbox_template_test
}  // namespace quillbox
