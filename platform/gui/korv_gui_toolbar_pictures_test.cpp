// Every toolbar of every program's resource file: each button has a picture
// (an icon of the kit or a file that is there), and buttons of different
// commands on one toolbar do not look the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korv_gui_icons.h"
#include "korv_gui_resource.h"

namespace korv::gui {
namespace korv_gui_toolbar_pictures_test {

namespace fs = std::filesystem;

bool skipped_folder(const fs::path& p) {
  const std::string n = p.filename().string();
  return n.empty() || n[0] == '.' || n == "build" || n == "testdata";
}

// The files under the source tree whose lines match: a resource file with a
// toolbar block, or a program source that builds a toolbar in code.
std::vector<fs::path> files_with(const std::vector<std::string>& extensions, const std::vector<std::string>& starts,
                                 bool anywhere) {
  std::vector<fs::path> found;
  const fs::path root = KORV_SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) {
      if (skipped_folder(it->path())) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    bool wanted = false;
    for (const std::string& e : extensions) wanted = wanted || ext == e;
    if (!wanted) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string line;
    bool hit = false;
    while (!hit && std::getline(in, line))
      for (const std::string& s : starts)
        hit = hit || (anywhere ? line.find(s) != std::string::npos : line.rfind(s, 0) == 0);
    if (hit) found.push_back(fs::relative(it->path(), root));
  }
  return found;
}

TEST(GuiToolbarPictures, EveryButtonOfEveryProgramHasAPictureOfItsOwn) {
  const std::vector<fs::path> files = files_with({".res", ".rc"}, {"toolbar "}, false);
  std::set<std::string> names;
  for (const fs::path& f : files) names.insert(f.generic_string());
  // The scan finds the programs with toolbars (a few named, as a check of it).
  for (const char* known : {"plotter/curvidex2006.res", "fourier/densiview/densiview.rc", "viewer/lattiview.rc",
                            "toolbar/tpv.rc", "tools/gintegrax/gintegrax.rc", "plotter_classic/curvidex.res"})
    EXPECT_TRUE(names.count(known)) << known;
  int buttons = 0;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.generic_string());
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(resource_load((fs::path(KORV_SOURCE_DIR) / f).string(), set, error)) << error;
    EXPECT_FALSE(set.toolbars.empty());
    for (const auto& [id, bar] : set.toolbars) {
      SCOPED_TRACE("toolbar " + std::to_string(id));
      std::map<std::string, int> command_of;  // picture -> the first command showing it
      for (const ToolbarButton& b : bar.buttons) {
        if (b.command == 0) continue;
        ++buttons;
        SCOPED_TRACE("button " + std::to_string(b.command));
        if (is_icon_image(b.image)) {
          EXPECT_NE(image_icon(b.image), nullptr) << b.image;
        } else {
          EXPECT_TRUE(fs::is_regular_file(b.image)) << "no picture " << b.image;
        }
        const auto [it, first] = command_of.emplace(b.image, b.command);
        if (!first) {
          EXPECT_EQ(it->second, b.command) << "the picture of " << it->second << ": " << b.image;
        }
      }
    }
  }
  resource_use(ResourceSet{});
  EXPECT_GT(buttons, 300);
}

// A program that builds its toolbar in code takes its pictures from its
// resource file (checked above); a new one must be looked at here.
TEST(GuiToolbarPictures, ToolbarsBuiltInCodeAreTheKnownOnes) {
  std::set<std::string> builders;
  for (const fs::path& f : files_with({".cpp"}, {"gui::toolbar_define(", "gui::toolbar_set("}, true)) {
    const std::string name = f.generic_string();
    if (name.rfind("platform/", 0) == 0 || name.find("_test.cpp") != std::string::npos) continue;
    builders.insert(name);
  }
  EXPECT_EQ(builders, std::set<std::string>{"plotter_classic/shell/curvidex_toolbars.cpp"});
}

}  // namespace korv_gui_toolbar_pictures_test
}  // namespace korv::gui
