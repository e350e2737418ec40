// The program's routines of the refinement runs and outside programs: Run
// Pravelin and REDO, the sequential series and their result files, the
// fixed and user program starts, the file editing commands, the
// applications dialog, the reflection lists and the indexing programs'
// input files, their questions asked by the kit's boxes and item dialogs.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_applications.h"
#include "curvidex_dialog_fields.h"
#include "curvidex_cif_profiles.h"
#include "curvidex_classic_modules.h"
#include "curvidex_front_end_dialogs.h"
#include "curvidex_front_ends.h"
#include "curvidex_microstructure.h"
#include "curvidex_menu.h"
#include "curvidex_profiles.h"
#include "curvidex_plot_text.h"
#include "curvidex_programs.h"
#include "curvidex_runs.h"
#include "curvidex_sequential.h"
#include "curvidex_system.h"
#include "curvidex_texts.h"
#include "curvidex_toolbars.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_os.h"
#include "korv_text.h"

namespace curvidex_classic {

namespace {

namespace gui = korv::gui;

bool blank(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; }

// A file dialog over one pattern list: the chosen name, "" when cancelled.
std::string choose(const std::string& title, const std::string& filter, const std::string& folder,
                   const std::string& name, bool save = false) {
  gui::FileRequest r;
  r.title = title;
  r.filter = (filter.find('|') == std::string::npos ? title + "|" : std::string()) + filter;
  // "Select a file to edit" (any file, the user's kinds) takes a new name
  // after asking; the other open dialogs take existing files only.
  r.flags = save ? gui::file_save | gui::file_prompt
                 : title == "Select a file to edit" ? gui::file_prompt : gui::file_must_exist;
  r.start_name = blank(name) ? folder : name;
  std::string chosen;
  return gui::select_file(r, chosen) ? chosen : std::string();
}

// The guides' missing-file boxes.
Text_Hooks guide_hooks() {
  Text_Hooks h;
  h.box = curvidex_box;
  return h;
}

// The runs' callbacks: the kit's dialogs, the process start serving the
// windows while it waits, the session's reset and environment.
Run_Io run_io(curvidex_params& p) {
  Run_Io io;
  io.report = program_sinks(p);
  // The input files of the supercell and propscan programs are saved.
  io.choose_file = [](const std::string& title, const std::string& filter, const std::string& folder,
                      const std::string& name) {
    const bool save = title.rfind("Save", 0) == 0;
    const std::string chosen = choose(title, filter, folder, name, save);
    // A file to read that is a FIFO or a device is refused before a run copies it.
    return !save && !chosen.empty() && chosen_file_refused(chosen) ? std::string() : chosen;
  };
  io.start = [](const std::vector<std::string>& args, const std::string& folder, bool wait) {
    return start_program(args, folder, wait, [] { gui::serve_events(); });
  };
  io.reinitialisation = [](curvidex_params&) { reinitialisation(session()); };
  io.redraw = [](curvidex_params& q) {
    program_redraw(q);
    modification_menus(q);
  };
  io.env = session().env;
  io.pcr_chosen = take_pcr_cell_wave_group;
  io.load_result = load_program_result;
  // The instructions of the file kind edited, when the help files are shown.
  io.instructions = [&p](const std::string& kind) {
    if (!session().settings.help_file) return;
    const Text_Hooks h = guide_hooks();
    if (kind == "*.pcr") pravelin_ins_affichage(p, h);
    if (kind == "*.dic") windic_ins_affichage(p, h);
    if (kind == "*.inp") treor_ins_affichage(p, h);
    if (kind == "*.sat") supercell_ins_affichage(p, h);
    if (kind == "*.pik") curvidex_ins_text(p, "2. From a .PIK file", "3. Handling mode");
  };
  return io;
}

// The REDO of a run of this module: its argument list is the command kept.
bool own_redo(const curvidex_params& p) {
  const std::vector<std::string>& a = p.state.results.last_command;
  if (a.empty()) return false;
  // The program and its files in double quotes: a fixed program's.
  std::string each = "\"" + a[0] + "\"";
  for (size_t i = 1; i < a.size(); ++i) each += " \"" + a[i] + "\"";
  const std::string& redo = p.state.command.redo_command;
  return command_text(a) == redo || each == redo || p.state.results.last_command_text == redo;
}

void after_run(curvidex_params& p) {
  update_toolbar_redo(p, p.state.command.redo_command);
  apply_menu_states(p, p.window.main_window);
}

// ---- sequential series and their result files ----------------------------

// The question of a .SEQ file's background parameters.
bool skip_background_box() { return skip_background_question(); }

// The curves of a .SEQ file.
Seq_Selection dialog_box_select_files_seq(const curvidex_params& p, int first, const std::vector<std::string>& names,
                                          const std::string& file) {
  return select_seq_curves(p, first, names, file);
}

Seq_Io seq_io(curvidex_params& p) {
  Seq_Io io;
  io.report = program_sinks(p);
  io.skip_background = skip_background_box;
  io.select_curves = dialog_box_select_files_seq;
  io.reread_settings = [](curvidex_params& q) {
    read_curvidex_set(session().settings, q, false, curvidex_box);
    use_dialog_font(q, session().settings);
    definition_couleurs(q);
  };
  return io;
}

// The list dialog of the reflection, microstructure and distance plots:
// the list (in Courier New of 10 points), the features as radio buttons
// (their captions, the names the readers take), the X legend shown as it
// stands.
struct List_Feature {
  const char* caption;
  const char* name;
};
Seq_Hkl_Choice list_choice(const std::vector<std::string>& labels, int current, const std::string& title,
                           const std::vector<List_Feature>& features, const std::string& x_legend) {
  Seq_Hkl_Choice c;
  gui::ItemDialog d;
  d.caption = title;
  // In dialog units: the list 100 x 80, the features a line of 15 each from
  // y 100, the legend on the line below them, the buttons 25 lower.
  const int n = static_cast<int>(features.size());
  const int legend_y = 100 + 15 * n, buttons_y = legend_y + 25;
  gui::DialogItem list, feature, legend, legend_text, ok, cancel;
  list.kind = gui::ItemKind::List;
  list.items = labels;
  list.font = "Courier New", list.font_size = 10;  // the labels' columns line up
  list.x = 5, list.y = 5, list.width = 100, list.height = 80;
  c.entry = std::max(1, current);
  list.integer = &c.entry;
  d.items.push_back(list);
  int chosen = 1;
  if (!features.empty()) {
    feature.kind = gui::ItemKind::Radio;
    for (const List_Feature& f : features) feature.items.push_back(f.caption);
    feature.integer = &chosen;
    feature.x = 5, feature.y = 100, feature.width = 100, feature.height = 15 * n;
    d.items.push_back(feature);
  }
  legend.kind = gui::ItemKind::Edit;
  c.x_legend = utf8_text(right_trimmed(x_legend));
  legend.text = &c.x_legend;
  legend.x = 60, legend.y = legend_y, legend.width = 80, legend.height = 10;
  legend_text.kind = gui::ItemKind::Text;
  legend_text.caption = "X legend: ";
  legend_text.x = 5, legend_text.y = legend_y, legend_text.width = 150, legend_text.height = 10;
  ok.kind = cancel.kind = gui::ItemKind::Button;
  ok.caption = "OK", ok.code = 1;
  cancel.caption = "Cancel", cancel.code = 2;
  ok.x = 20, cancel.x = 70, ok.y = cancel.y = buttons_y;
  ok.width = cancel.width = 40, ok.height = cancel.height = 14;
  d.items.push_back(legend);
  d.items.push_back(legend_text);
  d.items.push_back(ok);
  d.items.push_back(cancel);
  c.ok = gui::item_dialog_run(in_session_dialog_font(d)) == 1;
  c.x_legend = cp1252_text(c.x_legend);  // the program keeps its texts in its code page
  if (!features.empty() && chosen >= 1 && chosen <= static_cast<int>(features.size()))
    c.feature = features[static_cast<size_t>(chosen - 1)].name;
  return c;
}

Seq_Hkl_Dialog reflection_dialog(const std::vector<List_Feature>& features, const std::string& x_legend) {
  return [features, x_legend](const std::vector<Seq_Reflection>& list, int current, const std::string& title) {
    std::vector<std::string> labels;
    for (const Seq_Reflection& r : list) labels.push_back(r.label);
    return list_choice(labels, current, title, features, x_legend);
  };
}

// The reflection lists: intensity, position or width of a reflection.
Seq_Hkl_Dialog hkl_list_dialog_box(const std::string& x_legend) {
  return reflection_dialog({{"Intensity", "intensity"}, {"Position", "position"}, {"FWHM(°)", "fwhm"}}, x_legend);
}
// The microstructure lists: apparent size or maximum strain.
Seq_Hkl_Dialog mic_hkl_list_dialog_box(const std::string& x_legend) {
  return reflection_dialog({{"Size", "Size"}, {"Max_strain", "Max_strain"}}, x_legend);
}
// The distance lists: the distance alone.
using Seq_Dist_Dialog =
    std::function<Seq_Hkl_Choice(const std::vector<std::string>& labels, int current, const std::string& title)>;
Seq_Dist_Dialog seq_dist_list_dialog_box(const std::string& x_legend) {
  return [x_legend](const std::vector<std::string>& labels, int current, const std::string& title) {
    return list_choice(labels, current, title, {}, x_legend);
  };
}

// 919 to 922: a sequential results, reflection, distance or microstructure
// file plotted.
void select_pvseq_file(curvidex_params& p, const std::string& kind) {
  Plot_View_State_Type& v = p.state;
  Data_Kind_State& k = v.kind;
  struct Kind {
    const char* name;
    const char* label;
    const char* pattern;
    std::string File_Names::* file;
    bool Data_Kind_State::* loaded;
  };
  static const Kind kinds[] = {
      {"seq", "SEQ files (Sequential Pravelin output)", "*.SEQ", &File_Names::seq_file_name,
       &Data_Kind_State::seq_results_plot},
      {"hkl", "Sequential Pravelin HKL files", "*_pvseq.hkl", &File_Names::seq_hkl_file_name,
       &Data_Kind_State::seq_hkl_plot},
      {"dis", "Sequential Pravelin .dis files", "*_seq.dis", &File_Names::seq_dist_file_name,
       &Data_Kind_State::seq_dist_plot},
      {"mic", "Sequential Pravelin .mic files", "*_seq.mic", &File_Names::seq_mic_file_name,
       &Data_Kind_State::seq_mic_plot}};
  const Kind* kd = nullptr;
  for (const Kind& c : kinds)
    if (kind == c.name) kd = &c;
  if (!kd) return;
  if (kind == "seq" && !k.seq_results_plot) reinitialisation(session());
  const std::string chosen =
      choose("Select sequential " + kind + " file", std::string(kd->label) + "|" + kd->pattern, v.dirs.data_dir, "");
  if (blank(chosen)) return;
  std::string name, folder;
  get_name_directory(chosen, name, folder);
  if (!folder.empty()) v.dirs.data_dir = folder;
  v.files.*(kd->file) = chosen;
  v.files.current_file_name = chosen;
  k.*(kd->loaded) = true;
  const Seq_Io io = seq_io(p);
  if (kind == "seq") {
    v.command.format_code = -10;
    lecture_seq_file(p, io);
  } else if (kind == "hkl") {
    lecture_pvseq_hkl_list(p, "?", io, hkl_list_dialog_box(v.legends.x_legend));
  } else if (kind == "mic") {
    lecture_seq_mic(p, "?", io, mic_hkl_list_dialog_box(v.legends.x_legend));
  } else {
    lecture_seq_dist(p, "?", io, seq_dist_list_dialog_box(v.legends.x_legend));
  }
  if (!v.command.read_ok) {
    k.*(kd->loaded) = false;
    return;
  }
  program_redraw(p);
  modification_menus(p);
}

void run_sequential(curvidex_params& p, Plot_Settings_Type& s) {
  const Run_Io io = run_io(p);
  Seq_Run_Args chosen;
  const Seq_Series series = run_pv_seq(p, s, io, [&p, &io, &chosen](const Seq_Run_Args& shown) {
    chosen = get_pvseq_arguments(shown, p.state.dirs.data_dir, io.report);
    return chosen;
  });
  after_run(p);
  if (series.args.empty() || !chosen.ok) return;
  // The plot the dialog chose: the .SEQ file of the run, or a collection.
  const Seq_Io sio = seq_io(p);
  Plot_View_State_Type& v = p.state;
  // run_pv_seq named it after the control file.
  if (chosen.plot == 1 && !blank(v.files.seq_file_name)) {
    v.kind.seq_results_plot = true;
    lecture_seq_file(p, sio);
    if (!v.command.read_ok) v.kind.seq_results_plot = false;
  }
  // Or the collection chosen, of the first phase found: its tag "_k.ext".
  struct Collection {
    int plot;
    bool saved;
    std::string* file;
    const char* tail;
    const char* ext;
    bool Data_Kind_State::* loaded;
  } const collections[] = {
      {2, chosen.save_dis, &v.files.seq_dist_file_name, "_seq.dis", ".dis", &Data_Kind_State::seq_dist_plot},
      {3, chosen.save_hkl, &v.files.seq_hkl_file_name, "_pvseq.hkl", ".hkl", &Data_Kind_State::seq_hkl_plot},
      {4, chosen.save_mic, &v.files.seq_mic_file_name, "_seq.mic", ".mic", &Data_Kind_State::seq_mic_plot}};
  for (const Collection& c : collections) {
    const std::string file = right_trimmed(*c.file);
    const size_t tail = std::string(c.tail).size();
    if (chosen.plot != c.plot || !c.saved || file.size() < tail + 2) continue;
    std::string tag = "_" + file.substr(file.size() - tail - 1, 1) + c.ext;
    tag.resize(10, ' ');
    v.kind.*(c.loaded) = true;
    if (c.plot == 2)
      lecture_seq_dist(p, tag, sio, seq_dist_list_dialog_box(v.legends.x_legend));
    else if (c.plot == 3)
      lecture_pvseq_hkl_list(p, tag, sio, hkl_list_dialog_box(v.legends.x_legend));
    else
      lecture_seq_mic(p, tag, sio, mic_hkl_list_dialog_box(v.legends.x_legend));
    if (!v.command.read_ok) v.kind.*(c.loaded) = false;
  }
  if (v.command.read_ok) {
    program_redraw(p);
    modification_menus(p);
  }
}

// ---- the indexing programs' input files -------------------------------------

struct Front_End_State {
  Dicvol_Params dicvol;
  Treor_Params treor;
  float ito_zero = 0.0f, mcmaille_zero = 0.0f;
  propscan_module propscan;
  supercell_module supercell;
};
Front_End_State& front_ends() {
  static Front_End_State f;
  return f;
}

// The peaks of the plot, by the list that is active: the automatic
// search's (position, intensity, background), the selected points
// (position, intensity), or with no list active the points picked with the
// mouse, held by the curve after the counted ones (their X only).
Peak_List plot_peaks(const curvidex_params& p) {
  Peak_List l;
  const Plot_Redraw_State& r = p.plot;
  if (p.state.modes.peak_list_active && r.peak_list_from_search) {
    const int found = std::clamp<int>(p.state.modes.nb_peaks, 0, static_cast<int>(r.peak_position.size()));
    l.source = Peak_Source::automatic;
    l.kept = p.state.modes.nb_peaks;
    l.x.assign(r.peak_position.begin(), r.peak_position.begin() + found);
    l.y.assign(r.peak_intensity.begin(), r.peak_intensity.begin() + std::min<int>(found, int(r.peak_intensity.size())));
    l.background.assign(r.peak_background.begin(),
                        r.peak_background.begin() + std::min<int>(found, int(r.peak_background.size())));
  } else if (p.state.modes.peak_list_active) {
    const int selected = std::clamp<int>(p.state.modes.nb_selected_points, 0, static_cast<int>(r.selected_x.size()));
    l.source = Peak_Source::selected;
    l.kept = p.state.modes.nb_selected_points;
    l.x.assign(r.selected_x.begin(), r.selected_x.begin() + selected);
    l.y.assign(r.selected_y.begin(), r.selected_y.begin() + std::min<int>(selected, int(r.selected_y.size())));
  } else {
    l.source = Peak_Source::picked;
    l.kept = std::max(p.state.modes.nb_peaks, 0);
    const int q = p.state.selection.nb_patterns + 1;
    if (q >= 1 && q <= p.store.nombre_de_points.size() && q <= p.store.X.cols()) {
      const int n = std::min(p.store.nombre_de_points(q), p.store.X.rows());
      for (int i = 1; i <= n; ++i) l.x.push_back(p.store.X(i, q));
    }
  }
  return l;
}

// The peak list of the last automatic search, its count kept with it: none
// when no search has run (selected points are not that list).
Peak_List search_peaks(const curvidex_params& p) {
  Peak_List l;
  l.source = Peak_Source::automatic;
  const Plot_Redraw_State& r = p.plot;
  if (!r.peak_search_done) return l;
  const int found = std::min<int>(p.state.modes.nb_peaks, static_cast<int>(r.peak_position.size()));
  if (found <= 0) return l;
  l.x.assign(r.peak_position.begin(), r.peak_position.begin() + found);
  l.y.assign(r.peak_intensity.begin(), r.peak_intensity.begin() + std::min<int>(found, int(r.peak_intensity.size())));
  l.background.assign(r.peak_background.begin(),
                      r.peak_background.begin() + std::min<int>(found, int(r.peak_background.size())));
  return l;
}

// Text fields of numbers read back; false (after the box) when one is none.
struct Number_Field {
  const char* caption;
  float* real = nullptr;
  int* integer = nullptr;
};
bool number_fields_dialog(const std::string& caption, const std::vector<Number_Field>& numbers,
                          std::vector<Dialog_Field> extra) {
  std::vector<std::string> texts;
  for (const Number_Field& n : numbers) {
    char b[32];
    if (n.real)
      std::snprintf(b, sizeof b, "%.6g", static_cast<double>(*n.real));
    else
      std::snprintf(b, sizeof b, "%d", *n.integer);
    texts.push_back(b);
  }
  for (;;) {
    std::vector<Dialog_Field> fields;
    for (size_t i = 0; i < numbers.size(); ++i) fields.push_back({numbers[i].caption, &texts[i]});
    fields.insert(fields.end(), extra.begin(), extra.end());
    if (!program_fields_dialog(caption, fields)) return false;
    bool all = true;
    std::vector<double> read(numbers.size());
    for (size_t i = 0; i < numbers.size() && all; ++i) {
      char* end = nullptr;
      read[i] = std::strtod(texts[i].c_str(), &end);
      all = end != texts[i].c_str() && std::string(end).find_first_not_of(' ') == std::string::npos &&
            (numbers[i].real || read[i] == static_cast<double>(static_cast<int>(read[i])));
    }
    if (all) {
      for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i].real) *numbers[i].real = static_cast<float>(read[i]);
        if (numbers[i].integer) *numbers[i].integer = static_cast<int>(read[i]);
      }
      return true;
    }
    curvidex_box("Curvidex message: ", "! Please enter numbers !");
  }
}

