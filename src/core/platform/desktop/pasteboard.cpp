/*
 * Stores one type's bytes in a clipboard item; false, with the item unchanged, for empty data or a
 * type already set.
 */
#include "platform/desktop/pasteboard.hpp"

namespace sorvin {

bool PasteboardItem::setData(PasteboardType type, std::vector<std::uint8_t> data) {
    if (data.empty() || data_.contains(type)) return false;
    data_.emplace(type, std::move(data));
    return true;
}

} // namespace sorvin
