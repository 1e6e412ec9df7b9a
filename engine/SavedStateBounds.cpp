#include "engine/SavedStateBounds.h"

#include "engine/GestureNodes.h"
#include "engine/GestureTreeIds.h"
#include "engine/UntrustedXml.h"
#include "engine/VxParameters.h"

#include <array>
#include <set>

namespace vx::state
{
namespace
{
    using namespace vx::gesturetree;

    constexpr int kNumSlots = 64;

    /** A number as long as the program ever writes one (the framework writes doubles with up to
    fifteen significant digits, in exponent form far from 1). */
    const juce::var kLongestNumber { -1.23456789012345e-300 };

    /** Root settings the program and its window write, as numbers or switches. */
    constexpr const char* kNumberSettings[] = { "uiActiveBank", "generateLocks", "generateIntensity", "uiKeysEnabled",
                                                "uiDarkMode",   "uiLiteMode",    "uiLiteSpectrum",    "uiMotionEnabled",
                                                "uiWidth",      "uiHeight",      "uiLiteWidth",       "uiLiteHeight",
                                                "uiGreenAccent" };

    /** Root settings the program writes as names: of a preset or a skin file, at most a file name long. */
    constexpr const char* kNameSettings[] = { "currentPresetName", "uiSkin" };

    /** A name of the longest written form a file name can have: every byte a quotation mark ("&quot;"). */
    const juce::String kLongestName = juce::String::repeatedString ("\"", 255);

    size_t writtenLength (const juce::var& value)
    {
        juce::XmlElement element ("a");
        element.setAttribute ("v", value.toString());
        return (size_t) element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
            .getNumBytesAsUTF8();
    }

    /** The tree as the program may save it at its largest. */
    juce::ValueTree largestSavedForm (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts)
    {
        auto copy = tree.createCopy();

        for (const auto* name : kNumberSettings)
            copy.setProperty (name, kLongestNumber, nullptr);

        for (const auto* name : kNameSettings)
            if (! copy.hasProperty (name) || writtenLength (copy[name]) < writtenLength (kLongestName))
                copy.setProperty (name, kLongestName, nullptr);

        // Every parameter has a node whose value the program rewrites (the framework's own node for
        // it is the first child with its id; any other with the id is rewritten when it is unsafe).
        std::set<juce::String> withNode;

        for (auto child : copy)
        {
            if (! child.hasProperty (kParamIdId))
                continue;

            const auto id = child[kParamIdId].toString();

            if (apvts.getParameter (id) != nullptr)
            {
                withNode.insert (id);
                child.setProperty (kParamValueId, kLongestNumber, nullptr);
            }
        }

        for (auto* parameter : apvts.processor.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ranged != nullptr && withNode.count (ranged->paramID) == 0)
            {
                juce::ValueTree node (kParamType);
                node.setProperty (kParamIdId, ranged->paramID, nullptr);
                node.setProperty (kParamValueId, kLongestNumber, nullptr);
                copy.appendChild (node, nullptr);
            }
        }

        // The Gestures: the first 64 GESTURE children hold every field, and the missing ones are added.
        auto gestures = copy.getChildWithName (kGesturesId);

        if (! gestures.isValid())
        {
            gestures = juce::ValueTree (kGesturesId);
            copy.appendChild (gestures, nullptr);
        }

        gestures.setProperty (kSelectedId, kLongestNumber, nullptr);

        auto nodes = firstGestureNodes (gestures, kNumSlots);

        while ((int) nodes.size() < kNumSlots)
        {
            juce::ValueTree node (kGestureId);
            node.setProperty (kNameId, kNoteNames[1], nullptr); // the longest default name
            node.setProperty (kColourId, kLongestNumber, nullptr);
            gestures.appendChild (node, nullptr);
            nodes.push_back (node);
        }

        std::array<juce::Identifier, vx::fields::kNumFields> fields;

        for (int field = 0; field < vx::fields::kNumFields; ++field)
            fields[(size_t) field] = vx::fields::treePropertyName (field);

        for (auto& node : nodes)
            for (const auto& field : fields)
                node.setProperty (field, kLongestNumber, nullptr);

        return copy;
    }

    /** What the reader counts, over a tree: it was read within the limits, so only what the
        program adds can take it past them. */
    struct Counts
    {
        size_t elements = 0, attributes = 0;
        std::set<const void*> names; // pooled: one text per name
        juce::String problem;

        bool countName (const juce::Identifier& name)
        {
            names.insert (name.getCharPointer().getAddress());

            if (name.toString().getNumBytesAsUTF8() > (size_t) vx::xml::kMaxNameBytes)
                problem = "it holds a name longer than " + juce::String (vx::xml::kMaxNameBytes) + " bytes.";
            else if (names.size() > (size_t) vx::xml::kMaxDistinctNames)
                problem = "it holds more than " + juce::String (vx::xml::kMaxDistinctNames) + " different names.";

            return problem.isEmpty();
        }

        bool count (const juce::ValueTree& tree, int depth)
        {
            if (depth > vx::xml::kMaxNesting)
                problem = "it nests elements deeper than " + juce::String (vx::xml::kMaxNesting) + " levels.";
            else if (++elements > (size_t) vx::xml::kMaxElements)
                problem = "it holds more than " + juce::String (vx::xml::kMaxElements) + " elements.";
            else if (tree.getNumProperties() > vx::xml::kMaxAttributesPerElement)
                problem = "it holds an element with more than " + juce::String (vx::xml::kMaxAttributesPerElement)
                          + " attributes.";
            else if ((attributes += (size_t) tree.getNumProperties()) > (size_t) vx::xml::kMaxAttributes)
                problem = "it holds more than " + juce::String (vx::xml::kMaxAttributes) + " attributes.";

            if (problem.isNotEmpty() || ! countName (tree.getType()))
                return false;

            for (int i = 0; i < tree.getNumProperties(); ++i)
            {
                const auto name = tree.getPropertyName (i);

                // Binary data is written under its name with "base64:" before it.
                if (! countName (tree[name].isBinaryData() ? juce::Identifier ("base64:" + name.toString()) : name))
                    return false;

                if (tree[name].toString().getNumBytesAsUTF8() > (size_t) vx::xml::kMaxValueBytes)
                {
                    problem = "it holds a value longer than " + juce::String (vx::xml::kMaxValueBytes / 1024) + " KiB.";
                    return false;
                }
            }

            for (const auto& child : tree)
                if (! count (child, depth + 1))
                    return false;

            return true;
        }
    };
} // namespace

juce::String problemRestoringOnceSaved (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts)
{
    const auto saved = largestSavedForm (tree, apvts);

    // Counted before anything is written: the tree came through the reader, so what the reader
    // would refuse in the saved text is only what goes past its counts.
    if (Counts counts; ! counts.count (saved, 1))
        return "Saved again, it could not be restored: " + counts.problem;

    const auto xml = saved.createXml();

    if (xml == nullptr)
        return "Saved again, it could not be written.";

    // Written as a state block holds it.
    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat().singleLine());

    if (text.getDataSize() > (size_t) vx::xml::kMaxStateBlockBytes)
        return "Saved again, it would be larger than " + juce::String (vx::xml::kMaxStateBlockBytes >> 20)
               + " MiB, more than Kelpwick restores.";

    return {};
}
} // namespace vx::state
