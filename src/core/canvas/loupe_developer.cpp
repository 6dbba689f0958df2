/*
 * Keeps at most one whole-photo development and one region development under way on a background
 * executor, and answers each picture() call with whatever best shows the edit at the pointer.
 * picture() first calls follow() to switch edits, then starts work; results come back through the
 * main queue, where a generation number and per-task cancellation flags decide whether they still
 * count. The tasks reach the developer only through a weak pointer to self_, so a result posted
 * after destruction is dropped.
 */
#include "canvas/loupe_developer.hpp"

#include "platform/concurrency/background_executor.hpp"
#include "platform/concurrency/main_queue.hpp"

namespace sorvin {

// self_ is the only strong owner of the pointer; the tasks copy a weak_ptr from it, so once the
// developer is destroyed their lock() fails.
LoupeDeveloper::LoupeDeveloper(MainQueue& mainQueue, BackgroundExecutor& executor,
                               std::function<void()> ready)
    : mainQueue_(mainQueue), executor_(executor), ready_(std::move(ready)),
      self_(std::make_shared<LoupeDeveloper*>(this)) {}

LoupeDeveloper::~LoupeDeveloper() {
    // Sets every cancellation flag so background work stops at its next probe.
    clear();
}

void LoupeDeveloper::clear() {
    dropRegion();
    dropEdit();
    dropEarlier();
}

void LoupeDeveloper::dropEdit() {
    if (cancelled_) cancelled_->store(true);
    cancelled_.reset();
    // Bumping the generation makes the dropped edit's whole result be discarded on arrival, and
    // makes its region result count as an earlier edit's in regionDeveloped. The running region is
    // not touched here.
    ++generation_;
    edit_ = {};
    whole_ = nullptr;
    wholeStarted_ = false;
    lastRegion_.reset();
    wantedRegion_.reset();
}

void LoupeDeveloper::dropRegion() {
    if (runningRegion_) runningRegion_->cancelled->store(true);
    runningRegion_.reset();
}

void LoupeDeveloper::dropEarlier() {
    earlierWhole_ = nullptr;
    earlierPicture_.reset();
}

void LoupeDeveloper::follow(const LoupeEdit& edit) {
    // A non-null cancelled_ means an edit is already followed; without that test, a first edit
    // equal to the default edit_ would never start.
    if (cancelled_ && edit == edit_) return;
    if (!cancelled_ || edit.file != edit_.file) {
        dropRegion();
        dropEarlier();
    } else if (whole_ || lastRegion_) {
        // The edit's picture is the newest shown; an older one stays only while it had none.
        earlierWhole_ = whole_;
        earlierPicture_ = lastRegion_;
    }
    dropEdit();
    edit_ = edit;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
}

std::optional<LoupePicture> LoupeDeveloper::picture(const LoupeEdit& edit, const LoupeGeometry& geometry) {
    follow(edit);
    // A geometry without a region yields a picture with no image rather than none.
    if (!geometry.region) return LoupePicture{nullptr, geometry};
    const bool shown = lastRegion_ && lastRegion_->geometry == geometry;
    if (shown) wantedRegion_.reset();
    if (whole_) {
        // Cutting from the whole is synchronous, and the cut is kept in lastRegion_ with its
        // geometry, so the same geometry is not cut twice.
        if (!shown) lastRegion_ = LoupePicture{LoupeRenderer::regionOf(whole_, geometry), geometry};
        return lastRegion_;
    }
    // The region before the whole photo: where the workers take the work in turn, the region comes
    // in a fraction of the time.
    if (!shown && worthDevelopingAlone(geometry)) {
        // Nothing running: start now. The running one is exactly this request: forget any queued
        // one. Otherwise only the latest geometry is queued, replacing any earlier one.
        if (!runningRegion_)
            startRegion(geometry);
        else if (runningRegion_->generation == generation_ && runningRegion_->geometry == geometry)
            wantedRegion_.reset();
        else
            wantedRegion_ = geometry;
    }
    if (!wholeStarted_) startWhole();
    // lastRegion_ may be for another geometry; this edit's last region is still preferred over
    // anything from an earlier edit.
    return lastRegion_ ? lastRegion_ : earlier(geometry);
}

std::optional<LoupePicture> LoupeDeveloper::earlier(const LoupeGeometry& geometry) {
    const bool cuttable = earlierWhole_ && earlierWhole_->width() == geometry.imageWidth &&
                          earlierWhole_->height() == geometry.imageHeight;
    if (cuttable && (!earlierPicture_ || earlierPicture_->geometry != geometry))
        earlierPicture_ = LoupePicture{LoupeRenderer::regionOf(earlierWhole_, geometry), geometry};
    return earlierPicture_;
}

bool LoupeDeveloper::worthDevelopingAlone(const LoupeGeometry& geometry) const {
    // A region whose development reads most of the photo would come little sooner than the whole
    // photo's development, and slow it down.
    const auto developed = LoupeRenderer::developedRect(edit_.parameters, geometry);
    // For a 4000×3000 photo (12,000,000 pixels), a 2000×2000 developed rect gives 8,000,000 and is
    // developed alone; 3000×2500 gives 15,000,000 and is not.
    return developed && developed->width * developed->height * 2 <=
                            static_cast<double>(geometry.imageWidth) * geometry.imageHeight;
}

void LoupeDeveloper::startWhole() {
    wholeStarted_ = true;
    const std::weak_ptr<LoupeDeveloper*> weak = self_;
    // The task copies the edit, generation and flag, so it works on a snapshot even after follow()
    // replaces them.
    executor_.run(TaskPriority::userInitiated, [&mainQueue = mainQueue_, weak, edit = edit_,
                                                generation = generation_, cancelled = cancelled_] {
        SharedImage whole = LoupeRenderer::renderWhole(edit.source, edit.parameters, edit.rotation, edit.crop,
                                                       [&cancelled] { return cancelled->load(); });
        if (cancelled->load()) return;
        mainQueue.post([weak, generation, whole = std::move(whole)] {
            const auto self = weak.lock();
            if (!self || (*self)->generation_ != generation) return;
            LoupeDeveloper& developer = **self;
            // wholeStarted_ stays true, so a failed whole development is not retried for this
            // edit.
            if (!whole) return; // the regions go on being developed one by one
            developer.whole_ = whole;
            // The whole supersedes regions; lastRegion_ is left for picture() to replace with a
            // cut at the next call.
            developer.dropRegion();
            developer.wantedRegion_.reset();
            developer.dropEarlier();
            developer.ready_();
        });
    });
}

void LoupeDeveloper::startRegion(const LoupeGeometry& geometry) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    runningRegion_ = RunningRegion{geometry, generation_, cancelled};
    const std::weak_ptr<LoupeDeveloper*> weak = self_;
    executor_.run(TaskPriority::userInitiated, [&mainQueue = mainQueue_, weak, edit = edit_, geometry,
                                                generation = generation_, cancelled] {
        SharedImage region = LoupeRenderer::render(edit.source, edit.parameters, geometry, edit.crop,
                                                   [&cancelled] { return cancelled->load(); });
        if (cancelled->load()) return;
        mainQueue.post([weak, generation, cancelled, picture = LoupePicture{std::move(region), geometry}] {
            if (const auto self = weak.lock()) (*self)->regionDeveloped(generation, cancelled, picture);
        });
    });
}

void LoupeDeveloper::regionDeveloped(std::uint64_t generation,
                                     const std::shared_ptr<std::atomic<bool>>& cancelled,
                                     LoupePicture picture) {
    // Called off or replaced since it started; the flag pointer identifies the task, so a repeat
    // of the same geometry is still told apart.
    if (!runningRegion_ || runningRegion_->cancelled != cancelled) return;
    runningRegion_.reset();
    if (whole_) return;
    if (generation == generation_) {
        lastRegion_ = std::move(picture);
        dropEarlier();
    } else {
        // An earlier edit's region, newer than anything shown: it stands in until this edit has a
        // picture of its own, and what showed before it never comes back.
        earlierWhole_ = nullptr;
        earlierPicture_ = std::move(picture);
    }
    if (wantedRegion_) {
        const LoupeGeometry next = *wantedRegion_;
        wantedRegion_.reset();
        startRegion(next);
    }
    // Fires in both branches, since either changes what picture() returns.
    ready_();
}

} // namespace sorvin
