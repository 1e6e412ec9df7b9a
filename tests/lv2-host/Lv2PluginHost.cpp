/*
 * Loads an LV2 bundle's shared library, picks the descriptor whose URI matches, and instantiates
 * it with a URID map, a bounded-block-length feature and an options feature. It then connects the
 * ports it found by scanning the bundle's dsp.ttl text. The add* calls queue events in pending,
 * and each run() sorts them by offset, forges them into the atom input buffers that receives()
 * selects, and clears them. Saving and restoring state pass through the plug-in's state interface,
 * using the same URI map. Instantiate, activate, deactivate, cleanup and restore are serialised on
 * one process-wide mutex.
 */
#include "tests/lv2-host/Lv2PluginHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

namespace kelpwick::testing
{
namespace
{
    // A host never calls two functions of the instantiation class (instantiate, activate, deactivate, cleanup)
    // at once, for any instances of a plug-in; run() of several instances may run at once.
    std::mutex instantiationClass;
} // namespace

namespace
{
    // A path that cannot be opened yields an empty string, so the regex searches run on it simply
    // find nothing.
    std::string readFile (const std::string& path)
    {
        std::ifstream in (path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
} // namespace

// IDs are handed out in the order URIs are first asked for: the first gets 1, the next distinct
// one 2, and a repeated URI gets its earlier ID back. Entries are never removed, so size() + 1 is
// always unused, and 0, which URID reserves, is never given.
LV2_URID Lv2PluginHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<Lv2PluginHost*> (handle)->uris;
    const auto found = uris.find (uri);

    if (found != uris.end())
        return found->second;

    const auto id = (LV2_URID) uris.size() + 1;
    uris.emplace (uri, id);
    return id;
}

// A symbol match that has no '[' before it or no ']' after it is skipped. So is a block without an
// lv2:index. If a symbol appears twice, the later block overwrites the earlier one.
std::map<std::string, Lv2PluginHost::PortDescription> Lv2PluginHost::readPorts (const std::string& bundle)
{
    // Each port of the description is a bracketed block holding its index and its symbol.
    const auto text = readFile (bundle + "/dsp.ttl");
    std::map<std::string, PortDescription> ports;
    const std::regex symbolPattern ("lv2:symbol \"(\\w+)\"");
    const std::regex indexPattern ("lv2:index (\\d+)");

    for (auto it = std::sregex_iterator (text.begin(), text.end(), symbolPattern); it != std::sregex_iterator(); ++it)
    {
        const auto at = (size_t) it->position();
        // The port's block is taken as the text from the nearest '[' before the symbol up to the
        // nearest ']' after it.
        const auto open = text.rfind ('[', at);
        const auto close = text.find (']', at);

        if (open == std::string::npos || close == std::string::npos)
            continue;

        const auto block = text.substr (open, close - open);
        std::smatch index;

        if (std::regex_search (block, index, indexPattern))
            ports[(*it)[1]] = { std::stoi (index[1]), block };
    }

    return ports;
}

// Each failure path sets failure and returns with instance still null, so loaded() answers false
// and the destructor does nothing.
Lv2PluginHost::Lv2PluginHost (const std::string& bundle, const std::string& uri, double sampleRate, int maxBlock,
                              Feeding feedingToUse)
    : feeding (feedingToUse), maxBlockLength (maxBlock)
{
    std::smatch binary;
    const auto manifest = readFile (bundle + "/manifest.ttl");

    // The binary is named relative to the bundle folder, so it is joined to the bundle path before
    // dlopen.
    if (! std::regex_search (manifest, binary, std::regex ("lv2:binary <([^>]+)>")))
    {
        failure = "no binary named in " + bundle + "/manifest.ttl";
        return;
    }

    // RTLD_NOW resolves every symbol at load time, so an unresolved symbol shows up here as a
    // dlerror message rather than later, inside run.
    library = dlopen ((bundle + "/" + binary[1].str()).c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        failure = dlerror();
        return;
    }

    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));

    // Asks lv2_descriptor for index 0, 1, 2 and so on until it answers null or the URI matches. A
    // library without that symbol skips the loop and ends up in the "no plug-in" failure.
    for (uint32_t i = 0; entry != nullptr && descriptor == nullptr; ++i)
    {
        const auto* candidate = entry (i);

        if (candidate == nullptr)
            break;

        if (uri == candidate->URI)
            descriptor = candidate;
    }

    if (descriptor == nullptr)
    {
        failure = "no plug-in " + uri + " in " + bundle;
        return;
    }

