// Multichannel tone fixtures: a WAV file with a tone of its own on every channel, and the check that a
// decoded file still carries each tone on its channel at its level, so that a swapped, dropped or
// misinterleaved channel shows.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace fixture {

// The tone of a channel in hertz. The fourth channel of 5.1 is the LFE, which lossy codecs (Opus, AAC)
// keep to low frequencies only.
double ToneOf(int channel);

// `frames` frames of every channel's tone at 0.4 of full scale; `format` is libsndfile's.
bool WriteChannelTonesWav(const QString& path, int rate, int channels, int format, int64_t frames);

// Every channel carries its own tone near its level; `order` names the source channel of each, where a
// format reorders them.
void VerifyChannelTones(const std::vector<int32_t>& samples, int channels, int rate,
                        const std::vector<int>& order = {});

} // namespace fixture