bool small_dialog(std::string& title, float& wavelength, float& zero) {
  return number_fields_dialog("Indexing input file:", {{"Wavelength (A):", &wavelength}, {"Zero shift:", &zero}},
                              {{"Title:", &title}});
}

// A front end's dialog with its guide beside it when the help files are
// shown: the guide closed after OK or Cancel, left open when a field held
// no number (a guide of an edited file stays when the help files are not
// shown).
bool with_guide(curvidex_params& p, void (*guide)(curvidex_params&, const Text_Hooks&), int& window,
                const std::function<Dialog_End()>& dialog) {
  const bool shown = session().settings.help_file;
  if (shown) guide(p, guide_hooks());
  const Dialog_End end = dialog();
  if (shown && end != Dialog_End::unreadable) close_text_window(window);
  return end == Dialog_End::accepted;
}

Front_End_Io front_end_io(curvidex_params& p) {
  Front_End_Io io;
  io.run = run_io(p);
  io.dicvol_dialog = [&p](Dicvol_Params& d) {
    return with_guide(p, windic_ins_affichage, p.plot.dicvol_guide_window, [&d] { return dialog_box_dicvol_fields(d); });
  };
  // The spacing type offered is the plot's: 2theta or d.
  io.treor_dialog = [&p](Treor_Params& t) {
    const int spacing = plot_spacing_type(p);
    return with_guide(p, treor_ins_affichage, p.plot.treor_guide_window, [&t, spacing] { return dialog_box_treor_fields(t, spacing); });
  };
  io.small_dialog = small_dialog;
  io.indexing_dialog = dialog_box_indexing_fields;
  io.propscan_dialog = dialog_box_propscan;
  io.ask = [](const std::string& q, const std::string& title) { return curvidex_ask(q, title); };
  io.now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  };
  return io;
}

