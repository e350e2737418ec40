/*
 * Turns a CIF, a buffer list or a converter instruction file into one job model, held in
 * refine::Job, and writes it as the control file Output_Code + ".pcr". Run_Ciforge drives it: the
 * input readers fill Ciforge_State and the patterns, Extract_Phase adds each structure,
 * Set_Profile_Defaults gives each pattern its starting profile, and the writer comes last. The
 * steps report failure through Ciforge_State.Error or a returned reason, so the caller must test
 * after each one. The order matters: the patterns must exist before a phase writes its cell into
 * them, and phases must be extracted in rising number because their atoms share one array.
 */
#include "ciforge_program.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korv_atoms.h"
#include "korv_file_names.h"
#include "korv_crystal_metrics.h"
#include "korv_crystal_metrics_adp.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_identify.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_dispatch.h"
#include "korv_structure_files_lines.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_model_defaults.h"
#include "refine_profile_hooks.h"
#include "refine_resolution.h"

namespace ciforge {

// Run_Ciforge replaces the whole state at its start, while Extract_Phase clears only the error
// part. The phase list is appended to when a buffer is read, so a run relies on that first reset.
Ciforge_State_Type Ciforge_State;

namespace {

namespace io = korv::io;
namespace fs = std::filesystem;
using refine::Job;

constexpr const char* Title_Head = "COMM  Phases extracted from file: ";
// The per-pattern settings are written to all 16 slots, whatever the number of structure files
// turns out to be.
constexpr int Phase_Slots = 16;

// Phase-pattern value slots of the job model.
constexpr int S_Scale = 1, S_Bov = 2, S_U = 3, S_V = 4, S_W = 5, S_Cell = 6, S_Pref1 = 12, S_Pref2 = 13,
              S_Asy1 = 14, S_X = 15, S_Y = 16, S_Shape1 = 17, S_Str1 = 18, S_Str2 = 19;
constexpr int Bkg_First = 14;  // first background coefficient of a pattern

// Carriage returns go too, so a line from a file with CRLF ends gives the same name as one with LF
// ends.
std::string rtrim(std::string_view s) {
  const size_t e = s.find_last_not_of(" \t\r\n");
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
std::string ltrim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}
std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string i3(int n) { return io::fmt("(i3)", n); }

// Only records the failure: the calling function must still return by itself. The text is cut to
// 180 characters, and a second call replaces the first message.
void fail(const std::string& message) {
  Ciforge_State.Error = true;
  Ciforge_State.Error_Message = rtrim(message.substr(0, 180));
}

// The extension of the file part without its dot, lower-cased.
std::string extension_of(std::string_view name) { return lower(std::string(korv::extension_of(name, false))); }
// The name without the extension of its file part.
std::string stem_of(std::string_view name) { return std::string(korv::without_extension(name)); }

refine::Refine_Pattern_Type& pattern(int n) { return Job.Patterns(n); }

// A job model of npatt patterns and 16 phase slots at its starting values.
bool make_job_model(int npatt) {
  std::string why;
  Job = refine::Job_Model_Type{};
  if (!refine::Create_Job_Model(Job, npatt, Phase_Slots, 0, {}, &why)) {
    fail(why);
    return false;
  }
  // NPATT is set on both sides of the reset, so that it holds npatt on return whatever the reset
  // does to it.
  refine::Run_Dimensions.NPATT = npatt;
  refine::Reset_Model_Data();
  refine::Run_Dimensions.NPATT = npatt;
  return true;
}

void set_title(const std::string& name) {
  // The head takes 34 of the 150 characters, which leaves 116 for the name; a longer one loses its
  // end.
  korv::set_text(Job.Options.Title, (Title_Head + rtrim(name)).substr(0, 150));
}

// The whole file, to be read as a stream; a file that is no regular file (a
// FIFO, a folder, a device) is refused, naming why, before it is opened.
bool open_input(std::istringstream& in, const std::string& file) {
  if (const std::string why = io::input_file_refusal(file); !why.empty()) {
    fail(" Error opening the file: " + rtrim(file) + " (" + why + ")");
    return false;
  }
  const int read = io::open_text_stream(file, in);
  if (read == io::io_no_file || read == io::io_open_failed) fail(" Error opening the file: " + rtrim(file));
  else if (read != io::io_ok) fail(" Error opening the file: " + rtrim(file) + " (" + io::iostat_text(read) + ")");
  return read == io::io_ok;
}

// Lines of a buffer file into the phase list.
void read_buffer_lines(std::istream& in, int screen) {
  // Adds one phase per line and stops at the first bad one; names already added stay in the list,
  // so callers must test Error. Reading also ends silently after Max_Phase_Files lines. One
  // newline after the last name is harmless, but "a.cif" followed by an empty line fails on that
  // second line. An empty buffer gives 0 phases without an error.
  std::string line;
  int n = 0;
  while (n < Max_Phase_Files && std::getline(in, line)) {
    const std::string name = rtrim(line);
    std::error_code ec;
    // every line names a file, a blank one too (which names none)
    if (name.find_first_not_of(' ') == std::string::npos) {
      fail(" The file: " + name + "  does not exist!");
      return;
    }
    if (const std::string why = io::input_file_refusal(name); !why.empty()) {
      fail(" The file: " + name + " cannot be read: " + why);
      return;
    }
    // The overload with an error code makes a failing query count as "not a regular file" instead
    // of throwing.
    if (!fs::is_regular_file(name, ec)) {
      fail(" The file: " + name + "  does not exist!");
      return;
    }
    ++n;
    io::write_line(screen, " => Phase #" + i3(n) + "  file: " + name);
    Ciforge_State.Phase_Files.push_back(name);
  }
  io::write_line(screen, " => TOTAL number of phases: " + i3(n));
}

// The next line that is neither blank nor a comment, left-adjusted.
bool significant_line(std::istream& in, std::string& out) {
  std::string line;
  while (std::getline(in, line)) {
    // Trimming comes before the test, so an indented "!" or "#" line is a comment as well. The
    // output is overwritten by skipped lines too and means nothing when false is returned.
    out = ltrim(rtrim(line));
    if (out.empty() || out[0] == '!' || out[0] == '#') continue;
    return true;
  }
  return false;
}

// "NAME i j" after a keyword: the name up to its first blank and two
// integers in free format.
bool name_and_two_integers(const std::string& text, std::string& name, int& a, int& b) {
  // "d1.dat 10,0" gives the name "d1.dat" and the integers 10 and 0. Only a blank ends the name,
  // while blanks, commas and tabs all separate the integers. Text after the second integer is
  // ignored, and fewer than two words there return false.
  const std::string t = ltrim(text);
  const size_t blank = t.find(' ');
  name = t.substr(0, blank);
  if (blank == std::string::npos) return false;
  std::vector<std::string> words;
  std::string rest = t.substr(blank);
  for (char& c : rest)
    if (c == ',' || c == '\t') c = ' ';
  size_t i = 0;
  while (words.size() < 2) {
    i = rest.find_first_not_of(' ', i);
    if (i == std::string::npos) return false;
    // At the last word no blank follows and find gives npos; the minimum turns that into the end
    // of the text, so the next search starts in range.
    const size_t j = std::min(rest.find(' ', i), rest.size());
    words.push_back(rest.substr(i, j - i));
    i = j;
  }
  return io::read_list_int(words[0], a) == io::io_ok && io::read_list_int(words[1], b) == io::io_ok;
}

// Starting values that follow from the IRF line. A negative job selects its own unit and profile
// number, and that profile number is copied to every phase slot so that pattern and phases agree.
// The background set here is provisional: data_line_settings takes it back for integrated
// intensities.
void irf_line_settings(int n, const std::string& name, int res, int job) {
  refine::Refine_Pattern_Type& p = pattern(n);
  korv::set_text(p.IRF_File_Name, name);
  p.Res = res;
  p.Job = job;
  if (job < 0) p.Uni = 1;
  p.Npr = job < 0 ? 9 : 7;
  for (int k = 1; k <= Phase_Slots; ++k) {
    p.Phase(k).Npr = p.Npr;
    p.Phase(k).Contribution = 1;
  }
  p.Nba = 5;
  p.Bkg_Sign = -1;  // Chebyshev polynomials
  p.Pattern_Values(Bkg_First) = 100.0f;
}

// Has to run after irf_line_settings for the same pattern: for integrated intensities it undoes
// the background set there, taking Nba from 5 to 0 and the first coefficient from 100 to 0. In the
// other order the background would come back.
void data_line_settings(int n, const std::string& name, int ins, int integrated) {
  refine::Refine_Pattern_Type& p = pattern(n);
  p.Ins = ins;
  if (integrated != 0) {
    p.Int = 1;
    for (int k = 1; k <= Phase_Slots; ++k) p.Phase(k).Irf = 4;
    p.Nba = 0;
    p.Bkg_Sign = 1;
    p.Pattern_Values(Bkg_First) = 0.0f;
    p.Nex = 0;
  } else {
    p.Nex = 2;
  }
  p.Wdt = 15.0f;
  p.Cthm = 0.0f;
  p.muR = {};
  p.Rpolarz = 0.0f;
  p.AsyLim = 180.0f;
  p.Thmin = 4.0f;
  p.Step = 0.02f;
  p.Thmax = 120.0f;
  p.W_PAT = 1.0f;
  p.Pattern_Flag = 1;
  korv::set_text(p.Data_File_Name, korv::without_extension(name));
  // The data file's name is kept in two fields, and the extension is cut to 6 characters.
  korv::set_text(p.Data_File_Ext, korv::extension_of(name).substr(0, 6));
}

// Touches patterns 1 to npatt only, so the caller passes the final count. The single-pattern
// layout is chosen for exactly one pattern.
void global_settings(int npatt) {
  refine::Run_Options_Type& o = Job.Options;
  o.Single_Layout = npatt == 1;
  for (int n = 1; n <= npatt; ++n) {
    refine::Refine_Pattern_Type& p = pattern(n);
    p.Nsc = p.Iwg = p.Ls1 = p.Ls2 = p.Ls3 = p.Hkl = p.Fou = p.Ana = 0;
    p.Nor = 1;
    p.Prf = 3;
  }
  o.Dum = o.NLI = o.Rpa = o.Sym = o.Sho = 0;
  o.Opt = false;
  o.Pcr = 1;
  o.Aut = true;
}

}  // namespace

void Read_Buffer_List(const std::string& file, int screen) {
  std::istringstream in;
  if (!open_input(in, file)) return;
  read_buffer_lines(in, screen);
}

namespace {

// The control file, created now (replacing an older one) so that a failure
// after this leaves it empty; not over a file the run reads.
void Create_Control_File(const std::vector<std::string>& read_files) {
  // When the target is among the files read, it is left alone here and no error is raised, because
  // emptying it would destroy input that Extract_Phase has still to read. Run_Ciforge refuses such
  // a name before the final write. The phase list must be filled before this call for the check to
  // see it.
  const std::string target = Ciforge_State.Output_Code + ".pcr";
  bool read_by_run = false;
  for (const std::string& f : read_files) read_by_run = read_by_run || (!f.empty() && io::same_file(target, f));
  for (const std::string& f : Ciforge_State.Phase_Files) read_by_run = read_by_run || io::same_file(target, f);
  if (!read_by_run) {
    std::string why;
    if (!io::write_file_replacing(target, "", why)) fail(" The control file " + target + " cannot be written: " + why);
  }
}

}  // namespace

void Read_Converter_Instructions(const std::string& file, int screen) {
  std::istringstream in;
  if (!open_input(in, file)) return;
  std::string line;
  std::getline(in, line);
  Ciforge_State.Source_Name = ltrim(rtrim(line));
  // This is a reference, so a change to Source_Name below also changes the name used for the
  // output and the title.
  const std::string& source = Ciforge_State.Source_Name;
  // Four letters are compared, so ".buffer" counts as "buff" while ".cif2" matches nothing and is
  // refused.
  const std::string kind = extension_of(source).substr(0, 4);
  if (kind == "buf" || kind == "buff") {
    std::istringstream buffer;
    if (!open_input(buffer, source)) return;
    read_buffer_lines(buffer, screen);
    if (Ciforge_State.Error) return;
  } else if (kind == "pcr" || kind == "cif" || kind == "res" || kind == "klf") {
    Ciforge_State.Phase_Files = {source};
    // The phase list must take the old name first. For "job.pcr" the phases are read from
    // "job.pcr", the source becomes "job_new.pcr", and the output code below is then "job_new", so
    // the original control file is not the target.
    if (kind == "pcr") Ciforge_State.Source_Name = stem_of(source) + "_new.pcr";
  } else {
    fail(" The source file " + source + " is none of .buf, .cif, .pcr, .res, .klf");
    return;
  }

  if (!std::getline(in, line) || line.find("NPATT") == std::string::npos) {
    fail("Error in the second line, the keyword NPATT is lacking!");
    return;
  }
  int declared = 0;
  {
    // The 5 skips the keyword itself: "NPATT  2" leaves "2", and anything after the next blank is
    // ignored.
    const std::string after = ltrim(line.substr(line.find("NPATT") + 5));
    const std::string word = after.substr(0, after.find(' '));
    if (io::read_list_int(word, declared) != io::io_ok || declared < 1) {
      fail("Error in the second line, the number of patterns after NPATT cannot be read!");
      return;
    }
  }
  const int capacity = refine::Job_Limits{}.Max_Patterns;
  // Checked before the model is built, so that too large a count gets a message naming the line to
  // correct.
  if (declared > capacity) {
    fail("Error in the second line, NPATT " + std::to_string(declared) + " passes the " + std::to_string(capacity) +
         " patterns of a job");
    return;
  }
  if (!make_job_model(declared)) return;

  // n counts the IRF_FILE: lines met and is the number of the current pattern. Lines are taken two
  // at a time, the first looked at for IRF_FILE: and the second for DAT_FILE:; one without its
  // keyword is passed over. Comment lines between them do not count, as significant_line drops
  // them.
  int n = 0;
  bool more = true;
  while (more) {
    if (!significant_line(in, line)) break;
    if (const size_t at = line.find("IRF_FILE:"); at != std::string::npos) {
      // Blocks beyond the declared count are dropped: with NPATT 1 and two blocks, the second
      // IRF_FILE: line makes n 2, it is set back to 1 and reading ends.
      if (++n > declared) {
        n = declared;
        break;
      }
      std::string name;
      int res = 0, job = 0;
      if (!name_and_two_integers(line.substr(at + 9), name, res, job)) {
        fail("Error reading Res and Job for pattern #" + i3(n));
        return;
      }
      irf_line_settings(n, name, res, job);
    }
    if (!significant_line(in, line)) break;
    const size_t at = line.find("DAT_FILE:");
    if (at == std::string::npos) continue;
    // Patterns are numbered from 1, so without this test the settings would go to pattern 0.
    if (n == 0) {
      fail("A DAT_FILE: line stands before the first IRF_FILE: line");
      return;
    }
    std::string name;
    int ins = 0, integrated = 0;
    if (!name_and_two_integers(line.substr(at + 9), name, ins, integrated)) {
      fail("Error reading Instrm and Int for pattern #" + i3(n));
      return;
    }
    data_line_settings(n, name, ins, integrated);
  }
  if (n == 0) {
    fail("No IRF_FILE: line in " + rtrim(file));
    return;
  }
  // The blocks found decide, not the declaration: NPATT 3 with two blocks goes on as a job of 2
  // patterns.
  refine::Run_Dimensions.NPATT = n;
  global_settings(n);
  Ciforge_State.Output_Code = stem_of(source);
  set_title(source);
  // 7. The control file is created now.
  Create_Control_File({file, source});
}

// The job for a CIF or buffer given directly: for the stem "job" the data file is "job.dat" and
// the output "job.pcr". The phase list must already be filled, because the last step compares the
// output name with it before creating the file. An irf_type of 0 means that no instrument file
// will be read.
void Set_One_Pattern_Job(const std::string& stem, const std::string& title_name, int irf_type,
                         const std::string& irf_file, const std::string& source) {
  if (!make_job_model(1)) return;
  set_title(title_name);
  Ciforge_State.Output_Code = stem;
  refine::Run_Options_Type& o = Job.Options;
  refine::Refine_Pattern_Type& p = pattern(1);
  korv::set_text(p.Data_File_Name, stem);
  korv::set_text(p.Data_File_Ext, ".dat");
  korv::set_text(p.IRF_File_Name, irf_file);
  o.Single_Layout = true;
  for (int k = 1; k <= Phase_Slots; ++k) {
    Job.Phases(k).Jbt = 0;
    p.Phase(k).Irf = 0;
    p.Phase(k).Npr = 7;
    p.Phase(k).Contribution = 1;
  }
  p.Res = irf_type;
  p.Job = 0;
  p.Npr = 7;
  p.Nba = 5;
  p.Bkg_Sign = -1;
  p.Nex = 2;
  global_settings(1);
  p.Ins = 10;
  p.Wdt = 15.0f;
  p.Cthm = 0.0f;
  p.muR = {};
  p.AsyLim = 180.0f;
  p.Rpolarz = 0.0f;
  p.Thmin = 4.0f;
  p.Step = 0.02f;
  p.Thmax = 120.0f;
  p.Pattern_Values(Bkg_First) = 100.0f;
  Create_Control_File({source, irf_file});
}

// Reads structure file i, counted from 1, into phase i. All lower phases must have been extracted
// already, and NPATT must be final, since the cell is copied into each pattern.
void Extract_Phase(int i, const std::string& file) {
  Ciforge_State.Error = false;
  Ciforge_State.Error_Message.clear();
  // the text after the last dot of the whole name, folders included
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    fail("Impossible to detect the type of atoms data");
    return;
  }
  // Only three letters after the dot are compared, in lower case, so "x.CIF" and "x.cifx" are both
  // read as CIF.
  const std::string ext = lower(file.substr(dot + 1, 3));
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms;
  if (const std::string why = io::input_file_refusal(file); !why.empty()) {
    fail(" The file " + file + " cannot be read: " + why);
    return;
  }
  // cif a CIF, pcr the phases of a control file, shx a SHELX file, any
  // other extension (.res and .ins too) a keyword structure file
  const std::string mode = ext == "cif" || ext == "pcr" || ext == "shx" ? ext : std::string("klf");
  korv::Read_Structure_File(file, cell, spg, atoms, mode);
  if (korv::StructFiles_Error_Flag) {
    fail(rtrim(korv::StructFiles_Error_Message.substr(0, 150)));
    return;
  }
  // A group read from its operators is written by its tabulated symbol;
  // one that is no tabulated setting cannot be written by a symbol.
  std::string symbol = rtrim(spg.HM_Symbol);
  if (symbol.empty()) {
    korv::Space_Group_Type named = spg;
    if (korv::identify_tabulated_setting(named) > 0) symbol = rtrim(named.HM_Symbol);
  }
  if (symbol.empty()) {
    fail("The space group of " + file + " is no tabulated setting: it has no symbol to write");
    return;
  }

