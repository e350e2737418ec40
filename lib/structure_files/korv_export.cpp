/*
 * Writes density grids as VTK structured grids or as binary .pgrid/.ggrid files, and crystal
 * structures as PDB text. The grid writers send their numbers through a ByteWriter, which buffers
 * them for a Replacing_File; close_stream then commits the file and turns a failure into the error
 * pair. The PDB writer uses a numbered output unit with a Line_Writer and checks the collected
 * status once at the end. The writers return nothing, so a caller should clear Export_Error_Flag
 * beforehand and test it afterwards.
 */
#include "korv_export.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

bool Export_Error_Flag = false;
std::string Export_Error_Message = blank_text(132);

namespace {

void set_export_error(std::string_view text) { set_error(Export_Error_Flag, Export_Error_Message, text); }

// Little-endian bytes gathered in a buffer and flushed in blocks to a file
// written anew (the old one replaced only once every byte is written).
class ByteWriter {
 public:
  // The extra 64 bytes leave room for the number that takes the buffer past a full block, so
  // appending numbers does not reallocate it.
  explicit ByteWriter(io::Replacing_File& out) : out_(out) { buf_.reserve(block + 64); }
  void text(std::string_view s) {
    buf_.append(s);
    spill();
  }
  void line(std::string_view s) {
    buf_.append(s);
    buf_.push_back('\n');
    spill();
  }
  void u32(std::uint32_t v) { bytes(v, 4); }
  void u64(std::uint64_t v) { bytes(v, 8); }
  void i32(std::int32_t v) { bytes(static_cast<std::uint32_t>(v), 4); }
  void f32(float v) { bytes(std::bit_cast<std::uint32_t>(v), 4); }
  void f64(double v) { bytes(std::bit_cast<std::uint64_t>(v), 8); }
  // False, with the reason, when a write or the close failed: the old file stays.
  bool finish(std::string& reason) {
    // Whatever is left below a full block is still in the buffer and would be missing from the
    // file without this.
    flush();
    return io::commit_replacing(out_, reason);
  }

 private:
  static constexpr size_t block = 1 << 20;
  // Shifting the value gives the low byte first on any host: 258 in four bytes becomes 2, 1, 0, 0.
  void bytes(std::uint64_t v, int n) {
    for (int k = 0; k < n; ++k) buf_.push_back(static_cast<char>((v >> (8 * k)) & 0xFFu));
    spill();
  }
  void spill() {
    if (buf_.size() >= block) flush();
  }
  void flush() {
    // The outcome of the write is not looked at here; a failure shows up when finish commits the
    // file.
    io::replacing_write(out_, buf_);
    buf_.clear();
  }
  io::Replacing_File& out_;
  std::string buf_;
};

// Begins name as a file written anew; sets the error pair when it cannot.
bool open_stream(io::Replacing_File& out, const std::string& name) {
  std::string reason;
  if (io::begin_replacing(out, name, false, reason)) return true;
  set_export_error("Error opening the file: " + name);
  return false;
}

// Must be the last use of the writer. Without it the new file is not committed and the old one is
// not replaced.
void close_stream(ByteWriter& w) {
  std::string reason;
  if (!w.finish(reason)) set_export_error("Error writing the file: " + reason);
}

std::string file_name(std::string_view base, std::string_view extension) {
  return std::string(trimmed(base)) + std::string(extension);
}

// x reduced into the unit cell, each component to [0, 1) (modulo_lat).
Vec3f in_cell(const Vec3f& x) {
  // For example -0.25 becomes 0.75 and 1.25 becomes 0.25.
  const Array1<float> r = modulo_lat(Array1<float>{x(1), x(2), x(3)});
  return Vec3f{r(1), r(2), r(3)};
}

// Cartesian coordinates (angstrom) of the fractional point x.
Vec3f cartesian(const Cell_Type& cell, const Vec3f& x) {
  Vec3f c{};
  for (int i = 1; i <= 3; ++i)
    c(i) = cell.Cr_Orth_cel(i, 1) * x(1) + cell.Cr_Orth_cel(i, 2) * x(2) + cell.Cr_Orth_cel(i, 3) * x(3);
  return c;
}

// Shared by the float and double versions. The size check comes before the file is opened, so a
// grid that is too large leaves an existing file untouched.
template <class T>
void write_density_grid(const Array3<T>& grid, const Cell_Type& cell, std::string_view title,
                        std::string_view filename, std::string_view grid_type) {
  // The error pair is set on failure and never cleared here.
  const std::string type(trimmed(grid_type));
  // Anything other than P or p counts as the general type, which changes both the extension and
  // the first integer after the title.
  const bool pgrid = type == "P" || type == "p";
  const std::string name = file_name(filename, pgrid ? ".pgrid" : ".ggrid");
  // The header holds the point count as a 32-bit integer.
  if (grid.size() > static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
    set_export_error("Grid too large for the 32-bit point count: " + name);
    return;
  }
  io::Replacing_File out;
  if (!open_stream(out, name)) return;
  ByteWriter w(out);
  const int na = grid.extent(1), nb = grid.extent(2), nc = grid.extent(3);
  for (int v : {3, 0, 0, 0}) w.i32(v);
  // 79 characters and the newline make a title field of 80 bytes. The header therefore has a fixed
  // length of 16 + 80 + 28 + 4 + 24 = 152 bytes, and the values start right after it.
  w.text(fixed_text(title, 79));
  w.text("\n");
  for (int v : {pgrid ? 1 : 0, 0, 1, 3, na, nb, nc}) w.i32(v);
  w.i32(static_cast<std::int32_t>(grid.size()));
  for (int i = 1; i <= 3; ++i) w.f32(cell.cell_len(i));
  for (int i = 1; i <= 3; ++i) w.f32(cell.cell_ang(i));
  const T* v = grid.data();
  for (size_t n = 0; n < grid.size(); ++n) {
    // Chosen at compile time from the element size, so each value keeps its own precision in the
    // file.
    if constexpr (sizeof(T) == 4)
      w.f32(v[n]);
    else
      w.f64(v[n]);
  }
  close_stream(w);
}

}  // namespace

