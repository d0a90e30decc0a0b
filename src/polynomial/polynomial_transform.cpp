// The transform product of long dense coefficient arrays: the exact integer
// product of the arrays (each coefficient taken as an unsigned 32-bit
// number) by number-theoretic transforms modulo three primes, joined by the
// Chinese remainder step and reduced mod 2^32.  A coefficient of the exact
// product is below min(n, m) * 2^64 <= 2^86, and the three primes multiply
// to more than 2^92, so the residues determine it; mod 2^32 it is the
// wrapped product that the row loops compute.
//
// The forward transforms by decimation in frequency, the inverse one by
// decimation in time, so that no reordering pass is needed between them;
// the Chinese remainder step reads the inverse transforms where they lie.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "polynomial/algorithms.h"

// On x86 the butterflies have a second body for AVX2, eight words at once,
// chosen when the processor has it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define POLYTRAN_AVX2_TRANSFORM 1
#include <immintrin.h>
#endif

namespace polynomial {

namespace {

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

// The primes, each 1 + c 2^k with k >= 25 and c a multiple of 3 (room for
// transforms of 2^25 words and of 3 2^k), with a generator of their
// multiplicative group.
struct Prime {
    std::uint32_t p;
    std::uint32_t generator;
};
constexpr Prime kPrimes[3] = {{2013265921u, 31u}, {1811939329u, 13u}, {2113929217u, 5u}};

// to[j] = w^j for j below n, in eight chains a step of w^8 each.
void Powers(const Modulus mod, std::uint32_t w, std::size_t n, std::uint32_t* __restrict to) {
    to[0] = mod.In(1);
    for (std::size_t j = 1; j < std::min<std::size_t>(n, 8); ++j) to[j] = mod.Multiply(to[j - 1], w);
    const std::uint32_t step = mod.Power(w, 8);
    for (std::size_t j = 8; j < n; ++j) to[j] = mod.Multiply(to[j - 8], step);
}

// The roots of unity of every level, in Montgomery form: roots[h + j] = w^j
// for w of order 2h and j below h, for each h (a power of two) below n; the
// entries do not depend on n, only how many there are.  Only the top level
// is multiplied out; a lower level holds every second root of the one above
// it.
void Roots(const Modulus mod, std::uint32_t generator, std::size_t n, std::uint32_t* roots) {
    if (n < 2) return;
    const std::size_t top = n / 2;
    Powers(mod, mod.Power(mod.In(generator), (mod.p - 1) / n), top, roots + top);
    for (std::size_t h = top / 2; h >= 1; h /= 2) {
        for (std::size_t j = 0; j < h; ++j) roots[h + j] = roots[2 * h + 2 * j];
    }
}

// The transforms.  The forward one by decimation in frequency takes the
// coefficients in natural order and leaves the transform in bit-reversed
// order (the wide path: in another fixed order within each 16 words, which
// only the pointwise product sees); the inverse one by decimation in time
// undoes that order.  Both use the same roots, so the inverse one yields
// size * c[-j mod size] at j for the cyclic product c, which the Chinese
// remainder step reads backwards.
//
// The values are plain residues below p throughout: a Montgomery product by
// a root in Montgomery form keeps a plain value plain.  The pointwise
// product multiplies by R^2 / size as well, which takes out both Montgomery
// divisions by R and the factor size.
//
// The first level reads the coefficients (any 32-bit words, n of them, zero
// beyond), reduced below p; the others work in place over blocks of 2h
// words: the first half of each block against its second.  The modulus by
// value, so that it stays in registers while the words are written.
std::uint32_t Reduced(const Modulus mod, std::uint32_t x) { // x < 2^32 < 3p
    x = x >= mod.p ? x - mod.p : x;
    return x >= mod.p ? x - mod.p : x;
}
void ForwardFirstPlain(const Modulus mod, const std::uint32_t* __restrict w, const std::uint32_t* source,
                       std::size_t n, std::uint32_t* __restrict a, std::size_t size) {
    const std::size_t h = size / 2;
    for (std::size_t j = 0; j < h; ++j) {
        const std::uint32_t u = j < n ? Reduced(mod, source[j]) : 0u;
        const std::uint32_t v = j + h < n ? Reduced(mod, source[j + h]) : 0u;
        a[j] = mod.Add(u, v);
        a[j + h] = mod.Multiply(mod.Subtract(u, v), w[j]);
    }
}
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
// The levels below 8 (from top down, those below the top level), which the
// wide path does in registers.
void ForwardLowPlain(const Modulus mod, const std::uint32_t* roots, std::uint32_t* a, std::size_t n,
                     std::size_t top) {
    for (std::size_t h = std::min<std::size_t>(top, 4); h >= 1; h /= 2)
        ForwardLevelPlain(mod, roots + h, a, n, h);
}
void InverseLowPlain(const Modulus mod, const std::uint32_t* roots, std::uint32_t* a, std::size_t n) {
    for (std::size_t h = 1; h <= 4 && h < n; h *= 2) InverseLevelPlain(mod, roots + h, a, n, h);
}
// Lengths 3M: the level of thirds, x_k = word j + kM for k = 0, 1, 2 (from
// the coefficients, as the first level reads them), to x0 + x1 + x2,
// (x0 - x2 + u (x1 - x2)) W^j and (x0 - x1 - u (x1 - x2)) W^2j, for u the
// cube root of unity and W the root of order 3M (twiddles: W^j, then W^2j,
// M each); the transforms of length M of each third follow.  The inverse
// one undoes it after their inverse transforms.
void ForwardThirdsPlain(const Modulus mod, const std::uint32_t* twiddles, std::uint32_t u,
                        const std::uint32_t* source, std::size_t n, std::uint32_t* __restrict t,
                        std::size_t third) {
    auto x = [&](std::size_t i) { return i < n ? Reduced(mod, source[i]) : 0u; };
    for (std::size_t j = 0; j < third; ++j) {
        const std::uint32_t x0 = x(j), x1 = x(j + third), x2 = x(j + 2 * third);
        const std::uint32_t d = mod.Multiply(mod.Subtract(x1, x2), u);
        t[j] = mod.Add(mod.Add(x0, x1), x2);
        t[j + third] = mod.Multiply(mod.Add(mod.Subtract(x0, x2), d), twiddles[j]);
        t[j + 2 * third] = mod.Multiply(mod.Subtract(mod.Subtract(x0, x1), d), twiddles[third + j]);
    }
}
void InverseThirdsPlain(const Modulus mod, const std::uint32_t* twiddles, std::uint32_t u,
                        std::uint32_t* __restrict y, std::size_t third) {
    for (std::size_t j = 0; j < third; ++j) {
        const std::uint32_t z = y[j], v1 = mod.Multiply(y[j + third], twiddles[j]);
        const std::uint32_t v2 = mod.Multiply(y[j + 2 * third], twiddles[third + j]);
        const std::uint32_t d = mod.Multiply(mod.Subtract(v1, v2), u);
        y[j] = mod.Add(mod.Add(z, v1), v2);
        y[j + third] = mod.Add(mod.Subtract(z, v2), d);
        y[j + 2 * third] = mod.Subtract(mod.Subtract(z, v1), d);
    }
}
void PointwisePlain(const Modulus mod, std::uint32_t* __restrict a, const std::uint32_t* b, std::size_t n,
                    std::uint32_t c) {
    for (std::size_t i = 0; i < n; ++i) a[i] = mod.Multiply(mod.Multiply(a[i], b[i]), c);
}

// The Chinese remainder step (Garner's): from the residues x1, x2, x3 of a
// coefficient x < p1 p2 p3, x = x1 + p1 (x2' + p2 x3') with x2' below p2 and
// x3' below p3, and so x mod 2^32.  The constants in Montgomery form, so
// that the Montgomery products are plain.
struct Garner {
    Modulus m2, m3;
    std::uint32_t p1, p1p2;     // p1 and p1 p2 mod 2^32
    std::uint32_t inverse_p1;   // 1 / p1 mod p2
    std::uint32_t p1_mod_p3;    // p1 mod p3
    std::uint32_t inverse_p1p2; // 1 / (p1 p2) mod p3
    Garner();
    std::uint32_t Join(std::uint32_t x1, std::uint32_t x2, std::uint32_t x3) const {
        const std::uint32_t x1_mod_p2 = x1 >= m2.p ? x1 - m2.p : x1; // p1 < 2 p2
        const std::uint32_t y2 = m2.Multiply(m2.Subtract(x2, x1_mod_p2), inverse_p1);
        const std::uint32_t x12 = m3.Add(x1, m3.Multiply(y2, p1_mod_p3)); // p1 < p3
        const std::uint32_t y3 = m3.Multiply(m3.Subtract(x3, x12), inverse_p1p2);
        return x1 + p1 * y2 + p1p2 * y3;
    }
};

// a^-1 mod p, plain.
std::uint32_t InverseMod(std::uint32_t a, std::uint32_t p) {
    std::uint64_t result = 1, base = a % p;
    for (std::uint32_t e = p - 2; e > 0; e >>= 1, base = base * base % p)
        if (e & 1) result = result * base % p;
    return static_cast<std::uint32_t>(result);
}

Garner::Garner()
    : m2(kPrimes[1].p), m3(kPrimes[2].p), p1(kPrimes[0].p), p1p2(kPrimes[0].p * kPrimes[1].p),
      inverse_p1(m2.In(InverseMod(kPrimes[0].p, m2.p))), p1_mod_p3(m3.In(kPrimes[0].p % m3.p)),
      inverse_p1p2(m3.In(InverseMod(
          static_cast<std::uint32_t>(static_cast<std::uint64_t>(kPrimes[0].p) * kPrimes[1].p % m3.p),
          m3.p))) {}

// out[i] for i below length from the inverse transforms y1, y2, y3 (size
// words each), which hold coefficient i at (size - i) mod size.
void JoinPlain(const Garner& g, const std::uint32_t* r1, const std::uint32_t* r2, const std::uint32_t* r3,
               std::size_t size, std::uint32_t* out, std::size_t from, std::size_t length) {
    for (std::size_t i = from; i < length; ++i) {
        const std::size_t j = i == 0 ? 0 : size - i;
        out[i] = g.Join(r1[j], r2[j], r3[j]);
    }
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
        return Below(u);
    }
    // u below 2p, to below p.
    __attribute__((target("avx2"))) __m256i Below(__m256i u) const {
        return _mm256_min_epu32(u, _mm256_sub_epi32(u, p));
    }
    __attribute__((target("avx2"))) __m256i Add(__m256i a, __m256i b) const {
        return Below(_mm256_add_epi32(a, b));
    }
    __attribute__((target("avx2"))) __m256i Subtract(__m256i a, __m256i b) const {
        const __m256i d = _mm256_sub_epi32(a, b);
        return _mm256_min_epu32(d, _mm256_add_epi32(d, p));
    }
    // u and v to u + v and (u - v) w.
    __attribute__((target("avx2"))) void Forward(__m256i& u, __m256i& v, __m256i w) const {
        const __m256i d = Subtract(u, v);
        u = Add(u, v);
        v = Multiply(d, w);
    }
    // u and v to u + v w and u - v w.
    __attribute__((target("avx2"))) void Inverse(__m256i& u, __m256i& v, __m256i w) const {
        const __m256i t = Multiply(v, w);
        v = Subtract(u, t);
        u = Add(u, t);
    }
};

__attribute__((target("avx2"))) __m256i Load(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__attribute__((target("avx2"))) void Store(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// Words i to i + 7 of source (n long, zero beyond), reduced below p.
__attribute__((target("avx2"))) __m256i LoadReduced(const Wide& wide, const std::uint32_t* source,
                                                    std::size_t n, std::size_t i) {
    if (i >= n) return _mm256_setzero_si256();
    __m256i x;
    if (i + 8 <= n) {
        x = Load(source + i);
    } else {
        std::uint32_t part[8] = {};
        std::copy(source + i, source + n, part);
        x = Load(part);
    }
    return wide.Below(wide.Below(x));
}

__attribute__((target("avx2"))) void ForwardFirstWide(const Modulus mod, const std::uint32_t* __restrict w,
                                                      const std::uint32_t* source, std::size_t n,
                                                      std::uint32_t* __restrict a, std::size_t size) {
    const std::size_t h = size / 2;
    if (h < 8) return ForwardFirstPlain(mod, w, source, n, a, size);
    const Wide wide(mod);
    for (std::size_t j = 0; j < h; j += 8) {
        __m256i u = LoadReduced(wide, source, n, j), v = LoadReduced(wide, source, n, j + h);
        wide.Forward(u, v, Load(w + j));
        Store(a + j, u);
        Store(a + j + h, v);
    }
}
__attribute__((target("avx2"))) void ForwardLevelWide(const Modulus mod, const std::uint32_t* __restrict w,
                                                      std::uint32_t* __restrict a, std::size_t n,
                                                      std::size_t h) {
    const Wide wide(mod);
    for (std::size_t i = 0; i < n; i += 2 * h) {
        for (std::size_t j = 0; j < h; j += 8) {
            __m256i u = Load(a + i + j), v = Load(a + i + h + j);
            wide.Forward(u, v, Load(w + j));
            Store(a + i + j, u);
            Store(a + i + h + j, v);
        }
    }
}
__attribute__((target("avx2"))) void InverseLevelWide(const Modulus mod, const std::uint32_t* __restrict w,
                                                      std::uint32_t* __restrict a, std::size_t n,
                                                      std::size_t h) {
    const Wide wide(mod);
    for (std::size_t i = 0; i < n; i += 2 * h) {
        for (std::size_t j = 0; j < h; j += 8) {
            __m256i u = Load(a + i + j), v = Load(a + i + h + j);
            wide.Inverse(u, v, Load(w + j));
            Store(a + i + j, u);
            Store(a + i + h + j, v);
        }
    }
}
// The levels 4, 2 and 1 over 16 words (blocks a and b of eight) at a time,
// the halves of each butterfly brought into two registers by shuffles: for
// level 4 the 128-bit halves, for level 2 the 64-bit pairs, for level 1 the
// even and odd words.  The forward levels leave the words in that last
// arrangement; the inverse ones start from it and put them back.
struct LowRoots {
    __m256i w4, w2;
    __attribute__((target("avx2"))) explicit LowRoots(const std::uint32_t* roots)
        : w4(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(roots + 4)))),
          w2(_mm256_set_epi32(static_cast<int>(roots[3]), static_cast<int>(roots[2]),
                              static_cast<int>(roots[3]), static_cast<int>(roots[2]),
                              static_cast<int>(roots[3]), static_cast<int>(roots[2]),
                              static_cast<int>(roots[3]), static_cast<int>(roots[2]))) {}
};
__attribute__((target("avx2"))) __m256i Evens(__m256i x, __m256i y) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(y), _MM_SHUFFLE(2, 0, 2, 0)));
}
__attribute__((target("avx2"))) __m256i Odds(__m256i x, __m256i y) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(y), _MM_SHUFFLE(3, 1, 3, 1)));
}
__attribute__((target("avx2"))) void ForwardLowWide(const Modulus mod, const std::uint32_t* roots,
                                                    std::uint32_t* a, std::size_t n, std::size_t top) {
    if (n < 16 || top < 4) return ForwardLowPlain(mod, roots, a, n, top);
    const Wide wide(mod);
    const LowRoots low(roots);
    for (std::size_t i = 0; i < n; i += 16) {
        const __m256i a0 = Load(a + i), b0 = Load(a + i + 8);
        __m256i u = _mm256_permute2x128_si256(a0, b0, 0x20), v = _mm256_permute2x128_si256(a0, b0, 0x31);
        wide.Forward(u, v, low.w4);
        __m256i x = _mm256_unpacklo_epi64(u, v), y = _mm256_unpackhi_epi64(u, v);
        wide.Forward(x, y, low.w2);
        const __m256i even = Evens(x, y), odd = Odds(x, y);
        Store(a + i, wide.Add(even, odd));
        Store(a + i + 8, wide.Subtract(even, odd));
    }
}
__attribute__((target("avx2"))) void InverseLowWide(const Modulus mod, const std::uint32_t* roots,
                                                    std::uint32_t* a, std::size_t n) {
    if (n < 16) return InverseLowPlain(mod, roots, a, n);
    const Wide wide(mod);
    const LowRoots low(roots);
    for (std::size_t i = 0; i < n; i += 16) {
        const __m256i even = Load(a + i), odd = Load(a + i + 8);
        const __m256i p = wide.Add(even, odd), q = wide.Subtract(even, odd);
        __m256i x = _mm256_unpacklo_epi32(p, q), y = _mm256_unpackhi_epi32(p, q);
        wide.Inverse(x, y, low.w2);
        __m256i u = _mm256_unpacklo_epi64(x, y), v = _mm256_unpackhi_epi64(x, y);
        wide.Inverse(u, v, low.w4);
        Store(a + i, _mm256_permute2x128_si256(u, v, 0x20));
        Store(a + i + 8, _mm256_permute2x128_si256(u, v, 0x31));
    }
}
__attribute__((target("avx2"))) void ForwardThirdsWide(const Modulus mod, const std::uint32_t* twiddles,
                                                       std::uint32_t u, const std::uint32_t* source,
                                                       std::size_t n, std::uint32_t* __restrict t,
                                                       std::size_t third) {
    if (third % 8 != 0) return ForwardThirdsPlain(mod, twiddles, u, source, n, t, third);
    const Wide wide(mod);
    const __m256i root = _mm256_set1_epi32(static_cast<int>(u));
    for (std::size_t j = 0; j < third; j += 8) {
        const __m256i x0 = LoadReduced(wide, source, n, j), x1 = LoadReduced(wide, source, n, j + third);
        const __m256i x2 = LoadReduced(wide, source, n, j + 2 * third);
        const __m256i d = wide.Multiply(wide.Subtract(x1, x2), root);
        Store(t + j, wide.Add(wide.Add(x0, x1), x2));
        Store(t + j + third, wide.Multiply(wide.Add(wide.Subtract(x0, x2), d), Load(twiddles + j)));
        Store(t + j + 2 * third,
              wide.Multiply(wide.Subtract(wide.Subtract(x0, x1), d), Load(twiddles + third + j)));
    }
}
__attribute__((target("avx2"))) void InverseThirdsWide(const Modulus mod, const std::uint32_t* twiddles,
                                                       std::uint32_t u, std::uint32_t* __restrict y,
                                                       std::size_t third) {
    if (third % 8 != 0) return InverseThirdsPlain(mod, twiddles, u, y, third);
    const Wide wide(mod);
    const __m256i root = _mm256_set1_epi32(static_cast<int>(u));
    for (std::size_t j = 0; j < third; j += 8) {
        const __m256i z = Load(y + j), v1 = wide.Multiply(Load(y + j + third), Load(twiddles + j));
        const __m256i v2 = wide.Multiply(Load(y + j + 2 * third), Load(twiddles + third + j));
        const __m256i d = wide.Multiply(wide.Subtract(v1, v2), root);
        Store(y + j, wide.Add(wide.Add(z, v1), v2));
        Store(y + j + third, wide.Add(wide.Subtract(z, v2), d));
        Store(y + j + 2 * third, wide.Subtract(wide.Subtract(z, v1), d));
    }
}
__attribute__((target("avx2"))) void PointwiseWide(const Modulus mod, std::uint32_t* __restrict a,
                                                   const std::uint32_t* b, std::size_t n, std::uint32_t c) {
    if (n % 8 != 0) return PointwisePlain(mod, a, b, n, c);
    const Wide wide(mod);
    const __m256i factor = _mm256_set1_epi32(static_cast<int>(c));
    for (std::size_t i = 0; i < n; i += 8)
        Store(a + i, wide.Multiply(wide.Multiply(Load(a + i), Load(b + i)), factor));
}
__attribute__((target("avx2"))) void JoinWide(const Garner& g, const std::uint32_t* r1,
                                              const std::uint32_t* r2, const std::uint32_t* r3,
                                              std::size_t size, std::uint32_t* out, std::size_t from,
                                              std::size_t length) {
    const Wide m2(g.m2), m3(g.m3);
    const __m256i p2 = _mm256_set1_epi32(static_cast<int>(g.m2.p));
    const __m256i p1 = _mm256_set1_epi32(static_cast<int>(g.p1)),
                  p1p2 = _mm256_set1_epi32(static_cast<int>(g.p1p2));
    const __m256i inverse_p1 = _mm256_set1_epi32(static_cast<int>(g.inverse_p1));
    const __m256i p1_mod_p3 = _mm256_set1_epi32(static_cast<int>(g.p1_mod_p3));
    const __m256i inverse_p1p2 = _mm256_set1_epi32(static_cast<int>(g.inverse_p1p2));
    const __m256i backwards = _mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    if (from == 0) out[0] = g.Join(r1[0], r2[0], r3[0]);
    std::size_t i = std::max<std::size_t>(from, 1);
    for (; i + 8 <= length; i += 8) { // coefficients i to i + 7 at size - i - 7 to size - i
        const std::size_t j = size - i - 7;
        const __m256i x1 = Load(r1 + j);
        const __m256i y2 = m2.Multiply(
            m2.Subtract(Load(r2 + j), _mm256_min_epu32(x1, _mm256_sub_epi32(x1, p2))), inverse_p1);
        const __m256i x12 = m3.Add(x1, m3.Multiply(y2, p1_mod_p3));
        const __m256i y3 = m3.Multiply(m3.Subtract(Load(r3 + j), x12), inverse_p1p2);
        const __m256i x =
            _mm256_add_epi32(x1, _mm256_add_epi32(_mm256_mullo_epi32(p1, y2), _mm256_mullo_epi32(p1p2, y3)));
        Store(out + i, _mm256_permutevar8x32_epi32(x, backwards));
    }
    JoinPlain(g, r1, r2, r3, size, out, i, length);
}
const bool kWide = __builtin_cpu_supports("avx2");
#endif

