// The geometry and resolution dialog on the LaMnO3 job's pattern (2theta,
// Ilo 0, no resolution file): OK untouched, the tables of geometries and
// resolution kinds, the file name required, a resolution file read at once
// for a job begun in the editor (its values in the pattern, the phases'
// widths cleared) and only named for an opened one, and the refusals that
// store nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "korv_text.h"
#include "quillbox_geometry.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_geometry_test {

using test::count_of;
using test::Editor_Scratch;

std::string geometry_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                         refine::Job_Model_Type* before = nullptr) {
  std::filesystem::copy_file(std::string(QUILLBOX_DIALOGS_TESTDATA) + "/angle_res1.irf", s.dir / "angle_res1.irf");
  return test::Dialog_Test_Run(s, "button 1004\nbutton 1039\n", script, "button 2\n", set, before);
}

refine::Refine_Pattern_Type& pattern() { return refine::Job.Patterns(1); }
float width(int phase, int pos) { return pattern().Phase(phase).Params.Values(pos); }

TEST(QuillboxGeometry, TablesOfGeometriesAndResolutionKinds) {
  const int ilo[] = {0, 1, -1, 2, 3};
  for (int e = 1; e <= 5; ++e) {
    EXPECT_EQ(Geometry_Ilo(e), ilo[e - 1]);
    EXPECT_EQ(Geometry_Entry(ilo[e - 1]), e);
  }
  const int res[] = {0, 1, 2, 3, 4, -1, 5, 6};
  for (int e = 1; e <= 8; ++e) {
    EXPECT_EQ(Resolution_Res(e), res[e - 1]);
    EXPECT_EQ(Resolution_Entry(res[e - 1]), e);
  }
  EXPECT_EQ(Resolution_Entry(-4), 0);
  EXPECT_EQ(Geometry_Entry(4), 0);
}

TEST(QuillboxGeometry, OkUntouchedKeepsTheModel) {
  for (int res : {0, 4, -4}) {
    SCOPED_TRACE(res);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    geometry_run(s, "button 1\n",
                 [res] {
                   pattern().Res = res;
                   pattern().Ilo = 3;
                   pattern().Rpolarz = 0.912345f;
                   korv::set_text(pattern().IRF_File_Name, "angle_res1.irf");
                 },
                 &before);
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxGeometry, TheResolutionFileIsRequiredAndReadForANewJobOnly) {
  {
    // a kind without a name: the message, the dialog open; Res and the
    // blank name are already stored, and Cancel leaves them
    Editor_Scratch s;
    const std::string log = geometry_run(s, "select 1108 2\nfield 1108 1185\nbutton 1\nanswer ok\n",
                                         [] { korv::set_text(pattern().IRF_File_Name, "old.irf"); });
    EXPECT_EQ(count_of(log, "Filename for IRF is neccessary"), 1) << log;
    EXPECT_EQ(pattern().Res, 1);
    EXPECT_EQ(std::string(korv::trimmed(pattern().IRF_File_Name)), "");
  }
  for (bool new_job : {false, true}) {
    SCOPED_TRACE(new_job);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        geometry_run(s, "select 1108 2\nfield 1108 1185\nset 1185 angle_res1.irf\nbutton 1\n",
                     [new_job] { Editor_State.New_Job_Flag = new_job; }, &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(pattern().Res, 1);
    EXPECT_EQ(std::string(korv::trimmed(pattern().IRF_File_Name)), "angle_res1.irf");
    if (!new_job) {
      EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), before.Patterns(1).Pattern_Lambda(1));
      EXPECT_FLOAT_EQ(width(1, 3), before.Patterns(1).Phase(1).Params.Values(3));
      continue;
    }
    // the file's wavelengths and range (angle_res1.irf: WAVE 1.5406 1.5444, THRG 10 0.02 120)
    EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), 1.5406f);
    EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(2), 1.5444f);
    EXPECT_FLOAT_EQ(pattern().Thmax, 120.0f);
    ASSERT_NE(before.Patterns(1).Phase(1).Params.Values(3), 0.0f);  // U of LaMnO3
    for (int k = 1; k <= 2; ++k)
      for (int pos : Resolution_Width_Positions) EXPECT_EQ(width(k, pos), 0.0f) << k << " " << pos;
    EXPECT_FLOAT_EQ(width(1, 6), before.Patterns(1).Phase(1).Params.Values(6));  // the cell stays
  }
  {
    // a new job whose pattern already names the file: an OK without a change
    // reads it again
    Editor_Scratch s;
    geometry_run(s, "button 1\n", [] {
      Editor_State.New_Job_Flag = true;
      pattern().Res = 1;
      korv::set_text(pattern().IRF_File_Name, "angle_res1.irf");
    });
    EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(2), 1.5444f);
    EXPECT_FLOAT_EQ(pattern().Thmax, 120.0f);
  }
}

