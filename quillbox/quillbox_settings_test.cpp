#include <gtest/gtest.h>
namespace quillbox_settings_test {
}  // namespace quillbox_settings_test