struct Levels {
    void (*first)(Modulus, const std::uint32_t*, const std::uint32_t*, std::size_t, std::uint32_t*,
                  std::size_t);
    void (*forward)(Modulus, const std::uint32_t*, std::uint32_t*, std::size_t, std::size_t);
    void (*forward_low)(Modulus, const std::uint32_t*, std::uint32_t*, std::size_t, std::size_t);
    void (*inverse)(Modulus, const std::uint32_t*, std::uint32_t*, std::size_t, std::size_t);
    void (*inverse_low)(Modulus, const std::uint32_t*, std::uint32_t*, std::size_t);
    void (*forward_thirds)(Modulus, const std::uint32_t*, std::uint32_t, const std::uint32_t*, std::size_t,
                           std::uint32_t*, std::size_t);
    void (*inverse_thirds)(Modulus, const std::uint32_t*, std::uint32_t, std::uint32_t*, std::size_t);
    void (*pointwise)(Modulus, std::uint32_t*, const std::uint32_t*, std::size_t, std::uint32_t);
    void (*join)(const Garner&, const std::uint32_t*, const std::uint32_t*, const std::uint32_t*, std::size_t,
                 std::uint32_t*, std::size_t, std::size_t);
};
Levels ChooseLevels([[maybe_unused]] bool portable) {
#ifdef POLYTRAN_AVX2_TRANSFORM
    if (kWide && !portable) {
        return {ForwardFirstWide,  ForwardLevelWide,  ForwardLowWide, InverseLevelWide, InverseLowWide,
                ForwardThirdsWide, InverseThirdsWide, PointwiseWide,  JoinWide};
    }
#endif
    return {ForwardFirstPlain,  ForwardLevelPlain,  ForwardLowPlain, InverseLevelPlain, InverseLowPlain,
            ForwardThirdsPlain, InverseThirdsPlain, PointwisePlain,  JoinPlain};
}

