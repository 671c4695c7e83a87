// The preset dialogs and the mismatch alert, offscreen.
#include "Panel/preset/QAVExportFilePanels.h"

#include "core/preset/QAVExportFileHelper.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMessageBox>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Takes visible windows only, so a dialog that was answered but is not deleted yet does not count.
// T must be a class with Q_OBJECT, as qobject_cast needs it.
template <typename T>
QList<T*> shownWindows() {
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<T*>(widget); typed && typed->isVisible()) found << typed;
    return found;
}

void closeAllWindows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
    QApplication::processEvents();
    // close() may only post a deletion, and processEvents() does not carry out deferred deletes
    // when no event loop is running; sendPostedEvents for that event type does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PresetPanels : public ::testing::Test {
protected:
    void SetUp() override {
        // The name a preset has to carry to be accepted: the tests write one file with this name
        // and one with another.
        QAVShareHelper::shared().deviceName = QStringLiteral("Plovik One");
        platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("entranceFileSuccesName"), [this](const platform::Notification&) { ++posts; });
    }
    void TearDown() override { closeAllWindows(); }

    QString path(const QString& name) const { return clean.dir() + QLatin1Char('/') + name; }

    // Goes through the program's own writer, so the dialog later reads a file in the format it
    // produces. The rate serves as a marker: 192000Hz in the shared state shows that the preset
    // was taken.
    void writePreset(const QString& file, const QString& name) {
        const QJsonObject preset{{"name", name}, {"sampleRate", "192000Hz"}};
        QAVExportFileHelper::shared().encryptAndWrite(QJsonDocument(preset).toJson(QJsonDocument::Compact),
                                                      QUrl::fromLocalFile(file));
    }

    // Answers the one dialog that is shown with OK on the given file, or cancels it.
    static void answerPanel(const QString& file, bool ok) {
        const QList<QFileDialog*> panels = shownWindows<QFileDialog>();
        ASSERT_EQ(panels.size(), 1);
        QFileDialog* panel = panels.first();
        EXPECT_EQ(panel->nameFilters(), QStringList{QStringLiteral("qav (*.qav)")});
        EXPECT_EQ(panel->parentWidget(), nullptr);  // a window of its own
        EXPECT_EQ(panel->windowModality(), Qt::NonModal);
        if (!ok) return panel->reject();
        panel->selectFile(file);
        // accept() is a protected slot, so it is called by name through the meta-object. The
        // direct connection runs it before the helper returns, and callers can look at the file or
        // the shared state right after.
        QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);  // as the OK button does
    }

    testing_support::CleanState clean;
    testing_support::LogCapture log;
    int posts = 0;
};

TEST_F(PresetPanels, SaveDialogWritesTheChosenFileOnOkOnly) {
    QAVExportFilePanels::exportFile();
    answerPanel(path(QStringLiteral("cancelled.qav")), false);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("cancelled.qav"))));

    QAVExportFilePanels::exportFile();
    EXPECT_EQ(shownWindows<QFileDialog>().first()->acceptMode(), QFileDialog::AcceptSave);
    answerPanel(path(QStringLiteral("saved")), true);  // the qav suffix is added
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("saved.qav"))));
    EXPECT_NE(log.standardOutput().find("File encrypted successfully."), std::string::npos);
}

TEST_F(PresetPanels, OpenDialogLoadsAMatchingFileWithoutAnAlert) {
    const QString file = path(QStringLiteral("ok.qav"));
    writePreset(file, QStringLiteral("Plovik One"));
    QAVExportFilePanels::entranceFile();
    EXPECT_EQ(shownWindows<QFileDialog>().first()->fileMode(), QFileDialog::ExistingFile);
    answerPanel(file, true);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(QAVShareHelper::shared().sampleRate, QStringLiteral("192000Hz"));
    EXPECT_TRUE(shownWindows<QMessageBox>().isEmpty());
}

TEST_F(PresetPanels, RefusedFileShowsTheAlertOnTheMainWindow) {
    QMainWindow window;
    // Shown before the preset is opened, because the alert has to attach to this window.
    window.show();
    const QString file = path(QStringLiteral("other.qav"));
    writePreset(file, QStringLiteral("Another Box"));
    QAVExportFilePanels::entranceFile();
    answerPanel(file, true);

    const QList<QMessageBox*> boxes = shownWindows<QMessageBox>();
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), QStringLiteral("警告"));  // no translator: the keys themselves
    EXPECT_EQ(box->informativeText(), QStringLiteral("导入的文件设备与当前设备型号不符！"));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("确定"));
    EXPECT_EQ(posts, 0);
    // Still empty: the 192000Hz of the refused file must not reach the shared state.
    EXPECT_EQ(QAVShareHelper::shared().sampleRate, QString());

    box->buttons().first()->click();
    // No event loop runs here, so a deletion posted by the click is carried out by hand; box must
    // not be used after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownWindows<QMessageBox>().isEmpty());
}

TEST_F(PresetPanels, AlertWithoutAMainWindowIsApplicationModal) {
    // The alert is returned while still open, so the test does not block. With no main window to
    // be modal to, it has to hold up the whole application.
    QMessageBox* box = QAVExportFilePanels::showMismatchAlert();
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
}

// Returns "<context>|<key>" so the test sees which context and key were looked up.
class RecordingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(source);
    }
    // A QTranslator with no loaded file counts as empty; the override makes Qt treat this one as
    // having texts.
    bool isEmpty() const override { return false; }
};

TEST_F(PresetPanels, AlertTextsGoThroughTheTranslations) {
    RecordingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QMessageBox* box = QAVExportFilePanels::showMismatchAlert();
    // The texts are looked up while the alert is built, so the translator can go before they are
    // compared.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(box->text(), QStringLiteral("Plovik|警告"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Plovik|导入的文件设备与当前设备型号不符！"));
    EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("Plovik|确定"));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks the platform plugin when constructed. A
    // platform set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
