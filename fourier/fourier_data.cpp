/*
 * Fills a job with its atoms and reflections and settles the FFT grid that can hold them.
 * Read_Fourier_Data drives the rest: it checks the cell and space group first, because site
 * multiplicities and reflection data are computed from them, then reads the atoms, the reflections
 * and their extremes, and sizes the grid last from the largest expanded indices. Input comes from
 * numbered units that must already be open. Errors go to the listing and into job.error, and end
 * the work early.
 */
#include "fourier_data.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fourier_text.h"
#include "korv_io_units.h"
#include "korv_messages.h"

namespace fourier {

namespace {

void Fail(Fourier_Job& job, std::string_view text) {
  korv::Error_Message(text, Unit_Listing);
  job.error = true;
}

constexpr double Degrees = 57.29577951308232;

// Phase in [0, 360).
float Reduced_Phase(double phase) {
  // fmod keeps the sign of its argument, so -3590 becomes -350 and then 10. A tiny negative phase
  // such as -1e-20 rounds to 360.0 when 360 is added, and the last test turns that into 0.
  double p = std::fmod(phase, 360.0);
  if (p < 0.0) p += 360.0;
  if (p >= 360.0) p -= 360.0;
  return static_cast<float>(p);
}

bool Read_Atom_File(Fourier_Job& job) {
  job.atoms.natoms = 0;
  for (;;) {
    std::string line;
    int ios = korv::io::read_line(Unit_Atom_File, line);
    if (ios == korv::io::io_end) break;
    if (ios != 0) {
      Fail(job, "Reading the Atom File...");
      korv::io::close_unit(Unit_Atom_File);
      return false;
    }
    std::string rest = line;
    std::string label = Take_Word(rest);
    if (Is_Number_Word(label)) {
      Fail(job, "Name of the atom not found");
      return false;
    }
    Numbers n;
    int c = Read_Numbers(rest, n);
    // A blank line has no label and is therefore an error too, even as the last line of the file.
    if (label.empty() || c < 3) {
      Fail(job, "In coordinates of the atom");
      return false;
    }
    label = label.substr(0, 10);
    // Lines past the limit have still gone through the checks above, so a malformed one ends the
    // reading although its atom would not be kept.
    if (job.atoms.natoms >= Max_Fourier_Atoms) {
      korv::Info_Message("You have exceeded the maximum number of atoms", Unit_Listing);
      continue;
    }
    Append_Read_Atom(job.atoms, label, korv::Vec3f{{n.value(1), n.value(2), n.value(3)}}, c == 4 ? n.value(4) : 0.0f);
  }
  korv::io::close_unit(Unit_Atom_File);
  job.atoms_given = true;
  return true;
}

// One reflection from the numbers of its line.
korv::Reflection_Type Reflection_From(const Fourier_Job& job, const Numbers& n) {
  auto col = [&](int which) -> float {
    int c = job.columns(which);
    return c >= 1 && c <= n.count && c <= n.value.size() ? n.value(c) : 0.0f;
  };
  auto whole = [&](int which) -> int {
    int c = job.columns(which);
    return c >= 1 && c <= n.count && c <= n.whole.size() ? n.whole(c) : 0;
  };
  korv::Reflection_Type r{};
  r.h = korv::Vec3i{{whole(Col_H), whole(Col_K), whole(Col_L)}};
  float a = col(Col_A);
  float b = col(Col_B);
  r.fo = col(Col_Fo);
  r.sfo = col(Col_Sigma);
  // A column named by the form wins; otherwise Fc and the phase come from A and B: 3 and -4 give
  // Fc 5 and -53.13 degrees, reduced to 306.87.
  if (job.columns(Col_Fc) > 0)
    r.fc = col(Col_Fc);
  else
    r.fc = (a != 0.0f || b != 0.0f) ? std::sqrt(a * a + b * b) : 0.0f;
  double phase = 0.0;
  if (job.columns(Col_Phase) > 0)
    phase = col(Col_Phase);
  else if (a != 0.0f || b != 0.0f)
    phase = std::atan2(static_cast<double>(b), static_cast<double>(a)) * Degrees;
  r.phase = Reduced_Phase(phase);
  r.f_real = a;
  r.f_imag = b;
  // The sign of Fo overrides the phase, A and B set above: -12.5 becomes Fo = Fc = 12.5, phase 180
  // and real part -12.5. Zero counts as positive.
  if (job.signed_f) {
    float f = std::fabs(r.fo);
    r.phase = r.fo < 0.0f ? 180.0f : 0.0f;
    r.f_real = r.fo < 0.0f ? -f : f;
    r.f_imag = 0.0f;
    r.fo = r.fc = f;
  }
  r.free1 = 1.0f;
  r.mult = korv::hkl_multi(r.h, job.spg, false);
  r.s = korv::hs_i(r.h, job.cell);
  return r;
}

// Reads the reflection file; false after a read error.
bool Read_Reflection_File(Fourier_Job& job) {
  Fourier_Reflection_List& list = job.reflections;
  int counted = 0;
  int short_lines = 0;
  bool ok = true;
  int line_no = 0;
  for (;;) {
    std::string line;
    int ios = korv::io::read_line(Unit_Reflections, line);
    ++line_no;
    if (ios == korv::io::io_end) break;
    if (ios != 0) {
      Fail(job, "In the Reflections File");
      ok = false;
      break;
    }
    if (line.size() > 80) line.resize(80);
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    ++counted;
    if (counted >= 6 && line.find("Phase") != std::string::npos) break;
    Numbers n;
    Read_Numbers(line, n);
    // Short lines are counted over the whole file, not only at its head, so a fourth one among the
    // reflections is an error as well.
    if (n.count < 5) {
      if (++short_lines > 3) {
        Fail(job, "In the Reflections File...");
        ok = false;
        break;
      }
      continue;
    }
    // Checked on the numbers as read, before any symmetry works on them: no
    // grid of the FFT holds an index beyond half its largest size, and the
    // integer part of a longer number has wrapped.
    bool indices_fit = true;
    for (int which : {Col_H, Col_K, Col_L}) {
      const int c = job.columns(which);
      if (c < 1 || c > n.count || c > n.value.size()) continue;
      const float v = n.value(c);
      // NaN fails this comparison and is refused too. An index of exactly 524288 passes, but it
      // needs 1048577 grid points and is turned down by the axis limit in Read_Fourier_Data.
      indices_fit = indices_fit && std::fabs(v) <= static_cast<float>(Max_Grid_Points / 2) &&
                    std::fabs(v - static_cast<float>(n.whole(c))) < 1.0f;
    }
    if (!indices_fit) {
      Fail(job, "In the Reflections File: indices beyond 524288 at line " + std::to_string(line_no));
      ok = false;
      break;
    }
    bool finite = true;
    for (int c = 1; c <= n.count && c <= n.value.size(); ++c)
      finite = finite && std::isfinite(n.value(c)) && std::fabs(n.value(c)) < 1.0e30f;
    if (!finite) {
      Fail(job, "In the Reflections File: a value that is no finite number at line " + std::to_string(line_no));
      ok = false;
      break;
    }
    korv::Reflection_Type r = Reflection_From(job, n);
    // The closing 0 0 0 line is not stored. With fewer than five numbers it does not get here and
    // counts as a short line instead.
    if (r.h(1) == 0 && r.h(2) == 0 && r.h(3) == 0) break;
    if (static_cast<int>(list.ref.size()) >= Max_Fourier_Reflections) {
      korv::Info_Message("You have more than " + std::to_string(Max_Fourier_Reflections) + " reflections", Unit_Listing);
      break;
    }
    list.ref.push_back(r);
  }
  list.nref = static_cast<int>(list.ref.size());
  korv::io::close_unit(Unit_Reflections);
  return ok;
}

// Index and sin(theta)/lambda extremes, the largest |index| of the
// equivalents h.R, and the limits of the synthesis.
void Ranges(Fourier_Job& job) {
  Fourier_Reflection_List& list = job.reflections;
  job.hmax_expanded = korv::Vec3i{};
  if (list.nref == 0) {
    list.hmin = list.hmax = korv::Vec3i{};
    return;
  }
  // Starting from the first reflection instead of zero keeps one-sided lists right: h from 3 to 7
  // gives hmin 3.
  float smin = list(1).s, smax = list(1).s;
  list.hmin = list.hmax = list(1).h;
  for (int i = 1; i <= list.nref; ++i) {
    const korv::Reflection_Type& r = list(i);
    for (int j = 1; j <= 3; ++j) {
      list.hmin(j) = std::min(list.hmin(j), r.h(j));
      list.hmax(j) = std::max(list.hmax(j), r.h(j));
    }
    smin = std::min(smin, r.s);
    smax = std::max(smax, r.s);
    for (int op = 1; op <= job.spg.Multiplicity; ++op) {
      const korv::Mat3i& R = job.spg.SymOp(op).Rotation;
      for (int j = 1; j <= 3; ++j) {
        // The indices act as a row vector, so the sum runs down column j of R. A rotation that
        // permutes the axes can carry 10 0 0 onto 0 0 10, which raises the need along c.
        int hj = r.h(1) * R(1, j) + r.h(2) * R(2, j) + r.h(3) * R(3, j);
        job.hmax_expanded(j) = std::max(job.hmax_expanded(j), std::abs(hj));
      }
    }
    for (int j = 1; j <= 3; ++j) job.hmax_expanded(j) = std::max(job.hmax_expanded(j), std::abs(r.h(j)));
  }
  // Given limits can only narrow the range of the data: with s from 0.1 to 0.6, a given smax of
  // 0.4 holds, while one of 5 falls back to 0.6.
  job.smin = job.smin_given ? std::max(job.smin, smin) : smin;
  job.smax = job.smax_given ? std::min(job.smax, smax) : smax;
}

}  // namespace

int Round_Up_Grid(int n) {
  if (n < 8) return 8;
  int p = 8;
  while (p < n && p < Max_Grid_Points) p *= 2;
  // A size above Max_Grid_Points comes back unchanged, so the caller's limit check still sees it.
  return p < n ? n : p;
}

int Default_Grid(float length, int hmax) {
  // Sizes beyond the FFT's limit stay beyond it (and are refused later).
  const double want = std::min(4.0 * static_cast<double>(length), 2.0 * Max_Grid_Points);
  std::int64_t n = std::max<std::int64_t>(std::llround(want), 0);
  // For a length of 5.64 the 23 points wanted suffice for hmax 7 and round up to 32; hmax 16
  // raises them to 33 and so to 64. Doubling in 64 bits keeps a huge hmax from overflowing.
  if (n <= 2 * static_cast<std::int64_t>(hmax)) n = 2 * static_cast<std::int64_t>(hmax) + 1;
  return Round_Up_Grid(static_cast<int>(std::min<std::int64_t>(n, 2 * static_cast<std::int64_t>(Max_Grid_Points))));
}

void Read_Fourier_Data(Fourier_Job& job) {
  job.error = false;
  if (!job.cell_given) return Fail(job, "You must provide cell parameters");
  if (!job.spg_given) return Fail(job, "You must provide the symbol of the Space Group");
  if (job.files_mark & 2) {
    if (!Read_Atom_File(job)) return;
  }
  // Runs with or without an atom file and replaces any occupancy read. In P 2 2 2 an atom at 0 0
  // 0.3 lies on a twofold axis and gets 0.5.
  for (int i = 1; i <= job.atoms.natoms; ++i) {
    korv::Atom_Type& a = job.atoms.atom(i);
    a.mult = korv::get_multip_pos(a.x, job.spg);
    a.occ = korv::get_occ_site(a.x, job.spg);
  }
  if (!job.type_given) return Fail(job, "You need give the type of Fourier synthesis");
  // This mode needs no reflections, so the columns, limits and grid stay as the job had them.
  if (job.mem) return;
  if (!(job.files_mark & 1)) return Fail(job, "You must provide a Reflections File");
  job.reflections = Fourier_Reflection_List{};
  if (!job.form_given) {
    job.columns = korv::Vec<int, 9>{};
    job.columns(Col_H) = 1;
    job.columns(Col_K) = 2;
    job.columns(Col_L) = 3;
    job.columns(Col_Fo) = 4;
    job.columns(Col_Fc) = 5;
    job.columns(Col_Phase) = 6;
  }
  if (job.columns(Col_H) == 0 || job.columns(Col_K) == 0 || job.columns(Col_L) == 0) {
    korv::io::close_unit(Unit_Reflections);
    return Fail(job, "No defined HKL-index");
  }
  bool read_ok = Read_Reflection_File(job);
  // Must precede the grid choice, which uses hmax_expanded; it also runs after a read error, on
  // the reflections kept so far.
  Ranges(job);
  if (!read_ok) return;

  // Grid: more than 2 hmax points along each axis, where hmax runs over every
  // equivalent of the listed reflections (their coefficients must not share
  // grid points).
  korv::Vec3i computed{};
  for (int j = 1; j <= 3; ++j) computed(j) = Default_Grid(job.cell.cell_len(j), job.hmax_expanded(j));
  if (!job.grid_given) {
    job.grid = computed;
  } else {
    bool small = false;
    // One axis that is too coarse replaces all three: 16 16 16 with h = 8 fails as 16 <= 16, and
    // the computed grid is taken whole.
    for (int j = 1; j <= 3; ++j) small = small || job.grid(j) <= 2 * job.hmax_expanded(j);
    if (small) {
      korv::Info_Message("Modifying your Grid dimensions: Grid > 2 H max", Unit_Listing);
      job.grid = computed;
    } else {
      // The transform takes powers of two; the FFT block shows the grid used.
      for (int j = 1; j <= 3; ++j) job.grid(j) = Round_Up_Grid(job.grid(j));
    }
  }
  for (int j = 1; j <= 3; ++j) {
    if (job.grid(j) > Max_Grid_Points)
      return Fail(job, "Grid dimensions beyond 1048576 points along an axis");
  }
  // The FFT's complex grid and the density take 12 bytes a point, bounded
  // before either is asked for: a Grid line's divisions, rounded up, or the
  // grid the reflections' largest indices need.
  const double bytes = 12.0 * job.grid(1) * job.grid(2) * job.grid(3);
  const std::string grid = "The grid " + std::to_string(job.grid(1)) + " x " + std::to_string(job.grid(2)) + " x " +
                           std::to_string(job.grid(3)) + " needs more than 8 GigaBytes";
  if (bytes > Max_Map_Bytes) {
    // The Grid line is named as the cause only if its sizes are still in use and differ from the
    // computed ones; otherwise the reflections are.
    if (job.grid_given && job.grid != computed)
      return Fail(job, grid + ": reduce the number of divisions (" + std::string(korv::trimmed(job.grid_line)) + ")");
    return Fail(job, grid + " for the largest indices of the reflections");
  }
}

}  // namespace fourier
