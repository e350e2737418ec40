/*
 * Fills job.rho with a density map, either summed from reflections by a Fourier transform or read
 * from a maximum-entropy density file. For the sum, each reflection gets a complex coefficient,
 * symmetry spreads it over a reciprocal grid, and the transform of that grid becomes the map. For
 * the file, the densities are turned onto the crystal axes and, when an upper limit is below 1,
 * spread by symmetry over the cell. Both ways end with the map statistics and report failure
 * through job.error and the listing.
 */
#include "fourier_synthesis.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "fourier_text.h"
#include "korv_fft.h"
#include "korv_io_units.h"
#include "korv_maps_calculations.h"
#include "korv_messages.h"

namespace fourier {

namespace {

void Fail(Fourier_Job& job, std::string_view text) {
  korv::Error_Message(text, Unit_Listing);
  job.error = true;
}

constexpr double Two_Pi = 6.283185307179586;

// Grid point (0-based index j of n) of an index h.
inline int Wrap(int h, int n) {
  // The remainder keeps the sign of h in C++, so negative indices need n added: h = -3 on 64
  // points gives 61.
  int r = h % n;
  return r < 0 ? r + n : r;
}

void Set_Statistics(Fourier_Job& job) {
  korv::Get_Map_Statistics(job.rho, job.rho_max, job.rho_min, job.rho_ave, job.rho_sigma);
}

// True when the map arrays of n points, bytes_per_point each, fit the job's limit.
bool Within_Limit(const Fourier_Job& job, std::int64_t n, std::int64_t bytes_per_point) {
  // A zero grid size ends here, before Wrap could take a remainder by it.
  if (n <= 0) return false;
  if (job.max_map_bytes <= 0) return true;
  // Dividing the limit avoids the overflow that n * bytes_per_point could give. A limit of zero or
  // less means no limit.
  return n <= job.max_map_bytes / bytes_per_point;
}

}  // namespace

// Leaves the real part of each coefficient in free2 and the imaginary part in free3, where the map
// sum reads them. The phase is in degrees: Fo = 24 at 180 with weight 1 gives about -24 and 0.
void Fourier_Coefficients(Fourier_Job& job) {
  for (korv::Reflection_Type& r : job.reflections.ref) {
    double phi = static_cast<double>(r.phase) / 57.29577951308232;
    float c = static_cast<float>(std::cos(phi));
    float s = static_cast<float>(std::sin(phi));
    float w = r.free1;
    switch (job.synthesis_type) {
      case Synthesis_Fo: r.free2 = r.fo * w * c; r.free3 = r.fo * w * s; break;
      case Synthesis_Fc: r.free2 = r.fc * w * c; r.free3 = r.fc * w * s; break;
      case Synthesis_Difference: r.free2 = (r.fo - r.fc) * c; r.free3 = (r.fo - r.fc) * s; break;
      // A Patterson map takes squared moduli without phases, hence the zero imaginary part.
      case Synthesis_Patterson_Fo: r.free2 = r.fo * r.fo; r.free3 = 0.0f; break;
      case Synthesis_Patterson_Fc: r.free2 = r.fc * r.fc; r.free3 = 0.0f; break;
      case Synthesis_AB:
      case Synthesis_AB + 1: r.free2 = r.f_real; r.free3 = r.f_imag; break;
      default: break;
    }
  }
}

void Calculate_Fourier_Map(Fourier_Job& job) {
  job.error = false;
  const int nx = job.grid(1), ny = job.grid(2), nz = job.grid(3);
  job.map_lim = korv::Vec<float, 6>{{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}};
  job.steps = korv::Vec3f{{1.0f / static_cast<float>(nx), 1.0f / static_cast<float>(ny), 1.0f / static_cast<float>(nz)}};
  job.nref_used = 0;
  job.nref_negative = 0;
  const float inv_v = 1.0f / job.cell.cell_vol;
  Fourier_Coefficients(job);

  const std::int64_t n = static_cast<std::int64_t>(nx) * ny * nz;
  job.rho = korv::Array3<float>();
  try {
    // Twelve bytes a point are 4 for the map and 8 for the complex grid, which are held together.
    // A refusal throws so that it takes the same path as a failed allocation.
    if (!Within_Limit(job, n, 12)) throw std::bad_alloc();
    job.rho = korv::Array3<float>(nx, ny, nz, 0.0f);
  } catch (const std::exception&) {
    return Fail(job, "Allocating memory for RHO array");
  }
  korv::Array3<korv::fft_complex> grid;
  try {
    grid = korv::Array3<korv::fft_complex>(nx, ny, nz, korv::fft_complex(0.0f, 0.0f));
  } catch (const std::exception&) {
    job.rho = korv::Array3<float>();
    return Fail(job, "Allocating memory for Re[RHO]");
  }

  const bool patterson = job.synthesis_type == Synthesis_Patterson_Fo || job.synthesis_type == Synthesis_Patterson_Fc;
  const int nops = job.spg.Multiplicity;
  korv::fft_complex* g = grid.data();
  // The first index runs fastest, as in job.rho, so the final loop can walk both arrays with one
  // counter. Indices go up to h and down to -h, so an axis needs more than 2h points to keep them
  // apart: h = 7 on 16 points uses 7 and 9.
  auto at = [&](int h, int k, int l) -> korv::fft_complex& {
    return g[static_cast<size_t>(Wrap(h, nx)) +
             static_cast<size_t>(nx) * (static_cast<size_t>(Wrap(k, ny)) + static_cast<size_t>(ny) * static_cast<size_t>(Wrap(l, nz)))];
  };
  for (const korv::Reflection_Type& r : job.reflections.ref) {
    if (r.s < job.smin || r.s > job.smax) continue;
    // Even a cut of 0 drops reflections with negative Fo.
    if (job.sigma_cut * r.sfo > r.fo) {
      // a signed F read as a modulus: said after the run (msf keeps it)
      const bool fo_map = job.synthesis_type == Synthesis_Fo || job.synthesis_type == Synthesis_Difference;
      if (fo_map && !job.signed_f && r.fo < 0.0f) ++job.nref_negative;
      continue;
    }
    ++job.nref_used;
    const korv::fft_complex f(r.free2 * inv_v, r.free3 * inv_v);
    const int h = r.h(1), k = r.h(2), l = r.h(3);
    for (int op = 1; op <= nops; ++op) {
      const korv::Sym_Oper_Type& so = job.spg.SymOp(op);
      const korv::Mat3i& R = so.Rotation;
      // The indices multiply the rotation from the left (h' = hR), so the sums run down the
      // columns of R, not along its rows.
      int hp = R(1, 1) * h + R(2, 1) * k + R(3, 1) * l;
      int kp = R(1, 2) * h + R(2, 2) * k + R(3, 2) * l;
      int lp = R(1, 3) * h + R(2, 3) * k + R(3, 3) * l;
      korv::fft_complex fp = f;
      if (!patterson) {
        // The translation t of an operator shifts the phase by -2 pi h.t: t = 1/2 along x turns
        // the sign of a coefficient with h = 1. Squared moduli have no such shift, so Patterson
        // maps skip it.
        float alpha = -static_cast<float>(Two_Pi) *
                      (static_cast<float>(h) * so.Translation(1) + static_cast<float>(k) * so.Translation(2) +
                       static_cast<float>(l) * so.Translation(3));
        fp = f * korv::fft_complex(std::cos(alpha), std::sin(alpha));
      }
      // Into the half space l > 0, or l = 0 and h > 0, or l = h = 0 and k >= 0.
      if (lp < 0 || (lp == 0 && hp < 0) || (lp == 0 && hp == 0 && kp < 0)) {
        hp = -hp;
        kp = -kp;
        lp = -lp;
        fp = std::conj(fp);
      }
      // Assigned, not added: several operators can send a reflection to the same point, and adding
      // would count it once for each. The conjugate at the opposite index makes the transformed
      // map real.
      at(hp, kp, lp) = fp;
      at(-hp, -kp, -lp) = std::conj(fp);
    }
  }

  int err = 0;
  korv::HFFT(grid, -1, err);
  // F000 comes in as a constant F000/V, not through the grid: 112/179.406 adds 0.624 everywhere
  // before scaling. With no reflection used the map stays zero, without this constant.
  if (job.nref_used > 0) {
    const float big_n = static_cast<float>(n);
    const float f000 = job.f000 * inv_v;
    float* rho = job.rho.data();
    for (std::int64_t i = 0; i < n; ++i) rho[i] = job.scale * (f000 + big_n * g[i].real());
  }
  grid = korv::Array3<korv::fft_complex>();
  Set_Statistics(job);
}

namespace {

std::string Mem_Error(int line, std::string_view what) {
  return "Maximum-entropy density file, line " + std::to_string(line) + ": " + std::string(what);
}

// Real in columns [from, from + width) of line (1-based); false when blank or unreadable.
bool Field(const std::string& line, int from, int width, double& v) {
  if (static_cast<int>(line.size()) < from) return false;
  std::string f = Left_Adjusted(line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(width)));
  if (f.empty()) return false;
  // Fortran may write a double's exponent with D, which strtod does not read: 1.5D-3 becomes
  // 1.5E-3.
  for (char& c : f)
    if (c == 'd' || c == 'D') c = 'E';
  char* end = nullptr;
  v = std::strtod(f.c_str(), &end);
  // The whole field must be a number. v may already have been changed when this returns false, so
  // callers must not use it then.
  return end != nullptr && *end == '\0' && std::isfinite(v);
}

}  // namespace

