/*
 * Seals and opens AES-GCM boxes through OpenSSL's EVP calls. seal draws a random nonce and hands
 * over to sealWithNonce, which writes nonce, ciphertext and tag into one buffer; open takes that
 * layout apart and gives the plaintext back once the tag has verified. Both directions choose the
 * cipher by key length and feed the data through runSlices. A context lives for one call, so calls
 * share no state of this code, and a failure returns an error text with no data.
 */
#include "core/preset/SealedBox.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace preset {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Null for any other length. Callers test for it before the key is used, because EVP takes the
// number of key bytes to read from the cipher and not from the array.
const EVP_CIPHER* cipherForKey(const QByteArray& key) {
    switch (key.size()) {
    case 16: return EVP_aes_128_gcm();
    case 24: return EVP_aes_192_gcm();
    case 32: return EVP_aes_256_gcm();
    default: return nullptr;
    }
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

// EVP takes int lengths, so long inputs go through in slices.
constexpr qsizetype sliceLength = 1 << 20;

// An input of 2.5 MiB goes through as 1 MiB, 1 MiB and 0.5 MiB. GCM gives out as many bytes as it
// takes in, so one offset serves both buffers; any other count is treated as a failure. An empty
// input makes no update call and succeeds.
template <typename Update>
bool runSlices(const char* in, qsizetype length, unsigned char* out, Update update) {
    qsizetype done = 0;
    while (done < length) {
        const int n = static_cast<int>(std::min(sliceLength, length - done));
        int written = 0;
        if (update(out + done, &written, reinterpret_cast<const unsigned char*>(in) + done, n) != 1 ||
            written != n)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

SealResult sealWithNonce(const QByteArray& key, const QByteArray& nonce,
                         const QByteArray& plaintext) {
    const EVP_CIPHER* cipher = cipherForKey(key);
    if (!cipher) return {{}, QStringLiteral("the key has an invalid length")};
    if (nonce.size() != nonceLength) return {{}, QStringLiteral("the nonce has an invalid length")};
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // The order is fixed: the cipher first, then the nonce length, which needs a cipher, and last
    // the key and nonce, which are read at the lengths set before.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return {{}, QStringLiteral("the cipher could not be set up")};

    // For 100 bytes of plaintext the box has 128: nonce at 0, ciphertext at 12, tag at 112.
    QByteArray box(sealedOverhead + plaintext.size(), '\0');
    std::copy(nonce.begin(), nonce.end(), box.begin());
    unsigned char* out = bytes(box) + nonceLength;
    const auto update = [&](unsigned char* o, int* w, const unsigned char* i, int n) {
        return EVP_EncryptUpdate(ctx.get(), o, w, i, n);
    };
    int finalLength = 0;
    // The tag exists only after the final call, which itself writes no bytes in GCM, so the tag
    // goes right behind the ciphertext.
    if (!runSlices(plaintext.constData(), plaintext.size(), out, update) ||
        EVP_EncryptFinal_ex(ctx.get(), out + plaintext.size(), &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagLength,
                            out + plaintext.size()) != 1)
        return {{}, QStringLiteral("sealing failed")};
    return {box, {}};
}

SealResult seal(const QByteArray& key, const QByteArray& plaintext) {
    // GCM breaks down when a nonce repeats under the same key, so each box gets a fresh one and
    // none is made when the random source fails.
    QByteArray nonce(nonceLength, '\0');
    if (RAND_bytes(bytes(nonce), nonceLength) != 1)
        return {{}, QStringLiteral("no random nonce could be drawn")};
    return sealWithNonce(key, nonce, plaintext);
}

OpenResult open(const QByteArray& key, const QByteArray& box) {
    // Tested first, since the nonce and tag are read at fixed places below. Exactly 28 bytes is
    // valid: a sealed empty plaintext.
    if (box.size() < sealedOverhead)
        return {std::nullopt, QStringLiteral("the data is too short for a sealed box (%1 bytes, at least %2 needed)")
                                  .arg(box.size())
                                  .arg(sealedOverhead)};
    const EVP_CIPHER* cipher = cipherForKey(key);
    if (!cipher) return {std::nullopt, QStringLiteral("the key has an invalid length")};
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceLength, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(box)) != 1)
        return {std::nullopt, QStringLiteral("the cipher could not be set up")};

    const qsizetype length = box.size() - sealedOverhead;
    QByteArray plaintext(length, '\0');
    const auto update = [&](unsigned char* o, int* w, const unsigned char* i, int n) {
        return EVP_DecryptUpdate(ctx.get(), o, w, i, n);
    };
    QByteArray tag = box.right(tagLength);
    int finalLength = 0;
    // The tag must be set before the final call, which compares it. Until that succeeds the
    // decrypted bytes are unverified, so on failure they are dropped with the buffer.
    const bool opened =
        runSlices(box.constData() + nonceLength, length, bytes(plaintext), update) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLength, bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), bytes(plaintext) + length, &finalLength) == 1;
    if (!opened)
        return {std::nullopt,
                QStringLiteral("authentication failed: the data was altered or sealed with another key")};
    return {plaintext, {}};
}

}  // namespace preset
