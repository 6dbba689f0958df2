#include "platform/files/folder_probe.hpp"

#include "platform/files/file_path.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <queue>
#include <string>
#include <vector>

namespace sorvin {

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// How often a walk whose calls answer at once says that its disk answers: a walk of a dozen names on
// a disk that answers at once says so as it hands over to another disk, not for each name, so that
// the main thread is not told ten times for each of thousands of rows.
constexpr auto kAnsweringEvery = std::chrono::milliseconds(20);

// "/a/b/" and "/a/./b" are "/a/b"; a relative path is taken from the working folder.
std::string normal(const fs::path& path) {
    std::error_code ignored;
    return FilePath::standardized(path.is_absolute() ? path : fs::absolute(path, ignored)).native();
}

// The names of a normal path, the last first.
std::vector<std::string> namesBackwards(const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t end = path.size(); end > 1;) {
        const std::size_t slash = path.rfind('/', end - 1);
        if (end > slash + 1) names.emplace_back(path, slash + 1, end - slash - 1);
        end = slash;
    }
    return names;
}

} // namespace

// How many questions not cancelled wait for the answer about a path; the walk reads it before
// each call, and gives up once nobody waits. And, on the main thread, when the disk last answered
// one of the walk's calls.
struct FolderProbe::Interest {
    std::atomic<int> waiting = 0;
    double lastAnswer = 0;
};

struct FolderProbe::Question::Waiter {
    std::function<void(const Answer*)> answer;
    double wait = 0;
    double askedAt = 0;
    bool cancelled = false;
    bool answered = false; // the disk's answer came: no deadline is told any more
    std::shared_ptr<Interest> interest;

    void letGo() {
        if (interest) --interest->waiting;
        interest.reset();
    }
    ~Waiter() { letGo(); }
};

// Where the workers post their answers and hand their walks on; emptied when the probe goes, so
// that a worker that comes back from a stalled disk after the program left the main queue posts
// nothing and hands nothing to an executor that may be gone.
struct FolderProbe::Mailbox : std::enable_shared_from_this<Mailbox> {
    std::mutex mutex;
    MainQueue* mainQueue = nullptr;
    BackgroundExecutor* executor = nullptr;
    // What the walks told since the main thread last looked, in order. Answers that come while it
    // is busy are taken together: one turn of its event loop for them, not one each.
    std::vector<std::function<void(State&)>> told;
    std::weak_ptr<State> state;

    void post(std::function<void(State&)> what) {
        const std::lock_guard lock(mutex);
        if (!mainQueue) return;
        told.push_back(std::move(what));
        if (told.size() == 1) mainQueue->post([box = shared_from_this()] { box->deliver(); });
    }

    // On the main thread.
    void deliver() {
        std::vector<std::function<void(State&)>> taken;
        {
            const std::lock_guard lock(mutex);
            taken.swap(told);
        }
        for (auto& what : taken)
            if (const auto probe = state.lock()) what(*probe);
    }
};

// A question's way down its path, on the workers: what is walked (no link in it), its kind, the
// names still ahead (the next last), and the links followed so far.
struct FolderProbe::Walk {
    std::shared_ptr<const FolderProbeDisk> disk;
    std::shared_ptr<Mailbox> mailbox;
    std::shared_ptr<Interest> interest;
    Key key;
    fs::path at{"/"};
    FolderProbePathKind kind = FolderProbePathKind::folder;
    std::vector<std::string> ahead;
    int links = 0;

    // Walks on as far as the calls are `on`'s disk's, and hands the walk to the next call's disk.
    void goOn(DiskId on);
    void handOver(DiskId next);
    void tell(std::function<void(State&)> told) const;
    void answer(Answer answer) const;
    void fail(std::error_code error) const;
};

struct FolderProbe::State : std::enable_shared_from_this<State> {
    // The questions with a walk out, and who waits for each answer.
    struct Out {
        std::vector<std::weak_ptr<Question::Waiter>> waiters;
        std::shared_ptr<Interest> interest;
    };
    // When a question's wait may run out; the earliest first.
    struct Due {
        double at = 0;
        std::weak_ptr<Question::Waiter> waiter;
        bool operator>(const Due& other) const { return at > other.at; }
    };

    State(MainQueue& mainQueue, BackgroundExecutor& executor, std::shared_ptr<const FolderProbeDisk> disk,
          std::shared_ptr<Mailbox> mailbox)
        : mainQueue(mainQueue), executor(executor), disk(std::move(disk)), mailbox(std::move(mailbox)) {}

    MainQueue& mainQueue;
    BackgroundExecutor& executor;
    std::shared_ptr<const FolderProbeDisk> disk;
    std::shared_ptr<Mailbox> mailbox;
    std::map<Key, Out> out;
    // The deadlines of the questions out, behind one timer for the earliest: thousands of rows are
    // asked at once, and a timer each would cost the main thread more than the questions. A
    // question answered or cancelled leaves its place here until it falls due.
    std::priority_queue<Due, std::vector<Due>, std::greater<>> dues;
    MainQueue::Timer tick;
    double tickAt = std::numeric_limits<double>::infinity();

