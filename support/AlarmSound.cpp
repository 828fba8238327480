#include "support/AlarmSound.h"
#include "platform/Clock.h"
#include "platform/InstallLayout.h"
#include "platform/WavePlayer.h"
#include "support/ErrorLog.h"
#include "platform/Errors.h"
#include "support/ProgramFolder.h"
#include <QDir>

namespace {
// Writes a line to the error log for each sound that fell back; one for all
// players, so that each is connected to it once.
class FallbackLog : public QObject {
public:
    void write(const QString &file, const QString &reason)
    {
        const EWaveFileError e(ErrorMessages::soundFellBack(QDir::toNativeSeparators(file), reason));
        ErrorLog::Append(ProgramFolder() + ErrorLog::FileName,
                         ErrorLog::FormatLine(Clock::now(), QString::fromLatin1(e.className()), e.message()));
    }
};
}

bool PlayAlarmSound(WavePlayer &player, const QString &fileName)
{
    static auto *log = new FallbackLog;   // lives as long as the program
    QObject::connect(&player, &WavePlayer::fellBack, log, &FallbackLog::write, Qt::UniqueConnection);
    player.FileName = InstallLayout::FindFile(SharedFolders(), fileName);
    return player.Play();
}
