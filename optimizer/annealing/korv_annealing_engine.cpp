// korv_annealing_engine: conditions, state vectors, checks, boundary rule,
// seeding, reports and the console helpers shared by the engines.
#include "korv_annealing_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_string_utilities_basics.h"

namespace korv {

// Shared by the reader, the loaders and the checks: a failure sets the flag and message and
// returns early. The reader and loaders do not clear them on success, so call init_err_anneal
// first or an older error looks like a new one.
bool Anneal_Error_Flag = false;
std::string Anneal_Error_Message(150, ' ');
// Holds the seed taken from the clock, so that such a run can be repeated, and 0 when the caller
// gave a seed.
int Anneal_Clock_Seed = 0;

void init_err_anneal() { clear_error(Anneal_Error_Flag, Anneal_Error_Message); }

namespace {

// Tokens of a free-format record (blanks or commas separate).
std::vector<std::string> free_tokens(std::string_view s) {
  // Empty tokens are dropped, so "5.0,, 0.9" gives two tokens. A doubled comma therefore cannot
  // stand for a skipped value; the following values move up one place.
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == ' ' || ch == ',' || ch == '\t') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The whole token must be a number, and v is left alone otherwise. "5.0X" fails, and so does
// "1.0D0", because strtod stops at the D. "INF" and "NAN" do pass, which is why the reader tests
// for finite values afterwards.
bool token_real(const std::string& t, float& v) {
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0') return false;
  v = static_cast<float>(d);
  return true;
}

// Whole decimal integers only: "12.0" is refused because strtol stops at the point. On failure v
// keeps its value.
bool token_int(const std::string& t, int& v) {
  char* end = nullptr;
  long l = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != '\0') return false;
  v = static_cast<int>(l);
  return true;
}

// Name cut or padded to 15 characters, then right-adjusted.
std::string right_name(std::string_view name) {
  std::string f = fixed_text(name, 15);
  int n = len_trim(f);
  // "Par1" becomes eleven blanks and "Par1". A blank name stays 15 blanks, which validate_common
  // later replaces by a numbered one.
  return std::string(15 - static_cast<size_t>(n), ' ') + f.substr(0, static_cast<size_t>(n));
}

std::string rtrim(std::string_view s) { return std::string(trimmed(s)); }

// Common part of the two checks: the conditions and the names and codes of
// the first npar parameters.
template <class S>
void validate_common(Annealing_Conditions_Type& c, S& st) {
  // The three refusals come before anything is corrected, so a refused call leaves both the
  // conditions and the state as they were.
  if (st.npar == 0) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message,
              " Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR");
    return;
  }
  if (c.nm_cycl <= 1) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message,
              " Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: NM_CYCL");
    return;
  }
  if (c.num_therm >= c.nm_cycl) {
    // No cycle would enter the statistics (division by zero).
    set_error(Anneal_Error_Flag, Anneal_Error_Message,
              " Too many thermalization cycles: PROVIDE a number < NM_CYCL for variable: NUM_THERM");
    return;
  }
  // Passing the checks also wipes an error left by the reader or a loader, so the caller must look
  // at the flag before coming here.
  clear_error(Anneal_Error_Flag, Anneal_Error_Message);
  // From here on values out of range are replaced without a message: num_temps 0 becomes 1, a
  // negative num_therm 0, a cooling factor of 0.001 or less 0.9, and a starting temperature of 0
  // becomes 5.0.
  c.num_temps = std::max(c.num_temps, 1);
  c.num_therm = std::max(c.num_therm, 0);
  c.initial_mode = std::max(c.initial_mode, 0);
  c.nalgor = std::max(c.nalgor, 0);
  if (c.anneal <= 0.001f) c.anneal = 0.9f;
  if (c.T_ini <= 0.0f) c.T_ini = 5.0f;
  if (c.min_accept <= 0.0f) c.min_accept = 0.01f;
  if (len_trim(c.cost_name) == 0) c.cost_name = fixed_text("Unnamed Cost_function", 60);
  for (int i = 1; i <= st.npar; ++i) {
    if (len_trim(st.par_name(i)) == 0) {
      // For i = 7 the format gives "  7", which is stripped before joining, so the name is "Par_7"
      // and not "Par_  7".
      std::string num = io::fmt("(i3)", i);
      st.par_name(i) = fixed_text("Par_" + rtrim(adjustl(num)), 15);
    }
    // A parameter whose limits coincide has no room to move, so its refine code becomes 0 whatever
    // the loader stored. The bound is absolute: for limits near 1, where neighbouring floats lie
    // about 1e-7 apart, it amounts to equality.
    if (std::fabs(st.low_limit(i) - st.high_limit(i)) < 1.0e-12f) st.refine_code(i) = 0;
  }
}

