#include <gtest/gtest.h>
namespace quillbox_run_test {
}  // namespace quillbox_run_test
