#include "core/engine/VoiceKernels.h"

#include "core/engine/FilterLanes.h"
#include "core/engine/PhaseLanes.h"
#include "core/engine/TableBlockReader.h"

namespace kx
{

const VoiceKernels& voiceKernelsFor (VoicePath path) noexcept
{
    static const VoiceKernels portable { readTableBlockScalar, advancePhaseLanesScalar, processFilterLanes };
    static const VoiceKernels baseline { readTableBlock, advancePhaseLanes, processFilterLanes };

    if (! voicePathAvailable (path))
        path = activeVoicePath();

    switch (path)
    {
        case VoicePath::avx2:
#if KX_VOICE_PATH_AVX2
            return avx2VoiceKernels();
#endif
        case VoicePath::sse2:
            return baseline;
        case VoicePath::portable:
        default:
            return portable;
    }
}

} // namespace kx
