#pragma once

// A minimal LV2 host at the plug-in's binary interface, as jalv and Ardour drive a plug-in: it loads
// the built bundle's library, instantiates it with the features the host offers, connects every port
// its description lists, and runs it block by block with the atom inputs filled as the chosen host
// fills them (transport reports, parameter messages and MIDI).

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelpwick::testing
{
class Lv2PluginHost
{
public:
    /** Which atom inputs a host writes what into, chosen by what each input's description says it
        supports. Parameter messages always go to the input designated for control. */
    enum class Feeding
    {
        /** Transport and MIDI into the control input alone, the first atom input that takes them. */
        controlInputOnly,

        /** As Ardour 7 on an audio track: the transport into every atom input that takes time:Position
            but not MIDI (each has a buffer of its own); an input that takes MIDI is given the track's
            MIDI buffer, and an audio track has none, so it gets neither MIDI nor the transport. */
        ardourAudioTrack,

        /** As Ardour 7 on a MIDI track: the transport into every atom input that takes time:Position,
            the track's MIDI into the inputs that take MIDI. */
        ardourMidiTrack
    };

    /** What the host says of its transport, in the form jalv and Ardour use: bar and beat in the bar,
        never a beat count since the start. */
    struct Position
    {
        long long frame = 0;
        float speed = 0.0f;
        long long bar = 0;
        float barBeat = 0.0f;
        int beatUnit = 4;
        float beatsPerBar = 4.0f;
        float bpm = 120.0f;
    };

    /** Loads the plug-in of the bundle folder and instantiates it; check loaded(). */
    Lv2PluginHost (const std::string& bundle, const std::string& uri, double sampleRate, int maxBlock,
                   Feeding feeding = Feeding::controlInputOnly);
    ~Lv2PluginHost();

    Lv2PluginHost (const Lv2PluginHost&) = delete;
    Lv2PluginHost& operator= (const Lv2PluginHost&) = delete;

    bool loaded() const { return instance != nullptr; }
    const std::string& error() const { return failure; }

    /** One property of a time:Position as a host may forge it: its key, its atom type ('i' Int,
        'l' Long, 'f' Float, 'd' Double, 'b' Bool) and its value. */
    struct Property
    {
        std::string key;
        char type;
        double value;
    };

    /** Connects the port of the given symbol to nothing, as a host may leave an optional port. */
    void disconnect (const std::string& symbol);

    /** Messages for the next run only, at sample offsets inside it, written into the inputs the
        host's feeding puts them in (MIDI on an audio track into none). */
    void addPosition (int offset, const Position& position);
    void addPosition (int offset, const std::vector<Property>& properties);

    /** A position written into the one atom input of the given symbol only, whatever the feeding: a host
        that shares its reports between the inputs. A symbol the description lacks takes it nowhere. */
    void addPositionTo (const std::string& symbol, int offset, const Position& position);

    void addParameter (int offset, const std::string& parameterUri, float plainValue);
    void addMidi (int offset, const uint8_t* bytes, int size);

    /** A property of a saved state: its key's and its type's URIs and its bytes. */
    struct StoredProperty
    {
        std::string key, type, value;
        uint32_t flags = 0;
    };

    /** Saves through the plug-in's state interface, as a host saves a session or preset. */
    bool saveState (std::vector<StoredProperty>& stored);

    /** Restores through the plug-in's state interface, as a host loads a preset into a running instance. */
    bool restoreState (const std::vector<StoredProperty>& stored);

    /** Runs one block of stereo input (the same on both sides); answers the left output. A tamper
        function may change the forged control sequence's bytes before the plug-in reads them. */
    std::vector<float> run (const std::vector<float>& input,
                            const std::function<void (LV2_Atom_Sequence&)>& tamper = {});

private:
    struct Event
    {
        int offset;
        int kind; // 0 position, 1 parameter, 2 MIDI, 3 position of given properties
        Position position;
        std::string uri;
        float value;
        std::vector<uint8_t> midi;
        std::vector<Property> properties;
        int input = -1; // the index of the one input it goes into; -1 as the feeding says, -2 none
    };

    /** An atom input of the description, and the buffer the host hands it. */
    struct AtomInput
    {
        int index = -1;
        bool control = false; // designated lv2:control
        bool takesMidi = false;
        bool takesPosition = false;
        std::vector<uint64_t> buffer; // 8-byte aligned
    };

    struct PortDescription
    {
        int index = -1;
        std::string block; // the description's text of the port
    };

    const LV2_State_Interface* stateInterface() const;
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);
    LV2_URID urid (const std::string& uri) { return mapUri (this, uri.c_str()); }
    std::map<std::string, PortDescription> readPorts (const std::string& bundle);
    bool receives (const AtomInput& input, const Event& event) const;
    void forgeInput (AtomInput& input);

    std::string failure;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    std::map<std::string, LV2_URID> uris;
    std::map<std::string, int> portIndices;
    Feeding feeding;

    LV2_URID_Map map { this, &Lv2PluginHost::mapUri };
    int32_t maxBlockLength;
    int32_t sequenceSize = 1 << 16;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    std::vector<const LV2_Feature*> features;

    std::vector<float> inputs[2], outputs[2];
    std::vector<AtomInput> atomInputs;
    std::vector<uint64_t> controlOut; // 8-byte aligned
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    std::vector<Event> pending;
    LV2_Atom_Forge forge {};
    // The forge keeps the addresses of the frames it has open.
    LV2_Atom_Forge_Frame sequenceFrame {}, objectFrame {};
};
} // namespace kelpwick::testing