    // The walk starts among work of no disk in particular, which asks no disk: there its path is
    // taken apart and the mount table tells the disk its first call asks, which it is handed to.
    // The main thread does neither for each of the thousands of rows it asks about.
    void start(const Key& key, std::shared_ptr<Interest> interest) {
        Walk walk{disk, mailbox, std::move(interest), key, "/", FolderProbePathKind::folder, {}, 0};
        executor.runOnDisk(TaskPriority::userInitiated, kAnyDisk, [walk = std::move(walk)]() mutable {
            walk.ahead = namesBackwards(walk.key.second);
            walk.goOn(kAnyDisk);
        });
    }

    void answered(const Key& key, const Answer& answer) {
        auto node = out.extract(key);
        if (node.empty()) return;
        for (const auto& weak : node.mapped().waiters) {
            const auto waiter = weak.lock();
            if (!waiter || waiter->cancelled) continue;
            waiter->answered = true;
            waiter->answer(&answer);
        }
    }

    void answering(const Key& key) {
        if (const auto found = out.find(key); found != out.end()) found->second.interest->lastAnswer = mainQueue.now();
    }

    // The walk gave up, nobody waiting: unless a question came for the path meanwhile, which
    // starts it again.
    void dropped(const Key& key) {
        const auto found = out.find(key);
        if (found == out.end()) return;
        if (found->second.interest->waiting > 0) start(key, found->second.interest);
        else out.erase(found);
    }

    // A wait without end never runs out.
    void expect(double at, std::weak_ptr<Question::Waiter> waiter) {
        if (!std::isfinite(at)) return;
        dues.push({at, std::move(waiter)});
        armFor(at);
    }

    void armFor(double at) {
        if (at >= tickAt) return;
        tick.cancel();
        tickAt = at;
        tick = mainQueue.postAfter(at - mainQueue.now(), [weak = weak_from_this()] {
            if (const auto probe = weak.lock()) probe->expire();
        });
    }

    // The waits that ran out are told so. A wait counts from the question, or from the disk's last
    // answer to its walk when that came later.
    void expire() {
        const auto keep = shared_from_this(); // a question told may drop the probe
        tickAt = std::numeric_limits<double>::infinity();
        while (!dues.empty() && dues.top().at <= mainQueue.now() + 1e-9) {
            const auto waiter = dues.top().waiter.lock();
            dues.pop();
            if (!waiter || waiter->cancelled || waiter->answered) continue;
            const double from = std::max(waiter->askedAt, waiter->interest ? waiter->interest->lastAnswer : 0.0);
            if (const double until = from + waiter->wait; until > mainQueue.now() + 1e-9) {
                dues.push({until, waiter});
                continue;
            }
            waiter->answer(nullptr);
        }
        if (!dues.empty()) armFor(dues.top().at);
    }
};

void FolderProbe::Walk::goOn(DiskId on) {
    auto told = std::chrono::steady_clock::now();
    bool answeredSince = false;
    const auto answering = [&] {
        tell([key = key](State& state) { state.answering(key); });
        told = std::chrono::steady_clock::now();
        answeredSince = false;
    };
    for (;;) {
        if (interest->waiting.load() == 0) {
            tell([key = key](State& state) { state.dropped(key); });
            return;
        }
        if (!ahead.empty() && kind != FolderProbePathKind::folder) return fail(make_error_code(std::errc::not_a_directory));
        if (!ahead.empty() && (ahead.back().empty() || ahead.back() == "." || ahead.back() == "..")) {
            if (ahead.back() == "..") at = at.parent_path();
            ahead.pop_back();
            continue;
        }
        if (ahead.empty() && key.first == Kind::pathKind) return answer(Answer{kind, {}});
        const fs::path next = ahead.empty() ? at : at / ahead.back();
        if (const DiskId nextDisk = disk->diskOf(next); nextDisk != on) {
            if (answeredSince) answering();
            return handOver(nextDisk);
        }
        if (ahead.empty()) return answer(Answer{kind, disk->listing(at, answering)});

        const FolderProbeNode node = disk->node(next);
        answeredSince = true;
        if (std::chrono::steady_clock::now() - told >= kAnsweringEvery) answering();
        ahead.pop_back();
        if (node.linkTarget) {
            if (node.linkTarget->empty()) return fail(make_error_code(std::errc::no_such_file_or_directory));
            if (++links > kMostLinks) return fail(make_error_code(std::errc::too_many_symbolic_link_levels));
            if (node.linkTarget->is_absolute()) at = "/";
            std::vector<std::string> names;
            for (const fs::path& name : node.linkTarget->relative_path()) names.push_back(name.string());
            ahead.insert(ahead.end(), names.rbegin(), names.rend());
            continue;
        }
        if (node.kind == FolderProbePathKind::missing)
            return fail(node.error ? node.error : make_error_code(std::errc::no_such_file_or_directory));
        at = next;
        kind = node.kind;
    }
}

