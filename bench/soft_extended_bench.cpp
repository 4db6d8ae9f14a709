// The operations of the software extended format beside the x87's own, on
// operands of the program's scale (cell lengths, cosines, angles in radians).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "cellan/soft_extended.hpp"

namespace {

namespace soft = cellan::soft;

// Operands per pass of a timed loop: a benchmark's reported time covers 256 operations, while its
// items-per-second rate counts single ones.
constexpr int kCount = 256;

// The seed is fixed, so each call walks the same state sequence: runs are repeatable, and two
// calls with different bounds give the same fractions, scaled differently.
std::array<float, kCount> operands(float low, float high) {
  std::array<float, kCount> v{};
  std::uint32_t state = 12345;
  for (auto& x : v) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state, which a float holds exactly, over 2^24 give a fraction from 0
    // to just below 1. With bounds 0.5 and 20, state >> 8 = 8388608 gives 0.5 + 19.5 * 0.5 =
    // 10.25.
    x = low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
  }
  return v;
}

template <class Op>
void softBinary(benchmark::State& state, Op op) {
  const auto a = operands(0.5f, 20.0f), b = operands(-3.0f, 3.0f);
  std::array<soft::Extended, kCount> x{}, y{};
  // Converted before the timed loop, so that fromFloat is not part of the measurement.
  for (int i = 0; i < kCount; ++i) x[i] = soft::fromFloat(a[i]), y[i] = soft::fromFloat(b[i]);
  // y is read one place ahead because a[i] and b[i] come from the same fraction (10.25 would
  // always meet 0); the remainder wraps i = 255 round to y[0].
  for (auto _ : state)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(op(x[i], y[(i + 1) % kCount]));
  state.SetItemsProcessed(state.iterations() * kCount);
}

template <class Op>
void softUnary(benchmark::State& state, Op op, float low, float high) {
  const auto a = operands(low, high);
  std::array<soft::Extended, kCount> x{};
  for (int i = 0; i < kCount; ++i) x[i] = soft::fromFloat(a[i]);
  for (auto _ : state)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(op(x[i]));
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SoftAdd(benchmark::State& s) { softBinary(s, soft::add); }
void BM_SoftMultiply(benchmark::State& s) { softBinary(s, soft::multiply); }
void BM_SoftDivide(benchmark::State& s) { softBinary(s, soft::divide); }
// The lower bound keeps every radicand positive.
void BM_SoftSqrt(benchmark::State& s) { softUnary(s, soft::squareRoot, 0.5f, 400.0f); }
void BM_SoftToFloat(benchmark::State& s) { softUnary(s, soft::toFloat, -400.0f, 400.0f); }
void BM_SoftSin(benchmark::State& s) { softUnary(s, soft::sine, 0.2f, 3.0f); }
void BM_SoftCos(benchmark::State& s) { softUnary(s, soft::cosine, 0.2f, 3.0f); }
// Bounds just inside -1 and 1 keep every operand in the arcsine's domain.
void BM_SoftAsin(benchmark::State& s) { softUnary(s, soft::arcSine, -0.99f, 0.99f); }
void BM_SoftAcos(benchmark::State& s) { softUnary(s, soft::arcCosine, -0.99f, 0.99f); }

#if defined(__x86_64__) || defined(__i386__)
// Same operands and loop shape as softUnary, so equal bounds make the two times comparable.
template <class Op>
void nativeUnary(benchmark::State& state, Op op, float low, float high) {
  const auto a = operands(low, high);
  std::array<long double, kCount> x{};
  // Widening a float to long double is exact, so both sides start from equal values.
  for (int i = 0; i < kCount; ++i) x[i] = a[i];
  for (auto _ : state)
    for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(op(x[i]));
  state.SetItemsProcessed(state.iterations() * kCount);
}
void BM_NativeSin(benchmark::State& s) { nativeUnary(s, [](long double x) { return sinl(x); }, 0.2f, 3.0f); }
void BM_NativeAsin(benchmark::State& s) { nativeUnary(s, [](long double x) { return asinl(x); }, -0.99f, 0.99f); }
void BM_NativeAcos(benchmark::State& s) { nativeUnary(s, [](long double x) { return acosl(x); }, -0.99f, 0.99f); }
BENCHMARK(BM_NativeSin);
BENCHMARK(BM_NativeAsin);
BENCHMARK(BM_NativeAcos);
#endif

}  // namespace

BENCHMARK(BM_SoftAdd);
BENCHMARK(BM_SoftMultiply);
BENCHMARK(BM_SoftDivide);
BENCHMARK(BM_SoftSqrt);
BENCHMARK(BM_SoftToFloat);
BENCHMARK(BM_SoftSin);
BENCHMARK(BM_SoftCos);
BENCHMARK(BM_SoftAsin);
BENCHMARK(BM_SoftAcos);