// The radiation of the WAVE line: the doublet chosen in the peak-threshold
// dialog, whatever made the list.
int search_radiation(const curvidex_params& p) { return p.dialogs.doublet_mode; }

}  // namespace

bool editor_console_arguments(curvidex_params& p, std::vector<std::string>& args) {
  return get_dos_arguments(p, session().settings.editor_program.program_slot, args, run_io(p));
}

bool external_menu(curvidex_params& p, int code) {
  Curvidex_Session& s = session();
  Plot_Settings_Type& set = s.settings;
  if (code == 2023) {
    if (!own_redo(p)) return false;
    program_log(p, "> Execute REDO instruction: " + p.state.command.redo_command);
    redo_command(p, set, run_io(p));
    after_run(p);
    return true;
  }
  static const char* const edit_kinds[] = {"*.*", "*.pcr", "*.pik", "*.dic", "*.inp", "*.ito", "*.sat"};
  if (code >= 903 && code <= 909) {
    static const char* const logged[] = {" Select and edit a file",       "> Select and edit a PCR file",
                                         "> Select and edit a PIK file",  "> Select and edit a DIC file",
                                         "> Select and edit a TREOR file", "> Select and edit a ITO file",
                                         "> Select and edit a SAT file"};
    program_log(p, logged[code - 903]);
    edit_file(p, set, edit_kinds[code - 903], run_io(p));
    after_run(p);
    return true;
  }
  if (code >= 910 && code <= 913) {
    const Pattern_Store_Type& st = p.store;
    const int k = code - 909;
    if (k <= st.User_file_extension.size() && k <= st.User_file_name.size())
      program_log(p, "> Select and edit a " + right_trimmed(left_adjusted(st.User_file_extension(k))) + " " +
                         right_trimmed(left_adjusted(st.User_file_name(k))));
    edit_user_file(p, set, code - 909, run_io(p));
    after_run(p);
    return true;
  }
  if (code >= 930 && code <= 941) {
    static const char* const ordinal[] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th"};
    const int k = code - 929;
    std::string label = k <= p.store.user_prog_name.size() ? p.store.user_prog_name(k) : std::string();
    label.resize(16, ' ');
    program_log(p, std::string("> Run ") + ordinal[k - 1] + " program defined by the user: " + label);
    run_progr(p, set, k, run_io(p));
    after_run(p);
    return true;
  }
  switch (code) {
    case 914:
      program_log(p, "> Edit the Curvidex.set file");
      edit_curvidex_set(p, set, run_io(p), [] { rw_control(session(), gui::kit_close); });
      return true;
    case 917:
      program_log(p, "> Run Rietveld Pravelin program");
      run_pravelin(p, set, run_io(p));
      after_run(p);
      return true;
    case 918:
      program_log(p, "> Run Pravelin (console version) in sequential mode");
      run_sequential(p, set);
      return true;
    case 919:
    case 920:
    case 921:
    case 922: {
      static const char* const kinds[] = {"seq", "hkl", "dis", "mic"};
      static const char* const logged[] = {
          "> Display refined parameters after Pravelin sequential mode",
          "> Display hkl features from sequential refinement with Pravelin",
          "> Display interatomic distances from sequential refinement with Pravelin",
          "> Display microstructural parameters from sequential refinement with Pravelin"};
      program_log(p, logged[code - 919]);
      select_pvseq_file(p, kinds[code - 919]);
      return true;
    }
    case 923:
      program_log(p, "> Run DICVOL program");
      calcul_dicvol(p, set, run_io(p));
      after_run(p);
      return true;
    case 924:
      program_log(p, "> Run TREOR program");
      calcul_treor(p, set, run_io(p));
      after_run(p);
      return true;
    case 925:
      program_log(p, "> Run ITO program");
      calcul_ito(p, set, run_io(p));
      after_run(p);
      return true;
    case 926:
      program_log(p, "> Run SuperCell program");
      calcul_supercell(p, set, run_io(p));
      after_run(p);
      return true;
    case 942:
      program_log(p, "> Run selected EXE program.");
      select_exe_file_to_run(p, "exe", run_io(p));
      after_run(p);
      return true;
    case 943:
      program_log(p, "> Define applications for Curvidex.");
      define_system_applications(p, set, browse_dialog_box, program_sinks(p));
      return true;
    case 2020:
      program_log(p, "> Launch Latti_view for structure visualisation");
      launch_lattiview(p, "manu", run_io(p));
      p.state.command.redo_after_refinement = false;
      after_run(p);
      return true;
    default:
      return false;
  }
}

