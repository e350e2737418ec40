// Text and file helpers shared by the sources of the result readers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic::results_detail {

// Without leading and trailing blanks and tabs.
std::string trim(std::string_view s);
bool starts_with(std::string_view s, std::string_view head);
// A box when the sink has one.
void box(const Report_Sinks& out, const std::string& title, const std::string& text);
// The lines of a file, a final CR dropped; false when it cannot be opened.
bool load_lines(const std::string& name, std::vector<std::string>& lines);
// The items of a text separated by blanks, tabs or commas.
std::vector<std::string> words(std::string_view s);
bool real_of(const std::string& w, double& v);
bool int_of(const std::string& w, int& v);
// A folder with its trailing separator ("./" for none).
std::string folder_of(const std::string& dir);
// An existing regular file.
bool exists(const std::string& path);
// The program works from its command line or a command file: no dialog,
// no wait box, no folder list.
bool batch_mode(const curvidex_params& p);
// The reading box of a result file's read ("read", "process", "close"):
// shown when made (none in batch mode or without a box), closed on every way
// out unless processed(), which turns it to the processing box the plot
// closes.
struct Reading_Box {
  const std::function<void(const std::string& mode)>& show;
  bool open;
  Reading_Box(const curvidex_params& p, const std::function<void(const std::string& mode)>& box)
      : show(box), open(static_cast<bool>(box) && !batch_mode(p)) {
    if (open) show("read");
  }
  Reading_Box(const Reading_Box&) = delete;
  Reading_Box& operator=(const Reading_Box&) = delete;
  void processed() {
    if (open) show("process");
    open = false;
  }
  ~Reading_Box() {
    if (open) show("close");
  }
};
// The width in dialog units a text of the dialogs built here takes (an
// average character 4.5 units, a capital 5.5, and a margin).
int text_width(const std::string& t);

}  // namespace curvidex_classic::results_detail
