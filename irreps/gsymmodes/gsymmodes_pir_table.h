// The table of physically irreducible representations of the space groups
// (the outside file PIR_data.txt): read once into packed pools, matrices of
// one irrep built on demand from one-byte codes of 17 constants.
//
// Errors do not stop the program: each routine that can fail returns false
// with PIR_Error_Flag set and the reason in PIR_Error_Message.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"

namespace gsymmodes {

inline constexpr int PIR_Capacity = 10294;  // irrep numbers 1..10294
inline constexpr int PIR_Max_Ops = 48;
inline constexpr int PIR_Max_Dim = 48;
inline constexpr size_t PIR_K_Pool_Size = 350000;
inline constexpr size_t PIR_Op_Pool_Size = 2000000;
inline constexpr size_t PIR_Mat_Pool_Size = 9000000;
inline constexpr int PIR_Groups = 230;

using Mat4i = korv::Mat<int, 4, 4>;
using Rational4 = korv::Vec<int, 4>;  // (x, y, z, q) meaning (x/q, y/q, z/q)
using Vec3d = korv::Vec<double, 3>;

// One entry of the table, as its header gives it, with the positions of its
// data in the pools (1-based; 0 = none).
struct PIR_Irrep {
  int tag = 0;
  std::string group_symbol = std::string(10, ' ');
  std::string label = std::string(8, ' ');
  int dimension = 0;
  int type = 0;
  int star_size = 0;
  int k_count = 0;
  int op_count = 0;
  int k_pointer = 0;
  bool fixed = true;  // the k-vector has no free parameter
  std::array<int, PIR_Max_Ops> op_pointer{};
  std::array<int, PIR_Max_Ops> matrix_pointer{};
  std::array<Rational4, PIR_Max_Ops> translation{};  // irreps that are not fixed
};

struct PIR_Table_Type {
  korv::Array1<PIR_Irrep> irreps = korv::Array1<PIR_Irrep>(PIR_Capacity);
  std::vector<std::int8_t> k_pool;    // 16 per k-vector record
  std::vector<std::int8_t> op_pool;   // 16 per operator
  std::vector<std::int8_t> mat_pool;  // d*d codes per operator, row by row
  int entries = 0;                    // headers read
  // SG_Irrep_Range, from the file: first and last irrep of group g (0 0 when
  // the group has no entry).
  std::array<std::array<int, 2>, PIR_Groups + 1> range{};
};

extern PIR_Table_Type PIR_Table;
extern bool PIR_Error_Flag;
extern std::string PIR_Error_Message;
void init_err_pir();

// The value of a constant code (mode 1; code 0 is 0), or the code of a value
// (any other mode): the first of the 17 constants within 1e-4.
bool pir_data_constant(int mode, std::int8_t& code, double& value);

// Reads <directory>PIR_data.txt (the caller gives the trailing separator), or
// PIR_data.txt here.  The end of the file, or a header that does not read,
// ends the table; anything wrong inside an entry is an error.
bool Read_PIR_Table(std::optional<std::string_view> directory = std::nullopt);

// The 4x4 operator record of operator op of irrep ir: q (R | t), q in M(4,4).
bool pir_data_unpack_operatormatrix(int ir, int op, Mat4i& M);

// P(1:d, 1:d) = the stored matrix of the operator; the rest of P untouched.
bool irr_data_unpack_irmatrix_pointoperator(int ir, int op, korv::Array2<double>& P, int nr);

// T = 0, then the real form of the phases exp(2 pi i k_b.t) of each arm b of
// the irrep (k from the record and the parameters) in T(1:d, 1:d).
bool pir_data_get_irmatrix_translation(int ir, const Vec3d& params, const Rational4& t, korv::Array2<double>& T,
                                       int nr);

// D = 0, then the irrep's matrix of the operator M (given as an operator
// record) in D(1:d, 1:d).
bool pir_data_get_irmatrix(int ir, const Vec3d& params, const Mat4i& M, korv::Array2<double>& D, int nr);

// True when the irrep's matrices multiply as its operators (and the three
// primitive translations of its lattice) do.
bool pir_data_test_multiplication_table(int ir);

// U carries the irrep's real matrices into complex block form; V = U^H.
bool Get_Irrep_Complex_Basis(int ir, korv::Array2<std::complex<double>>& U, korv::Array2<std::complex<double>>& V,
                             int nr);

// Writes the loaded table as text in the layout the reader takes (symbols and
// labels quoted), PIR_data2.txt by default, replacing it whole
// (korv_io_replace); false with the error pair set when it cannot.
bool Write_PIR_Table_Copy(const std::string& path = "PIR_data2.txt");

// The k-vector of record b of irrep ir: the fixed part plus the parameters
// times the coefficient groups (a denominator 0 counts as 1 when
// zero_as_one, else the group is skipped).
Vec3d PIR_K_Vector(int ir, int b, const Vec3d& params, bool zero_as_one);

// Rational vectors and integer matrices, normalised by the greatest common
// divisor of their entries.
Rational4 Rational_Add(const Rational4& a, const Rational4& b);
Rational4 Rational_Subtract(const Rational4& a, const Rational4& b);
Rational4 Rational_Rotate(const korv::Mat<int, 3, 3>& R, const Rational4& v);
Mat4i Affine_Product(const Mat4i& A, const Mat4i& B);
void Reduce_Integer_Vector(int n, int* v);
// C(1:m, 1:n) = A(1:m, 1:k) B(1:k, 1:n), through a temporary (C may be A or B).
void Real_Matrix_Product(const korv::Array2<double>& A, const korv::Array2<double>& B, korv::Array2<double>& C, int m,
                         int k, int n);
void Complex_Matrix_Product(const korv::Array2<std::complex<double>>& A, const korv::Array2<std::complex<double>>& B,
                            korv::Array2<std::complex<double>>& C, int m, int k, int n);

}  // namespace gsymmodes
