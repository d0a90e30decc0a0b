#include <gtest/gtest.h>

#include "foundation/text.h"

TEST(TextGrowth, DefaultTextIsEmptyWithNoCapacity) {
    CText t;
    EXPECT_EQ(t.length, 0);
    EXPECT_EQ(t.capacity, 0);
    EXPECT_EQ(t.growth_step, 100);
}
