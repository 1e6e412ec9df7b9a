#pragma once

#include "engine/CircularBuffer.h"
#include "engine/GestureBank.h"
#include "engine/PresetManager.h"
#include "engine/TempoClock.h"
#include "engine/VxParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The plug-in's audio processor and the owner of every piece of sound-making state. */
class KelpwickProcessor : public juce::AudioProcessor,
                          public juce::AsyncUpdater
{
public:
    enum ClockSource : int
    {
        clockHost = 0,
        clockMidi = 1,
        clockInternal = 2,
        clockLink = 3
    };

    static constexpr int kNumMappingTargets = 12;
    static constexpr int kNumPads = 16;
    static constexpr int kNumTargetParams = 8;
    static constexpr int kFirstPadNote = 36;
    static constexpr double kCaptureSeconds = 12.0;
    static constexpr double kSmoothingSeconds = 0.02;

    KelpwickProcessor();
    ~KelpwickProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Whole-state history and A/B comparison. Message thread only. */
    static constexpr size_t kMaxUndoSnapshots = 16;
    void captureUndoSnapshot();
    bool undoState();
    bool redoState();
    void restoreState (const juce::ValueTree& state);
    void toggleAB();
    void copyCurrentToOther();

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;

    /** Message thread only: whether the Link session should run now. It runs only in the
        standalone wrapper and only while "link.enabled" is on. */
    bool linkShouldRun() const;

    /** Block size given to the last prepareToPlay (0 before the first). */
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    GestureBank bank { apvts };
    PresetManager presetManager { apvts, [this] { bank.reattach(); }, [this] { bank.flushPendingEdit(); } };
    TempoClock tempoClock;
    CircularBuffer captureBuffer;

    struct LimiterEnvelope
    {
        float gain = 1.0f;
        float attackCoefficient = 1.0f;
        float releaseCoefficient = 0.001f;
    };
    LimiterEnvelope limiterEnvelope;

    juce::AudioBuffer<float> dryBuffer;
    juce::LinearSmoothedValue<float> mixSmoother { 1.0f };
    juce::LinearSmoothedValue<float> gainSmoother { 1.0f };

    std::atomic<double> displayBpm { 120.0 };
    std::atomic<int> clockSource { clockInternal };

    bool lastManualTrigger = false;

    std::vector<juce::ValueTree> undoStack;
    std::vector<juce::ValueTree> redoStack;
    juce::ValueTree abOtherState;
    bool abIsB = false;

    std::atomic<bool> mappingsSaveRequested { false };
    std::atomic<int> midiLearnTarget { -1 };
    std::array<std::atomic<int>, kNumMappingTargets> macroCC;
    std::array<std::atomic<int>, kNumPads> padNotes;
    std::array<juce::RangedAudioParameter*, kNumTargetParams> targetParams {};
    std::atomic<int> learnRejectedNote { -1 };
    std::atomic<int> pendingBankRequest { -1 };
    std::array<bool, 4> bankTriggerHeld {};

    /** Raw parameter values the audio thread reads; it never looks a parameter up by id. */
    struct CachedParameters
    {
        std::atomic<float>* enabled = nullptr;
        std::atomic<float>* dryWet = nullptr;
        std::atomic<float>* outputGain = nullptr;
        std::atomic<float>* trigger = nullptr;
        std::atomic<float>* triggerMode = nullptr;
        std::atomic<float>* gestureLength = nullptr;
        std::atomic<float>* quantize = nullptr;
        std::atomic<float>* latch = nullptr;
        std::atomic<float>* limiter = nullptr;
        std::atomic<float>* macroRepeat = nullptr;
        std::atomic<float>* macroRepeatDiv = nullptr;
        std::atomic<float>* macroMovement = nullptr;
        std::atomic<float>* macroSpace = nullptr;
        std::atomic<float>* macroDestroy = nullptr;
        std::atomic<float>* clockBpm = nullptr;
        std::atomic<float>* linkEnabled = nullptr;
    };
    CachedParameters cached;

private:
    void cacheParameters();
    void importLegacyMappings (const juce::ValueTree& state);
    void finishStateRestore (int bankNumber);

    /** Expires when the processor goes, so a restore finished later on the message thread can tell. */
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool> (true);

    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelpwickProcessor)
};
