#include "gsymmodes_smb.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gsymmodes_irreps_block.h"
#include "korv_io_units.h"

namespace gsymmodes {

Smb_Data_Type Smb_Data;

namespace {

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// The numbers among the words from `from` on (words that are no number are
// skipped).
std::vector<float> numbers_of(const std::vector<std::string>& w, size_t from) {
  std::vector<float> v;
  for (size_t i = from; i < w.size(); ++i) {
    char* end = nullptr;
    const float x = std::strtof(w[i].c_str(), &end);
    if (end != w[i].c_str() && *end == '\0') v.push_back(x);
  }
  return v;
}

std::string fixed(const char* format, double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

}  // namespace

void Clear_Input_Data() {
  Smb_Data_Type& d = Smb_Data;
  d.error = false;
  d.title.clear();
  d.space_group.clear();
  d.zone_label = "  ";
  d.k = korv::Vec3f{};
  d.working_directory.clear();
  d.code.clear();
  d.file_stem.clear();
  d.polar = 1;
  d.in_cell = false;
  d.atoms.clear();
}

void Read_Smb_File(const std::vector<std::string>& lines) {
  Smb_Data_Type& d = Smb_Data;
  d.full_irreps = false;
  d.extended = false;
  d.short_output = true;
  d.atoms.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = trim(lines[i]);
    const std::string key = upper(line.substr(0, std::min<size_t>(4, line.size())));
    const std::vector<std::string> w = words_of(line);
    const std::string rest = w.empty() ? std::string() : trim(line.substr(w[0].size()));
    if (key == "TITL") {
      d.title = rest;
    } else if (key == "SPGR" || (!w.empty() && upper(w[0]) == "GEN")) {
      d.space_group = rest;
    } else if (key == "FULL") {
      d.full_irreps = true;
    } else if (key == "EXTE") {
      d.extended = true;
    } else if (key == "KVEC") {
      // The label is the last word; the three numbers before it are k.
      if (w.size() >= 2) {
        const std::vector<std::string> between(w.begin() + 1, w.end() - 1);
        const std::vector<float> v = numbers_of(between, 0);
        if (v.size() == 3 && between.size() == 3 && numbers_of({w.back()}, 0).empty()) {
          d.k = korv::Vec3f{{v[0], v[1], v[2]}};
          d.zone_label = w.back();
        }
      }
    } else if (key == "BASI") {
      const std::string u = upper(line);
      d.polar = u.find("AXIAL") != std::string::npos ? 0 : 1;
      d.in_cell = u.find("CEL") != std::string::npos;
    } else if (key == "ATOM") {
      if (w.size() >= 3) {
        const std::vector<float> v = numbers_of(w, 3);
        if (v.size() == 3 && w.size() == 6) d.atoms.push_back(Smb_Atom{w[1], korv::Vec3f{{v[0], v[1], v[2]}}});
      }
    } else if (key == "SUBL") {
      if (w.size() >= 3) {
        const std::string name = w[1];
        const int count = std::atoi(w[2].c_str());
        d.sublattices = true;
        for (int n = 1; n <= count && i + 1 < lines.size(); ++n) {
          const std::string at = lines[++i];
          const std::vector<float> v = numbers_of(words_of(at.size() > 4 ? at.substr(4) : std::string()), 0);
          if (v.size() < 3) break;
          d.atoms.push_back(Smb_Atom{name + "_" + std::to_string(n), korv::Vec3f{{v[0], v[1], v[2]}}});
        }
      }
    }
  }
}

std::vector<std::string> Smb_File_Lines(bool& table_loaded) {
  const Smb_Data_Type& d = Smb_Data;
  std::vector<std::string> out;
  out.push_back("TITLE " + trim(d.title));
  if (d.short_output) out.push_back("SHORT_OUTPUT");
  const std::string group = trim(d.space_group);
  out.push_back(group.find(',') != std::string::npos ? "GEN  " + group : "SPGR  " + group);
  if (d.full_irreps || d.extended) {
    constexpr int unit = 97;
    korv::io::open_unit_memory(unit);
    bool written = false;
    const std::string dir = d.suite_directory.empty() ? std::string() : d.suite_directory + d.separator;
    if (d.full_irreps)
      Write_Irreps_Block(unit, dir, group, d.k, table_loaded, written);
    else
      Write_Irreps_Block(unit, dir, group, d.k, table_loaded, written, "Extended_Little_Group");
    std::istringstream block(korv::io::memory_contents(unit));
    korv::io::close_unit(unit);
    for (std::string l; std::getline(block, l);) out.push_back(l);
    if (!written) out.push_back("! Warning! The writing of the Irreps from the database PIR_data failed! ");
  }
  std::string kvec = "KVEC ";
  for (int i = 1; i <= 3; ++i) kvec += fixed("%8.4f", d.k(i));
  std::string label = trim(d.zone_label);
  out.push_back(kvec + " " + (label.empty() ? std::string("  ") : label));
  out.push_back(std::string("BASIR") + (d.polar == 0 ? " AXIAL" : "") + (d.in_cell ? " CEL" : ""));
  auto xyz = [](const korv::Vec3f& x) {
    return fixed("%9.5f", x(1)) + fixed("%9.5f", x(2)) + fixed("%9.5f", x(3));
  };
  if (!d.sublattices) {
    for (const Smb_Atom& a : d.atoms) out.push_back("ATOM " + a.label + " " + a.label + xyz(a.x));
  } else {
    // Consecutive atoms whose labels share the part before the first "_".
    size_t i = 0;
    while (i < d.atoms.size()) {
      const std::string name = d.atoms[i].label.substr(0, d.atoms[i].label.find('_'));
      size_t j = i;
      while (j < d.atoms.size() && d.atoms[j].label.substr(0, d.atoms[j].label.find('_')) == name) ++j;
      char count[16];
      std::snprintf(count, sizeof count, "%6d", static_cast<int>(j - i));
      out.push_back("SUBL " + name + count);
      for (size_t a = i; a < j; ++a) out.push_back("At   " + xyz(d.atoms[a].x));
      i = j;
    }
  }
  return out;
}

bool Write_Smb_File(bool& table_loaded, std::string& reason) {
  const std::string name = Smb_Data.code + ".smb";
  const std::vector<std::string> lines = Smb_File_Lines(table_loaded);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::filesystem::path path(name);
  const std::filesystem::path tmp =
      path.parent_path() / (path.filename().string() + "." + std::to_string(getpid()) + ".tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      reason = "The file " + name + " cannot be written.";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    reason = "The file " + name + " cannot be written.";
    return false;
  }
  return true;
}

}  // namespace gsymmodes
