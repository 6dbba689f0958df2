/*
 * Checks that LocalizedTextOrder::compare and LocalizedTextOrder::key give one order. Digit runs
 * compare by value and letters ignore case. Texts the collation ties still get a strict order, and
 * the two spellings of "é" sort together. Ill-formed UTF-8 is ordered without failing, and every
 * thread gets the same answers.
 */
#include "platform/text/localized_text_order.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace sorvin {
namespace {

// std::sort needs a strict less-than, so the three-way result is compared with zero.
std::vector<std::string> sortedByCompare(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return LocalizedTextOrder::compare(a, b) < 0;
    });
    return texts;
}

// Sorting by key must reach the same order as compare, which each test checks against one of the
// two.
std::vector<std::string> sortedByKey(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return LocalizedTextOrder::key(a) < LocalizedTextOrder::key(b);
    });
    return texts;
}

TEST(LocalizedTextOrder, DigitRunsCompareByValueAndLettersIgnoreCaseFirst) {
    const std::vector<std::string> expected{"a/1.jpg",   "a/2.jpg",    "a/10.jpg",   "apple",      "Banana",
                                            "IMG_2.JPG", "IMG_10.JPG", "img_11.jpg", "IMG_100.JPG"};
    // Reversed and then rotated by four, the input starts Banana, apple, a/10.jpg, a/2.jpg,
    // a/1.jpg, IMG_100.JPG, so it is neither sorted nor plain reverse.
    std::vector<std::string> shuffled(expected.rbegin(), expected.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 4, shuffled.end());
    EXPECT_EQ(sortedByCompare(shuffled), expected);
    EXPECT_EQ(sortedByKey(shuffled), expected);
}

TEST(LocalizedTextOrder, TextsTheCollationCallsEqualStillGetAFixedOrder) {
    // Leading zeros do not change a number's value, so only the tie-break separates these.
    const auto forward = LocalizedTextOrder::compare("IMG_0002", "IMG_2");
    const auto backward = LocalizedTextOrder::compare("IMG_2", "IMG_0002");
    EXPECT_NE(forward, std::strong_ordering::equal);
    // Swapping the arguments must flip the sign, so the tie-break cannot say "less" both ways.
    EXPECT_EQ(forward<0, backward> 0);
    EXPECT_EQ(forward < 0, LocalizedTextOrder::key("IMG_0002") < LocalizedTextOrder::key("IMG_2"));
    EXPECT_EQ(LocalizedTextOrder::compare("same", "same"), std::strong_ordering::equal);
    EXPECT_EQ(LocalizedTextOrder::key("same"), LocalizedTextOrder::key("same"));
}

TEST(LocalizedTextOrder, CanonicallyEquivalentSpellingsSortTogether) {
    // "é" precomposed and as e + combining acute sort next to each other, before "f".
    const std::string composed = "caf\xC3\xA9";
    const std::string decomposed = "cafe\xCC\x81";
    // Only the ends are pinned: "cafe" first and "cafg" last, so the two spellings of "é" fill the
    // middle two places.
    const auto order = sortedByKey({"cafg", decomposed, "cafe", composed});
    EXPECT_EQ(order.front(), "cafe");
    EXPECT_EQ(order.back(), "cafg");
}

TEST(LocalizedTextOrder, IllFormedUtf8IsOrderedWithoutFailing) {
    // Neither 0xFF nor 0xFE can appear in well-formed UTF-8, yet the two texts must still be told
    // apart and keyed consistently.
    const std::string broken1 = "a\xFF";
    const std::string broken2 = "a\xFE";
    EXPECT_NE(LocalizedTextOrder::compare(broken1, broken2), std::strong_ordering::equal);
    EXPECT_EQ(LocalizedTextOrder::compare(broken1, broken2) < 0,
              LocalizedTextOrder::key(broken1) < LocalizedTextOrder::key(broken2));
}

// Four threads each compare IMG_n with IMG_n+1 for n from 0 to 199; every pair must be "less" (for
// example 9 against 10 by value), so each count is 200.
TEST(LocalizedTextOrder, GivesTheSameAnswerOnEveryThread) {
    std::vector<int> answers(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // Each thread writes only its own slot, and all are joined before the counts are read.
        threads.emplace_back([&answers, i] {
            int less = 0;
            for (int n = 0; n < 200; ++n) {
                less += LocalizedTextOrder::compare("IMG_" + std::to_string(n),
                                                    "IMG_" + std::to_string(n + 1)) < 0;
            }
            answers[i] = less;
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int answer : answers)
        EXPECT_EQ(answer, 200);
}

} // namespace
} // namespace sorvin
