/*
 * Holds the images the views draw: decoded display and full-resolution images per cache key, RAW
 * developments in shared caches, and one snapshot (parameterState_) of the current photo's
 * developed image together with the key, parameters, rotation, crop, source size and target long
 * edge it was made for. requestParameters, or requestRawParameters for RAW, checks the snapshot,
 * the running operation and the display-ready store of prepared neighbours before queueing work on
 * the parameter queue. The completion callbacks accept a result only while its id and the snapshot
 * still match. Revision bumps and availability callbacks tell the views that something changed.
 */
#include "loading/image_loader.hpp"

#include "engine/raw_developer.hpp"
#include "engine/raw_development_settings.hpp"
#include "loading/image_loader_scheduling.hpp"
#include "platform/desktop/app_identity.hpp"
#include "platform/memory/memory_return.hpp"

#include <algorithm>
#include <cmath>

namespace sorvin {

namespace {

// A null image gives a default PixelSize, so it matches only snapshots whose size was never set.
PixelSize sizeOf(const SharedImage& image) {
    return image ? PixelSize{image->width(), image->height()} : PixelSize{};
}

// No values and no masks means the decode is shown as it is, with no development.
bool hasNothingToDevelop(const PhotoParameters& parameters) {
    return parameters.values.isEmpty() && parameters.masks.empty();
}

// A neighbour's display-ready image being made for exactly this request becomes its render.
template <typename Preparations, typename Render>
bool takeOverPreparation(Preparations& preparations, Render& render, const DisplayRequest& request) {
    // The matching preparation's handle moves into render and is erased from the list, so the same
    // work is not tracked twice; when nothing matches, both are left untouched.
    const auto preparing = std::ranges::find_if(
        preparations, [&](const auto& p) { return p.work->displayRequest() == request; });
    if (preparing == preparations.end()) return false;
    render = std::move(*preparing);
    preparations.erase(preparing);
    return true;
}

// A cache passed in by the caller is used as given, so it can be shared; a null one is replaced by
// a private new one.
template <typename T>
std::shared_ptr<T> orFresh(std::shared_ptr<T> given) {
    return given ? std::move(given) : std::make_shared<T>();
}

} // namespace

// The full-resolution, parameter and neighbour-preparation queues are one wide, so at most one job
// of each kind runs; self_ lets callbacks posted later find out whether the loader still exists.
ImageLoader::ImageLoader(MainQueue& mainQueue, BackgroundExecutor& executor, Setup setup)
    : mainQueue_(mainQueue), lowMemoryMode_(setup.lowMemoryMode),
      displayResizeCache_(std::make_shared<DisplayResizeCache>()),
      rawDevelopmentCache_(orFresh(std::move(setup.rawDevelopmentCache))),
      rawDevelopmentSupportStore_(orFresh(std::move(setup.rawDevelopmentSupportStore))),
      fullResolutionRawCache_(orFresh(std::move(setup.fullResolutionRawCache))),
      fullResolutionRawDevelopment_(setup.fullResolutionRawDevelopment
                                        ? std::move(setup.fullResolutionRawDevelopment)
                                        : RawDevelopment(&RawDeveloper::develop)),
      originalPreviewCache_(orFresh(std::move(setup.originalPreviewCache))),
      decoder_(std::move(setup.decoder)),
      develop_(setup.develop ? std::move(setup.develop) : PreviewDevelopment::engine()),
      displayQueue_(executor, AppIdentity::QueueName::imageLoader(), kDisplayQueueWidth),
      fullResolutionQueue_(executor, AppIdentity::QueueName::fullResolutionLoader(), 1),
      parameterQueue_(executor, AppIdentity::QueueName::parameters(), 1),
      preparationQueue_(executor, AppIdentity::QueueName::parameters() + ".neighbours", 1),
      displayReady_(lowMemoryMode_ ? kLowMemoryDisplayReadyCapacity : kDisplayReadyCapacity),
      self_(std::make_shared<ImageLoader*>(this)) {}

// self_ is dropped first, so a notification already posted by publishPrepared finds its weak
// pointer expired; then every queue's operations are cancelled.
ImageLoader::~ImageLoader() {
    self_.reset();
    displayQueue_.cancelAllOperations();
    fullResolutionQueue_.cancelAllOperations();
    parameterQueue_.cancelAllOperations();
    preparationQueue_.cancelAllOperations();
}

void ImageLoader::bumpRevision() {
    ++revision_;
    revisionChanged.emit();
}

void ImageLoader::notifyAvailability() {
    if (availabilityChanged) availabilityChanged();
}

// Example: a photo area of 900 points at scale 2 and zoom 1 gives 1800, and 1800/32 = 56.25 rounds
// up to 57, so the target is 57 × 32 = 1824. A 1500-pixel source caps it at 1500. Non-finite or
// non-positive metrics, or a source below 1 pixel, give none.
std::optional<int> ImageLoader::displayTargetLongEdge(int sourceLongEdge, double photoAreaLongEdge,
                                                      double backingScaleFactor, double zoomScale) {
    const auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    if (!usable(photoAreaLongEdge) || !usable(backingScaleFactor) || !usable(zoomScale) || sourceLongEdge < 1)
        return std::nullopt;
    // Limited to the source before it becomes an integer, so a huge zoom cannot overflow.
    const double rounded = 32.0 * std::ceil(photoAreaLongEdge * backingScaleFactor * zoomScale / 32.0);
    return std::max(1, static_cast<int>(std::min(rounded, static_cast<double>(sourceLongEdge))));
}

// --- The match test ---

bool ImageLoader::parameterStateMatches(const std::string& path, PhotoSource source,
                                        const PhotoParameters& parameters, double rotation,
                                        const ManualCrop& crop) const {
    // The snapshot matches only when it has a key and the path, source, parameters, rotation and
    // crop are all equal; rotation is compared exactly.
    const ParameterImageSnapshot& s = parameterState_;
    return s.cacheKey && s.cacheKey->path == path && s.cacheKey->source == source && s.values == parameters &&
           s.rotation == rotation && s.crop == crop;
}

// The source size is compared as well, so a development made from the display decode is not taken
// for one made from a full-resolution decode of a different size.
bool ImageLoader::parameterStateMatches(const std::string& path, PhotoSource source,
                                        const PhotoParameters& parameters, double rotation,
                                        const ManualCrop& crop, const SharedImage& sourceImage) const {
    return parameterStateMatches(path, source, parameters, rotation, crop) &&
           parameterState_.sourceSize == sizeOf(sourceImage);
}

// --- Images for the views ---

SharedImage ImageLoader::image(const Photo& photo, std::optional<PhotoSource> source,
                               bool preferFullResolution) {
    // A RAW picture comes only from the development cache, looked up by its path alone; the decode
    // caches are not used for RAW.
    const PhotoSource resolved = photo.resolvedSource(source);
    if (resolved == PhotoSource::raw) {
        const auto developed = rawDevelopmentCache_->cachedResult(photo.relativePath);
        return developed ? developed->image : nullptr;
    }
    const ImageCacheKey key{photo.relativePath, resolved};
    // The full-resolution decode is preferred when asked for, with the display decode as the
    // fallback.
    if (preferFullResolution) {
        if (auto full = fullResolutionCache_.value(key)) return *full;
    }
    if (auto display = displayCache_.value(key)) return *display;
    return nullptr;
}

// Gives the best picture at hand for these values. For RAW, this is the snapshot when it matches,
// else a cached development for these settings. For the other sources it is the developed snapshot
// when it matches, else the plain decode, so a decoded photo always shows something.
SharedImage ImageLoader::adjustedImage(const Photo& photo, const PhotoParameters& parameters,
                                       std::optional<PhotoSource> source, double rotation,
                                       const ManualCrop& crop, bool preferFullResolution) {
    const PhotoSource resolved = photo.resolvedSource(source);
    const std::string& path = photo.relativePath;
    if (resolved == PhotoSource::raw) {
        if (parameterStateMatches(path, resolved, parameters, rotation, crop) && parameterState_.image)
            return parameterState_.image;
        const auto developed = rawDevelopmentCache_->cachedResult(
            RawDevelopmentCacheKey{path, RawDevelopmentSettings(parameters)});
        return developed ? developed->image : nullptr;
    }
    SharedImage decoded = image(photo, resolved, preferFullResolution);
    if (!decoded || hasNothingToDevelop(parameters)) return decoded;
    if (parameterStateMatches(path, resolved, parameters, rotation, crop, decoded) && parameterState_.image)
        return parameterState_.image;
    return decoded;
}

// RAW is ready only with both a cached development for these settings and a matching snapshot
// image. Any other source needs a decode and, unless there is nothing to develop, a matching
// snapshot made from that decode's size.
bool ImageLoader::isDisplayReady(const Photo& photo, PhotoSource source, const PhotoParameters& parameters,
                                 double rotation, const ManualCrop& crop, bool preferFullResolution) {
    const std::string& path = photo.relativePath;
    if (source == PhotoSource::raw) {
        return rawDevelopmentCache_->cachedResult(
                   RawDevelopmentCacheKey{path, RawDevelopmentSettings(parameters)}) &&
               parameterStateMatches(path, source, parameters, rotation, crop) && parameterState_.image;
    }
    const SharedImage decoded = image(photo, source, preferFullResolution);
    if (!decoded) return false;
    if (hasNothingToDevelop(parameters)) return true;
    return parameterStateMatches(path, source, parameters, rotation, crop, decoded) && parameterState_.image;
}

// --- The developed image of the current photo ---

void ImageLoader::requestParameters(const Photo& photo, const PhotoParameters& parameters,
                                    std::optional<PhotoSource> source, double rotation,
                                    const ManualCrop& crop, bool preferFullResolution,
                                    double photoAreaLongEdge, double backingScaleFactor, double zoomScale) {
    const PhotoSource resolved = photo.resolvedSource(source);
    const std::string& path = photo.relativePath;
    const ImageCacheKey key{path, resolved};

    // While the prepared original shows, the developed image waits in the snapshot.
    if (originalPreviewUsesCache_ && originalPreviewSnapshot_ && originalPreviewSnapshot_->cacheKey == key &&
        originalPreviewSnapshot_->values == parameters && originalPreviewSnapshot_->rotation == rotation &&
        originalPreviewSnapshot_->crop == crop && originalPreviewSnapshot_->image)
        return;

    // RAW takes its own path, with the development cache and its own operation handle.
    if (resolved == PhotoSource::raw) {
        requestRawParameters(photo, parameters, rotation, crop);
        return;
    }
    // With nothing to develop, the snapshot and its renders are dropped and adjustedImage returns
    // the decode itself.
    if (hasNothingToDevelop(parameters)) {
        clearParameterImage();
        return;
    }
    const SharedImage sourceImage = image(photo, resolved, preferFullResolution);
    if (!sourceImage) {
        // The old development of this photo stays until its decode arrives.
        if (parameterState_.cacheKey == key) return;
        clearParameterImage();
        return;
    }
    // The target long edge comes from the decode that will be developed, capped at its size.
    const auto target = displayTargetLongEdge(std::max(sourceImage->width(), sourceImage->height()),
                                              photoAreaLongEdge, backingScaleFactor, zoomScale);
    // Unusable view metrics change nothing: the current snapshot and any running render stay.
    if (!target) return;
    // The same state at the same target already has an image, so nothing is queued.
    if (parameterStateMatches(path, resolved, parameters, rotation, crop, sourceImage) &&
        parameterState_.targetLongEdge == *target && parameterState_.image)
        return;
    const DisplayRequest request{key, parameters, rotation, crop, sizeOf(sourceImage), *target};
    // The very request is already rendering, so it is not queued a second time.
    if (parameterOperation_ && parameterOperation_->work->displayRequest() == request) return;
    // A neighbour prepared for exactly this request is published at once, with no new render.
    if (publishPrepared(request)) return;
    // A RAW render queued here goes too, and is forgotten: nothing it reports could be shown.
    cancelParameterRenders();

    // The old image is kept only for the same key and source size, so a development of another
    // decode size is never shown in its place; different parameters, rotation or crop keep it
    // until the new render arrives.
    if (!(parameterState_.cacheKey == key && parameterState_.sourceSize == request.sourceSize))
        parameterState_.image = nullptr;
    // The snapshot is set to the new request before the work starts, so parameterRendered accepts
    // only a result made for these values.
    parameterState_.cacheKey = key;
    parameterState_.values = parameters;
    parameterState_.rotation = rotation;
    parameterState_.crop = crop;
    parameterState_.sourceSize = request.sourceSize;
    parameterState_.targetLongEdge = *target;

    // A preparation already running for exactly this request becomes the render instead of
    // starting the work again.
    if (takeOverPreparation(preparations_, parameterOperation_, request)) return;
    // The work gets a fresh id, and parameterRendered checks that id to drop results from replaced
    // operations.
    parameterOperation_ = enqueue(parameterQueue_,
                                  ParameterOperation{nextID(), key, parameters, rotation, crop, sourceImage,
                                                     *target, displayResizeCache_, develop_},
                                  &ImageLoader::parameterRendered);
}

// A step onto a neighbour whose display-ready image is there only publishes that image.
bool ImageLoader::publishPrepared(const DisplayRequest& request) {
    // An empty image means nothing was prepared for exactly this request, and the caller goes on
    // to render.
    DisplayReadyImage ready = displayReady_.take(request);
    if (!ready.image) return false;
    cancelParameterRenders();
    PixelSize sourceSize = request.sourceSize;
    // Only a RAW neighbour's preparation carries a development; its image size becomes the
    // snapshot's source size.
    if (ready.development) {
        // The shown photo's RAW development is the cache's entry, as if it had been made there.
        sourceSize = sizeOf(ready.development->image);
        rawDevelopmentCache_->store({request.key.path, RawDevelopmentSettings(request.parameters)},
                                    std::move(*ready.development));
    }
    // The snapshot is replaced whole, so nothing of the previous photo's request remains in it.
    parameterState_ = {std::move(ready.image), request.key, request.parameters,    request.rotation,
                       request.crop,           sourceSize,  request.targetLongEdge};
    bumpRevision();
    // Reported as a finished render is, from the main queue, not from inside the request.
    std::weak_ptr<ImageLoader*> weakSelf = self_;
    // If the loader is gone before the post runs, the weak pointer fails to lock and nothing is
    // called.
    mainQueue_.post([weakSelf] {
        if (const auto self = weakSelf.lock()) (**self).notifyAvailability();
    });
    return true;
}

// A result is dropped when it belongs to an operation other than the current one, or when the
// snapshot changed since the work was queued (values, source size or target).
void ImageLoader::parameterRendered(const ParameterOperation& work, SharedImage developed) {
    if (!parameterOperation_ || parameterOperation_->work->id != work.id) return;
    if (!parameterStateMatches(work.cacheKey.path, work.cacheKey.source, work.parameters, work.rotation,
                               work.crop, work.source) ||
        parameterState_.targetLongEdge != work.targetLongEdge)
        return;
    parameterOperation_.reset();
    // A failed render clears the operation but bumps no revision, so the views keep the previous
    // picture.
    if (!developed) return; // the previous image, if any, stays
    parameterState_.image = std::move(developed);
    bumpRevision();
    notifyAvailability();
}

// The work is built with id 0; it gets a real id only when it is enqueued, so the early returns
// below use no id.
void ImageLoader::requestRawParameters(const Photo& photo, const PhotoParameters& parameters, double rotation,
                                       const ManualCrop& crop) {
    const std::string& path = photo.relativePath;
    const ImageCacheKey key{path, PhotoSource::raw};
    const RawDevelopmentCacheKey rawKey{path, RawDevelopmentSettings(parameters)};
    RawParameterOperation work{0,
                               key,
                               rawKey,
                               {path, photo.asset(PhotoSource::raw), parameters,
                                LoaderLimits::kRawPreviewLongEdge, rawDevelopmentSupportStore_},
                               parameters,
                               rotation,
                               crop,
                               rawDevelopmentCache_,
                               develop_};
    // This request is what publishPrepared and takeOverPreparation match against.
    const DisplayRequest request = work.displayRequest();

    // Already shown, and its development is still cached: nothing to do.
    if (parameterStateMatches(path, PhotoSource::raw, parameters, rotation, crop) &&
        rawDevelopmentCache_->cachedResult(rawKey) && parameterState_.image)
        return;
    // The same development with the same rotation and crop is already running.
    if (rawParameterOperation_) {
        const RawParameterOperation& running = *rawParameterOperation_->work;
        if (running.cacheKey == key && running.rawCacheKey == rawKey && running.parameters == parameters &&
            running.rotation == rotation && running.crop == crop)
            return;
    }
    // The very request that just failed is not started again: the failure stays on record for the
    // controller's fall-back to the JPEG, and the availability call that reported it does not set
    // off the same development over and over. Other values, or another visit, try again.
    if (failures_.contains(key) && parameterStateMatches(path, PhotoSource::raw, parameters, rotation, crop))
        return;
    // A published prepared development ends any failure on record for this photo.
    if (publishPrepared(request)) {
        failures_.erase(key);
        return;
    }
    cancelParameterRenders();

    // The previous development stays on screen while the new one renders, but only one of this
    // photo: another photo's picture is never shown in its place.
    if (!parameterState_.cacheKey || parameterState_.cacheKey->path != path) parameterState_.image = nullptr;
    parameterState_.cacheKey = key;
    parameterState_.values = parameters;
    parameterState_.rotation = rotation;
    parameterState_.crop = crop;
    // The size is unknown until the development reports; rawParameterRendered fills it in.
    parameterState_.sourceSize = {};
    parameterState_.targetLongEdge = LoaderLimits::kRawPreviewLongEdge;
    // Starting a new attempt removes the old failure, so a later identical request is not blocked
    // by it.
    failures_.erase(key);

    if (takeOverPreparation(rawPreparations_, rawParameterOperation_, request)) return;
    work.id = nextID();
    rawParameterOperation_ = enqueue(parameterQueue_, std::move(work), &ImageLoader::rawParameterRendered);
}

// Besides the id and the snapshot, the RAW settings derived from the snapshot's values must give
// the same cache key as the work; otherwise the result is dropped.
void ImageLoader::rawParameterRendered(const RawParameterOperation& work,
                                       RawParameterOperation::Report report) {
    if (!rawParameterOperation_ || rawParameterOperation_->work->id != work.id) return;
    if (!parameterStateMatches(work.cacheKey.path, work.cacheKey.source, work.parameters, work.rotation,
                               work.crop))
        return;
    if (RawDevelopmentCacheKey{work.cacheKey.path, RawDevelopmentSettings(parameterState_.values)} !=
        work.rawCacheKey)
        return;
    rawParameterOperation_.reset();
    // A result without a developed image counts as failed. The empty error code entered under the
    // key is what the guard before publishPrepared checks. Both outcomes bump the revision and
    // notify, so the views learn of a failure as well.
    if (report.result && report.developed) {
        // A neighbour's development, taken over by the step onto it, enters the cache only now.
        if (work.pastCache) rawDevelopmentCache_->store(work.rawCacheKey, *report.result);
        parameterState_.sourceSize = sizeOf(report.result->image);
        parameterState_.image = std::move(report.developed);
    } else {
        failures_.insert_or_assign(work.cacheKey, std::error_code());
    }
    bumpRevision();
    notifyAvailability();
}

// Each current handle is cancelled, then everything still queued on the parameter queue, and both
// handles are forgotten. Neighbour preparations on their own queue are left alone.
void ImageLoader::cancelParameterRenders() {
    if (parameterOperation_) parameterOperation_->cancel();
    if (rawParameterOperation_) rawParameterOperation_->cancel();
    parameterQueue_.cancelAllOperations();
    parameterOperation_.reset();
    rawParameterOperation_.reset();
}

// The revision is bumped only when something was there to clear, so a second call in a row bumps
// nothing.
void ImageLoader::clearParameterImage() {
    const bool hadSomething =
        parameterOperation_ || rawParameterOperation_ || parameterState_.image || parameterState_.cacheKey;
    cancelParameterRenders();
    if (originalPreviewOperation_) originalPreviewOperation_->cancel();
    originalPreviewOperation_.reset();
    parameterState_ = {};
    if (hadSomething) bumpRevision();
}

// Only the RAW render is cancelled; the snapshot and its image stay, so the picture on screen does
// not vanish.
void ImageLoader::clearRawDevelopmentCache() {
    if (rawParameterOperation_) rawParameterOperation_->cancel();
    rawParameterOperation_.reset();
    rawDevelopmentCache_->removeAll();
}

// Every queue stopped, every image and piece of work forgotten; failures and the revision are
// left to the caller.
void ImageLoader::forgetEverything() {
    displayQueue_.cancelAllOperations();
    fullResolutionQueue_.cancelAllOperations();
    parameterQueue_.cancelAllOperations();
    preparationQueue_.cancelAllOperations();
    preparations_.clear();
    rawPreparations_.clear();
    neighbours_.clear();
    displayReady_.clear();
    displayCache_.removeAll();
    fullResolutionCache_.removeAll();
    displayResizeCache_->clear();
    displayOperations_.clear();
    fullResolutionOperations_.clear();
    fullResolutionWaiting_.reset();
    cancelParameterRenders();
    if (fullResolutionRawOperation_) fullResolutionRawOperation_->cancel();
    fullResolutionRawOperation_.reset();
    if (originalPreviewOperation_) originalPreviewOperation_->cancel();
    originalPreviewOperation_.reset();
    parameterState_ = {};
    originalPreviewSnapshot_.reset();
    originalPreviewContext_.reset();
    originalPreviewUsesCache_ = false;
    originalPreviewCache_->clear();
    rawDevelopmentCache_->removeAll();
    fullResolutionRawCache_->clear();
    // Called last, after every cache and held image above has been dropped.
    MemoryReturn::trim();
}

// The set counts each Image once, so an image held both in the display cache and in the snapshot
// adds its bytes a single time. The RAW development caches are not counted.
std::size_t ImageLoader::heldImageBytes() const {
    std::unordered_set<const Image*> counted;
    std::size_t bytes = 0;
    const auto count = [&](const SharedImage& image) {
        if (image && counted.insert(image.get()).second) bytes += image->byteCount();
    };
    displayCache_.forEach(count);
    fullResolutionCache_.forEach(count);
    displayReady_.forEach(count);
    count(displayResizeCache_->storedImage());
    count(parameterState_.image);
    if (originalPreviewSnapshot_) count(originalPreviewSnapshot_->image);
    return bytes;
}

// The same as forgetEverything: failures and the revision stay as they are.
void ImageLoader::cancelAll() {
    forgetEverything();
}

// Nothing happens when the mode is unchanged. Otherwise all images, work and failures are dropped,
// the display-ready store is resized, and the revision is bumped so the views ask again.
void ImageLoader::setLowMemoryMode(bool enabled) {
    if (enabled == lowMemoryMode_) return;
    forgetEverything();
    failures_.clear();
    lowMemoryMode_ = enabled;
    displayReady_.setCapacity(enabled ? kLowMemoryDisplayReadyCapacity : kDisplayReadyCapacity);
    bumpRevision();
}

} // namespace sorvin
