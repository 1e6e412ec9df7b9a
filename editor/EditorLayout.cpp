// How the window is laid out: the size rules of its views, the content's scale, the controls' places, and the
// view switches that change them.
#include "editor/PluginEditor.h"

#include "editor/EditorSupport.h"
#include "editor/WindowStateIds.h"

using namespace vx::ui;
using namespace vx::editor;

void KelpwickEditor::setSizeRules (bool lite, bool spectrum)
{
    using namespace vx::layout;
    // The rules live in the editor's own constrainer, which holds them to a person's drag but takes a size
    // the window around the editor imposes as given.
    sizeConstrainer.setFixedAspectRatio (! lite ? kFullAspect : (spectrum ? kLiteSpectrumAspect : kLiteAspect));

    if (! lite)
        sizeConstrainer.setSizeLimits (kFullMinWidth, kFullMinHeight, kFullMaxWidth, kFullMaxHeight);
    else
        sizeConstrainer.setSizeLimits (kLiteMinWidth, kLiteMinHeight, kLiteMaxWidth,
                                       spectrum ? kLiteSpectrumMaxHeight : kLiteMaxHeight);
}

float KelpwickEditor::contentScale() const
{
    using namespace vx::layout;
    const bool lite = liteToggle.getToggleState();
    const int designWidth = lite ? kLiteWidth : kFullWidth;
    const int designHeight = lite ? (spectrumToggle.getToggleState() ? kLiteSpectrumHeight : kLiteHeight) : kFullHeight;
    return juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
}

void KelpwickEditor::resized()
{
    using namespace vx::layout;
    const bool lite = liteToggle.getToggleState();
    const int designWidth = lite ? kLiteWidth : kFullWidth;
    const int designHeight = lite ? (spectrumToggle.getToggleState() ? kLiteSpectrumHeight : kLiteHeight) : kFullHeight;

    content.setTransform ({});
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale (contentScale()));

    if (lite)
        layoutContentLite();
    else
        layoutContent();

    askAgainIfTheHostAnsweredOtherwise();

    if (sizePersistenceEnabled)
    {
        // What the content fills, not what a host may have forced on the window: one keeps the full
        // view's width for the compact view, which stored would reopen that view far too tall. Less than a
        // pixel beyond the content is the rounding of the view's own proportions, and the size stays.
        const auto scale = contentScale();
        const auto used = [] (int window, float filled)
        { return (float) window - filled < 1.0f ? window : juce::roundToInt (filled); };
        storeSetting (lite ? kUiLiteWidth : kUiWidth, used (getWidth(), scale * (float) designWidth));
        storeSetting (lite ? kUiLiteHeight : kUiHeight, used (getHeight(), scale * (float) designHeight));
    }
}

void KelpwickEditor::layoutContent()
{
    const bool motion = motionToggle.getToggleState();
    const auto l = vx::layout::compute (motion);

    enabledToggle.setBounds (l.onSwitch);
    titleLabel.setBounds (l.title);
    lengthLabel.setBounds (l.lengthCaption);
    lengthBox.setBounds (l.lengthBox);
    quantLabel.setBounds (l.quantCaption);
    quantBox.setBounds (l.quantBox);
    darkToggle.setBounds (l.darkSwitch);
    skinButton.setBounds (l.skinButton);
    liteToggle.setBounds (l.liteSwitch);
    latchToggle.setBounds (l.latchSwitch);
    keysToggle.setBounds (l.keysSwitch);
    tempoLabel.setBounds (l.tempo);
    linkToggle.setBounds (l.linkSwitch);
    prevPresetButton.setBounds (l.prevPreset);
    nextPresetButton.setBounds (l.nextPreset);
    presetBox.setBounds (l.presetBox);
    saveButton.setBounds (l.save);
    favouriteButton.setBounds (l.favourite);
    browseButton.setBounds (l.browse);
    undoButton.setBounds (l.undo);
    redoButton.setBounds (l.redo);
    intensityBank->setBounds (l.intensity);
    randomButton.setBounds (l.random);
    randomAllButton.setBounds (l.randomAll);
    clearButton.setBounds (l.clear);
    clearAllButton.setBounds (l.clearAll);
    layoutMacrosAndBanks (l);
    selectedLabel.setBounds (l.selectedName);
    keysHintLabel.setBounds (l.keysHint);
    gridView.setBounds (l.grid);
    divToggle.setBounds (l.divSwitch);
    bigNameLabel.setBounds (l.bigName);
    visualizer.setBounds (l.visualizer);
    triggerButton.setBounds (l.trigger);
    modulePanel.setBounds (l.modulePanel);
    motionPanel.setBounds (l.motionPanel);
    motionToggle.setBounds (l.motionSwitch);
    dryWetLabel.setBounds (l.dryWetCaption);
    dryWetSlider.setBounds (l.dryWet);
    outputLabel.setBounds (l.outputCaption);
    outputSlider.setBounds (l.output);
    limitToggle.setBounds (l.limitSwitch);
    presetBrowser.setBounds (l.presetBrowser);

    motionPanel.setVisible (motion);
}

void KelpwickEditor::layoutMacrosAndBanks (const vx::layout::Layout& l)
{
    for (size_t k = 0; k < 4; ++k)
    {
        bankButtons[k].setBounds (l.banks[k]);
        macroLabels[k].setBounds (l.macroCaptions[k]);
        macroSliders[k].setBounds (l.macros[k]);
        macroLabels2[k].setBounds (l.macroCaptions2[k]);
        macroSliders2[k].setBounds (l.macros2[k]);
    }
}

