// The run sequence of layerfault.
#include "layerfault_run.h"

#include <cmath>
#include <ctime>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "layerfault_atom_checks.h"
#include "layerfault_dump.h"
#include "layerfault_engine_state.h"
#include "layerfault_fit.h"
#include "layerfault_template.h"
#include "layerfault_viewer.h"
#include "layerfault_writer.h"
#include "layerfault_load.h"
#include "layerfault_model.h"
#include "layerfault_reader.h"
#include "layerfault_sadp.h"
#include "layerfault_scattering_data.h"
#include "layerfault_stacking.h"
#include "layerfault_symmetry_tests.h"

namespace layerfault {

Run_State run;

namespace {

void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

// The stop of every ending: the prompt, then one line of standard input
// (end of input counts as Enter).
void wait_enter_key() {
  korv::io::write_line(korv::io::stdout_unit, " => Press <Enter> to finish ...");
  std::string line;
  korv::io::read_line(korv::io::stdin_unit, line);
}

// Listing and console at once.
void both(const std::string& text) {
  console(text);
  if (korv::io::unit_connected(OUT_UNIT)) korv::io::write_line(OUT_UNIT, text);
}

}  // namespace

std::string sfc_file_name(const std::string& suite_dir) {
  const char sep = korv::io::path_separator();
  // The suite folder's table when the folder is named, found or not; else
  // the working directory's.
  const std::string dir(korv::trimmed(suite_dir));
  if (dir.empty()) return "data.sfc";
  const bool ends = dir.back() == sep || dir.back() == '/' || dir.back() == '\\';
  return ends ? dir + "data.sfc" : dir + sep + "data.sfc";
}

std::string file_code_of(const std::string& input_file) {
  // The file part's dots and "_new" only: the folder's are kept.
  std::string code(korv::before_first_dot(korv::trimmed(input_file)));
  const size_t fresh = code.find("_new", korv::file_part_start(code));
  if (fresh != std::string::npos) code = code.substr(0, fresh);
  return code;
}

std::string output_name(const std::string& ext) {
  if (model.replace_files) return run.file_code + ext;
  return run.output_stem + ext;
}

bool open_output(int unit, const std::string& name) {
  if (korv::io::unit_connected(unit)) {
    console(" => ERROR: unit " + std::to_string(unit) + " is in use; " + name + " cannot be written");
    return false;
  }
  korv::io::OpenSpec how;
  how.status = korv::io::FileStatus::Replace;
  how.action = korv::io::FileAction::Write;
  const int st = korv::io::open_unit(unit, name, how);
  if (st != korv::io::io_ok) {
    console(" => ERROR: the file " + name + " cannot be created: " + korv::io::iostat_text(st));
    return false;
  }
  return true;
}

namespace {

// The files the run reads: the job, the scattering factors and the data of
// a fit.
std::vector<std::string> run_inputs() {
  const StackingModel& m = model;
  std::vector<std::string> in = {std::string(korv::trimmed(run.input_file)), run.sfc_file};
  if (m.calc_mode == MODE_LMA) {
    in.emplace_back(korv::trimmed(m.pattern_file));
    for (int k = 1; k <= m.n_streaks && k <= m.streak_file.size(); ++k) in.emplace_back(korv::trimmed(m.streak_file(k)));
    for (int k = 1; k <= m.n_bgr_patt && k <= m.bgr_file.size(); ++k) {
      in.emplace_back(korv::trimmed(m.bgr_file(k)));
      in.emplace_back(korv::trimmed(m.bgr_hkl_file(k)));
    }
  }
  return in;
}

// The files the run may write: the listing, the patterns, the viewer
// files, the diffraction picture and the refined job.  The refined job of
// a job read from code_new.flts is that job itself, written anew with the
// one read kept as code_new.flts.bak: it is not counted.
std::vector<std::string> run_outputs() {
  const StackingModel& m = model;
  std::vector<std::string> out = {run.output_file};
  for (const char* ext : {".dat", ".prf", ".lvs", "_flts.cif", "_flts.vesta"}) out.push_back(output_name(ext));
  std::string sadp = run.output_stem + ".sadp";
  bool named = true;
  if (model.replace_files) MAKE_FNAME(run.input_file, sadp, ".sadp", named, true);  // as the picture is named
  out.push_back(sadp);
  const std::string stem = m.replace_files ? run.file_code : run.output_stem;
  for (int k = 1; k <= m.n_streaks && k <= m.h_streak.size(); ++k)
    out.push_back(stem + "_" + std::to_string(m.h_streak(k)) + "_" + std::to_string(m.k_streak(k)) + "_" +
                  std::to_string(k) + ".prf");
  const std::string refined = run.file_code + "_new.flts";
  if (!korv::io::same_file(refined, korv::trimmed(run.input_file))) out.push_back(refined);
  return out;
}

// The first input named like an output ("" when none).
std::string input_named_like_an_output() {
  const std::vector<std::string> out = run_outputs();
  for (const std::string& in : run_inputs())
    for (const std::string& o : out)
      if (!in.empty() && korv::io::same_file(in, o)) return in;
  return {};
}

}  // namespace

bool close_output(int unit, const std::string& name) {
  if (korv::io::close_unit(unit) == korv::io::io_ok) return true;
  console(" => ERROR: the file " + name + " could not be written; an older file of that name is kept");
  return false;
}

std::string cpu_time_line(float elapsed) {
  const int minutes = static_cast<int>(elapsed / 60.0f);
  const float seconds = (elapsed / 60.0f - static_cast<float>(minutes)) * 60.0f;
  return korv::io::fmt("(a,i4,a,f8.4,a)", " => Total CPU-time: ", minutes, " minutes and ", seconds, " seconds");
}

void WRITE_BANNER(int unit) {
  const std::string rule = " " + std::string(54, '_');
  auto line = [&](std::string_view text) { korv::io::write_line(unit, korv::fixed_text(text, 55)); };
  line(rule);
  line("");
  line("               _______ LAYERFAULT 2016 _______             ");
  line(rule);
  line(rule);
  line("");
  line("        A computer program based on Layrix for         ");
  line("          refining faulted layered structures          ");
  line("");
  line("   Program of the korv crystallographic suite");
  line("      by the korv developers");
  line("");
  line("   Diffraction of faulted layer stacks after");
  line("      M. M. J. Treacy, J. M. Newsam and M. W. Deem,");
  line("      Proc. R. Soc. Lond. A 433 (1991) 499-520,");
  line("      with the random stacking of S. Hendricks and");
  line("      E. Teller, J. Chem. Phys. 10 (1942) 147-167;");
  line("      refinement by Levenberg-Marquardt least squares");
  line("");
  korv::io::write_line(unit, "                   [version: July. 2016]                ");
  line(rule);
  korv::io::write_line(unit, "");
  korv::io::write_line(unit, "");
}

int run_layerfault(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    console("Usage: layerfault [FILE.flts]            simulate or refine the job of FILE.flts");
    console("       layerfault FILE.cif NLAYERS HEIGHT  write the template FILE.flts from a CIF");
    console("  NLAYERS: the number of layer types; HEIGHT: the layer height as a fraction of c;");
    console("  without arguments the program asks for the .flts file.");
    return 0;
  }
  run = Run_State{};
  fit = Fit_State{};
  double h_value = 0.0;
  reset_program_state();
  reset_engine_state();

