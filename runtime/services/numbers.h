#pragma once
// The number services roundNumber and integerPart, and the random numbers of
// setRandomSeed and randomNumber.
#include <cstdint>
#include <optional>

namespace rt::services {

// Rounds to `places` decimal places (absent: 0; negative: tens, hundreds...),
// halves away from zero; a value within 1e-12 below a half rounds up too.
// Zero and a value that is not a number come back unchanged.
double roundNumber(double value, std::optional<int> places = std::nullopt);

// The floor of the value as an int, after a fraction whose magnitude exceeds
// 0.999999999999 has carried the value to the next whole number away from
// zero. Values outside the int range give the smallest int.
int32_t integerPart(double value);

// The generator behind the random services: the C library's generator as the
// Microsoft C library has it (x = x * 214013 + 2531011, values 0 to 32767),
// the same sequence on every platform, and the counter that varies unseeded
// seeds.
class RandomSource {
 public:
  void seed(uint32_t seed) { state_ = seed; }

  // Seeds from a tick count: s = tick + counter, then the counter grows by
  // (s & 255) + 100, so two seeds taken within one tick still differ.
  void seedFromTick(uint32_t tick);

  // The next value, 0 to 32767.
  int next();

  // A value from minimum to maximum inclusive (absent: 0 and 2147483647;
  // negative bounds count as 0; swapped bounds are put in order); at most
  // 32768 distinct values follow from one minimum.
  int32_t number(std::optional<int32_t> minimum, std::optional<int32_t> maximum);

 private:
  uint32_t state_ = 1;
  uint32_t counter_ = 0;
};

// The services, on the program's one generator; without a seed,
// setRandomSeed uses the system's millisecond tick count.
void setRandomSeed(std::optional<int32_t> seed = std::nullopt);
int32_t randomNumber(std::optional<int32_t> minimum = std::nullopt, std::optional<int32_t> maximum = std::nullopt);

}  // namespace rt::services