  // The atoms of all phases lie one after another in Job.Atoms. With 12 and 8 atoms in phases 1
  // and 2, phase 3 starts at slot 21, and 5 atoms of its own bring the total to 25.
  int first = 1;
  for (int k = 1; k < i; ++k) first += Job.Phases(k).Nat;
  const int total = first - 1 + atoms.natoms;
  if (!refine::Ensure_Atom_Slots(Job, total)) {
    fail("The phases hold " + std::to_string(total) + " atoms, more than the " +
         std::to_string(Job.Limits.Max_Atoms) + " of a job");
    return;
  }
  refine::Refine_Phase_Type& ph = Job.Phases(i);
  korv::set_text(ph.Phase_Name, file.substr(0, 164));
  ph.Nat = atoms.natoms;
  for (int a = 1; a <= atoms.natoms; ++a) {
    const korv::Atom_Type& at = atoms.atom(a);
    refine::Refine_Atom_Type& r = Job.Atoms(first + a - 1);
    // Labels keep 6 characters and chemical symbols 2, so longer labels that differ only later
    // become equal.
    korv::set_text(r.Label, rtrim(std::string(korv::trimmed(at.label)).substr(0, 6)));
    korv::set_text(r.Typ, korv::trimmed(at.chem_symbol.substr(0, 2)));
    for (int c = 1; c <= 3; ++c) r.Values(c) = at.x(c);
    r.Values(5) = at.occ;
    if (lower(std::string(korv::trimmed(at.th_type))) == "aniso") {
      // The job stores betas. Values marked u_ij or b_ij are converted with the cell; under any
      // other mark they are taken as betas already.
      korv::Vec<float, 6> betas = at.u;
      const std::string kind = lower(std::string(korv::trimmed(at.u_type)));
      if (kind == "u_ij") betas = korv::convert_u_betas(at.u, cell);
      else if (kind == "b_ij") betas = korv::convert_b_betas(at.u, cell);
      r.N_t = 2;
      // The six betas go to values 13 to 18. The isotropic value 4 is then zeroed, so that the
      // displacement is not counted twice.
      for (int c = 1; c <= 6; ++c) r.Values(12 + c) = betas(c);
      r.Values(4) = 0.0f;
    } else {
      r.N_t = 0;
      // A missing or tiny B starts at 1.0 instead: 0.0 and 0.004 become 1.0, 0.3 stays. Negative
      // values are replaced as well.
      r.Values(4) = at.biso < 0.005f ? 1.0f : at.biso;
    }
  }
  const float cellpar[6] = {cell.cell_len(1), cell.cell_len(2), cell.cell_len(3),
                            cell.cell_ang(1), cell.cell_ang(2), cell.cell_ang(3)};
  for (int p = 1; p <= refine::Run_Dimensions.NPATT; ++p)
    for (int c = 1; c <= 6; ++c) {
      // Each pattern holds its own copy of the cell. Lengths and angles fill slots 6 to 11, ending
      // just before S_Pref1 at 12, and Cell_Par must receive the same numbers.
      pattern(p).Phase(i).Params.Values(S_Cell + c - 1) = cellpar[c - 1];
      pattern(p).Phase(i).Cell_Par(c) = cellpar[c - 1];
    }
  ph.Cell = cell;
  korv::set_text(ph.Space_Group_Symbol, symbol.substr(0, 20));
}