void KelpwickEditor::layoutContentLite()
{
    const bool spectrum = spectrumToggle.getToggleState();
    const auto l = vx::layout::computeLite (spectrum);

    titleLabel.setBounds (l.title);
    darkToggle.setBounds (l.darkSwitch);
    skinButton.setBounds (l.skinButton);
    liteToggle.setBounds (l.liteSwitch);
    spectrumToggle.setBounds (l.spectrumSwitch);
    layoutMacrosAndBanks (l);
    if (spectrum)
        visualizer.setBounds (l.visualizer);
    gridView.setBounds (l.grid);
    dryWetLabel.setBounds (l.dryWetCaption);
    dryWetSlider.setBounds (l.dryWet);
}

void KelpwickEditor::applyLiteVisibility (bool lite)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &enabledToggle,   &lengthLabel,   &lengthBox,        &quantLabel,       &quantBox,           &latchToggle,
             &keysToggle,      &tempoLabel,    &prevPresetButton, &nextPresetButton, &presetBox,          &saveButton,
             &favouriteButton, &browseButton,  &undoButton,       &redoButton,       intensityBank.get(), &randomButton,
             &randomAllButton, &clearButton,   &clearAllButton,   &selectedLabel,    &keysHintLabel,      &divToggle,
             &bigNameLabel,    &triggerButton, &modulePanel,      &motionPanel,      &motionToggle,       &outputLabel,
             &outputSlider,    &limitToggle })
        if (c != nullptr)
            c->setVisible (! lite);

    linkToggle.setVisible (! lite && runsStandalone (processorRef));
    skinButton.setVisible (true);
    dryWetLabel.setVisible (true);
    dryWetSlider.setVisible (true);
    spectrumToggle.setVisible (lite);
    visualizer.setVisible (! lite || spectrumToggle.getToggleState());
}

void KelpwickEditor::liteSwitchClicked()
{
    const bool lite = liteToggle.getToggleState();
    auto& state = processorRef.bank.liveState();
    storeSetting (kUiLiteMode, lite);

    // The browser is laid out for the full view: over the compact one it would cover the pads and
    // hang its Close button outside the window.
    closePresetBrowser();
    applyLiteVisibility (lite);

    const bool spectrum = spectrumToggle.getToggleState();
    const auto target = lite ? vx::layout::clampedLiteEditorSize (
                            readWidth (state, kUiLiteWidth, vx::layout::kDefaultLiteWidth), spectrum)
                             : vx::layout::clampedEditorSize (readWidth (state, kUiWidth, vx::layout::kDefaultWidth));

    sizePersistenceEnabled = false;
    setSizeRules (lite, spectrum);
    askForViewSize (target);
    sizePersistenceEnabled = true;

    lookAndFeelChanged();
    repaint();
}

void KelpwickEditor::spectrumSwitchClicked()
{
    const bool spectrum = spectrumToggle.getToggleState();
    auto& state = processorRef.bank.liveState();
    storeSetting (kUiLiteSpectrum, spectrum);
    visualizer.setVisible (spectrum);

    if (liteToggle.getToggleState())
    {
        setSizeRules (true, spectrum);
        askForViewSize (vx::layout::clampedLiteEditorSize (
            readWidth (state, kUiLiteWidth, vx::layout::kDefaultLiteWidth), spectrum));
    }
    repaint();
}

void KelpwickEditor::askForViewSize (vx::layout::EditorSize target)
{
    // A host that lets the user resize the window may hold on to the size it first saw as the window's
    // smallest, and follow a request only up from there (Ardour's VST3 window keeps the full view's width for
    // the compact view). Asked by a view that cannot be resized, such a host takes the size as the view's own.
    const auto sizeBefore = getLocalBounds();
    setResizable (false, true);
    setSize (target.width, target.height);
    setResizable (true, true);

    // A host that keeps its window's size leaves the editor's size as it was: the new view is laid out and
    // scaled all the same.
    if (getLocalBounds() == sizeBefore)
        resized();

    // Such a host answers later with a size of its own once its window has settled (it grows the window to the
    // old smallest size): the first such answer gets the request once more, now from a view the user can
    // resize, which the host follows down to the size it has just taken as the smallest. An LV2 host's answer
    // is final: asked again, the plug-in's window would shrink inside the host's window and leave the host's
    // own background beside it.
    if (processorRef.wrapperType != juce::AudioProcessor::wrapperType_VST3)
        return;

    viewSizeAsked = target;
    const auto request = ++viewSizeRequests;
    juce::Component::SafePointer<KelpwickEditor> safeThis (this);
    juce::Timer::callAfterDelay (kHostAnswerMilliseconds,
                                 [safeThis, request]
                                 {
                                     if (safeThis != nullptr && safeThis->viewSizeRequests == request)
                                         safeThis->viewSizeAsked.reset();
                                 });
}

void KelpwickEditor::askAgainIfTheHostAnsweredOtherwise()
{
    if (! viewSizeAsked.has_value() || (getWidth() == viewSizeAsked->width && getHeight() == viewSizeAsked->height))
        return;

    const auto target = *viewSizeAsked;
    const auto request = viewSizeRequests;
    viewSizeAsked.reset();
    // Not from inside the host's own resize call: the request goes out once that has returned, unless another
    // switch has asked for a size since.
    juce::Component::SafePointer<KelpwickEditor> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, target, request]
        {
            if (safeThis != nullptr && safeThis->viewSizeRequests == request
                && (safeThis->getWidth() != target.width || safeThis->getHeight() != target.height))
                safeThis->setSize (target.width, target.height);
        });
}

void KelpwickEditor::motionSwitchClicked()
{
    storeSetting (kUiMotionEnabled, motionToggle.getToggleState());
    resized();
    repaint();
}
