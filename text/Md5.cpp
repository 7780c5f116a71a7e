/*
 * Hashes the bytes in one pass with nettle and spells the digest out as hexadecimal text.
 */
#include "Md5.h"

#include <nettle/md5.h>

namespace tradeshell {

std::string Md5UpperHex(std::string_view bytes)
{
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * sizeof digest);
    for (uint8_t byte : digest) {
        // High half first, so byte 0xA7 becomes "A7" and leading zeros stay.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

} // namespace tradeshell