void FolderProbe::Walk::handOver(DiskId next) {
    const std::shared_ptr<Mailbox> box = mailbox;
    const std::lock_guard lock(box->mutex);
    if (!box->executor) return;
    box->executor->runOnDisk(TaskPriority::userInitiated, next,
                             [walk = std::move(*this), next]() mutable { walk.goOn(next); });
}

void FolderProbe::Walk::tell(std::function<void(State&)> told) const {
    mailbox->post(std::move(told));
}

void FolderProbe::Walk::answer(Answer answer) const {
    tell([key = key, answer = std::move(answer)](State& state) { state.answered(key, answer); });
}

// A path that cannot be looked at (a link to nothing, a folder that cannot be entered, a share that
// died) counts as missing: nothing can be listed there nor written over. A listing and a finding
// say why.
void FolderProbe::Walk::fail(std::error_code error) const {
    Answer failed;
    failed.listing.error = error;
    answer(std::move(failed));
}

FolderProbe::Question& FolderProbe::Question::operator=(Question&& other) noexcept {
    if (this != &other) {
        cancel();
        waiter_ = std::move(other.waiter_);
    }
    return *this;
}

// The waiter's action is left in place: the question may be cancelled from inside it.
void FolderProbe::Question::cancel() {
    if (!waiter_) return;
    waiter_->cancelled = true;
    waiter_->letGo();
    waiter_.reset();
}

FolderProbe::FolderProbe(MainQueue& mainQueue, BackgroundExecutor& executor,
                         std::shared_ptr<const FolderProbeDisk> disk)
    : disk_(disk ? std::move(disk) : std::make_shared<const FolderProbeDisk>()), mailbox_(std::make_shared<Mailbox>()),
      state_(std::make_shared<State>(mainQueue, executor, disk_, mailbox_)) {
    mailbox_->mainQueue = &mainQueue;
    mailbox_->executor = &executor;
    mailbox_->state = state_;
}

FolderProbe::~FolderProbe() {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->mainQueue = nullptr;
    mailbox_->executor = nullptr;
    mailbox_->told.clear();
}

FolderProbe::Question FolderProbe::isFolder(const fs::path& path, double wait,
                                            std::function<void(std::optional<bool>)> answered) {
    return ask(Kind::pathKind, path, wait, [answered = std::move(answered)](const Answer* answer) {
        answered(answer ? std::optional<bool>(answer->kind == FolderProbePathKind::folder) : std::nullopt);
    });
}

FolderProbe::Question FolderProbe::findFolder(const fs::path& path, double wait,
                                              std::function<void(std::optional<FolderProbeFinding>)> answered) {
    return ask(Kind::pathKind, path, wait, [answered = std::move(answered)](const Answer* answer) {
        if (!answer) return answered(std::nullopt);
        answered(FolderProbeFinding{answer->kind == FolderProbePathKind::folder, answer->listing.error});
    });
}

FolderProbe::Question FolderProbe::kindOf(const fs::path& path, double wait,
                                          std::function<void(std::optional<FolderProbePathKind>)> answered) {
    return ask(Kind::pathKind, path, wait, [answered = std::move(answered)](const Answer* answer) {
        answered(answer ? std::optional(answer->kind) : std::nullopt);
    });
}

FolderProbe::Question FolderProbe::list(const fs::path& folder, double wait,
                                        std::function<void(std::optional<FolderProbeListing>)> answered) {
    return ask(Kind::listing, folder, wait, [answered = std::move(answered)](const Answer* answer) {
        answered(answer ? std::optional<FolderProbeListing>(answer->listing) : std::nullopt);
    });
}

FolderProbe::Question FolderProbe::ask(Kind kind, const fs::path& path, double wait,
                                       std::function<void(const Answer*)> answered) {
    State& state = *state_;
    const Key key{kind, normal(path)};
    auto [entry, first] = state.out.try_emplace(key);
    State::Out& out = entry->second;
    if (first) {
        out.interest = std::make_shared<Interest>();
        out.interest->lastAnswer = state.mainQueue.now();
    }
    auto waiter = std::make_shared<Question::Waiter>();
    waiter->answer = std::move(answered);
    waiter->wait = wait;
    waiter->askedAt = state.mainQueue.now();
    waiter->interest = out.interest;
    ++out.interest->waiting;
    out.waiters.push_back(waiter);
    state.expect(waiter->askedAt + wait, waiter);
    if (first) state.start(key, out.interest);
    return Question(std::move(waiter));
}

} // namespace sorvin