bool check_npar(int npar) {
  if (npar > anneal_max_par) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message,
              " => Too many parameters! Simulated Anneling module limited to " + io::fmt("(i4)", anneal_max_par) +
                  " parameters");
    return false;
  }
  return true;
}

}  // namespace

void Print_Anneal_Message(const std::string& line) { io::write_line(6, trimmed(line)); }

void Wait_Enter_Key_Annealing() {
  Print_Anneal_Message(" => Press <Enter> to finish ...");
  std::string line;
  io::read_line(5, line);
}

void Read_Annealing_Conditions(const File_Lines_Type& flines, Annealing_Conditions_Type& c) {
  // Everything is reset first, so a keyword absent from the file leaves the type's default and
  // nothing from an earlier read survives.
  c = Annealing_Conditions_Type{};
  int start = 0;
  for (int i = 1; i <= flines.nlines; ++i) {
    // The marker must begin in column one and in capitals. The keywords after it also begin in
    // column one, but may be in either case because the line is upper-cased before they are
    // compared.
    if (flines.line(i).substr(0, std::min<size_t>(7, flines.line(i).size())) == "SIM_ANN") {
      start = i;
      break;
    }
  }
  if (start == 0) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message, " => No Simulated Annealing conditions in input file ");
    return;
  }
  const char* msg_temp =
      " => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps num_therm)";
  const char* msg_algor =
      " => Unable to set Simulated Annealing conditions (Error in line: Algor_T  nalgor  num_conf  nm_cycl   num_therm)";
  bool have_temp = false, have_algor = false;
  for (int i = start + 1; i <= flines.nlines; ++i) {
    const std::string& raw = flines.line(i);
    // Padding or cutting to 80 characters makes the substr calls below valid for short lines too,
    // and means that numbers past column 80 are not read. Only seven letters of the keyword are
    // compared. Lines with other keywords are skipped, and a repeated keyword overwrites the
    // earlier values.
    std::string work = u_case(fixed_text(raw, 80));
    std::string key = work.substr(0, 7);
    std::string rest = work.substr(7);
    if (key == "COSTNAM") {
      // The name is taken from the raw line because work has lost its case. It runs from column 8
      // to a '!' found within the first 80 columns: "COSTNAM MyCost ! note" gives "MyCost". A name
      // left blank is filled in by validate_common.
      std::string head = fixed_text(raw, 80);
      size_t bang = head.find('!');
      std::string name = bang != std::string::npos ? raw.substr(7, bang > 7 ? bang - 7 : 0)
                                                   : (raw.size() > 7 ? raw.substr(7) : std::string());
      c.cost_name = fixed_text(rtrim(adjustl(name)), 60);
    } else if (key == "THRESHO") {
      // Skips nine characters instead of seven, as the full word THRESHOLD is two letters longer
      // than the compared key; otherwise "LD" would be the first token. A missing or unreadable
      // number gives 25.0.
      auto t = free_tokens(work.substr(9));
      if (t.empty() || !token_real(t[0], c.cost_threshold)) c.cost_threshold = 25.0f;
    } else if (key == "TEMPARM") {
      auto t = free_tokens(rest);
      // The chain stops at the first bad value, and those already read stay in c. Three values are
      // needed, in the order T_ini, anneal, num_temps.
      bool ok = t.size() >= 1 && token_real(t[0], c.T_ini);
      ok = ok && t.size() >= 2 && token_real(t[1], c.anneal);
      ok = ok && t.size() >= 3 && token_int(t[2], c.num_temps);
      // A positive starting temperature whose square the heat capacity
      // Var(cost) / T^2 can divide by (below about 1e-19 it is 0 in single
      // precision); zero or below is taken as 5.0 by the checks before the run.
      ok = ok && std::isfinite(c.T_ini) && (c.T_ini <= 0.0f || c.T_ini * c.T_ini > 0.0f);
      // T_k = anneal^k T_ini: a factor above 1 heats the run, refused only
      // where the last temperature is no finite number or its square is not
      // (a factor of 2^24 reached Infinity); factors of 0.001 and less take
      // the default in the checks.
      const bool values = ok;
      // With T_ini = 5 and a factor of 2, 50 temperatures end near 5.6e15 and are accepted, while
      // 60 would end near 5.8e18 and are refused. The power is taken in double so that it cannot
      // overflow in single precision first. num_temps counts as at least 1, as in validate_common.
      ok = ok && std::isfinite(c.anneal) &&
           (c.anneal <= 1.0f ||
            static_cast<double>(c.T_ini) * std::pow(static_cast<double>(c.anneal), std::max(c.num_temps, 1)) < 1.0e18);
      if (!ok) {
        // True when the three values were read and the temperature was usable, which leaves the
        // heating limit as the reason, so the message can name it.
        const bool heated = values && std::isfinite(c.anneal);
        // An error is raised only while one of the two required lines is still outstanding. Once
        // both have been read, a bad repeat just ends the scan.
        if (!(have_temp && have_algor))
          set_error(Anneal_Error_Flag, Anneal_Error_Message,
                    heated ? std::string(msg_temp) + ": the last temperature would pass 1e18" : std::string(msg_temp));
        return;
      }
      have_temp = true;
    } else if (key == "ALGOR_T") {
      auto t = free_tokens(rest);
      // All five values are required, with min_accept last, and the chain again stops at the first
      // bad one.
      bool ok = t.size() >= 1 && token_int(t[0], c.nalgor);
      ok = ok && t.size() >= 2 && token_int(t[1], c.num_conf);
      ok = ok && t.size() >= 3 && token_int(t[2], c.nm_cycl);
      ok = ok && t.size() >= 4 && token_int(t[3], c.num_therm);
      ok = ok && t.size() >= 5 && token_real(t[4], c.min_accept);
      if (!ok) {
        // Before any TEMPARM line the missing one is what is said.
        if (!(have_temp && have_algor))
          set_error(Anneal_Error_Flag, Anneal_Error_Message, have_temp ? msg_algor : msg_temp);
        return;
      }
      have_algor = true;
    } else if (key == "SEEDVAL") {
      auto t = free_tokens(rest);
      // A missing or unreadable seed becomes 0, the value that stands for a seed from the system
      // clock.
      if (t.empty() || !token_int(t[0], c.seed_value)) c.seed_value = 0;
    } else if (key == "INITCON") {
      std::string w = rtrim(adjustl(rest));
      // Anything not starting with RAN, a blank included, selects the configuration as given.
      // Without this line the type's default stays.
      if (w.substr(0, 3) != "RAN") c.initial_mode = 1;
    }
  }
  // Only the TEMPARM and ALGOR_T lines are compulsory; when both are missing, the temperature line
  // is the one reported.
  if (!have_temp) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message, msg_temp);
  } else if (!have_algor) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message, msg_algor);
  }
}

