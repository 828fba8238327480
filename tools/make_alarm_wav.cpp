// Writes the alarm sound shipped beside the program: a soft two-note chime,
// about a second long, as 16-bit mono PCM at 44.1 kHz (the plainest wave file
// every player takes). Usage: make_alarm_wav OUTPUT.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kLength = 1.0;        // seconds
constexpr double kPeak = 0.6;          // of full scale: loud enough, never harsh
constexpr double kFadeIn = 0.006;      // no click at the start
constexpr double kFadeOut = 0.15;      // the tail dies away instead of stopping

struct Note {
    double start;      // seconds
    double frequency;  // Hz
};

// A high note and the fourth below it ("ding-dong").
constexpr Note kNotes[] = {{0.0, 1046.5}, {0.38, 784.0}};

double bell(double t, double frequency)
{
    if (t < 0)
        return 0;
    const double pi = 3.14159265358979323846;
    const double attack = std::min(1.0, t / 0.004);
    const double decay = std::exp(-t / 0.28);
    // A few soft partials give the tone a bell's colour without buzz.
    const double tone = std::sin(2 * pi * frequency * t)
                      + 0.35 * std::sin(2 * pi * 2 * frequency * t) * std::exp(-t / 0.12)
                      + 0.12 * std::sin(2 * pi * 3 * frequency * t) * std::exp(-t / 0.06);
    return attack * decay * tone;
}

void put16(std::vector<unsigned char> &out, unsigned v)
{
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}

void put32(std::vector<unsigned char> &out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void putTag(std::vector<unsigned char> &out, const char *tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }

    const int count = int(kLength * kRate);
    std::vector<double> samples(count);
    double loudest = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const Note &note : kNotes)
            v += bell(t - note.start, note.frequency);
        const double fadeIn = std::min(1.0, t / kFadeIn);
        const double untilEnd = kLength - t;
        const double fadeOut = untilEnd < kFadeOut ? 0.5 - 0.5 * std::cos(3.14159265358979323846 * untilEnd / kFadeOut) : 1.0;
        samples[i] = v * fadeIn * fadeOut;
        loudest = std::max(loudest, std::abs(samples[i]));
    }

    const std::uint32_t dataBytes = std::uint32_t(count) * 2;
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);            // PCM
    put16(out, 1);            // mono
    put32(out, kRate);
    put32(out, kRate * 2);    // bytes per second
    put16(out, 2);            // bytes per frame
    put16(out, 16);           // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    const double scale = loudest > 0 ? kPeak * 32767 / loudest : 0;
    for (double v : samples)
        put16(out, std::uint16_t(std::int16_t(std::lround(v * scale))));

    FILE *f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
