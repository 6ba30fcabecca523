// Checks a recording of the plug-in following a host's timeline, sample for
// sample, against the stream the timeline defines, written here from its
// definition: frame k of the stream carries the origin's label advanced by k
// frames, bit j begins at the first sample n of the timeline with
// n x bitRate >= j x sampleRate (bitRate = 80 x the frame rate, exactly), a 1
// bit changes level again at the first n with n x bitRate >= (j + 1/2) x
// sampleRate, and every frame begins at +level. libltc only finds where
// frames are; every sample is compared with this model.
//
// Usage: tovi_check_ltc_timeline [OPTIONS] RATE ORIGIN FILE.wav ITEM...
//   RATE    Frame Rate's item index: 0 23.976, 1 24, 2 25, 3 29.97 DF,
//           4 29.97, 5 30
//   ORIGIN  HH:MM:SS:FF, the label of the frame at timeline position 0
//   ITEM    what the recording holds, in order, from its first sample to its
//           last; each item ends where the next begins:
//     silent          only zeros
//     play:P0-P1      the stream from timeline position P0 up to P1
//                     (exclusive)
//     still           the parked signal: the bit clock runs on as the stream
//                     played before it would have, and every frame carries the
//                     label of the frame holding where the transport stopped
//                     (the end of the play item before), or from some frame
//                     start on, the label of the frame holding where the next
//                     play item starts (a locate while stopped)
//     silent?, still?  the same, or nothing: where the host may or may not
//                     stand still for a moment (a locate while rolling)
//     play?:P0-P1     the stream from the exact position P0, right where the
//                     item before ends, or nothing: where a host may say it
//                     plays for a block before its transport moves
//     still:P         the same, parked at timeline position P
//     still:P,Q       the same, from some frame start on parked at Q (a
//                     locate while stopped)
//   A position is a sample of the timeline, a range LOW~HIGH of them where the
//   host decides (a transport stop seen by a polling script), or * for any.
// Options:
//   --channels A,B   the two channels of FILE.wav to check (default 0,1);
//                    they must be equal
//   --level A        the amplitude (default 0.5)
//   --through N      the last item lasts at least N samples
//   --skip N         leaves out the recording's first N samples: the
//                    recording starts after them

#include "CheckToolArguments.h"
#include "support/LtcDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <numeric>

namespace
{
    int64_t floorDiv (int64_t a, int64_t b) { return a / b - ((a % b != 0 && ((a < 0) != (b < 0))) ? 1 : 0); }
    int64_t ceilDiv (int64_t a, int64_t b) { return -floorDiv (-a, b); }

    struct Rate
    {
        int64_t num, den; // frames per second as num / den
        int labels;       // frame labels per second
        bool drop;
    };

    // Frame Rate's items, in the plug-in's order.
    const std::array<Rate, 6> rates { { { 24000, 1001, 24, false }, { 24, 1, 24, false }, { 25, 1, 25, false },
                                        { 30000, 1001, 30, true }, { 30000, 1001, 30, false }, { 30, 1, 30, false } } };

    struct Label
    {
        int h = 0, m = 0, s = 0, f = 0;

        bool operator== (const Label& o) const { return h == o.h && m == o.m && s == o.s && f == o.f; }
    };

    juce::String text (const Label& l)
    {
        return juce::String::formatted ("%02d:%02d:%02d:%02d", l.h, l.m, l.s, l.f);
    }

    /** Counting of labels from midnight, drop-frame leaving out frames 0 and 1
        of every minute but each tenth. */
    struct Counting
    {
        Rate rate;

        int64_t framesPerDay() const { return rate.drop ? 24 * 6 * 17982 : 86400LL * rate.labels; }

        int64_t count (const Label& l) const
        {
            const int64_t nominal = ((l.h * 60LL + l.m) * 60 + l.s) * rate.labels + l.f;

            if (!rate.drop)
                return nominal;

            const int64_t minutes = l.h * 60LL + l.m;
            return nominal - 2 * (minutes - minutes / 10);
        }

