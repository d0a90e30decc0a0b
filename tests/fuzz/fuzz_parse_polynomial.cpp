// Fuzz target: reading a polynomial from arbitrary text, and printing and
// combining what was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/text.h"
#include "fuzz_common.h"
#include "polynomial/polynomial.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated copy
    fuzz::RunGuarded([&] {
        CPolynomial p;
        p.Parse(text.c_str());
        CText printed;
        p.Print(printed);
        CPolynomial square = p * p;
        CPolynomial sum = square + p;
        if (!p.IsZero()) {
            CPolynomial q = sum / p;
            CPolynomial r = sum % p;
            // quotient * divisor + remainder gives the dividend back when the division is exact
            (void)(q * p + r == sum);
        }
    });
    return 0;
}
