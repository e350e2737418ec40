// The user documentation as a whole: every program the install delivers
// (KORV_DELIVERABLES of CMakeLists.txt) has its page in docs/user, linked
// from that folder's README and from the repository's, with a worked
// example; every windowed program (desktop/entries.txt) shows its window
// in a small palette PNG; no picture lies unused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_docs.h"
#include "korv_test_files.h"

namespace user_pages_index_test {

namespace fs = std::filesystem;

const std::string source = KORV_SOURCE_DIR;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> deliverables() {
  const std::string cmake = korv::test::read_file(source + "/CMakeLists.txt");
  const size_t at = cmake.find("set(KORV_DELIVERABLES");
  if (at == std::string::npos) return {};
  std::istringstream words(cmake.substr(at + 21, cmake.find(')', at) - at - 21));
  std::vector<std::string> v;
  for (std::string w; words >> w;) v.push_back(w);
  return v;
}

// The page of a program as README.md links it ("[name](docs/user/PAGE.md)"),
// without its extension; the program's own name, lower-cased, when none is.
std::string page_of(const std::string& program) {
  const std::string readme = korv::test::read_file(source + "/README.md");
  const std::string link = "[" + program + "](docs/user/";
  const size_t at = readme.find(link);
  if (at == std::string::npos) return lower(program);
  const size_t from = at + link.size(), to = readme.find(".md)", from);
  return to == std::string::npos ? lower(program) : readme.substr(from, to - from);
}

std::vector<std::string> windowed() {
  std::ifstream in(source + "/desktop/entries.txt");
  std::vector<std::string> v;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') v.push_back(line.substr(0, line.find('|')));
  return v;
}

TEST(UserPagesIndex, EveryDeliverableHasALinkedPageWithAnExample) {
  const std::vector<std::string> all = deliverables();
  ASSERT_EQ(all.size(), 30u);
  const std::string index = korv::test::read_file(source + "/docs/user/README.md");
  const std::string readme = korv::test::read_file(source + "/README.md");
  for (const std::string& d : all) {
    const std::string name = page_of(d) + ".md";
    const std::string page = source + "/docs/user/" + name;
    ASSERT_TRUE(fs::exists(page)) << d;
    EXPECT_NE(index.find("](" + name + ")"), std::string::npos) << d << " not in docs/user/README.md";
    EXPECT_NE(readme.find("](docs/user/" + name + ")"), std::string::npos) << d << " not in README.md";
    EXPECT_FALSE(korv::test::doc_blocks(page, "sh").empty()) << d << " has no worked example";
  }
}

TEST(UserPagesIndex, WindowedProgramsShowTheirWindows) {
  const std::vector<std::string> programs = windowed();
  ASSERT_GE(programs.size(), 16u);
  std::set<std::string> used;
  for (const auto& entry : fs::directory_iterator(source + "/docs/user"))
    if (entry.path().extension() == ".md") {
      const std::string text = korv::test::read_file(entry.path().string());
      for (size_t at = text.find("](images/"); at != std::string::npos; at = text.find("](images/", at + 1))
        used.insert(text.substr(at + 9, text.find(')', at) - at - 9));
    }
  for (const std::string& p : programs) {
    const std::string picture = page_of(p) + ".png";
    const std::string page = korv::test::read_file(source + "/docs/user/" + page_of(p) + ".md");
    EXPECT_NE(page.find("](images/" + picture + ")"), std::string::npos) << p << " shows no window";
  }
  for (const std::string& picture : used) {
    const std::string path = source + "/docs/user/images/" + picture;
    ASSERT_TRUE(fs::exists(path)) << picture;
    EXPECT_LE(fs::file_size(path), 150u * 1024u) << picture;
    // A PNG (its signature) with a palette (colour type 3 of the IHDR chunk).
    const std::string bytes = korv::test::read_file(path);
    ASSERT_GT(bytes.size(), 26u) << picture;
    EXPECT_EQ(bytes.substr(1, 3), "PNG") << picture;
    EXPECT_EQ(static_cast<int>(bytes[25]), 3) << picture << " has no palette";
  }
  for (const auto& entry : fs::directory_iterator(source + "/docs/user/images"))
    EXPECT_TRUE(used.count(entry.path().filename().string())) << entry.path().filename() << " is on no page";
}

// A newcomer's README: short, with the two commands as .ci/run and the
// scripts expect them.
TEST(UserPagesIndex, TheReadmeStaysShortWithItsCommands) {
  const std::string readme = korv::test::read_file(source + "/README.md");
  EXPECT_LT(std::count(readme.begin(), readme.end(), '\n'), 200);
  for (const char* command : {"scripts/run.sh", "scripts/test.sh", "scripts/test.sh --quick", "cmake --build build/release",
                              "cmake --install build/release --prefix", "cpack -G DEB"})
    EXPECT_NE(readme.find(command), std::string::npos) << command;
}

}  // namespace user_pages_index_test
