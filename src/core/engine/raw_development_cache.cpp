/*
 * Keeps the one most recent successful RAW development, keyed by the photo identifier together
 * with the RAW settings taken from the request's parameters, and otherwise hands the request to a
 * development function. A generation counter, bumped by every removal and explicit store, lets
 * result() develop outside the lock yet drop its own result when the cache was changed meanwhile.
 * The lock guards the entry, the generation and the uncached count; developments never run under
 * it.
 */
#include "engine/raw_development_cache.hpp"

#include "engine/raw_developer.hpp"
#include "platform/text/hash_combine.hpp"

namespace sorvin {

// By default developments go to RawDeveloper::develop.
RawDevelopmentCache::RawDevelopmentCache() : RawDevelopmentCache(&RawDeveloper::develop) {}

RawDevelopmentCache::RawDevelopmentCache(Development development) : development_(std::move(development)) {}

std::optional<RawDevelopmentResult> RawDevelopmentCache::result(const RawDevelopmentRequest& request) {
    RawDevelopmentCacheKey key{request.photoIdentifier, RawDevelopmentSettings(request.parameters)};
    long long startGeneration;
    {
        std::lock_guard guard(lock_);
        if (entry_ && entry_->key == key) return entry_->result;
        startGeneration = generation_;
    }
    // Developed without the lock, so lookups and removals go on meanwhile; a failed development is
    // never cached.
    std::optional<RawDevelopmentResult> developed = development_(request);
    if (!developed) return std::nullopt;
    std::lock_guard guard(lock_);
    // A removal or store during the development bumped the generation, so the result is then
    // returned but not kept, and an entry removed meanwhile is not brought back.
    if (generation_ == startGeneration) entry_ = Entry{std::move(key), *developed};
    return developed;
}

std::optional<RawDevelopmentResult>
RawDevelopmentCache::cachedResult(const std::string& photoIdentifier) const {
    std::lock_guard guard(lock_);
    // Matches on the identifier alone, whatever settings the entry was developed with.
    if (entry_ && entry_->key.photoIdentifier == photoIdentifier) return entry_->result;
    return std::nullopt;
}

std::optional<RawDevelopmentResult>
RawDevelopmentCache::cachedResult(const RawDevelopmentCacheKey& key) const {
    std::lock_guard guard(lock_);
    if (entry_ && entry_->key == key) return entry_->result;
    return std::nullopt;
}

void RawDevelopmentCache::removeResult(const RawDevelopmentCacheKey& key) {
    std::lock_guard guard(lock_);
    ++generation_;
    if (entry_ && entry_->key == key) entry_.reset();
}

void RawDevelopmentCache::removeAll() {
    std::lock_guard guard(lock_);
    ++generation_;
    entry_.reset();
}

void RawDevelopmentCache::store(RawDevelopmentCacheKey key, RawDevelopmentResult result) {
    std::lock_guard guard(lock_);
    ++generation_;
    entry_ = Entry{std::move(key), std::move(result)};
}

std::optional<RawDevelopmentResult>
RawDevelopmentCache::developWithoutCaching(const RawDevelopmentRequest& request) {
    {
        std::lock_guard guard(lock_);
        // Only counted; this result never reaches the entry.
        ++uncachedDevelopments_;
    }
    return development_(request);
}

long long RawDevelopmentCache::uncachedDevelopmentCount() const {
    std::lock_guard guard(lock_);
    return uncachedDevelopments_;
}

} // namespace sorvin

std::size_t std::hash<sorvin::RawDevelopmentCacheKey>::operator()(
    const sorvin::RawDevelopmentCacheKey& key) const noexcept {
    // The settings' hash is folded into the identifier's, so the same photo with other RAW values
    // gets its own hash.
    std::size_t seed = std::hash<std::string>{}(key.photoIdentifier);
    sorvin::hashCombine(seed, key.settings);
    return seed;
}
