// The check the wave player makes before it hands a file to the sound system.
#include "FuzzSupport.h"
#include "platform/WavePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = FuzzSupport::scratchFile("sound.wav");
    FuzzSupport::writeFile(path, FuzzSupport::bytes(data, size));
    const bool playable = WavePlayer::IsPlayableWave(path);
    // Nothing shorter than a RIFF header, a format chunk and a data header
    // with one sample byte can pass.
    FUZZ_CHECK(!playable || size >= 12 + 8 + 16 + 8 + 1);
    return 0;
}