// A resolution file that the reader stops in, or one that is not there:
// the reason, and the dialog's choices stored all the same (the corrections
// page too), the phases' widths cleared, the dialog closed.
TEST(QuillboxGeometry, AResolutionFileThatDoesNotReadIsSaidAndTheOkGoesOn) {
  struct Case {
    const char *name, *message;
  } cases[] = {
      {"short.irf", "The resolution file short.irf cannot be read: "},
      {"none.irf", "The resolution file none.irf does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.write("short.irf", "Too short   ireso  1\n 0.0100 -0.0200\n");
    refine::Job_Model_Type before;
    const std::string log =
        geometry_run(s,
                     "select 1108 2\nfield 1108 1185\nset 1185 " + std::string(c.name) +
                         "\nselect 1110 3\nbutton 1\nanswer ok\n",
                     [] { Editor_State.New_Job_Flag = true; }, &before);
    EXPECT_EQ(count_of(log, c.message), 1) << log;
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 1) << log;
    EXPECT_EQ(pattern().Res, 1);
    EXPECT_EQ(pattern().Nor, 2);
    EXPECT_EQ(std::string(korv::trimmed(pattern().IRF_File_Name)), c.name);
    EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), before.Patterns(1).Pattern_Lambda(1));
    for (int k = 1; k <= 2; ++k)
      for (int pos : Resolution_Width_Positions) EXPECT_EQ(width(k, pos), 0.0f) << k << " " << pos;
  }
}

