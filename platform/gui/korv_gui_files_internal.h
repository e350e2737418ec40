// Files written whole: bytes to a temporary file, renamed over the target,
// so that a failure leaves the old file (or none) and no half-written one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korv::gui::detail {

// False with the reason ("cannot write TEMP", "cannot replace TARGET: why");
// the temporary file is removed then.
bool write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& temp,
                          std::string_view bytes, std::string& reason);

}  // namespace korv::gui::detail