// Fills the starting scale, widths and preferred orientation of all phase slots from the pattern's
// Job, Res and Int, then reads the instrument file if Res asks for one. It returns false, with the
// reason in why, only when that reading fails.
bool Set_Profile_Defaults(int n, std::string& why) {
  refine::Refine_Pattern_Type& p = pattern(n);
  for (int k = 1; k <= Phase_Slots; ++k) {
    auto& v = p.Phase(k).Params.Values;
    if (p.Job == 0) v(S_Scale) = 0.001f;
    else if (p.Job == 1) v(S_Scale) = 1.0f;
    // With an instrument file the sample's own widths start at zero. Otherwise Job 0 and 1 share
    // one set and Job -1 has another; any other Job keeps the values the model was created with.
    if (p.Res != 0) {
      v(S_U) = v(S_V) = v(S_W) = v(S_X) = 0.0f;
    } else if (p.Job == 0 || p.Job == 1) {
      v(S_U) = 0.004133f;
      v(S_V) = -0.007618f;
      v(S_W) = 0.006255f;
      v(S_X) = 0.018961f;
    } else if (p.Job == -1) {
      v(S_U) = 0.0f;  // Sig-2, Sig-1, Sig-0, Xt
      v(S_V) = 33.027f;
      v(S_W) = 3.032f;
      v(S_X) = 0.0f;
    }
    if (p.Int != 0) {
      // Comes after the widths so that it overrides them: integrated intensities have no peak
      // shape to describe. The scale is not in the list and keeps its value.
      for (int s : {S_Bov, S_U, S_V, S_W, S_X, S_Y, S_Shape1, S_Str1, S_Str2, S_Pref1, S_Pref2, S_Asy1}) v(s) = 0.0f;
      Job.Phases(k).Ext_Model = 0;
    } else {
      v(S_Pref1) = 1.0f;
    }
  }
  if (p.Res == 0) return true;
  // The reader's result is judged by this flag alone, so one left from an earlier call would be
  // taken for a failure of this pattern.
  refine::Run_Error_Flag = false;
  korv::set_text(refine::Run_Error_Message, "");  // blanked: the message keeps its 512 characters
  // The reader finds the file by the pattern's record of the job.
  const auto source = refine::Pattern_File_Source;
  // The file source is switched for this one read and put back before either return, so later
  // users find their own setting.
  refine::Pattern_File_Source = refine::Job_Pattern_Files;
  refine::Read_Instrument_Resolution(n);
  refine::Pattern_File_Source = source;
  if (!refine::Run_Error_Flag) return true;
  why = rtrim(refine::Run_Error_Message);
  return false;
}

