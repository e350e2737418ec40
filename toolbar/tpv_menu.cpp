// The menu and tool-bar commands.
#include "tpv_menu.h"

#include "korv_gui.h"
#include "korv_messages.h"
#include "tpv_dimensions.h"
#include "tpv_files.h"
#include "tpv_main_window.h"
#include "tpv_settings.h"
#include "tpv_tools.h"

namespace tpv {

namespace gui = korv::gui;

// Turns the number of a menu item or tool-bar button into an action. Toolbar_Menu_Dispatch
// searches the program table, the file-type items, the documents and the web addresses in that
// order, then falls to a switch for commands with logic of their own; the first match ends the
// search. The working file's code, kept in State.File_Code, is shared by the helpers and decides
// whether a program gets a file, starts bare or is not started at all.
const std::vector<Program_Command>& Program_Commands() {
  using F = Program_Form;
  // Built at the first call and kept, so the returned reference stays valid. An extension must
  // carry its dot, because file_argument appends it to the code unchanged.
  static const std::vector<Program_Command> table = {
      {40006, "gintegrax", F::Windowed, ".red", true},  {40007, "extinspect", F::Windowed, "", false},
      {40102, "dicvol06", F::Console, ".dic", true},    {40109, "treor90", F::Console, ".inp", true},
      {40118, "propscan", F::Console, ".sat", true},    {40067, "vortaxis", F::Console, ".klf", true},
      {40069, "tabulix", F::Console, ".klf", true},     {40120, "Thermopt", F::Console, ".klf", true},
      {40125, "Spinlore", F::Console, "", true},        {40115, "Orbisk", F::Windowed, "", false},
      {40103, "quillbox", F::Windowed, ".pcr", false},  {40053, "layerfault", F::Console, ".flts", true},
      {40133, "Pairdist", F::Console, ".klf", true},    {40101, "gvaltrix", F::Windowed, ".klf", true},
      {40110, "gsymmodes", F::Windowed, ".smb", true},  {40113, "gtabulix", F::Windowed, "", false},
      {40123, "Spintrans", F::Console, ".mcif", true},  {40124, "rigidconv", F::Console, ".klf", true},
  };
  return table;
}

// Builds the whole list anew at each call and returns it by value. Each of the three loops adds
// one folder's documents and settles their route; the rows after them spell out path and route
// singly.
std::vector<Document_Command> Document_Commands() {
  using R = Document_Route;
  const std::string html = "Html/", docs = "Docs/";
  std::vector<Document_Command> d;
  for (const auto& [c, stem] : std::vector<std::pair<int, const char*>>{{40074, "symmodes"},
                                                                       {40046, "valtrix"},
                                                                       {40047, "integrax"},
                                                                       {40083, "extinspect"},
                                                                       {40086, "dicvol06"},
                                                                       {40092, "quillbox"},
                                                                       {40062, "fourier"},
                                                                       {40090, "lattiview"}}) {
    // These three pages go to the opener on every platform, the others by the platform's route:
    // 40074 gives Html/symmodes.html with Opener, 40083 gives Html/extinspect.html with Platform.
    const bool own = c == 40074 || c == 40046 || c == 40047;
    d.push_back({c, html + stem + ".html", own ? R::Opener : R::Platform});
  }
  for (const auto& [c, file] : std::vector<std::pair<int, const char*>>{
           {40077, "symmodes.pdf"},
           {40080, "valtrix.pdf"},
           {40075, "integrax.pdf"},
           {40084, "extinspect.pdf"},
           {40087, "dicvol06.pdf"},
           {40093, "quillbox.pdf"},
           {40064, "Faults_Manual.pdf"},
           {40089, "fourier.pdf"},
           {40098, "Pravelin_Manual.pdf"},
           {40049, "Flipping_Ratios_in_Pravelin.pdf"},
           {40099, "TOF_Pravelin.pdf"},
           {40121, "Thermopt.pdf"},
           {40008, "Short_guide_to_Pairdist.pdf"},
           {40137, "Computational_aspects_PDF_refinement.pdf"},
           {40091, "Manual_Lattiview.pdf"},
           {40095, "curvidex.pdf"}}) {
    // The same split for the manuals, with file names given in full because they follow no common
    // pattern. A new row gets the Platform route unless its command is added to this test.
    const bool own = c == 40077 || c == 40080 || c == 40093 || c == 40064 || c == 40089;
    d.push_back({c, docs + file, own ? R::Opener : R::Platform});
  }
  for (const auto& [c, file] : std::vector<std::pair<int, const char*>>{{40079, "symmodes.inf"},
                                                                       {40081, "valtrix.inf"},
                                                                       {40082, "integrax.inf"},
                                                                       {40085, "extinspect.inf"},
                                                                       {40088, "dicvol06.inf"},
                                                                       {40054, "ito15.inf"},
                                                                       {40094, "Propscan.inf"},
                                                                       {40058, "Recipscope.inf"},
                                                                       {40015, "SuperCell.inf"},
                                                                       {40073, "treor90.inf"},
                                                                       {40096, "curvidex.inf"},
                                                                       {40061, "pv2k.inf"},
                                                                       {40097, "curvidex.new"}})
    d.push_back({c, docs + file, R::Editor});
  d.push_back({40100, "Html/Vortaxis/Vortaxis_news.txt", R::Editor});
  d.push_back({40050, "quillbox_htman/index.htm", R::Platform});
  d.push_back({40072, "Html/Vortaxis/vortaxis.html", R::Platform});
  d.push_back({40060, docs + "Pravelin_News.htm", R::Platform});
  d.push_back({40068, docs + "curvidex_news.htm", R::Platform});
  return d;
}

// The dispatcher takes an empty result to mean that the command is no web item and goes on to its
// switch, so a command listed here must return a non-empty address.
std::string Web_Address(int command) {
  switch (command) {
    case 40106: return "https://pravelin.example.org/vortaxis/";
    case 40016: return "https://pravelin.example.org/news.html";
    case 40013: return "https://pravelin.example.org/downloads.html";
    default: return {};
  }
}

namespace {

// Reads the state at each call, so a change of working file shows at once. Callers treat an empty
// result as no working file.
std::string code() { return trim(State.File_Code); }

// The code with the extension when that file exists, else nothing.
std::vector<std::string> file_argument(const char* ext) {
  // The empty extension has to be caught here, or the bare code would be looked up as a file name.
  // With code x and ".pcr" the result is x.pcr if that file exists, otherwise an empty list, which
  // starts the program without an argument.
  if (code().empty() || *ext == '\0') return {};
  const std::string f = code() + ext;
  return file_exists(f) ? std::vector<std::string>{f} : std::vector<std::string>{};
}

// Text documents go to the editor as they are named (a missing one opens
// there as a new text); the others to the help-file viewer or the opener.
void open_document(const Document_Command& d) {
  // Plain concatenation: Suite_Dir has to end with its separator, as it also must for the
  // nquillbox test in the dispatcher.
  const std::string path = Settings.Suite_Dir + d.path;
  switch (d.route) {
    case Document_Route::Editor: Edit_Text_File(path); return;
    case Document_Route::Opener: Open_Document(path); return;
    case Document_Route::Platform:
      if (Settings.Platform == "MACO") Open_Document(path);
      else View_Document(path);
      return;
  }
}

// Needs a code, because the filter is built from it. Code x gives the pattern x*.*, which lists
// x.out and x_1.prf but also x2.out, a file of another code that begins alike. Nothing is opened
// when select_file returns false.
void edit_results() {
  if (code().empty()) return;
  gui::FileRequest req;
  req.filter = "Results Files|" + code() + "*.*|";
  req.title = "Select Results Files";
  req.flags = gui::file_prompt | gui::file_change_dir | gui::file_append_ext;
  std::string name;
  if (gui::select_file(req, name)) Edit_Text_File(name);
}

// Without a code the configured program starts with no file. With code x the question appears only
// if x_dys.mem exists; any answer but yes falls through to the same Run_Dysnomia call as when that
// file is absent.
void run_dysnomia_command() {
  if (code().empty()) {
    Run_Program(Program{Settings.Dysnomia, Program_Form::Windowed, true, "Dysnomia"}, 0);
    return;
  }
  if (file_exists(code() + "_dys.mem")) {
    const int a = gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1,
                                   "Do you want to use parameters in *_dys.prf file?", "Run Dysnomia");
    if (a == gui::exit_yes) {
      Run_Dysnomia_With_Prf();
      return;
    }
  }
  Run_Dysnomia();
}

}  // namespace

