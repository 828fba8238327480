#pragma once
// Waits for an asynchronous call's answer, at most `ms`.
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

namespace TestSupport {
// An event loop that sleeps until something happens: a loop of
// processEvents with a time limit spins, and takes the CPU from a server on
// the same machine. The state outlives a call that answers after the wait
// gave up.
template <typename Result, typename Call>
std::optional<Result> await(Call call, int ms = 60000)
{
    struct Wait {
        std::optional<Result> result;
        QEventLoop loop;
    };
    auto wait = std::make_shared<Wait>();
    call([wait](const Result &r) {
        wait->result = r;
        wait->loop.quit();
    });
    if (!wait->result) {
        QTimer::singleShot(ms, &wait->loop, &QEventLoop::quit);
        wait->loop.exec();
    }
    return wait->result;
}
}