void Validate_State_Vector(Annealing_Conditions_Type& c, Annealing_State_Type& st) { validate_common(c, st); }

void Validate_Multistate_Vector(Annealing_Conditions_Type& c, Annealing_Multistate_Type& st) {
  // Comes before the common checks, so with too many configurations no default is filled in
  // either.
  if (st.n_configs > anneal_max_conf) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message,
              " => Too many configurations! Simulated Anneling module limited to " + io::fmt("(i4)", anneal_max_conf) +
                  " configurations");
    return;
  }
  validate_common(c, st);
}

void Load_State_Vector(int npar, const Array1<int>& con, const Array2<float>& bounds,
                       const Array1<std::string>& names, const Array1<float>& values, Annealing_State_Type& st,
                       const Array1<int>* codes) {
  // Checked before st is reset, so a refused load keeps the previous state. This limit also keeps
  // the loop inside the state arrays.
  if (!check_npar(npar)) return;
  st = Annealing_State_Type{};
  st.npar = npar;
  for (int i = 1; i <= npar; ++i) {
    st.refine_code(i) = 1;
    st.boundary_code(i) = con(i);
    st.value(i) = values(i);
    st.best_value(i) = values(i);
    // Each parameter is a column of bounds: row 1 is the low limit, row 2 the high limit and row 3
    // the step.
    st.low_limit(i) = bounds(1, i);
    st.high_limit(i) = bounds(2, i);
    st.step(i) = bounds(3, i);
    st.par_name(i) = right_name(names(i));
    // Without codes each parameter keeps the refine code 1 set above.
    if (codes) st.refine_code(i) = (*codes)(i);
  }
}

