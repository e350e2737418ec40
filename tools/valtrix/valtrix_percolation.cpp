#include "valtrix_percolation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace valtrix {

namespace {

namespace io = korv::io;

// Union-find over the grid points with the lattice offset of each point
// from its parent: a bond that closes a loop with a non-zero offset joins a
// cluster to its own image one or more cells away.
struct Periodic_Clusters {
  std::vector<int> parent;
  std::vector<std::array<int, 3>> offset;  // cells from the point to its parent

  int find(int p, std::array<int, 3>& to_root) {
    to_root = {0, 0, 0};
    int r = p;
    while (parent[static_cast<size_t>(r)] != r) {
      for (int c = 0; c < 3; ++c) to_root[c] += offset[static_cast<size_t>(r)][c];
      r = parent[static_cast<size_t>(r)];
    }
    // path compression, offsets kept to the root
    std::array<int, 3> acc = to_root;
    for (int q = p; parent[static_cast<size_t>(q)] != q;) {
      const int next = parent[static_cast<size_t>(q)];
      const std::array<int, 3> own = offset[static_cast<size_t>(q)];
      parent[static_cast<size_t>(q)] = r;
      offset[static_cast<size_t>(q)] = acc;
      for (int c = 0; c < 3; ++c) acc[c] -= own[c];
      q = next;
    }
    return r;
  }
};

// The percolation test of one level: the region of the grid points below
// the level, joined across the cell faces by the periodicity of the
// crystal (6 neighbours per point); an axis percolates when a cluster meets
// its own image along it.  This is the region the isosurface at the level
// bounds; testing the surface's own connectivity instead misses every axis
// along which the region percolates while its complement does not (a region
// open along all three axes around isolated maxima, whose surface is a set
// of closed shells).
void analyse_level(const korv::Array3<float>& grid, float level, bool found_now[3]) {
  const int n[3] = {grid.extent(1), grid.extent(2), grid.extent(3)};
  found_now[0] = found_now[1] = found_now[2] = false;
  const int total = n[0] * n[1] * n[2];
  if (total == 0) return;
  const float* e = grid.data();
  Periodic_Clusters u;
  u.parent.resize(static_cast<size_t>(total));
  u.offset.assign(static_cast<size_t>(total), {0, 0, 0});
  for (int p = 0; p < total; ++p) u.parent[static_cast<size_t>(p)] = p;
  std::array<int, 3> op{}, oq{};
  for (int k = 0; k < n[2]; ++k)
    for (int j = 0; j < n[1]; ++j)
      for (int i = 0; i < n[0]; ++i) {
        const int p = i + n[0] * (j + n[1] * k);
        if (!(e[p] < level)) continue;
        for (int c = 0; c < 3; ++c) {
          int nb[3] = {i, j, k};
          int cross = 0;
          if (++nb[c] == n[c]) {
            nb[c] = 0;
            cross = 1;
          }
          const int q = nb[0] + n[0] * (nb[1] + n[1] * nb[2]);
          if (!(e[q] < level)) continue;
          // the neighbour stands at p + (cross along c) cells
          const int rp = u.find(p, op), rq = u.find(q, oq);
          std::array<int, 3> d{0, 0, 0};
          d[static_cast<size_t>(c)] = cross;
          if (rp == rq) {
            // images t(p) = t(r) + op, t(q) = t(r) + oq; the bond asks
            // t(q) = t(p) + d: a loop of oq - op - d cells otherwise
            for (int a = 0; a < 3; ++a)
              if (oq[a] - op[a] - d[a] != 0) found_now[a] = true;
          } else {
            // p's root placed so that the bond holds: t(rp) - t(rq) = oq - op - d
            u.parent[static_cast<size_t>(rp)] = rq;
            for (int a = 0; a < 3; ++a) u.offset[static_cast<size_t>(rp)][a] = oq[a] - op[a] - d[a];
          }
        }
      }
}

std::string f62(float v) { return io::fmt("(f6.2)", v); }
std::string f52(float v) { return io::fmt("(f5.2)", v); }

void both(int report, int console, const std::string& line) {
  io::write_line(report, line);
  io::write_line(console, line);
}

}  // namespace

