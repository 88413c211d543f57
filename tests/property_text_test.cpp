/*
 * Checks that two captions given as raw bytes map to property keys and look passes through
 * unchanged.
 */
#include "properties/property_text.h"

#include <gtest/gtest.h>

TEST(PropertyKeys, CaptionsTranslateToKeys)
{
    EXPECT_EQ(captionToKey("\xCA\xEE\xED\xF1\xF2\xF0\xF3\xEA\xF2\xEE\xF0"), "constructor");
    EXPECT_EQ(captionToKey("\xCE\xF2\xEB\xE0\xE2\xEB\xE8\xE2\xE0\xF2\xE5\xEB\xFC"), "hooks");
    EXPECT_EQ(captionToKey("look"), "look");
}
