// OrderedReader: reads files into rows on several threads at once and hands the rows over on the
// calling thread in the order the files came, with the same texts and messages as one thread reading
// them one after another.
#pragma once

#include "filelist/file_entries.h"
#include "filelist/media_row.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

class StageThread;

// A file read into its row, with what the reader had to say about it: the texts in `messages`, their
// icons here, in the order the reader gave them.
struct ReadRow : MediaRow {
    QList<MessageIcon> messageIcons;

    void showMessage(const QString& text, MessageIcon icon) override {
        messages.append(text);
        messageIcons.append(icon);
    }
};

// Every call below, and every callback, happens on the thread that created the reader; only the
// reading itself is spread over the helper threads.
class OrderedReader {
public:
    struct Calls {
        // Each row, in the order its file was added.
        std::function<void(ReadRow&& row)> deliver;
        // The calling thread starts reading this file itself. Optional.
        std::function<void(const FoundFile& file)> reading;
        // False once the reading is to stop; checked before each file the calling thread reads or
        // hands over, and while it waits. Optional.
        std::function<bool()> keepGoing;
    };

    // Reads on up to `threads` threads: the calling thread, with `contexts`, and helper threads started
    // as the files come, each with a set of reading contexts of its own that leases as `contexts` does
    // (each context leased when the helper first meets a file of its format). `contexts` must be the
    // caller's alone while the reader lives, used by no other thread. A helper the system refuses
    // means fewer threads.
    OrderedReader(int threads, ReadingContexts& contexts, Calls calls);
    // Stops the helpers and waits for them: each ends after the file it is reading.
    ~OrderedReader();

    OrderedReader(const OrderedReader&) = delete;
    OrderedReader& operator=(const OrderedReader&) = delete;

    // Queues a file and hands over the rows that are ready. While the look-ahead window is full, the
    // calling thread reads and hands over rows until there is room again.
    void add(const FoundFile& file);
    // Reads and hands over every file added. Returns false when keepGoing() stopped it first; then only
    // the rows of a prefix of the files were handed over.
    bool finish();
    // True once keepGoing() said stop; later adds are ignored.
    bool stopped() const { return m_stopped; }

    // Files queued ahead of the first row not handed over yet, at most: the rows waiting to be handed
    // over stay few, however far the files run ahead of the consumer.
    static constexpr int kWindow = 256;

    // What the calling thread and the helpers share; known to the reader's own file only.
    struct State;

private:
    bool pump(bool draining);
    void stop();
    void startHelperIfUseful();

    std::shared_ptr<State> m_state;
    ReadingContexts& m_contexts; // the calling thread's
    Calls m_calls;
    int m_threads;
    int m_added = 0; // files added so far, as far as starting helpers cares
    bool m_stopped = false;
    bool m_helpersRefused = false;
    std::vector<std::shared_ptr<StageThread>> m_helpers;
};
