#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the program's own file dialogs: a red slider thumb and the
    browser's layout (path box with the go-up button on top, the file list in
    the middle, the name box at the bottom, a preview on the right third).
*/
class FileBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FileBrowserLookAndFeel();

    void layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                     juce::DirectoryContentsDisplayComponent* fileListComponent,
                                     juce::FilePreviewComponent* previewComp,
                                     juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox,
                                     juce::Button* goUpButton) override;

    /** Where the parts of a browser of that size go. */
    struct BrowserLayout
    {
        juce::Rectangle<int> pathBox, goUpButton, fileNameBox, preview, fileList;
    };

    static BrowserLayout computeLayout (int width, int height, bool hasPreview);
};