// A number present in two tables would be served by the earlier one and hide the later, so command
// numbers must stay unique across the tables and the switch. A number found nowhere does nothing.
void Toolbar_Menu_Dispatch(int command) {
  for (const Program_Command& p : Program_Commands()) {
    if (p.command != command) continue;
    // With code x, 40006 starts gintegrax on x.red, or bare if x.red does not exist, and then sets
    // the file-type items again. 40007 has an empty extension and no refresh, so it only starts
    // extinspect.
    Run_Suite_Program(p.program, p.form, 0, file_argument(p.extension));
    if (p.refresh) Set_File_Type_Menu_States();
    return;
  }
  for (const File_Type_Item& f : File_Type_Items())
    if (f.command == command) {
      Select_File_Of_Type(f.filter);
      return;
    }
  for (const Document_Command& d : Document_Commands())
    if (d.command == command) {
      open_document(d);
      return;
    }
  // The address is kept from the test so that it need not be looked up twice.
  if (const std::string address = Web_Address(command); !address.empty()) {
    Open_Url_In_Browser(address);
    return;
  }
  switch (command) {
    case 40104: Run_Refinement_Program(); return;
    case 40105:
      // The pattern of the viewer commands: without a code the program starts empty, with one the
      // matching Run_..._On_Results call takes over in explicit mode.
      if (code().empty()) Run_Suite_Program("densiview", Program_Form::Windowed, 0);
      else Run_Densiview_On_Results(Result_Mode::Explicit);
      return;
    case 40108:
      // The classic plotter runs on Windows only: elsewhere the notice.
      if (Settings.Platform != "WIND") {
        korv::Info_Message(
            "Sorry, this version of Curvidex does not work with Linux/MacOS!\r\nPlease use Curvidex 2006 instead.");
        return;
      }
      if (code().empty()) Run_Suite_Program("curvidex", Program_Form::Windowed, 0);
      else Run_Curvidex_On_Results(Result_Mode::Explicit);
      return;
    case 40107:
      if (code().empty()) Run_Suite_Program("lattiview", Program_Form::Windowed, 0);
      else Run_Lattiview_On_Results(Result_Mode::Explicit);
      return;
    case 40111:
      if (code().empty()) Run_Suite_Program("curvidex-2006", Program_Form::Windowed, 0);
      else Run_Curvidex2006_On_Results(Result_Mode::Explicit);
      return;
    case 40116:
      // Unlike the other viewers, this one is started by the path in the settings and not by a
      // suite program name.
      if (code().empty()) Run_Program(Program{Settings.VESTA, Program_Form::Windowed, true, "VESTA"}, 0);
      else Run_VESTA_On_Results(Result_Mode::Explicit);
      return;
    case 40119:
      // Tested before the start, so that an absent program brings this notice. When present it
      // takes the code's .pcr file, as quillbox does in the table.
      if (!file_exists(Settings.Suite_Dir + "nquillbox")) {
        korv::Info_Message("Sorry, this version of Quillbox is not implemented yet!");
        return;
      }
      Run_Suite_Program("nquillbox", Program_Form::Windowed, 0, file_argument(".pcr"));
      return;
    case 40139: run_dysnomia_command(); return;
    case 40132:
      // The order sets the preference: with both x.buf and x.cif present, x.buf is passed. With no
      // code or neither file the dialog opens instead. All three ways end by setting the file-type
      // items again.
      if (!code().empty() && file_exists(code() + ".buf"))
        Run_Suite_Program("Ciforge", Program_Form::Console, 0, {code() + ".buf"});
      else if (!code().empty() && file_exists(code() + ".cif"))
        Run_Suite_Program("Ciforge", Program_Form::Console, 0, {code() + ".cif"});
      else
        Converter_Dialog();
      Set_File_Type_Menu_States();
      return;
    case 40117:
    case 40112:
    case 40114: {
      // The command numbers do not follow the slot order, so they are mapped one by one: 40117 is
      // slot 0, 40112 slot 1 and 40114 slot 2.
      const int slot = command == 40117 ? 0 : command == 40112 ? 1 : 2;
      // Slots at or above the count are ignored: with Tool_Count 1, command 40112 asks for slot 1
      // and nothing starts.
      if (slot < Settings.Tool_Count)
        Run_Program(Program{Settings.Tools[slot].Path, Program_Form::Windowed, true, "Tools Defined"}, 0);
      return;
    }
    case 40043: Select_Working_Directory(); return;
    case 40055: Clear_Current_File(); return;
    case 40005: Select_Suite_File(); return;
    // Only raises the flag; the event loop tests it as soon as this call returns and leaves
    // without the quit question.
    case 40009: State.Quit = 1; return;
    case 40010: Toolbar_Settings_Dialog(); return;
    case 40071: Dimensions_Dialog(); return;
    case 40140: Buffer_File_Dialog(); return;
    case 40070: Run_Script_Dialog(); return;
    case 40003: Edit_Text_File(State.File_Name); return;
    case 40011:
      Run_Program(Program{Settings.Terminal, Program_Form::Windowed, true, ""}, 0);
      return;
    case 40122:
      Run_Program(Program{Settings.File_Manager, Program_Form::Windowed, true, ""}, 0, {State.Working_Dir});
      return;
    case 40136: edit_results(); return;
    case 40014: Show_About_Dialog(); return;
    default: return;
  }
}

}  // namespace tpv
