#include "core/params/ParameterLayout.h"

#include <gtest/gtest.h>

TEST (ParameterLayoutTest, Placeholder)
{
    EXPECT_EQ (parameterIdsInOrder().size(), kNumParameters);
}
