// The transform product of long dense coefficient arrays: the exact integer
// product of the arrays (each coefficient taken as an unsigned 32-bit
// number) by number-theoretic transforms modulo three primes, joined by the
// Chinese remainder step and reduced mod 2^32.  A coefficient of the exact
// product is below min(n, m) * 2^64 <= 2^86, and the three primes multiply
// to more than 2^92, so the residues determine it; mod 2^32 it is the
// wrapped product that the row loops compute.
//
// The transforms work in Montgomery form: the forward one by decimation in
// frequency (natural order in, bit-reversed out), the inverse one by
// decimation in time (bit-reversed in, natural out), so that no reordering
// pass is needed between them.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "polynomial/algorithms.h"

// On x86 the butterflies have a second body for AVX2, eight words at once,
// chosen when the processor has it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define POLYTRAN_AVX2_TRANSFORM 1
#include <immintrin.h>
#endif

namespace polynomial {

namespace {

using Words = std::vector<std::uint32_t>;

// Arithmetic modulo a prime p below 2^31, in Montgomery form (x R mod p, R = 2^32).
struct Modulus {
    std::uint32_t p;
    std::uint32_t inverse;   // -1 / p mod 2^32
    std::uint32_t r_squared; // R^2 mod p

    explicit Modulus(std::uint32_t prime)
        : p(prime), inverse(NegatedInverse(prime)), r_squared(RSquared(prime)) {}

    static std::uint32_t NegatedInverse(std::uint32_t prime) {
        std::uint32_t x = prime; // Newton's iteration: correct to 3, 6, 12, 24, 48 bits
        for (int k = 0; k < 4; ++k) x *= 2u - prime * x;
        return 0u - x;
    }
    static std::uint32_t RSquared(std::uint32_t prime) {
        const std::uint64_t r = (std::uint64_t{1} << 32) % prime;
        return static_cast<std::uint32_t>(r * r % prime);
    }
    std::uint32_t Reduce(std::uint64_t t) const {
        const std::uint32_t m = static_cast<std::uint32_t>(t) * inverse;
        const auto u = static_cast<std::uint32_t>((t + static_cast<std::uint64_t>(m) * p) >> 32);
        return u >= p ? u - p : u;
    }
    std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) const {
        return Reduce(static_cast<std::uint64_t>(a) * b);
    }
    std::uint32_t Add(std::uint32_t a, std::uint32_t b) const {
        const std::uint32_t s = a + b;
        return s >= p ? s - p : s;
    }
    std::uint32_t Subtract(std::uint32_t a, std::uint32_t b) const { return a >= b ? a - b : a + p - b; }
    // Plain x (below 2^32) into Montgomery form.
    std::uint32_t In(std::uint32_t x) const { return Multiply(x, r_squared); }
    std::uint32_t Power(std::uint32_t base_in, std::uint64_t e) const { // Montgomery in, out
        std::uint32_t result = In(1);
        for (; e > 0; e >>= 1, base_in = Multiply(base_in, base_in))
            if (e & 1) result = Multiply(result, base_in);
        return result;
    }
};

// The primes, each 1 + c 2^k with k >= 25 (room for transforms of 2^25
// words), with a generator of their multiplicative group.
struct Prime {
    std::uint32_t p;
    std::uint32_t generator;
};
constexpr Prime kPrimes[3] = {{2013265921u, 31u}, {1811939329u, 13u}, {2113929217u, 5u}};

// The roots of unity of every level, in Montgomery form: roots[h + j] = w^j
// for w of order 2h and j below h, for each h (a power of two) below n; and
// the inverse ones, w^-j = -w^(h - j) since w^h = -1.  Only the top level is
// multiplied out, in eight chains a step of w^8 each; a lower level holds
// every second root of the one above it.
void Roots(const Modulus mod, std::uint32_t generator, std::size_t n, Words& roots, Words& inverse) {
    roots.assign(n, 0u);
    inverse.assign(n, 0u);
    if (n < 2) return;
    const std::size_t top = n / 2;
    std::uint32_t* __restrict level = roots.data() + top;
    const std::uint32_t w = mod.Power(mod.In(generator), (mod.p - 1) / n);
    level[0] = mod.In(1);
    for (std::size_t j = 1; j < std::min<std::size_t>(top, 8); ++j) level[j] = mod.Multiply(level[j - 1], w);
    const std::uint32_t step = mod.Power(w, 8);
    for (std::size_t j = 8; j < top; ++j) level[j] = mod.Multiply(level[j - 8], step);
    for (std::size_t h = top / 2; h >= 1; h /= 2) {
        for (std::size_t j = 0; j < h; ++j) roots[h + j] = roots[2 * h + 2 * j];
    }
    for (std::size_t h = 1; h < n; h *= 2) {
        inverse[h] = roots[h];
        for (std::size_t j = 1; j < h; ++j) inverse[h + j] = mod.p - roots[2 * h - j];
    }
}

// One level of butterflies over the n words of a, in blocks of 2h: the
// first half of each block against its second; the pointwise product; and a
// by the factor c (a plain c turns a Montgomery form plain, a Montgomery c
// the other way).  The modulus by value, so that it stays in registers while
// the words are written.
void ForwardLevelPlain(const Modulus mod, const std::uint32_t* __restrict w, std::uint32_t* __restrict a,
                       std::size_t n, std::size_t h) {
    for (std::size_t i = 0; i < n; i += 2 * h) {
        for (std::size_t j = i; j < i + h; ++j) {
            const std::uint32_t u = a[j], v = a[j + h];
            a[j] = mod.Add(u, v);
            a[j + h] = mod.Multiply(mod.Subtract(u, v), w[j - i]);
        }
    }
}
void InverseLevelPlain(const Modulus mod, const std::uint32_t* __restrict w, std::uint32_t* __restrict a,
                       std::size_t n, std::size_t h) {
    for (std::size_t i = 0; i < n; i += 2 * h) {
        for (std::size_t j = i; j < i + h; ++j) {
            const std::uint32_t u = a[j], v = mod.Multiply(a[j + h], w[j - i]);
            a[j] = mod.Add(u, v);
            a[j + h] = mod.Subtract(u, v);
        }
    }
}
void PointwisePlain(const Modulus mod, std::uint32_t* __restrict a, const std::uint32_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) a[i] = mod.Multiply(a[i], b[i]);
}
void ScalePlain(const Modulus mod, std::uint32_t* __restrict a, std::uint32_t c, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) a[i] = mod.Multiply(a[i], c);
}

