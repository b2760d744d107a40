// Base64 on several threads: the very text of QByteArray::toBase64() at
// every length, around the sizes where the data is cut into pieces and
// where the padding changes.
#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <random>

namespace zc::test {

TEST(Base64Test, SameTextAsQtAtEveryCut)
{
    std::mt19937 random(7);
    constexpr qsizetype piece = 256 * 1024;
    const qsizetype lengths[] = {0, 1, 2, 3, 4, 2 * piece - 1, 2 * piece, 2 * piece + 1, 2 * piece + 2,
                                 7 * piece + 5, 3 * 1000 * 1000 + 1, 3 * 1000 * 1000 + 2, 9 * 1000 * 1000};
    for (const qsizetype n : lengths) {
        QByteArray data(n, Qt::Uninitialized);
        for (char& c : data)
            c = char(random());
        EXPECT_EQ(toBase64(data), data.toBase64()) << n << " bytes";
    }
}

} // namespace zc::test
