/*
 * Checks Sha256::hex against the known lowercase hex digests of the empty text and of "abc".
 */
#include "platform/text/sha256.hpp"

#include <gtest/gtest.h>

namespace sorvin {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Sha256::hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace sorvin