void Write_VTK_Grid(const Array3<float>& grid, const Cell_Type& cell, float xmin, float xmax, float ymin, float ymax,
                    float zmin, float zmax, std::string_view filename, std::optional<int> count_bytes) {
  // The error pair is set on failure and never cleared here.
  const std::string name = file_name(filename, ".vts");
  const int na = grid.extent(1), nb = grid.extent(2), nc = grid.extent(3);
  const std::uint64_t n = grid.size();
  // A point is three 4-byte floats and a density value one. Four-byte counts therefore suffice up
  // to 357,913,941 points, as 12 times that is just below 2 to the 32nd.
  const std::uint64_t point_bytes = 12 * n, value_bytes = 4 * n;
  // UInt32 byte counts only while both counts fit (VTK XML file format,
  // "appended raw" data: each array is preceded by its byte count).
  int width = point_bytes <= std::numeric_limits<std::uint32_t>::max() ? 4 : 8;
  // The caller may force either width; any value other than 4 or 8 is ignored and the automatic
  // choice stands.
  if (count_bytes && (*count_bytes == 4 || *count_bytes == 8)) width = *count_bytes;
  if (width == 4 && point_bytes > std::numeric_limits<std::uint32_t>::max()) {
    set_export_error("Grid too large for 32-bit byte counts: " + name);
    return;
  }
  io::Replacing_File out;
  if (!open_stream(out, name)) return;
  ByteWriter w(out);
  // Extents are inclusive and start at 0, so 10 points along an axis are written as "0 9".
  const std::string extent = "0 " + std::to_string(na - 1) + " 0 " + std::to_string(nb - 1) + " 0 " +
                             std::to_string(nc - 1);
  // The density array starts after the points and their byte count: 1000 points with 4-byte counts
  // give 12000 + 4 = 12004.
  const std::uint64_t offset = point_bytes + static_cast<std::uint64_t>(width);
  w.line("<?xml version=\"1.0\"?>");
  if (width == 4)
    w.line("<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">");
  else
    w.line("<VTKFile byte_order=\"LittleEndian\" version=\"1.0\" type=\"StructuredGrid\" header_type=\"UInt64\">");
  w.line("<StructuredGrid WholeExtent=\"" + extent + "\">");
  w.line("<Piece Extent=\"" + extent + "\">");
  w.line("<Points>");
  w.line("<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" format=\"appended\"/>");
  w.line("</Points>");
  w.line("<PointData scalars=\"density\">");
  w.line("<DataArray NumberOfComponents=\"1\" offset=\"" + std::to_string(offset) +
         "\" type=\"Float32\" Name=\"density\" format=\"appended\"/>");
  w.line("</PointData>");
  w.line("</Piece>");
  w.line("</StructuredGrid>");
  w.line("<AppendedData encoding=\"raw\">");
  // The underscore marks the start of the raw data, and offsets are counted from the byte after
  // it. A newline here would shift both arrays.
  w.text("_");
  auto count = [&](std::uint64_t bytes) {
    if (width == 4)
      w.u32(static_cast<std::uint32_t>(bytes));
    else
      w.u64(bytes);
  };
  count(point_bytes);
  // Points computed as they are written, first index fastest.
  const float dx = na > 0 ? (xmax - xmin) / static_cast<float>(na) : 0.0f;
  const float dy = nb > 0 ? (ymax - ymin) / static_cast<float>(nb) : 0.0f;
  const float dz = nc > 0 ? (zmax - zmin) / static_cast<float>(nc) : 0.0f;
  for (int k = 1; k <= nc; ++k)
    for (int j = 1; j <= nb; ++j)
      for (int i = 1; i <= na; ++i) {
        const Vec3f x{xmin + static_cast<float>(i - 1) * dx, ymin + static_cast<float>(j - 1) * dy,
                      zmin + static_cast<float>(k - 1) * dz};
        const Vec3f c = cartesian(cell, x);
        w.f32(c(1));
        w.f32(c(2));
        w.f32(c(3));
      }
  // This count must fall exactly at the offset announced in the header, so nothing may be written
  // between the last point and it.
  count(value_bytes);
  const float* v = grid.data();
  for (std::uint64_t m = 0; m < n; ++m) w.f32(v[m]);
  w.text("\n");
  w.line("</AppendedData>");
  w.line("</VTKFile>");
  close_stream(w);
}

// Lists the distinct images of every atom within one unit cell. The file is opened with Replace,
// so unlike the grid files the old contents are not kept until the new ones are complete.
void Write_PDB_File(const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                    std::string_view filename) {
  // The error pair is set on failure and never cleared here.
  const std::string name = file_name(filename, ".pdb");
  int unit = 0;
  get_logunit(unit);
  const io::OpenSpec how{io::FileStatus::Replace, io::FileAction::Write, io::FilePosition::Rewind};
  if (unit <= 0 || io::open_unit(unit, name, how) != io::io_ok) {
    set_export_error("Error opening the file: " + name);
    return;
  }
  io::Line_Writer w{unit};
  w.put("TITLE     pdb (protein data bank) file generated by KORVLIB");
  // CRYST1: the symbol without trailing blanks in A11 (right-justified,
  // columns 55-65), the multiplicity in I4 (columns 66-69).  Readers taking
  // the symbol from columns 56-66 get any symbol of up to ten characters.
  w.put(io::fmt("(a6,3f9.3,3f7.2,a11,i4)", "CRYST1", cell.cell_len(1), cell.cell_len(2), cell.cell_len(3),
                cell.cell_ang(1), cell.cell_ang(2), cell.cell_ang(3), std::string(trimmed(spg.HM_Symbol)),
                spg.Multiplicity));
  w.put("ORIGX1      1.000000  0.000000  0.000000        0.00000");
  w.put("ORIGX2      0.000000  1.000000  0.000000        0.00000");
  w.put("ORIGX3      0.000000  0.000000  1.000000        0.00000");
  for (int i = 1; i <= 3; ++i)
    w.put(io::fmt("(a6,4x,3f10.6,5x,f10.5)", "SCALE" + std::to_string(i), cell.Orth_Cr_cel(i, 1),
                  cell.Orth_Cr_cel(i, 2), cell.Orth_Cr_cel(i, 3), 0.0f));

  std::vector<Vec3f> images;
  // The lower limit of 1 keeps a zero or negative multiplicity from turning into a huge size.
  images.reserve(static_cast<size_t>(std::max(spg.Multiplicity, 1)));
  int serial = 0;
  // Stops at the smaller of the stated count and the array size, and offsets by the lower bound so
  // the array need not start at 1.
  for (int n = 1; n <= std::min(atoms.natoms, atoms.atom.size()); ++n) {
    const Atom_Type& at = atoms.atom(atoms.atom.lbound() + n - 1);
    images.clear();
    // The atom itself stands for operator 1, so the loop over the operators starts at 2.
    images.push_back(in_cell(at.x));
    for (int s = 2; s <= std::min(spg.Multiplicity, spg.SymOp.size()); ++s) {
      const Vec3f y = in_cell(applyso(spg.SymOp(s), images.front()));
      bool seen = false;
      for (const Vec3f& kept : images) {
        // Distance modulo the lattice: 0.9999999 and 0.0000001 are one site.
        float d = 0.0f;
        for (int i = 1; i <= 3; ++i) {
          const float t = y(i) - kept(i);
          d += std::fabs(t - std::nearbyint(t));
        }
        // d sums the three components in fractional units. An atom on a symmetry element is thus
        // written once per distinct site, not once per operator.
        if (d < 1.0e-6f) {
          seen = true;
          break;
        }
      }
      if (!seen) images.push_back(y);
    }
    const std::string sym(trimmed(at.chem_symbol));
    // Right-justified in five columns, so "Fe" gets three leading blanks.
    const std::string sym5 = sym.size() >= 5 ? sym.substr(0, 5) : std::string(5 - sym.size(), ' ') + sym;
    for (const Vec3f& y : images) {
      const Vec3f c = cartesian(cell, y);
      // Serial numbers run on across atoms and images. The occupancy and B columns are always 1.00
      // and 0.00, whatever the atom holds.
      w.put(io::fmt("(a6,i5,a5,14x,3f8.3,2f6.2,10x,a2)", "ATOM  ", ++serial, sym5, c(1), c(2), c(3), 1.0f, 0.0f,
                    fixed_text(at.chem_symbol, 2)));
    }
  }
  // The close status joins that of the lines written, so a failure that appears only on closing is
  // reported as well.
  w.keep(io::close_unit(unit));
  if (w.ios != 0) set_export_error("Error writing the file: " + name);
}

void Write_Density_Grid(const Array3<float>& grid, const Cell_Type& cell, std::string_view title,
                        std::string_view filename, std::string_view grid_type) {
  write_density_grid(grid, cell, title, filename, grid_type);
}

void Write_Density_Grid_dp(const Array3<double>& grid, const Cell_Type& cell, std::string_view title,
                           std::string_view filename, std::string_view grid_type) {
  write_density_grid(grid, cell, title, filename, grid_type);
}

}  // namespace korv
