#pragma once

/** Constant data read by the frame generator; vowelFormants is also read by the FORMANT filter. */
namespace kx
{

constexpr int glassPartials[12] = { 1, 2, 3, 4, 5, 7, 9, 11, 14, 17, 21, 26 };

constexpr int drawbarHarmonics[9] = { 1, 3, 2, 4, 6, 8, 10, 12, 16 };

constexpr float drawbarRegistrations[4][9] = {
    { 8.0f, 8.0f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    { 8.0f, 6.0f, 8.0f, 4.0f, 0.0f, 3.0f, 0.0f, 0.0f, 2.0f },
    { 0.0f, 0.0f, 8.0f, 8.0f, 6.0f, 4.0f, 4.0f, 2.0f, 2.0f },
    { 8.0f, 0.0f, 0.0f, 8.0f, 0.0f, 8.0f, 0.0f, 0.0f, 8.0f },
};

/** F1, F2, F3 in Hz of five vowels, in the order the generator and the filter sweep them. */
constexpr float vowelFormants[5][3] = {
    { 800.0f, 1150.0f, 2900.0f },
    { 400.0f, 2000.0f, 2550.0f },
    { 290.0f, 2250.0f, 3000.0f },
    { 450.0f, 800.0f, 2830.0f },
    { 325.0f, 700.0f, 2530.0f },
};

} // namespace kx
