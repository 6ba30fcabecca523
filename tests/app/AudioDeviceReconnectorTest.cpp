// The reconnector on a device manager whose only device type is a stand-in:
// its one device stops from a thread of its own, as JACK's does when the
// server goes, and comes back when the test lists it again.

#include "app/AudioDeviceReconnector.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
    // JUCE's own step of its message loop, which these tests turn by hand.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
    /** Delivers messages (async updates, timer callbacks) until the condition
        holds; false when the seconds pass first.
    */
    bool deliverMessagesUntil (const std::function<bool()>& condition, double seconds)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

        // The condition is tested before the clock, so one that already holds returns true without
        // delivering anything. The deadline is looked at only between messages; a slow callback
        // can overrun it.
        while (!condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return false;

            if (!juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (5);
        }

        return true;
    }

    // The condition never holds, so this spends the whole time delivering messages; the tests use
    // it to show that nothing happens.
    void deliverMessagesFor (double seconds)
    {
        deliverMessagesUntil ([] { return false; }, seconds);
    }

    struct StandInType;

    // A fake output device driven by AudioDeviceManager. Its callback pointer is its playing
    // state: non-null means playing. It can be lost in two ways: stopOnItsOwnThread() clears the
    // callback from a foreign thread, while endBlocksQuietly() keeps the callback and merely ends
    // the blocks.
    struct StandInDevice : juce::AudioIODevice
    {
        StandInDevice (const juce::String& deviceName, StandInType& t, const juce::String& nameOfType, bool blocks)
            : AudioIODevice (deviceName, nameOfType), type (t), sendsBlocks (blocks)
        {
        }
        // Closing joins the block thread; destroying a std::thread that is still joinable would
        // end the process.
        ~StandInDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override { return {"left", "right", "third"}; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override;
        juce::Array<int> getAvailableBufferSizes() override { return {256}; }
        int getDefaultBufferSize() override { return 256; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int) override;
        void close() override
        {
            stop();
            opened = false;
        }
        bool isOpen() override { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            // Starting an unopened device does nothing, and neither does a second stop, so a
            // callback hears audioDeviceStopped once per start.
            if (!opened || newCallback == callback)
                return;

            // The new callback is prepared before it is published, so no block can reach it
            // unprepared. On a stop the block thread is joined first, so no block arrives after
            // audioDeviceStopped.
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);
            else
                endBlocksQuietly();

            if (auto* old = callback.exchange (newCallback))
                old->audioDeviceStopped();

            if (newCallback != nullptr && sendsBlocks)
                sendBlocks();
        }
        void stop() override { start (nullptr); }
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 256; }
        double getCurrentSampleRate() override { return openedRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return openedOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        /** What JUCE's JACK device does when its server goes. */
        void stopOnItsOwnThread()
        {
            // The join makes the loss complete before the caller goes on, yet the callback still
            // hears of it on a thread other than the message thread, which is what separates a
            // loss from the application's own stop in these tests.
            std::thread ([this] { close(); }).join();
        }

        /** A block every few milliseconds from a thread of the device's own. */
        void sendBlocks()
        {
            // Set before the thread starts, or the loop could see false and end at once.
            blocksRun = true;
            blockThread = std::thread (
                [this]
                {
                    std::array<float, 64> left{}, right{};
                    float* outputs[] = {left.data(), right.data()};

                    while (blocksRun)
                    {
                        // One load serves both the null test and the call, since another thread
                        // may exchange the pointer in between.
                        if (auto* cb = callback.load())
                            cb->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 64, {});

                        std::this_thread::sleep_for (std::chrono::milliseconds (5));
                    }
                });
        }

        /** What JUCE's ALSA device does when its interface is unplugged: the
            blocks end, and it still claims to play.
        */
        void endBlocksQuietly()
        {
            // The callback stays set, so isPlaying() remains true. start() also uses this on a
            // stop; the joinable test makes a second call harmless.
            blocksRun = false;

            if (blockThread.joinable())
                blockThread.join();
        }

        StandInType& type;
        const bool sendsBlocks;
        bool opened = false;
        double openedRate = 0.0;
        juce::BigInteger openedOutputs;
        std::atomic<juce::AudioIODeviceCallback*> callback{nullptr};
        std::atomic<bool> blocksRun{false};
        std::thread blockThread;
    };

    // The fake device type. present is what is plugged in and is edited by the tests; listed is
    // what the last scan found, so a change shows in the device names only after scanForDevices().
    struct StandInType : juce::AudioIODeviceType
    {
        explicit StandInType (const juce::String& nameOfType) : AudioIODeviceType (nameOfType) {}

        void scanForDevices() override { listed = present; }
        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            return wantInputNames ? juce::StringArray() : listed;
        }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            return asInput || device == nullptr ? -1 : listed.indexOf (device->getName());
        }
        bool hasSeparateInputsAndOutputs() const override { return true; }
        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
        {
            // Creation goes by present, not listed: a card that is gone yields null even if an old
            // scan still names it. sendsBlocks is copied, so it must be set before the device is
            // created.
            return present.contains (outputName) ? new StandInDevice (outputName, *this, getTypeName(), sendsBlocks) : nullptr;
        }

        juce::StringArray present{"card", "other card"}, listed;
        // The one rate a device offers, read anew at each query; a new value stands for a card
        // that returns at another rate.
        double rate = 48000.0;
        int opens = 0;
        bool sendsBlocks = false;
    };

    juce::Array<double> StandInDevice::getAvailableSampleRates() { return {type.rate}; }

    juce::String StandInDevice::open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int)
    {
        opened = true;
        openedRate = rate;
        openedOutputs = outputs;
        ++type.opens;
        return {};
    }

    /** Stands in for the player: counts the preparations. */
    struct Player : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
        }
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override
        {
            ++starts;
            lastRate = device->getCurrentSampleRate();
        }
        void audioDeviceStopped() override {}

        int starts = 0;
        double lastRate = 0.0;
    };

    class AudioDeviceReconnectorTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            auto ownedType = std::make_unique<StandInType> (typeName);
            ownedType->sendsBlocks = sendsBlocks;
            type = ownedType.get();
            devices.addAudioDeviceType (std::move (ownedType));

            // Two of its three outputs, as the application opens them.
            juce::AudioDeviceManager::AudioDeviceSetup setup;
            setup.outputDeviceName = "card";
            setup.useDefaultOutputChannels = false;
            setup.outputChannels.setRange (0, 2, true);
            ASSERT_EQ (devices.initialise (0, 2, nullptr, false), "");
            // Passing true marks this as the user's choice, which is what createStateXml() reports
            // and the first test compares later.
            ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
            devices.addAudioCallback (&player);
            ASSERT_NE (device(), nullptr);
            ASSERT_TRUE (device()->isPlaying());
            chosenSetup = devices.createStateXml();

            // Created once the device plays, so it starts out with a working device. Each report
            // is appended to told: first the awaited device, then the end of the wait.
            reconnector = std::make_unique<AudioDeviceReconnector> (
                devices, [this] (const juce::String& awaited) { told.add (awaited); });
        }

        void TearDown() override
        {
            // The reconnector goes first: its callback writes to told, which would otherwise be
            // destroyed before it. The player is destroyed before devices, so it must be removed
            // or the manager would call a dead object on closing.
            reconnector.reset();
            devices.removeAudioCallback (&player);
        }

        // Looked up anew each time, because a reopened device may be another object; pointers from
        // before a loss must not be reused.
        StandInDevice* device() const { return dynamic_cast<StandInDevice*> (devices.getCurrentAudioDevice()); }

        void loseTheCard()
        {
            // Removed before the stop, so no attempt to reopen it can succeed in between.
            type->present.removeString ("card");
            auto* lost = device();
            ASSERT_NE (lost, nullptr);
            lost->stopOnItsOwnThread();
            ASSERT_TRUE (deliverMessagesUntil ([this] { return !told.isEmpty(); }, 10.0)) << "the loss went unnoticed";
            ASSERT_EQ (told, juce::StringArray ("Stand-in \"card\""));
            EXPECT_EQ (reconnector->getAwaitedDevice(), "Stand-in \"card\"");
        }

        juce::String typeName = "Stand-in";
        bool sendsBlocks = false;
        juce::AudioDeviceManager devices;
        StandInType* type = nullptr;
        Player player;
        std::unique_ptr<juce::XmlElement> chosenSetup;
        std::unique_ptr<AudioDeviceReconnector> reconnector;
        juce::StringArray told;
    };

    TEST_F (AudioDeviceReconnectorTest, WaitsWhileTheDeviceIsAwayAndOpensItAgainWithItsSetupAtTheNewRate)
    {
        loseTheCard();

        type->rate = 44100.0;
        const auto opensBefore = type->opens;
        deliverMessagesFor (2.5);
        // A missing "card" cannot be created at all, so a rise in the count would mean that the
        // still present "other card" was opened instead.
        EXPECT_EQ (type->opens, opensBefore) << "opened while the device was away";
        EXPECT_EQ (told.size(), 1);

        type->present.add ("card");
        ASSERT_TRUE (deliverMessagesUntil ([this] { return told.size() == 2; }, 10.0)) << "never opened again";
        EXPECT_EQ (told[1], "");
        EXPECT_EQ (reconnector->getAwaitedDevice(), "");

        ASSERT_NE (device(), nullptr);
        EXPECT_EQ (device()->getName(), "card");
        EXPECT_TRUE (device()->isPlaying());
        EXPECT_EQ (device()->openedRate, 44100.0);
        // Bits 0 and 1 are the two outputs set in SetUp(); the third stays off.
        EXPECT_EQ (device()->openedOutputs.toInteger(), 0b011);
        // One preparation in SetUp() and one on the reopening.
        EXPECT_EQ (player.starts, 2);
        EXPECT_EQ (player.lastRate, 44100.0);

        // What the settings file keeps is the setup the user chose.
        const auto stored = devices.createStateXml();
        ASSERT_NE (stored, nullptr);
        // Although the card now runs at 44100 Hz, the stored setup must equal the one from
        // SetUp(), attribute order included.
        EXPECT_TRUE (stored->isEquivalentTo (chosenSetup.get(), false)) << stored->toString();
    }

    TEST_F (AudioDeviceReconnectorTest, StopsOnTheMessageThreadAreTheApplicationsOwn)
    {
        // The device closed and opened again, then stopped: the application's own doing.
        devices.closeAudioDevice();
        devices.restartLastAudioDevice();
        ASSERT_NE (device(), nullptr);
        // Compared with loseTheCard(), this stop comes from the message thread and the card stays
        // present.
        device()->stop();

        deliverMessagesFor (2.5);
        EXPECT_TRUE (told.isEmpty()) << told.joinIntoString (", ");
        EXPECT_EQ (reconnector->getAwaitedDevice(), "");
    }

    class AudioDeviceReconnectorOnAlsa : public AudioDeviceReconnectorTest
    {
    protected:
        AudioDeviceReconnectorOnAlsa()
        {
            // Set in the constructor because SetUp() reads both when it builds the type.
            typeName = "ALSA";
            sendsBlocks = true;
        }
    };

    TEST_F (AudioDeviceReconnectorOnAlsa, TakesADeviceWhoseBlocksEndForGoneAndOpensItAgain)
    {
        // The control run: with blocks arriving for 2.5 s, nothing may be reported.
        deliverMessagesFor (2.5);
        ASSERT_TRUE (told.isEmpty()) << "blocks arrive, yet it was taken for gone";

        type->present.removeString ("card");
        auto* unplugged = device();
        ASSERT_NE (unplugged, nullptr);
        // The device still claims to play and no stop is announced, so only the missing blocks can
        // give the loss away.
        unplugged->endBlocksQuietly();
        ASSERT_TRUE (unplugged->isPlaying());
        ASSERT_TRUE (deliverMessagesUntil ([this] { return !told.isEmpty(); }, 10.0)) << "the loss went unnoticed";
        EXPECT_EQ (told, juce::StringArray ("ALSA \"card\""));

        type->present.add ("card");
        ASSERT_TRUE (deliverMessagesUntil ([this] { return told.size() == 2; }, 10.0)) << "never opened again";
        EXPECT_EQ (told[1], "");
        ASSERT_NE (device(), nullptr);
        EXPECT_TRUE (device()->isPlaying());
        EXPECT_EQ (player.starts, 2);

        // Blocks arrive again, and it keeps watching them.
        deliverMessagesFor (2.5);
        EXPECT_EQ (told.size(), 2);
    }

    struct ChoiceCase
    {
        std::string name;
        const char* chosenDevice;
    };

    class AudioDeviceReconnectorChoice : public AudioDeviceReconnectorTest,
                                         public testing::WithParamInterface<ChoiceCase>
    {
    };

    TEST_P (AudioDeviceReconnectorChoice, MadeWhileItWaitsEndsTheWaitAndStands)
    {
        loseTheCard();

        // The scan takes "card" off the list, leaving "other card".
        type->scanForDevices(); // as the settings dialog does
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = GetParam().chosenDevice;
        devices.setAudioDeviceSetup (setup, true);

        ASSERT_TRUE (deliverMessagesUntil ([this] { return told.size() == 2; }, 10.0)) << "still waiting";
        EXPECT_EQ (told[1], "");

        // The lost card comes back after the choice; a third report or a switch to it would mean
        // the choice did not stand.
        type->present.add ("card");
        deliverMessagesFor (2.5);
        EXPECT_EQ (told.size(), 2);

        const juce::String chosen (GetParam().chosenDevice);
        if (chosen.isEmpty())
        {
            EXPECT_EQ (device(), nullptr);
        }
        else
        {
            ASSERT_NE (device(), nullptr);
            EXPECT_EQ (device()->getName(), chosen);
        }
    }

    INSTANTIATE_TEST_SUITE_P (AudioDevices, AudioDeviceReconnectorChoice,
                              testing::Values (ChoiceCase{"AnotherDevice", "other card"}, ChoiceCase{"None", ""}),
                              CaseName());
} // namespace
