// The atom-list block of the binary map file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"


namespace korv_atoms_binary_test {
using namespace korv;

// Tests the atom-list block on byte images in memory: the written bytes are compared at fixed
// offsets, read back into records, and read again from images that are cut short or carry a count
// that does not fit. two_atoms supplies the records, and the writer turns them into a four-byte
// count and 599 bytes per atom. Tests truncate or edit that string and pass it to the reader
// through a string stream or through PipeBuf, which cannot seek. The difference matters because
// the reader measures the bytes left, where it can, before choosing how to construct the records.
Atom_List_Type two_atoms() {
  Atom_List_Type l;
  Allocate_Atom_List(2, l);
  Atom_Type& a = l.atom(1);
  a.label = "ABCDEFGHIJKLMNOPQRST";  // 20 characters, no terminator
  a.chem_symbol = "Si";
  a.scatt_symbol = "Si4+";
  // Set although the block has no room for it, so that a round trip shows the letter falling back
  // to its initial value.
  a.wyckoff = "a";
  a.active = true;
  a.type_number = -7;
  a.mult = 8;
  a.x = Vec3f{{0.125f, -0.25f, 2.0f}};
  a.x_code = Vec3i{{1, 0, -3}};
  a.occ = 0.5f;
  a.biso_code = 11;
  a.u_type = "u_ij";
  a.th_type = "aniso";
  a.u(6) = 0.75f;
  a.u_eq = 1.5f;
  a.table_index = Vec<int, 5>{{1, 2, 3, 4, 5}};
  a.spare_int = 65536;
  a.free_val(1) = 3.0f;
  a.free_code(25) = 9;
  a.info = std::string(40, 'i');
  Atom_Type& b = l.atom(2);
  set_text(b.label, "O1");
  b.active = false;
  b.charge = -2.0f;
  b.moment = 1.0f;
  return l;
}

uint32_t u32_at(const std::string& s, size_t off) {
  uint32_t u = 0;
  // Assembles the value from its bytes, lowest first, so the check does not depend on the byte
  // order of the host.
  for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(static_cast<unsigned char>(s[off + k])) << (8 * k);
  return u;
}

// A stream that cannot seek (a pipe), to reach the field-by-field path.
class PipeBuf : public std::streambuf {
 public:
  // The get area points straight into s_, so s_ must not change while the buffer is in use.
  // Seeking is not overridden, and the base class answers with -1; the reader then takes the
  // number of bytes left as unknown and treats the stream as possibly too short.
  explicit PipeBuf(std::string s) : s_(std::move(s)) { setg(s_.data(), s_.data(), s_.data() + s_.size()); }

