/*
 * Places the parts of a file browser in two steps: computeLayout works out the rectangles from
 * plain numbers, touching no component, and layoutFileBrowserComponent applies them. The preview
 * takes its width from the file list alone; the top and bottom rows keep the full width.
 */
#include "app/FileBrowserLookAndFeel.h"

FileBrowserLookAndFeel::FileBrowserLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (255, 0, 0));
}

FileBrowserLookAndFeel::BrowserLayout FileBrowserLookAndFeel::computeLayout (int width, int height, bool hasPreview)
{
    constexpr int left = 20, top = 5, rowHeight = 22;
    BrowserLayout layout;

    // At 500 x 400 with a preview, w is 460 and h 390: the path box spans x 20 to 430, the button
    // 436 to 480, the preview starts at 327 and the list is 307 wide.
    int w = juce::jmax (width - 40, 0);
    const int h = juce::jmax (height - 10, 0);

    const int topRow = juce::jmin (h, rowHeight);
    layout.pathBox = { left, top, juce::jmax (w - 50, 0), topRow };
    layout.goUpButton = { left + w - 44, top, 44, topRow };

    // The top row is served first, so middle can't go negative: at height 40, h is 30 and the rows
    // get 22 and 8.
    const int bottomRow = juce::jmin (h - topRow, rowHeight);
    const int nameIndent = juce::jmin (w, 20);
    layout.fileNameBox = { left + nameIndent, top + h - bottomRow, w - nameIndent, bottomRow };

    const int middle = h - topRow - bottomRow;

    if (hasPreview)
    {
        const int previewWidth = w / 3;
        layout.preview = { left + w - previewWidth, top + topRow, previewWidth, middle };
        // Narrowed only now, as the preview's x needs the full width.
        w -= previewWidth;
    }

    layout.fileList = { left, top + topRow + 10, w, juce::jmax (middle - 20, 0) };
    return layout;
}

void FileBrowserLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                         juce::DirectoryContentsDisplayComponent* fileListComponent,
                                                         juce::FilePreviewComponent* previewComp,
                                                         juce::ComboBox* currentPathBox,
                                                         juce::TextEditor* filenameBox,
                                                         juce::Button* goUpButton)
{
    const auto layout = computeLayout (browser.getWidth(), browser.getHeight(), previewComp != nullptr);

    currentPathBox->setBounds (layout.pathBox);
    goUpButton->setBounds (layout.goUpButton);
    filenameBox->setBounds (layout.fileNameBox);

    if (previewComp != nullptr)
        previewComp->setBounds (layout.preview);

    // The list's display type is not itself a Component, hence the cast; a null list is skipped
    // too.
    if (auto* listAsComponent = dynamic_cast<juce::Component*> (fileListComponent))
        listAsComponent->setBounds (layout.fileList);
}
