#pragma once
// The save and open dialogs of the preset files and the alert shown when a preset is
// refused. The file work itself is QAVExportFileHelper's; these only ask the user.
class QMessageBox;
class QWidget;

class QAVExportFilePanels {
public:
    // Asks where to save a preset ("qav" files) and saves it there on OK.
    static void exportFile();

    // Asks for a preset ("qav" files) and loads it on OK; a refused file brings up
    // the mismatch alert.
    static void entranceFile();

    // Window-modal on the main window; application-modal when no main window is shown.
    // The box deletes itself when dismissed.
    static QMessageBox* showMismatchAlert();

    // The window the alert belongs to: the active window, else a shown main window,
    // else any shown window that is not a dialog; null when there is none.
    static QWidget* mainWindow();
};
