#pragma once

#include "RenderSettings.h"

#include <cstdint>
#include <vector>

/** The shape of the audio a WAV file holds. */
struct WavLayout
{
    int sampleRate = 48000;
    int numChannels = 1;
    SampleFormat format = SampleFormat::int24;
};

/** Bytes of sample data for numFrames frames, without the pad byte. */
uint64_t wavDataSize (const WavLayout& layout, uint64_t numFrames) noexcept;

/** True when the file no longer fits the 32-bit sizes of a RIFF file and must
    be written as RF64 (EBU Tech 3306).
*/
bool wavNeedsRf64 (const WavLayout& layout, uint64_t numFrames) noexcept;

/** Everything that precedes the samples of a WAV file of numFrames frames,
    with every size already final, so the file can be written front to back
    to a stream that cannot seek. The data chunk is the last chunk; when its
    size is odd, one zero pad byte must follow the samples.

    Integer formats are plain PCM; 32-bit float is IEEE float with a fact
    chunk. Beyond 4 GiB the file starts "RF64" with a ds64 chunk that holds the
    64-bit sizes, and the 32-bit size fields read 0xFFFFFFFF.
*/
std::vector<uint8_t> makeWavHeader (const WavLayout& layout, uint64_t numFrames);

/** The size of the whole file: header, samples and pad byte. */
uint64_t wavFileSize (const WavLayout& layout, uint64_t numFrames);
