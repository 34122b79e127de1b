/*
 * Supplies one fixed table that pairs each control's object name with the name and description
 * spoken for it. The table is built on the first call, and later callers get a const reference to
 * the same vector. Its entries hold only pointers to string literals, which stay valid for the
 * whole run.
 */
#include "workbench/control_descriptions.h"

const std::vector<ControlDescription>& WorkbenchControlDescriptions() {
  // Entry order carries meaning: destinationLabel, for one, stands directly before
  // destinationField. A new control therefore belongs at its place on screen, not at the end of
  // the table. Static initialisation runs once, even if two threads make the first call together.
  static const std::vector<ControlDescription> descriptions{
      {"selectFilesButton", "Select files", "Adds damaged .odg drawings to the list"},
      {"removeFilesButton", "Remove files", "Removes the selected drawings from the list"},
      {"repairFilesButton", "Repair files", "Salvages the contents of every listed drawing"},
      {"previewLabel", "File preview:", "Heading of the preview"},
      {"fileList", "Damaged files", "The drawings to repair; selecting one shows its preview"},
      {"previewPane", "File preview", "The thumbnail or first picture salvaged from the selected drawing"},
      {"destinationLabel", "Destination", "Heading of the destination folder field"},
      {"destinationField", "Destination folder", "The folder the repaired drawings are saved in; a folder can be dropped here"},
      {"browseButton", "Browse folder", "Chooses the destination folder"},
      {"saveButton", "Save", "Saves the repaired drawings into the destination folder"},
      {"mediaCheckBox", "Extract Media", "Also copies the pictures of each drawing into a folder beside it"},
      {"logPane", "Log", "What the last repair or save did, one line per step"},
      {"fileProgressLabel", "File progress", "Heading of the file progress bar"},
      {"fileProgressBar", "File progress", "Progress over the entries of the drawing being repaired"},
      {"totalProgressLabel", "Total files progress", "Heading of the total progress bar"},
      {"totalProgressBar", "Total files progress", "Progress over all listed drawings"},
      {"instructionArea", "Instructions", "What to do next"},
      {"stopButton", "Stop", "Stops the running repair or save"},
      {"exitButton", "Exit", "Ends Odrevo"},
  };
  return descriptions;
}