void Load_Multistate_Vector(int npar, int nconf, const Array1<int>& con, const Array2<float>& bounds,
                            const Array1<std::string>& names, const Array1<float>& values,
                            Annealing_Multistate_Type& st, const Array1<int>* codes) {
  if (!check_npar(npar)) return;
  if (nconf > anneal_max_conf) {
    set_error(Anneal_Error_Flag, Anneal_Error_Message,
              " => Too many configurations! Simulated Anneling module limited to " + io::fmt("(i4)", anneal_max_conf) +
                  " configurations");
    return;
  }
  st = Annealing_Multistate_Type{};
  st.npar = npar;
  st.n_configs = nconf;
  for (int i = 1; i <= npar; ++i) {
    st.refine_code(i) = codes ? (*codes)(i) : 1;
    st.boundary_code(i) = con(i);
    st.low_limit(i) = bounds(1, i);
    st.high_limit(i) = bounds(2, i);
    st.best_value(i) = values(i);
    st.par_name(i) = right_name(names(i));
    // All configurations start from the same values and steps, whereas the limits, codes and best
    // value are held once per parameter.
    for (int j = 1; j <= nconf; ++j) {
      st.value(i, j) = values(i);
      st.step(i, j) = bounds(3, i);
    }
  }
}

void Apply_Boundary_Rules(int n, Array1<float>& x, const Array1<float>& low, const Array1<float>& high,
                          const Array1<int>& bcode) {
  for (int i = 1; i <= n; ++i) {
    // Code 0 stops the parameter at the limit: with limits 0 and 10, 12 becomes 10 and -3 becomes
    // 0.
    if (bcode(i) == 0) {
      x(i) = std::min(high(i), std::max(low(i), x(i)));
    } else {
      // Any other code treats the interval as periodic: with limits 0 and 10, 12 becomes 2 and -3
      // becomes 7. The range is applied once, so x must lie less than one range outside; 25 would
      // become 15 and still be out.
      float range = high(i) - low(i);
      if (x(i) < low(i)) x(i) += range;
      if (x(i) > high(i)) x(i) -= range;
    }
  }
}

void Seed_Random_Generator(const Array1<int>& seeds) {
  // Only the first seed is used, and an empty array counts as 0, meaning the clock.
  int s = seeds.size() >= 1 ? seeds(1) : 0;
  Anneal_Clock_Seed = 0;
  if (s == 0) {
    auto t = std::chrono::system_clock::now().time_since_epoch().count();
    // The remainder by 2^31 - 1 fits an int whatever the clock's resolution. A remainder of 0 is
    // moved to 1, because 0 passed back as a seed would ask for the clock again.
    s = static_cast<int>(t % 2147483647);
    if (s == 0) s = 1;
    Anneal_Clock_Seed = s;
  }
  seed_uniform_source({s, 0});
}

void Report_Annealing_Conditions(int lun, const Annealing_Conditions_Type& c) {
  using io::fmt;
  using io::write_line;
  write_line(lun, "");
  write_line(lun, "     ====================================");
  write_line(lun, "     =  SIMULATED ANNEALING CONDITIONS  =");
  write_line(lun, "     ====================================");
  write_line(lun, "");
  write_line(lun, " =>               Cost Function name: " + rtrim(c.cost_name));
  write_line(lun, " =>              Initial Temperature: " + fmt("(f8.3)", c.T_ini));
  write_line(lun, " =>                 Annealing Factor: " + fmt("(f8.3)", c.anneal));
  write_line(lun, " =>   Maximum number of Temperatures: " + fmt("(i4)", c.num_temps));
  // Codes 0 and 1 both mean the variable step. validate_common raises negative codes to 0, so
  // print after the checks, or a negative code is reported as constant step.
  write_line(lun, c.nalgor == 0 || c.nalgor == 1 ? " => Corana's variable step algorithm  "
                                                  : " => Const. step conventional algorithm ");
  write_line(lun, " =>  Number of Montecarlo cycles/Temp: " + fmt("(i4)", c.nm_cycl));
  write_line(lun, " =>   Number of thermalization cycles: " + fmt("(i4)", c.num_therm));
  // The cost threshold is printed only when there are several configurations.
  if (c.num_conf < 2) {
    write_line(lun, " => Conventional SAnn single configuration ");
  } else {
    write_line(lun, " => Number of paralell configurations: " + fmt("(i8)", c.num_conf));
    write_line(lun, " =>   Cost threshold for good configs: " + fmt("(f8.3)", c.cost_threshold));
  }
  if (c.seed_value == 0) {
    write_line(lun, " => Random Seed selected from system clock ");
  } else {
    write_line(lun, " =>     Initial Seed selected by user: " + fmt("(i8)", c.seed_value));
  }
  write_line(lun, c.initial_mode == 0 ? " =>    Initial random configuration " : " =>    Initial configuration as given  ");
}

