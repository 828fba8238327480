/*
 * Collects a client's bytes up to the first newline, capped at MaxBytes, and compares that line
 * with the come-forward request.
 */
#include "platform/InstanceRequest.h"

InstanceRequestReader::Outcome InstanceRequestReader::add(QByteArrayView bytes)
{
    if (m_outcome != Outcome::Incomplete)
        return m_outcome;
    const qsizetype end = bytes.indexOf('\n');
    const QByteArrayView taken = end < 0 ? bytes : bytes.first(end);
    if (m_line.size() + taken.size() + (end < 0 ? 0 : 1) > MaxBytes) {
        m_line.clear();
        return m_outcome = Outcome::TooLong;
    }
    m_line += taken;
    if (end < 0)
        return m_outcome;
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    // With the trailing carriage return dropped, "come forward\r\n" also matches; bytes after the
    // newline are ignored.
    m_outcome = m_line + '\n' == comeForward() ? Outcome::ComeForward : Outcome::Unknown;
    m_line.clear();
    return m_outcome;
}
