#include "console/text_screen.h"

#include <gtest/gtest.h>

namespace accessgate {
TEST(TextScreen, Placeholder) { EXPECT_EQ(TextScreen().cursor_row(), 1); }
}  // namespace accessgate
