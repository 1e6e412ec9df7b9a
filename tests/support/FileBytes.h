#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

/** Files written and read back byte for byte, as another editor leaves them, through JUCE's own file
    calls rather than the program's readers and writers. */
namespace kelpwick::testing
{
/** Replaces the file's whole content with the bytes, making its folder first. */
inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

inline std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}
} // namespace kelpwick::testing
