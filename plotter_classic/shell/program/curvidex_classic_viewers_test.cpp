// The outside viewers, manuals and pages: the start rule and the page and
// manual look-ups, then sessions of the built program whose viewers are a
// script that writes the arguments it was started with.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "curvidex_classic_viewers.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_viewers_test {

namespace fs = std::filesystem;
using namespace curvidex_classic;

TEST(CurvidexViewers, StartRule) {
  korv::test::Scratch_Dir dir("curvidex_viewers_rule");
  const std::string viewer = (dir.path / "my viewer").string();
  korv::test::write_file(viewer, "");
  struct Case {
    std::string setting, argument;
    std::string program, missing;  // the program started, or the box's text
    std::string argument_passed = "a.pdf";
  };
  const Case cases[] = {
      {"\"" + viewer + "\"", "  plot.eps ", viewer, "", "plot.eps"},  // quoted: started without its quotes
      {"  '" + viewer + "' ", "a.pdf", viewer, ""},          // apostrophes, blanks around
      {viewer, "a.pdf", viewer, ""},                         // unquoted, blanks inside
      {"\"" + viewer, "a.pdf", "", "\"" + viewer + " doesn't exist !"},  // one quote is part of the name
      {(dir.path / "absent").string(), "a.pdf", "", (dir.path / "absent").string() + " doesn't exist !"},
      {"sh", "a.pdf", "sh", ""},  // a bare program name on PATH
      {viewer, "  ", viewer, "", ""},  // a blank argument: the program alone
  };
  for (const Case& c : cases) {
    const Application_Start a = application_start(c.setting, c.argument);
    EXPECT_EQ(a.missing, c.missing) << c.setting;
    if (c.missing.empty()) {
      ASSERT_EQ(a.args.size(), c.argument_passed.empty() ? 1u : 2u) << c.setting;
      EXPECT_EQ(a.args[0], c.program);
      if (a.args.size() > 1) {
        EXPECT_EQ(a.args[1], c.argument_passed) << c.setting;
      }
    } else {
      EXPECT_TRUE(a.args.empty());
    }
  }
}

TEST(CurvidexViewers, PagesAndManuals) {
  EXPECT_EQ(browser_page("pv_frame.htm", ""), "/docs/pv_frame.htm");  // no suite folder: as the page is named
  EXPECT_EQ(browser_page("  symmodes ", "/opt/suite"), "/opt/suite/docs/symmodes.htm");
  EXPECT_EQ(browser_page("integrax", "/s"), "/s/docs/integrax.htm");
  EXPECT_EQ(browser_page("ccp14", "/s"), "http://www.ccp14.ac.uk/");
  EXPECT_EQ(browser_page("https://example.org/page", "/s"), "https://example.org/page");
  EXPECT_EQ(browser_page("notes.htm", "/s"), "notes.htm");
  EXPECT_EQ(browser_page(" download_pvs", "/s"), "/s/docs/download.htm");
  EXPECT_EQ(browser_page("download_curvidex ", "/s"), "/s/docs/download.htm");

  // The web items and local documents of the Help menu: an address, or a
  // page installed in the suite's docs folder that is there.
  for (const char* key : {"curvidex.htm", "curvidex_news_web", "download_curvidex", "pvs", "download_pvs",
                          "pvs_news_web", "ccp14", "iucr_powder", "Pravelin_news.htm", "curvidex_news.htm",
                          "pv_frame.htm", "symmodes", "integrax"}) {
    const std::string page = browser_page(key, CURVIDEX_SUITE_DIR);
    if (page.rfind("http://", 0) == 0 || page.rfind("https://", 0) == 0) continue;
    EXPECT_EQ(fs::path(page).parent_path(), fs::path(CURVIDEX_SUITE_DIR) / "docs") << key;
    EXPECT_TRUE(fs::is_regular_file(page)) << key << ": " << page;
  }

  korv::test::Scratch_Dir dir("curvidex_viewers_manuals");
  const std::string suite = dir.path.string();
  fs::create_directories(dir.path / "docs");
  fs::create_directories(dir.path / "tutorials");
  korv::test::write_file((dir.path / "docs" / "curvidex.pdf").string(), "%PDF");
  korv::test::write_file((dir.path / "tutorials" / "TOF_pravelin.pdf").string(), "%PDF");
  std::string tried;
  EXPECT_EQ(manual_path("curvidex.pdf", suite, tried), suite + "/docs/curvidex.pdf");
  EXPECT_EQ(manual_path(" TOF_pravelin.pdf", suite, tried), suite + "/tutorials/TOF_pravelin.pdf");
  EXPECT_EQ(manual_path("absent.pdf", suite, tried), "");
  EXPECT_EQ(tried, suite + "/tutorials/absent.pdf");
  EXPECT_EQ(manual_path("absent.pdf", "", tried), "");
  EXPECT_EQ(tried, "absent.pdf");
}