 private:
  std::string s_;
};

TEST(BinaryAtomList, TwoAtomsAreTwelveHundredAndTwoBytesAtFixedOffsets) {
  std::ostringstream os(std::ios::binary);
  Write_Bin_Atom_List(two_atoms(), os);
  const std::string s = os.str();
  ASSERT_EQ(s.size(), 1202u);  // 4 + 2 x 599
  EXPECT_EQ(u32_at(s, 0), 2u);
  // Offsets below count from the start of a block: the first follows the count, the second begins
  // at 603.
  const size_t b1 = 4, b2 = 4 + 599;
  EXPECT_EQ(s.substr(b1 + 0, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(s.substr(b1 + 20, 2), "Si");
  EXPECT_EQ(s.substr(b1 + 22, 4), "Si4+");
  EXPECT_EQ(u32_at(s, b1 + 26), 0xFFFFFFFFu);  // true
  EXPECT_EQ(u32_at(s, b1 + 30), static_cast<uint32_t>(-7));
  EXPECT_EQ(u32_at(s, b1 + 34), 8u);
  EXPECT_EQ(u32_at(s, b1 + 38), 0x3E000000u);  // 0.125 in IEEE single
  EXPECT_EQ(u32_at(s, b1 + 42), 0xBE800000u);  // -0.25
  EXPECT_EQ(u32_at(s, b1 + 46), 0x40000000u);  // 2.0
  // x, x_std and x_mult hold three reals each, so x_code begins at 38 + 3 * 12 = 74.
  EXPECT_EQ(u32_at(s, b1 + 74), 1u);
  EXPECT_EQ(u32_at(s, b1 + 82), static_cast<uint32_t>(-3));
  EXPECT_EQ(u32_at(s, b1 + 86), 0x3F000000u);  // occ 0.5
  EXPECT_EQ(u32_at(s, b1 + 114), 11u);
  EXPECT_EQ(s.substr(b1 + 118, 4), "u_ij");
  EXPECT_EQ(s.substr(b1 + 122, 5), "aniso");
  EXPECT_EQ(u32_at(s, b1 + 127 + 20), 0x3F400000u);  // u(6) = 0.75
  EXPECT_EQ(u32_at(s, b1 + 175), 0x3FC00000u);       // u_eq 1.5
  EXPECT_EQ(u32_at(s, b1 + 235), 1u);
  EXPECT_EQ(u32_at(s, b1 + 251), 5u);
  EXPECT_EQ(u32_at(s, b1 + 255), 65536u);
  EXPECT_EQ(u32_at(s, b1 + 259), 0x40400000u);  // free_val(1) = 3
  // free_val and free_mult take 100 bytes each from 259, so free_code begins at 459 and its 25th
  // element lies 24 * 4 = 96 bytes further.
  EXPECT_EQ(u32_at(s, b1 + 459 + 96), 9u);      // free_code(25)
  EXPECT_EQ(s.substr(b1 + 559, 40), std::string(40, 'i'));
  EXPECT_EQ(s.substr(b2, 20), "O1                  ");
  EXPECT_EQ(u32_at(s, b2 + 26), 0u);            // false
  EXPECT_EQ(u32_at(s, b2 + 227), 0xC0000000u);  // charge -2
  EXPECT_EQ(u32_at(s, b2 + 231), 0x3F800000u);  // moment 1
  EXPECT_EQ(s.substr(b2 + 559, 40), "None" + std::string(36, ' '));
}

TEST(BinaryAtomList, RoundTripKeepsEveryFieldButTheWyckoffLetter) {
  const Atom_List_Type in = two_atoms();
  std::stringstream ss(std::ios::in | std::ios::out | std::ios::binary);
  Write_Bin_Atom_List(in, ss);
  Atom_List_Type out;
  bool ok = false;
  Read_Bin_Atom_List(out, ss, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(out.natoms, 2);
  EXPECT_EQ(out.atom(1).wyckoff, ".");
  Atom_Type expected = in.atom(1);
  expected.wyckoff = ".";
  EXPECT_EQ(out.atom(1), expected);
  EXPECT_EQ(out.atom(2), in.atom(2));
}

TEST(BinaryAtomList, EmptyListIsFourZeroBytesAndLeavesRecordsAlone) {
  Atom_List_Type empty;
  Allocate_Atom_List(0, empty);
  std::stringstream ss(std::ios::in | std::ios::out | std::ios::binary);
  Write_Bin_Atom_List(empty, ss);
  EXPECT_EQ(ss.str(), std::string(4, '\0'));
  Atom_List_Type l = two_atoms();
  bool ok = false;
  // A count of 0 makes the reader return before it touches the array, so natoms drops to 0 while
  // the two old records stay behind.
  Read_Bin_Atom_List(l, ss, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(l.natoms, 0);
  ASSERT_EQ(l.atom.size(), 2);
  EXPECT_EQ(l.atom(1).spare_int, 65536);
}

TEST(BinaryAtomList, CountsTheStreamCannotHoldKeepWhatWasRead) {
  std::ostringstream os(std::ios::binary);
  const Atom_List_Type in = two_atoms();
  Write_Bin_Atom_List(in, os);
  const std::string image = os.str();
  auto with_count = [&](int32_t n) {
    std::string s = image;
    // The count alone is overwritten; the two blocks behind it stay as they were.
    std::memcpy(s.data(), &n, 4);  // the build hosts are little-endian like the file
    return s;
  };
  Atom_Type a1 = in.atom(1);
  a1.wyckoff = ".";
  // A piece cut inside the count: no atom list.
  {
    std::istringstream is(image.substr(0, 2), std::ios::binary);
    Atom_List_Type l;
    // ok starts as the opposite of the expected result, so the call itself has to set it.
    bool ok = true;
    Read_Bin_Atom_List(l, is, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(l.atom.empty());
  }
  // A negative count holds no blocks: natoms as read, no records, ok.
  for (int32_t n : {-1, -3}) {
    std::istringstream is(with_count(n), std::ios::binary);
    // Starts with records in place, so an empty array afterwards shows that the reader discarded
    // them: it constructs max(n, 0) = 0 records for a negative count.
    Atom_List_Type l = two_atoms();
    bool ok = false;
    Read_Bin_Atom_List(l, is, ok);
    EXPECT_TRUE(ok) << n;
    EXPECT_EQ(l.natoms, n);
    EXPECT_TRUE(l.atom.empty());
  }
  // A count beyond the blocks present: natoms as read, the blocks present
  // read whole, the rest constructed, ok false.
  {
    std::istringstream is(with_count(3), std::ios::binary);
    Atom_List_Type l;
    bool ok = true;
    // Three blocks need 1797 bytes and 1198 are left, but three records stay far below the 256 MiB
    // limit, so they are constructed first and then filled until the data end.
    Read_Bin_Atom_List(l, is, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(l.natoms, 3);
    ASSERT_EQ(l.atom.size(), 3);
    EXPECT_EQ(l.atom(1), a1);
    EXPECT_EQ(l.atom(2), in.atom(2));
    Atom_Type fresh;
    Init_Atom_Type(fresh);
    EXPECT_EQ(l.atom(3), fresh);
  }
  // A count whose records would pass the memory the stream justifies: no
  // record is made for blocks that never arrive.
  {
    std::istringstream is(with_count(2000000000), std::ios::binary);
    Atom_List_Type l;
    bool ok = true;
    // Here records are added one at a time. The third read returns no bytes, which ends the loop
    // with two records, and natoms is lowered from 2000000000 to 2.
    Read_Bin_Atom_List(l, is, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(l.natoms, 2);
    ASSERT_EQ(l.atom.size(), 2);
    EXPECT_EQ(l.atom(1), a1);
    EXPECT_EQ(l.atom(2), in.atom(2));
  }
  // Three atoms cut inside the second block: natoms 3, atom 1 whole, atom 2
  // read up to the cut, atom 3 constructed.
  {
    const std::string three = with_count(3);
    // The 30 bytes kept of the second block are the label (20), the two symbols (2 + 4) and the
    // active flag (4); type_number is the first field cut off.
    std::istringstream is(three.substr(0, 4 + 599 + 30), std::ios::binary);
    Atom_List_Type l;
    bool ok = true;
    Read_Bin_Atom_List(l, is, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(l.natoms, 3);
    ASSERT_EQ(l.atom.size(), 3);
    EXPECT_EQ(l.atom(1), a1);
    EXPECT_EQ(l.atom(2).label, in.atom(2).label);
    EXPECT_EQ(l.atom(2).charge, 0.0f);
    Atom_Type fresh;
    Init_Atom_Type(fresh);
    EXPECT_EQ(l.atom(3), fresh);
  }
  // Cut inside the second block: atom 1 whole, atom 2 read up to the cut
  // (label, symbols and active flag), the rest as constructed.
  std::istringstream is(image.substr(0, 4 + 599 + 30), std::ios::binary);
  Atom_List_Type l;
  bool ok = true;
  Read_Bin_Atom_List(l, is, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(l.natoms, 2);
  ASSERT_EQ(l.atom.size(), 2);
  EXPECT_EQ(l.atom(1), a1);
  EXPECT_EQ(l.atom(2).label, in.atom(2).label);
  EXPECT_FALSE(l.atom(2).active);
  EXPECT_EQ(l.atom(2).charge, 0.0f);
  EXPECT_EQ(l.atom(2).info, "None" + std::string(36, ' '));
}

TEST(BinaryAtomList, UnseekableStreamCutInsideASecondBlockKeepsWhatWasRead) {
  std::ostringstream os(std::ios::binary);
  const Atom_List_Type in = two_atoms();
  Write_Bin_Atom_List(in, os);
  PipeBuf buf(os.str().substr(0, 4 + 599 + 30));  // label, chem, scatt, active of atom 2
  std::istream is(&buf);
  Atom_List_Type l;
  bool ok = true;
  // Two records are well under the limit, so even with an unknown length both are constructed
  // before reading, and the cut leaves the later fields of atom 2 at their initial values.
  Read_Bin_Atom_List(l, is, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(l.natoms, 2);
  ASSERT_EQ(l.atom.size(), 2);
  Atom_Type a1 = in.atom(1);
  a1.wyckoff = ".";
  EXPECT_EQ(l.atom(1), a1);
  EXPECT_EQ(l.atom(2).label, in.atom(2).label);
  EXPECT_FALSE(l.atom(2).active);
  EXPECT_EQ(l.atom(2).charge, 0.0f);  // not reached: constructed value
  EXPECT_EQ(l.atom(2).info, "None" + std::string(36, ' '));
}

TEST(BinaryAtomList, UnseekableStreamNeverAllocatesForTheCountAlone) {
  std::ostringstream os(std::ios::binary);
  const Atom_List_Type in = two_atoms();
  Write_Bin_Atom_List(in, os);
  const std::string image = os.str();
  auto with_count = [&](int32_t n) {
    std::string s = image;
    std::memcpy(s.data(), &n, 4);  // the build hosts are little-endian like the file
    return s;
  };
  Atom_Type a1 = in.atom(1);
  a1.wyckoff = ".";
  struct Case {
    std::string bytes;
    bool ok;
    const char* what;
  };
  const Case cases[] = {
      {image, true, "whole block through a pipe"},
      {with_count(2000000000), false, "count beyond any stream"},
  };
  for (const Case& c : cases) {
    PipeBuf buf(c.bytes);
    std::istream is(&buf);
    Atom_List_Type l;
    bool ok = !c.ok;
    // The whole image takes the path that constructs the records in advance. The huge count, with
    // the length unknown and the limit passed, takes the one that adds a record when a block
    // begins.
    Read_Bin_Atom_List(l, is, ok);
    EXPECT_EQ(ok, c.ok) << c.what;
    // The two blocks present are read whole; no record is made for blocks
    // that never arrive.
    EXPECT_EQ(l.natoms, 2) << c.what;
    ASSERT_EQ(l.atom.size(), 2) << c.what;
    EXPECT_EQ(l.atom(1), a1) << c.what;
    EXPECT_EQ(l.atom(2), in.atom(2)) << c.what;
  }
  // One block short through a pipe: natoms as read, the third constructed.
  PipeBuf buf(with_count(3));
  std::istream is(&buf);
  Atom_List_Type l;
  bool ok = true;
  // An unknown length does not by itself lower natoms: three records are within the limit, so the
  // count stays 3, unlike the huge count above.
  Read_Bin_Atom_List(l, is, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(l.natoms, 3);
  ASSERT_EQ(l.atom.size(), 3);
  EXPECT_EQ(l.atom(2), in.atom(2));
  Atom_Type fresh;
  Init_Atom_Type(fresh);
  EXPECT_EQ(l.atom(3), fresh);
}

TEST(BinaryAtomList, MapFileBlocksReadBackInOrder) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.43f, 5.43f, 5.43f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Space_Group_Type g;
  Set_SpaceGroup("F d -3 m", g);
  ASSERT_FALSE(Symm_Error_Flag);
  std::stringstream ss(std::ios::in | std::ios::out | std::ios::binary);
  // The pieces carry no markers between them, so the reads below must follow the order of these
  // writes; 80 + 5 bytes come before the cell block.
  ss.write(std::string(80, 'T').data(), 80);
  ss.write("04.06", 5);
  write_bin_crystal_cell(cell, ss);
  write_bin_spacegroup(g, ss);
  Write_Bin_Atom_List(two_atoms(), ss);
  ss.write("MAP", 3);

  char head[85];
  ss.read(head, 85);
  Cell_Type c2;
  bool ok = false;
  read_bin_crystal_cell(c2, ss, ok);
  ASSERT_TRUE(ok);
  Space_Group_Type g2;
  read_bin_spacegroup(g2, ss, ok);
  ASSERT_TRUE(ok);
  Atom_List_Type l;
  Read_Bin_Atom_List(l, ss, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(l.natoms, 2);
  EXPECT_EQ(std::string(trimmed(l.atom(2).label)), "O1");
  char tail[3];
  // Finding MAP here shows that the list reader consumed exactly its 4 + 2 * 599 bytes, and that
  // it returned to its place after seeking to the end to measure the stream.
  ss.read(tail, 3);
  EXPECT_EQ(std::string(tail, 3), "MAP");
}

TEST(BinaryAtomList, CountWrittenIsTheNumberOfBlocksWritten) {
  Atom_List_Type l;
  Allocate_Atom_List(-3, l);
  std::stringstream os(std::ios::in | std::ios::out | std::ios::binary);
  Write_Bin_Atom_List(l, os);
  // In two's complement -3 is 0xfffffffd, and the lowest byte goes out first.
  EXPECT_EQ(os.str(), std::string("\xfd\xff\xff\xff", 4));  // -3, no blocks
  Atom_List_Type back;
  bool ok = false;
  Read_Bin_Atom_List(back, os, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.natoms, -3);
  EXPECT_TRUE(back.atom.empty());
  Atom_List_Type r = two_atoms();
  Deallocate_Atom_List(r);  // natoms 2, no records
  std::ostringstream os2(std::ios::binary);
  // The count written is min(natoms, array size) = min(2, 0) = 0, so the output reads back as an
  // empty list and does not announce two blocks that never follow.
  Write_Bin_Atom_List(r, os2);
  EXPECT_EQ(os2.str(), std::string(4, '\0'));
}

}  // namespace korv_atoms_binary_test
