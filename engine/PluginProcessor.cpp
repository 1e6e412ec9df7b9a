#include "engine/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/GestureTreeIds.h"
#include "engine/StandaloneQuitSignals.h"

#include "engine/modules/OnePole.h"

namespace
{
// Written by the constructor of a processor the framework's LV2 client makes, taken by the LV2 glue.
std::atomic<KelpwickProcessor*> newestLv2Processor { nullptr };
} // namespace

KelpwickProcessor::KelpwickProcessor()
    // The LV2 client makes the processor on the host's thread while its own message thread runs: the timers
    // that the members start must not meet a processor still being made.
    : MessageThreadHold (juce::PluginHostType::jucePlugInClientCurrentWrapperType
                         == juce::AudioProcessor::wrapperType_LV2)
    , AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, vx::gesturetree::kStateType, vx::params::createParameterLayout())
{
    cacheParameters();

    for (auto& notice : pendingTargetNotices)
        notice.store (kNoNotice);

    hostThreadState.publishIfChanged (apvts);
    bank.completeWaitingRestore = [this] { completeHostThreadRestore(); };
    presetManager.onBeforeStateAccess = [this] { bank.liveState(); };

    if (wrapperType == wrapperType_Standalone)
        vx::standalone::installQuitSignalHandlers();

    if (wrapperType == wrapperType_LV2)
        newestLv2Processor.store (this);

    messageThreadService.startTimerHz (30);
    MessageThreadHold::release();
}

void KelpwickProcessor::quitIfASignalAsked()
{
    if (wrapperType != wrapperType_Standalone || ! vx::standalone::takeQuitRequest())
        return;

    // The framework's standalone application saves the plug-in's state and its settings on this path,
    // as its window's close button does.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

KelpwickProcessor::~KelpwickProcessor()
{
    // The framework's LV2 client destroys the processor on the host's thread while its own message thread
    // goes on running the timers and posted calls of the processor, the bank and the parameter state; a
    // stopped timer's callback may still be half way through. The message thread waits in a message of
    // ours until the last member and base are gone, as if they were destroyed there.
    if (wrapperType == wrapperType_LV2)
        MessageThreadHold::hold();

    auto* self = this;
    newestLv2Processor.compare_exchange_strong (self, nullptr);

    messageThreadService.stopTimer();
    cancelPendingUpdate();

    // A mapping learned moments before closing must not be lost.
    if (mappingsSaveRequested.exchange (false))
        saveMappingsToDisk();
}

void KelpwickProcessor::cacheParameters()
{
    const auto raw = [this] (const char* id)
    {
        auto* value = apvts.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    };

    cached.enabled = raw ("global.enabled");
    cached.dryWet = raw ("global.dryWet");
    cached.outputGain = raw ("global.outputGain");
    cached.trigger = raw ("stutter.trigger");
    cached.triggerMode = raw ("global.triggerMode");
    cached.gestureLength = raw ("global.gestureLength");
    cached.quantize = raw ("global.quantize");
    cached.latch = raw ("global.latch");
    cached.limiter = raw ("global.limiter");
    cached.macroRepeat = raw ("macro.repeat");
    cached.macroRepeatDiv = raw ("macro.repeatDiv");
    cached.macroMovement = raw ("macro.movement");
    cached.macroSpace = raw ("macro.space");
    cached.macroDestroy = raw ("macro.destroy");
    cached.clockBpm = raw ("clock.bpm");
    cached.linkEnabled = raw ("link.enabled");

    const char* targetIds[kNumTargetParams] = { "macro.repeat", "macro.movement",  "macro.space", "macro.destroy",
                                                "ringmod.freq", "pitch.semitones", "delay.mix",   "filter.cutoff" };

    for (int i = 0; i < kNumTargetParams; ++i)
    {
        targetParams[(size_t) i] = apvts.getParameter (targetIds[i]);
        targetFields[(size_t) i] = vx::fields::indexOf (targetIds[i]);
    }
}

KelpwickProcessor* KelpwickProcessor::takeNewestLv2Processor() noexcept
{
    return newestLv2Processor.exchange (nullptr);
}

const juce::String KelpwickProcessor::getName() const { return "Kelpwick"; }

void KelpwickProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    tempoClock.prepare (sampleRate);
    midiClock.prepare (sampleRate);
    link.prepare (sampleRate, samplesPerBlock);

    // A host that reports no usable rate or block size keeps every buffer as it was.
    if (sampleRate <= 0.0 || samplesPerBlock <= 0)
        return;

    const auto channels = juce::jmax (1, getTotalNumOutputChannels());

    captureBuffer.prepare (channels, (int) (kCaptureSeconds * sampleRate));
    engine.prepare (sampleRate, samplesPerBlock, channels, &captureBuffer);

    dryBuffer.setSize (channels, samplesPerBlock, false, false, true);
    preparedBlockSize = samplesPerBlock;

    const auto rampLength = std::floor (kSmoothingSeconds * sampleRate);
    mixSmoother.reset ((int) rampLength);
    gainSmoother.reset ((int) rampLength);
    smoothersAwaitFirstBlock = true;

    bypassInput.setSize (channels, samplesPerBlock, false, false, true);
    switchInput.setSize (channels, samplesPerBlock, false, false, true);
    bypassStep = 1.0f / (float) std::max (1.0, rampLength);

    limiterEnvelope.attackCoefficient = vx::dsp::onePoleCoefficient (0.001 * sampleRate);
    limiterEnvelope.releaseCoefficient = vx::dsp::onePoleCoefficient (0.08 * sampleRate);
    limiterEnvelope.gain = 1.0f;
}

void KelpwickProcessor::releaseResources()
{
    // Everything stays allocated until the next prepareToPlay or destruction.
}

double KelpwickProcessor::getTailLengthSeconds() const { return 4.0; }
bool KelpwickProcessor::acceptsMidi() const { return true; }
bool KelpwickProcessor::producesMidi() const { return false; }
bool KelpwickProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KelpwickProcessor::createEditor() { return new KelpwickEditor (*this); }

bool KelpwickProcessor::hasEditor() const { return true; }

// Presets are not exposed as host programs.
int KelpwickProcessor::getNumPrograms() { return 1; }
int KelpwickProcessor::getCurrentProgram() { return 0; }
void KelpwickProcessor::setCurrentProgram (int) {}
const juce::String KelpwickProcessor::getProgramName (int) { return {}; }
void KelpwickProcessor::changeProgramName (int, const juce::String&) {}

bool KelpwickProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    if (in == out)
        return true;

    return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

bool KelpwickProcessor::linkShouldRun() const
{
    return wrapperType == wrapperType_Standalone && cached.linkEnabled != nullptr && cached.linkEnabled->load() > 0.5f;
}

void KelpwickProcessor::serviceLink() { link.setEnabled (linkShouldRun()); }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KelpwickProcessor(); }
