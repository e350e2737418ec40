#include <gtest/gtest.h>
namespace quillbox_files_test {
}  // namespace quillbox_files_test