void Report_State_Vector(int lun, const Annealing_State_Type& st, const std::string& text) {
  using io::write_line;
  const std::string rule = "     =================================================";
  write_line(lun, "");
  write_line(lun, rule);
  write_line(lun, "     => SIMULATED ANNEALING STATE VECTOR: " + rtrim(text));
  write_line(lun, rule);
  write_line(lun, "");
  write_line(lun, "   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf");
  for (int i = 1; i <= st.npar; ++i) {
    // Loaded names are right-adjusted in 15 characters, so they are shifted left before the cut to
    // 8; otherwise "Par1" would print as blanks.
    io::write_fmt(lun, "(i6,3x,a8,3f12.5,i7,f12.5,i7,f12.5)", i, adjustl(st.par_name(i)).substr(0, 8), st.value(i),
                  st.low_limit(i), st.high_limit(i), st.boundary_code(i), st.step(i), st.refine_code(i),
                  st.best_value(i));
  }
}

void Report_Multistate_Vector(int lun, const Annealing_Multistate_Type& st, const std::string& text,
                              std::optional<int> cost_list) {
  using io::fmt;
  using io::write_line;
  const std::string rule = "     =========================================================";
  write_line(lun, "");
  write_line(lun, rule);
  write_line(lun, "     => SIMULATED ANNEALING MULTI-STATE VECTOR: " + rtrim(text));
  write_line(lun, rule);
  write_line(lun, "");
  std::string head = "   Num           Name     Low_lim    High_Lim  BCond Code    BestConf";
  // Each configuration adds 24 columns here, 22 of text and 2 of number, to stand above the two
  // f12.5 fields added per row below. Change the heading and the row format together.
  for (int j = 1; j <= st.n_configs; ++j) head += "      Value&Step Conf#" + fmt("(i2)", j);
  write_line(lun, head);
  for (int i = 1; i <= st.npar; ++i) {
    std::string l = fmt("(i6,3x,a12,2f12.5,2i6,f12.5)", i, adjustl(st.par_name(i)).substr(0, 12), st.low_limit(i),
                        st.high_limit(i), st.boundary_code(i), st.refine_code(i), st.best_value(i));
    for (int j = 1; j <= st.n_configs; ++j) l += fmt("(2f12.5)", st.value(i, j), st.step(i, j));
    write_line(lun, l);
  }
  // Only the presence of cost_list matters; its value is not used, so passing 0 prints the costs
  // as well.
  if (cost_list) {
    write_line(lun, "");
    write_line(lun, "  ==> Cost Function values of the different configurations");
    write_line(lun, "");
    std::string l;
    for (int j = 1; j <= st.n_configs; ++j) l += "      Cost#" + fmt("(i2)", j) + ":" + fmt("(f10.4)", st.config_cost(j));
    write_line(lun, l);
  }
}

std::string Start_Anneal_Log(const std::optional<std::string>& file_code, std::string_view cost_name,
                             const Array1<std::string>& par_name, int npar) {
  // Without a file code no log is written, and the empty path tells the caller so.
  if (!file_code) return std::string();
  const std::string path = std::string(trimmed(*file_code)) + ".anl";
  int u = 0;
  get_logunit(u);
  // Replace discards the log of an earlier run with the same code. The unit is closed again once
  // the two heading lines are written, so later lines need the file reopened by its path.
  if (u > 0 && io::open_unit(u, path, {io::FileStatus::Replace, io::FileAction::Write}) == 0) {
    io::write_line(u, "! Simulated Anneling Run with cost function: " + std::string(trimmed(cost_name)));
    std::string h = "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ";
    // At most 26 parameter names go into the heading, however many there are.
    for (int i = 1; i <= std::min(npar, 26); ++i) h += "  " + par_name(i);
    io::write_line(u, h);
    io::close_unit(u);
  }
  // The path is returned even if no unit was free or the open failed, so a non-empty result does
  // not prove that the file exists.
  return path;
}

}  // namespace korv
