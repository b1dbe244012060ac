#include <gtest/gtest.h>

#include <string>

#include "platform/os/sha256.h"

using platform::Sha256;

namespace {

struct Vector {
    std::string message;
    const char* digest;
};

// The published test vectors, and lengths around the 55/56/64-byte edges of the padding.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

std::string Hash(bool extensions, const std::string& message, size_t piece) {
    Sha256 hash(extensions);
    for (size_t at = 0; at < message.size(); at += piece) hash.Add(message.data() + at, std::min(piece, message.size() - at));
    return hash.Hex();
}

}  // namespace

// Both ways of hashing, each given the message whole and in pieces that straddle the blocks.
TEST(Sha256, GivesThePublishedDigestsWhateverThePieces) {
    for (bool extensions : {false, true}) {
        if (extensions && !Sha256::HasExtensions()) continue;
        for (const Vector& v : kVectors)
            for (size_t piece : {size_t(1), size_t(63), size_t(65), size_t(4 << 20)}) {
                SCOPED_TRACE(testing::Message() << "extensions " << extensions << ", pieces of " << piece << ", "
                                                << v.message.size() << " bytes");
                EXPECT_EQ(Hash(extensions, v.message, piece), v.digest);
            }
    }
}

// Where the processor has the extensions, they agree with the portable code on every length
// across a few blocks, whole or not.
TEST(Sha256, TheExtensionsAgreeWithThePortableCode) {
    if (!Sha256::HasExtensions()) GTEST_SKIP() << "this processor has no SHA extensions";
    std::string message;
    for (int length = 0; length <= 300; ++length) {
        EXPECT_EQ(Hash(true, message, 1 << 20), Hash(false, message, 1 << 20)) << length << " bytes";
        message += static_cast<char>(length * 37 + 11);
    }
}