TEST(QuillboxGeometry, ARefusedOkStoresNothing) {
  struct Case {
    const char* name;
    const char* script;
    const char* message;
  } cases[] = {
      {"unreadable file", "select 1108 2\nfield 1108 1185\nset 1185 bad.irf\nbutton 1\nanswer ok\n",
       "The resolution file bad.irf cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    std::filesystem::create_directory(s.dir / "bad.irf");  // a name the reader cannot open
    refine::Job_Model_Type before;
    const std::string log = geometry_run(s, c.script, [] { Editor_State.New_Job_Flag = true; }, &before);
    EXPECT_EQ(count_of(log, c.message), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

// A field that holds no number, or one outside its range, keeps its value
// and OK stores the others.
TEST(QuillboxGeometry, AFieldWithoutANumberInRangeKeepsItsValue) {
  struct Case {
    const char* name;
    const char* script;
    bool mur_kept, sent0_kept;
  } cases[] = {{"muR no number", "set 1036 x\nset 1037 25\n", true, false},
               {"Sent0 beyond 360", "set 1183 400\nset 1037 25\n", false, true},
               {"both blank", "set 1036 \"\"\nset 1183 \"\"\nset 1037 25\n", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = geometry_run(s, std::string(c.script) + "button 1\n", {}, &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_FLOAT_EQ(pattern().AsyLim, 25.0f);
    if (c.mur_kept) {
      EXPECT_FLOAT_EQ(pattern().muR(1), before.Patterns(1).muR(1));
    }
    if (c.sent0_kept) {
      EXPECT_FLOAT_EQ(pattern().Sent0, before.Patterns(1).Sent0);
    }
  }
}

// A geometry chosen in list 1114 is stored at once (for a powder job): Cancel
// keeps it.  A job of another kind stores it on OK only.
TEST(QuillboxGeometry, TheGeometryChosenIsStoredAtOnceForAPowderJob) {
  struct Case {
    int cry, button, ilo;
  } cases[] = {{0, 1, 3}, {0, 2, 3}, {1, 1, 3}, {1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cry) + " " + std::to_string(c.button));
    Editor_Scratch s;
    geometry_run(s, "select 1114 5\nfield 1114 1487\nbutton " + std::to_string(c.button) + "\n",
                 [&] { refine::Job.Options.Cry = c.cry; });
    EXPECT_EQ(pattern().Ilo, c.ilo);
  }
}

// The two time-of-flight resolution types (entries 7 and 8 of 1108): none
// for a 2theta pattern; for a time-of-flight one not the type its peak
// shape does not go with (Npr 9: not 8, Npr 10: not 7).
TEST(QuillboxGeometry, TheTimeOfFlightResolutionTypesFollowTheVariableAndThePeakShape) {
  struct Case {
    int uni, npr;
    bool seven, eight;  // enabled
  } cases[] = {{0, 5, false, false}, {0, 9, false, false}, {1, 9, true, false}, {1, 10, false, true}, {1, 13, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uni) + " " + std::to_string(c.npr));
    Editor_Scratch s;
    const std::string log = geometry_run(s, "button 2\n", [&] {
      pattern().Uni = c.uni;
      pattern().Npr = c.npr;
    });
    const size_t at = log.find("radio 1108 ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line.find("\"T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)\"(disabled)") == std::string::npos,
              c.seven)
        << line;
    EXPECT_EQ(line.find("\"As above, but TOF versus d-Spacing (Darvel)\"(disabled)") == std::string::npos, c.eight)
        << line;
  }
}

// The resolution types 1, 2, 3, 4 and -1 (entries 2 to 6) are the pictures
// of their formulas alone, in that order, PNG files beside the resources, no
// two alike, shown at their own size: all of one size, wide and high enough
// for the two lines of a formula (a 16 x 16 thumbnail holds none).  "None"
// and the two time-of-flight types are texts without a picture.
TEST(QuillboxGeometry, EachResolutionFormulaIsItsPicture) {
  Editor_Scratch s;
  const std::string log = geometry_run(s, "button 2\n");
  const size_t at = log.find("radio 1108 ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find(" items \"None\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"T.O.F. p-Voigt * B-to-b exponentials (or * "
                      "Ikeda-Carpenter)\"(disabled)|\"As above, but TOF versus d-Spacing (Darvel)\"(disabled) = "),
            std::string::npos)
      << line;
  const size_t images = line.find(" images ");
  ASSERT_NE(images, std::string::npos) << line;
  // "FILE" WxH per picture.
  std::vector<std::string> files, sizes;
  for (size_t q = line.find('"', images); q != std::string::npos; q = line.find('"', q + 1)) {
    const size_t e = line.find('"', q + 1);
    files.push_back(line.substr(q + 1, e - q - 1));
    const size_t b = e + 2, blank = line.find(' ', b);
    sizes.push_back(line.substr(b, blank == std::string::npos ? std::string::npos : blank - b));
    q = e;
  }
  ASSERT_EQ(files.size(), 6u) << line;
  EXPECT_EQ(files[0], "");
  EXPECT_EQ(sizes[0], "0x0");
  const char* names[] = {"res_1.png", "res_2.png", "res_3.png", "res_4.png", "res_m1.png"};
  std::vector<std::string> contents;
  for (int k = 1; k <= 5; ++k) {
    const std::string& file = files[static_cast<size_t>(k)];
    SCOPED_TRACE(file);
    EXPECT_EQ(std::filesystem::path(file).filename().string(), names[k - 1]);
    std::ifstream in(file, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR: width and height big-endian at bytes 16 and 20.
    auto big = [&](size_t from) {
      uint32_t v = 0;
      for (size_t j = from; j < from + 4; ++j) v = v << 8 | static_cast<unsigned char>(png[j]);
      return v;
    };
    const uint32_t w = big(16), h = big(20);
    EXPECT_EQ(sizes[static_cast<size_t>(k)], std::to_string(w) + "x" + std::to_string(h)) << "shown at its own size";
    EXPECT_GE(w, 200u);
    EXPECT_GE(h, 32u);
    if (k > 1) {
      EXPECT_EQ(sizes[static_cast<size_t>(k)], sizes[1]);
    }
    for (const std::string& other : contents) EXPECT_NE(png, other);
    contents.push_back(png);
  }
}

// "None" closes the file name and Browse; a listed type opens them with the
// pattern's name; a type the group does not list selects nothing, and the
// name stays empty and open.
TEST(QuillboxGeometry, TheFileNameIsClosedOnlyForNone) {
  struct Case {
    int res;
    bool open;
    const char* name;
  } cases[] = {{0, false, ""}, {1, true, "angle_res1.irf"}, {-1, true, "angle_res1.irf"}, {7, true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.res);
    Editor_Scratch s;
    const std::string log = geometry_run(s, "button 2\n", [&] {
      pattern().Res = c.res;
      korv::set_text(pattern().IRF_File_Name, "angle_res1.irf");
    });
    const size_t at = log.find("edit 1185 ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line.find("disabled") == std::string::npos, c.open) << line;
    EXPECT_NE(line.find("= \"" + std::string(c.name) + "\""), std::string::npos) << line;
    const size_t b = log.find("button 1105 ");
    ASSERT_NE(b, std::string::npos) << log;
    const std::string browse = log.substr(b, log.find('\n', b) - b);
    EXPECT_EQ(browse.find("disabled") == std::string::npos, c.open) << browse;
  }
}

TEST(QuillboxGeometry, TheLabelOfTheCorrectionFollowsTheGeometryChosen) {
  // the resource's text first; a geometry chosen puts its own, without the blank; the synchrotron its factor
  Editor_Scratch s;
  const std::string log = geometry_run(s, "select 1114 5\nfield 1114 1487\nselect 1114 2\nfield 1114 1487\nbutton 2\n");
  const size_t chosen = log.find("<< select 1114 5");
  ASSERT_NE(chosen, std::string::npos);
  EXPECT_NE(log.substr(0, chosen).find("\"Fraction of mosaic-crystal (transmission):\""), std::string::npos) << log;
  const size_t synchrotron = log.find(" 1184 = \"Polarisation factor (Synchroton):\"", chosen);
  ASSERT_NE(synchrotron, std::string::npos) << log;
  EXPECT_NE(log.find(" 1184 = \"Fraction of mosaic-crystal(transmission):\"", synchrotron), std::string::npos) << log;
}

}  // namespace quillbox_geometry_test
}  // namespace quillbox