Percolation_Result Percol_Analysis(const korv::Array3<float>& grid, float e0, float emin, float emax, float step,
                                   korv::Vec3f& energies, std::optional<int> axis) {
  Percolation_Result r;
  // Above the highest energy of the grid every level holds the same points:
  // a rising scan ends after the first such level, whatever emax says.
  float top = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < grid.size(); ++i)
    if (std::isfinite(grid.data()[i])) top = std::max(top, grid.data()[i]);
  // Levels counted, not summed, so that a long scan does not drift.
  for (long k = 0;; ++k) {
    const float level = emin + static_cast<float>(k) * step;
    if (k > 0 && (step > 0.0f ? level > emax : level < emax)) break;
    bool now[3];
    analyse_level(grid, level, now);
    for (int c = 0; c < 3; ++c)
      if (now[c] && !r.found[c]) {
        r.found[c] = true;
        r.energy(c + 1) = level - e0;
        energies(c + 1) = level - e0;
      }
    const bool done = axis ? r.found[*axis - 1] : (r.found[0] && r.found[1] && r.found[2]);
    if (done || step == 0.0f || (step > 0.0f && level > top)) break;
  }
  return r;
}

void Percolation_Energies(korv::Array3<float>& grid, float emin, float emax, int report, int console,
                          korv::Vec3f& energies) {
  for (size_t i = 0; i < grid.size(); ++i) grid.data()[i] -= emin;
  io::write_line(console, "");
  io::write_line(console,
                 " => Computing a first rough estimation of percolation energies (it can take several minutes) ....");
  io::write_line(report, "");
  io::write_line(report, " => Computing a first rough estimation of percolation energies ....");
  io::write_line(report, "    Maximum energy above the ground state for estimation of percolation:" + f62(emax) + " eV");
  energies = {-1.0f, -1.0f, -1.0f};
  Percol_Analysis(grid, 0.0f, 0.0f, emax, 0.5f, energies);
  const char letter[3] = {'a', 'b', 'c'};
  for (int c = 0; c < 3; ++c) {
    if (energies(c + 1) > 0.0f)
      io::write_line(report, std::string("    Percolation along ") + letter[c] +
                                 ": Yes, Percolation energy: " + f62(energies(c + 1)) + " eV");
    else
      io::write_line(report, std::string("    Percolation along ") + letter[c] + ": No");
  }
  io::write_line(report, "");
  io::write_line(report, " => Refining energies....");
  korv::Vec3f fine{};
  for (int c = 0; c < 3; ++c) {
    if (energies(c + 1) <= 0.0f) {
      energies(c + 1) = 0.0f;
      continue;
    }
    both(report, console, std::string("    ") + letter[c] + "-axis");
    float e = energies(c + 1);
    // A pass that finds nothing keeps the estimate before it.
    fine(c + 1) = e;
    both(report, console, "      Searching percolation between " + f52(e - 0.5f) + " and " + f52(e + 0.01f) + " eV");
    Percol_Analysis(grid, 0.0f, e - 0.5f, e + 0.01f, 0.1f, fine, c + 1);
    e = fine(c + 1);
    io::write_line(report, "        Percolation energy above Emin: " + f62(e) + " eV");
    both(report, console, "      Searching percolation between " + f52(e - 0.1f) + " and " + f52(e + 0.01f) + " eV");
    Percol_Analysis(grid, 0.0f, e - 0.1f, e + 0.01f, 0.01f, fine, c + 1);
    e = fine(c + 1);
    both(report, console, "        Percolation energy above Emin: " + f62(e) + " eV,   Isosurface for VESTA: " +
                              f62(e + emin) + " eV");
    both(report, console, "");
    energies(c + 1) = e;
  }
}

}  // namespace valtrix
