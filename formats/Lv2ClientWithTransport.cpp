// The LV2 plug-in's entry point: the framework's LV2 client, unchanged, behind a descriptor of our own
// that reads the host's transport reports before each run.
//
// Why: LV2 hosts (jalv, Ardour) send a time:Position only when their transport changes, and describe
// the position with time:bar and time:barBeat (plus beatsPerBar, beatUnit, beatsPerMinute, frame and
// speed), without time:beat. The framework's client (7.0.5) forgets its play-head position at the start
// of every run, reads only time:beat for the quarter-note position, drops barBeat, and turns speed into
// a playing flag. The plug-in would then see the host's transport in the blocks of a report only, and
// never a quarter-note position.
//
// And where: the framework's only atom input takes MIDI, parameter messages and time:Position at once.
// Ardour writes the transport into an input that takes MIDI only when the track has MIDI for it, so on
// an audio track (where an effect lives) that input never holds a position. An input that takes
// time:Position and not MIDI gets the position on every track there. The bundle therefore has a second
// atom input, for the transport alone, and the reports of both inputs are read alike: a host that fills
// either, or both, is followed, up to the latest moment either input tells of.
//
// What differs from the framework's client: only the descriptor's instantiate, connect_port, run,
// cleanup and extension_data, which wrap the framework's own. Run decodes the time:Position of both
// inputs itself (quarter notes from beat, or from bar, barBeat, beatsPerBar and beatUnit), moves it to
// the first sample of the run, and hands it to the processor (SparseHostTransport), which carries it on
// to later runs. The transport input is never shown to the framework's client; its description is added
// to the description the framework writes (the build's turtle step asks extension_data for it).
// Everything else, the framework's own parsing included, is the framework's: nothing here copies or
// edits its source, so an upgrade of the framework is picked up as it comes. Should an upgraded client
// report the transport in every run, the reports read here say the same, and carrying changes nothing.
// The port indices are the framework's own (PortIndices), and the transport input takes the first index
// after them, so a change of its port layout does not go unnoticed.

#define lv2_descriptor kelpwickFrameworkLv2Descriptor
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef lv2_descriptor

#include "engine/PluginProcessor.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <mutex>

#if JucePlugin_Build_LV2

namespace
{
struct TransportUrids
{
    explicit TransportUrids (const LV2_URID_Map& map)
    {
        const auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
        sequence = id (LV2_ATOM__Sequence);
        object = id (LV2_ATOM__Object);
        blank = id (LV2_ATOM__Blank);
        atomInt = id (LV2_ATOM__Int);
        atomLong = id (LV2_ATOM__Long);
        atomFloat = id (LV2_ATOM__Float);
        atomDouble = id (LV2_ATOM__Double);
        position = id (LV2_TIME__Position);
        frame = id (LV2_TIME__frame);
        speed = id (LV2_TIME__speed);
        bar = id (LV2_TIME__bar);
        barBeat = id (LV2_TIME__barBeat);
        beat = id (LV2_TIME__beat);
        beatUnit = id (LV2_TIME__beatUnit);
        beatsPerBar = id (LV2_TIME__beatsPerBar);
        beatsPerMinute = id (LV2_TIME__beatsPerMinute);
    }

    TransportUrids() = default;

    LV2_URID sequence {}, object {}, blank {}, atomInt {}, atomLong {}, atomFloat {}, atomDouble {};
    LV2_URID position {}, frame {}, speed {}, bar {}, barBeat {}, beat {}, beatUnit {}, beatsPerBar {},
        beatsPerMinute {};
};

/** What the glue keeps of one plug-in instance. Written while the instance is made (before its handle
    is published) and by connect_port; read by run, which the host never calls at the same time as
    either for the same instance. */
struct InstanceTransport
{
    std::atomic<LV2_Handle> handle { nullptr };
    KelpwickProcessor* processor = nullptr;
    const LV2_Atom_Sequence* input = nullptr; // the framework's control input
    const LV2_Atom_Sequence* transportInput = nullptr;
    uint32_t inputPort = 0;
    uint32_t transportPort = 0;
    double sampleRate = 0.0;
    TransportUrids urids;
};

// More instances of one plug-in than a session holds; one beyond these plays as the framework's client
// alone would.
std::array<InstanceTransport, 256> instances;
std::mutex instancesMutex;

InstanceTransport* find (LV2_Handle handle) noexcept
{
    for (auto& instance : instances)
        if (instance.handle.load (std::memory_order_acquire) == handle)
            return &instance;

    return nullptr;
}

bool numberOf (const LV2_Atom* atom, const TransportUrids& urids, double& value) noexcept
{
    if (atom == nullptr)
        return false;

    if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))
        value = (double) reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    else if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))
        value = (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
    else if (atom->type == urids.atomFloat && atom->size >= sizeof (float))
        value = (double) reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    else if (atom->type == urids.atomDouble && atom->size >= sizeof (double))
        value = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    else
        return false;

    return std::isfinite (value);
}

