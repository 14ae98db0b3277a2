/*
 * Turns a car's inputs into one step's flag byte and back, and reduces the car's state, its
 * constants and the course to 32-bit FNV-1a hashes. RaceState::Frame records DrivingFlagsOf before
 * each car step and hashes the state after it. RecordedRace feeds each byte back through
 * ApplyDrivingFlags before the same step.
 */
#include "race/race_record.h"

#include <cstring>

#include "race/car.h"
#include "race/course.h"

namespace {

// Bumped whenever a change to the car's step would drive a recorded race
// otherwise: its replays then say they were driven with another car.
constexpr std::uint32_t kRulesOfMotion = 1;

class Fnv1a {
public:
    // Hashes the value's bytes as they lie in memory, so floats that are equal in value but not in
    // bits, such as 0.0f and -0.0f, hash differently.
    template <typename T>
    void Add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 16777619u;
    }
    std::uint32_t Value() const { return hash_; }

private:
    std::uint32_t hash_ = 2166136261u;
};

}  // namespace

std::uint8_t DrivingFlagsOf(const Car& car) {
    std::uint8_t flags = 0;
    // Only the sign matters: a steerInput of -0.3 gives kStepRight and zero gives no steering
    // flag, so at most one flag of each pair is set.
    if (car.steerInput < 0.0f) flags |= kStepRight;
    if (car.steerInput > 0.0f) flags |= kStepLeft;
    if (car.throttle > 0.0f) flags |= kStepAccelerate;
    if (car.throttle < 0.0f) flags |= kStepBrake;
    return flags;
}

void ApplyDrivingFlags(std::uint8_t flags, Car& car) {
    if (flags & kStepRight) car.SteerRight();
    if (flags & kStepLeft) car.SteerLeft();
    if (flags & kStepAccelerate) car.Accelerate();
    if (flags & kStepBrake) car.Brake();
}

std::uint32_t CarStateHash(const Car& car) {
    Fnv1a h;
    h.Add(car.heading);
    h.Add(car.steerAngle);
    h.Add(car.steerInput);
    h.Add(car.speed);
    h.Add(car.throttle);
    h.Add(car.fieldType);
    h.Add(car.lastFieldType);
    h.Add(car.direction);
    h.Add(car.position);
    h.Add(car.world);
    return h.Value();
}

std::uint32_t CarConstantsHash(const Car& car) {
    Fnv1a h;
    h.Add(kRulesOfMotion);
    h.Add(car.acceleration);
    h.Add(car.braking);
    h.Add(car.maxSpeed);
    h.Add(car.minSpeed);
    return h.Value();
}

std::uint32_t CourseHash(const Course& course) {
    Fnv1a h;
    h.Add(course.rows);
    h.Add(course.columns);
    // The loops run over the fixed kRows by kColumns, whatever rows and columns the course
    // reports.
    for (int row = 0; row < Course::kRows; ++row)
        for (int column = 0; column < Course::kColumns; ++column) h.Add(course.FieldAt(column, row));
    return h.Value();
}
