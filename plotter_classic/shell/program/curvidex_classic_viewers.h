// The outside applications curvidex starts on a file or a page: the
// PostScript, PDF, BMP, HGL and CIF viewers, the PDF manuals of the suite,
// its HTML documents and web pages in the browser, and the help file.  Every
// start is an argument list (the application, then the file or page), never
// a shell line; an undefined application or a missing one or missing
// document is a box naming it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// The start of an application setting on an argument: the setting counts
// as quoted when its first and last characters are each a double quote or
// an apostrophe; the file started is the setting without them.
struct Application_Start {
  std::string missing;            // the box's text when the application does not exist
  std::vector<std::string> args;  // the application, the argument
};
Application_Start application_start(std::string_view setting, std::string_view argument);

// The page a browser key opens: the suite's and the program's pages and
// documents, the CCP14 and IUCr pages; any other key is the page itself.
std::string browser_page(std::string_view key, std::string_view suite_dir);

// The path of a manual: the suite's docs folder, else its tutorials folder
// (the name alone without a suite folder); blank when neither holds it
// (tried: the last path tried).
std::string manual_path(std::string_view document, std::string_view suite_dir, std::string& tried);

// The routines of the menu (remembered files in p.state.files; the
// application settings in s).
void run_ps_viewer(curvidex_params& p, const Plot_Settings_Type& s);
void run_bmp_viewer(curvidex_params& p, const Plot_Settings_Type& s);
void run_hgl_viewer(curvidex_params& p, const Plot_Settings_Type& s);
void run_viewer(curvidex_params& p, const Plot_Settings_Type& s, const std::string& kind);
void run_pdf_reader(curvidex_params& p, const Plot_Settings_Type& s, const std::string& document);
void launch_browser(curvidex_params& p, const Plot_Settings_Type& s, const std::string& page);
void curvidex_hlp(curvidex_params& p);

// Commands 944-948 (viewers) and 1102-1138 (manuals, pages, help file);
// false for other codes.
bool viewers_menu(curvidex_params& p, const Plot_Settings_Type& s, int code);

}  // namespace curvidex_classic
