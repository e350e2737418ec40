#include <gtest/gtest.h>
namespace quillbox_session_test {
}  // namespace quillbox_session_test