  // Start-up: the scattering-factor file and the command line.
  run.suite_dir = korv::os::get_environment("PRAVELIN");
  run.sfc_file = sfc_file_name(run.suite_dir);
  const bool args_given = !args.empty();
  if (args_given) run.input_file = args[0];
  WRITE_BANNER();

  // A CIF file given with a layer count and a height: a template .flts file.
  const size_t dot = korv::first_name_dot(run.input_file);
  if (args_given && dot != std::string::npos && run.input_file.substr(dot) == ".cif") {
    int n = 0;
    float h = 0.0f;
    if (args.size() < 3 || korv::io::read_list_int(args[1], n) != korv::io::io_ok ||
        korv::io::read_list_real(args[2], h_value) != korv::io::io_ok) {
      console(" => ERROR: a CIF file needs the number of layer types and the layer height (fraction of c):");
      console("    layerfault file.cif n h");
      wait_enter_key();
      return 1;
    }
    h = static_cast<float>(h_value);
    if (!build_model_from_cif(run.input_file, n, h)) {
      wait_enter_key();
      return 1;
    }
    console(" => Structure input file is read: " + run.input_file);
    LOAD_ENGINE_MODEL();
    const std::string name = run.input_file.substr(0, dot) + ".flts";
    if (!write_flts_file_safely(name)) {
      wait_enter_key();
      return 1;
    }
    console(" => Layerfault input file is written: " + name);
    wait_enter_key();
    return 0;
  }
  if (!args_given) {
    korv::io::write_text(korv::io::stdout_unit, " => Enter the complete name of the structure input file: ");
    korv::io::flush_unit(korv::io::stdout_unit);
    std::string answer;
    korv::io::read_line(korv::io::stdin_unit, answer);
    run.input_file = std::string(korv::trimmed(korv::adjustl(answer)));
  }

  const std::clock_t start = std::clock();
  if (!korv::io::file_exists(run.sfc_file)) {
    console(" => ERROR: the scattering-factor file " + run.sfc_file + " cannot be opened");
    wait_enter_key();
    return 1;
  }
  engine.sf_file_name = run.sfc_file;
  run.file_code = file_code_of(run.input_file);

