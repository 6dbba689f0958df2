/*
 * Tests ImageClipboardPayload, which make encodes from an image into PNG and TIFF bytes and write
 * then places on a pasteboard as a single item. A RecordingPasteboard logs each clear and write
 * call and can refuse writes. With it the tests check the clear-then-write order, the item's exact
 * two types, a payload that touches nothing when its item cannot be built, and false as the result
 * of a refused write. They also check that an encoder refusal surfaces as ImageEncodingError and
 * that PasteboardItem refuses empty data and a second value of one type.
 */
#include "loading/image_clipboard_payload.hpp"
#include "platform/image/image_encoders.hpp"

#include <gtest/gtest.h>

namespace sorvin {
namespace {

// items starts with one placeholder so a test can see whether clearContents ran.
class RecordingPasteboard : public Pasteboard {
public:
    std::vector<std::string> calls;
    std::vector<PasteboardItem> items{PasteboardItem()};
    bool accepts = true;

    void clearContents() override {
        calls.push_back("clear");
        items.clear();
    }
    bool writeItems(const std::vector<PasteboardItem>& written) override {
        calls.push_back("write");
        // A refused write leaves items as clearContents left them, empty, and returns false.
        if (accepts) items = written;
        return accepts;
    }
};

// Byte 3 of every group of four is 255 and every other byte 128, so every pixel gets the same
// values.
Image grey(int width, int height) {
    PixelBuffer buffer(width, height);
    for (std::size_t i = 0; i < buffer.byteCount(); ++i)
        buffer.data()[i] = (i % 4 == 3) ? 255 : 128;
    return Image(std::move(buffer));
}

TEST(ImageClipboardPayloadTest, OneItemWithExactlyPngAndTiff) {
    const ImageClipboardPayload payload = ImageClipboardPayload::make(grey(64, 48));
    ASSERT_GT(payload.png.size(), 8u);
    // Byte 1 of the standard PNG signature is 'P'; the size check above makes sure indexing is in
    // range.
    EXPECT_EQ(payload.png[1], 'P');
    EXPECT_EQ(payload.tiff[0], 'I'); // little-endian TIFF
    RecordingPasteboard pasteboard;
    // write must clear first and then write, in that order, and report success.
    EXPECT_TRUE(payload.write(pasteboard));
    EXPECT_EQ(pasteboard.calls, (std::vector<std::string>{"clear", "write"}));
    ASSERT_EQ(pasteboard.items.size(), 1u);
    const auto& data = pasteboard.items[0].data();
    // Exactly two entries: no third representation is put on the item.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data.at(PasteboardType::png), payload.png);
    EXPECT_EQ(data.at(PasteboardType::tiff), payload.tiff);
}

TEST(ImageClipboardPayloadTest, ARefusedItemLeavesTheClipboardAlone) {
    ImageClipboardPayload payload = ImageClipboardPayload::make(grey(2, 2));
    // An empty TIFF makes the item refuse it, as setData refuses empty data below, so write fails
    // before clearing and the placeholder item survives.
    payload.tiff.clear();
    RecordingPasteboard pasteboard;
    EXPECT_FALSE(payload.write(pasteboard));
    EXPECT_TRUE(pasteboard.calls.empty());
    EXPECT_EQ(pasteboard.items.size(), 1u);
}

TEST(ImageClipboardPayloadTest, ARefusedWriteIsReported) {
    RecordingPasteboard pasteboard;
    pasteboard.accepts = false;
    // With accepts false the clear has already happened, so the clipboard is emptied even though
    // false is returned.
    EXPECT_FALSE(ImageClipboardPayload::make(grey(3, 3)).write(pasteboard));
    EXPECT_EQ(pasteboard.calls, (std::vector<std::string>{"clear", "write"}));
}

// libpng takes no row longer than a million pixels; its refusal comes back as our error, with
// nothing printed and nothing held.
TEST(ImageClipboardPayloadTest, AnImageThePngEncoderRefusesIsAnError) {
    // One row of 1,000,001 pixels goes over the encoder's row limit, so make throws instead of
    // returning a payload.
    EXPECT_THROW(ImageClipboardPayload::make(grey(1'000'001, 1)), ImageEncodingError);
}

TEST(PasteboardItemTest, RefusesEmptyDataAndASecondValueOfAType) {
    PasteboardItem item;
    // Empty data is refused even when the type is not set yet.
    EXPECT_FALSE(item.setData(PasteboardType::png, {}));
    EXPECT_TRUE(item.setData(PasteboardType::png, {1}));
    // The second value of png is refused and the first value stays.
    EXPECT_FALSE(item.setData(PasteboardType::png, {2}));
    EXPECT_EQ(item.data().at(PasteboardType::png), std::vector<std::uint8_t>{1});
}

} // namespace
} // namespace sorvin
