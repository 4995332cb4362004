#include "core/engine/Envelope.h"

namespace kx
{

// Out of line so that the per-sample path stays small; it runs only when a setting changes.
void Envelope::refreshCoefficient (float dt, float tau) noexcept
{
    cachedDt = dt;
    cachedTau = tau;
    cachedCoefficient = 1.0f - std::exp (-dt / tau);
}

} // namespace kx
