// Set-up shared by the editor's tests: a scratch directory with its own HOME
// (so the settings file is the test's), the editor's module state reset, the
// process starts recorded, and an in-process run of the program on the
// recording backend with a script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "quillbox_main_window.h"
#include "quillbox_settings.h"
#include "quillbox_state.h"
#include "refine_control_file.h"
#include "refine_dimensions.h"
#include "refine_job_edit.h"
#include "refine_job_model.h"

namespace quillbox::test {

inline std::string testdata(const std::string& name) { return std::string(QUILLBOX_TESTDATA) + "/" + name; }

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The job with n pattern slots and NPATT n, the pattern arrays (when they
// exist) grown to n patterns; the new slots are left as they come.
inline void Set_Pattern_Count(int n) {
  refine::Job_Model_Type& job = refine::Job;
  refine::Ensure_Pattern_Slots(job, n);
  while (refine::Run_Dimensions.NPATT < n && refine::Pattern_Arrays_Ready() && refine::Increase_Patterns(7))
    ++refine::Run_Dimensions.NPATT;
  refine::Run_Dimensions.NPATT = n;
}

// A scratch directory made current, with HOME inside it; undone at the end.
struct Editor_Scratch {
  std::filesystem::path start, dir;
  std::string saved_home;
  std::vector<Process_Request> starts;
  bool start_succeeds = true;
  int exit_status = 0;  // of every waited start
  std::function<void(const Process_Request&)> on_start;

  Editor_Scratch() {
    start = std::filesystem::current_path();
    static int made = 0;  // a test may hold several at once
    dir = korv::test::scratch_directory("quillbox" + std::to_string(++made));
    std::filesystem::create_directories(dir / "home");
    std::filesystem::current_path(dir);
    saved_home = korv::os::get_environment("HOME");
    korv::os::set_environment("HOME", (dir / "home").string());
    Reset_Editor_State();
    Job_Dialogs = Job_Dialogs_Type{};
    refine::Job = refine::Job_Model_Type{};
    Start_Process = [this](const Process_Request& r, std::string& reason, int& status) {
      starts.push_back(r);
      if (on_start) on_start(r);
      if (!start_succeeds) reason = "No such file or directory";
      status = r.Wait ? exit_status : 0;
      return start_succeeds;
    };
  }
  ~Editor_Scratch() {
    Reset_Editor_State();
    Job_Dialogs = Job_Dialogs_Type{};
    korv::os::set_environment("HOME", saved_home);
    std::filesystem::current_path(start);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Editor_Scratch(const Editor_Scratch&) = delete;
  Editor_Scratch& operator=(const Editor_Scratch&) = delete;

  // Copies a test file into the scratch directory (under another name when given).
  void copy(const std::string& name, const std::string& as = "") const {
    std::filesystem::copy_file(testdata(name), dir / (as.empty() ? name : as),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void write(const std::string& name, const std::string& text) const { korv::test::write_file((dir / name).string(), text); }
  std::string read(const std::string& name) const { return file_text((dir / name).string()); }
  void settings(const std::string& text) const {
    std::filesystem::create_directories(dir / "home" / ".pvs");
    korv::test::write_file((dir / "home" / ".pvs" / "quillbox.set").string(), text);
  }

  // Runs the program on the script; returns the log.
  std::string run(const std::string& script, const std::vector<std::string>& args, int* status = nullptr) {
    korv::gui::init_gui(korv::gui::recording_backend(script));
    const int s = Editor_Main(args, QUILLBOX_RESOURCES);
    korv::gui::finish_gui();
    if (status) *status = s;
    return korv::gui::recording_log();
  }
};

// A test file as the editor saves it when nothing was edited: the writer's
// lines with the file's own comments.
inline std::string Saved_Unedited_Text(const std::string& text, const std::string& name = "job.pcr") {
  Editor_Scratch s;
  s.write(name, text);
  s.run("menu 40008\nclose\n", {name.substr(0, name.rfind('.'))});
  return s.read(name);
}
inline std::string Saved_Unedited(const std::string& name) { return Saved_Unedited_Text(file_text(testdata(name)), name); }

}  // namespace quillbox::test
