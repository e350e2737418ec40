// Spin-density synthesis: Fourier synthesis of the magnetic structure
// factors of a phase on a grid of the cell.
#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <vector>

#include "korv_export.h"
#include "korv_fft.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Points of one axis: the cell edge over the step, at least 2m + 1 so that
// indices up to m do not alias, then a power of two from 64 on, at most 128
// unless the indices need more.
int Axis_Points(float edge, float step, int m) {
  int n = static_cast<int>(edge / step + 0.5f);
  if (n <= 2 * m) n = 2 * m + 1;
  int p2 = 64;
  while (p2 < n && p2 < (1 << 20)) p2 *= 2;
  int need = 8;
  while (need < 2 * m + 1) need *= 2;
  return std::max(std::min(p2, 128), need);
}

int Wrap(int i, int n) {
  const int r = i % n;
  return r < 0 ? r + n : r;
}

}  // namespace

bool Spin_Density_Synthesis(int p, int ph, int atom_offset, int atoms, korv::Array3<float>* density) {
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const std::string code(korv::trimmed(Control_File_Code));
  const std::string list_name = Output_File_Name(code + "_dens", 0, 0, ".fou", 1);
  constexpr int unit_list = 37, unit_work = 38;
  const int cap = std::max(Run_Dimensions.MaxREFLX, 1);
  korv::Array1<korv::Reflection_Type> refl(cap);
  int nref = 0;
  bool ok = true;
  if (!Open_Output(unit_list, list_name)) return false;
  io::Line_Writer wl{unit_list};
  // A phase given by its operators (Isy not 0) is listed as it generates its
  // reflections, from the group of its symbol for hkl generation: a list of
  // every operator, the centre of symmetry's images included, has no Laue
  // class of its own, and its asymmetric unit would hold no reflection.
  // The images are still those of the phase's operators.
  const korv::Space_Group_Type& sg = phase.SpG;
  korv::Space_Group_Type listed;
  const korv::Space_Group_Type* unique = &sg;
  if (phase.Isy != 0 && korv::trimmed(sg.Laue_Class).empty() && !korv::trimmed(phase.Space_Group_Symbol).empty()) {
    korv::Set_SpaceGroup(korv::trimmed(phase.Space_Group_Symbol), listed);
    if (!korv::Symm_Error_Flag && !korv::trimmed(listed.Laue_Class).empty()) unique = &listed;
    korv::init_err_symm();
  }
  korv::hkl_uni_reflection(phase.Cell, *unique, true, 0.0f, 1.0f, "s", nref, refl, std::nullopt, &ok);
  if (!ok) {
    Show_Message(io::fmt("(a,i7)", " => Maximum number or reflections attained! Increase MaxREFLX above ", nref));
    Show_Message(" => Spin Density not calculated!");
    Close_Output(unit_list, list_name, wl.ios);
    return false;
  }
  korv::Vec3i mx{};
  for (int r = 1; r <= nref; ++r) {
    korv::Reflection_Type& x = refl(r);
    const korv::Vec3f h{{static_cast<float>(x.h(1)), static_cast<float>(x.h(2)), static_cast<float>(x.h(3))}};
    float A = 0.0f, B = 0.0f;
    if (Output_Hooks.Spin_Density_Terms) {
      Output_Hooks.Spin_Density_Terms(p, ph, atom_offset, atoms, h, x.s * x.s, A, B);
    }
    // the phase: 0 or pi for a centric phase and for a term too weak to
    // carry one (|F|^2 below 1e-5), else in [0, 2 pi)
    const float f = std::sqrt(A * A + B * B);
    float phi = 0.0f;
    if (phase.Cen != 1 || A * A + B * B < 1.0e-5f)
      phi = A < 0.0f ? 3.1415927f : 0.0f;
    else
      phi = std::atan2(B, A);
    if (phi < 0.0f) phi += 6.2831853f;
    x.fo = x.fc = f;
    x.phase = phi * 57.29578f;
    x.f_real = A;
    x.f_imag = B;
    for (int i = 1; i <= 3; ++i) mx(i) = std::max(mx(i), std::abs(x.h(i)));
  }
  for (int r = 1; r <= nref; ++r) {
    const korv::Reflection_Type& x = refl(r);
    wl.put_fmt("(3i4,3f12.4)", x.h(1), x.h(2), x.h(3), x.fo, x.fo, x.phase);
  }
  const korv::Vec<int, 3>& g = phase.Pcr.NN_Grid;
  float step = 0.2f;
  if (g(1) != 0 || g(2) != 0 || g(3) != 0) {
    step = 1.0e30f;
    for (int i = 1; i <= 3; ++i)
      if (g(i) != 0) step = std::min(step, phase.Cell.cell_len(i) / static_cast<float>(g(i)));
  }
  io::write_fmt(6, "(a,3i5)", " => Input Grid: ", g(1), g(2), g(3));
  // The largest index of each axis over the images h' = R^T h that the
  // grid receives (a rotated image may carry a larger index on another
  // axis than the listed reflections do).
  korv::Vec3i mi = mx;
  for (int r = 1; r <= nref; ++r)
    for (int o = 1; o <= sg.Multiplicity; ++o)
      for (int j = 1; j <= 3; ++j) {
        int hp = 0;
        for (int i = 1; i <= 3; ++i) hp += sg.SymOp(o).Rotation(i, j) * refl(r).h(i);
        mi(j) = std::max(mi(j), std::abs(hp));
      }
  const int nx = Axis_Points(phase.Cell.cell_len(1), step, mi(1));
  const int ny = Axis_Points(phase.Cell.cell_len(2), step, mi(2));
  const int nz = Axis_Points(phase.Cell.cell_len(3), step, mi(3));
  io::write_fmt(6, "(a,3i5)", " => Modified Grid: ", nx, ny, nz);
  korv::Array3<korv::fft_complex> rho;
  korv::Array3<float> grid;
  try {
    grid = korv::Array3<float>(nx, ny, nz, 0.0f);
  } catch (const std::bad_alloc&) {
    Show_Message(" => Error Allocating memory for RHO array");
    Close_Output(unit_list, list_name, wl.ios);
    return false;
  }
  try {
    rho = korv::Array3<korv::fft_complex>(nx, ny, nz, korv::fft_complex(0.0f, 0.0f));
  } catch (const std::bad_alloc&) {
    Show_Message(" => Error Allocating memory for Re[RHO]");
    Close_Output(unit_list, list_name, wl.ios);
    return false;
  }
  if (!Open_Output(unit_work, "do_fft_Pravelin.inf")) {
    Close_Output(unit_list, list_name, wl.ios);
    return false;
  }
  io::Line_Writer w{unit_work};
  const float V = phase.Cell.cell_vol != 0.0f ? phase.Cell.cell_vol : 1.0f;
  std::string line;
  for (int r = 1; r <= nref; ++r) {
    const korv::Reflection_Type& x = refl(r);
    const std::complex<double> F(x.f_real / V, x.f_imag / V);
    for (int o = 1; o <= sg.Multiplicity; ++o) {
      const korv::Sym_Oper_Type& op = sg.SymOp(o);
      int hp[3];
      for (int j = 1; j <= 3; ++j) {
        hp[j - 1] = 0;
        for (int i = 1; i <= 3; ++i) hp[j - 1] += op.Rotation(i, j) * x.h(i);
      }
      double ht = 0.0;
      for (int i = 1; i <= 3; ++i) ht += x.h(i) * static_cast<double>(op.Translation(i));
      const double phi = -2.0 * M_PI * ht;
      const std::complex<double> Fp = F * std::complex<double>(std::cos(phi), std::sin(phi));
      w.put_fmt("(3i4,1x,4f12.4)", hp[0], hp[1], hp[2], x.f_real, x.f_imag, static_cast<float>(Fp.real()),
                static_cast<float>(Fp.imag()));
      // Both mates: F(h') and its conjugate at -h', so that the density is real.
      rho(Wrap(hp[0], nx) + 1, Wrap(hp[1], ny) + 1, Wrap(hp[2], nz) + 1) =
          korv::fft_complex(static_cast<float>(Fp.real()), static_cast<float>(Fp.imag()));
      rho(Wrap(-hp[0], nx) + 1, Wrap(-hp[1], ny) + 1, Wrap(-hp[2], nz) + 1) =
          korv::fft_complex(static_cast<float>(Fp.real()), static_cast<float>(-Fp.imag()));
    }
  }
  {
    std::vector<io::FmtArg> row;
    row.reserve(10);
    int count = 0;
    for (int k = 1; k <= nz; ++k)
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
          row.emplace_back(rho(i, j, k).real());
          if (++count % 10 == 0) {
            w.put_formatted("(10g11.4)", row);
            row.clear();
          }
        }
    if (!row.empty()) w.put_formatted("(10g11.4)", row);
  }
  io::write_fmt(6, "(a)", " => Entering HFFT !");
  int err = 0;
  korv::HFFT(rho, -1, err);
  io::write_fmt(6, "(a)", " => Out of HFFT !");
  Close_Output(unit_work, "do_fft_Pravelin.inf", w.ios);
  if (err != 0) {
    Close_Output(unit_list, list_name, wl.ios);
    return false;
  }
  const float n = static_cast<float>(nx) * static_cast<float>(ny) * static_cast<float>(nz);
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) grid(i, j, k) = rho(i, j, k).real() * n;
  Clear_Export_Error();
  korv::Write_Density_Grid(grid, phase.Cell, "Spin Density Generated by Pravelin", code + "_dens", "P");
  Note_Export_Failure(code + "_dens.pgrid");
  Close_Output(unit_list, list_name, wl.ios);
  if (density) *density = std::move(grid);
  return true;
}

}  // namespace refine
