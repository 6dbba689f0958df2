/*
 * Derived reads of one preference value: either numeric kind as a double, and a list as texts only
 * when every item is a text.
 */
#include "platform/files/defaults_value.hpp"

namespace sorvin {

std::optional<double> DefaultsValue::number() const {
    // An integer beyond 2^53 in magnitude rounds to the nearest double.
    if (const auto* i = integer()) return static_cast<double>(*i);
    if (const auto* d = floating()) return *d;
    return std::nullopt;
}

std::optional<std::vector<std::string>> DefaultsValue::textList() const {
    const auto* items = list();
    if (!items) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(items->size());
    for (const auto& item : *items) {
        const auto* t = item.text();
        // One item of another kind gives none, never a partial list; an empty list gives an empty
        // vector.
        if (!t) return std::nullopt;
        texts.push_back(*t);
    }
    return texts;
}

} // namespace sorvin