// The program with a settings file naming the script as its viewers, a
// suite folder holding one manual in its tutorials folder.
struct CurvidexViewerSessions : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_viewer_sessions"};
  fs::path pvs() const { return dir.path / "pvs"; }
  fs::path suite() const { return dir.path / "suite"; }
  fs::path job() const { return dir.path / "job"; }
  // The viewer in a folder of a short name: settings lines hold 132 characters.
  fs::path short_dir;
  fs::path started() const { return short_dir / "started.txt"; }
  std::string viewer() const { return (short_dir / "show args").string(); }
  void SetUp() override {
    char name[] = "/tmp/cvXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    short_dir = name;
    for (const fs::path& d : {pvs(), suite() / "tutorials", job()}) fs::create_directories(d);
    korv::test::write_file(viewer(), "#!/bin/sh\necho \"$@\" >> " + korv::test::shell_quoted(started().string()) +
        "\n");
    fs::permissions(viewer(), fs::perms::owner_all);
    korv::test::write_file((suite() / "tutorials" / "pravelin_manual.pdf").string(), "%PDF");
    korv::test::write_file((job() / "plot.eps").string(), "%!PS\n");
    korv::test::write_file((pvs() / "curvidex.set").string(),
                           "[SYSTEM APPLICATIONS]\nBrowser          = \"" + viewer() +
                               "\"\nPostScriptViewer = \"" + viewer() + "\"\nPDFreader        = \"" + viewer() +
                               "\"\nCIFviewer        = \"" + viewer() + "\"\n\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(short_dir, ec);
  }
  int run(const std::string& script, const std::string& arguments = "") {
    korv::test::write_file((dir.path / "script.txt").string(), script + "menu 16385\nanswer yes\n");
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(job().string()) + " && HOME=" + shell_quoted(dir.path.string()) +
                             " CURVIDEX=" + shell_quoted(pvs().string()) + " PRAVELIN=" +
                             shell_quoted(suite().string()) +
                             " " + shell_quoted(CURVIDEX_CLASSIC_PROGRAM) + " --record " +
                             shell_quoted((dir.path / "script.txt").string()) + " " +
                             shell_quoted((dir.path / "log.txt").string()) + " " + arguments + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  std::string log() const { return korv::test::read_file((dir.path / "log.txt").string()); }
  // The lines the viewer wrote (it runs on its own: waited for a while).
  std::string started_lines(size_t lines) const {
    for (int i = 0; i < 100; ++i) {
      if (fs::exists(started())) {
        const std::string t = korv::test::read_file(started().string());
        if (static_cast<size_t>(std::count(t.begin(), t.end(), '\n')) >= lines) return t;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return fs::exists(started()) ? korv::test::read_file(started().string()) : "";
  }
};

// 945 asks for the file; 1104 finds the manual in the tutorials folder;
// 1132 opens the CCP14 page; 1105 the suite's HTML manual.
TEST_F(CurvidexViewerSessions, ViewersManualsAndPages) {
  ASSERT_EQ(run("menu 945\nfile " + (job() / "plot.eps").string() + "\nmenu 1104\nmenu 1132\nmenu 1105\n"), 0)
      << log();
  // The viewers run side by side: their lines in any order.
  std::vector<std::string> t = korv::test::split_lines(started_lines(4));
  std::vector<std::string> expected = {(job() / "plot.eps").string(),
                                       (suite() / "tutorials" / "pravelin_manual.pdf").string(),
                                       "http://www.ccp14.ac.uk/", (suite() / "docs" / "pv_frame.htm").string()};
  std::sort(t.begin(), t.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(t, expected) << log();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
}

// 948 after a control file was chosen (here by PCR space group info, whose
// reading of it fails): the CIF viewer on its .CIF at once.
TEST_F(CurvidexViewerSessions, CifViewerOnTheControlFilesCif) {
  korv::test::write_file((job() / "job.v2.pcr").string(), "not a control file\n");
  ASSERT_EQ(run("menu 1004\nfile " + (job() / "job.v2.pcr").string() + "\nanswer ok\nmenu 948\n"), 0) << log();
  EXPECT_EQ(started_lines(1), (job() / "job.CIF").string() + "\n") << log();
}

// A user's web site listed without an address: the browser starts all the
// same, on no page.
TEST_F(CurvidexViewerSessions, WebSiteWithoutAnAddress) {
  const std::string set = korv::test::read_file((pvs() / "curvidex.set").string());
  korv::test::write_file((pvs() / "curvidex.set").string(), set + "[WEB SITES]\nMySite = ! a comment\n\n");
  ASSERT_EQ(run("menu 1134\n"), 0) << log();
  EXPECT_EQ(started_lines(1), "\n") << log();
  EXPECT_EQ(log().find("No web site"), std::string::npos) << log();
}

// After a PostScript export the viewer offered is started on the file written.
TEST_F(CurvidexViewerSessions, ViewerOfferedAfterAnExport) {
  korv::test::write_file((job() / "a.xy").string(), "10 100\n11 400\n12 250\n13 90\n");
  ASSERT_EQ(run("menu 132\nanswer yes\nfile " + (job() / "plot").string() + "\nanswer ok\nbutton 1\n", "a.xy 1"), 0)
      << log();
  const std::string t = started_lines(1);
  ASSERT_FALSE(t.empty()) << log();
  const fs::path eps = t.substr(0, t.find('\n'));
  EXPECT_EQ(eps.parent_path(), job());
  EXPECT_EQ(eps.stem(), "plot");
  EXPECT_TRUE(fs::exists(eps)) << eps;
  // The question's dialog: titled "Curvidex", its text, an empty line, OK
  // and NO.
  const std::string l = log();
  const size_t at = l.find("caption=\"Curvidex\"");
  ASSERT_NE(at, std::string::npos) << l;
  const std::string dialog = l.substr(at, l.find("<<", at) - at);
  for (const char* item : {"\"Launch the PostScript viewer ?\"", "\"OK\"", "\"NO\""})
    EXPECT_NE(dialog.find(item), std::string::npos) << item << "\n" << dialog;
  EXPECT_EQ(dialog.find("yes-no"), std::string::npos) << dialog;
}

// NO after an export starts nothing.
TEST_F(CurvidexViewerSessions, ViewerDeclinedAfterAnExport) {
  korv::test::write_file((job() / "a.xy").string(), "10 100\n11 400\n12 250\n13 90\n");
  ASSERT_EQ(run("menu 132\nanswer yes\nfile " + (job() / "plot").string() + "\nanswer ok\nbutton 2\n", "a.xy 1"), 0)
      << log();
  EXPECT_TRUE(fs::exists(job() / "plot.EPS") || fs::exists(job() / "plot.eps")) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(started())) << log();
}

// A browser that is there but cannot be run: the box names the whole
// command, the program in double quotes and the page, then the reason.
TEST_F(CurvidexViewerSessions, BrowserThatCannotRunIsNamedWithItsPage) {
  const std::string browser = (short_dir / "no run").string();
  korv::test::write_file(browser, "#!/bin/sh\n");
  fs::permissions(browser, fs::perms::owner_read | fs::perms::owner_write);
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[SYSTEM APPLICATIONS]\nBrowser          = " + browser + "\n\n");
  struct Case {
    const char* menu;
    std::string page;
  };
  const Case cases[] = {{"1130", (suite() / "docs" / "download.htm").string()},
                        {"1132", "http://www.ccp14.ac.uk/"}};
  for (const Case& c : cases) {
    ASSERT_EQ(run(std::string("menu ") + c.menu + "\nanswer ok\n"), 0) << log();
    const std::string l = log();
    const size_t at = l.find("Unable to spawn process: ");
    ASSERT_NE(at, std::string::npos) << l;
    const std::string box = l.substr(at, l.find('\n', at) - at);
    EXPECT_NE(box.find("Unable to spawn process: \\\"" + browser + "\\\" " + c.page + " ("), std::string::npos)
        << c.menu << ": " << box;
  }
}

// What is missing is named, and nothing is started.
TEST_F(CurvidexViewerSessions, MissingViewersAndDocuments) {
  ASSERT_EQ(run("menu 946\nanswer ok\nmenu 1102\nanswer ok\nmenu 1126\nanswer ok\n"), 0) << log();
  const std::string l = log();
  EXPECT_NE(l.find(" Please define a BITMAP viewer in the Curvidex.set file!"), std::string::npos) << l;
  EXPECT_NE(l.find((suite() / "tutorials" / "curvidex.pdf").string() + " doesn't exist !"), std::string::npos) << l;
  EXPECT_NE(l.find("No help file: " + (pvs() / "curvidex.hlp").string() + " does not exist !"), std::string::npos) << l;
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(started()));
}

// The applications dialog closed with OK on seven blank fields stores them
// blank: the manual is found but no PDF reader is started, and the box
// says so; curvidex.set keeps no viewer.
TEST_F(CurvidexViewerSessions, BlankApplicationsLeaveNoPdfReader) {
  std::string clear = "menu 943\n";
  for (int k = 1; k <= 7; ++k) clear += "set " + std::to_string(100 + 3 * k - 1) + " \"\"\n";
  ASSERT_EQ(run(clear + "button 1\nmenu 1104\nanswer ok\n"), 0) << log();
  const std::string l = log();
  EXPECT_NE(l.find("text=\" No PDF reader defined in the Curvidex.Set file!\""), std::string::npos) << l;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(started()));
  const std::string set = korv::test::read_file((pvs() / "curvidex.set").string());
  EXPECT_EQ(set.find(viewer()), std::string::npos) << set;
}

}  // namespace curvidex_classic_viewers_test
