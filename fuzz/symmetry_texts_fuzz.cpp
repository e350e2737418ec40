// Fuzz target of the operator and setting texts of the symmetry module.
// Input: one control byte, then a text.
//   0  operator text: read_xsym, check_generator, the element symbol
//   1  operator texts, one a line: the one-line symbol of the generators
//   2  a change of cell and origin, twelve numbers (the rows of the matrix,
//      then the origin), applied to a tabulated group picked by the second
//      byte: Setting_Change_NonConv and similar_transf_sg
//   3  centring vectors, three numbers a vector: get_centring_vectors
//   4  a symbol and a cell (six numbers) for hm_symbol_for_cell
// Every call must return in bounded time with the error message 150
// characters long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"
#include "korv_text.h"

namespace {

std::vector<double> numbers(const std::string& s, size_t max) {
  std::vector<double> v;
  const char* p = s.c_str();
  while (*p != '\0' && v.size() < max) {
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    v.push_back(x);
    p = end;
  }
  return v;
}

void check_state() {
  if (korv::Symm_Error_Message.size() != 150) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4000) return 0;
  const int mode = data[0] % 5;
  const int pick = data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (mode) {
    case 0: {
      korv::Mat3i r{};
      korv::Vec3f t{};
      korv::read_xsym(text, 1, r, &t);
      check_state();
      bool ok = false;
      korv::check_generator(text, ok);
      check_state();
      std::string s = korv::blank_text(80);
      korv::symmetry_symbol_xyz(text, s);
      break;
    }
    case 1: {
      std::vector<std::string> v;
      size_t start = 0;
      while (start < text.size() && v.size() < 60) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        v.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      korv::Array1<std::string> gen(static_cast<int>(v.size()));
      for (int i = 1; i <= gen.size(); ++i) gen(i) = korv::fixed_text(v[static_cast<size_t>(i - 1)], 80);
      std::string s = korv::blank_text(90);
      korv::get_gensymb_from_gener(gen, gen.size(), s);
      break;
    }
    case 2: {
      const std::vector<double> x = numbers(text, 12);
      if (x.size() < 9) return 0;
      korv::Mat3f m;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = static_cast<float>(x[static_cast<size_t>(3 * (i - 1) + j - 1)]);
      korv::Vec3f o{};
      for (int k = 1; k <= 3; ++k)
        if (x.size() >= static_cast<size_t>(9 + k)) o(k) = static_cast<float>(x[static_cast<size_t>(8 + k)]);
      korv::set_spgr_info();
      const int row = 1 + pick % korv::Num_Spgr_Info;
      korv::Space_Group_Type g;
      korv::Set_SpaceGroup(korv::Spgr_Info(row).HM, g);
      if (korv::Symm_Error_Flag) __builtin_trap();  // every tabulated symbol builds
      std::string info = korv::blank_text(120);
      korv::get_setting_info(m, o, info);
      korv::NS_Space_Group_Type ns;
      korv::Setting_Change_NonConv(m, o, g, ns);
      check_state();
      korv::Space_Group_Type h;
      korv::similar_transf_sg(m, o, g, h);
      check_state();
      break;
    }
    case 3: {
      const std::vector<double> x = numbers(text, 3 * 64);
      int n = static_cast<int>(x.size() / 3);
      korv::Array2<float> v(3, korv::Max_Latt_Vectors, 0.0f);
      for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= 3; ++i) v(i, k) = static_cast<float>(x[static_cast<size_t>(3 * (k - 1) + i - 1)]);
      std::string letter = " ";
      bool closed = true;
      korv::get_centring_vectors(n, v, letter, &closed);
      if (n < 0 || n > v.cols()) __builtin_trap();
      break;
    }
    default: {
      const size_t semi = text.find(';');
      const std::string symbol = text.substr(0, semi);
      const std::vector<double> x = numbers(semi == std::string::npos ? std::string() : text.substr(semi + 1), 6);
      if (x.size() < 6) return 0;
      const std::string s = korv::hm_symbol_for_cell(symbol, x[0], x[1], x[2], x[3], x[4], x[5]);
      korv::Space_Group_Type g;
      korv::Set_SpaceGroup(s, g);
      check_state();
      break;
    }
  }
  return 0;
}