#ifdef POLYTRAN_AVX2_TRANSFORM
// Eight words at once: the Montgomery product of the even and the odd
// words in 64-bit lanes, their high halves joined, then reduced below p.
struct Wide {
    __m256i p, inverse;
    __attribute__((target("avx2"))) explicit Wide(const Modulus& mod)
        : p(_mm256_set1_epi32(static_cast<int>(mod.p))),
          inverse(_mm256_set1_epi32(static_cast<int>(mod.inverse))) {}
    __attribute__((target("avx2"))) __m256i Multiply(__m256i a, __m256i b) const {
        const __m256i even = _mm256_mul_epu32(a, b);
        const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
        const __m256i even_t = _mm256_add_epi64(even, _mm256_mul_epu32(_mm256_mul_epu32(even, inverse), p));
        const __m256i odd_t = _mm256_add_epi64(odd, _mm256_mul_epu32(_mm256_mul_epu32(odd, inverse), p));
        const __m256i u = _mm256_blend_epi32(_mm256_srli_epi64(even_t, 32), odd_t, 0xAA);
        return _mm256_min_epu32(u, _mm256_sub_epi32(u, p));
    }
    __attribute__((target("avx2"))) __m256i Add(__m256i a, __m256i b) const {
        const __m256i s = _mm256_add_epi32(a, b);
        return _mm256_min_epu32(s, _mm256_sub_epi32(s, p));
    }
    __attribute__((target("avx2"))) __m256i Subtract(__m256i a, __m256i b) const {
        const __m256i d = _mm256_sub_epi32(a, b);
        return _mm256_min_epu32(d, _mm256_add_epi32(d, p));
    }
};