// Returns 0 when the control file was written and 1 otherwise. A failure after the control file
// has been created leaves it empty, since the real content is written only at the end.
int Run_Ciforge(const std::vector<std::string>& args, std::string_view whole_line, int screen) {
  Ciforge_State = Ciforge_State_Type{};
  refine::Install_Model_Routines(false);
  refine::Install_Resolution_Reader();
  auto error_end = [&] {
    io::write_line(screen, " => ERROR: " + rtrim(Ciforge_State.Error_Message));
    io::write_line(screen, " => Program finished in error ...");
    return 1;
  };

  std::vector<std::string> inputs;  // every file the run reads
  if (const size_t at = whole_line.find("-file "); at != std::string_view::npos) {
    // Everything after "-file" is the name, so one with blanks stays whole: "-file my job.c2ctl"
    // gives "my job.c2ctl". The search needs a blank after "-file", which the caller provides at
    // the end of the line.
    const std::string instructions = ltrim(rtrim(whole_line.substr(at + 5)));
    Read_Converter_Instructions(instructions, screen);
    if (Ciforge_State.Error) return error_end();
    inputs = {instructions};
    const std::string kind = extension_of(Ciforge_State.Source_Name).substr(0, 4);
    // Only a buffer is added here. Any other source is in the phase list already and joins the
    // inputs later; for a .pcr source, Source_Name is by now the output's own name, and listing it
    // would refuse each rerun over an existing result.
    if (kind == "buf" || kind == "buff") inputs.push_back(Ciforge_State.Source_Name);
  } else {
    const std::string first = args.empty() ? std::string() : args[0];
    // ".buf" or ".cif" in the file part: a dot of a folder is no extension
    const size_t from = korv::file_part_start(first);
    // Searching from the file part makes "/w/v1.buf/job.cif" a CIF with the stem "/w/v1.buf/job".
    // The match is case-sensitive and need not be at the end; if both extensions occur, the buffer
    // wins.
    const size_t buf = first.find(".buf", from);
    const size_t cif = first.find(".cif", from);
    if (first.empty() || (buf == std::string::npos && cif == std::string::npos)) {
      io::write_line(screen, " => The program should be invoked with the name of a CIF file or a buffer file!");
      if (!first.empty())
        io::write_line(screen, " => The name " + first + " ends neither in .cif nor in .buf: give the file's whole name");
      return 1;
    }
    const bool buffer = buf != std::string::npos;
    const std::string stem = first.substr(0, buffer ? buf : cif);
    // The buffer is read first; the IRF type is taken after it.
    inputs = {first};
    if (buffer) {
      Read_Buffer_List(first, screen);
      if (Ciforge_State.Error) return error_end();
    } else {
      Ciforge_State.Phase_Files = {first};
    }
    int irf_type = 0;
    // Without a second argument the type stays 0.
    if (args.size() > 1 && io::read_list_int(args[1].substr(0, 25), irf_type) != io::io_ok) {
      io::write_line(screen, " => Bad number for the IRF file !");
      return 1;
    }
    const std::string irf_file = args.size() > 2 ? args[2].substr(0, 512) : std::string();
    // The title names a buffer with its extension but a CIF by its stem only.
    Set_One_Pattern_Job(stem, buffer ? first : stem, irf_type, irf_file, first);
    if (Ciforge_State.Error) return error_end();
  }

  const int nph = static_cast<int>(Ciforge_State.Phase_Files.size());
  Job.Options.Nph = nph;
  // Rising order is required, as Extract_Phase finds its first atom slot from the atom counts of
  // the phases before it.
  for (int i = 1; i <= nph; ++i) {
    Extract_Phase(i, Ciforge_State.Phase_Files[static_cast<size_t>(i - 1)]);
    if (Ciforge_State.Error) return error_end();
  }
  inputs.insert(inputs.end(), Ciforge_State.Phase_Files.begin(), Ciforge_State.Phase_Files.end());
  for (int n = 1; n <= refine::Run_Dimensions.NPATT; ++n) {
    // An IRF name counts as an input only when Res makes the run read it; it is listed before the
    // read, so the check below covers it.
    if (pattern(n).Res != 0) inputs.push_back(rtrim(pattern(n).IRF_File_Name));
    std::string why;
    if (!Set_Profile_Defaults(n, why)) {
      io::write_line(screen, " => Error found in reading IRF file: " + rtrim(pattern(n).IRF_File_Name));
      io::write_line(screen, "   " + why);
      return 1;
    }
  }
  // The new job never replaces a file it was made from.
  const std::string target = Ciforge_State.Output_Code + ".pcr";
  // This is where a clash that Create_Control_File passed over is reported. A "list.buf" that
  // names "list.pcr" has that file read as a phase, left untouched, and refused here as the
  // target.
  for (const std::string& input : inputs) {
    if (!input.empty() && io::same_file(input, target)) {
      fail(" The control file " + target + " is named like a file the run reads (" + input +
           "): refused, nothing written");
      return error_end();
    }
  }
  refine::Pcr_State.Current_Global_Chi2 = 999999.0f;
  korv::set_text(refine::Control_File_Code, Ciforge_State.Output_Code);
  // The writer reports only through this code, so it must be zero before the call for the test
  // after it to mean anything.
  korv::FindFMT_Error_Code = 0;
  refine::Write_Control_File();
  if (korv::FindFMT_Error_Code != 0) {
    // The writer's lines: what failed, then why (the system's reason).
    std::string message(korv::trimmed(korv::FindFMT_Messages.txt(1)));
    for (int i = 2; i <= korv::FindFMT_Messages.nlines; ++i)
      if (const std::string_view more = korv::trimmed(korv::FindFMT_Messages.txt(i)); !more.empty())
        message += " (" + std::string(more) + ")";
    fail(message);
    return error_end();
  }
  io::write_line(screen, " => Program finished normally ...");
  return 0;
}

}  // namespace ciforge