// Blocks of this many words are transformed level by level in the cache;
// longer ones split in halves after (forward) or before (inverse) their top
// level.
constexpr std::size_t kCacheBlock = 1 << 13;

// The forward levels top, top / 2, ..., 1 over the n words of a (top is n / 2
// or, where the first level is done, n / 4).
void Forward(const Levels& levels, const Modulus mod, const std::uint32_t* roots, std::uint32_t* a,
             std::size_t n, std::size_t top) {
    if (n > kCacheBlock) {
        if (top == n / 2) levels.forward(mod, roots + top, a, n, top);
        Forward(levels, mod, roots, a, n / 2, n / 4);
        Forward(levels, mod, roots, a + n / 2, n / 2, n / 4);
        return;
    }
    for (std::size_t h = top; h >= 8; h /= 2) levels.forward(mod, roots + h, a, n, h);
    levels.forward_low(mod, roots, a, n, top);
}

void Inverse(const Levels& levels, const Modulus mod, const std::uint32_t* roots, std::uint32_t* a,
             std::size_t n) {
    if (n > kCacheBlock) {
        Inverse(levels, mod, roots, a, n / 2);
        Inverse(levels, mod, roots, a + n / 2, n / 2);
        levels.inverse(mod, roots + n / 2, a, n, n / 2);
        return;
    }
    levels.inverse_low(mod, roots, a, n);
    for (std::size_t h = 8; h < n; h *= 2) levels.inverse(mod, roots + h, a, n, h);
}

