#include <gtest/gtest.h>
namespace quillbox_qt_test {
}  // namespace quillbox_qt_test