// 411, 412: the background of the last search ("background.xy" of the
// current folder, where the search writes it) kept there for the indexing
// program as the data file's name, without its folder and cut at its last
// dot, followed by "_background.xy".  A name without a dot keeps none; a
// copy that fails is not said (the indexing dialog opens in any case).
void keep_search_background(curvidex_params& p) {
  const int k = p.state.selection.selected_pattern;
  if (k < 1 || k > p.store.data_file_features.size()) return;
  const std::string data(korv::trimmed(p.store.data_file_features(k).full_path));
  const std::string name(korv::file_part(data));
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  const std::string here = korv::os::current_directory();
  const std::filesystem::path folder(here.empty() ? "." : here);
  const std::string target = (folder / (name.substr(0, dot) + "_background.xy")).string();
  p.state.files.background_file_name = target;
  std::string reason;
  copy_file_replacing((folder / "background.xy").string(), target, reason);
}

// 411-416 without the peaks their program needs: the box of the Points
// menu (exclamation icon) and true; the automatic peaks and the selected
// points count each.
bool indexing_export_refused(curvidex_params& p, int code) {
  const int found = p.state.modes.nb_peaks, picked = p.state.modes.nb_selected_points;
  const char* why = nullptr;
  if (found == 0 && picked == 0)
    why = code >= 415 ? "!No selected points !" : "!No selected peaks !";
  else if (code == 414 && p.state.x.x_space != 1)
    why = "! Data have to be displayed in 2theta!";
  else if ((code == 413 || code == 414) && found < 20 && picked < 20)
    why = code == 413 ? "!20 selected peaks are necessary to run ITO!" : "!20 selected peaks are necessary to run McMaille!";
  if (!why) return false;
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, why, "Curvidex message:");
  return true;
}

