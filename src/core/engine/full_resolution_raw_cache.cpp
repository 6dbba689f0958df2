/*
 * Keeps at most one developed raw result, behind a mutex, so that reads, stores and clears from
 * different threads never overlap; a lookup gives a copy of the result only when its key equals
 * the stored one, and each store replaces whatever was kept.
 */
#include "engine/full_resolution_raw_cache.hpp"

#include "platform/text/hash_combine.hpp"

namespace sorvin {

std::optional<RawDevelopmentResult>
FullResolutionRawCache::result(const FullResolutionRawCacheKey& key) const {
    std::lock_guard guard(lock_);
    if (entry_ && entry_->key == key) return entry_->result;
    return std::nullopt;
}

void FullResolutionRawCache::store(FullResolutionRawCacheKey key, RawDevelopmentResult result) {
    std::lock_guard guard(lock_);
    entry_ = Entry{std::move(key), std::move(result)};
}

void FullResolutionRawCache::clear() {
    std::lock_guard guard(lock_);
    entry_.reset();
}

} // namespace sorvin

std::size_t std::hash<sorvin::FullResolutionRawCacheKey>::operator()(
    const sorvin::FullResolutionRawCacheKey& key) const noexcept {
    // The hash mixes the relative path with the settings, so two keys that differ in either
    // usually hash apart.
    std::size_t seed = std::hash<std::string>{}(key.relativePath);
    sorvin::hashCombine(seed, key.settings);
    return seed;
}