    const auto atomInt = urid (LV2_ATOM__Int);
    // Each option points at a member field, so those fields and this vector must live as long as
    // the instance. The all-zero entry ends the list.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), atomInt, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    // The feature holds a pointer into the options vector, so the vector must not be resized after
    // this.
    optionsFeature.data = options.data();
    // The feature list must end in nullptr, as LV2 requires.
    features = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    {
        const std::lock_guard<std::mutex> lock (instantiationClass);
        instance = descriptor->instantiate (descriptor, sampleRate, bundle.c_str(), features.data());
    }

    if (instance == nullptr)
    {
        failure = "the plug-in did not instantiate";
        return;
    }

    // The forge is set up with the same map, so the types it writes share URIDs with the keys the
    // host forges and with what the plug-in mapped.
    lv2_atom_forge_init (&forge, &map);

    const auto ports = readPorts (bundle);

    for (const auto& [symbol, description] : ports)
        portIndices[symbol] = description.index;

    // A symbol missing from the description yields -1, which the check below counts as a missing
    // port.
    const auto port = [&] (const char* symbol) { return ports.count (symbol) ? ports.at (symbol).index : -1; };

    for (int c = 0; c < 2; ++c)
    {
        inputs[c].assign ((size_t) maxBlock, 0.0f);
        outputs[c].assign ((size_t) maxBlock, 0.0f);
    }

    // Capacity is counted in 64-bit words: 65536 / 8 = 8192 words, or 65536 bytes, which keeps the
    // buffer 8-byte aligned for atoms.
    controlOut.assign ((size_t) sequenceSize / 8, 0);

    const std::pair<int, void*> connections[] {
        { port ("audio_in_1"), inputs[0].data() },   { port ("audio_in_2"), inputs[1].data() },
        { port ("audio_out_1"), outputs[0].data() }, { port ("audio_out_2"), outputs[1].data() },
        { port ("out"), controlOut.data() },         { port ("latency"), &latency },
        { port ("freeWheeling"), &freeWheeling },    { port ("enabled"), &enabled },
    };

    // Every atom input gets a buffer of its own, whatever the host writes into it.
    for (const auto& [symbol, description] : ports)
    {
        const auto& block = description.block;

        // An atom input is recognised by plain substring tests on its block text, and the same
        // tests below set its flags.
        if (block.find ("lv2:InputPort") == std::string::npos || block.find ("atom:AtomPort") == std::string::npos)
            continue;

        AtomInput input;
        input.index = description.index;
        input.control = block.find ("lv2:designation lv2:control") != std::string::npos;
        input.takesMidi = block.find ("midi:MidiEvent") != std::string::npos;
        input.takesPosition = block.find ("time:Position") != std::string::npos;
        input.buffer.assign ((size_t) sequenceSize / 8, 0);
        atomInputs.push_back (std::move (input));
    }

    const auto controlInputs =
        std::count_if (atomInputs.begin(), atomInputs.end(), [] (const auto& i) { return i.control; });
    // Exactly one atom input must carry the control designation, because parameter messages and
    // tamper both go to that input alone.
    auto missing = controlInputs != 1;

    for (const auto& [index, data] : connections)
        missing = missing || index < 0;

    // The instance is cleaned up under the lock and set to null, so loaded() answers false and the
    // destructor does not clean it up a second time.
    if (missing)
    {
        failure = "a port of the plug-in is missing from its description";
        const std::lock_guard<std::mutex> lock (instantiationClass);
        descriptor->cleanup (instance);
        instance = nullptr;
        return;
    }

    for (const auto& [index, data] : connections)
        descriptor->connect_port (instance, (uint32_t) index, data);

    for (auto& input : atomInputs)
        descriptor->connect_port (instance, (uint32_t) input.index, input.buffer.data());

    // activate is optional in a descriptor, so it is called only when present.
    if (descriptor->activate != nullptr)
    {
        const std::lock_guard<std::mutex> lock (instantiationClass);
        descriptor->activate (instance);
    }
}

Lv2PluginHost::~Lv2PluginHost()
{
    // Deactivate, when it exists, comes before cleanup, and both happen under the lock.
    if (instance != nullptr)
    {
        const std::lock_guard<std::mutex> lock (instantiationClass);

        if (descriptor->deactivate != nullptr)
            descriptor->deactivate (instance);

        descriptor->cleanup (instance);
    }

    // The library stays loaded: the framework inside it keeps threads and singletons until the
    // process ends, as it does in every host.
}

namespace
{
    // Passed as the opaque handle to the plug-in's store and retrieve callbacks. Saving fills in
    // only unmap and restoring fills in only map.
    struct StateTransfer
    {
        std::vector<Lv2PluginHost::StoredProperty>* stored;
        std::function<std::string (LV2_URID)> unmap;
        std::function<LV2_URID (const std::string&)> map;
    };
} // namespace

const LV2_State_Interface* Lv2PluginHost::stateInterface() const
{
    if (instance == nullptr || descriptor->extension_data == nullptr)
        return nullptr;

    return static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
}

