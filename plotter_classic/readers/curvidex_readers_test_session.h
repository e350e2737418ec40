// The tests' pattern store: allocated, with the settings' defaults, message
// boxes recorded, fixtures written into a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_readers_test_session {

using namespace curvidex_classic;

struct Reader_Session {
  curvidex_params p;
  Plot_Settings_Type s;
  std::vector<std::string> boxes;  // "title|text"
  std::vector<std::string> log;
  Reader_Callbacks cb;
  korv::test::Scratch_Dir dir{"curvidex_readers"};

  explicit Reader_Session(int patterns = 6, int points = 60, bool sigma_arrays = true) {
    p.dims = Store_Dimensions{patterns, points, 10};
    EXPECT_EQ(allocate_arrays(p), "");
    EXPECT_EQ(allocate_tmp_arrays(p), "");
    init_param(p, [](const char*) { return std::string(); });
    s.sigma_arrays = sigma_arrays;
    read_settings_lines({}, true, s, p);
    s.sigma_arrays = sigma_arrays;
    p.store.sigY = Array2<float>(points, sigma_arrays ? patterns : 1, 0.0f);
    cb.out.box = [this](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); };
    cb.out.log = [this](const std::string& l) { log.push_back(l); };
  }
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (dir.path / name).string();
    korv::test::write_file(path, text);
    return path;
  }
  bool load(const std::string& path, int code) {
    p.readers.data_file_name = path;
    p.readers.data_file_format = code;
    lecture_fichier(p, s, cb);
    return p.state.command.read_ok;
  }
  bool read(const std::string& name, const std::string& text, int code) { return load(file(name, text), code); }
  int patterns() const { return p.state.selection.nb_patterns; }
  int points(int k = 1) const { return p.store.nombre_de_points(k); }
  std::string last_box() const { return boxes.empty() ? std::string() : boxes.back(); }
};

// A PY2 file of `counters` counters (shifts 0.1 each) and three records:
// record r (0-2) at 2θ 20 + r counts 100 r + k in counter k.
inline std::string py2_counter_file(int counters = 20) {
  std::string py2 = "PY2 run\nlambda : 2.52\nl3\nl4\n";
  for (int k = 1; k <= counters; ++k) py2 += "0.1 ";
  py2 += "\nl6\nl7\nl8\nl9\nl10\nl11\nl12\n";
  for (int r = 0; r < 3; ++r) {
    py2 += std::to_string(20 + r);
    for (int k = 1; k <= counters; ++k) py2 += " " + std::to_string(100 * r + k);
    py2 += " 0\n";
  }
  return py2;
}

// The count-unit dialog of a session: each preset it is shown is recorded
// in `presets`, and `answer` (read at each call) is taken.
inline void answer_count_unit(Reader_Callbacks& cb, std::vector<bool>& presets, const bool& answer) {
  cb.counts_per_second = [&presets, &answer](bool& cps, const std::string&) {
    presets.push_back(cps);
    cps = answer;
    return true;
  };
}

}  // namespace curvidex_readers_test_session
