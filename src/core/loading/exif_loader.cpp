/*
 * load() publishes an empty state at once, then runs the reader on the executor and posts the
 * result back to the main queue. The result is published only if that request is still wanted.
 * Each request gets its own cancel flag, which cancelWaiting() sets when a newer load() or clear()
 * replaces it. A weak copy of self_ lets a late result see that the loader is gone.
 */
#include "loading/exif_loader.hpp"

#include "loading/exif_reader.hpp"

namespace sorvin {

ExifLoader::ExifLoader(MainQueue& mainQueue, BackgroundExecutor& executor, Reader reader)
    : mainQueue_(mainQueue), executor_(executor), reader_(std::move(reader)),
      self_(std::make_shared<ExifLoader*>(this)) {
    if (!reader_)
        reader_ = [](const Photo& photo, PhotoSource source) { return ExifReader::read(photo, source); };
}

void ExifLoader::cancelWaiting() {
    // Sets the replaced request's flag, so its task skips the read or the publish. The reset keeps
    // the next call from touching that flag again.
    if (waitingCancelled_) *waitingCancelled_ = true;
    waitingCancelled_.reset();
}

void ExifLoader::load(const Photo& photo, std::optional<PhotoSource> source) {
    const PhotoSource resolved = photo.resolvedSource(source);
    const std::string path = photo.relativePath;
    // A repeated request for values that are already loaded is ignored. A request still being read
    // has no metadata yet, so it starts over.
    if (currentPath_ == path && currentSource_ == resolved && metadata_) return;

    cancelWaiting();
    currentPath_ = path;
    currentSource_ = resolved;
    metadata_.reset();
    // Emitted so listeners show empty values while the read runs.
    changed.emit();

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    waitingCancelled_ = cancelled;
    std::weak_ptr<ExifLoader*> weakSelf = self_;
    MainQueue& mainQueue = mainQueue_;
    executor_.run(TaskPriority::userInitiated,
                  [reader = reader_, photo, resolved, path, cancelled, weakSelf, &mainQueue] {
                      // A photo left, or a folder closed, before its turn is not read.
                      if (*cancelled) return;
                      ExifMetadata result = reader(photo, resolved);
                      mainQueue.post([result = std::move(result), path, resolved, cancelled, weakSelf] {
                          const auto self = weakSelf.lock();
                          // Checked on the main thread, where cancellation and destruction also
                          // happen, so the state cannot change between this check and the publish.
                          if (*cancelled || !self) return;
                          ExifLoader& loader = **self;
                          // A further guard: only values for the photo and source now current are
                          // published.
                          if (loader.currentPath_ != path || loader.currentSource_ != resolved) return;
                          loader.metadata_ = result;
                          loader.changed.emit();
                      });
                  });
}

void ExifLoader::clear() {
    cancelWaiting();
    currentPath_.reset();
    currentSource_.reset();
    metadata_.reset();
    changed.emit();
}

} // namespace sorvin