/** A time:Position that arrived offset samples into a run, as the transport at the run's first sample. */
SparseHostTransport::Report reportOf (const LV2_Atom_Object& object, int64_t offset, const InstanceTransport& instance)
{
    const auto& urids = instance.urids;
    const LV2_Atom* frame = nullptr;
    const LV2_Atom* speed = nullptr;
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* barBeat = nullptr;
    const LV2_Atom* beat = nullptr;
    const LV2_Atom* beatUnit = nullptr;
    const LV2_Atom* beatsPerBar = nullptr;
    const LV2_Atom* beatsPerMinute = nullptr;

    LV2_Atom_Object_Query query[] { { urids.frame, &frame },
                                    { urids.speed, &speed },
                                    { urids.bar, &bar },
                                    { urids.barBeat, &barBeat },
                                    { urids.beat, &beat },
                                    { urids.beatUnit, &beatUnit },
                                    { urids.beatsPerBar, &beatsPerBar },
                                    { urids.beatsPerMinute, &beatsPerMinute },
                                    LV2_ATOM_OBJECT_QUERY_END };
    lv2_atom_object_query (&object, query);

    SparseHostTransport::Report report;
    double value = 0.0;

    if (numberOf (beatsPerMinute, urids, value) && value > 0.0)
        report.bpm = value;

    // A position without a speed is a stopped transport, as the framework's client reads it.
    if (numberOf (speed, urids, value))
        report.speed = value;

    double perBar = 0.0, unit = 0.0;
    const auto hasMeter =
        numberOf (beatsPerBar, urids, perBar) && perBar > 0.0 && numberOf (beatUnit, urids, unit) && unit > 0.0;
    const auto quartersPerBeat = hasMeter ? 4.0 / unit : 1.0;

    if (hasMeter)
    {
        report.numerator = (int) perBar;
        report.denominator = (int) unit;
    }

    if (hasMeter && numberOf (bar, urids, value) && value >= 0.0)
    {
        report.hasBarStart = true;
        report.bar = (long long) value;
        report.barStartPpq = value * perBar * quartersPerBeat;
    }

    if (numberOf (beat, urids, value))
    {
        // As the framework's client reads it: quarter notes since the song's start.
        report.hasPpq = true;
        report.ppq = value;
    }
    else if (report.hasBarStart && numberOf (barBeat, urids, value))
    {
        report.hasPpq = true;
        report.ppq = report.barStartPpq + value * quartersPerBeat;
    }

    if (numberOf (frame, urids, value))
    {
        report.hasFrame = true;
        report.frame = (long long) value;
    }

    // A report in the middle of a run (a host's tempo change there) is taken back to the run's start at
    // its own tempo, so the lines after it fall where the host puts them.
    if (offset > 0 && report.speed != 0.0)
    {
        const auto moved = (double) offset * report.speed;

        if (report.hasFrame)
            report.frame -= (long long) std::llround (moved);

        if (report.hasPpq && report.bpm > 0.0 && instance.sampleRate > 0.0)
        {
            report.ppq -= moved * report.bpm / (60.0 * instance.sampleRate);

            if (report.hasBarStart && hasMeter && report.ppq < report.barStartPpq)
            {
                report.barStartPpq -= perBar * quartersPerBeat;
                report.bar = std::max (0LL, report.bar - 1);
            }
        }
    }

    return report;
}

/** The last time:Position the host wrote into a sequence, or nullptr. */
const LV2_Atom_Event* lastPosition (const InstanceTransport& instance, const LV2_Atom_Sequence* sequence) noexcept
{
    const auto& urids = instance.urids;
    const LV2_Atom_Event* last = nullptr;

    // As the framework's client reads its own input: anything but a sequence holds no events.
    if (sequence == nullptr || sequence->atom.type != urids.sequence)
        return nullptr;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != urids.object && event->body.type != urids.blank)
            continue;

        if (reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == urids.position)
            last = event;
    }

    return last;
}

/** Hands the processor the host's transport as the run's reports leave it. Each report replaces the one
    before, so only the last counts: of the two inputs', the one of the later moment, since a host may
    share its reports out between them (the run's start in one, a change inside the run in the other).
    Of two of the same moment the transport input's counts. */
void passReports (InstanceTransport& instance) noexcept
{
    if (instance.processor == nullptr)
        return;

    const auto* control = lastPosition (instance, instance.input);
    const auto* transport = lastPosition (instance, instance.transportInput);
    auto* latest = transport;

    if (control != nullptr && (transport == nullptr || control->time.frames > transport->time.frames))
        latest = control;

    if (latest != nullptr)
        instance.processor->sparseHostTransport.receive (
            reportOf (*reinterpret_cast<const LV2_Atom_Object*> (&latest->body),
                      std::max<int64_t> (0, latest->time.frames), instance));
}

const LV2_Descriptor& frameworkDescriptor() { return *kelpwickFrameworkLv2Descriptor (0); }