bool front_end_menu(curvidex_params& p, int code) {
  if (code < 411 || code > 416) return false;
  Curvidex_Session& s = session();
  Front_End_State& f = front_ends();
  const Peak_List peaks = plot_peaks(p);
  const Front_End_Io io = front_end_io(p);
  switch (code) {
    case 411:
      program_log(p, "> Save selected points for DICVOL06");
      if (indexing_export_refused(p, code)) return true;
      keep_search_background(p);
      dialog_box_dicvol06(p, s.settings, f.dicvol, peaks, search_radiation(p), io);
      after_run(p);
      return true;
    case 412:
      program_log(p, "> Save selected points for TREOR");
      if (indexing_export_refused(p, code)) return true;
      keep_search_background(p);
      dialog_box_treor(p, s.settings, f.treor, peaks, search_radiation(p), io);
      after_run(p);
      return true;
    case 413:
      program_log(p, "> Save selected points for ITO");
      if (indexing_export_refused(p, code)) return true;
      dialog_box_ito(p, f.ito_zero, peaks, io);
      return true;
    case 414:
      program_log(p, "> Save selected points for McMaille (black box mode");
      if (indexing_export_refused(p, code)) return true;
      dialog_box_mcmaille(p, f.mcmaille_zero, peaks, io);
      return true;
    case 415:
      program_log(p, "> Save selected points as SuperCell points");
      if (indexing_export_refused(p, code)) return true;
      save_as_supercell_file(p, f.supercell, peaks, dialog_box_supercell,
                             [](supercell_module& q) { return q.kvt == 0 ? dialog_box_kvt_0(q) : dialog_box_kvt_1(q); },
                             io);
      return true;
    case 416:
      program_log(p, "> Save selected points as Propscan points");
      if (indexing_export_refused(p, code)) return true;
      save_as_propscan_file(p, s.settings, f.propscan, search_peaks(p), io);
      return true;
    default:
      return false;
  }
}

