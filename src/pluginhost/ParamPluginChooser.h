#pragma once

#include "app/TranslatedTexts.h"
#include "pluginhost/TableParamPluginComponent.h"

/**
    The window "Select plugin parameter" around the curve-parameter table.

    One owner: a ParamPluginChooser::Holder (the parameter strip keeps one)
    opens it, replaces it with a new one on the next open, and deletes it
    when the user closes it, so that nothing is left holding a deleted
    window. Message thread.
*/
class ParamPluginChooser : public juce::DocumentWindow,
                           public TranslatedTexts
{
public:
    /** onClose: what the close button does (the holder deletes the window). */
    ParamPluginChooser (const juce::ValueTree& tracksTree, std::function<void()> onClose);
    ~ParamPluginChooser() override;

    /** Reads the table's rows again from the project and shows them. */
    void refreshTable();

    void closeButtonPressed() override;

    /** The title and the table's Yes and No, in the current language. */
    void updateTexts() override;

    TableParamPluginComponent& getTable() noexcept { return *table; }

    /** The one owner of the chooser. */
    class Holder
    {
    public:
        /** Opens a new chooser on the project's tracks, replacing any open one. */
        ParamPluginChooser& open (const juce::ValueTree& tracksTree);

        void close() { chooser = nullptr; }
        ParamPluginChooser* getChooser() const noexcept { return chooser.get(); }

    private:
        std::unique_ptr<ParamPluginChooser> chooser;
    };

private:
    std::unique_ptr<TableParamPluginComponent> table;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamPluginChooser)
};
