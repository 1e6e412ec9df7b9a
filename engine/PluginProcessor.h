#pragma once

#include "engine/CircularBuffer.h"
#include "engine/GestureBank.h"
#include "engine/GestureEngine.h"
#include "engine/HostThreadState.h"
#include "engine/LazyNoDenormals.h"
#include "engine/LinkSync.h"
#include "engine/MidiClockSync.h"
#include "engine/MessageThreadHold.h"
#include "engine/MidiMappingTable.h"
#include "engine/PresetManager.h"
#include "engine/SparseHostTransport.h"
#include "engine/TempoClock.h"
#include "engine/VxParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The plug-in's audio processor and the owner of every piece of sound-making state. */
class KelpwickProcessor
    : private MessageThreadHold // first: let go only once everything else is destroyed
    , public juce::AudioProcessor
    , public juce::AsyncUpdater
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

    /** The host's bypass: the output glides into the input over 20 ms (and back out of it when the
        host calls processBlock again), voices stop once it has, and the capture ring keeps taking the
        input so a Gesture played after the bypass has recent audio. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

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

    /** Whole-state history and A/B comparison. Message thread only. A snapshot equal to the one
        on top of the undo history is not taken again (it would be an undo step that changes
        nothing); the redo history is cleared all the same. */
    static constexpr size_t kMaxUndoSnapshots = 16;
    void captureUndoSnapshot();
    bool undoState();
    bool redoState();

    /** Loads a preset as the window does, naming it in the state (PresetManager::kPresetNameProperty),
        and keeps the state it replaced as an undo snapshot only when the load changed the state: a
        preset that vanished or no longer parses, or the preset already in place loaded again (the
        second click of a double-click), leaves the histories alone. When nothing was loaded,
        problem, when given, says why, as a sentence for the user ("It ..."). */
    bool loadPresetWithUndo (const juce::String& name, juce::String* problem = nullptr);
    void restoreState (const juce::ValueTree& state);
    void toggleAB();
    void copyCurrentToOther();

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;

    /** Message thread: tells the host the values that mapped controls gave targets 0..7 since the
        last call (part of handleAsyncUpdate). */
    void deliverMappedValuesToHost();

    /** Message thread: reads the mapping file over the current mappings (those every processor of
        this process shares). The first processor's construction does it; nothing else needs to, but
        the reader can be exercised on its own. */
    void loadMappingsFromDisk();

    /** Message thread only: whether the Link session should run now. It runs only in the
        standalone wrapper and only while "link.enabled" is on. */
    bool linkShouldRun() const;

    /** Message thread only (the window's timer): switches the Link session on or off. */
    void serviceLink();

    /** Block size given to the last prepareToPlay (0 before the first). */
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    GestureBank bank { apvts };
    GestureEngine engine;
    PresetManager presetManager { apvts, [this] { bank.reattach(); }, [this] { bank.flushPendingEdit(); } };
    TempoClock tempoClock;
    CircularBuffer captureBuffer;

    /** How the message thread reads the capture ring (the capture view). It lives as long as the ring,
        so the writer has seen it from the first block on: a view opened after the host stopped calling
        processBlock still shows the input the ring holds, where a Reader made then would read nothing
        until the next block. The ring therefore always guards its writes, at the cost of two atomic
        operations per block. */
    const CircularBuffer::Reader captureReader { captureBuffer };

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
    float targetGainDb = 0.0f; // the output gain the smoother's target was last computed from

    /** The first block after prepareToPlay starts the glides of dry/wet, gain, the host's bypass and the On
        switch where they are set, so a state restored before it, in whichever order, is heard as it was
        saved from the first sample. */
    bool smoothersAwaitFirstBlock = true;

    /** The On switch glides as the host's bypass does, over 20 ms: 0 on, 1 off. */
    float switchedOffAmount = 0.0f;

    std::atomic<double> displayBpm { 120.0 };
    std::atomic<int> clockSource { clockInternal };

    MidiClockSync midiClock;
    LinkSync link;

    /** An LV2 host's transport, fed by the LV2 client's glue with what the host reports in each run
        (only when its transport changes); once fed it stands in for the framework's play head. */
    SparseHostTransport sparseHostTransport;

    /** The processor that the framework's LV2 client made last, taken once: the LV2 glue asks for it
        right after the client's instantiation, which makes the processor on the same thread. */
    static KelpwickProcessor* takeNewestLv2Processor() noexcept;

    bool lastManualTrigger = false;

    std::vector<juce::ValueTree> undoStack;
    std::vector<juce::ValueTree> redoStack;
    juce::ValueTree abOtherState;
    bool abIsB = false;

    std::atomic<bool> mappingsSaveRequested { false };
    std::atomic<int> midiLearnTarget { -1 };

    /** The installation's mappings, shared with every other processor of this process; held for as
        long as this processor lives. */
    const std::shared_ptr<MidiMappingTable> mappingTable { MidiMappingTable::shared (getMappingsFile()) };
    std::array<std::atomic<int>, kNumMappingTargets>& macroCC { mappingTable->targets };
    std::array<std::atomic<int>, kNumPads>& padNotes { mappingTable->padNotes };

    std::array<juce::RangedAudioParameter*, kNumTargetParams> targetParams {};

    /** Gesture field of each of targets 0..7 (-1 none). */
    std::array<int, kNumTargetParams> targetFields {};

    /** Host notices waiting for the message thread (the framework's host notification takes a lock):
        for each of targets 0..7 that a mapped control moved, the Gesture bank's load count read after
        the edit; kNoNotice when none waits. */
    static constexpr int64_t kNoNotice = -1;
    std::array<std::atomic<int64_t>, kNumTargetParams> pendingTargetNotices;
    std::atomic<int> learnRejectedNote { -1 };
    std::atomic<int> pendingBankRequest { -1 };
    std::array<bool, 4> bankTriggerHeld {};

    //==============================================================================
    // MIDI learn and mapping (ProcessorMidiMapping.cpp)

    /** Names of the twelve mapping targets, in target order. */
    static constexpr const std::array<const char*, kNumMappingTargets>& kTargetNames = MidiMappingTable::kTargetNames;

    /** Message thread. Switches to a bank (clamped to 0..3); voices stop only when the bank changes. */
    void switchBank (int newBank);

    /** Message thread. Gives a pad (0..15; anything else is ignored) its default note, or none when another
        pad holds that note; targets mapped to the note it takes are unmapped. Then saves the mappings. */
    void resetPadNote (int pad);

    /** Any thread but the audio thread. The mapping file is rewritten on the message thread soon after. */
    void requestMappingsSave();

    /** "midi-mappings.xml" in the user's data folder (vx::userfolders). */
    juce::File getMappingsFile() const;

    /** Audio thread, from processBlock: MIDI clock, Start, Continue, Stop and Song Position messages drive
        midiClock at their sample positions, clamped to 0..numSamples. Answers the sample at which the clock
        began to move in this block (its first tick after a Start or Continue), 0 when it did not; the beat
        that tick plays is left in midiClockStartBeat, or a number below 0 when it did not. */
    int feedMidiClock (const juce::MidiBuffer& midi, int numSamples) noexcept;

    /** Audio thread, from processBlock: the learn rules while a learn is armed, the mapped controls
        otherwise. It only raises atomics; the message-thread service does the file and bank work. */
    void applyMidiControls (const juce::MidiBuffer& midi) noexcept;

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
    void pushUndoSnapshot (juce::ValueTree snapshot);
    void importLegacyMappings (const juce::ValueTree& state);

    /** Expires when the processor goes, so a restore finished later on the message thread can tell. */
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool> (true);

    /** Counts restores; one finished late on the message thread applies only if no newer one came. */
    std::atomic<int> restoreGeneration { 0 };

    void saveMappingsToDisk() const;
    void learnTarget (int target, bool isController, int number) noexcept;
    void learnPadNote (int pad, int note) noexcept;
    void applyMappedControl (bool isController, bool isNoteOn, int number, int value) noexcept;

    /** Carries out the requests the audio thread raises through atomics (mapping saves, bank switches):
        posting a message from the audio thread could lock or allocate. */
    struct MessageThreadService final : juce::Timer
    {
        explicit MessageThreadService (KelpwickProcessor& p) : owner (p) {}
        void timerCallback() override
        {
            owner.handleAsyncUpdate();
            owner.hostThreadState.publishIfChanged (owner.apvts);
            owner.quitIfASignalAsked();
        }
        KelpwickProcessor& owner;
    };
    /** What a host's own thread saves and restores through, instead of the live tree. */
    HostThreadState hostThreadState { apvts.state };
    juce::ValueTree stateCopyForHostThread() const;

    /** Brings a copy of the tree up to date with what lives in atomics: every parameter (added where
        the copy has none), the 64 Gestures and the selected slot. */
    void bringUpToDateWithAtomics (juce::ValueTree& copy) const;

    /** Message thread: carries out a restore that a host thread made and that still waits for the
        live tree, if any. The bank's accessor of the live tree (GestureBank::liveState), through which
        every use of the tree passes, calls it first, so that nothing meets the restored parameters
        beside the tree they replaced. */
    void completeHostThreadRestore();
    bool completingRestore = false;

    MessageThreadService messageThreadService { *this };

    /** Standalone application: quits as its close button does (state and settings saved) once SIGTERM
        or SIGINT has asked it to. */
    void quitIfASignalAsked();

    // Steps of the audio callback (ProcessorAudioCallback.cpp and the Processor*.cpp files beside it).
    void processWithBypassRamp (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;
    void processActive (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    void processSwitchedOn (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool noMidi,
                            vx::LazyNoDenormals& noDenormals) noexcept;
    /** The On switch moved, or is off: the output glides between the processed block and its input. */
    void processOnSwitchGlide (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool switchedOff,
                               bool noMidi, vx::LazyNoDenormals& noDenormals) noexcept;
    /** Keeps the block's input (after channel completion, without non-finite samples) in store, to glide
        into or out of; answers how many of its samples were kept. */
    int keepInputForGlide (const juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& store,
                           int channels) noexcept;
    /** Moves amount by step a sample (within 0..1) and mixes the kept input into the processed block by it. */
    static void glideToInput (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& store, int channels,
                              int kept, float& amount, float step) noexcept;
    void passBypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    void forgetPressesWhileSilent() noexcept;
    void completeInputChannels (juce::AudioBuffer<float>& buffer) noexcept;
    ClockSource updateTempoClock (int numSamples) noexcept;
    ClockSource updateTempoClockFromSources (int numSamples) noexcept;
    juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition (juce::AudioPlayHead& head, int numSamples) noexcept;
    static int triggerModeOf (float value) noexcept;
    int processedChannels (const juce::AudioBuffer<float>& buffer) const noexcept;
    GestureEngine::GlobalParams makeEngineParams (const int* padNoteTable) noexcept;

    /** Writes the block into the capture ring; answers its peak, or below 0 when not known. A sample that
        is not finite is cleared from the block too. */
    float captureInput (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Mixes dry and wet (dry null: the block holds the input, which is both) through the output gain, then
        the limiter. inputPeak: the block's peak as captured, below 0 when not known. */
    void finishOutput (float* const* channels, const float* const* dry, int numChannels, int numSamples,
                       float inputPeak, vx::LazyNoDenormals& noDenormals) noexcept;
    void renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, const juce::MidiBuffer& midi,
                      bool lastPiece, const GestureEngine::GlobalParams& engineParams,
                      vx::LazyNoDenormals& noDenormals) noexcept;
    static void replaceNonFinite (float* const* channels, int numChannels, int numSamples) noexcept;
    void updateMixAndGainTargets() noexcept;
    void mixDryAndWet (float* const* channels, const float* const* dry, int numChannels, int numSamples) noexcept;
    /** Answers whether it changed any sample. */
    bool applyGainToInput (float* const* channels, int numChannels, int numSamples,
                           vx::LazyNoDenormals& noDenormals) noexcept;
    /** knownPeak: the block's largest magnitude when already measured, else below 0. */
    void runLimiter (float* const* channels, int numChannels, int numSamples, float knownPeak,
                     vx::LazyNoDenormals& noDenormals) noexcept;

    int preparedBlockSize = 0;

    // In the block being processed, the samples before this one are played with the clock standing: the
    // MIDI clock begins to move only at its first tick after a Start or Continue.
    int clockStandsUntil = 0;
    double midiClockStartBeat = -1.0;

    // ... and from this one on, the MIDI clock waits at clockWaitsAtBeat for its next tick, a tempo that
    // only stands in having carried it there: those samples are played in pieces of at most
    // clockWaitPiece samples, each ending on that beat, so that no line on it plays before the tick comes
    // and the engine still follows a clock that runs.
    int clockWaitsFrom = std::numeric_limits<int>::max();
    double clockWaitsAtBeat = 0.0;
    int clockWaitPiece = 1;

    // The host's bypass: 0 processing, 1 bypassed, moving by bypassStep a sample in between; the
    // input of a block in which it moves, kept to glide into.
    float bypassAmount = 0.0f;
    float bypassStep = 1.0f / 960.0f;
    juce::AudioBuffer<float> bypassInput;

    // The input of a block in which the On switch glides, kept to glide into.
    juce::AudioBuffer<float> switchInput;

    // What a block hands the engine while the On switch is off: nothing new may start.
    const juce::MidiBuffer noEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelpwickProcessor)
};