bool reflections_text_menu(curvidex_params& p, int code) {
  if (code != 800) return false;
  open_reflections_file(p, run_io(p));
  if (p.state.command.read_ok) program_redraw(p);
  return true;
}

void run_picked_file(curvidex_params& p, const char* kind) {
  select_exe_file_to_run(p, kind, run_io(p));
  after_run(p);
}

// Microstructure curves held: by the menu's readers, or read from the
// command line (codes 201-204; Williamson-Hall unless size-strain).
bool microstructure_shown(const curvidex_params& p) {
  if (p.state.kind.microstructure_plot) return true;
  if (p.state.selection.nb_patterns < 1 || p.store.data_file_features.size() < 1) return false;
  const int code = p.store.data_file_features(1).format_code;
  return code >= 201 && code <= 204;
}

bool microstructure_menu(curvidex_params& p, int code) {
  Data_Kind_State& k = p.state.kind;
  switch (code) {
    case 508:
    case 510: {
      // The log line follows the change.
      const bool whp = code == 508;
      if (!microstructure_shown(p) || !k.ass_plot == whp) return true;
      whp ? change_from_ass_to_whp(p) : change_from_whp_to_ass(p);
      k.microstructure_plot = true;
      k.whp_plot = whp;
      k.ass_plot = !whp;
      // A curve computed on the other plot (a fitted line) is not carried over.
      p.state.selection.calc_pattern = 0;
      p.state.results.extra_curve_offset = 0;
      program_redraw(p);
      modification_menus(p);
      program_log(p, whp ? " > Change from a ASS to a WHP plot" : " > Change from a WHP to a ASS plot");
      return true;
    }
    case 509:
    case 511: {
      // The log line follows the save (or its cancelled dialog).
      const bool whp = code == 509;
      if (!microstructure_shown(p) || !k.ass_plot != whp) return true;
      gui::FileRequest r;
      r.title = whp ? "Save data as a file for a Williamson Hall plot" : "Save data as a file for a Average Size-Strain plot";
      r.filter = whp ? "WHP file|*.WHP" : "ASS file|*.ASS";
      r.flags = gui::file_save | gui::file_prompt;
      std::string& previous = p.state.files.mic_saved_file_name;
      r.start_name = blank(previous) ? p.state.dirs.data_dir : previous;
      std::string name;
      if (gui::select_file(r, name)) {
        previous = name;
        save_as_mic_file(p, name, program_sinks(p));
      }
      program_log(p, whp ? " > Save data as a WHP file" : " > Save data as a ASS file");
      return true;
    }
    default:
      return false;
  }
}

