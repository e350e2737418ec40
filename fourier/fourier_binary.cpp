/*
 * Turns a finished density map into a fixed byte layout and reads such a layout back.
 * Write_Fourier_Binary builds the whole file in memory through the Put_ helpers and the korv
 * writers, then hands it over in one piece. The three readers share one stream and one Binary_Map
 * and must run in the order header, density, peaks, since the header supplies the grid and the
 * peak count. Both directions list the fields in the same order, so a field changed on one side
 * has to change on the other.
 */
#include "fourier_binary.h"

#include <bit>
#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>

#include "korv_io_replace.h"
#include "korv_messages.h"

namespace fourier {

namespace {

// Shifting an unsigned copy puts the low byte first on any host: 258 goes out as 02 01 00 00.
void Put_Int(std::string& b, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>((u >> (8 * k)) & 0xffu));
}
void Put_Real(std::string& b, float v) { Put_Int(b, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }
// The field is cut or blank-filled to exactly n characters, because the reader finds the next
// field by width alone; a 160-character path keeps its first 150.
void Put_Text(std::string& b, std::string_view s, size_t n) {
  std::string f(s.substr(0, std::min(s.size(), n)));
  f.resize(n, ' ');
  b += f;
}

// v is written only after all four bytes have arrived, so a short read leaves the caller's value
// as it was.
bool Get_Int(std::istream& in, std::int32_t& v) {
  unsigned char raw[4];
  in.read(reinterpret_cast<char*>(raw), 4);
  if (in.gcount() != 4) return false;
  std::uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(raw[k]) << (8 * k);
  v = static_cast<std::int32_t>(u);
  return true;
}
bool Get_Real(std::istream& in, float& v) {
  std::int32_t x = 0;
  if (!Get_Int(in, x)) return false;
  v = std::bit_cast<float>(static_cast<std::uint32_t>(x));
  return true;
}
bool Get_Text(std::istream& in, std::string& s, size_t n) {
  s.assign(n, ' ');
  in.read(s.data(), static_cast<std::streamsize>(n));
  return in.gcount() == static_cast<std::streamsize>(n);
}

// Needs a seekable stream, as it jumps to the end and back to measure. A stream already in a
// failed state gives 0, which makes Read_Binary_Density refuse the map.
std::int64_t Bytes_Left(std::istream& in) {
  std::streampos here = in.tellg();
  if (here < 0) return 0;
  in.seekg(0, std::ios::end);
  std::streampos end = in.tellg();
  in.seekg(here);
  return static_cast<std::int64_t>(end - here);
}

// Returns false so that a reader can record the error and leave in one statement. An empty text
// sets map.error without showing a message.
bool Fail(Binary_Map& map, std::string_view text) {
  map.error = true;
  map.message = std::string(text);
  if (!text.empty()) korv::Error_Message(text);
  return false;
}

}  // namespace

void Write_Fourier_Binary(Fourier_Job& job) {
  job.error = false;
  // A place that cannot take the file is named before the map is copied.
  std::string reason = korv::io::write_refusal(job.bin_file);
  if (!reason.empty()) {
    const std::string text = "Opening the Binary File: " + job.bin_file + " (" + reason + ")";
    korv::Error_Message(text, Unit_Listing);
    job.error = true;
    return;
  }
  // Made in memory, then written whole over the file (korv_io_replace).
  std::ostringstream out(std::ios::binary);
  std::string b;
  Put_Text(b, job.title, 80);
  Put_Text(b, Fourier_Release, 5);
  // The korv writers put their bytes straight into out, so b has to be flushed before they run and
  // cleared afterwards, or the sections would change order.
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  korv::write_bin_crystal_cell(job.cell, out);
  korv::write_bin_spacegroup(job.spg, out);
  korv::Write_Bin_Atom_List(job.atoms, out);
  b.clear();
  Put_Text(b, job.control_file, 150);
  Put_Text(b, job.bin_file, 150);
  Put_Text(b, job.reflection_file, 150);
  Put_Text(b, job.atom_file, 150);
  for (int i = 1; i <= 9; ++i) Put_Int(b, job.columns(i));
  Put_Int(b, job.list_mark);
  Put_Real(b, job.dist_min);
  Put_Real(b, job.dist_max);
  Put_Real(b, job.angle_max);
  Put_Real(b, job.f000);
  Put_Real(b, job.scale);
  Put_Int(b, job.synthesis_type);
  Put_Real(b, job.smin);
  Put_Real(b, job.smax);
  Put_Real(b, job.sigma_cut);
  Put_Int(b, job.peaks_found);
  for (int i = 1; i <= 3; ++i) Put_Int(b, job.grid(i));
  Put_Real(b, job.rho_min);
  Put_Real(b, job.rho_max);
  for (int i = 1; i <= 6; ++i) Put_Real(b, job.map_lim(i));
  for (int i = 1; i <= 3; ++i) Put_Real(b, job.steps(i));
  Put_Real(b, job.rho_ave);
  Put_Real(b, job.rho_sigma);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  // The densities in blocks, without a copy of the whole map.
  const float* rho = job.rho.data();
  const size_t n = job.rho.size();
  // The inner loop advances i, so the outer one has no step. 100000 points go out as blocks of
  // 65536 and 34464.
  for (size_t i = 0; i < n;) {
    b.clear();
    size_t e = std::min(n, i + 65536);
    for (; i < e; ++i) Put_Real(b, rho[i]);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  if (job.peaks_found > 0) {
    // The job's atoms, those on a peak marked with its number, then the peaks no atom explains.
    korv::Atom_List_Type merged;
    korv::Add_Peaks_To_Atom_List(job.cell, job.atoms, job.peaks_found, job.peaks, job.spg, merged);
    korv::Write_Bin_Atom_List(merged, out);
  }
  if (!korv::io::write_file_replacing(job.bin_file, out.str(), reason)) {
    korv::Error_Message("Writing the Binary File: " + reason, Unit_Listing);
    job.error = true;
  }
}

bool Read_Binary_Header(std::istream& in, Binary_Map& map) {
  // Clears an earlier error, which the other two readers do not do. After a failure the fields
  // read so far stay in map.
  map.error = false;
  map.message.clear();
  if (!Get_Text(in, map.title, 80)) return Fail(map, "Error reading the binary file...(Title)");
  if (!Get_Text(in, map.version, 5)) return Fail(map, "Version of Fourier-Densiview NOT FOUND in the binary file");
  bool ok = false;
  korv::read_bin_crystal_cell(map.cell, in, ok);
  if (!ok) return Fail(map, "Error reading the binary file...(Cell...)");
  korv::read_bin_spacegroup(map.spg, in, ok);
  if (!ok) return Fail(map, "Error reading the binary file...(Symmetry...)");
  korv::Read_Bin_Atom_List(map.atoms, in, ok);
  if (!ok) return Fail(map, "Error reading the binary file...(Number of Atoms ...)");
  ok = Get_Text(in, map.control_file, 150) && Get_Text(in, map.bin_file, 150) &&
       Get_Text(in, map.reflection_file, 150) && Get_Text(in, map.atom_file, 150);
  for (int i = 1; i <= 9 && ok; ++i) ok = Get_Int(in, map.columns(i));
  ok = ok && Get_Int(in, map.list_option) && Get_Real(in, map.dist_min) && Get_Real(in, map.dist_max) &&
       Get_Real(in, map.angle_max);
  if (!ok) return Fail(map, "Error reading the binary file...(Files...)");
  ok = Get_Real(in, map.f000) && Get_Real(in, map.scale) && Get_Int(in, map.synthesis_type) &&
       Get_Real(in, map.smin) && Get_Real(in, map.smax) && Get_Real(in, map.sigma_cut) && Get_Int(in, map.npeaks);
  if (!ok) return Fail(map, "Error reading the binary file...(Variables...)");
  for (int i = 1; i <= 3 && ok; ++i) ok = Get_Int(in, map.grid(i));
  ok = ok && Get_Real(in, map.rho_min) && Get_Real(in, map.rho_max);
  for (int i = 1; i <= 6 && ok; ++i) ok = Get_Real(in, map.map_lim(i));
  for (int i = 1; i <= 3 && ok; ++i) ok = Get_Real(in, map.steps(i));
  if (!ok) return Fail(map, "Error reading the binary file...(Grid size of FFT...)");
  if (!(Get_Real(in, map.rho_ave) && Get_Real(in, map.rho_sigma))) return Fail(map, "");
  return true;
}

bool Read_Binary_Density(std::istream& in, Binary_Map& map) {
  const char* msg = "Error reading the binary file...(Density Map...)";
  std::int64_t n = 1;
  for (int i = 1; i <= 3; ++i) {
    if (map.grid(i) < 1) return Fail(map, msg);
    n *= map.grid(i);
    // Testing after each factor stops a damaged grid before the product can grow: 2000000000 on
    // the first axis with 1000 bytes left fails at once, being more than 250 floats.
    if (n > Bytes_Left(in) / 4) return Fail(map, msg);
  }
  map.rho = korv::Array3<float>(map.grid(1), map.grid(2), map.grid(3), 0.0f);
  std::string raw(static_cast<size_t>(std::min<std::int64_t>(n, 65536)) * 4, '\0');
  float* dst = map.rho.data();
  for (std::int64_t i = 0; i < n;) {
    std::int64_t m = std::min<std::int64_t>(n - i, 65536);
    in.read(raw.data(), static_cast<std::streamsize>(4 * m));
    if (in.gcount() != 4 * m) return Fail(map, msg);
    for (std::int64_t k = 0; k < m; ++k) {
      // Going through unsigned char matters where char is signed: byte 0x80 would otherwise widen
      // to 0xffffff80 and spoil the higher bits.
      std::uint32_t u = 0;
      for (int q = 0; q < 4; ++q)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[static_cast<size_t>(4 * k + q)])) << (8 * q);
      dst[i + k] = std::bit_cast<float>(u);
    }
    i += m;
  }
  return true;
}

bool Read_Binary_Peaks(std::istream& in, Binary_Map& map) {
  // No peaks counts as success and leaves map.peaks alone. Otherwise the stream must stand right
  // behind the last density.
  if (map.npeaks < 1) return true;
  bool ok = false;
  korv::Read_Bin_Atom_List(map.peaks, in, ok);
  if (!ok) return Fail(map, "Error reading the binary file...( Peaks data...)");
  return true;
}

}  // namespace fourier