        Label label (int64_t n) const
        {
            n = ((n % framesPerDay()) + framesPerDay()) % framesPerDay();

            if (rate.drop)
            {
                const auto tens = n / 17982, rest = n % 17982;
                n += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / 1798) : 0);
            }

            const auto perSecond = (int64_t)rate.labels;
            return { (int)(n / (perSecond * 3600)), (int)(n / (perSecond * 60) % 60), (int)(n / perSecond % 60),
                     (int)(n % perSecond) };
        }
    };

    using FrameBits = std::array<bool, 80>;

    /** A frame with a label: time in BCD, no user bits or flags but the
        drop-frame one, the polarity bit making the number of 1 bits even,
        the sync word. */
    FrameBits bitsOf (const Label& l, const Rate& rate)
    {
        FrameBits b {};
        auto put = [&] (int first, int count, int value)
        {
            for (int i = 0; i < count; ++i)
                b[(size_t)(first + i)] = ((value >> i) & 1) != 0;
        };
        put (0, 4, l.f % 10);
        put (8, 2, l.f / 10);
        b[10] = rate.drop;
        put (16, 4, l.s % 10);
        put (24, 3, l.s / 10);
        put (32, 4, l.m % 10);
        put (40, 3, l.m / 10);
        put (48, 4, l.h % 10);
        put (56, 2, l.h / 10);

        for (int i = 66; i <= 77; ++i)
            b[(size_t)i] = true;
        b[79] = true;

        const auto polarityBit = rate.labels == 25 ? 59 : 27;
        b[(size_t)polarityBit] = std::count (b.begin(), b.end(), true) % 2 != 0;
        return b;
    }

    /** The timeline's stream, and the parked signal on its bit clock. */
    struct Stream
    {
        Rate rate;
        Counting counting;
        int64_t sampleRate;
        int64_t originCount;
        float level;

        // Bit j begins at ceil (j x sampleRate x den / (80 x num)).
        int64_t bitStart (int64_t j) const { return ceilDiv (j * sampleRate * rate.den, 80 * rate.num); }
        int64_t bitAt (int64_t p) const { return floorDiv (p * 80 * rate.num, sampleRate * rate.den); }
        int64_t bitMiddle (int64_t j) const { return ceilDiv ((2 * j + 1) * sampleRate * rate.den, 160 * rate.num); }
        int64_t frameStart (int64_t k) const { return bitStart (80 * k); }
        int64_t frameAt (int64_t p) const { return floorDiv (bitAt (p), 80); }
        Label labelOf (int64_t k) const { return counting.label (originCount + k); }

        /** Frame k of the day for a label, the one nearest to frame `near`. */
        int64_t frameOf (const Label& l, int64_t near) const
        {
            const auto day = counting.framesPerDay();
            auto k = counting.count (l) - originCount;
            k += day * floorDiv (near - k + day / 2, day);
            return k;
        }

        /** The sample at timeline position p, the frame there carrying bits. */
        float sample (int64_t p, const FrameBits& bits) const
        {
            const auto j = bitAt (p);
            const auto i = (int)(j - 80 * floorDiv (j, 80));
            auto changes = i;

            for (int m = 0; m < i; ++m)
                changes += bits[(size_t)m] ? 1 : 0;

            if (bits[(size_t)i] && p >= bitMiddle (j))
                ++changes;

            return changes % 2 == 0 ? level : -level;
        }
    };

    struct Position
    {
        int64_t low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();

        bool contains (int64_t p) const { return low <= p && p <= high; }
    };

    bool parsePosition (const juce::String& t, Position& p)
    {
        if (t == "*")
            return true;

        const auto low = t.upToFirstOccurrenceOf ("~", false, false);
        const auto high = t.contains ("~") ? t.fromFirstOccurrenceOf ("~", false, false) : low;

        if (low.isEmpty() || high.isEmpty() || !low.containsOnly ("0123456789") || !high.containsOnly ("0123456789"))
            return false;

        p = { low.getLargeIntValue(), high.getLargeIntValue() };
        return p.low <= p.high;
    }

    juce::String describe (const Position& p)
    {
        if (p.low == std::numeric_limits<int64_t>::min())
            return "*";
        return p.low == p.high ? juce::String (p.low) : juce::String (p.low) + "~" + juce::String (p.high);
    }

    enum class Kind { silent, play, still };

    struct Item
    {
        juce::String text;
        Kind kind = Kind::silent;
        Position from, to;
        bool optional = false; // "silent?" and "still?" may be left out

        // Found in the recording: the timeline position of recording sample r
        // is r - offset (for a still item, the position its bit clock stands
        // for), and the samples [begin, end) match the item.
        int64_t offset = 0;
        int64_t anchor = 0; // a sample known to belong to the item
        int64_t begin = 0, end = 0;
        std::vector<Label> parked; // a still item's labels, in order
        size_t lastLabel = 0;      // the one it ends with
    };

    bool parseItem (const juce::String& t, Item& item)
    {
        item.text = t;

        if (t == "silent" || t == "still" || t == "silent?" || t == "still?")
        {
            item.kind = t.startsWith ("silent") ? Kind::silent : Kind::still;
            item.optional = t.endsWith ("?");
            return true;
        }

        if (t.startsWith ("still:"))
        {
            item.kind = Kind::still;
            const auto positions = t.fromFirstOccurrenceOf (":", false, false);
            const auto moved = positions.contains (",");
            return parsePosition (positions.upToFirstOccurrenceOf (",", false, false), item.from) &&
                   item.from.low == item.from.high &&
                   (!moved || (parsePosition (positions.fromFirstOccurrenceOf (",", false, false), item.to) &&
                               item.to.low == item.to.high));
        }

        if (!t.startsWith ("play:") && !t.startsWith ("play?:"))
            return false;

        item.kind = Kind::play;
        item.optional = t.startsWith ("play?:");
        const auto range = t.fromFirstOccurrenceOf (":", false, false);
        return parsePosition (range.upToFirstOccurrenceOf ("-", false, false), item.from) &&
               parsePosition (range.fromFirstOccurrenceOf ("-", false, false), item.to) &&
               (!item.optional || item.from.low == item.from.high);
    }

    bool parseLabel (const juce::String& t, const Rate& rate, Label& l)
    {
        const auto fields = juce::StringArray::fromTokens (t, ":", {});

        if (fields.size() != 4 || !t.containsOnly ("0123456789:"))
            return false;

        l = { fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue() };
        return l.h < 24 && l.m < 60 && l.s < 60 && l.f < rate.labels &&
               !(rate.drop && l.s == 0 && l.f < 2 && l.m % 10 != 0);
    }

    class Checker
    {
    public:
        Checker (const Stream& s, const std::vector<float>& x) : stream (s), samples (x) {}

        /** Whether recording sample r matches the item. For a still item,
            labelIndex is the index into its parked labels of the frame there. */
        bool matches (const Item& item, int64_t r, size_t labelIndex = 0) const
        {
            const auto value = samples[(size_t)r];

            if (item.kind == Kind::silent)
                return value == 0.0f;

            const auto p = r - item.offset;
            const auto k = stream.frameAt (p);
            const auto label = item.kind == Kind::play ? stream.labelOf (k) : item.parked[labelIndex];
            return value == stream.sample (p, bitsOf (label, stream.rate));
        }

        bool matchesFrame (const Item& item, int64_t k, size_t labelIndex = 0) const
        {
            for (auto p = stream.frameStart (k); p < stream.frameStart (k + 1); ++p)
            {
                const auto r = p + item.offset;
                if (r < 0 || r >= (int64_t)samples.size() || !matches (item, r, labelIndex))
                    return false;
            }
            return true;
        }

        /** Grows the item from its anchor both ways as far as it matches. A
            still item's label may move on to the next parked label from a
            frame start on (and back, going backwards). */
        void grow (Item& item, size_t anchorLabel) const
        {
            const auto length = (int64_t)samples.size();
            auto index = anchorLabel;
            auto r = item.anchor;

            while (r < length)
            {
                if (!matches (item, r, index))
                {
                    if (item.kind != Kind::still || index + 1 >= item.parked.size())
                        break;
                    const auto start = stream.frameStart (stream.frameAt (r - item.offset)) + item.offset;
                    if (start < item.anchor || !matchRun (item, start, r + 1, index + 1))
                        break;
                    ++index;
                }
                ++r;
            }
            item.end = r;
            item.lastLabel = index;

            index = anchorLabel;
            r = item.anchor;

            while (r > 0)
            {
                if (!matches (item, r - 1, index))
                {
                    if (item.kind != Kind::still || index == 0)
                        break;
                    const auto end = stream.frameStart (stream.frameAt (r - 1 - item.offset) + 1) + item.offset;
                    if (end > item.anchor || !matchRun (item, r - 1, end, index - 1))
                        break;
                    --index;
                }
                --r;
            }
            item.begin = r;
        }

        bool matchRun (const Item& item, int64_t from, int64_t to, size_t labelIndex) const
        {
            for (auto r = from; r < to; ++r)
                if (r < 0 || r >= (int64_t)samples.size() || !matches (item, r, labelIndex))
                    return false;
            return true;
        }

    private:
        const Stream& stream;
        const std::vector<float>& samples;
    };

    juce::String seconds (int64_t r, int64_t sampleRate)
    {
        return juce::String (r) + " (" + juce::String ((double)r / (double)sampleRate, 4) + " s)";
    }
}