// Expects a title, the grid sizes, three axis lines, one skipped line, then eight densities a
// line. job.grid and the limits are set only after all densities are read.
void Read_MEM_Density(Fourier_Job& job) {
  job.error = false;
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  if (korv::io::open_unit(Unit_Mem, job.mem_file, how) != 0)
    return Fail(job, "Opening the Maximum Entropy Density file: " + job.mem_file);
  int line_no = 0;
  std::string line;
  auto next = [&]() -> bool {
    ++line_no;
    return korv::io::read_line(Unit_Mem, line) == 0;
  };
  // Closes the unit before reporting. line_no goes into the message, so checks made after reading
  // on set it back to the line at fault.
  auto fail = [&](std::string_view what) {
    korv::io::close_unit(Unit_Mem);
    Fail(job, Mem_Error(line_no, what));
  };
  if (!next()) return fail("missing title line");
  if (!next()) return fail("missing grid sizes");
  korv::Vec3i f{};
  for (int r = 1; r <= 3; ++r) {
    double v = 0.0;
    if (!Field(line, 4 * r - 3, 4, v) || v < 1.0 || v > Max_Grid_Points || v != std::floor(v))
      return fail("grid sizes must be three whole numbers from 1 to 1048576");
    f(r) = static_cast<int>(v);
  }
  korv::Vec3f lo{}, up{};
  korv::Mat3f m{};
  for (int r = 1; r <= 3; ++r) {
    if (!next()) return fail("missing axis line");
    double a = 0.0, b = 0.0;
    if (!Field(line, 1, 6, a) || !Field(line, 7, 6, b)) return fail("unreadable limits");
    if (!(b > 0.0 && b <= 1.0) || a >= b) return fail("limits must satisfy lower < upper, 0 < upper <= 1");
    lo(r) = static_cast<float>(a);
    up(r) = static_cast<float>(b);
    for (int c = 1; c <= 3; ++c) {
      double e = 0.0;
      // A blank or unreadable element counts as zero.
      if (!Field(line, 15 + 6 * (c - 1), 6, e)) e = 0.0;
      m(r, c) = static_cast<float>(e);
    }
  }
  // File axis r runs along crystal axis axis(r).
  korv::Vec3i axis{{1, 2, 3}};
  float sum = 0.0f;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) sum += std::fabs(m(r, c));
  // An axis permutation has elements summing to 3 in magnitude. A matrix that is nearly all zeros
  // falls below 1.5 and keeps the order 1, 2, 3.
  if (sum > 1.5f) {
    for (int r = 1; r <= 3; ++r) {
      // The largest element of the row names the crystal axis: 0 0 1 gives axis 3.
      int best = 0;
      float big = 0.0f;
      for (int c = 1; c <= 3; ++c)
        if (std::fabs(m(r, c)) > big) {
          big = std::fabs(m(r, c));
          best = c;
        }
      if (best == 0) {
        line_no = 2 + r;
        return fail("axis row names no crystal axis");
      }
      axis(r) = best;
    }
    // The axes must be a permutation, or one crystal axis would be left with no size or limits.
    if (axis(1) == axis(2) || axis(1) == axis(3) || axis(2) == axis(3)) {
      line_no = 5;
      return fail("two axis rows name the same crystal axis");
    }
  }
  korv::Vec3i size_file_c{};  // points of the file along crystal axis c
  korv::Vec3f lo_c{}, up_c{};
  for (int r = 1; r <= 3; ++r) {
    size_file_c(axis(r)) = f(r);
    lo_c(axis(r)) = lo(r);
    up_c(axis(r)) = up(r);
  }
  bool complete = false;
  korv::Vec3i mult{{1, 1, 1}};
  for (int c = 1; c <= 3; ++c) complete = complete || up_c(c) < 1.0f;
  if (complete) {
    for (int c = 1; c <= 3; ++c) {
      // An upper limit of 0.5 gives 2, so 32 points in the file become 64 along the whole axis.
      mult(c) = static_cast<int>(std::lround(1.0 / static_cast<double>(up_c(c))));
      up_c(c) = 1.0f;
    }
  }
  korv::Vec3i n{};
  for (int c = 1; c <= 3; ++c) {
    std::int64_t v = static_cast<std::int64_t>(size_file_c(c)) * mult(c);
    if (v > Max_Grid_Points) return fail("grid beyond 1048576 points along an axis");
    n(c) = static_cast<int>(v);
  }
  const std::int64_t nfile = static_cast<std::int64_t>(f(1)) * f(2) * f(3);
  const std::int64_t nfull = static_cast<std::int64_t>(n(1)) * n(2) * n(3);
  // Ten columns a value: a file too short for its sizes is refused before
  // anything is allocated.
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(job.mem_file, ec);
  if (ec || static_cast<std::uint64_t>(nfile) > bytes / 10) {
    line_no = 2;
    return fail("the file holds fewer densities than the grid sizes ask for");
  }
  korv::Array3<float> rhor;
  korv::Array3<unsigned char> filled;
  try {
    if (!Within_Limit(job, nfile, 4)) throw std::bad_alloc();
    rhor = korv::Array3<float>(f(1), f(2), f(3), 0.0f);
  } catch (const std::exception&) {
    korv::io::close_unit(Unit_Mem);
    return Fail(job, "Allocating memory for RHOr array");
  }
  try {
    // Five bytes a point are the density and its filled flag. nfile is added because rhor is still
    // held.
    if (!Within_Limit(job, nfull + nfile, 5)) throw std::bad_alloc();
    job.rho = korv::Array3<float>(n(1), n(2), n(3), 0.0f);
    filled = korv::Array3<unsigned char>(n(1), n(2), n(3), 0);
  } catch (const std::exception&) {
    job.rho = korv::Array3<float>();
    korv::io::close_unit(Unit_Mem);
    return Fail(job, "Allocating memory for RHO array");
  }
  if (!next()) return fail("missing line before the densities");
  {
    std::int64_t got = 0;
    float* dst = rhor.data();
    while (got < nfile) {
      if (!next()) return fail("fewer densities than the grid sizes ask for");
      // The last line may hold fewer than eight values. They go in storage order, file axis 1
      // fastest.
      for (int k = 0; k < 8 && got < nfile; ++k) {
        double v = 0.0;
        if (!Field(line, 10 * k + 1, 10, v)) return fail("unreadable density");
        dst[got++] = static_cast<float>(v);
      }
    }
  }
  korv::io::close_unit(Unit_Mem);

  // File region: the index along file axis r is the index along crystal axis axis(r).
  korv::Vec3i idx{};
  for (int k = 1; k <= size_file_c(3); ++k)
    for (int j = 1; j <= size_file_c(2); ++j)
      for (int i = 1; i <= size_file_c(1); ++i) {
        korv::Vec3i ci{{i, j, k}};
        // With axis = (3, 1, 2), crystal point (i, j, k) is read from rhor(k, i, j).
        for (int r = 1; r <= 3; ++r) idx(r) = ci(axis(r));
        job.rho(i, j, k) = rhor(idx(1), idx(2), idx(3));
        filled(i, j, k) = 1;
      }
  job.steps = korv::Vec3f{{1.0f / static_cast<float>(n(1)), 1.0f / static_cast<float>(n(2)), 1.0f / static_cast<float>(n(3))}};
  if (complete) {
    // 192 is the largest general multiplicity of a space group in its conventional cell, as in F m
    // -3 m.
    korv::Array2<float> orbit(3, 192, 0.0f);
    for (int i = 1; i <= size_file_c(1); ++i)
      for (int j = 1; j <= size_file_c(2); ++j)
        for (int k = 1; k <= size_file_c(3); ++k) {
          korv::Vec3f x{{static_cast<float>(i - 1) * job.steps(1), static_cast<float>(j - 1) * job.steps(2),
                         static_cast<float>(k - 1) * job.steps(3)}};
          int mo = 0;
          korv::get_orbit(x, job.spg, mo, orbit);
          for (int o = 2; o <= mo; ++o) {
            korv::Vec3i t{};
            for (int c = 1; c <= 3; ++c) {
              // Each image goes to its nearest grid point, wrapped into the cell: 0.75 on 64
              // points gives 48, which is index 49.
              long g = std::lround(static_cast<double>(orbit(c, o)) / static_cast<double>(job.steps(c)));
              t(c) = Wrap(static_cast<int>(g), n(c)) + 1;
            }
            // The first value to reach a point stays. The region from the file was flagged
            // beforehand, so images never overwrite it.
            if (filled(t(1), t(2), t(3))) continue;
            filled(t(1), t(2), t(3)) = 1;
            job.rho(t(1), t(2), t(3)) = job.rho(i, j, k);
          }
        }
  }
  job.grid = n;
  job.map_lim = korv::Vec<float, 6>{{lo_c(1), up_c(1), lo_c(2), up_c(2), lo_c(3), up_c(3)}};
  Set_Statistics(job);
}

// Assigning empty arrays gives the memory back; grid sizes, limits and statistics stay in the job.
void Free_Fourier_Map(Fourier_Job& job) {
  job.rho = korv::Array3<float>();
  job.peaks = korv::Array2<float>();
}

}  // namespace fourier
