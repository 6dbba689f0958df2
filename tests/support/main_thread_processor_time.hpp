#pragma once

#include <QAbstractEventDispatcher>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <ctime>

namespace sorvin::test {

// The longest stretch of the main thread's own processor time in one turn of the event loop (from
// one wake or sleep of the loop to the next): the work the thread does itself, which the load of the
// machine does not make longer. A wait costs the thread no processor time: count those exactly (the
// calls on a share, the sleeps on a lock) beside it. Main thread only; it measures while it lives.
class MainThreadProcessorTime {
public:
    MainThreadProcessorTime() : last_(now()) {
        QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
        awake_ = QObject::connect(loop, &QAbstractEventDispatcher::awake, [this] { turned(); });
        asleep_ = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] { turned(); });
    }
    ~MainThreadProcessorTime() {
        QObject::disconnect(awake_);
        QObject::disconnect(asleep_);
    }
    MainThreadProcessorTime(const MainThreadProcessorTime&) = delete;
    MainThreadProcessorTime& operator=(const MainThreadProcessorTime&) = delete;

    // The longest stretch so far, in milliseconds, the one up to now included.
    double longestMilliseconds() {
        turned();
        return static_cast<double>(longest_) / 1e6;
    }

private:
    void turned() {
        const std::int64_t at = now();
        longest_ = std::max(longest_, at - last_);
        last_ = at;
    }
    static std::int64_t now() {
        timespec spent{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return static_cast<std::int64_t>(spent.tv_sec) * 1'000'000'000 + spent.tv_nsec;
    }

    std::int64_t last_;
    std::int64_t longest_ = 0;
    QMetaObject::Connection awake_;
    QMetaObject::Connection asleep_;
};

} // namespace sorvin::test