  bool ok = true;
  // An input that is no regular file is refused by the reader without being
  // opened; as any input that cannot be read, it leaves the banner listing.
  read_flts_file(run.input_file, ok);
  // The listing: code.out with REPLACE_FILES, else the first free codeN.out.
  bool named = false;
  MAKE_FNAME(run.file_code, run.output_file, ".out", named, model.replace_files);
  if (named) run.output_stem = run.output_file.substr(0, run.output_file.size() - 4);
  if (named) {
    if (const std::string in = input_named_like_an_output(); !in.empty()) {
      console(" => ERROR: the file " + in + " is named like a file the run writes: refused, nothing written");
      named = false;
    }
  }
  if (!named || !open_output(OUT_UNIT, run.output_file)) {
    wait_enter_key();
    return 1;
  }
  engine.output_root = run.output_stem;
  WRITE_BANNER(OUT_UNIT);
  // An input that could not be read leaves a listing of the banner only.
  if (flts.read_error) {
    console(" => ERROR in " + std::string(korv::trimmed(run.input_file)) + ": " +
            std::string(korv::trimmed(flts.read_error_text)));
    close_output(OUT_UNIT, run.output_file);
    wait_enter_key();
    return 1;
  }
  console(" => Structure input file read in");
  LOAD_ENGINE_MODEL();
  run.ok = ok;

  // The checks and preparations of the engine, in their order.
  auto step = [&](bool good) {
    if (run.ok) run.ok = good;
    return run.ok;
  };
  [&] {
    if (!run.ok) return;
    if (!step(READ_SFC_FILE())) return;
    const bool optimizer = model.calc_mode == MODE_LOCAL_OPTIMIZER;
    if (model.calc_mode != MODE_SIMULATION && model.calc_mode != MODE_LMA && !optimizer) return;
    classify_refined_items();
    // The observed data of a fit; a fit on data that cannot be read stops here.
    if (model.calc_mode != MODE_SIMULATION && !step(read_observed_data())) return;
    if (!step(GET_G())) return;
    if (model.generate_sequence && !step(GETLAY())) return;
    SET_RECIP_METRIC();
    SET_LAYER_FACTORS();
    // The threshold and symmetry samples of OPTIMZ need the scaled
    // positions; the overlap check needs OPTIMZ's table of the transitions.
    SCALE_ATOM_COORDS();
    bool good = true;
    OPTIMZ(good);
    if (engine.sequence_conflict) return;  // the run stops after the prompt
    if (!step(good)) return;
    SYMMETRY_STEP(good);
    if (!step(good)) return;
    DUMP(run.input_file, OUT_UNIT);
    CHECK_ATOM_OVERLAPS();
    if (optimizer)
      console(" => Problems reading mode : LOCAL_OPTIMIZER is not available; use LMA");
    else if (model.calc_mode == MODE_SIMULATION)
      RUN_SIMULATION();
    else
      RUN_REFINEMENT();
    if (model.n_bgr_patt >= 1) {
      both(korv::io::fmt("(a,f8.3,a)", " => Percentage area of Main Phase: ", fit.phase_percent(17), " %"));
      for (int j = 1; j <= model.n_bgr_patt; ++j)
        both(korv::io::fmt("(a,i2,a,f8.3,a)", "        \"       \"    of Phase #", j, ": ", fit.phase_percent(j), " %"));
    }
    if (model.lvs_seq) {
      const std::string name = output_name(".lvs");
      console(" => Writing LVS and VESTA files of code: " + run.file_code);
      if (open_output(LVS_UNIT, name)) {
        const bool written = WRITE_VIEWER_FILES(LVS_UNIT);
        if (!close_output(LVS_UNIT, name) || !written) run.ok = false;
      } else {
        run.ok = false;
      }
    }
    run.completed = true;
  }();
  if (engine.sequence_conflict) {
    // No closing lines: the prompt, and the listing as it stands.
    close_output(OUT_UNIT, run.output_file);
    wait_enter_key();
    return 1;
  }
  // The local optimizer computes nothing it was asked for: its run, tail
  // and all, ends abnormally.
  if (model.calc_mode == MODE_LOCAL_OPTIMIZER) run.ok = false;

  // Closing.
  const float elapsed = static_cast<float>(std::clock() - start) / static_cast<float>(CLOCKS_PER_SEC);
  if (korv::io::unit_connected(OUT_UNIT)) korv::io::write_line(OUT_UNIT, cpu_time_line(elapsed));
  if (!close_output(OUT_UNIT, run.output_file)) run.ok = false;
  const bool normal = run.ok && run.completed;
  console(normal ? " => LAYERFAULT ended normally...." : " => LAYERFAULT was terminated abnormally!");
  console(cpu_time_line(elapsed));
  wait_enter_key();
  return normal ? 0 : 1;
}

}  // namespace layerfault
