#include "shell/server/CloseCodeStream.h"

#include <QStringDecoder>

namespace zc::server {

void ClientFrameScanner::feed(const unsigned char* bytes, std::size_t n)
{
    while (n > 0) {
        if (!m_inPayload) {
            m_head[m_headBytes++] = *bytes++;
            --n;
            if (m_headBytes < 2)
                continue;
            const unsigned len7 = m_head[1] & 0x7F;
            const std::size_t lengthBytes = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
            const std::size_t maskBytes = (m_head[1] & 0x80) ? 4 : 0;
            if (m_headBytes < 2 + lengthBytes + maskBytes)
                continue;
            std::uint64_t length = len7;
            if (lengthBytes > 0) {
                length = 0;
                for (std::size_t i = 0; i < lengthBytes; ++i)
                    length = length << 8 | m_head[2 + i];
            }
            m_isClose = (m_head[0] & 0x0F) == 0x8;
            m_close.clear();
            m_left = length;
            m_offset = 0;
            m_inPayload = true;
            if (m_left == 0)
                frameEnd();
            continue;
        }
        const std::size_t take = std::size_t(std::min<std::uint64_t>(m_left, n));
        const bool masked = m_head[1] & 0x80;
        const unsigned char* mask = m_head.data() + m_headBytes - 4;
        // A close frame's payload is 125 bytes at most: longer is Beast's
        // to refuse, and no reason of ours to read.
        for (std::size_t i = 0; m_isClose && i < take && m_close.size() < 125; ++i)
            m_close.push_back(char(masked ? bytes[i] ^ mask[(m_offset + i) % 4] : bytes[i]));
        bytes += take;
        n -= take;
        m_offset += take;
        m_left -= take;
        if (m_left == 0)
            frameEnd();
    }
}

void ClientFrameScanner::frameEnd()
{
    if (m_isClose && m_close.size() > 2) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        (void)QString(utf8(QByteArrayView(m_close.data() + 2, qsizetype(m_close.size() - 2))));
        m_badCloseReason |= utf8.hasError();
    }
    m_inPayload = false;
    m_headBytes = 0;
}

void teardown(boost::beast::role_type role, CloseCodeStream& stream, boost::beast::error_code& ec)
{
    using boost::beast::teardown;
    teardown(role, stream.next_layer(), ec);
}

} // namespace zc::server
