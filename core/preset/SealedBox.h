#pragma once
// AES-GCM sealed boxes in their combined form: nonce (12 bytes) | ciphertext | tag
// (16 bytes), no additional authenticated data. The AES variant follows the key
// length (16, 24 or 32 bytes).
#include <QByteArray>
#include <QString>

#include <optional>

namespace preset {

inline constexpr int nonceLength = 12;
inline constexpr int tagLength = 16;
inline constexpr int sealedOverhead = nonceLength + tagLength;

struct SealResult {
    QByteArray box;  // empty on failure
    QString error;
};

struct OpenResult {
    std::optional<QByteArray> plaintext;  // absent on failure
    QString error;
};

// Seals with a fresh nonce from the operating system's random source.
SealResult seal(const QByteArray& key, const QByteArray& plaintext);

// Seals with the given nonce; only for known-answer checks.
SealResult sealWithNonce(const QByteArray& key, const QByteArray& nonce,
                         const QByteArray& plaintext);

// Checks the tag and returns the plaintext; fails on a short box, a wrong key or any
// altered byte.
OpenResult open(const QByteArray& key, const QByteArray& box);

}  // namespace preset
