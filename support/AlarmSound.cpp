#include "support/AlarmSound.h"
#include "platform/InstallLayout.h"
#include "platform/WavePlayer.h"
#include "support/ProgramFolder.h"

bool PlayAlarmSound(WavePlayer &player, const QString &fileName)
{
    player.FileName = InstallLayout::FindFile(SharedFolders(), fileName);
    return player.Play();
}
