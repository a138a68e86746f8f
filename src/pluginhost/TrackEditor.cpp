#include "pluginhost/TrackEditor.h"

#include "app/AppServices.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"
#include "model/Identifiers.h"
#include "pluginhost/ToggleImages.h"

namespace
{
const char* const pluginDragPrefix = "PLUGIN: ";
constexpr int settingsPanelWidth = 300, pluginsPanelWidth = 250;
constexpr int bottomLineHeight = 4, statusLineHeight = 14;

juce::Path burgerIcon()
{
    juce::Path p;

    for (float y : { 0.0f, 8.0f, 16.0f })
        p.addRoundedRectangle (0.0f, y, 20.0f, 3.0f, 1.5f);

    return p;
}

juce::Path pluginIcon()
{
    juce::Path p;
    p.addRoundedRectangle (2.0f, 6.0f, 16.0f, 12.0f, 2.0f);
    p.addRectangle (6.0f, 0.0f, 2.5f, 6.0f);
    p.addRectangle (11.5f, 0.0f, 2.5f, 6.0f);
    return p;
}
} // namespace

//==============================================================================
TrackEditor::TrackEditor (juce::AudioPluginFormatManager&, juce::AudioDeviceManager& devices,
                          juce::KnownPluginList& known, AudioTrackGraph* g, int number)
    : graph (g), deviceManager (devices), knownPlugins (known)
{
    jassert (graph != nullptr);

    eye.setClickingTogglesState (true);
    loudspeaker.setClickingTogglesState (true);

    // Building a track makes it the project's selected track.
    trackNumber = number;

    if (auto* mediator = getAudioMediator())
    {
        mediator->setTrackSetting (IDs::TrackNumber.toString(), number);

        // A new track sounds: its node says so from the start.
        auto track = mediator->getTrackTree (number);

        if (track.isValid() && ! track.hasProperty (IDs::TrackOnOff))
            track.setProperty (IDs::TrackOnOff, true, nullptr);

        projectRoot = mediator->getProjectTree();
        projectRoot.addListener (this);
    }

    chainEditor = std::make_unique<PluginBlockOrganiser> (*graph, number);
    addAndMakeVisible (*chainEditor);

    tooltipBar = std::make_unique<TooltipBar>();
    addAndMakeVisible (*tooltipBar);

    addAndMakeVisible (loudspeaker);
    loudspeaker.addListener (this);
    refreshLoudspeaker();

    addAndMakeVisible (overlay);
    refreshVeil();

    // The eye starts open and keeps what the user chose through every layout.
    addAndMakeVisible (eye);
    eye.setToggleState (true, juce::dontSendNotification);
    eye.onClick = [this] { setGesturesVisible (eye.getToggleState()); };

    if (isTouchScreen())
    {
        titleBar = std::make_unique<TitleBarComponent> (*this);
        addAndMakeVisible (*titleBar);

        pluginListModel = std::make_unique<PluginListBoxModel> (pluginList, knownPlugins);
        knownPlugins.addChangeListener (pluginListModel.get());
        pluginList.addMouseListener (pluginListModel.get(), true);
        pluginList.setModel (pluginListModel.get());
        pluginList.setRowHeight (40);
        pluginsPanel.setContent (&pluginList, false);

        settingsPanel.setContent (new juce::AudioDeviceSelectorComponent (deviceManager, 0, 2, 0, 2, true, true, true, false));
        addAndMakeVisible (settingsPanel);
        addAndMakeVisible (pluginsPanel);
    }

    deviceManager.addChangeListener (chainEditor.get());
    updateTexts();

    // The chain may be there already (a track rebuilt on an existing graph).
    chainEditor->rebuildBlocks();
}

TrackEditor::~TrackEditor()
{
    projectRoot.removeListener (this);
    deviceManager.removeChangeListener (chainEditor.get());
    chainEditor = nullptr;
    tooltipBar = nullptr;

    if (pluginListModel != nullptr)
    {
        knownPlugins.removeChangeListener (pluginListModel.get());
        pluginList.removeMouseListener (pluginListModel.get());
        pluginList.setModel (nullptr);
    }
}

void TrackEditor::updateTexts()
{
    eye.setTooltip (TRANS ("Shows or hides the gestures of this track"));
    loudspeaker.setTooltip (TRANS ("Switches the sound of this track on or off"));

    if (titleBar != nullptr)
        titleBar->updateTexts();
}

//==============================================================================
void TrackEditor::addPluginAt (const juce::PluginDescription& description, juce::Point<int> point)
{
    chainEditor->addPluginAt (description, chainEditor->getLocalPoint (this, point));
}

void TrackEditor::refreshVeil()
{
    auto* mediator = getAudioMediator();
    const bool selected = mediator != nullptr && mediator->getSelectedTrack() == getTrackNumber();

    if (selected != overlay.selected)
    {
        overlay.selected = selected;
        repaint();
    }
}

void TrackEditor::setTrackOn (bool shouldBeOn)
{
    loudspeaker.setToggleState (shouldBeOn, juce::dontSendNotification);

    if (auto* mediator = getAudioMediator())
        mediator->setTrackOnOff (getTrackNumber(), shouldBeOn);
}

