#include "Theme.h"

namespace vx::theme
{
const juce::Colour kNeutrals[kNumNeutrals] = {
    juce::Colour (0xFF9D9E9B), // 0 main text
    juce::Colour (0xFF9D9E9B), // 1 secondary text
    juce::Colour (0xFF9D9E9B), // 2 toggle text, combo arrow
    juce::Colour (0xFF3D3D3D), // 3 text-button background, flat button top
    juce::Colour (0xFF12151B), // 4 flat button bottom
    juce::Colour (0xFF3D3D3D), // 5 window background
    juce::Colour (0xFF3D3D3D), // 6 pop-up menu background, preset browser panel
    juce::Colour (0xFF3D3D3D), // 7 tooltip background
    juce::Colour (0xFF9D9E9B), // 8 pad name
    juce::Colour (0xFF9D9E9B), // 9 pad division label
    juce::Colour (0xFF3D3D3D), // 10 pad body gradient start
    juce::Colour (0xFF3D3D3D), // 11 pad body gradient stop at 0.45
    juce::Colour (0xFF12151B), // 12 pad body gradient end
    juce::Colour (0xFF3D3D3D), // 13 context-menu background, preset list background
    juce::Colour (0xFF9D9E9B), // 14 slider text-box text
    juce::Colour (0xFF3D3D3D), // 15 trigger off, top
    juce::Colour (0xFF3D3D3D), // 16 trigger off, stop at 0.55
    juce::Colour (0xFF12151B), // 17 trigger off, bottom
};
} // namespace vx::theme
