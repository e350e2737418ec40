/*
 * Turns each kept search result into text by working on the global Job itself: the values of a row
 * are set in the model, the codewords are encoded, and every phase is rendered into a list of
 * lines. The list is checked and written to disk only once it is complete. Because rendering
 * changes Job and Codeword_State, the main loop takes copies and puts them back around every
 * solution. The helpers read Job directly, so they give the right text only between the encoding
 * and the restore.
 */
#include "refine_solution_files.h"

#include <algorithm>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_control_file.h"
#include "refine_control_file_magnetic_symmetry.h"
#include "refine_control_file_rigid_bodies_internal.h"
#include "refine_search_parameters.h"
#include "refine_file_codes.h"

namespace refine {

namespace io = korv::io;

namespace {

using Lines = std::vector<std::string>;

// Room for the magnetic matrices of one operator in the stored symmetry.
constexpr int Matrices_Per_Operator = 8;

// Atoms of all phases lie one after another in Job.Atoms, so atom j of a phase (from 1) is at
// offset + j. With Nat 7 and 3 in the first two phases, phase 3 has offset 10. A negative Nat
// counts as no atoms.
int phase_offset(const Job_Model_Type& job, int phase) {
  int off = 0;
  for (int k = 1; k < phase; ++k) off += std::max(job.Phases(k).Nat, 0);
  return off;
}

// The first failed line ends the writing, but the unit is closed in every case so that the next
// solution can open it again. A failed close also makes the result false.
bool write_lines(const std::string& name, const std::vector<std::string>& lines) {
  int ios = Open_Run_Output(Solution_Unit, name) ? io::io_ok : io::io_open_failed;
  for (size_t i = 0; ios == io::io_ok && i < lines.size(); ++i) ios = io::write_line(Solution_Unit, lines[i]);
  const int closed = Close_Run_Unit(Solution_Unit);
  return ios == io::io_ok && closed == io::io_ok;
}

template <class... A>
void put(Lines& out, std::string_view format, const A&... a) {
  out.push_back(io::fmt(format, a...));
}

// The MAGDOM command lines of phase k with the values of the phase's domain
// set after their colon (the next domain for each such line), in the stored
// lines themselves.
void rewrite_domain_commands(int k) {
  Refine_Phase_Type& ph = Job.Phases(k);
  // Magdom_Index counts from 1, hence the slot - 1 below; a phase whose index is out of range
  // keeps its command lines as they are.
  const int slot = ph.Magdom_Index;
  if (slot < 1 || slot > static_cast<int>(Job.Magnetic_Domains.size())) return;
  const Magdom_Refine_Type& rec = Job.Magnetic_Domains[static_cast<size_t>(slot - 1)];
  int n = 0;
  for (std::string& line : ph.Phase_Commands) {
    if (korv::u_case(line).find("MAGDOM") == std::string::npos) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Only lines with both MAGDOM and a colon reach this count, so a line without a colon does not
    // use up a domain. Lines beyond the last possible domain keep their old text.
    if (++n > korv::Max_Mag_Domains) break;
    // With chirality a domain has two populations and two codewords, 36 columns in all; otherwise
    // one of each, 18 columns. This width decides whether the line still fits the reader's limit.
    const std::string values =
        rec.Domain.chirality ? io::fmt("(2F10.5,2F8.2)", rec.Domain.populations(1, n), rec.Domain.populations(2, n),
                                       rec.Mpop(1, n), rec.Mpop(2, n))
                             : io::fmt("(F10.5,F8.2)", rec.Domain.populations(1, n), rec.Mpop(1, n));
    // Everything after the first colon is replaced, so rewriting the same line again does not pile
    // up values.
    line = line.substr(0, colon + 1) + values;
  }
}

void symmetry_lines(Lines& out, int k) {
  const Refine_Phase_Type& ph = Job.Phases(k);
  const Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  const int jbt = std::abs(ph.Jbt);
  if (ph.Isy != 0) {
    out.push_back("!Nsym Cen Laue MagMat");
    put(out, "(4I4)", ph.Nsym, ph.Cen, ph.Laue, ms.MagMat);
    if (ph.Isy == 1) {
      if (ph.Nsym != 0) out.push_back("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
      if (ms.MagMat != 0) out.push_back("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
      const bool magnetic = jbt == 1 || jbt == 5 || jbt == 10;
      // The stored matrices have a fixed stride of 8 per operator; a larger MagMat would run into
      // the entries of the next operator.
      const int nmag = std::clamp(ms.MagMat, 0, Matrices_Per_Operator);
      for (int op = 0; op < ph.Nsym && op < ms.N_Ops; ++op) {
        const size_t o9 = static_cast<size_t>(9 * op), o3 = static_cast<size_t>(3 * op);
        const std::vector<int>& r = ms.Op_Rotation;
        const std::vector<float>& t = ms.Op_Translation;
        // Operator op owns 9 rotation entries and 3 translations: op = 2 uses 18 to 26 and 6 to 8.
        // Output ends at the first operator whose entries are not all there.
        if (o9 + 8 >= r.size() || o3 + 2 >= t.size()) break;
        put(out, "(3(3I4,F12.6))", r[o9], r[o9 + 1], r[o9 + 2], t[o3], r[o9 + 3], r[o9 + 4], r[o9 + 5], t[o3 + 1],
            r[o9 + 6], r[o9 + 7], r[o9 + 8], t[o3 + 2]);
        if (!magnetic) continue;
        for (int m = 0; m < nmag; ++m) {
          const size_t at = static_cast<size_t>(Matrices_Per_Operator * op + m);
          if (at >= ms.Mag_Rot_Index.size() || at >= ms.Mag_Phase.size()) break;
          // The size of the index picks the table matrix and its sign is applied to all nine
          // elements: -3 gives matrix 3 negated.
          const int code = ms.Mag_Rot_Index[at];
          const korv::Mat3i R = pcr::Table_Matrix(std::abs(code));
          const int sg = code < 0 ? -1 : 1;
          put(out, "(9I4,F12.6)", sg * R(1, 1), sg * R(1, 2), sg * R(1, 3), sg * R(2, 1), sg * R(2, 2), sg * R(2, 3),
              sg * R(3, 1), sg * R(3, 2), sg * R(3, 3), ms.Mag_Phase[at]);
        }
      }
    } else {
      for (const std::string& l : ph.Sym_Lines) out.push_back(std::string(korv::trimmed(l)));
      out.push_back("!");
    }
  } else if (jbt == 10 && ph.Pcr.Mag_Word == 1) {
    out.push_back("! Time Reversal Operations on Crystal Space Group");
    // One sign per operator, plus one more unless Cen is 1, and at most 25. The loop starts a new
    // line after 24 signs, so 25 signs give a line of 24 and a line of 1, while exactly 24 give a
    // single line.
    const int n = std::min(ph.Cen == 1 ? ph.Nsym : ph.Nsym + 1, 25);
    std::string l;
    for (int i = 1; i <= n; ++i) {
      l += io::fmt("(I3)", ms.Time_Reversal(i));
      if (i % 24 == 0 || i == n) {
        out.push_back(l);
        l.clear();
      }
    }
  }
}

// Along a layer axis the coordinate is written as a length, as the control
// file gives it: the set-up divides it by the cell edge again.
void atom_lines(Lines& out, int k) {
  const Refine_Phase_Type& ph = Job.Phases(k);
  // Limits the count to the atoms the array really holds behind the offset, so the loops below
  // stay inside it.
  const int off = phase_offset(Job, k), nat = std::clamp(ph.Nat, 0, Job.Atoms.size() - off);
  // Ready-made lines of zeros for places where the layout wants a line of codes but no codewords
  // are given: z6 under the betas, z7 under the form-factor parameters.
  const std::string z5 = io::fmt("(13X,5F9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  const std::string z6 = io::fmt("(4X,6F9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  const std::string z7 = io::fmt("(4X,7F9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  auto label = [](const Refine_Atom_Type& a) { return korv::fixed_text(a.Label, 6); };
  auto typ = [](const Refine_Atom_Type& a) { return korv::fixed_text(a.Typ, 4); };
  if (ph.Jbt == 0) {
    out.push_back("!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
    for (int j = off + 1; j <= off + nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      const auto& v = a.Values;
      const auto& c = a.Codes;
      float x[3];
      pcr::File_Coordinates(k, a, x);
      put(out, "(A,1X,A,2X,5F9.5,3I4)", label(a), typ(a), x[0], x[1], x[2], v(4), v(5), a.In, a.Fin, a.N_t);
      put(out, "(13X,5F9.2)", c(1), c(2), c(3), c(4), c(5));
      const int nt = std::abs(a.N_t);
      auto betas = [&] {
        put(out, "(4X,6F9.5)", v(13), v(14), v(15), v(16), v(17), v(18));
        out.push_back(z6);
      };
      // The absolute N_t selects the extra lines: 2 and 3 add the betas, 4 the form-factor
      // parameters, 5 the form-factor parameters and then the betas.
      if (nt == 2 || nt == 3) betas();
      if (nt == 4 || nt == 5) {
        out.push_back("! Form-factor refinable parameters");
        put(out, "(4X,7F9.5)", v(19), v(20), v(21), v(22), v(23), v(24), v(25));
        out.push_back(z7);
        // The 14 form-factor values, slots 19 to 32, take two lines of seven, each with its own
        // line of zeros.
        put(out, "(4X,7F9.5)", v(26), v(27), v(28), v(29), v(30), v(31), v(32));
        out.push_back(z7);
        if (nt == 5) betas();
      }
    }
  } else if (std::abs(ph.Jbt) == 10) {
    out.push_back("!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type");
    out.push_back("!Line below:Codes");
    out.push_back(ph.Jbt < 0 ? "!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh"
                             : "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh");
    out.push_back("!Line below:Codes or...");
    out.push_back("!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
    for (int j = off + 1; j <= off + nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      const auto& v = a.Values;
      const auto& c = a.Codes;
      float x[3];
      pcr::File_Coordinates(k, a, x);
      put(out, "(A,1X,A,3X,I4,1X,I2,1X,5F10.5,I5)", label(a), typ(a), a.Mag, a.Vek, x[0], x[1], x[2], v(4), v(5),
          a.N_t);
      put(out, "(22X,5F10.2)", c(1), c(2), c(3), c(4), c(5));
      // N_t 1 adds slots 6 to 12, N_t 2 the betas in slots 13 to 18, and N_t 3 both in that order.
      // Unlike the layout for Jbt 0, the betas here carry their real codewords.
      if (a.N_t == 1 || a.N_t == 3) {
        put(out, "(7F10.5,A)", v(6), v(7), v(8), v(9), v(10), v(11), v(12), " <-MagPar");
        put(out, "(7F10.2)", c(6), c(7), c(8), c(9), c(10), c(11), c(12));
      }
      if (a.N_t == 2 || a.N_t == 3) {
        put(out, "(6F10.5,A)", v(13), v(14), v(15), v(16), v(17), v(18), " <-Betas");
        put(out, "(6F10.2)", c(13), c(14), c(15), c(16), c(17), c(18));
      }
    }
  } else if (std::abs(ph.Jbt) == 4) {
    // Zeros in place of the codewords; angles in degrees as the control
    // file gives them.
    for (int j = off + 1; j <= off + nat; ++j) Job.Atoms(j).Codes = korv::Array1<float>(N_Atom_Params, 0.0f);
    // The zeroed codes do not outlast the block: the caller puts back its copy of Job after all
    // phases are rendered.
    pcr::Write_Rigid_Body_Atoms(out, k);
  } else {
    if (ph.Jbt == 1 && ph.Isy == -2) {
      out.push_back("!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      C1      C2      C3");
      out.push_back("!       C4     C5     C6      C7      C8      C9     MagPh");
    } else if (ph.Jbt == 1) {
      out.push_back("!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Rx      Ry      Rz");
      out.push_back("!       Ix     Iy     Iz    beta11  beta22  beta33   MagPh");
    } else if (ph.Jbt == -1) {
      out.push_back("!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Rm      Rphi  Rtheta");
      out.push_back("!       Im   Iphi   Itheta  beta11  beta22  beta33   MagPh");
    } else {
      out.push_back("!Atom   Typ  Mag Vek    X      Y      Z       Biso   Occ      Mom     Phic   Phase");
      out.push_back("!     Phi & Theta  of Cone-axis + unused params");
    }
    // A phase without atoms still gets one empty line under the headings.
    if (nat == 0) out.push_back("");
    for (int j = off + 1; j <= off + nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      const auto& v = a.Values;
      const auto& c = a.Codes;
      float x[3];
      pcr::File_Coordinates(k, a, x);
      put(out, "(a,1x,a,i3,1x,i2,1x,5f8.5,3f8.3)", label(a), typ(a), a.Mag, a.Vek, x[0], x[1], x[2], v(4), v(5), v(6),
          v(7), v(8));
      put(out, "(18x,8f8.2)", c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(8));
      // Slot 12 comes after slots 13 to 15 because MagPh closes the line in the headings. The
      // codes below must follow the same order, or a codeword would land under another parameter.
      put(out, "(2x,6f8.3,f8.5)", v(9), v(10), v(11), v(13), v(14), v(15), v(12));
      put(out, "(2x,7f8.2)", c(9), c(10), c(11), c(13), c(14), c(15), c(12));
    }
  }
}

// The block of phase k in control-file layout, the figure of merit fom in
// its second line.
void phase_block(Lines& out, int pattern, int k, float fom) {
  Refine_Phase_Type& ph = Job.Phases(k);
  const Pattern_Phase_Type& pp = Job.Patterns(pattern).Phase(k);
  out.push_back("!");
  put(out, "(A,I3,A,F8.2)", "!  Data for PHASE number: ", k, "  ==> Current R_Bragg: ", fom);
  out.push_back(korv::fixed_text(ph.Phase_Name, 164));
  out.push_back("!");
  if (!ph.Phase_Commands.empty()) {
    // Must come before the commands are copied into out, and it changes the stored lines, which is
    // why ph is not const here.
    rewrite_domain_commands(k);
    out.push_back("COMMANDS");
    // In full width; a line the values pushed past it stays whole (and is
    // refused below).
    for (const std::string& c : ph.Phase_Commands)
      out.push_back(korv::len_trim(c) > 132 ? std::string(korv::trimmed(c)) : korv::fixed_text(c, 132));
    out.push_back("END COMMANDS");
  }
  out.push_back("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  // With Minus_K set, Nvk is halved and written with a minus sign: a stored 4 appears as -2.
  put(out, "(3I4,3F4.1,5I4,F12.2,3I4)", ph.Nat, ph.Dis, ph.Ang, pp.Pref_Dir(1, 1), pp.Pref_Dir(2, 1),
      pp.Pref_Dir(3, 1), ph.Jbt, 0, ph.Isy, ph.Str, ph.Furth, ph.ATZ, ph.Minus_K ? -(ph.Nvk / 2) : ph.Nvk, pp.Npr,
      ph.More);
  out.push_back("!");
  if (ph.More != 0) {
    out.push_back("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp");
    put(out, "(6I4,4F8.4,I4)", ph.Jvi, ph.Jdi, ph.Hel, ph.Sol, ph.Mom, ph.Ter, pp.Brind, pp.RMua, pp.RMub, pp.RMuc,
        pp.Jtyp);
    out.push_back("!");
  }
  const std::string symbol = korv::fixed_text(ph.Space_Group_Symbol, 20);
  out.push_back(ph.Pcr.Mag_Word == 1 ? symbol + " Magnetic symmetry below" : symbol + "     <--Space group symbol");
  symmetry_lines(out, k);
  atom_lines(out, k);
}

}  // namespace

bool Write_Solution_Files(int pattern, std::string_view code, const std::vector<float>& fom,
                          const std::vector<std::vector<float>>& rows, const std::vector<Search_Parameter>& params,
                          std::string& message, Refined_Param_Type& par) {
  message.clear();
  // A profile-matching phase with atoms takes its intensities from its
  // structure factors (Irf 2) in the pattern from now on.
  if (pattern >= 1 && pattern <= Job.Patterns.size())
    for (int ph = 1; ph <= std::min(Job.Phases.size(), Job.Patterns(pattern).Phase.size()); ++ph)
      if (std::abs(Job.Phases(ph).Jbt) == 2) Job.Patterns(pattern).Phase(ph).Irf = 2;
  int n = 0;
  // Counting stops at the first unfilled row, so filled rows have to stand at the front: figures
  // 2.5, 4.0, 1.0e35 give n = 2. The limit of nine keeps the file suffix to one digit.
  while (n < static_cast<int>(std::min(fom.size(), rows.size())) && n < 9 &&
         fom[static_cast<size_t>(n)] < Solution_Unfilled)
    ++n;
  // Tested before the pattern check, so a call without any filled row succeeds even for a pattern
  // outside the job. The Irf change above has been made by then.
  if (n == 0) return true;
  if (pattern < 1 || pattern > Job.Patterns.size()) {
    message = " => Solution files: pattern outside the job";
    return false;
  }
  const std::string stem(korv::trimmed(code));
  // Every solution starts again from this copy. Otherwise the shifts of tied atoms would be taken
  // from the previous solution instead of the starting model.
  const Job_Model_Type base = Job;
  const Codeword_State_Type codes = Codeword_State;
  const int nph = std::min(Job.Phases.size(), Job.Patterns(pattern).Phase.size());
  bool ok = true;
  // Counting down leaves solution 1 in Job when the loop ends.
  for (int s = n; s >= 1; --s) {
    Job = base;
    // The solution's value at the first atom slot of every parameter in
    // each phase, every further atom slot moved by its multiplier times the
    // shift; phase and pattern parameters and domain populations are
    // written as they stand.
    const std::vector<float>& row = rows[static_cast<size_t>(s - 1)];
    // Example: a parameter whose first atom slot goes from 0.32505 to 0.350002 shifts by 0.024952,
    // so a slot tied with multiplier -0.5 goes from 0.59149 to 0.57901. Parameters without a value
    // in the row are skipped.
    for (int ph = 1; ph <= nph; ++ph)
      for (size_t j = 0; j < params.size() && j < row.size(); ++j)
        Set_Parameter_Value(pattern, ph, phase_offset(Job, ph), std::max(Job.Phases(ph).Nat, 0), params[j].number,
                            row[j], Job, par, Atom_Places);
    // Taken after the values are set and before the codewords are encoded, so going back to it
    // keeps the solution but drops the encoded multipliers.
    const Job_Model_Type applied = Job;
    // The codewords carry the full multipliers while the blocks are written.
    Encode_Codewords(Job);
    Lines lines;
    for (int ph = 1; ph <= nph; ++ph) phase_block(lines, pattern, ph, fom[static_cast<size_t>(s - 1)]);
    // The rendering put domain values into the stored command lines. They are saved here because
    // the next assignment to Job would lose them.
    std::vector<std::vector<std::string>> commands;
    for (int ph = 1; ph <= nph; ++ph) commands.push_back(Job.Phases(ph).Phase_Commands);
    Job = applied;
    for (int ph = 1; ph <= nph; ++ph) Job.Phases(ph).Phase_Commands = commands[static_cast<size_t>(ph - 1)];
    // The codeword state has to return together with Job, so that both again describe decoded
    // multipliers.
    Codeword_State = codes;
    const std::string name = stem + ".so" + std::to_string(s);
    // A command line the reader would cut (a MAGDOM command whose colon
    // stands too far right for the values written after it) would not read
    // back as written.
    const size_t too_long = First_Cut_Command_Line(lines);
    // The line number counts from 1, with 0 for no cut line. Once ok is false no further file is
    // written and the first message stays, but the loop runs on so that Job still ends with
    // solution 1.
    if (ok && too_long != 0) {
      message = " => Solution file " + name + ": line " + std::to_string(too_long) + " passes column " +
                std::to_string(Control_Line_Columns) + " (values after a MAGDOM colon do not fit): " +
                std::string(korv::trimmed(lines[too_long - 1]).substr(0, 40)) + "...";
      ok = false;
    }
    if (ok && !write_lines(name, lines)) {
      message = " => Error writing the solution file: " + name;
      ok = false;
    }
  }
  return ok;
}

}  // namespace refine