// The roots of a length: those of its power of two (all of it, or its third)
// and, for 3M, the twiddles W^j and W^2j after the M roots, and the cube
// root of unity W^M.
struct Table {
    std::uint32_t* roots;
    std::size_t third; // M for a length 3M, else 0
    std::uint32_t cube_root;

    Table(const Modulus mod, std::uint32_t generator, std::size_t size, std::uint32_t* words)
        : roots(words), third(size % 3 == 0 ? size / 3 : 0), cube_root(0) {
        Roots(mod, generator, third != 0 ? third : size, roots);
        if (third == 0) return;
        std::uint32_t* twiddles = roots + third;
        const std::uint32_t w = mod.Power(mod.In(generator), (mod.p - 1) / size);
        Powers(mod, w, third, twiddles);
        for (std::size_t j = 0; j < third; ++j) twiddles[third + j] = mod.Multiply(twiddles[j], twiddles[j]);
        cube_root = mod.Power(w, third);
    }
};

// The transform of the n coefficients of a into t (size words).
void Transform(const Levels& levels, const Modulus mod, const Table& table, const std::uint32_t* a,
               std::size_t n, std::uint32_t* t, std::size_t size) {
    if (table.third != 0) {
        levels.forward_thirds(mod, table.roots + table.third, table.cube_root, a, n, t, table.third);
        for (std::size_t k = 0; k < 3; ++k)
            Forward(levels, mod, table.roots, t + k * table.third, table.third, table.third / 2);
        return;
    }
    if (size == 1) {
        t[0] = Reduced(mod, a[0]);
        return;
    }
    levels.first(mod, table.roots + size / 2, a, n, t, size);
    Forward(levels, mod, table.roots, t, size, size / 4);
}