bool Lv2PluginHost::saveState (std::vector<StoredProperty>& stored)
{
    const auto* state = stateInterface();

    if (state == nullptr)
        return false;

    // Unmapping is a linear search of uris. An ID the host never handed out unmaps to an empty
    // string.
    StateTransfer transfer { &stored,
                             [this] (LV2_URID id)
                             {
                                 for (const auto& [uri, mapped] : uris)
                                     if (mapped == id)
                                         return uri;
                                 return std::string();
                             },
                             {} };
    // The lambda captures nothing, so it converts to the plain function pointer that LV2's save
    // expects. The value's bytes are copied into a string, so later changes by the plug-in do not
    // affect what was stored.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                           uint32_t flags) -> LV2_State_Status
    {
        auto& t = *static_cast<StateTransfer*> (handle);
        t.stored->push_back (
            { t.unmap (key), t.unmap (type), std::string (static_cast<const char*> (value), size), flags });
        return LV2_STATE_SUCCESS;
    };
    const LV2_Feature* none[] = { nullptr };
    return state->save (instance, store, &transfer, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none)
           == LV2_STATE_SUCCESS;
}

bool Lv2PluginHost::restoreState (const std::vector<StoredProperty>& stored)
{
    const auto* state = stateInterface();

    if (state == nullptr)
        return false;

    // Retrieve hands back pointers into these strings, and they stay valid until restore returns.
    auto copy = stored;
    StateTransfer transfer { &copy, {}, [this] (const std::string& uri) { return urid (uri); } };
    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) -> const void*
    {
        auto& t = *static_cast<StateTransfer*> (handle);

        for (const auto& property : *t.stored)
        {
            // Mapping each stored key may add new URIs to uris. If a key appears twice, the first
            // occurrence wins.
            if (t.map (property.key) != key)
                continue;

            *size = property.value.size();
            *type = t.map (property.type);
            *flags = property.flags;
            return property.value.data();
        }

        // A key that was never stored answers null, which tells the plug-in the property is
        // absent.
        return nullptr;
    };
    const LV2_Feature* none[] = { nullptr };
    // Restoring is of the instantiation class: never at once with the instance's other such calls.
    const std::lock_guard<std::mutex> lock (instantiationClass);
    return state->restore (instance, retrieve, &transfer, 0, none) == LV2_STATE_SUCCESS;
}

// Does nothing when the plug-in did not load or the symbol is unknown.
void Lv2PluginHost::disconnect (const std::string& symbol)
{
    if (instance != nullptr && portIndices.count (symbol) > 0)
        descriptor->connect_port (instance, (uint32_t) portIndices.at (symbol), nullptr);
}

void Lv2PluginHost::addPosition (int offset, const Position& position)
{
    // Events queued here carry input -1, so receives() routes them by the feeding.
    pending.push_back ({ offset, 0, position, {}, 0.0f, {}, {} });
}

void Lv2PluginHost::addPosition (int offset, const std::vector<Property>& properties)
{
    pending.push_back ({ offset, 3, {}, {}, 0.0f, {}, properties });
}

void Lv2PluginHost::addPositionTo (const std::string& symbol, int offset, const Position& position)
{
    // -2 can never equal a port index, because indices are parsed from digits. An unknown symbol
    // therefore reaches no input at all.
    pending.push_back (
        { offset, 0, position, {}, 0.0f, {}, {}, portIndices.count (symbol) > 0 ? portIndices.at (symbol) : -2 });
}

void Lv2PluginHost::addParameter (int offset, const std::string& parameterUri, float plainValue)
{
    pending.push_back ({ offset, 1, {}, parameterUri, plainValue, {}, {} });
}

void Lv2PluginHost::addMidi (int offset, const uint8_t* bytes, int size)
{
    pending.push_back ({ offset, 2, {}, {}, 0.0f, std::vector<uint8_t> (bytes, bytes + size), {} });
}

// The order of checks sets precedence: an explicit input wins first, then parameter messages go to
// the control input, and only after that does the feeding decide. For example, under
// ardourMidiTrack a MIDI event goes to the inputs that take MIDI, while under ardourAudioTrack it
// goes nowhere.
bool Lv2PluginHost::receives (const AtomInput& input, const Event& event) const
{
    const auto isPosition = event.kind == 0 || event.kind == 3;

    if (event.input != -1)
        return input.index == event.input;

    if (event.kind == 1)
        return input.control;

    switch (feeding)
    {
        case Feeding::controlInputOnly:
            return input.control;
        case Feeding::ardourAudioTrack:
            return isPosition && input.takesPosition && ! input.takesMidi;
        case Feeding::ardourMidiTrack:
            return isPosition ? input.takesPosition : input.takesMidi;
    }

    // Reached only for a Feeding value outside the three listed.
    return false;
}