void TrackEditor::setGesturesVisible (bool shouldBeVisible)
{
    eye.setToggleState (shouldBeVisible, juce::dontSendNotification);

    if (auto* gestures = getGestures())
        for (auto* gesture : *gestures)
            if (gesture->getAssignedTrack() == getTrackNumber())
                gesture->setVisible (shouldBeVisible);
}

void TrackEditor::selectThisTrack()
{
    // Every editor's veil follows.
    if (auto* mediator = getAudioMediator())
        mediator->setTrackSetting (IDs::TrackNumber.toString(), trackNumber.getValue());
}

void TrackEditor::refreshLoudspeaker()
{
    if (auto* mediator = getAudioMediator())
        loudspeaker.setToggleState (mediator->isTrackOn (getTrackNumber()), juce::dontSendNotification);
    else
        loudspeaker.setToggleState (true, juce::dontSendNotification);
}

void TrackEditor::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property == IDs::TrackOnOff && node.hasType (IDs::Track) && (int) node[IDs::TrackNumber] == getTrackNumber())
        refreshLoudspeaker();

    if (property == IDs::SelectedTrack && node.hasType (IDs::Tracks))
        refreshVeil();
}

void TrackEditor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A loaded project brings its own track nodes and its own selected track.
    if (child.hasType (AudioMediator::projectSettingsType) || child.hasType (IDs::Tracks) || child.hasType (IDs::Track))
        refreshLoudspeaker();

    if (child.hasType (AudioMediator::projectSettingsType) || child.hasType (IDs::Tracks))
        refreshVeil();

    // The canvas shows every gesture of a project opened: nothing of this
    // track is hidden any more.
    if (parent == projectRoot && child.hasType (AudioMediator::projectSettingsType))
        eye.setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void TrackEditor::buttonClicked (juce::Button* button)
{
    if (button == &loudspeaker)
        setTrackOn (loudspeaker.getToggleState());
}

void TrackEditor::paint (juce::Graphics& g)
{
    const DisplaySettings colours;
    g.fillAll (colours.colour3);
    g.setColour (colours.colour8);
    g.drawLine (0.0f, (float) getHeight() - 4.0f, (float) getWidth(), (float) getHeight(), 4.0f);

    g.setColour (colours.colour9);
    g.setFont (numberFont);
    g.drawFittedText (juce::String (getTrackNumber() + 1), 0, 0, juce::jmin (getWidth(), 40), getHeight(),
                      juce::Justification::centred, 2);
}

void TrackEditor::resized()
{
    auto r = getLocalBounds();
    overlay.setBounds (r);

    if (titleBar != nullptr)
        titleBar->setBounds (r.removeFromTop (juce::jmin (r.getHeight(), 40)));

    // The status line stands above the track's bottom line, tall enough to
    // be read; the chain editor keeps clear of both.
    r.removeFromBottom (juce::jmin (r.getHeight(), bottomLineHeight));
    const auto status = r.removeFromBottom (juce::jmin (r.getHeight(), statusLineHeight));
    tooltipBar->setBounds (status.withTrimmedLeft (juce::jmin (status.getWidth(), 40)));

    auto column = r.removeFromRight (juce::jmin (r.getWidth(), 40));
    eye.setBounds (column.removeFromBottom (juce::jmin (column.getHeight(), 30)));
    loudspeaker.setBounds (column.removeFromBottom (juce::jmin (column.getHeight(), 30)));

    const int chainTop = r.getY() + 6;
    chainEditor->setBounds (40, chainTop, juce::jmax (getWidth() - 80, 0), juce::jmax (r.getBottom() - 2 - chainTop, 0));

    if (titleBar != nullptr)
    {
        settingsPanel.setBounds (settingsPanel.getBounds().withHeight (getHeight()));
        pluginsPanel.setBounds (pluginsPanel.getBounds().withHeight (getHeight()));
        keepRoomBetweenPanels();
    }

    overlay.toFront (false);
}

void TrackEditor::keepRoomBetweenPanels()
{
    if (! settingsPanel.isPanelShowing() || ! pluginsPanel.isPanelShowing()
        || getWidth() - (settingsPanelWidth + pluginsPanelWidth) > 149)
        return;

    if (lastOpenedPanel != nullptr)
        lastOpenedPanel->showOrHide (false);

    lastOpenedPanel = settingsPanel.isPanelShowing() ? &settingsPanel
                    : pluginsPanel.isPanelShowing()  ? &pluginsPanel
                                                     : nullptr;
}

void TrackEditor::showSidePanel (juce::SidePanel& panel)
{
    panel.showOrHide (true);
    keepRoomBetweenPanels();
    lastOpenedPanel = &panel;
}

bool TrackEditor::isInterestedInDragSource (const SourceDetails& details)
{
    return dynamic_cast<juce::ListBox*> (details.sourceComponent.get()) != nullptr
        && details.description.toString().startsWith ("PLUGIN");
}

