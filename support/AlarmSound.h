#pragma once
// The alarm sound as the alarm dialog and the settings dialog's play button
// both play it: once, not looped, without waiting for it to end.
class QString;
class WavePlayer;

// Points the player at the sound file and asks it to play. A relative name
// means one of the program's own files: started from a menu or at login the
// current folder is the home folder, never the program's. An empty name
// plays nothing. A file that cannot be played gives the default alarm and a
// line in the error log naming the file and why. Returns whether a sound was
// asked for.
bool PlayAlarmSound(WavePlayer &player, const QString &fileName);