// The sequence is rebuilt from the start of the buffer on every run. An input that receives no
// events still gets an empty sequence, so it never reads the previous block's events again.
void Lv2PluginHost::forgeInput (AtomInput& input)
{
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.buffer.data()),
                               input.buffer.size() * sizeof (uint64_t));
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

    for (const auto& event : pending)
    {
        if (! receives (input, event))
            continue;

        // Events arrive already sorted by offset in run(), so frame times inside the sequence
        // never decrease.
        lv2_atom_forge_frame_time (&forge, event.offset);

        if (event.kind == 0)
        {
            // The keys and types jalv and Ardour send.
            const auto& p = event.position;
            lv2_atom_forge_object (&forge, &objectFrame, 0, urid (LV2_TIME__Position));
            lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
            lv2_atom_forge_long (&forge, p.frame);
            lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
            lv2_atom_forge_float (&forge, p.speed);
            lv2_atom_forge_key (&forge, urid (LV2_TIME__barBeat));
            lv2_atom_forge_float (&forge, p.barBeat);
            lv2_atom_forge_key (&forge, urid (LV2_TIME__bar));
            lv2_atom_forge_long (&forge, p.bar);
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
            lv2_atom_forge_int (&forge, p.beatUnit);
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerBar));
            lv2_atom_forge_float (&forge, p.beatsPerBar);
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, p.bpm);
            lv2_atom_forge_pop (&forge, &objectFrame);
        }
        else if (event.kind == 3)
        {
            lv2_atom_forge_object (&forge, &objectFrame, 0, urid (LV2_TIME__Position));

            for (const auto& property : event.properties)
            {
                lv2_atom_forge_key (&forge, urid (property.key));

                // Any type character other than i, l, f or b is forged as a Double.
                if (property.type == 'i')
                    lv2_atom_forge_int (&forge, (int32_t) property.value);
                else if (property.type == 'l')
                    lv2_atom_forge_long (&forge, (int64_t) property.value);
                else if (property.type == 'f')
                    lv2_atom_forge_float (&forge, (float) property.value);
                else if (property.type == 'b')
                    lv2_atom_forge_bool (&forge, property.value != 0.0);
                else
                    lv2_atom_forge_double (&forge, property.value);
            }

            lv2_atom_forge_pop (&forge, &objectFrame);
        }
        else if (event.kind == 1)
        {
            lv2_atom_forge_object (&forge, &objectFrame, 0, urid (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urid (event.uri));
            lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, event.value);
            lv2_atom_forge_pop (&forge, &objectFrame);
        }
        else
        {
            // A MIDI event is a bare atom of MidiEvent type followed by its raw bytes, with no
            // object around it.
            lv2_atom_forge_atom (&forge, (uint32_t) event.midi.size(), urid (LV2_MIDI__MidiEvent));
            lv2_atom_forge_write (&forge, event.midi.data(), (uint32_t) event.midi.size());
        }
    }

    lv2_atom_forge_pop (&forge, &sequenceFrame);
}

std::vector<float> Lv2PluginHost::run (const std::vector<float>& input,
                                       const std::function<void (LV2_Atom_Sequence&)>& tamper)
{
    // Input longer than maxBlockLength is cut short. For example, with a maximum of 512, a
    // 600-sample input runs only 512 samples and the last 88 are dropped.
    const auto n = std::min ((int) input.size(), maxBlockLength);

    for (int c = 0; c < 2; ++c)
        std::copy (input.begin(), input.begin() + n, inputs[c].begin());

    // The sort is stable, so events at the same offset keep the order they were added in. A
    // parameter queued before a position at offset 0 stays first.
    std::stable_sort (pending.begin(), pending.end(),
                      [] (const Event& a, const Event& b) { return a.offset < b.offset; });

    for (auto& atomInput : atomInputs)
    {
        forgeInput (atomInput);

        // Tamper runs only on the control input, after forging and before run, so its changes are
        // what the plug-in reads.
        if (tamper && atomInput.control)
            tamper (*reinterpret_cast<LV2_Atom_Sequence*> (atomInput.buffer.data()));
    }

    // Queued events apply to this run only.
    pending.clear();

    // The output sequence's size is its capacity, as the host hands it over.
    auto* out = reinterpret_cast<LV2_Atom*> (controlOut.data());
    out->type = 0;
    // With 65536 bytes, the plug-in is told 65528 bytes are free after the 8-byte atom header.
    out->size = (uint32_t) (controlOut.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

    descriptor->run (instance, (uint32_t) n);
    // Only the left channel is returned, trimmed to the n samples actually run.
    return { outputs[0].begin(), outputs[0].begin() + n };
}
} // namespace kelpwick::testing