__attribute__((target("avx2"))) __m256i Load(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) void Store(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

__attribute__((target("avx2"))) void ForwardLevelWide(const Modulus mod, const std::uint32_t* __restrict w,
                                                      std::uint32_t* __restrict a, std::size_t n,
                                                      std::size_t h) {
    if (h < 8) return ForwardLevelPlain(mod, w, a, n, h);
    const Wide wide(mod);
    for (std::size_t i = 0; i < n; i += 2 * h) {
        for (std::size_t j = 0; j < h; j += 8) {
            const __m256i u = Load(a + i + j), v = Load(a + i + h + j);
            Store(a + i + j, wide.Add(u, v));
            Store(a + i + h + j, wide.Multiply(wide.Subtract(u, v), Load(w + j)));
        }
    }
}
__attribute__((target("avx2"))) void InverseLevelWide(const Modulus mod, const std::uint32_t* __restrict w,
                                                      std::uint32_t* __restrict a, std::size_t n,
                                                      std::size_t h) {
    if (h < 8) return InverseLevelPlain(mod, w, a, n, h);
    const Wide wide(mod);
    for (std::size_t i = 0; i < n; i += 2 * h) {
        for (std::size_t j = 0; j < h; j += 8) {
            const __m256i u = Load(a + i + j), v = wide.Multiply(Load(a + i + h + j), Load(w + j));
            Store(a + i + j, wide.Add(u, v));
            Store(a + i + h + j, wide.Subtract(u, v));
        }
    }
}
__attribute__((target("avx2"))) void PointwiseWide(const Modulus mod, std::uint32_t* __restrict a,
                                                   const std::uint32_t* b, std::size_t n) {
    if (n % 8 != 0) return PointwisePlain(mod, a, b, n);
    const Wide wide(mod);
    for (std::size_t i = 0; i < n; i += 8) Store(a + i, wide.Multiply(Load(a + i), Load(b + i)));
}
__attribute__((target("avx2"))) void ScaleWide(const Modulus mod, std::uint32_t* __restrict a,
                                               std::uint32_t c, std::size_t n) {
    const Wide wide(mod);
    const __m256i factor = _mm256_set1_epi32(static_cast<int>(c));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) Store(a + i, wide.Multiply(Load(a + i), factor));
    ScalePlain(mod, a + i, c, n - i);
}
const bool kWide = __builtin_cpu_supports("avx2");
#endif

struct Levels {
    void (*forward)(Modulus, const std::uint32_t*, std::uint32_t*, std::size_t, std::size_t);
    void (*inverse)(Modulus, const std::uint32_t*, std::uint32_t*, std::size_t, std::size_t);
    void (*pointwise)(Modulus, std::uint32_t*, const std::uint32_t*, std::size_t);
    void (*scale)(Modulus, std::uint32_t*, std::uint32_t, std::size_t);
};
Levels ChooseLevels() {
#ifdef POLYTRAN_AVX2_TRANSFORM
    if (kWide) return {ForwardLevelWide, InverseLevelWide, PointwiseWide, ScaleWide};
#endif
    return {ForwardLevelPlain, InverseLevelPlain, PointwisePlain, ScalePlain};
}

// Blocks of this many words are transformed level by level in the cache;
// longer ones split in halves after (forward) or before (inverse) their top
// level.
constexpr std::size_t kCacheBlock = 1 << 13;

void Forward(const Levels& levels, const Modulus mod, const Words& roots, std::uint32_t* a, std::size_t n) {
    if (n > kCacheBlock) {
        levels.forward(mod, roots.data() + n / 2, a, n, n / 2);
        Forward(levels, mod, roots, a, n / 2);
        Forward(levels, mod, roots, a + n / 2, n / 2);
        return;
    }
    for (std::size_t h = n / 2; h >= 1; h /= 2) levels.forward(mod, roots.data() + h, a, n, h);
}

void Inverse(const Levels& levels, const Modulus mod, const Words& roots, std::uint32_t* a, std::size_t n) {
    if (n > kCacheBlock) {
        Inverse(levels, mod, roots, a, n / 2);
        Inverse(levels, mod, roots, a + n / 2, n / 2);
        levels.inverse(mod, roots.data() + n / 2, a, n, n / 2);
        return;
    }
    for (std::size_t h = 1; h < n; h *= 2) levels.inverse(mod, roots.data() + h, a, n, h);
}

