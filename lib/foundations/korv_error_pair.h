// An error pair saved when made and put back at the end of its scope, around
// a call whose report the caller must not see.
#pragma once

#include <string>

namespace korv {

// restore() puts the pair back at once, keep() leaves it as it stands; after
// either the end of the scope changes nothing.
struct Error_Pair_Guard {
  bool& flag;
  std::string& message;
  bool saved_flag;
  std::string saved_message;
  bool armed = true;

  Error_Pair_Guard(bool& f, std::string& m) : flag(f), message(m), saved_flag(f), saved_message(m) {}
  ~Error_Pair_Guard() {
    if (armed) restore();
  }
  Error_Pair_Guard(const Error_Pair_Guard&) = delete;
  Error_Pair_Guard& operator=(const Error_Pair_Guard&) = delete;

  void restore() {
    flag = saved_flag;
    message = saved_message;
    armed = false;
  }
  void keep() { armed = false; }
};

}  // namespace korv
