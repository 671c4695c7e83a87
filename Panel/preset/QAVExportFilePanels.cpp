/*
 * Opens the preset dialogs without blocking: each call shows a dialog and returns, and the answer
 * arrives later through the finished signal. The handler passes the response code and the chosen
 * URL to QAVExportFileHelper. A refused import goes on to the alert, which looks up its parent
 * window at that moment.
 */
#include "Panel/preset/QAVExportFilePanels.h"

#include "Panel/translations/Translations.h"
#include "core/preset/QAVExportFileHelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>

namespace {

// The window type alone is not enough: a QDialog can be given the plain Window flag, so the cast
// rules it out as well. Null gives false.
bool isPlainWindow(const QWidget* widget) {
    return widget && widget->isVisible() && widget->windowType() == Qt::Window &&
           !qobject_cast<const QDialog*>(widget);
}

// A window of its own (no parent, not modal), answered through its finished signal.
QFileDialog* makePanel(QFileDialog::AcceptMode mode) {
    auto* panel = new QFileDialog();
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(mode);
    // Saving must accept a name that does not exist yet; opening must not.
    panel->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    panel->setNameFilter(QStringLiteral("qav (*.qav)"));
    panel->setDefaultSuffix(QStringLiteral("qav"));
    return panel;
}

// value(0) gives an empty URL when nothing is selected, where indexing an empty list would be an
// error.
QUrl chosenUrl(const QFileDialog* panel) { return panel->selectedUrls().value(0); }

}  // namespace

void QAVExportFilePanels::exportFile() {
    QFileDialog* panel = makePanel(QFileDialog::AcceptSave);
    // Runs on cancel too, so the response code goes along with the URL. With the panel as context
    // object the connection ends when the dialog is deleted.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel](int response) {
        QAVExportFileHelper::shared().exportPreset(response, chosenUrl(panel));
    });
    panel->show();
}

void QAVExportFilePanels::entranceFile() {
    QFileDialog* panel = makePanel(QFileDialog::AcceptOpen);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel](int response) {
        // Only refused raises the alert; any other result ends without a message here.
        if (QAVExportFileHelper::shared().importPreset(response, chosenUrl(panel)) ==
            PresetImportResult::refused)
            showMismatchAlert();
    });
    panel->show();
}

QMessageBox* QAVExportFilePanels::showMismatchAlert() {
    QWidget* window = mainWindow();
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Critical);
    box->setText(translations::localized("警告"));
    box->setInformativeText(translations::localized("导入的文件设备与当前设备型号不符！"));
    box->addButton(translations::localized("确定"), QMessageBox::AcceptRole);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->show();
    return box;
}

QWidget* QAVExportFilePanels::mainWindow() {
    if (QWidget* active = QApplication::activeWindow(); isPlainWindow(active)) return active;
    QWidget* firstWindow = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!isPlainWindow(widget)) continue;
        if (qobject_cast<QMainWindow*>(widget)) return widget;
        // Kept as a fallback while the loop goes on, since a QMainWindow may come later in the
        // list.
        if (!firstWindow) firstWindow = widget;
    }
    return firstWindow;
}