// residues[i] = (a * b)[i] mod the prime, for i below length; b null squares a.
void ResidueProduct(const Prime& prime, const std::uint32_t* a, std::int64_t n, const std::uint32_t* b,
                    std::int64_t m, std::size_t size, std::int64_t length, std::uint32_t* residues) {
    const Modulus mod(prime.p);
    const Levels levels = ChooseLevels();
    Words roots, inverse_roots;
    Roots(mod, prime.generator, size, roots, inverse_roots);
    Words fa(size, 0u), fb;
    std::copy(a, a + n, fa.begin());
    levels.scale(mod, fa.data(), mod.r_squared, static_cast<std::size_t>(n)); // into Montgomery form
    Forward(levels, mod, roots, fa.data(), size);
    if (b != nullptr) {
        fb.assign(size, 0u);
        std::copy(b, b + m, fb.begin());
        levels.scale(mod, fb.data(), mod.r_squared, static_cast<std::size_t>(m));
        Forward(levels, mod, roots, fb.data(), size);
    }
    levels.pointwise(mod, fa.data(), b != nullptr ? fb.data() : fa.data(), size);
    Inverse(levels, mod, inverse_roots, fa.data(), size);
    // Divided by size, and out of Montgomery form: by a plain factor.
    const std::uint32_t inverse_size = mod.Power(mod.In(static_cast<std::uint32_t>(size % mod.p)), mod.p - 2);
    levels.scale(mod, fa.data(), mod.Reduce(inverse_size), static_cast<std::size_t>(length));
    std::copy(fa.begin(), fa.begin() + static_cast<std::ptrdiff_t>(length), residues);
}

// a^-1 mod p, plain.
std::uint32_t InverseMod(std::uint32_t a, std::uint32_t p) {
    std::uint64_t result = 1, base = a % p;
    for (std::uint32_t e = p - 2; e > 0; e >>= 1, base = base * base % p)
        if (e & 1) result = result * base % p;
    return static_cast<std::uint32_t>(result);
}

} // namespace

void TransformProduct(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b, std::int64_t m,
                      std::uint32_t* out) {
    const std::int64_t length = n + m - 1;
    std::size_t size = 1;
    while (size < static_cast<std::size_t>(length)) size *= 2;
    const bool square = a == b || (n == m && std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof *a) == 0);
    Words r1(static_cast<std::size_t>(length)), r2(static_cast<std::size_t>(length));
    ResidueProduct(kPrimes[0], a, n, square ? nullptr : b, m, size, length, r1.data());
    ResidueProduct(kPrimes[1], a, n, square ? nullptr : b, m, size, length, r2.data());
    ResidueProduct(kPrimes[2], a, n, square ? nullptr : b, m, size, length, out); // r3 in place
    // Garner: x = x1 + p1 (x2 + p2 x3), each xi below pi, then x mod 2^32.
    const std::uint32_t p1 = kPrimes[0].p, p2 = kPrimes[1].p, p3 = kPrimes[2].p;
    const std::uint64_t inverse_p1_mod_p2 = InverseMod(p1, p2);
    const std::uint64_t inverse_p1p2_mod_p3 =
        InverseMod(static_cast<std::uint32_t>(static_cast<std::uint64_t>(p1) * p2 % p3), p3);
    const std::uint32_t p1p2 = p1 * p2; // mod 2^32
    for (std::int64_t i = 0; i < length; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::uint64_t x1 = r1[k];
        const std::uint64_t x2 = (r2[k] + p2 - x1 % p2) % p2 * inverse_p1_mod_p2 % p2;
        const std::uint64_t x12 = (x1 + p1 * x2) % p3; // x1 + p1 x2 < p1 p2 < 2^62
        const std::uint64_t x3 = (out[i] + p3 - x12) % p3 * inverse_p1p2_mod_p3 % p3;
        out[i] = static_cast<std::uint32_t>(x1) + p1 * static_cast<std::uint32_t>(x2) +
                 p1p2 * static_cast<std::uint32_t>(x3);
    }
}

} // namespace polynomial
