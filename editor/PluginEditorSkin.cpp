#include "editor/PluginEditor.h"

// The factory look until skins can be read: nothing is stored, nothing is drawn.
const std::vector<KelpwickEditor::BuiltinSkin>& KelpwickEditor::builtinSkins()
{
    static const std::vector<BuiltinSkin> skins;
    return skins;
}

void KelpwickEditor::loadSkinFromState() {}
void KelpwickEditor::loadBuiltinSkin (const juce::String&) {}
void KelpwickEditor::loadSkinFile (const juce::File&, bool) {}

void KelpwickEditor::applySkin (const vx::skin::SkinDocument*)
{
    skinDocument.reset();
    skinImage = {};
    lookAndFeelChanged();
    sendLookAndFeelChange();
    repaint();
}

void KelpwickEditor::drawSkinImage (juce::Graphics&, juce::Rectangle<float>) const {}
void KelpwickEditor::showSkinMenu() {}
