// Times one dense product of two n-term arrays of random 32-bit coefficients
// by each way the library has (rows from kKaratsubaThreshold are Karatsuba),
// the same product of two values as the interpreter takes it (r = a, then
// r *= b; "first": the first such product, its buffers fresh from the
// system), and one remainder of 2n terms by a divisor of n led by 1, for the
// thresholds in bench/README.md:
//   bench/products.sh [n ...]       (default: powers of two 2^10 to 2^21)
// Each figure is the median of enough products to take about 0.2 s, in the
// thread's processor time (which other work on the machine moves less than
// the wall clock's).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "polynomial/algorithms.h"

namespace {

using Words = std::vector<std::uint32_t>;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

template <class F> double MedianSeconds(F f) {
    std::vector<double> times;
    const double start = ThreadSeconds();
    while (times.size() < 5 || (ThreadSeconds() - start < 0.2 && times.size() < 10000)) {
        const double t0 = ThreadSeconds();
        f();
        times.push_back(ThreadSeconds() - t0);
    }
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        for (int k = 10; k <= 21; ++k) sizes.push_back(std::int64_t{1} << k);
    std::mt19937 rng(1);
    std::printf("%10s %12s %12s %12s %12s %12s\n", "n", "dense ms", "transform ms", "values ms", "first ms",
                "remainder ms");
    for (const std::int64_t n : sizes) {
        Words a(static_cast<std::size_t>(n)), b(a.size()), out(2 * a.size());
        for (auto& x : a) x = static_cast<std::uint32_t>(rng());
        for (auto& x : b) x = static_cast<std::uint32_t>(rng());
        CPolynomial left, right, product;
        for (std::int64_t e = n - 1; e >= 0; --e) {
            left.Append(static_cast<std::int32_t>(e),
                        static_cast<std::int32_t>(a[static_cast<std::size_t>(e)] | 1u));
            right.Append(static_cast<std::int32_t>(e),
                         static_cast<std::int32_t>(b[static_cast<std::size_t>(e)] | 1u));
        }
        const double first = ThreadSeconds();
        product = left;
        product *= right;
        const double fresh = ThreadSeconds() - first;
        const double dense =
            n <= (1 << 17) || n >= polynomial::kTransformThreshold
                ? MedianSeconds([&] { polynomial::DenseProduct(a.data(), n, b.data(), n, out.data()); })
                : 0;
        const double transform =
            MedianSeconds([&] { polynomial::TransformProduct(a.data(), n, b.data(), n, out.data()); });
        const double values = MedianSeconds([&] {
            product = left;
            product *= right;
        });
        CPolynomial dividend, divisor, remainder, quotient;
        for (std::int64_t e = 2 * n - 1; e >= 0; --e)
            dividend.Append(static_cast<std::int32_t>(e), static_cast<std::int32_t>(rng() | 1u));
        divisor.Append(static_cast<std::int32_t>(n - 1), 1);
        for (std::int64_t e = n - 2; e >= 0; --e)
            divisor.Append(static_cast<std::int32_t>(e), static_cast<std::int32_t>(rng() | 1u));
        const double division = n <= (1 << 19) ? MedianSeconds([&] {
            remainder = dividend;
            polynomial::Divide(remainder, divisor, &quotient);
        })
                                               : 0;
        std::printf("%10lld %12.4f %12.4f %12.4f %12.4f %12.4f\n", static_cast<long long>(n), dense * 1e3,
                    transform * 1e3, values * 1e3, fresh * 1e3, division * 1e3);
    }
}
