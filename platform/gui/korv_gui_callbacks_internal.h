// Shared by the callback facade's sources only.
#pragma once

namespace korv::gui::detail {

// Forgets the status layouts, toolbar arrays and popup items.
void callback_bars_clear();

}  // namespace korv::gui::detail
