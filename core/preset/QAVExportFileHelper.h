#pragma once
// Preset files: one enciphered JSON snapshot of the mixer settings. Export reads the
// shared mixer state and the user-defaults store; import writes them back when the
// file was saved from an interface of the same name, then posts
// "entranceFileSuccesName". The file dialogs and the mismatch alert live in the
// window layer (Panel/preset), which hands the dialogs' answers to exportPreset and
// importPreset.
#include <QByteArray>
#include <QJsonObject>
#include <QUrl>

enum class PresetImportResult {
    notRun,    // the dialog was cancelled or gave no file
    accepted,  // everything was written and "entranceFileSuccesName" posted
    refused,   // unreadable, undecipherable, unparsable or from another interface
};

class QAVExportFileHelper {
public:
    static QAVExportFileHelper& shared();

    // The dialog answer that means OK.
    static constexpr int okResponse = 1;

    // A real preset is about 2 KB; anything past this bound is refused unread, so a huge
    // file can neither stall the window nor fill the memory.
    static constexpr qint64 maxFileSize = 1 << 20;

    // Pads or cuts the key material to an AES key: up to 15 bytes -> 16, 16 to 23 ->
    // 24, 24 to 31 -> 32 (zero bytes appended), 32 and more -> the first 32.
    static QByteArray deriveKey(const QByteArray& material);

    // Seals the plaintext under the preset key and writes the file; prints the outcome.
    void encryptAndWrite(const QByteArray& plaintext, const QUrl& url);

    // Opens the file; empty on every failure, each failure printed. A file larger than
    // maxFileSize fails before it is deciphered.
    QJsonObject readAndDecrypt(const QUrl& url);

    // The save dialog's completion: acts only on okResponse with a file.
    void exportPreset(int response, const QUrl& url);

    // The open dialog's completion: acts only on okResponse with a file. A refusal
    // has written nothing; the caller shows the mismatch alert.
    PresetImportResult importPreset(int response, const QUrl& url);

    QAVExportFileHelper(const QAVExportFileHelper&) = delete;
    QAVExportFileHelper& operator=(const QAVExportFileHelper&) = delete;

private:
    QAVExportFileHelper() = default;
    QJsonObject makePresetDocument() const;
    bool isFromCurrentDevice(const QJsonObject& preset) const;
    void applyPreset(const QJsonObject& preset);
};
