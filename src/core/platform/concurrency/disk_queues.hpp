#pragma once

#include "platform/concurrency/background_executor.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sorvin {

// Work waiting to start, a queue for each disk it asks, and how much of each disk's work runs: no
// more than `perDisk` pieces of one disk run at once (`anyDisk` of work of no disk in particular),
// so that a disk that stopped answering holds its own places, never another disk's. The work that
// starts next comes from the disk with the least work running (a disk that answers before one that
// holds threads), then from the one that has waited longest. Not locked: its owner's lock guards it.
template <typename Item>
class DiskQueues {
public:
    DiskQueues(std::size_t perDisk, std::size_t anyDisk)
        : perDisk_(std::max<std::size_t>(1, perDisk)), anyDisk_(std::max<std::size_t>(1, anyDisk)) {}

    void push(DiskId disk, Item item) { disks_[disk].waiting.emplace_back(arrivals_++, std::move(item)); }

    // How much of the waiting work may start now, below its disk's bound.
    std::size_t startable() const {
        std::size_t count = 0;
        for (const auto& disk : disks_) count += startableOf(disk);
        return count;
    }

    // The next piece that may start, counted as running until ended() is told; none when none may.
    std::optional<std::pair<DiskId, Item>> start() {
        auto next = disks_.end();
        for (auto disk = disks_.begin(); disk != disks_.end(); ++disk) {
            if (startableOf(*disk) == 0) continue;
            if (next == disks_.end() || disk->second.running < next->second.running ||
                (disk->second.running == next->second.running &&
                 disk->second.waiting.front().first < next->second.waiting.front().first))
                next = disk;
        }
        if (next == disks_.end()) return std::nullopt;
        Item item = std::move(next->second.waiting.front().second);
        next->second.waiting.pop_front();
        ++next->second.running;
        return std::pair{next->first, std::move(item)};
    }

    // A piece of a disk's work that start() gave has ended.
    void ended(DiskId disk) {
        const auto done = disks_.find(disk);
        if (done == disks_.end()) return;
        if (--done->second.running == 0 && done->second.waiting.empty()) disks_.erase(done);
    }

    // Work waits for a disk none of whose work runs.
    bool unservedDiskWaits() const {
        return std::any_of(disks_.begin(), disks_.end(),
                           [](const auto& disk) { return disk.second.running == 0 && !disk.second.waiting.empty(); });
    }
    // The disks with work waiting or running.
    std::size_t diskCount() const { return disks_.size(); }
    std::size_t waitingCount() const {
        std::size_t count = 0;
        for (const auto& disk : disks_) count += disk.second.waiting.size();
        return count;
    }

    // The waiting work, taken out; what runs stays counted.
    std::vector<Item> takeWaiting() {
        std::vector<Item> taken;
        for (auto disk = disks_.begin(); disk != disks_.end();) {
            for (auto& waiting : disk->second.waiting) taken.push_back(std::move(waiting.second));
            disk->second.waiting.clear();
            disk = disk->second.running == 0 ? disks_.erase(disk) : std::next(disk);
        }
        return taken;
    }

private:
    struct Disk {
        std::deque<std::pair<std::uint64_t, Item>> waiting; // each with the order it came in
        std::size_t running = 0;
    };

    std::size_t startableOf(const std::pair<const DiskId, Disk>& disk) const {
        const std::size_t bound = disk.first == kAnyDisk ? anyDisk_ : perDisk_;
        return std::min(disk.second.waiting.size(), bound - std::min(bound, disk.second.running));
    }

    std::size_t perDisk_;
    std::size_t anyDisk_;
    std::map<DiskId, Disk> disks_;
    std::uint64_t arrivals_ = 0;
};

} // namespace sorvin