int main (int argc, char* argv[])
{
    int channelA = 0, channelB = 1;
    float level = 0.5f;
    int64_t through = 0, skip = 0;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);

        if (a == "--channels" && i + 1 < argc)
        {
            const juce::String c (argv[++i]);
            channelA = c.upToFirstOccurrenceOf (",", false, false).getIntValue();
            channelB = c.fromFirstOccurrenceOf (",", false, false).getIntValue();
        }
        else if (a == "--level" && i + 1 < argc)
            level = juce::String (argv[++i]).getFloatValue();
        else if (a == "--skip" && i + 1 < argc)
            skip = juce::String (argv[++i]).getLargeIntValue();
        else if (a == "--through" && i + 1 < argc)
            through = juce::String (argv[++i]).getLargeIntValue();
        else
            args.add (a);
    }

    if (args.size() < 4 || !args[0].containsOnly ("012345") || args[0].length() != 1)
        return fail ("usage: tovi_check_ltc_timeline [--channels A,B] [--level A] [--skip N] [--through N] RATE ORIGIN "
                     "FILE.wav ITEM...");

    const auto rate = rates[(size_t)args[0].getIntValue()];
    Label origin;
    if (!parseLabel (args[1], rate, origin))
        return fail ("not a label at this rate: " + args[1]);

    std::vector<Item> items;
    for (int i = 3; i < args.size(); ++i)
    {
        Item item;
        if (!parseItem (args[i], item))
            return fail ("not an item: " + args[i]);
        items.push_back (item);
    }

    juce::WavAudioFormat wav;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return fail ("cannot read " + file.getFullPathName());

    if (std::max (channelA, channelB) >= (int)reader->numChannels || channelA < 0 || channelB < 0)
        return fail (file.getFullPathName() + " has " + juce::String (reader->numChannels) + " channels");

    const auto sampleRate = (int64_t)reader->sampleRate;
    auto length = (int64_t)reader->lengthInSamples;
    juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)length);
    reader->read (&buffer, 0, (int)length, 0, true, true);

    for (int64_t i = skip; i < length; ++i)
        if (buffer.getSample (channelA, (int)i) != buffer.getSample (channelB, (int)i))
            return fail ("channels " + juce::String (channelA) + " and " + juce::String (channelB) + " differ at " +
                         seconds (i, sampleRate));

    if (skip < 0 || skip >= length)
        return fail ("the recording is no longer than the " + juce::String (skip) + " samples to skip");

    const std::vector<float> samples (buffer.getReadPointer (channelA) + skip, buffer.getReadPointer (channelA) + length);
    length -= skip;
    const Stream stream { rate, Counting { rate }, sampleRate, Counting { rate }.count (origin), level };
    const Checker checker (stream, samples);
    const auto frames = decodeLtc (samples, (double)sampleRate, (double)rate.num / (double)rate.den);
    const auto frameLength = ceilDiv (sampleRate * rate.den, rate.num);

    // The frame grid repeats after this many frames.
    const auto period = rate.num / std::gcd (sampleRate * rate.den, rate.num);

    int64_t cursor = 0;
    const Item* lastPlay = nullptr;

    for (size_t n = 0; n < items.size(); ++n)
    {
        auto& item = items[n];

        if (item.kind == Kind::silent)
        {
            if (cursor < length && samples[(size_t)cursor] != 0.0f)
            {
                if (item.optional)
                {
                    items.erase (items.begin() + (ptrdiff_t)n--);
                    continue;
                }
                return fail ("no silence at " + seconds (cursor, sampleRate) + " for item " + juce::String (n) + " (" +
                             item.text + ")");
            }
            item.anchor = cursor;
            checker.grow (item, 0);
        }
        else if (item.kind == Kind::play)
        {
            // An optional stretch, shorter than a frame, starts where the
            // item before ends, at its given position: at the cursor or a
            // little before it, where the two items agree.
            if (item.optional)
            {
                Item best = item;
                best.end = -1;

                for (int64_t back = 0; back <= 64 && cursor - back >= 0; ++back)
                {
                    Item tried = item;
                    tried.anchor = cursor - back;
                    tried.offset = tried.anchor - item.from.low;

                    if (tried.anchor < length && checker.matches (tried, tried.anchor))
                    {
                        checker.grow (tried, 0);
                        if (tried.end > best.end)
                            best = tried;
                    }
                }

                if (best.end <= cursor)
                {
                    items.erase (items.begin() + (ptrdiff_t)n--);
                    continue;
                }

                item = best;
                std::cout << "found " << item.text << ": recording " << item.begin << " to " << item.end << std::endl;
                cursor = item.end;
                lastPlay = &item;
                continue;
            }

            // The first decoded frame after the cursor that lies in the item's
            // stretch of the timeline and matches the stream there, on an
            // offset near libltc's estimate.
            bool found = false;

            for (const auto& frame : frames)
            {
                if (frame.startSample + 4 < cursor)
                    continue;

                const Label l { frame.time.hours, frame.time.minutes, frame.time.seconds, frame.time.frames };
                const auto near = item.from.low == std::numeric_limits<int64_t>::min() ? 0 : item.from.low;
                const auto k = stream.frameOf (l, stream.frameAt (near));
                const auto p = stream.frameStart (k);

                if (!(p + frameLength >= item.from.low && p <= item.to.high))
                    continue;

                for (int64_t dd = -4; dd <= 4 && !found; ++dd)
                {
                    item.offset = frame.startSample - p + dd;
                    found = checker.matchesFrame (item, k);
                }

                if (found)
                {
                    item.anchor = p + item.offset;
                    break;
                }
            }

            if (!found)
                return fail ("no frame of the stream between " + describe (item.from) + " and " + describe (item.to) +
                             " after " + seconds (cursor, sampleRate) + " (item " + juce::String (n) + ", " + item.text +
                             ")");
            checker.grow (item, 0);
            lastPlay = &item;
        }
        else
        {
            // The labels it may carry: where the transport stopped, then where
            // it will start. Its bit clock is that of the stream before it.
            const Item* nextPlay = nullptr;
            for (auto m = n + 1; m < items.size() && nextPlay == nullptr; ++m)
                if (items[m].kind == Kind::play)
                    nextPlay = &items[m];

            std::vector<Label> next;
            if (item.to.low == item.to.high)
                next.push_back (stream.labelOf (stream.frameAt (item.to.low)));
            else if (nextPlay != nullptr && nextPlay->from.low == nextPlay->from.high)
                next.push_back (stream.labelOf (stream.frameAt (nextPlay->from.low)));
            if (lastPlay == nullptr && next.empty())
                return fail ("item " + juce::String (n) + " (still) has no parked position before or after it");

            bool found = false;

            if (lastPlay != nullptr)
            {
                // It goes on from where the stream stopped matching, which may
                // lie a little into the frame after the one it stopped in:
                // there the parked frame and the stream's agree up to the
                // first bit of a different label.
                item.offset = lastPlay->offset;
                item.anchor = cursor;
                const auto last = stream.frameAt (lastPlay->end - lastPlay->offset - 1);

                const auto parkedGiven = item.from.low != std::numeric_limits<int64_t>::min();
                const auto first = parkedGiven ? stream.frameAt (item.from.low) : last - 1;

                for (auto stopped = first; stopped <= (parkedGiven ? first : last) && !found; ++stopped)
                {
                    item.parked = { stream.labelOf (stopped) };
                    item.parked.insert (item.parked.end(), next.begin(), next.end());

                    for (size_t index = 0; index < item.parked.size() && !found; ++index)
                        if (cursor < length && checker.matches (item, cursor, index))
                        {
                            checker.grow (item, index);
                            found = item.begin < cursor || item.end > cursor;
                        }
                }

                if (!found && item.optional)
                {
                    items.erase (items.begin() + (ptrdiff_t)n--);
                    continue;
                }
            }

            if (lastPlay == nullptr)
                item.parked = next;

            for (const auto& frame : frames)
            {
                if (found || lastPlay != nullptr)
                    break;

                if (frame.startSample + 4 < cursor)
                    continue;

                const Label l { frame.time.hours, frame.time.minutes, frame.time.seconds, frame.time.frames };
                const auto at = std::find (item.parked.begin(), item.parked.end(), l);
                if (at == item.parked.end())
                    continue;
                const auto index = (size_t)(at - item.parked.begin());

                // Before anything played the bit clock's phase is the
                // plug-in's own: any frame of the grid.
                for (int64_t kv = 0; kv < period && !found; ++kv)
                    for (int64_t dd = -4; dd <= 4 && !found; ++dd)
                    {
                        item.offset = frame.startSample - stream.frameStart (kv) + dd;
                        found = checker.matchesFrame (item, kv, index);
                        if (found)
                            item.anchor = stream.frameStart (kv) + item.offset;
                    }

                if (found)
                {
                    checker.grow (item, index);
                    break;
                }
            }

            if (!found)
                return fail ("no parked frame (" + text (item.parked.front()) + (item.parked.size() > 1 ? " or " + text (item.parked.back()) : juce::String()) +
                             ") on the stream's bit clock after " + seconds (cursor, sampleRate) + " (item " +
                             juce::String (n) + ")");
        }

        // Where each item was found, for a failure to show.
        std::cout << "found " << item.text << ": recording " << item.begin << " to " << item.end;
        if (item.kind != Kind::silent)
            std::cout << ", timeline " << (item.begin - item.offset) << " to " << (item.end - item.offset);
        std::cout << std::endl;
        cursor = item.end;
    }

    // The items must tile the recording: each one starts where some cut
    // between it and the one before is consistent with both.
    if (items.front().begin != 0)
        return fail ("the recording's first " + juce::String (items.front().begin) + " samples are not " +
                     items.front().text);
    if (items.back().end != length)
        return fail ("item " + juce::String (items.size() - 1) + " (" + items.back().text + ") ends at " +
                     seconds (items.back().end, sampleRate) + ", before the recording's end at " +
                     seconds (length, sampleRate));

    std::vector<int64_t> cutLow (items.size() + 1), cutHigh (items.size() + 1);
    cutLow[0] = cutHigh[0] = 0;
    cutLow[items.size()] = cutHigh[items.size()] = length;

    for (size_t n = 1; n < items.size(); ++n)
    {
        cutLow[n] = items[n].begin;
        cutHigh[n] = items[n - 1].end;

        if (cutLow[n] > cutHigh[n] || items[n].anchor < cutLow[n] || items[n - 1].anchor >= cutHigh[n])
            return fail ("item " + juce::String (n - 1) + " (" + items[n - 1].text + ") matches up to " +
                         seconds (items[n - 1].end, sampleRate) + ", item " + juce::String (n) + " (" + items[n].text +
                         ") only from " + seconds (items[n].begin, sampleRate));
    }

    for (size_t n = 0; n < items.size(); ++n)
    {
        const auto& item = items[n];
        juce::String line = "item " + juce::String (n) + " " + item.text + ": recording " +
                            seconds (cutLow[n], sampleRate) +
                            (cutLow[n] != cutHigh[n] ? "~" + juce::String (cutHigh[n]) : juce::String()) + " to " +
                            juce::String (cutLow[n + 1]) +
                            (cutLow[n + 1] != cutHigh[n + 1] ? "~" + juce::String (cutHigh[n + 1]) : juce::String());

        if (item.kind == Kind::play)
        {
            // Some cut within each range must fall on the expected positions.
            const auto fromLow = std::max (cutLow[n] - item.offset, item.from.low);
            const auto fromHigh = std::min (cutHigh[n] - item.offset, item.from.high);
            const auto toLow = std::max (cutLow[n + 1] - item.offset, item.to.low);
            const auto toHigh = std::min (cutHigh[n + 1] - item.offset, item.to.high);
            line << ", timeline " << (cutLow[n] - item.offset) << " to " << (cutHigh[n + 1] - item.offset) << ", from "
                 << text (stream.labelOf (stream.frameAt (cutHigh[n] - item.offset)));
            std::cout << line << std::endl;

            if (fromLow > fromHigh)
                return fail ("item " + juce::String (n) + " (" + item.text + ") starts at timeline " +
                             juce::String (cutLow[n] - item.offset) + "~" + juce::String (cutHigh[n] - item.offset) +
                             ", not " + describe (item.from));
            if (toLow > toHigh)
                return fail ("item " + juce::String (n) + " (" + item.text + ") ends at timeline " +
                             juce::String (cutLow[n + 1] - item.offset) + "~" +
                             juce::String (cutHigh[n + 1] - item.offset) + ", not " + describe (item.to));
            // A whole frame of it, at least: each jump is followed by one.
            if (!item.optional &&
                stream.frameStart (stream.frameAt (cutHigh[n] - item.offset - 1) + 2) > cutLow[n + 1] - item.offset)
                return fail ("item " + juce::String (n) + " (" + item.text + ") holds no whole frame");
        }
        else
        {
            if (item.kind == Kind::still)
            {
                line << ", labels";
                for (const auto& l : item.parked)
                    line << " " << text (l);
            }
            std::cout << line << std::endl;

            if (item.kind == Kind::still && item.to.low == item.to.high && item.lastLabel + 1 < item.parked.size())
                return fail ("item " + juce::String (n) + " (" + item.text + ") never moves to " +
                             text (item.parked.back()));
        }
    }

    if (items.back().end - cutHigh[items.size() - 1] < through)
        return fail ("the last item lasts " + juce::String (items.back().end - cutHigh[items.size() - 1]) +
                     " samples, less than " + juce::String (through));

    std::cout << "OK: " << items.size() << " items, " << frames.size() << " frames decoded" << std::endl;
    return 0;
}