void TrackEditor::itemDropped (const SourceDetails& details)
{
    if (pluginsPanel.isPanelShowing() && pluginsPanel.getBounds().contains (details.localPosition))
        return;

    const auto text = details.description.toString();
    const int row = text.contains (pluginDragPrefix) ? text.fromFirstOccurrenceOf (pluginDragPrefix, false, false).getIntValue() : 0;
    const auto types = knownPlugins.getTypes();
    const auto description = juce::isPositiveAndBelow (row, types.size()) ? types.getReference (row) : juce::PluginDescription();

    addPluginAt (description, details.localPosition);
}

void TrackEditor::mouseDown (const juce::MouseEvent& e)
{
    // Every press in the window arrives here: only this editor's chain
    // background and loudspeaker select its track.
    if (e.eventComponent == chainEditor.get() || e.eventComponent == &loudspeaker)
        selectThisTrack();
}

//==============================================================================
TrackEditor::ImageToggle::ImageToggle (const char* on, const char* off)
    : onImage (on), offImage (off)
{
}

void TrackEditor::ImageToggle::paintButton (juce::Graphics& g, bool, bool)
{
    ToggleImages::draw (g, getToggleState() ? onImage : offImage, getLocalBounds().toFloat());
}

//==============================================================================
TrackEditor::TooltipBar::TooltipBar()
{
    setInterceptsMouseClicks (false, false);
    startTimer (100);
}

juce::String TrackEditor::TooltipBar::tipFor (juce::Component* under) const
{
    auto* editor = getParentComponent();

    if (under == nullptr || editor == nullptr || ! (under == editor || editor->isParentOf (under))
        || under->isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
        return client->getTooltip();

    return {};
}

void TrackEditor::TooltipBar::update()
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto newTip = source.isDragging() ? juce::String() : tipFor (source.getComponentUnderMouse());

    if (newTip != tip)
    {
        tip = newTip;
        repaint();
    }
}

void TrackEditor::TooltipBar::paint (juce::Graphics& g)
{
    // Light on the editor's dark ground, like the track's number.
    g.setFont (juce::Font ((float) getHeight() * 0.8f));
    g.setColour (DisplaySettings().colour9);
    g.drawFittedText (tip, 2, 0, getWidth() - 4, getHeight(), juce::Justification::centredLeft, 1);
}

//==============================================================================
TrackEditor::TitleBarComponent::TitleBarComponent (TrackEditor& o) : owner (o)
{
    setOpaque (true);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    burgerButton.setShape (burgerIcon(), true, true, false);
    pluginButton.setShape (pluginIcon(), true, true, false);
    burgerButton.addListener (this);
    pluginButton.addListener (this);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (burgerButton);
    addAndMakeVisible (pluginButton);
}

void TrackEditor::TitleBarComponent::updateTexts()
{
    titleLabel.setText (TRANS ("Plugin Host"), juce::dontSendNotification);
}

void TrackEditor::TitleBarComponent::paint (juce::Graphics& g)
{
    g.fillAll (DisplaySettings().colour3);
}

void TrackEditor::TitleBarComponent::resized()
{
    auto r = getLocalBounds();
    burgerButton.setBounds (r.removeFromLeft (juce::jmin (r.getWidth(), 40)).withSizeKeepingCentre (20, 20));
    pluginButton.setBounds (r.removeFromRight (juce::jmin (r.getWidth(), 40)).withSizeKeepingCentre (20, 20));
    titleLabel.setFont (juce::Font ((float) getHeight() * 0.5f));
    titleLabel.setBounds (r);
}

void TrackEditor::TitleBarComponent::buttonClicked (juce::Button* button)
{
    owner.showSidePanel (button == &burgerButton ? owner.settingsPanel : owner.pluginsPanel);
}

//==============================================================================
TrackEditor::PluginListBoxModel::PluginListBoxModel (juce::ListBox& l, juce::KnownPluginList& known)
    : list (l), knownPlugins (known)
{
}

int TrackEditor::PluginListBoxModel::getNumRows()
{
    return knownPlugins.getNumTypes();
}

void TrackEditor::PluginListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    g.fillAll (selected ? juce::Colour (0xff42a2c8) : juce::Colour (0xff263238));
    g.setColour (selected ? juce::Colours::black : juce::Colours::white);

    const auto types = knownPlugins.getTypes();

    if (juce::isPositiveAndBelow (row, types.size()))
        g.drawFittedText (types.getReference (row).name, 0, 0, width, height - 2, juce::Justification::centred, 1);

    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawRect (0, height - 1, width, 1);
}

juce::var TrackEditor::PluginListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    if (! overSelectedRow || rows.isEmpty())
        return {};

    return juce::String (pluginDragPrefix) + juce::String (rows[0]);
}

void TrackEditor::PluginListBoxModel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    list.updateContent();
}

void TrackEditor::PluginListBoxModel::mouseDown (const juce::MouseEvent& e)
{
    const int selected = list.getSelectedRow();
    overSelectedRow = selected >= 0 && list.getRowPosition (selected, true).contains (e.getEventRelativeTo (&list).getPosition());
}
