// Fuzz target of the viewer's command-file reader (Read_LVS_Text) with the
// writer and the moment listing after it.  Input: the file's text.  The read
// may refuse lines, but it must not crash or write past an array.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lattiview_lvs.h"
#include "lattiview_moments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  lattiview::Scene s;
  lattiview::Quaternion q;
  lattiview::Read_LVS_Text(s, text, "fuzz.lvs", &q);
  std::string out = lattiview::LVS_Text(s, q);
  lattiview::List_Magnetic_Moments(s, out);
  return 0;
}
