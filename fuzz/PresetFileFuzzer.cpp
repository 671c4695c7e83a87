// Feeds arbitrary preset files through read, decipher and apply. The first byte picks
// what the rest is: the raw file (the sealed-box parser and tag check), or a plaintext
// that is sealed first, so the JSON reader, the type checks and the writes to the
// shared state and the user-defaults store are reached too.
#include "core/preset/QAVExportFileHelper.h"
#include "core/state/QAVShareHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {

struct FuzzWorld {
    QTemporaryDir dir;
    QUrl file;
    FuzzWorld() {
        platform::log::setSink([](platform::log::Channel, std::string_view) {});
        platform::UserDefaults::standard().useFile(dir.filePath(QStringLiteral("defaults.ini")));
        file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("input.qav")));
    }

    void reset() {
        auto& defaults = platform::UserDefaults::standard();
        for (const QString& key : defaults.allKeys()) defaults.removeObjectForKey(key);
        QAVShareHelper::shared().resetForTesting();  // deviceName "" accepts "name":""
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzWorld world;
    if (size == 0) return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    auto& helper = QAVExportFileHelper::shared();
    if (data[0] & 1) {
        helper.encryptAndWrite(body, world.file);
    } else {
        QFile raw(world.file.toLocalFile());
        if (!raw.open(QIODevice::WriteOnly) || raw.write(body) != body.size()) return 0;
    }
    int posts = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(QStringLiteral("entranceFileSuccesName"),
                                          [&](const platform::Notification&) { ++posts; });
    const PresetImportResult result = helper.importPreset(QAVExportFileHelper::okResponse, world.file);
    center.removeObserver(token);
    // Exactly one notice for an accepted file, none for a refused one.
    if (posts != (result == PresetImportResult::accepted ? 1 : 0)) __builtin_trap();
    world.reset();
    return 0;
}
