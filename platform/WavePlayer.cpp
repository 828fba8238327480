#include "platform/WavePlayer.h"
// Placeholder until the player over libcanberra lands.
struct WavePlayer::Impl {};
WavePlayer::WavePlayer(QObject *parent) : QObject(parent), d(new Impl) {}
WavePlayer::~WavePlayer() { delete d; }
bool WavePlayer::Play() { return !FileName.isEmpty(); }
void WavePlayer::Stop() {}
