// Number and word readers on arbitrary lines: cutst, getword, GETNUM and
// getnum_std with small arrays (so that the capacity checks are exercised),
// and setnum_std of values taken from the bytes.  Nothing may crash or go out
// of bounds; a few invariants of the outputs are checked as well.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv_string_utilities.h"
#include "korv_text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korv;
  if (size > 4096) return 0;
  const std::string line(reinterpret_cast<const char*>(data), size);
  // Array sizes 0..3 from the first byte.
  const int cap = size > 0 ? data[0] % 4 : 1;

  {
    std::string line1 = line;
    std::string line2(size > 1 ? data[1] % 12 : 5, ' ');
    int nlong1 = -1, nlong2 = -1;
    cutst(line1, &nlong1, &line2, &nlong2);
    check(line1.size() == line.size());
    check(nlong1 == len_trim(line1) && nlong2 >= 0 && nlong2 <= static_cast<int>(size));
  }
  {
    korv::Array1<std::string> dire(cap, std::string(6, ' '));
    int iwords = -1;
    getword(line, dire, iwords);
    check(iwords >= 0 && iwords <= cap + 1);
    for (const std::string& w : dire) check(w.size() == 6);
  }
  {
    korv::Array1<float> vet(cap);
    korv::Array1<int> ivet(size > 2 ? data[2] % 4 : 2);
    int iv = -1;
    GETNUM(line, vet, ivet, iv);
    check(iv >= 0 && iv <= std::min(vet.size(), ivet.size()));
  }
  {
    korv::Array1<float> value(cap);
    korv::Array1<float> stdev(size > 3 ? data[3] % 4 : 2);
    int ic = -1;
    getnum_std(line, value, stdev, ic);
    check(ic >= 0 && ic <= std::min(value.size(), stdev.size()));
  }
  // setnum_std of two floats made from the bytes, into fields of several lengths.
  if (size >= 8) {
    float value = 0.0f, stdev = 0.0f;
    std::memcpy(&value, data, sizeof value);
    std::memcpy(&stdev, data + 4, sizeof stdev);
    for (size_t len : {size_t{0}, size_t{1}, size_t{8}, size_t{20}, size_t{80}}) {
      std::string out(len, '#');
      setnum_std(value, stdev, out);
      check(out.size() == len);
    }
  }
  // ... and of numbers read from the line itself.
  {
    korv::Array1<float> value(2), stdev(2);
    int ic = 0;
    getnum_std(line, value, stdev, ic);
    for (int k = 1; k <= ic; ++k) {
      std::string out(40, ' ');
      setnum_std(value(k), stdev(k), out);
      check(out.size() == 40);
    }
  }
  return 0;
}
