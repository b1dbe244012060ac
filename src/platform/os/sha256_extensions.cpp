/*
 * Hashes whole 64-byte blocks with the x86 SHA instructions, after CPUID has shown that the
 * processor has them. Built for another kind of processor, the probe answers false and the hashing
 * function leaves state as it was, so callers must ask the probe first. Between calls state is in
 * the plain order a to h, so a message may be hashed over several calls; padding it is left to the
 * caller.
 */
#include "platform/os/sha256_extensions.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define BREVLO_X86 1
#include <immintrin.h>
#ifdef _MSC_VER
#include <intrin.h>
#define SHA_TARGET
#else
#include <cpuid.h>
// Only these functions use the extensions; the rest of the program runs on any x86 processor.
#define SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#endif
#endif

namespace platform {

#ifdef BREVLO_X86
namespace {

// Fills registers in the order EAX, EBX, ECX, EDX. Leaf 7 has subleaves, so subleaf 0 is asked for
// by name.
void Cpuid(int leaf, unsigned registers[4]) {
#ifdef _MSC_VER
    int values[4];
    __cpuidex(values, leaf, 0);
    for (int i = 0; i < 4; ++i) registers[i] = static_cast<unsigned>(values[i]);
#else
    __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
#endif
}

}  // namespace

bool ProcessorHasShaExtensions() {
    static const bool has = [] {
        unsigned registers[4];
        Cpuid(0, registers);
        // Leaf 0 gives the highest leaf there is; beyond it, the bits read below would mean
        // nothing.
        if (registers[0] < 7) return false;
        Cpuid(1, registers);
        // The byte shuffles and blends around the SHA instructions need SSSE3 and SSE4.1, so all
        // three must be there.
        const bool ssse3 = registers[2] & (1u << 9), sse41 = registers[2] & (1u << 19);
        Cpuid(7, registers);
        return ssse3 && sse41 && (registers[1] & (1u << 29)) != 0;
    }();
    return has;
}

// The state is kept as the instructions want it, ABEF and CDGH; the message schedule four words
// at a time, in a ring of four.
SHA_TARGET void ShaExtensionBlocks(std::uint32_t state[8], const unsigned char* blocks, std::size_t count) {
    // SHA-256 reads its words big-endian: the bytes 61 62 63 64 must become 0x61626364.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // The names list the lanes from the highest down: state loads with a lowest, hence dcba.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i words[4];
        for (int group = 0; group < 16; ++group) {
            __m128i& w = words[group % 4];
            if (group < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)), byteSwap);
            } else {
                const __m128i& last = words[(group + 3) % 4];
                // For group 4, which makes words 16 to 19, this is words 9 to 12: the last three
                // of group 2 and the first of group 3.
                const __m128i sevenBack = _mm_alignr_epi8(last, words[(group + 2) % 4], 4);
                w = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w, words[(group + 1) % 4]), sevenBack),
                                         last);
            }
            __m128i k = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256Rounds + 4 * group)));
            // Two rounds use the low two words of k. The result is the new ABEF, while the old one
            // serves as the new CDGH, so the two variables trade roles; the second call, with the
            // high words moved down, trades them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the reordering made before the loop.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

#else

bool ProcessorHasShaExtensions() { return false; }
void ShaExtensionBlocks(std::uint32_t*, const unsigned char*, std::size_t) {}

#endif

}  // namespace platform