void InverseTransform(const Levels& levels, const Modulus mod, const Table& table, std::uint32_t* y,
                      std::size_t size) {
    if (table.third == 0) return Inverse(levels, mod, table.roots, y, size);
    for (std::size_t k = 0; k < 3; ++k) Inverse(levels, mod, table.roots, y + k * table.third, table.third);
    levels.inverse_thirds(mod, table.roots + table.third, table.cube_root, y, table.third);
}

// y = size * (a * b) mod the prime, cyclic of length size, at minus its
// index (b null squares a); roots and scratch size words each.
void ResidueProduct(const Levels& levels, const Prime& prime, const std::uint32_t* a, std::size_t n,
                    const std::uint32_t* b, std::size_t m, std::size_t size, std::uint32_t* roots,
                    std::uint32_t* scratch, std::uint32_t* y) {
    const Modulus mod(prime.p);
    const Table table(mod, prime.generator, size, roots);
    Transform(levels, mod, table, a, n, y, size);
    if (b != nullptr) Transform(levels, mod, table, b, m, scratch, size);
    // R^2 / size: out of both Montgomery products and divided by size.
    const std::uint32_t inverse_size = mod.Power(mod.In(static_cast<std::uint32_t>(size % mod.p)), mod.p - 2);
    levels.pointwise(mod, y, b != nullptr ? scratch : y, size, mod.In(inverse_size));
    InverseTransform(levels, mod, table, y, size);
}

} // namespace

void TransformProduct(const std::uint32_t* a, std::int64_t n, const std::uint32_t* b, std::int64_t m,
                      std::uint32_t* out, bool portable) {
    const auto length = static_cast<std::size_t>(n + m - 1);
    // The shortest length 2^k or 3 2^k (from 48) that holds the product.
    std::size_t size = 1;
    while (size < length) size *= 2;
    if (size >= 64 && size / 4 * 3 >= length) size = size / 4 * 3;
    const bool square = a == b || (n == m && std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof *a) == 0);
    const Levels levels = ChooseLevels(portable);
    // Words in order: the three residue transforms, the roots, the other operand's transform.
    const KeptWords words(Kept::kTransform, (square ? 4 : 5) * size);
    std::uint32_t* y[3] = {words.get(), words.get() + size, words.get() + 2 * size};
    for (int k = 0; k < 3; ++k) {
        ResidueProduct(levels, kPrimes[k], a, static_cast<std::size_t>(n), square ? nullptr : b,
                       static_cast<std::size_t>(m), size, words.get() + 3 * size, words.get() + 4 * size,
                       y[k]);
    }
    static const Garner garner;
    levels.join(garner, y[0], y[1], y[2], size, out, 0, length);
}

} // namespace polynomial
