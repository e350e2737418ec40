/*
 * Answers whether a directory exists, and stamps the current local time on a unit, into a text, or
 * both. The directory test brings the name to one form and leaves the question to the io layer.
 * The stamp takes its fields from one clock reading and passes them through the two detail
 * formatters, so both outputs show the same instant.
 */
#include "korv_system_utilities.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

bool directory_exists(std::string_view dirname) {
  std::string work = fixed_text(trimmed(dirname), 512);
  const int n = len_trim(work);
  if (n == 0) return false;
  work.resize(static_cast<size_t>(n));
  // A name given with either separator at its end is asked with the
  // platform's separator.
  const char last = work.back();
  // One separator at most is removed, and the next line puts one back: "/" becomes empty and then
  // the separator again, so the root can still be asked for.
  if (last == '/' || last == '\\') work.pop_back();
  work.push_back(io::path_separator());
  return io::directory_exists(work);
}

namespace detail {

std::string date_text(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
  return buf;
}

std::string time_text(int hour, int minute, int second, int millisecond) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", hour, minute, second, millisecond);
  return buf;
}

}  // namespace detail

void write_date_time(std::optional<int> lun, std::string* dtim) {
  if (!lun && !dtim) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto since_epoch = now.time_since_epoch();
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000);
  // The remainder keeps the sign of the count, which is negative before the clock's epoch: -250
  // becomes 750, within the three digits of the stamp.
  if (ms < 0) ms += 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &secs);
#else
  localtime_r(&secs, &local);
#endif
  // tm_year counts from 1900 and tm_mon from 0: 126 and 11 give 2026 and 12.
  const std::string d = detail::date_text(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string t = detail::time_text(local.tm_hour, local.tm_min, local.tm_sec, ms);
  if (lun) {
    io::write_line(*lun, "");
    io::write_line(*lun, " => Date: " + d + "  Time: " + t);
  }
  if (dtim) set_text(*dtim, "#   Date: " + d + "  Time: " + t);
}

}  // namespace korv