void reload_profile_file(curvidex_params& p) {
  program_log(p, "> Reload PRF file");
  Plot_View_State_Type& v = p.state;
  if (v.selection.nb_patterns < 1 || p.store.data_file_features.size() < 1) return;
  Result_Files_State& r = v.results;
  r.file_to_read = p.store.data_file_features(1).full_path;
  if (v.kind.prf_file) r.format_to_read = 101;
  if (v.kind.jana_prf_file) r.format_to_read = 102;
  program_log(p, "          format   : " + std::to_string(r.format_to_read));
  program_log(p, "          file name: " + r.file_to_read);
  effacer_ecran(p);
  v.selection.nb_patterns = v.selection.nb_files_on_screen = 0;
  r.keep_plot_range = true;
  Profile_Io io;
  io.report = program_sinks(p);
  io.select_plot_type = select_plot_type;
  lecture_rietveld_file(p, session().settings, io);
  if (v.command.read_ok) program_redraw(p);
}

void read_cif_pattern(curvidex_params& p, bool rewind) {
  p.state.kind.profile_file_shown = false;
  if (rewind) cif_profile_rewind();
  Profile_Io io;
  io.report = program_sinks(p);
  lecture_fichier_cif_profile(p, io);
}

bool sequential_browse(curvidex_params& p, int code) {
  const Data_Kind_State& k = p.state.kind;
  if ((code == 2013 || code == 2014) && !p.readers.single_crystal_mode && (k.seq_hkl_plot || k.seq_mic_plot)) {
    if (plot_following_hkl(p, code == 2013 ? -1 : 1, seq_io(p))) program_redraw(p);
    return true;
  }
  if (code == 2018 || code == 2019) {
    program_log(p, code == 2018 ? "> Display evolution of previous interatomic distance coming    from sequential "
                                  "Pravelin refinements"
                                : "> Display evolution of next interatomic distance coming     from sequential "
                                  "Pravelin refinements");
    // Without a distances plot there is no neighbouring distance to show.
    if (k.seq_dist_plot && plot_next_dist(p, code == 2018 ? -1 : 1, seq_io(p))) program_redraw(p);
    return true;
  }
  return false;
}

}  // namespace curvidex_classic
