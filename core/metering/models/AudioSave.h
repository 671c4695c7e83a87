#pragma once
// Holder of an audio-file handle with its client and source stream formats and the
// converter between them.
#include "core/metering/models/AudioConverter.h"

#include <QObject>

class AudioSave : public QObject {
    Q_OBJECT

public:
    explicit AudioSave(QObject* parent = nullptr) : QObject(parent) {}

    platform::audio::AudioStreamBasicDescription clientFormat{};
    platform::audio::AudioStreamBasicDescription sourceFormat{};
    const std::unique_ptr<AudioConverter> conver = std::make_unique<AudioConverter>();
    audio_models::AudioFileId fileId = nullptr;
};
