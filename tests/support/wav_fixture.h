// WAV fixtures written and read back with libsndfile, and a headless way to run one task.
#pragma once

#include "batch/batch_runner.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/tags/tag_fields.h"
#include "tests/support/headless_observer.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fixture {

// A file name in `folder` made of the current test function and data row, so rows never share files.
QString RowPath(const QString& folder, const QString& suffix);

// Copies `source` into `folder` under `rawName`, bytes that need not be valid UTF-8 (a Latin-1 name
// from an old rip), which Qt's own file names cannot spell; never replaces an existing file.
bool CopyUnderRawName(const QString& source, const QString& folder, const QByteArray& rawName);

struct WavContent {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;               // libsndfile format value
    std::vector<int32_t> samples; // interleaved, full-scale 32-bit
};

// Writes `frames` frames; sample(frame, channel) returns a value in [-1, 1).
bool WriteWav(const QString& path, int sampleRate, int channels, int format, int64_t frames,
              const std::function<double(int64_t frame, int channel)>& sample);
// A sine of `hz` at `level` on every channel, phase-shifted per channel so channels differ.
bool WriteToneWav(const QString& path, int sampleRate, int channels, int format, int64_t frames,
                  double hz = 440.0, double level = 0.5);
// Reads a whole file as full-scale 32-bit integers. False when libsndfile cannot open it.
bool ReadWav(const QString& path, WavContent& content);

// Settings for a WAV output: 16-bit signed PCM, or 8-bit unsigned with subFormat 0.
OutputSettings WavSettings(int subFormat = 1);

// A task for a source WAV file and the settings, as the task builder would make it, with the depth of
// the source's samples.
CConversionTask MakeWavTask(const QString& source, const QString& destination,
                            const OutputSettings& settings);
// The same for a source of any format but WMA, by its extension; libsndfile reads the properties,
// the format's own reader those of an Opus source.
CConversionTask MakeTask(const QString& source, const QString& destination, const OutputSettings& settings);

// Gives the task the eight texts, in TagField order, as the list gives it those of its source's tags.
void SetTaskTexts(CConversionTask& task, const TagTexts& texts);

// A task for a WMA source; the reading instance tells its properties, as the media reader does.
CConversionTask MakeWmaTask(const WmaInstance& reader, const QString& source, const QString& destination,
                            const OutputSettings& settings);
// Points the component registry at `configFolder` (never the user's), registers the component library
// at `library` there, and starts the WMA component with the program's profile file. Null, with the
// reason in `error`, when a step fails.
std::unique_ptr<WmaComponents> StartWmaComponents(const QString& configFolder, const QString& library,
                                                  QString& error);
// The component library the build puts in the program folder.
QString BuiltWmaComponent();

// Settings for a WMA output with the given profile.
OutputSettings WmaSettings(int profile = 47);

// Runs one task on the calling thread and waits for its stage threads.
struct TaskResult {
    int result = 0;       // the decoder's result
    bool running = false; // `running` after the stages ended: the task's outcome
    std::shared_ptr<HeadlessObserver> observer;
};
TaskResult RunTask(const CConversionTask& task, const OutputSettings& settings);
// The same with the process's file-size limit lowered to `bytes`: writes past it fail (EFBIG) as they
// would on a full disk.
TaskResult RunTaskWithFileSizeLimit(const CConversionTask& task, const OutputSettings& settings,
                                    uint64_t bytes);

// A batch of tasks through StartBatch; waits until the worker has ended.
std::shared_ptr<ConversionBatch> MakeBatch(std::vector<CConversionTask> tasks, const OutputSettings& settings,
                                           std::shared_ptr<HeadlessObserver> observer);
void RunBatchToEnd(const std::shared_ptr<ConversionBatch>& batch);

} // namespace fixture
