// The Fourier program's readers on arbitrary input: the control file, the
// reflection and atom files, the maximum-entropy density and the binary map.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "fourier_binary.h"
#include "fourier_data.h"
#include "fourier_input.h"
#include "fourier_synthesis.h"
#include "korv_io_units.h"

namespace {

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a reader opens it.
void Put(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  fourier::Fourier_Job job;
  fourier::Init_Fourier_Job(job);
  // The limit is 64 * 1048576 = 67108864 bytes.
  job.max_map_bytes = 64L << 20;
  korv::io::open_unit_memory(fourier::Unit_Listing);
  // The first byte modulo 4 picks the reader: 6 gives 2, the atom and density files.
  switch (data[0] % 4) {
    case 0:  // control file
      korv::io::open_unit_text(fourier::Unit_Control, text);
      fourier::Read_Fourier_Input(job);
      break;
    case 1:  // reflection file, then the synthesis on a small grid
      Put("fuzz.fou", text);
      // The control text is fixed, so the input reaches the program only through fuzz.fou, which
      // must be written first.
      korv::io::open_unit_text(fourier::Unit_Control,
                               "cell 5 6 7 90 100 90\nspgr P 21/c\nfour fobs\ngrid 8 8 8\nfile fou fuzz.fou\n");
      fourier::Read_Fourier_Input(job);
      fourier::Read_Fourier_Data(job);
      // Bounding each axis by 64 keeps the synthesis to at most 64 * 64 * 64 = 262144 grid points.
      if (!job.error && job.grid(1) <= 64 && job.grid(2) <= 64 && job.grid(3) <= 64) fourier::Calculate_Fourier_Map(job);
      break;
    case 2:  // atom file and maximum-entropy density
      // Both files get the same bytes.
      Put("fuzz.atm", text);
      Put("fuzz.mem", text);
      korv::io::open_unit_text(fourier::Unit_Control,
                               "cell 5 6 7 90 100 90\nspgr P 21/c\nfour fobs mem fuzz.mem\nfile atom fuzz.atm\n");
      fourier::Read_Fourier_Input(job);
      fourier::Read_Fourier_Data(job);
      if (!job.error) fourier::Read_MEM_Density(job);
      break;
    default: {  // binary map
      std::istringstream in(text);
      fourier::Binary_Map map;
      // Each step reads on from where the last left the stream, so a refused header or density
      // skips the rest.
      if (fourier::Read_Binary_Header(in, map) && fourier::Read_Binary_Density(in, map)) fourier::Read_Binary_Peaks(in, map);
      break;
    }
  }
  // Units outlive the call, unlike job, so they are closed whichever case ran.
  korv::io::close_unit(fourier::Unit_Control);
  korv::io::close_unit(fourier::Unit_Reflections);
  korv::io::close_unit(fourier::Unit_Atom_File);
  korv::io::close_unit(fourier::Unit_Mem);
  korv::io::close_unit(fourier::Unit_Listing);
  return 0;
}
