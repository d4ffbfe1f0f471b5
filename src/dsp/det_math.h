#pragma once
// The engine's own transcendentals. The C runtimes a build links (msvcrt in the Windows DLL,
// glibc natively) round their exp, log, sin, cos and tan differently in the last place, which
// would make the same program sound different by an ulp on each platform. These use only
// + - * /, comparisons and exact bit manipulation (no fused multiply-add, no library call), so
// every compiler and platform computes the same bits. Double precision throughout, accurate to
// about one ulp in the ranges the engine uses (Cody-Waite range reduction, Taylor polynomials
// on the reduced interval); the float forms round the double result once.
//
// Non-finite input: NaN stays NaN; exp(+inf) = inf, exp(-inf) = 0; log(0) = -inf, log of a
// negative number is NaN; sin, cos and tan of an infinity are NaN.

#include <cstdint>
#include <cstring>
#include <limits>

namespace zephyl::det {

namespace detail {
// ln 2 and pi / 2 split into a head with trailing zero bits (so that an integer multiple up to
// about 2^20 of it is exact) and tails.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Mid = 6.07710050630396597660e-11;
constexpr double kPio2Lo = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kSqrt2 = 1.41421356237309514547e+00;

inline uint64_t bitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline double fromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
// 2^k for -1022 <= k <= 1023, exactly.
inline double powerOfTwo(int k) {
    return fromBits(static_cast<uint64_t>(k + 1023) << 52);
}
// x rounded to the nearest integer (halves away from zero), for |x| < 2^52.
inline double nearestInteger(double x) {
    return static_cast<double>(static_cast<int64_t>(x < 0.0 ? x - 0.5 : x + 0.5));
}

// sin r and cos r for |r| <= pi / 4 + a little: Taylor to r^19 and r^20, whose first omitted
// terms are below 2^-60 of the result there.
inline double sinReduced(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6 +
        z * (1.0 / 120 +
             z * (-1.0 / 5040 +
                  z * (1.0 / 362880 +
                       z * (-1.0 / 39916800 +
                            z * (1.0 / 6227020800.0 +
                                 z * (-1.0 / 1307674368000.0 +
                                      z * (1.0 / 355687428096000.0 + z * (-1.0 / 121645100408832000.0))))))));
    return r + r * z * p;
}
inline double cosReduced(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24 +
        z * (-1.0 / 720 +
             z * (1.0 / 40320 +
                  z * (-1.0 / 3628800 +
                       z * (1.0 / 479001600 +
                            z * (-1.0 / 87178291200.0 +
                                 z * (1.0 / 20922789888000.0 +
                                      z * (-1.0 / 6402373705728000.0 + z * (1.0 / 2432902008176640000.0))))))));
    // 1 - z/2 in two steps keeps the large terms exact where cos is near 1.
    const double h = 0.5 * z;
    const double w = 1.0 - h;
    return w + (((1.0 - w) - h) + z * z * p);
}
// x = k pi/2 + r with |r| <= pi / 4 (a little more for very large |x|); returns r, k in quadrant.
inline double reduceQuarterTurns(double x, int64_t& quadrant) {
    const double k = nearestInteger(x * kTwoOverPi);
    quadrant = static_cast<int64_t>(k);
    return ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
}

// e^(x + tail) for a tail far below x's last place: the tail joins the reduced argument.
inline double expWithTail(double x, double tail) {
    if (x != x) return x;
    if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
    if (x < -745.1332191019412) return 0.0;
    const double k = nearestInteger(x * kInvLn2);
    const double r = ((x - k * kLn2Hi) - k * kLn2Lo) + tail; // |r| <= 0.3466
    // e^r by Taylor to r^14 (first omitted term below 2^-58).
    double p = 1.0 / 87178291200.0;
    const double inverseFactorials[] = {1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0,
                                        1.0 / 362880.0,     1.0 / 40320.0,     1.0 / 5040.0,     1.0 / 720.0,
                                        1.0 / 120.0,        1.0 / 24.0,        1.0 / 6.0,        0.5};
    for (double c : inverseFactorials)
        p = c + r * p;
    const double er = 1.0 + (r + r * r * p);
    const int n = static_cast<int>(k);
    if (n > -1022) return n > 1023 ? er * 2.0 * powerOfTwo(n - 1) : er * powerOfTwo(n);
    // Subnormal results: scale in two steps so only the last one rounds.
    return (er * powerOfTwo(n + 600)) * powerOfTwo(-600);
}

// a * b = hi + lo exactly (Dekker's product with Veltkamp's split, no fused multiply-add).
inline void exactProduct(double a, double b, double& hi, double& lo) {
    const auto split = [](double v, double& h, double& t) {
        const double c = 134217729.0 * v; // 2^27 + 1
        h = c - (c - v);
        t = v - h;
    };
    double ah, at, bh, bt;
    split(a, ah, at);
    split(b, bh, bt);
    hi = a * b;
    lo = ((ah * bh - hi) + ah * bt + at * bh) + at * bt;
}
} // namespace detail

inline double exp(double x) {
    return detail::expWithTail(x, 0.0);
}

inline double log(double x) {
    using namespace detail;
    if (x != x) return x;
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity()) return x;
    int e = 0;
    if (x < 2.2250738585072014e-308) { // subnormal: make it normal first
        x *= 18014398509481984.0;      // 2^54
        e = -54;
    }
    const uint64_t b = bitsOf(x);
    e += static_cast<int>((b >> 52) & 0x7ff) - 1023;
    double m = fromBits((b & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL); // [1, 2)
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    // log m = 2 atanh(s), s = f / (2 + f), |s| <= 0.1716; the series to s^25.
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    double p = 2.0 / 25;
    const double coefficients[] = {2.0 / 23, 2.0 / 21, 2.0 / 19, 2.0 / 17, 2.0 / 15,
                                   2.0 / 13, 2.0 / 11, 2.0 / 9,  2.0 / 7,  2.0 / 5, 2.0 / 3};
    for (double c : coefficients)
        p = c + z * p;
    // log m = 2s + s R(z) with R = z (2/3 + 2z/5 + ...), and 2s = f - hf + s hf (hf = f^2 / 2):
    // the large part f is added last.
    const double hf = 0.5 * f * f;
    const double series = s * (hf + z * p);
    const double ed = static_cast<double>(e);
    return ed * kLn2Hi + ((f - (hf - series)) + ed * kLn2Lo);
}

inline double sin(double x) {
    if (x - x != 0.0) return std::numeric_limits<double>::quiet_NaN();
    int64_t q;
    const double r = detail::reduceQuarterTurns(x, q);
    switch (q & 3) {
    case 0: return detail::sinReduced(r);
    case 1: return detail::cosReduced(r);
    case 2: return -detail::sinReduced(r);
    default: return -detail::cosReduced(r);
    }
}

inline double cos(double x) {
    if (x - x != 0.0) return std::numeric_limits<double>::quiet_NaN();
    int64_t q;
    const double r = detail::reduceQuarterTurns(x, q);
    switch (q & 3) {
    case 0: return detail::cosReduced(r);
    case 1: return -detail::sinReduced(r);
    case 2: return -detail::cosReduced(r);
    default: return detail::sinReduced(r);
    }
}

inline double tan(double x) {
    if (x - x != 0.0) return std::numeric_limits<double>::quiet_NaN();
    int64_t q;
    const double r = detail::reduceQuarterTurns(x, q);
    const double s = detail::sinReduced(r), c = detail::cosReduced(r);
    return (q & 1) ? -c / s : s / c;
}

// 2^x: the integer part exactly, the fraction through exp.
inline double exp2(double x) {
    if (x != x) return x;
    if (x > 1024.0) return std::numeric_limits<double>::infinity();
    if (x < -1075.0) return 0.0;
    const double k = detail::nearestInteger(x);
    const double e = exp((x - k) * 0.69314718055994530942);
    const int n = static_cast<int>(k);
    if (n > -1022) return n > 1023 ? e * 2.0 * detail::powerOfTwo(n - 1) : e * detail::powerOfTwo(n);
    return (e * detail::powerOfTwo(n + 600)) * detail::powerOfTwo(-600);
}

// a^b for a > 0 (and a = 0 with b > 0) as exp(b log a). For a = 10 (decibel laws) b ln 10 is
// formed exactly to twice double precision, which keeps the result within about 1 ulp; for
// other bases the error grows with |b log a| (a few ulp where |b log a| < 10).
inline double pow(double a, double b) {
    if (b == 0.0) return 1.0;
    if (a == 1.0) return 1.0;
    if (a == 0.0) return b > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    if (a == 10.0 && b - b == 0.0 && b < 308.0 && b > -323.0) {
        constexpr double kLn10Hi = 2.30258509299404590109e+00, kLn10Lo = -2.17075622338224935e-16;
        double hi, lo;
        detail::exactProduct(b, kLn10Hi, hi, lo);
        return detail::expWithTail(hi, lo + b * kLn10Lo);
    }
    return exp(b * log(a));
}

// Float forms: the double result rounded once.
inline float exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(log(static_cast<double>(x))); }
inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline float tan(float x) { return static_cast<float>(tan(static_cast<double>(x))); }
inline float exp2(float x) { return static_cast<float>(exp2(static_cast<double>(x))); }
inline float pow(float a, float b) { return static_cast<float>(pow(static_cast<double>(a), static_cast<double>(b))); }

} // namespace zephyl::det
