#include "filelist/ordered_reading.h"

#include "engine/pipeline/stage_thread.h"
#include "filelist/cue_rows.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace {

// How long the calling thread waits for a helper's row before it looks at keepGoing() again.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

} // namespace

// Shared by the calling thread and the helpers, every member under `mutex`. The calling thread adds
// slots at the back and takes finished ones from the front; a slot's file and row belong to the thread
// that has claimed it (state Reading) until it is marked Done or handed back.
struct OrderedReader::State {
    struct Slot {
        enum class Phase { Queued, Reading, Done };
        FoundFile file;
        Phase phase = Phase::Queued;
        // A helper could not read it (no lease, or the reader threw): the calling thread reads it, so
        // that it gives what one thread would, failure included.
        bool callerOnly = false;
        std::optional<std::vector<ReadRow>> rows; // one, or a cue sheet's tracks
    };

    std::mutex mutex;
    std::condition_variable work;  // helpers wait for a queued file or the end
    std::condition_variable ready; // the calling thread waits for a row or a file handed back
    std::deque<Slot> pending;      // the first one is the next to hand over
    int queued = 0;                // slots in phase Queued
    bool noMoreFiles = false;
    bool stopping = false;

    // The oldest queued slot that the thread may read.
    Slot* claimable(bool caller) {
        if (queued == 0)
            return nullptr;
        for (Slot& slot : pending) {
            if (slot.phase == Slot::Phase::Queued && (caller || !slot.callerOnly))
                return &slot;
        }
        return nullptr;
    }
};

namespace {

using Slot = OrderedReader::State::Slot;

std::vector<ReadRow> ReadRows(const FoundFile& file, ReadingContexts& contexts) {
    std::vector<ReadRow> rows;
    ReadFoundFileRows(file, contexts, [&rows]() -> MediaRow& { return rows.emplace_back(); });
    return rows;
}

// A helper thread: reads the oldest queued file until there are no more or the reader stops. A deque
// keeps its elements in place when others are added at the back or taken from the front, and the
// calling thread takes only finished pending, so a claimed slot stays where it is. Its contexts are
// leased as its files need them (most loads hold no WMA file, and a WMA instance of its own costs a
// trip through the component registry); a file for which one could not be had goes back to the
// calling thread, so that it reads as there.
void RunHelper(const std::shared_ptr<OrderedReader::State>& state, ReadingContexts own) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        Slot* slot = nullptr;
        state->work.wait(lock, [&] {
            slot = state->claimable(false);
            return state->stopping || slot || (state->noMoreFiles && state->queued == 0);
        });
        if (state->stopping || !slot)
            return;
        slot->phase = Slot::Phase::Reading;
        --state->queued;
        FoundFile file = std::move(slot->file);
        lock.unlock();

        std::optional<std::vector<ReadRow>> rows;
        const int missed = own.missed();
        try {
            rows = ReadRows(file, own);
        } catch (...) {
            rows.reset();
        }
        if (own.missed() != missed)
            rows.reset();

        lock.lock();
        if (rows) {
            slot->rows = std::move(rows);
            slot->phase = Slot::Phase::Done;
        } else {
            slot->file = std::move(file);
            slot->phase = Slot::Phase::Queued;
            slot->callerOnly = true;
            ++state->queued;
        }
        state->ready.notify_all();
    }
}

} // namespace

OrderedReader::OrderedReader(int threads, ReadingContexts& contexts, Calls calls)
    : m_state(std::make_shared<State>()), m_contexts(contexts), m_calls(std::move(calls)),
      m_threads(std::max(threads, 1)) {}

OrderedReader::~OrderedReader() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->work.notify_all();
    // The helpers' contexts lean on the engine's resources (the libraries behind the leases): none
    // outlives the reader.
    for (const auto& helper : m_helpers)
        helper->waitFor(std::chrono::hours(24));
}

void OrderedReader::add(const FoundFile& file) {
    if (m_stopped)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->pending.push_back(State::Slot{file, State::Slot::Phase::Queued, false, std::nullopt});
        ++m_state->queued;
    }
    m_state->work.notify_one();
    startHelperIfUseful();
    pump(false);
}

bool OrderedReader::finish() {
    if (m_stopped)
        return false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->noMoreFiles = true;
    }
    m_state->work.notify_all();
    return pump(true);
}

// Each helper starts with the file that gives it something to do (the second file the first helper,
// and so on), so reading a single file costs no thread and no lease.
void OrderedReader::startHelperIfUseful() {
    if (m_helpersRefused || int(m_helpers.size()) + 1 >= m_threads)
        return;
    if (++m_added <= int(m_helpers.size()) + 1)
        return;
    // Made here, where the caller's set is read; leased from on the helper's own thread only.
    auto own = std::make_shared<ReadingContexts>(m_contexts.forAnotherThread());
    auto helper = StageThread::start([state = m_state, own] { RunHelper(state, std::move(*own)); });
    if (helper)
        m_helpers.push_back(std::move(helper));
    else
        m_helpersRefused = true;
}

void OrderedReader::stop() {
    m_stopped = true;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->work.notify_all();
}

// Hands over the finished rows at the front and reads files on the calling thread while that is the
// best use of it: when draining, until every row is handed over; otherwise while the window is full or
// more files wait than the helpers can take, so that adding runs ahead of the reading only so far.
bool OrderedReader::pump(bool draining) {
    State& state = *m_state;
    const auto keepGoing = [this] { return !m_calls.keepGoing || m_calls.keepGoing(); };
    std::unique_lock lock(state.mutex);
    for (;;) {
        while (!state.pending.empty() && state.pending.front().phase == Slot::Phase::Done) {
            std::vector<ReadRow> rows = std::move(*state.pending.front().rows);
            state.pending.pop_front();
            lock.unlock();
            if (!keepGoing()) {
                stop();
                return false;
            }
            for (ReadRow& row : rows)
                m_calls.deliver(std::move(row));
            lock.lock();
        }
        if (draining ? state.pending.empty()
                     : int(state.pending.size()) < kWindow && state.queued <= int(m_helpers.size()))
            return true;
        if (Slot* slot = state.claimable(true)) {
            slot->phase = Slot::Phase::Reading;
            --state.queued;
            lock.unlock();
            if (!keepGoing()) {
                stop();
                return false;
            }
            if (m_calls.reading)
                m_calls.reading(slot->file);
            std::vector<ReadRow> rows = ReadRows(slot->file, m_contexts);
            lock.lock();
            slot->rows = std::move(rows);
            slot->phase = Slot::Phase::Done;
            continue;
        }
        // Every file is being read by a helper: wait for one, looking at keepGoing() now and then.
        state.ready.wait_for(lock, kWaitSlice);
        lock.unlock();
        if (!keepGoing()) {
            stop();
            return false;
        }
        lock.lock();
    }
}
