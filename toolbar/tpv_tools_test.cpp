// The converter's instruction file, buffer files and the script runner.
#include <gtest/gtest.h>

#include "korv_io_replace.h"
#include "tpv_test_session.h"
#include "tpv_tools.h"

namespace tpv {
namespace tpv_tools_test {

using test::Toolbar_Scratch;
using V = std::vector<std::string>;

TEST(ToolbarConverter, InstructionFileOfTwoPatterns) {
  Toolbar_Scratch s;
  Converter_State c;
  c.source = "Fe3O4.buf";
  c.patterns[0] = {"d1.dat", "a.irf", 10, 1, 1, 1};  // X-rays, profile
  c.patterns[1] = {"d2.dat", "", 0, 0, 3, 2};        // neutrons TOF, integrated intensities
  std::string name, reason;
  ASSERT_TRUE(Write_C2ctl_File(c, name, reason)) << reason;
  EXPECT_EQ(name, "Fe3O4.c2ctl");
  EXPECT_EQ(korv::test::read_lines((s.work / name).string()),
            (V{"Fe3O4.buf", "NPATT  2",
               "!                        IRF-Type    JobType", "IRF_FILE: a.irf     1     0",
               "!                        Instrm     Integ. Int.", "DAT_FILE: d1.dat    10     0",
               "!                        IRF-Type    JobType", "IRF_FILE:      0    -1",
               "!                        Instrm     Integ. Int.", "DAT_FILE: d2.dat     0     1"}));
  // The name ends at the first dot of the file part; without one it is the
  // bare c2ctl of the current directory, whatever the source's folder.
  const std::pair<const char*, const char*> names[] = {
      {"my.data.buf", "my.c2ctl"}, {"/w/v1.2/job.buf", "/w/v1.2/job.c2ctl"}, {"job", "c2ctl"},
      {"/w/job", "c2ctl"},         {"/w/v1.2/job", "c2ctl"},                  {"sub/job", "c2ctl"},
  };
  for (const auto& [source, expected] : names) EXPECT_EQ(C2ctl_File_Name(source), expected) << source;
  Converter_State bare;
  bare.source = "sub/Fe3O4";
  bare.patterns[0].data = "d1.dat";
  ASSERT_TRUE(Write_C2ctl_File(bare, name, reason)) << reason;
  EXPECT_EQ(name, "c2ctl");
  EXPECT_EQ(korv::test::read_lines((s.work / "c2ctl").string()).front(), "sub/Fe3O4");
  // Data field 1 blank, 2 filled: one pattern, the first block.
  Converter_State one;
  one.source = "x.cif";
  one.patterns[1].data = "d2.dat";
  EXPECT_NE(C2ctl_Text(one).find("NPATT  1\n"), std::string::npos);
}

// The instruction file never replaces a file it lists, and a failed write
// keeps the older one.
TEST(ToolbarConverter, InstructionFileRefusedOverAnInputAndKeptOnFailure) {
  Toolbar_Scratch s;
  s.write("job.c2ctl", "an older instruction file\n");
  struct Case {
    std::string source, data;
    long long fault;
    std::string reason;
  };
  const std::string full = s.work.string() + "/job.c2ctl";
  const Case cases[] = {
      {"job.c2ctl", "d1.dat", -1, "job.c2ctl is named like a file it lists: refused, nothing written"},
      {"job.buf", "./job.c2ctl", -1, "job.c2ctl is named like a file it lists: refused, nothing written"},
      {s.work.string() + "/job.cif", "d1.dat", 12,
       "cannot write " + full + ": No space left on device"},
  };
  for (const Case& c : cases) {
    Converter_State st;
    st.source = c.source;
    st.patterns[0].data = c.data;
    std::string name, reason;
    korv::io::set_write_fault(c.fault);
    EXPECT_FALSE(Write_C2ctl_File(st, name, reason)) << c.source;
    korv::io::set_write_fault(-1);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(s.read(full), "an older instruction file\n") << c.source;
  }
}

TEST(ToolbarConverter, DialogWritesRunsAndKeepsItsValues) {
  Toolbar_Scratch s;
  s.in_suite("Ciforge");
  s.gui("set 1056 Fe3O4.buf\nset 1058 d1.dat\nset 1109 10\nselect 1060 3\nselect 1065 2\nbutton 1\nbutton 2\n");
  Converter_Dialog();
  ASSERT_EQ(s.starts.size(), 1u);
  V expected{"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", s.suite.string() + "/Ciforge", "-file",
             "Fe3O4.c2ctl"};
  EXPECT_EQ(s.starts[0].args, expected);
  EXPECT_EQ(Converter.source, "Fe3O4.buf");
  EXPECT_EQ(Converter.patterns[0].instrument, 10);
  // Neutrons TOF and integrated intensities chosen: -1 and 1 in the file.
  const V lines = korv::test::read_lines((s.work / "Fe3O4.c2ctl").string());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "IRF_FILE:      0    -1");
  EXPECT_EQ(lines[5], "DAT_FILE: d1.dat    10     1");
  // Opened again: the previous names are shown.
  s.gui("button 2\n");
  Converter_Dialog();
  EXPECT_NE(s.log().find("Fe3O4.buf"), std::string::npos);
  // Radiation, job type and the path choice are radio groups.
  const int radiation[5] = {1060, 1071, 1081, 1092, 1102}, job[5] = {1065, 1074, 1084, 1095, 1105};
  for (int i = 0; i < 5; ++i) {
    const std::string group = " in " + std::to_string(1130 + i) + " ";
    SCOPED_TRACE(group);
    EXPECT_NE(s.log().find("radio " + std::to_string(radiation[i]) + group +
                           "\"Radiation\" items \"X-rays\"|\"Neutrons CW\"|\"Neutrons TOF\""),
              std::string::npos);
    EXPECT_NE(s.log().find("radio " + std::to_string(job[i]) + group + "\"Job type\" items \"Profile\"|\"Int. Intensities\""),
              std::string::npos);
  }
  EXPECT_NE(s.log().find("radio 1122 in 1129 \"Names\" items \"Include Path\"|\"No Path\""), std::string::npos) << s.log();
}

// "Edit Final PCR File" cuts the source at the last dot of its file part,
// a dot that starts the name included: X.pcr opens X_new.pcr, X.e opens
// X.pcr; a name without a dot opens nothing, whatever the folder's dots.
TEST(ToolbarConverter, EditFinalPcrFileNames) {
  const struct {
    const char* source;
    const char* opened;  // "" for nothing
  } cases[] = {
      {"job.pcr", "job_new.pcr"},     {"my.data.buf", "my.data.pcr"}, {".pcr", "_new.pcr"},
      {"dir/.buf", "dir/.pcr"},       {"/w/v1.2/job.cif", "/w/v1.2/job.pcr"},
      {"/w/v1.2/job", ""},            {"job", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Toolbar_Scratch s;
    Toolbar_Scratch::program(s.dir, "ed");
    Settings.Editor = (s.dir / "ed").string();
    s.gui("set 1056 " + std::string(c.source) + "\nbutton 1124\nbutton 2\n");
    Converter_Dialog();
    Settings.Editor.clear();
    if (*c.opened == 0) {
      EXPECT_TRUE(s.starts.empty());
      continue;
    }
    ASSERT_EQ(s.starts.size(), 1u);
    EXPECT_EQ(s.starts[0].args.back(), c.opened);
  }
}

TEST(ToolbarBuffer, FilesOfThePatternsWithAndWithoutTheirPath) {
  Toolbar_Scratch s;
  const std::filesystem::path d = s.dir / "data";
  std::filesystem::create_directories(d);
  for (const char* f : {"b.dat", "a.dat", "c.xys", "d.txt"}) korv::test::write_file((d / f).string(), "1\n");
  const std::string dir = d.string();  // without its separator
  EXPECT_EQ(Buffer_Lines(dir, {"*.dat", "*.xys"}, true), (V{dir + "/a.dat", dir + "/b.dat", dir + "/c.xys"}));
  EXPECT_EQ(Buffer_Lines(dir, {"*.dat", "*.xys"}, false), (V{"a.dat", "b.dat", "c.xys"}));
  EXPECT_EQ(Buffer_Lines(dir, {"*.dat", "a*"}, false), (V{"a.dat", "b.dat", "a.dat"}));
  EXPECT_EQ(Buffer_Message("data_buffer_file.buf", 3),
            "The file: data_buffer_file.buf has been created with    3 items");
  // The dialog: a cleared name writes the default file in the working directory.
  State.Working_Dir = dir;
  s.gui("set 1119 *.dat *.xys\nset 1120 \nbutton 1126\nanswer ok\nbutton 1127\n");
  Buffer_File_Dialog();
  EXPECT_EQ(korv::test::read_lines((s.work / "data_buffer_file.buf").string()),
            (V{dir + "/a.dat", dir + "/b.dat", dir + "/c.xys"}));
  EXPECT_NE(s.log().find("has been created with    3 items"), std::string::npos) << s.log();
}

// A quote left open ends the pattern words: the file lists the files of
// the words before it (none when it opens the text), replacing the older
// file, and the box gives their count.
TEST(ToolbarBuffer, AnUnbalancedQuoteEndsThePatterns) {
  Toolbar_Scratch s;
  const std::filesystem::path d = s.dir / "data";
  std::filesystem::create_directories(d);
  for (const char* f : {"a.dat", "b.dat", "c.xys"}) korv::test::write_file((d / f).string(), "1\n");
  const std::string dir = d.string() + "/";
  State.Working_Dir = d.string();
  const struct {
    const char* patterns;
    V lines;
    const char* message;
  } cases[] = {
      {"*.dat \"*.x", {dir + "a.dat", dir + "b.dat"}, "The file: q.buf has been created with    2 items"},
      {"*.xys \"*.dat", {dir + "c.xys"}, "The file: q.buf has been created with    1 items"},
      {"\"*.dat", {}, "The file: q.buf has been created with    0 items"},
      {"*.xys \"*.dat\"", {dir + "c.xys", dir + "a.dat", dir + "b.dat"},
       "The file: q.buf has been created with    3 items"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patterns);
    korv::test::write_file((s.work / "q.buf").string(), "an older buffer file\n");
    s.gui(std::string("set 1119 ") + c.patterns + "\nset 1120 q.buf\nbutton 1126\nanswer ok\nbutton 1127\n");
    Buffer_File_Dialog();
    EXPECT_EQ(korv::test::read_lines((s.work / "q.buf").string()), c.lines);
    EXPECT_NE(s.log().find(c.message), std::string::npos) << s.log();
    EXPECT_EQ(s.log().find("Non balanced quotes!"), std::string::npos) << s.log();
  }
}

TEST(ToolbarScript, BrowsingMovesTheDirectoryAndOkRunsThroughThePrefix) {
  Toolbar_Scratch s;
  std::filesystem::create_directories(s.dir / "scripts");
  Toolbar_Scratch::program(s.dir / "scripts", "job.sh");
  const std::string script = (s.dir / "scripts" / "job.sh").string();
  s.gui("button 1047\nfile " + script + "\nbutton 2\n");
  Run_Script_Dialog();
  EXPECT_TRUE(s.starts.empty());
  // Cancelled after a Browse: nothing ran, but the directory is the script's.
  EXPECT_EQ(korv::os::current_directory(), (s.dir / "scripts").string());
  EXPECT_NE(s.log().find("title=\"Select Script/Program\" filter=\"Programs/Scripts files|*.exe;*;*.bat|\""),
            std::string::npos)
      << s.log();
  std::filesystem::current_path(s.work);
  s.gui("set 1046 " + script + "\nbutton 1\n");
  Run_Script_Dialog();
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args,
            (V{"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e", script}));
}

// The script runner looks nothing up: a name that is no program goes to the
// prefix as it is, and nothing is reported; Dysnomia with a blank path gets
// an empty word in its place, unreported as well.
TEST(ToolbarScript, NamesAndBlankDysnomiaGoToThePrefixUnchecked) {
  Toolbar_Scratch s;
  const V xterm{"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e"};
  s.gui("set 1046 nosuchscript_xyz\nbutton 1\n");
  Run_Script_Dialog();
  Settings.Dysnomia = "";
  Run_Dysnomia();
  ASSERT_EQ(s.starts.size(), 2u);
  V script = xterm, dysnomia = xterm;
  script.push_back("nosuchscript_xyz");
  dysnomia.push_back("");
  EXPECT_EQ(s.starts[0].args, script);
  EXPECT_EQ(s.starts[1].args, dysnomia);
  EXPECT_EQ(s.log().find("\nbox "), std::string::npos) << s.log();
}

// OK runs the prefix and the name as one command line: words typed after a
// script's name are its arguments, a file's path stays whole whatever its
// blanks.  The dialog opens with an empty name field each time.
TEST(ToolbarScript, WordsAfterTheNameAreItsArgumentsAndTheFieldOpensEmpty) {
  Toolbar_Scratch s;
  const V xterm{"xterm", "-geometry", "140", "-bg", "black", "-fg", "green", "-e"};
  std::filesystem::create_directories(s.dir / "my scripts");
  Toolbar_Scratch::program(s.dir / "my scripts", "job.sh");
  const std::string whole = (s.dir / "my scripts" / "job.sh").string();
  const struct {
    std::string typed;
    V words;
  } cases[] = {
      {"job.sh -v data.txt", {"job.sh", "-v", "data.txt"}},
      {"\"" + whole + "\" -v", {whole, "-v"}},
      {whole, {whole}},
  };
  for (const auto& c : cases) {
    s.starts.clear();
    s.gui("set 1046 " + c.typed + "\nbutton 1\n");
    Run_Script_Dialog();
    ASSERT_EQ(s.starts.size(), 1u) << c.typed;
    V expected = xterm;
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(s.starts[0].args, expected) << c.typed;
  }
  s.gui("button 2\n");
  Run_Script_Dialog();
  const std::string log = s.log();
  const size_t field = log.find("1046");
  ASSERT_NE(field, std::string::npos) << log;
  EXPECT_EQ(log.find(whole), std::string::npos) << "the last name is not put back\n" << log;
}

}  // namespace tpv_tools_test
}  // namespace tpv