/** The transport input comes after every port of the framework's client. */
uint32_t transportPortIndex (const juce::AudioProcessor& processor)
{
    using namespace juce::lv2_client;
    const PortIndices indices (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    return (uint32_t) indices.getPortIndexFor (PortKind::enabledInput) + 1;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    const std::lock_guard<std::mutex> lock (instancesMutex);

    // The framework's client makes its processor while it instantiates, on this thread.
    KelpwickProcessor::takeNewestLv2Processor();
    auto handle = frameworkDescriptor().instantiate (&frameworkDescriptor(), sampleRate, bundlePath, features);
    auto* processor = KelpwickProcessor::takeNewestLv2Processor();
    const auto* map = juce::lv2_client::findMatchingFeatureData<const LV2_URID_Map*> (features, LV2_URID__map);

    if (handle == nullptr || processor == nullptr || map == nullptr)
        return handle;

    for (auto& instance : instances)
    {
        if (instance.handle.load() != nullptr)
            continue;

        instance.processor = processor;
        instance.input = nullptr;
        instance.transportInput = nullptr;
        instance.sampleRate = sampleRate;
        instance.urids = TransportUrids (*map);
        instance.inputPort = (uint32_t) juce::lv2_client::PortIndices (processor->getTotalNumInputChannels(),
                                                                       processor->getTotalNumOutputChannels())
                                 .getPortIndexFor (juce::lv2_client::PortKind::seqInput);
        instance.transportPort = transportPortIndex (*processor);
        instance.handle.store (handle, std::memory_order_release);
        break;
    }

    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    if (auto* instance = find (handle))
    {
        // The framework's client knows no port of this index.
        if (port == instance->transportPort)
        {
            instance->transportInput = static_cast<const LV2_Atom_Sequence*> (data);
            return;
        }

        if (port == instance->inputPort)
            instance->input = static_cast<const LV2_Atom_Sequence*> (data);
    }

    frameworkDescriptor().connect_port (handle, port, data);
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    if (auto* instance = find (handle))
        passReports (*instance);

    frameworkDescriptor().run (handle, numSamples);
}

void cleanup (LV2_Handle handle)
{
    {
        const std::lock_guard<std::mutex> lock (instancesMutex);

        if (auto* instance = find (handle))
        {
            instance->processor = nullptr;
            instance->input = nullptr;
            instance->transportInput = nullptr;
            instance->handle.store (nullptr);
        }
    }

    frameworkDescriptor().cleanup (handle);
}
/** Adds the transport input to the plug-in's description (dsp.ttl beside the library), after the
    framework has written it. A description that already uses the index is a framework whose port
    layout changed: the build's turtle step then fails instead of describing two ports as one. */
int describeTransportInput (const char* libraryPath)
{
    const juce::ScopedJuceInitialiser_GUI scope;
    const auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    KelpwickProcessor::takeNewestLv2Processor();

    const juce::String path (juce::CharPointer_UTF8 { libraryPath });
    const auto library = juce::File::isAbsolutePath (path)
                             ? juce::File (path)
                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto description = library.getSiblingFile ("dsp.ttl");
    const auto text = description.loadFileAsString();
    const auto index = juce::String (transportPortIndex (*processor));

    if (text.isEmpty() || text.contains ("lv2:index " + index + " ;"))
    {
        std::cerr << "cannot add the transport input as port " << index << " to " << description.getFullPathName()
                  << '\n';
        return 1;
    }

    const auto port = "\n<" JucePlugin_LV2URI ">\n"
                      "\tlv2:port [\n"
                      "\t\ta lv2:InputPort , atom:AtomPort ;\n"
                      "\t\tatom:bufferType atom:Sequence ;\n"
                      "\t\tatom:supports time:Position ;\n"
                      "\t\tlv2:index "
                      + index
                      + " ;\n"
                        "\t\tlv2:symbol \"transport\" ;\n"
                        "\t\tlv2:name \"Transport\" ;\n"
                        "\t\tlv2:portProperty lv2:connectionOptional ;\n"
                        "\t] .\n";

    return description.appendText (port, false, false, "\n") ? 0 : 1;
}

int describePlugin (const char* libraryPath)
{
    static const auto& framework = *static_cast<const juce::lv2_client::RecallFeature*> (
        frameworkDescriptor().extension_data (JUCE_TURTLE_RECALL_URI));
    const auto result = framework.doRecall (libraryPath);
    return result != 0 ? result : describeTransportInput (libraryPath);
}

const void* extensionData (const char* uri)
{
    if (std::strcmp (uri, JUCE_TURTLE_RECALL_URI) == 0 && frameworkDescriptor().extension_data (uri) != nullptr)
    {
        static const juce::lv2_client::RecallFeature recall { describePlugin };
        return &recall;
    }

    return frameworkDescriptor().extension_data (uri);
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (kelpwickFrameworkLv2Descriptor (index) == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        auto result = frameworkDescriptor();
        result.instantiate = instantiate;
        result.connect_port = connectPort;
        result.run = run;
        result.cleanup = cleanup;
        result.extension_data = extensionData;
        return result;
    }();

    return &descriptor;
}

#endif
